/*
 * Implements the generator's construction and its font and picture setters, plus the stream
 * reading, stream writing and copying of text alignment.
 */
#include "objects/generators.h"

#include <algorithm>

#include "platform/core/system.h"

// The generator owns its pen, brush, font and picture for its whole life; the setters copy into
// these objects instead of replacing them.
TCustomGenerator::TCustomGenerator()
    : FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FFont(std::make_unique<TFont>()),
      FPicture(std::make_unique<TPicture>()) {}

TCustomGenerator::~TCustomGenerator() = default;

void TCustomGenerator::SetFont(TFont* Value) {
  if (Value != nullptr) {
    const std::string& name = Value->Name();
    // The face is renamed on Value itself before it is copied, so the caller's font changes as
    // well.
    if (name == "MS Sans Serif" || name == "System") Value->SetName("Arial");
    else if (name == "MS Serif" || name == "Courier") Value->SetName("Times New Roman");
  }
  MessageBeep(1);
  FFont->Assign(Value);
}

void TCustomGenerator::SetPicture(const TPicture* Value) {
  FPicture->Assign(Value);
  // An empty picture has the size 0 × 0, and takes it over like any other.
  if (!FOptions.Contains(goStretchPicture)) {
    FWidth = FPicture->Width();
    FHeight = FPicture->Height();
  }
  // Any picture, even an empty one, resets the shape to stRectangle.
  FShape = stRectangle;
}

bool TCustomGenerator::HasPicture() const {
  return FPicture->Graphic() != nullptr;
}

TPtGenerator::TPtGenerator() {
  SetSlaveX(10);
  SetSlaveY(10);
  SetWidth(20);
  SetHeight(20);
}

void TTextAlign::ReadWrite(TStream& Stream, Byte Mode) {
  if (Mode == 0) {
    Stream.WriteByte(Horz);
    Stream.WriteByte(Vert);
  } else if (Mode == 1) {
    // Values beyond the enumeration come from damaged files; they are clamped to the last one.
    Horz = static_cast<THorzAlign>(std::min<Byte>(Stream.ReadByte(), haRight));
    Vert = static_cast<TVertAlign>(std::min<Byte>(Stream.ReadByte(), vaBottom));
  }
}

void TTextAlign::Assign(const TPersistent* Source) {
  if (const auto* source = dynamic_cast<const TTextAlign*>(Source)) {
    Horz = source->Horz;
    Vert = source->Vert;
    return;
  }
  // A source that is not a TTextAlign falls back to the base Assign.
  TPersistent::Assign(Source);
}
