/*
 * Implements the older framed label and its creator. A label holds an optional text, a frame size
 * and the text's offsets inside that frame. Layout measures the text in the box's load-time
 * mapping at the design font height and hands the extent to one of five frame rules, each ending
 * in StoreFrame. At a change of scale FitLabelFont steps the canvas font until the line fills the
 * frame, and ShareFontHeight passes the result to the label font, which during a paint only
 * shrinks until TpwLabels::PaintFinished clears the creator's flag. Wrapping labels keep their
 * wrap length in FAngle and get width grips.
 */
#include "text/labels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "document/drawing_file.h"
#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/object_records.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "surface/draw_box.h"
#include "text/text_object.h"
#include "text/text_tools.h"

using std::numbers::pi;

PW_OBJECT_CLASS_IMPL(TLabelObj, TPointObj)

namespace {

// Null when no scale is current; every caller below checks for that before measuring or drawing.
TCanvas* Canvas() { return CurrentScale != nullptr ? CurrentScale->Canvas() : nullptr; }

// To the nearest integer, ties to even.
Int64 Nearest(double V) { return static_cast<Int64>(std::nearbyint(V)); }

// Counts and cuts in characters, as the platform's text calls count them, not in bytes.
bool IsContinuationByte(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }

// Counts every byte whose top two bits are not 10, so a multi-byte character counts once; an empty
// string gives 0.
Integer CharacterCount(const std::string& S) {
  return static_cast<Integer>(std::count_if(S.begin(), S.end(), [](char c) { return !IsContinuationByte(c); }));
}

std::string LeadingCharacters(const std::string& S, Integer Count) {
  // Each step takes one lead byte and all continuation bytes after it. A Count past the end stops
  // at the string's end and returns the whole string; a Count of 0 or less returns an empty
  // string.
  std::size_t end = 0;
  for (Integer n = 0; n < Count && end < S.size(); ++n) {
    ++end;
    while (end < S.size() && IsContinuationByte(S[end])) ++end;
  }
  return S.substr(0, end);
}

// How many leading characters of Text fit into MaxExtent with the font selected into DC.
Integer FittingCharacters(HDC DC, const std::string& Text, Integer MaxExtent) {
  // fit stays 0 when the call reports nothing, so callers then see no character as fitting.
  int fit = 0;
  GetTextExtentExPoint(DC, Text, MaxExtent, &fit, nullptr);
  return fit;
}

const TTextAlign& DefaultTextAlign() {
  // A default-constructed alignment for labels without a text generator; as a function-local
  // static it is built once and outlives every label.
  static const TTextAlign align;
  return align;
}

}  // namespace

// --- TLabelObj ------------------------------------------------------------------------------

TLabelObj::TLabelObj(TpwCreator* ACreator) : TPointObj(ACreator) {
  // The label reads wrapping, margins and alignment from its generator directly.
  if (ACreator != nullptr && LabelGenerator() == nullptr)
    throw Exception("Tool.Generator must be of Type TCustomTxtGenerator or derived!");
  // A wrapping label starts with the generator's wrap length as its characters per line, capped at
  // the SmallInt range because it is stored in FAngle.
  if (WordBreak() > 0) FAngle = static_cast<SmallInt>(std::min<Integer>(WordBreak(), 0x7FFF));
  const TCustomGenerator* generator = Generator();
  if (generator != nullptr && generator->HasOption(goRotation)) {
    // A rotating label draws with a font height of its own, seeded here from the font; ofRelayout
    // makes the first draw fit that height to the frame.
    if (TFont* font = GetFont()) FFontHeight = font->Height();
    IncludeFlags(ofRelayout);
  }
}

TLabelObj::~TLabelObj() = default;

const TCustomTxtGenerator* TLabelObj::LabelGenerator() const {
  // Null for a generator of any other type; the constructor refuses that case whenever a creator
  // is given.
  return dynamic_cast<const TCustomTxtGenerator*>(Generator());
}

