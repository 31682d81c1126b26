/*
 * Builds the text and label generators with their default frame shapes and margins, keeps the
 * fitted font that WYSIWYG texts of one generator share, and keeps word breaking and rotation
 * apart in TTxtGenerator.
 */
#include "text/text_generators.h"

#include <cstdlib>

TCustomTxtGenerator2::TCustomTxtGenerator2() : FTextAlign(std::make_unique<TTextAlign>()) {
  SetShape(stRectangle);
  Brush()->SetStyle(bsClear);
}

TCustomTxtGenerator2::~TCustomTxtGenerator2() {
  if (FCachedFont != nullptr) DeleteObject(FCachedFont);
}

// The first font offered is taken. A later one replaces it only when it is smaller in size, so 14
// replaces 16 while 18 is deleted. A stock font is selected first, so the DC never holds the
// deleted font.
void TCustomTxtGenerator2::OfferFont(HDC DC, HFONT Font, Integer Height) {
  if (Font == nullptr) return;
  if (FCachedFont == nullptr) {
    FCachedFont = Font;
    FFittedHeight = Height;
    return;
  }
  if (std::abs(Int64{FFittedHeight}) <= std::abs(Int64{Height})) {
    DeleteObject(Font);
    return;
  }
  if (DC != nullptr) SelectObject(DC, GetStockObject(ANSI_VAR_FONT));
  DeleteObject(FCachedFont);
  FCachedFont = Font;
  FFittedHeight = Height;
}

void TCustomTxtGenerator2::ReleaseCachedFont(HDC DC) {
  if (FCachedFont == nullptr) return;
  // Selecting the stock font before the delete keeps the DC from holding the deleted font.
  if (DC != nullptr) SelectObject(DC, GetStockObject(ANSI_VAR_FONT));
  DeleteObject(FCachedFont);
  FCachedFont = nullptr;
}

TTxtLabGenerator::TTxtLabGenerator() {
  SetShape(stEllipse);
  SetFrameDX(1);
  SetFrameDY(1);
}

TCustomTxtGenerator::TCustomTxtGenerator() : FTextAlign(std::make_unique<TTextAlign>()) {}
TCustomTxtGenerator::~TCustomTxtGenerator() = default;

TTxtGenerator::TTxtGenerator() {
  SetShape(stEllipse);
  SetFrameDX(1);
  SetFrameDY(1);
}

// Both overrides call the base setters directly, so neither one re-enters the other.
void TTxtGenerator::SetWordBreak(Integer Value) {
  if (Value > 0) {
    TGeneratorOptions options = Options();
    options.Exclude(goRotation);
    TCustomTxtGenerator::SetOptions(options);
  }
  TCustomTxtGenerator::SetWordBreak(Value);
}

void TTxtGenerator::SetOptions(TGeneratorOptions Value) {
  TCustomTxtGenerator::SetOptions(Value);
  if (Value.Contains(goRotation)) TCustomTxtGenerator::SetWordBreak(0);
}
