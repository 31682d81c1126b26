/*
 * Creates text objects and framed labels through a shared generator. TpwText numbers each object
 * with its ID. After a paint it releases the generator's cached font against the current canvas.
 * In WYSIWYG mode it selects each object's own font handle and colour straight into the device
 * context. TpwTagboard keeps all of this and changes only the generator and the object class.
 */
#include "text/text_tools.h"

#include <string>

#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "platform/graphics/canvas.h"
#include "text/label_text.h"
#include "text/text_object.h"

void WorldSizeFont(TCustomGenerator* Generator) {
  Generator->Font()->SetName("Arial");
  Generator->Font()->SetHeight(30);
}

void ReplaceBitmapFont(TFont* Font) {
  const std::string& name = Font->Name();
  if (name == "MS Sans Serif" || name == "System") Font->SetName("Arial");
  else if (name == "MS Serif" || name == "Courier") Font->SetName("Times New Roman");
}

TpwText::TpwText(TComponent* AOwner) : TCustomPoints(AOwner) {
  // The base constructors already set their own generators; this replaces them, so the world-size
  // font must be applied after it.
  TpwText::CreateGenerator();
  WorldSizeFont(Generator());
}

void TpwText::CreateGenerator() { SetGenerator(std::make_unique<TTxtGenerator2>()); }

void TpwText::Loaded() {
  TCustomPoints::Loaded();
  if (!ComponentState().Contains(csDesigning)) ReplaceBitmapFont(Generator()->Font());
}

void TpwText::PaintFinished() {
  auto* generator = dynamic_cast<TCustomTxtGenerator2*>(Generator());
  // Returns early when the generator is not a TCustomTxtGenerator2 or has no cached font.
  if (generator == nullptr || generator->CachedFont() == nullptr) return;
  TCanvas* canvas = CurrentScale != nullptr ? CurrentScale->Canvas() : nullptr;
  // With no current canvas, the font is released with a null handle.
  generator->ReleaseCachedFont(canvas != nullptr ? canvas->Handle() : nullptr);
  if (canvas != nullptr) canvas->Refresh();
}

void TpwText::DefaultObjectData(TpwObject* Obj) {
  // An object whose ID is 7 gets the text "7".
  if (Obj != nullptr) Obj->SetText(std::to_string(Obj->ID()));
}

TCapClass TpwText::DefaultObjectClass() { return TTextWbrkObj::StaticClass(); }

void TpwText::SelectObjectFont(TpwObject* Obj) {
  auto* generator = dynamic_cast<TCustomTxtGenerator2*>(Generator());
  auto* text = dynamic_cast<TTextObj*>(Obj);
  TCanvas* canvas = CurrentScale != nullptr ? CurrentScale->Canvas() : nullptr;
  // Otherwise the base class puts the object's font on the canvas.
  if (generator == nullptr || !generator->WYSIWYG() || text == nullptr || canvas == nullptr) {
    TCustomPoints::SelectObjectFont(Obj);
    return;
  }
  // The canvas's own font goes in first, so that it does not replace the shared one later.
  canvas->TextExtent("");
  HDC dc = canvas->Handle();
  SelectObject(dc, text->GetFontHandle());
  if (TFont* font = text->GetFont()) SetTextColor(dc, ColorToRGB(font->Color()));
  // Text is drawn without filling its background.
  SetBkMode(dc, TRANSPARENT);
}

TpwTagboard::TpwTagboard(TComponent* AOwner) : TpwText(AOwner) {
  TpwTagboard::CreateGenerator();
  WorldSizeFont(Generator());
}

void TpwTagboard::CreateGenerator() { SetGenerator(std::make_unique<TTxtLabGenerator>()); }

TCapClass TpwTagboard::DefaultObjectClass() { return TTxtLabObj::StaticClass(); }