Integer TLabelObj::WordBreak() const {
  // 0 or less means no wrapping; the many WordBreak() < 1 tests below choose the single-line
  // paths.
  const TCustomTxtGenerator* generator = LabelGenerator();
  return generator != nullptr ? generator->WordBreak() : 0;
}

TShapetype TLabelObj::FrameShape() const {
  // Only the low seven bits of the generator's shape select the frame; without a generator the
  // frame is a rectangle.
  return Generator() != nullptr ? static_cast<TShapetype>(Generator()->Shape() & 0x7F) : stRectangle;
}

Integer TLabelObj::DesignHeight() {
  // A design height of 0 counts as unset and falls back to the font's current height; 0 comes back
  // only when neither is available.
  const Integer design = GetDesignFontHeight();
  if (design != 0) return design;
  TFont* font = GetFont();
  return font != nullptr ? font->Height() : 0;
}

std::string TLabelObj::GetText() { return FText.value_or(std::string()); }

void TLabelObj::SetText(const std::string& Value) {
  // Text without a printable character clears the text but keeps the frame. A printable text is
  // laid out at once, and when it is the generator's only object its font is fitted as well.
  FText.reset();
  if (TTextObj::HasPrintable(Value)) {
    FText = Value;
    Layout();
    if (Generator() != nullptr && Generator()->ObjectCount() == 1) ScaleChanged();
  }
  BoundsChanged();
}

void TLabelObj::SetBreakWidth(Integer Value) {
  // Changes only the stored width; the characters per line stay until EndMove or Layout recomputes
  // them.
  FWidth = Value;
  BoundsChanged();
}

const TTextAlign* TLabelObj::GetTextAlign() {
  const TCustomTxtGenerator* generator = LabelGenerator();
  return generator != nullptr ? generator->TextAlign() : &DefaultTextAlign();
}

// --- measuring and the frame ----------------------------------------------------------------

void TLabelObj::GetTextExtent(TSize& Size) {
  // A zero size when there is no canvas or no text, which leaves every frame rule with its margins
  // alone.
  Size = {};
  TCanvas* canvas = Canvas();
  if (canvas == nullptr || !FText) return;
  if (WordBreak() < 1) Size = canvas->TextExtent(*FText);
  else MeasureWrapped(Size);
}

// The platform lays text out in device pixels; with a flipped axis the rectangle it is given
// would be empty there, so the viewport turns positive while it measures.
void TLabelObj::MeasureWrapped(TSize& Size) {
  Size = {};
  TCanvas* canvas = Canvas();
  if (canvas == nullptr || !FText) return;
  // Selects the canvas's own tools into the DC first, so that the raw calls below measure with its
  // font.
  canvas->TextExtent("");
  HDC dc = canvas->Handle();
  TSize viewport;
  GetViewportExtEx(dc, &viewport);
  // The guard puts the original, possibly negative, viewport extents back on every exit, including
  // an exception from the measuring calls.
  struct TRestore {
    HDC DC;
    TSize Extent;
    ~TRestore() { SetViewportExtEx(DC, Extent.cx, Extent.cy, nullptr); }
  } restore{dc, viewport};
  SetViewportExtEx(dc, std::abs(viewport.cx), std::abs(viewport.cy), nullptr);
  TSize line;
  // The first CharsPerLine characters give the starting rectangle: DT_CALCRECT with DT_WORDBREAK
  // keeps that width, wraps the text inside it and moves the bottom down to the wrapped height.
  GetTextExtentPoint32(dc, LeadingCharacters(*FText, CharsPerLine()), &line);
  TRect r{0, 0, line.cx, line.cy};
  DrawTextEx(dc, *FText, &r, DT_CALCRECT | DT_EXTERNALLEADING | DT_WORDBREAK, nullptr);
  // The rectangle starts at 0,0, so its right and bottom edges are the width and the height.
  Size = {r.Right, r.Bottom};
}

