#pragma once

// Buttons with pictures: the bitmap button (a push button with a glyph and a kind that gives
// caption, glyph and modal result) and the speed button, a flat tool button without a window of
// its own that can stay down as one of a group.

#include <memory>
#include <string>

#include "platform/graphics/pictures.h"
#include "platform/ui/controls.h"
#include "platform/ui/std_controls.h"

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

class TBitBtn : public TButton {
public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;

  // A kind other than bkCustom sets the caption and the modal result of that kind and shows its
  // standard glyph unless a glyph of the program's own is set.
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind Value);
  // The picture; its bottom-left pixel's colour is transparent. With NumGlyphs > 1 the bitmap
  // holds that many images side by side and the first is shown.
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(const TBitmap* Value);
  Integer NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(Integer Value);
  // bkHelp shows this help topic when it is not 0; otherwise the click goes to OnClick.
  Integer HelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer Value) { FHelpContext = Value; }

  // bkClose closes the form; bkHelp with a help context shows it; every other click is a
  // button's click.
  void Click() override;

protected:
  void UpdateNativeButton() override;

private:
  TBitBtnKind FKind = bkCustom;
  std::unique_ptr<TBitmap> FGlyph;
  Integer FNumGlyphs = 1;
  Integer FHelpContext = 0;
};

class TSpeedButton : public TControl {
public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  // Buttons of one parent with the same GroupIndex (not 0) act as one group: at most one of them
  // is down, and with AllowAllUp false one always stays down once any was.
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(const TBitmap* Value);
  Integer NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(Integer Value);
  void SetCaption(const std::string& Value) override;

  // Fires OnClick. A click of the native button first updates the group's down state.
  void Click() override;

protected:
  void CreateNativeWidget() override;

private:
  void NativeClicked();
  void UpdateExclusive();
  void UpdateNative();

  Integer FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FFlat = false;
  std::unique_ptr<TBitmap> FGlyph;
  Integer FNumGlyphs = 1;
};
