#pragma once

// A scale bar for a status panel: a bar of a round length in metres (1, 2 or 5 times a power of
// ten) as long as the box's scale draws it, in alternating black and white halves, with its
// length beside it.

#include <string>

#include "platform/ui/controls.h"

class TScaleSetting;

class TScaleBar : public TCustomControl {
public:
  explicit TScaleBar(TComponent* AOwner);

  // The scale the bar follows; not owned. Repaint the bar when it changes.
  void SetScale(TScaleSetting* Value);
  // The length the bar stands for, in metres, and its length in pixels, as last laid out.
  double Metres() const { return FMetres; }
  Integer BarPixels() const { return FBarPixels; }
  // The text beside the bar ("50 m", "2 km", "0.5 m").
  std::string Caption() const;
  // Lays the bar out for the scale: the longest round length that fits in MaxPixels.
  void Layout();

  Integer MaxPixels = 80;

protected:
  void Paint() override;

private:
  TScaleSetting* FScale = nullptr;
  double FMetres = 0;
  Integer FBarPixels = 0;
};