void TLabelObj::Layout() {
  TCanvas* canvas = Canvas();
  if (!FText || canvas == nullptr) return;
  HDC dc = canvas->Handle();
  // The frame is measured in the mapping the box had when it loaded, so that it does not depend
  // on the zoom in force when the text was set.
  CurrentScale->IncludeState(sfFixedExtents);
  CurrentScale->ApplyMapping(dc);
  // Restores the normal mapping on any exit, so a frame rule that throws leaves the box's zoom as
  // it was.
  struct TRestore {
    HDC DC;
    ~TRestore() {
      CurrentScale->ExcludeState(sfFixedExtents);
      CurrentScale->ApplyMapping(DC);
    }
  } restore{dc};
  if (TFont* font = GetFont()) canvas->SetFont(font);
  // Frames are measured at the design height, not at the height fitted for the current scale, so
  // font fitting never changes the frame.
  canvas->Font()->SetHeight(DesignHeight());
  // Each rule ends in StoreFrame; any shape not listed, plain rectangles included, takes the
  // rectangle rule.
  switch (FrameShape()) {
    case stEllipse: FrameEllipse(); break;
    case stCircle: FrameCircle(); break;
    case stSquare: FrameSquare(false); break;
    case stRoundRect: FrameRect(true); break;
    case stRoundSquare: FrameSquare(true); break;
    default: FrameRect(false); break;
  }
  // The wrap length is recomputed from the new frame's inner width: the frame width less the text
  // offset on both sides.
  if (WordBreak() > 0) SetCharsPerLine(FWidth - 2 * FTextOffsetX);
}

// The offsets go in even when the size stays: an alignment may have changed them alone.
bool TLabelObj::StoreFrame(Int64 Width, Int64 Height, Int64 OffsetX, Int64 OffsetY) {
  // Offsets and sizes are clamped into Integer range, because the Int64 arithmetic of the frame
  // rules can exceed it.
  FTextOffsetX = SaturatedInt(OffsetX);
  FTextOffsetY = SaturatedInt(OffsetY);
  if (Width == FWidth && Height == FHeight) return false;
  FWidth = SaturatedInt(Width);
  FHeight = SaturatedInt(Height);
  // A changed frame sets the sfLabelFont bit of the box, the same bit that LabelFontShared tests.
  if (CurrentScale != nullptr) CurrentScale->IncludeState(sfLabelFont);
  BoundsChanged();
  return true;
}

// What every frame rule starts from: the text's extent and the generator's padding.
TLabelObj::TFrameInput TLabelObj::FrameInput() {
  // Without a label generator both margins stay 0.
  TFrameInput in;
  GetTextExtent(in.Text);
  if (const TCustomTxtGenerator* generator = LabelGenerator()) {
    in.FX = generator->FrameDX();
    in.FY = generator->FrameDY();
  }
  return in;
}

void TLabelObj::FrameRect(bool Rounded) {
  const TFrameInput in = FrameInput();
  const TSize e = in.Text;
  const Int64 w = e.cx, h = e.cy;
  const Int64 fx = in.FX, fy = in.FY;
  // Rounded corners add r to both margins, where r is 0.3 of the shorter text side divided by
  // CornerDivisor(), rounded. Unrounded, a 100 by 20 text with margins of 1 gives a 103 by 22
  // frame with offsets 1, 1; the extra 1 in width is a pixel beyond the measured extent.
  const Int64 r = Rounded ? Nearest(static_cast<double>(std::min(w, h)) / CornerDivisor() * 0.3) : 0;
  StoreFrame(w + 1 + 2 * (fx + r), h + 2 * (fy + r), fx + r, fy + r);
}

void TLabelObj::FrameCircle() {
  const TFrameInput in = FrameInput();
  const TSize e = in.Text;
  const Int64 fx = in.FX, fy = in.FY;
  // a and b form the padded text box, and the diameter is its diagonal, so all four corners lie
  // inside the circle. A 100 by 20 text with margins of 1 gives a = 103, b = 22, d =
  // round(sqrt(11093)) = 105 and offsets 2 and 42, which centre the box.
  const Int64 a = std::abs(Int64{e.cx} + 1) + 2 * fx;
  const Int64 b = std::abs(Int64{e.cy}) + 2 * fy;
  const Int64 d = Nearest(std::sqrt(static_cast<double>(a * a + b * b)));
  StoreFrame(d, d, (d - a) / 2 + fx, (d - b) / 2 + fy);
}

