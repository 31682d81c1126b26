#pragma once

// Creators of texts and framed labels. Both serve mostly as slave creators: every node gets its
// number label, every pipe its text. The text creator also ends the life of the shared fitted
// font after each paint and replaces bitmap-only fonts by scalable ones, since text is drawn at
// world size.

#include "tools/creators.h"

// Text is drawn at world size: creators of texts start with a scalable face 30 units high.
void WorldSizeFont(TCustomGenerator* Generator);
// Faces that exist only as bitmaps cannot be drawn at world size; they give way to scalable ones.
void ReplaceBitmapFont(TFont* Font);

class TpwText : public TCustomPoints {
public:
  explicit TpwText(TComponent* AOwner);

  void Loaded() override;
  void CreateGenerator() override;
  void PaintFinished() override;
  void DefaultObjectData(TpwObject* Obj) override;
  TCapClass DefaultObjectClass() override;
  void SelectObjectFont(TpwObject* Obj) override;
};

class TpwTagboard : public TpwText {
public:
  explicit TpwTagboard(TComponent* AOwner);

  void CreateGenerator() override;
  TCapClass DefaultObjectClass() override;
};
