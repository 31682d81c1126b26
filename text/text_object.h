#pragma once

// Text in world size: the font height is a length of the drawing, so a text grows and shrinks
// with the zoom like every other shape. TTextObj holds one line; TTextWbrkObj breaks its text
// after a number of characters or within a width and has grips at its edges that drag the wrap
// width. Without WYSIWYG a text is measured again at every scale and takes whatever size the
// font rasteriser gives; with it the world size is measured once and the font height is searched
// at each scale so that the rendered text keeps that width.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/record_list.h"
#include "objects/point_object.h"
#include "text/text_generators.h"

// The colour of a text drawn while it is dragged.
inline constexpr COLORREF MovingTextColor = 0x808080;

class TTextObj : public TPointObj {
  PW_OBJECT_CLASS(TTextObj)

public:
  explicit TTextObj(TpwCreator* ACreator);

  std::string GetText() override;
  void SetText(const std::string& Value) override;
  Integer GetHeight() override { return FHeight; }
  Integer GetWidth() override { return FWidth; }
  void ReadWrite(TStream* Stream, Byte Mode) override;
  void ScaleChanged() override;
  void DrawObject() override;
  void DrawOutline() override;
  void EraseOutline() override;
  bool BoundsReported() const override;
  bool BoundsFollowScale() const override { return true; }

  // Virtual operations of this class, in slot order.
  virtual void DrawText(COLORREF Color);
  virtual void MeasureText();
  virtual void GetDisplayText(std::string& S);
  virtual bool IsReadable();

  bool IsWysiwyg() const;
  static bool HasPrintable(const std::string& S);
  bool HasText() const { return FText.has_value(); }
  Integer FontHeight() const { return FFontHeight; }
  // The stored width and height (for word-broken texts the height of one line).
  Integer TextWidth() const { return FWidth; }
  void SetTextWidth(Integer Value) {
    FWidth = Value;
    BoundsChanged();
  }
  Integer LineHeight() const { return FHeight; }
  void SetLineHeight(Integer Value) {
    FHeight = Value;
    BoundsChanged();
  }
  Integer ScaledFontHeight();
  // A platform font of height H after the generator's font; with Fit the height is searched so
  // that the display text is Width wide. The caller deletes the font.
  HFONT CreateScaledFont(Integer& H, bool Fit);
  // The font to draw with: the shared fitted font of WYSIWYG texts, else the object's font.
  HFONT GetFontHandle();
  // Where the text starts inside its (Width, Height) box by the generator's alignment.
  void AlignOffset(TPoint& P);
  void FitFont();
  void DrawRotatedText(COLORREF Color);
  void PrepareXorPen();

protected:
  TCustomTxtGenerator2* TextGenerator() const;
  // The local corner that shows top-left on the screen.
  TPoint StartCorner();
  // Selects the font, the colour and a clear background for drawing the text; answers where
  // its first line starts (the start corner moved by the alignment of a WYSIWYG text).
  TPoint BeginTextOutput(COLORREF Color);
  // A turned text's output on DC: its turned font selected, the colour, a clear background,
  // and the start corner turned about the hotspot. The font goes when the scope ends.
  struct TTurnedOutput {
    HDC DC;
    HGDIOBJ Old;
    HFONT Font;
    TPoint Start;
    ~TTurnedOutput() {
      SelectObject(DC, Old);
      DeleteObject(Font);
    }
  };
  TTurnedOutput BeginTurnedOutput(HDC DC, COLORREF Color);
  TWhileMoving MovingShows();
  // The extent of S with the font selected into the canvas of the current scale.
  static TSize Extent(const std::string& S);
  // Measures with the fixed extents of a WYSIWYG text in force.
  template <typename F> void Measuring(F&& Action);
  void DrawDottedLine(COLORREF Color, TPoint From, TPoint To);

  Integer FFontHeight = 0;
  std::optional<std::string> FText;
  Integer FWidth = 10;
  Integer FHeight = 10;
};