void TLabelObj::FrameEllipse() {
  const TFrameInput in = FrameInput();
  const TSize e = in.Text;
  const Int64 fx = in.FX, fy = in.FY;
  // f is half the text height plus the vertical margin. The width is the diagonal of a and f plus
  // f again; the height is twice the height of a circle of that diameter at distance a/2 from its
  // centre. For a 100 by 20 text with margins of 1: a = 103, f = 11, width = round(103.59 + 11) =
  // 115, height = round(2 * sqrt(57.5² - 51.5²)) = 51, offsets 7 and 15.
  const Int64 a = std::abs(Int64{e.cx} + 1) + 2 * fx;
  const Int64 f = std::abs(Int64{e.cy}) / 2 + fy;
  const Int64 width = Nearest(std::sqrt(static_cast<double>(a * a + f * f)) + static_cast<double>(f));
  const double halfWidth = width / 2.0;
  const double halfText = a / 2.0;
  const Int64 height = Nearest(2 * std::sqrt(std::max(0.0, halfWidth * halfWidth - halfText * halfText)));
  StoreFrame(width, height, (width - a) / 2 + fx, height / 2 - f + fy);
}

void TLabelObj::FrameSquare(bool Rounded) {
  const TFrameInput in = FrameInput();
  const TSize e = in.Text;
  const Int64 fx = in.FX, fy = in.FY;
  const Int64 w = e.cx, h = std::abs(Int64{e.cy});
  // The side is the larger padded dimension. Centred alignment centres the text on that side;
  // other alignments put it at the margin. A 100 by 20 text with margins of 1 gives side 103, with
  // offsets 1 and 41 when centred and 1 and 1 otherwise.
  const Int64 r = Rounded ? Nearest(static_cast<double>(std::max(w, h)) / CornerDivisor() * 0.3) : 0;
  const Int64 a = std::abs(w + 1);
  const Int64 side = std::max(a + 2 * (fx + r), h + 2 * (fy + r));
  const TTextAlign* align = GetTextAlign();
  const Int64 offsetX = align->Horz == haCenter ? (side - a) / 2 + r : r + fx;
  const Int64 offsetY = align->Vert == vaCenter ? (side - h) / 2 + r : r + fy;
  StoreFrame(side, side, offsetX, offsetY);
}

void TLabelObj::SetCharsPerLine(Integer MaxExtent) {
  if (!FText) return;
  // 3 is the floor: with no width, no canvas, or two or fewer fitting characters, the label wraps
  // after three characters. Otherwise it takes the fitting count, but never more characters than
  // the text has.
  Integer n = 3;
  TCanvas* canvas = Canvas();
  if (MaxExtent > 0 && canvas != nullptr) {
    canvas->TextExtent("");
    const Integer fit = FittingCharacters(canvas->Handle(), *FText, MaxExtent);
    if (fit > 2) n = std::min(fit, CharacterCount(*FText));
  }
  // Stored in FAngle, so it is capped at 0x7FFF, the largest SmallInt.
  FAngle = static_cast<SmallInt>(std::min<Integer>(n, 0x7FFF));
}

// --- fitting the font to the frame ----------------------------------------------------------

bool TLabelObj::LabelFontShared() const {
  // The box bit alone covers every creator in the box, so a TpwLabels creator must also report its
  // own flag; a creator of any other type relies on the bit alone.
  if (CurrentScale == nullptr || !CurrentScale->HasState(sfLabelFont)) return false;
  // The state bit is one for the whole box; the creator tells whether it was its own labels.
  const auto* labels = dynamic_cast<const TpwLabels*>(Creator());
  return labels == nullptr || labels->LabelFontShared();
}

