#pragma once

// Generators of text and label creators: alignment, the wrap setting, what a dragged text shows,
// the shared fitted font of what-you-see-is-what-you-get texts, and for framed labels the
// margins between text and frame.

#include <memory>

#include "objects/generators.h"
#include "platform/graphics/gdi.h"

// What a text shows while the select tool drags it.
enum TWhileMoving : Byte { DispOutline, DispText, DispBoth };

class TCustomTxtGenerator2 : public TCustomGenerator {
public:
  TCustomTxtGenerator2();
  ~TCustomTxtGenerator2() override;

  bool WYSIWYG() const { return FWYSIWYG; }
  void SetWYSIWYG(bool Value) { FWYSIWYG = Value; }
  TWhileMoving WhileMoving() const { return FWhileMoving; }
  void SetWhileMoving(TWhileMoving Value) { FWhileMoving = Value; }
  Integer FittedHeight() const { return FFittedHeight; }
  void SetFittedHeight(Integer Value) { FFittedHeight = Value; }
  // The shared fitted font of this paint, 0 between paints.
  HFONT CachedFont() const { return FCachedFont; }
  TTextAlign* TextAlign() const { return FTextAlign.get(); }
  void SetTextAlign(const TTextAlign* Value) { FTextAlign->Assign(Value); }
  Integer WordBreak() const { return FWordBreak; }
  void SetWordBreak(Integer Value) { FWordBreak = Value; }

  // Takes Font of height Height as the shared font, unless the one it holds is smaller: all
  // texts of a creator are drawn with the smallest height any of them needs. Font is owned by
  // the generator afterwards (deleted when not taken). DC is the canvas the old font may be
  // selected into.
  void OfferFont(HDC DC, HFONT Font, Integer Height);
  // Deletes the shared font; FittedHeight stays, so the next paint builds the same one.
  void ReleaseCachedFont(HDC DC);

private:
  bool FWYSIWYG = false;
  TWhileMoving FWhileMoving = DispOutline;
  Integer FFittedHeight = 0;
  HFONT FCachedFont = nullptr;
  std::unique_ptr<TTextAlign> FTextAlign;
  Integer FWordBreak = 0;
};

class TTxtGenerator2 : public TCustomTxtGenerator2 {};

class TCustomTxtLabGenerator : public TCustomTxtGenerator2 {
public:
  SmallInt FrameDX() const { return FFrameDX; }
  void SetFrameDX(SmallInt Value) { FFrameDX = Value; }
  SmallInt FrameDY() const { return FFrameDY; }
  void SetFrameDY(SmallInt Value) { FFrameDY = Value; }

private:
  SmallInt FFrameDX = 1;
  SmallInt FFrameDY = 1;
};

class TTxtLabGenerator : public TCustomTxtLabGenerator {
public:
  TTxtLabGenerator();
};

// The generator of the older label creator. Word breaking and rotation exclude each other.
class TCustomTxtGenerator : public TCustomGenerator {
public:
  TCustomTxtGenerator();
  ~TCustomTxtGenerator() override;

  TTextAlign* TextAlign() const { return FTextAlign.get(); }
  void SetTextAlign(const TTextAlign* Value) { FTextAlign->Assign(Value); }
  Integer WordBreak() const { return FWordBreak; }
  virtual void SetWordBreak(Integer Value) { FWordBreak = Value; }
  SmallInt FrameDX() const { return FFrameDX; }
  void SetFrameDX(SmallInt Value) { FFrameDX = Value; }
  SmallInt FrameDY() const { return FFrameDY; }
  void SetFrameDY(SmallInt Value) { FFrameDY = Value; }

private:
  std::unique_ptr<TTextAlign> FTextAlign;
  Integer FWordBreak = 0;
  SmallInt FFrameDX = 0;
  SmallInt FFrameDY = 0;
};

class TTxtGenerator : public TCustomTxtGenerator {
public:
  TTxtGenerator();
  // A word break above 0 takes rotation away; options with rotation take the word break away.
  void SetWordBreak(Integer Value) override;
  void SetOptions(TGeneratorOptions Value) override;
};