// The positions where the lines of a text end (1-based index of each line's last character)
// and the index of the widest line.
class TBreakList : public TRecordList {
public:
  TBreakList() : TRecordList(2) {}
  void ReadWrite(TStream& Stream, Byte Mode) override;
  Word Break(Integer I) const;
  Word Widest = 0;
};

class TTextWbrkObj : public TTextObj {
  PW_OBJECT_CLASS(TTextWbrkObj)

public:
  explicit TTextWbrkObj(TpwCreator* ACreator) : TTextObj(ACreator) {}

  void SetText(const std::string& Value) override;
  Integer GetHeight() override;
  // Breaks the text within Value. Asked again for the same width with nothing changed since,
  // it keeps the breaks it has: a reference-point handler may ask at every position it gives.
  void SetBreakWidth(Integer Value) override;
  void ScaleChanged() override;
  Byte Handles(const TPoint& P, Byte Mode) override;
  void ReadWrite(TStream* Stream, Byte Mode) override;
  void MoveBy(const TPoint& D) override;
  void EndMove() override;
  void DrawObject() override;
  void DrawText(COLORREF Color) override;
  void GetDisplayText(std::string& S) override;
  bool BoundsReported() const override;

  TBreakList* Breaks() const { return FBreaks.get(); }
  Integer LineCount() const;
  // The width the text was last broken within by SetBreakWidth; 0 before the first time. A
  // change of scale breaks the text within it again at once.
  Integer BreakWidth() const { return FRescaled ? 0 : FBrokenWithin.value_or(0); }
  void GetLine(Integer I, std::string& S) const;
  void BreakByWidth(Integer W);
  void BreakByChars(Integer N);
  void AddBreak(Integer Pos, const TSize& Size);
  void GrowWidth(Integer CX);
  void DrawRotatedLines(COLORREF Color);
  void ResizeBy(const TPoint& D);

private:
  // Both ways of breaking: by measured width or by number of characters. A text broken alike
  // before (the same text and limit, measuring alike) takes the breaks found then.
  void BreakBy(Integer Limit, bool ByWidth);
  // Measures the text and finds its breaks; BreakBy has prepared the context.
  void FindBreaks(HDC DC, const std::string& Text, Integer Limit, bool ByWidth);
  // How the text would measure now, as BreakBy would measure it (0: it cannot be measured).
  std::uint64_t MeasuringNow();
  bool WrapGrips();

  std::unique_ptr<TBreakList> FBreaks;
  std::optional<Integer> FBrokenWithin;  // the width SetBreakWidth last broke the text within
  std::uint64_t FBrokenFor = 0;          // how the text measured when it was last broken (0: unknown)
  bool FRescaled = false;                // the scale changed since SetBreakWidth broke the text
};

// How many times word-broken texts have been broken by measuring them (rather than taking the
// breaks of a text broken alike): work done again shows here, whatever the speed of the machine.
std::uint64_t TextsBrokenByMeasuring();

// Every line end of S as a CR LF pair.
std::string AdjustLineBreaks(const std::string& S);

// The platform font that draws Font at world size: Height logical units high, turned by
// Escapement tenths of a degree.
LOGFONT ScaledFontDescription(const TFont& Font, Integer Height, Integer Escapement);
// Builds the font of Description at height H and steps H one unit at a time until Text is Width
// wide on DC (never across a height of 0). H gets the final height; the caller deletes the font.
HFONT FitFontToWidth(HDC DC, LOGFONT& Description, Integer& H, std::string_view Text, Integer Width);

// Grips that drag a text's wrap width, shared by the texts and labels that have them. The grip
// at local X: 1 on the start side, 2 on the end side (within M; the sides swap on a flipped X
// axis), 0 for none.
Byte WidthGripAt(Integer X, Integer StartX, Integer EndX, Integer M, bool FlippedX);
// Handles' answer in mode 1 for the grip found (0: none): the box's cursor and ActiveHandle
// follow it.
Byte AnswerGrip(TpwObject& Obj, Byte Grip);