void TLabelObj::MarkLabelFontShared() {
  if (CurrentScale != nullptr) CurrentScale->IncludeState(sfLabelFont);
  if (auto* labels = dynamic_cast<TpwLabels*>(Creator())) labels->SetLabelFontShared(true);
}

void TLabelObj::FitLabelFont() {
  TCanvas* canvas = Canvas();
  if (!FText || canvas == nullptr) return;
  TFont* labelFont = GetFont();
  if (labelFont != nullptr) canvas->SetFont(labelFont);
  const Integer design = DesignHeight();
  // Once another label of this creator has fitted during this paint, the search starts from the
  // shared font's height, the smallest so far; otherwise it starts from the design height.
  Integer height = LabelFontShared() && labelFont != nullptr ? labelFont->Height() : design;
  TFont* font = canvas->Font();
  font->SetHeight(height);
  if (height == 0) return;  // the platform's default size has nothing to step from
  // The bounds are half and one and a half times the start height, with its sign kept: 20 gives 10
  // and 30, and -20 gives -10 and -30. step moves away from 0 for either sign.
  const Integer lower = height / 2;
  const Integer upper = height + lower;
  const Integer step = height < 0 ? -1 : 1;
  // The goal is the whole text on one line, or one wrap length of characters for a wrapping label.
  const Integer target = WordBreak() < 1 ? CharacterCount(*FText) : CharsPerLine();
  // The inner width leaves the left text offset free on both sides.
  const Integer inner = SaturatedInt(Int64{FWidth} - 2 * Int64{FTextOffsetX});
  HDC dc = canvas->Handle();
  // Each measurement applies the current height, reselects the canvas's tools and counts how many
  // characters fit the inner width.
  auto measure = [&] {
    font->SetHeight(height);
    canvas->TextExtent("");
    return FittingCharacters(dc, *FText, inner);
  };
  // Either bound gives the design height back: a font that needs more than half again, or less
  // than half, to fill its frame does not belong to it at this scale. The bounds are compared
  // by size, so that heights of 1 and -1 stop as well.
  auto beyond = [](Integer H, Integer Bound, bool Upward) {
    return Upward ? std::abs(H) >= std::abs(Bound) : std::abs(H) <= std::abs(Bound);
  };
  Integer fit = measure();
  // When more characters fit than needed, the font grows until fewer than the target fit; the loop
  // below then shrinks it one step at a time until the target fits again. With start 20, target 12
  // and 15 fitting, the height runs 21, 22 and on, then back to the largest height at which 12
  // fit. Passing either bound restores the design height and stops.
  if (target < fit) {
    do {
      height += step;
      fit = measure();
      if (beyond(height, upper, true)) {
        font->SetHeight(design);
        return;
      }
    } while (fit >= target);
  }
  // This loop is also taken directly when too few characters fit at the start height.
  while (fit < target) {
    height -= step;
    fit = measure();
    if (beyond(height, lower, false)) {
      font->SetHeight(design);
      return;
    }
  }
}

// The generator's font is shared by all labels of the creator: within a paint it only shrinks,
// so every label is drawn with the smallest height any of them fitted.
void TLabelObj::ShareFontHeight() {
  TCanvas* canvas = Canvas();
  TFont* font = GetFont();
  if (canvas == nullptr || font == nullptr) return;
  // The height FitLabelFont left on the canvas's font.
  const Integer fitted = canvas->Font()->Height();
  // Later labels of the paint only shrink the shared height, compared by size so that negative
  // heights work too; the first label sets the height outright and marks it shared.
  if (LabelFontShared()) {
    if (std::abs(Int64{fitted}) < std::abs(Int64{font->Height()})) font->SetHeight(fitted);
    return;
  }
  if (fitted != font->Height()) font->SetHeight(fitted);
  MarkLabelFontShared();
}

