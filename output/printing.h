#pragma once

// Printing a drawing box's document on one page: a second scale setting at the printer's
// resolution places the drawing between margins, fitted to the page, at the box's scale or at a
// set one, and the objects draw themselves through the same operations as on the screen.

#include "document/environment.h"
#include <algorithm>
#include <memory>

#include "platform/core/classes.h"
#include "platform/core/sets.h"

class TCanvas;
class TScaleSetting;
class TpwObject;

enum TPrintScaling : Byte { psScaleToFit, psBoxScale, psSetScale };
enum TPrintOption : Byte { poFrame, poPrintBox, poPrintGrid, poCenterH, poCenterV, poBoxObjects };
using TPrintOptions = TSet<TPrintOption, 1>;

// Margins of the page in tenths of a millimetre.
class TMargin : public TPersistent {
public:
  Integer Left = 0;
  Integer Right = 0;
  Integer Top = 0;
  Integer Bottom = 0;
};

class TpwPrinter : public TEnvironment {
public:
  explicit TpwPrinter(TComponent* AOwner);
  ~TpwPrinter() override;

  // Percentage applied to the creators' font sizes while a page is printed.
  SmallInt FontAdjust() const { return FFontAdjust; }
  void SetFontAdjust(SmallInt Value) { FFontAdjust = Value; }
  // The thinnest line on the page, in hundredths of a millimetre: thinner pens (the one-pixel
  // lines of the screen) are drawn this wide. 0, the default, draws them one device pixel wide.
  Integer MinPenWidth() const { return FMinPenWidth; }
  void SetMinPenWidth(Integer Value) { FMinPenWidth = std::max<Integer>(Value, 0); }
  TMargin* Margin() const { return FMargin.get(); }
  TPrintScaling Scaling() const { return FScaling; }
  void SetScaling(TPrintScaling Value);
  TPrintOptions Options() const { return FOptions; }
  void SetOptions(TPrintOptions Value) { FOptions = Value; }
  // The scale factor psSetScale prints at; 1.0 whenever that scaling is chosen.
  double PrintScale() const { return FPrintScale; }
  void SetPrintScale(double Value) { FPrintScale = Value; }
  bool Landscape() const { return FLandscape; }
  void SetLandscape(bool Value) { FLandscape = Value; }

  // One-shot areas: empty ones are taken from the printer and the document at the next print,
  // and both are emptied after every print.
  const TRect& PageRect() const { return FPageRect; }
  void SetPageRect(const TRect& R) { FPageRect = R; }
  const TRect& BoxRect() const { return FBoxRect; }
  void SetBoxRect(const TRect& R);

  TNotifyEvent BeforePrint;
  TNotifyEvent AfterPrint;
  // Fired with the printer's canvas once the page is drawn, for output of the application's own.
  TNotifyEvent OnPrintSlave;

  // Prints one page on the platform printer.
  void Print();
  // Draws the page on a printer canvas.
  void PrintPage(TCanvas* Canvas);
  bool IsLandscape();
  void PageRectToWorld(TRect& R);
  void DrawFrame();

private:
  void PrintObject(TpwObject* Obj);
  void AdjustFonts();
  void RestoreFonts();

  SmallInt FFontAdjust = 90;
  Integer FMinPenWidth = 0;
  std::unique_ptr<TMargin> FMargin;
  double FPrintScale = 1.0;
  TRect FPageRect;
  TRect FBoxRect;
  bool FLandscape = false;
  TPrintScaling FScaling = psScaleToFit;
  TPrintOptions FOptions;
};