void TLabelObj::ScaleChanged() {
  if (!FText) return;
  const TCustomGenerator* generator = Generator();
  // Rotating labels do not refit here; they only flag a relayout, which CreateLabelFont serves at
  // the next draw by fitting the font to the frame width.
  if (generator != nullptr && generator->HasOption(goRotation)) {
    IncludeFlags(ofRelayout);
    return;
  }
  FitLabelFont();
  ShareFontHeight();
}

// --- drawing --------------------------------------------------------------------------------

void TLabelObj::GetTextRect(TRect& R) {
  TSize e;
  GetTextExtent(e);
  const bool flippedX = CurrentScale != nullptr && CurrentScale->FlippedX();
  const bool flippedY = CurrentScale != nullptr && CurrentScale->FlippedY();
  // On a flipped axis the text starts at the frame's far edge and runs with sign -1. For a frame
  // 115 wide with a 100-wide centred text, left is 7 unflipped; flipped it is (15 * -1) / 2 + 115
  // = 108, and the right edge is 8.
  const Int64 signX = flippedX ? -1 : 1;
  const Int64 signY = flippedY ? -1 : 1;
  const Int64 startX = flippedX ? FWidth : 0, endX = flippedX ? 0 : FWidth;
  const Int64 startY = flippedY ? FHeight : 0, endY = flippedY ? 0 : FHeight;
  const TTextAlign* align = GetTextAlign();
  Int64 left = startX + signX * FTextOffsetX;
  if (align->Horz == haCenter) left = (Int64{FWidth} - e.cx) * signX / 2 + startX;
  else if (align->Horz == haRight) left = endX - signX * (Int64{e.cx} + FTextOffsetX);
  Int64 top = startY + signY * FTextOffsetY;
  if (align->Vert == vaCenter) top = (Int64{FHeight} - e.cy) * signY / 2 + startY;
  else if (align->Vert == vaBottom) top = endY - signY * (Int64{e.cy} + FTextOffsetY);
  R = {SaturatedInt(left), SaturatedInt(top), SaturatedInt(left + signX * e.cx), SaturatedInt(top + signY * e.cy)};
  // Rotation moves only the top-left corner, turning it about the generator's hotspot by the
  // label's angle; the rotated TextOut call uses only that corner.
  if (IsRotated()) {
    TPoint corner = R.TopLeft();
    RotatePoint(corner, {Generator()->HotspotX(), Generator()->HotspotY()}, GetAngle());
    R.Left = corner.X;
    R.Top = corner.Y;
  }
}

HFONT TLabelObj::CreateLabelFont() {
  TFont* font = GetFont();
  // FFontHeight wins once it is set; 0 falls back to the font's own height.
  Integer h = FFontHeight != 0 || font == nullptr ? FFontHeight : font->Height();
  // lfEscapement is given in tenths of a degree; the label's angle is passed negated.
  LOGFONT description = font != nullptr ? ScaledFontDescription(*font, h, IsRotated() ? -AngleTenthDegrees() : 0)
                                        : LOGFONT{};
  description.lfHeight = h;
  TCanvas* canvas = Canvas();
  // Without a pending relayout the stored height is used as it is. With one, FitFontToWidth steps
  // h until the text fills the frame width less the horizontal margin on each side, and the
  // reached height is kept for later draws.
  if (!HasFlag(ofRelayout) || canvas == nullptr || !FText) return CreateFontIndirect(description);
  const TCustomTxtGenerator* generator = LabelGenerator();
  const Integer margin = generator != nullptr ? generator->FrameDX() : 0;
  HFONT fitted = FitFontToWidth(canvas->Handle(), description, h, *FText,
                                SaturatedInt(Int64{FWidth} - 2 * Int64{margin}));
  FFontHeight = h;
  ExcludeFlags(ofRelayout);
  return fitted;
}

void TLabelObj::DrawLabelText() {
  TCanvas* canvas = Canvas();
  if (canvas == nullptr || !FText) return;
  canvas->Brush()->SetStyle(bsClear);
  // The canvas's own tools go in first, so that they do not replace a font selected directly.
  canvas->TextExtent("");
  HDC dc = canvas->Handle();
  // The raw calls below bypass the canvas, so the colour and the transparent background are set on
  // the DC directly.
  SetTextColor(dc, ColorToRGB(canvas->Font()->Color()));
  SetBkMode(dc, TRANSPARENT);
  TRect r;
  const TCustomGenerator* generator = Generator();
  // Rotating labels select a font built for their angle. The previous object is selected back
  // before the font is deleted, so the DC never holds a deleted font.
  if (generator != nullptr && generator->HasOption(goRotation)) {
    HFONT font = CreateLabelFont();
    HGDIOBJ previous = SelectObject(dc, font);
    GetTextRect(r);
    ::TextOut(dc, r.Left, r.Top, *FText);
    SelectObject(dc, previous);
    DeleteObject(font);
  } else if (WordBreak() < 1) {
    GetTextRect(r);
    ::TextOut(dc, r.Left, r.Top, *FText);
  } else {
    GetTextRect(r);
    ::DrawText(dc, *FText, &r, DT_WORDBREAK);
  }
}

void TLabelObj::DrawObject() {
  TPointObj::DrawObject();
  if (FText) DrawLabelText();
}

// --- angle ----------------------------------------------------------------------------------

double TLabelObj::GetAngle() {
  double a = TPointObj::GetAngle();
  const TCustomGenerator* generator = Generator();
  // A label that turns with its master never stands upside down.
  if (HasFlag(ofSlave) && generator != nullptr && generator->HasOption(goNoSizing) && a > pi / 2 && a < 3 * pi / 2)
    a -= pi;
  // Normalizes into [0, 2π): fmod keeps the sign, so a negative remainder is lifted by one full
  // turn. A slave at 200° with goNoSizing comes out at 200° - 180° = 20°.
  a = std::fmod(a, 2 * pi);
  if (a < 0) a += 2 * pi;
  return a;
}

void TLabelObj::SetAngle(double Value) {
  const SmallInt previous = FAngle;
  TPointObj::SetAngle(Value);
  // A change in the stored angle flags a relayout, so the next draw refits the turned font.
  if (FAngle != previous) IncludeFlags(ofRelayout);
}

// --- wrap width -----------------------------------------------------------------------------

Byte TLabelObj::Handles(const TPoint& P, Byte Mode) {
  // Labels that do not wrap keep the ordinary handles. Wrapping labels have width grips only: Mode
  // 0 draws them, Mode 1 hit-tests P, and any other mode clears the active grip.
  if (WordBreak() < 1) return TPointObj::Handles(P, Mode);
  const Integer m = CurrentScale != nullptr ? CurrentScale->MinMarkSize() : 3;
  const bool flippedX = CurrentScale != nullptr && CurrentScale->FlippedX();
  const bool flippedY = CurrentScale != nullptr && CurrentScale->FlippedY();
  const Integer startX = flippedX ? FWidth : 0, endX = flippedX ? 0 : FWidth;
  const Integer startY = flippedY ? FHeight : 0, endY = flippedY ? 0 : FHeight;
  if (Mode == 0) {
    if (TCanvas* canvas = Canvas()) {
      auto grip = [&](Integer X, Integer Y) { canvas->Rectangle(X - m, Y - m, X + m, Y + m); };
      const TShapetype shape = FrameShape();
      // Round frames get their grips at mid-height on the left and right edges, where the ellipse
      // touches its box; other frames get a grip at each of the four corners.
      if (shape == stEllipse || shape == stCircle) {
        grip(startX, FHeight / 2);
        grip(endX, FHeight / 2);
      } else {
        for (Integer x : {startX, endX})
          for (Integer y : {startY, endY}) grip(x, y);
      }
    }
  } else if (Mode == 1) {
    return AnswerGrip(*this, WidthGripAt(P.X, startX, endX, m, flippedX));
  }
  return AnswerGrip(*this, 0);
}

void TLabelObj::MoveBy(const TPoint& D) {
  // Without an active width grip this is an ordinary move.
  if (WordBreak() < 1 || !HasFlag(ofHandles) || ActiveHandle == 0) {
    TPointObj::MoveBy(D);
    return;
  }
  // Grip 1 moves the origin with the mouse and takes the same amount off the width, so the
  // opposite edge stays put; grip 2 changes only the width.
  if (ActiveHandle == 1) {
    SetX(Wrapped(Int64{GetX()} + D.X));
    FWidth = Wrapped(Int64{FWidth} - D.X);
  } else if (ActiveHandle == 2) {
    FWidth = Wrapped(Int64{FWidth} + D.X);
  }
  // A drag past the opposite edge would leave no width, so the width falls back to 10, the width a
  // new label starts with.
  if (FWidth < 1) FWidth = 10;
  const TShapetype shape = FrameShape();
  // Circle and square frames stay square while they are dragged.
  if (shape == stCircle || shape == stSquare || shape == stRoundSquare) FHeight = FWidth;
  BoundsChanged();
}

void TLabelObj::EndMove() {
  TPointObj::EndMove();
  if (WordBreak() < 1 || ActiveHandle == 0) return;
  // After the drag the wrap length and the frame are recomputed from the new width, and the change
  // is announced once.
  SetCharsPerLine(FWidth - 2 * FTextOffsetX);
  Layout();
  Changed();
}

// --- record ---------------------------------------------------------------------------------

// Drawings before the angle field came in carry no frame: it is laid out from the text.
void TLabelObj::ReadWrite(TStream* Stream, Byte Mode) {
  TPointObj::ReadWrite(Stream, Mode);
  if (Stream == nullptr) return;
  if (IsWriteMode(Mode)) {
    StreamString(*Stream, FText, Mode);
    // After the base object's data the record holds the text, then height, width and both offsets
    // as one block of four Integers, read back in the same order.
    Integer sizes[4] = {FHeight, FWidth, FTextOffsetX, FTextOffsetY};
    StreamBuffer(*Stream, sizes, Mode, sizeof(sizes));
    return;
  }
  if (!IsReadMode(Mode)) return;
  std::optional<std::string> text;
  StreamString(*Stream, text, Mode);
  // Records loaded from files below that version carry no block; their frame is laid out from the
  // text in the current mapping.
  if (Mode == smLoad && FileVersionBelow(0x2004)) {
    FText = std::move(text);
    Layout();
  } else {
    // The block is read into locals first and only then assigned to the fields.
    Integer sizes[4] = {};
    StreamBuffer(*Stream, sizes, Mode, sizeof(sizes));
    FText = std::move(text);
    FHeight = sizes[0];
    FWidth = sizes[1];
    FTextOffsetX = sizes[2];
    FTextOffsetY = sizes[3];
  }
  BoundsChanged();
}

// --- TpwLabels ------------------------------------------------------------------------------

TpwLabels::TpwLabels(TComponent* AOwner) : TCustomPoints(AOwner) {
  // The qualified call uses this class's own version to create the generator.
  TpwLabels::CreateGenerator();
  WorldSizeFont(Generator());
}

void TpwLabels::CreateGenerator() { SetGenerator(std::make_unique<TTxtGenerator>()); }

void TpwLabels::Loaded() {
  TCustomPoints::Loaded();
  if (!ComponentState().Contains(csDesigning)) ReplaceBitmapFont(Generator()->Font());
}

// The box clears its own mark of a shared label font after each paint; this is the creator's.
void TpwLabels::PaintFinished() { FLabelFontShared = false; }

void TpwLabels::DefaultObjectData(TpwObject* Obj) {
  // A new label shows its own ID in decimal; ID 17 gives the text "17".
  if (Obj != nullptr) Obj->SetText(std::to_string(Obj->ID()));
}

TCapClass TpwLabels::DefaultObjectClass() { return TLabelObj::StaticClass(); }
