/*
 * Implements plain and word-breaking text objects. A text measures itself into FWidth and FHeight,
 * fits a scaled font when its generator asks for WYSIWYG, and draws straight, turned, or as dotted
 * lines when too small to read; WYSIWYG texts of one generator share the smallest fitted font
 * through OfferFont. The word-breaking text adds 16-bit break positions, filled by BreakBy either
 * from a cache keyed by text, limit and the DC's measuring identity or by FindBreaks. Width grips
 * resize a wrapping text and break it again when the drag ends.
 */
#include "text/text_object.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <vector>

#include "document/drawing_file.h"
#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/object_records.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/graphics/canvas.h"
#include "surface/draw_box.h"
#include "tools/creators.h"

PW_OBJECT_CLASS_IMPL(TTextObj, TPointObj)
PW_OBJECT_CLASS_IMPL(TTextWbrkObj, TTextObj)

namespace {

// Null without a current scale; callers check for that before using it.
TCanvas* Canvas() { return CurrentScale != nullptr ? CurrentScale->Canvas() : nullptr; }

// The search for a fitting height steps one unit at a time; a text that no height brings to
// its width stops where the height would cross 0, and a runaway search stops here.
constexpr int MaxFitSteps = 100000;

// Every byte up to 32, control characters and space alike, counts as blank, so TrimmedRight also
// strips CR and LF.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

std::string TrimmedRight(std::string S) {
  while (!S.empty() && IsBlank(S.back())) S.pop_back();
  return S;
}

// Counts the runs of FindBreaks, cache hits not included; TextsBrokenByMeasuring reports it.
std::uint64_t BreakingCount = 0;

// What breaking a text by measuring it leaves behind.
struct TBrokenText {
  std::vector<Word> Breaks;
  Word Widest = 0;
  Integer Width = 0;
  std::optional<Integer> LineHeight;  // set where a break was made, else the height stays
};

// Breaks shared between texts. A network's labels repeat a few texts thousands of times, each
// broken within the same width in the same font; breaking one is measuring it many times over.
// The key holds all the outcome depends on: the text, the limit and how the context measures.
// Bounded; when full it starts afresh.
class TBreakCache {
public:
  // Texts longer than LongestKept bytes are never cached. At MaxEntries the whole cache is cleared
  // before the next insert, rather than single entries being evicted.
  static constexpr std::size_t LongestKept = 256;
  static constexpr std::size_t MaxEntries = 256;

  struct TKey {
    // 0 means the DC reported no identity; Keep refuses such results, because two different
    // measurings could not be told apart.
    std::uint64_t Measuring = 0;
    Integer Limit = 0;
    bool ByWidth = false;
    std::string Text;
    bool operator==(const TKey&) const = default;
  };

  // The pointer points into the map and stays valid only until the next Keep, which may clear or
  // rehash it.
  const TBrokenText* Find(const TKey& K) const {
    const auto found = FBroken.find(K);
    return found == FBroken.end() ? nullptr : &found->second;
  }
  void Keep(TKey K, TBrokenText Broken) {
    if (K.Measuring == 0 || K.Text.size() > LongestKept) return;
    if (FBroken.size() >= MaxEntries) FBroken.clear();
    FBroken.insert_or_assign(std::move(K), std::move(Broken));
  }

private:
  struct THash {
    std::size_t operator()(const TKey& K) const {
      std::size_t h = std::hash<std::string>{}(K.Text);
      // Limit and ByWidth fold into one part as Limit*2+ByWidth, so a limit of 5 by characters and
      // a limit of 5 by width hash differently.
      for (const std::uint64_t part : {K.Measuring, static_cast<std::uint64_t>(K.Limit) * 2 + K.ByWidth})
        h ^= std::hash<std::uint64_t>{}(part) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
      return h;
    }
  };
  std::unordered_map<TKey, TBrokenText, THash> FBroken;
};

TBreakCache& BrokenTexts() {
  static TBreakCache cache;
  return cache;
}

}  // namespace

// Every lone CR, lone LF and CR LF pair becomes CR LF, so "a\nb\rc\r\nd" gives "a\r\nb\r\nc\r\nd".
// FindBreaks depends on that pair to find hard breaks.
std::string AdjustLineBreaks(const std::string& S) {
  std::string out;
  out.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    const char c = S[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// --- TTextObj -------------------------------------------------------------------------------

TTextObj::TTextObj(TpwCreator* ACreator) : TPointObj(ACreator) {
  // A creator whose generator is not a TCustomTxtGenerator2 is refused; a null creator is
  // accepted.
  if (ACreator != nullptr && dynamic_cast<TCustomTxtGenerator2*>(ACreator->Generator()) == nullptr)
    throw Exception("Tool.Generator must be of Type TCustomTxtGenerator2 or derived!");
}

TCustomTxtGenerator2* TTextObj::TextGenerator() const { return dynamic_cast<TCustomTxtGenerator2*>(Generator()); }

bool TTextObj::IsWysiwyg() const {
  const TCustomTxtGenerator2* generator = TextGenerator();
  return generator != nullptr && generator->WYSIWYG();
}

bool TTextObj::HasPrintable(const std::string& S) {
  // Printable means any byte above 31, so a text made only of line breaks or tabs counts as empty.
  return std::any_of(S.begin(), S.end(), [](char c) { return static_cast<unsigned char>(c) > 31; });
}

// Every change of the size ends in a notice: MeasureText, SetTextWidth, SetLineHeight and a
// record read tell of it themselves, and the callers of the break search end in one of them or
// in Changed.
bool TTextObj::BoundsReported() const { return ClassType() == StaticClass(); }

std::string TTextObj::GetText() { return FText.value_or(std::string()); }

void TTextObj::SetText(const std::string& Value) {
  // An unprintable text clears the stored text and returns without measuring again.
  FText.reset();
  if (!HasPrintable(Value)) return;
  FText = Value;
  MeasureText();
  if (IsWysiwyg() && Generator()->ObjectCount() == 1) ScaleChanged();
  BoundsChanged();
}

void TTextObj::GetDisplayText(std::string& S) { S = GetText(); }

bool TTextObj::IsReadable() {
  // A text is readable once its line height covers more than 2 pixels; without a scale it always
  // counts as readable.
  return CurrentScale == nullptr || CurrentScale->WorldToPixels(FHeight) > 2;
}

TSize TTextObj::Extent(const std::string& S) {
  TSize size;
  if (TCanvas* canvas = Canvas()) GetTextExtentPoint32(canvas->Handle(), S, &size);
  return size;
}

template <typename F>
void TTextObj::Measuring(F&& Action) {
  TCanvas* canvas = Canvas();
  if (canvas == nullptr) return;
  // WYSIWYG texts run the action in the box's fixed extents, and the guard returns to the normal
  // mapping on every exit; other texts measure in the current mapping.
  const bool fixed = IsWysiwyg();
  if (fixed) {
    CurrentScale->IncludeState(sfFixedExtents);
    CurrentScale->ApplyMapping(canvas->Handle());
  }
  struct TRestore {
    TCanvas* Canvas;
    bool Fixed;
    ~TRestore() {
      if (!Fixed) return;
      CurrentScale->ExcludeState(sfFixedExtents);
      CurrentScale->ApplyMapping(Canvas->Handle());
    }
  } restore{canvas, fixed};
  Action();
}

void TTextObj::MeasureText() {
  std::string s;
  GetDisplayText(s);
  if (s.empty() || Canvas() == nullptr) return;
  Measuring([&] {
    HDC dc = Canvas()->Handle();
    TSize e;
    // A turned text is measured with its own scaled font, which is selected only for the
    // measurement and deleted afterwards; a straight text is measured with the creator's font.
    if (IsRotated()) {
      Integer h = ScaledFontHeight();
      HFONT font = CreateScaledFont(h, false);
      HGDIOBJ old = SelectObject(dc, font);
      GetTextExtentPoint32(dc, s, &e);
      SelectObject(dc, old);
      DeleteObject(font);
    } else {
      if (Creator() != nullptr) Creator()->SelectObjectFont(this);
      Canvas()->TextExtent("");
      GetTextExtentPoint32(dc, s, &e);
    }
    // Width and height are one line's extent; the word-breaking text passes its widest line
    // through here.
    FWidth = e.cx;
    FHeight = e.cy;
  });
  BoundsChanged();
}

Integer TTextObj::ScaledFontHeight() {
  TFont* font = GetFont();
  // Turned texts keep a height of their own, seeded once from the font; straight texts share the
  // generator's fitted height, which is seeded from the font while it is still 0.
  const Integer fontHeight = font != nullptr ? font->Height() : 0;
  if (IsRotated()) {
    if (FFontHeight == 0) FFontHeight = fontHeight;
    return FFontHeight;
  }
  TCustomTxtGenerator2* generator = TextGenerator();
  if (generator == nullptr) return fontHeight;
  if (generator->FittedHeight() == 0) generator->SetFittedHeight(fontHeight);
  return generator->FittedHeight();
}

LOGFONT ScaledFontDescription(const TFont& Font, Integer Height, Integer Escapement) {
  LOGFONT lf;
  lf.lfHeight = Height;
  lf.lfEscapement = Escapement;
  // 700 and 400 are the usual bold and normal LOGFONT weights.
  lf.lfWeight = Font.Style().Contains(fsBold) ? 700 : 400;
  lf.lfItalic = Font.Style().Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = Font.Style().Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = Font.Style().Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = Font.Charset();
  std::string lower = Font.Name();
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // A font named "default", in any letter case, is given a concrete face name.
  lf.lfFaceName = lower == "default" ? "MS Sans Serif" : Font.Name();
  switch (Font.Pitch()) {
    case fpVariable: lf.lfPitchAndFamily = VARIABLE_PITCH; break;
    case fpFixed: lf.lfPitchAndFamily = FIXED_PITCH; break;
    default: lf.lfPitchAndFamily = DEFAULT_PITCH; break;
  }
  return lf;
}

HFONT FitFontToWidth(HDC DC, LOGFONT& Description, Integer& H, std::string_view Text, Integer Width) {
  // Starting at H, the height grows one unit at a time while the text is narrower than Width, then
  // shrinks while it is wider; each step builds a new font and deletes the previous one. H and
  // Description end at the reached height, and the result comes back deselected and owned by the
  // caller.
  Description.lfHeight = H;
  HFONT result = CreateFontIndirect(Description);
  if (DC == nullptr || result == nullptr) return result;
  HGDIOBJ previous = SelectObject(DC, result);
  TSize e;
  GetTextExtentPoint32(DC, Text, &e);
  // step points away from 0, so a height of either sign grows in size: -12 goes to -13.
  const Integer step = H < 0 ? -1 : 1;
  auto next = [&](Integer To) {
    Description.lfHeight = To;
    HFONT font = CreateFontIndirect(Description);
    SelectObject(DC, font);
    DeleteObject(result);
    result = font;
    H = To;
    GetTextExtentPoint32(DC, Text, &e);
  };
  // One step count covers both loops. The shrink loop stops at size 1, because for H = -1, (H -
  // step) * step = 0.
  int steps = 0;
  while (e.cx < Width && steps++ < MaxFitSteps) next(H + step);
  // Smaller, but never across a height of 0.
  while (e.cx > Width && (H - step) * step > 0 && steps++ < MaxFitSteps) next(H - step);
  // The caller's previous object goes back into the DC before the fitted font is returned.
  SelectObject(DC, previous);
  return result;
}

// With Fit the font is stepped to FWidth. Either way the reached height becomes FFontHeight and
// any pending relayout is cleared.
HFONT TTextObj::CreateScaledFont(Integer& H, bool Fit) {
  TFont* font = GetFont();
  LOGFONT lf = font != nullptr ? ScaledFontDescription(*font, H, IsRotated() ? -AngleTenthDegrees() : 0) : LOGFONT{};
  lf.lfHeight = H;
  TCanvas* canvas = Canvas();
  HFONT result = nullptr;
  if (Fit && canvas != nullptr) {
    std::string s;
    GetDisplayText(s);
    result = FitFontToWidth(canvas->Handle(), lf, H, s, FWidth);
  } else {
    result = CreateFontIndirect(lf);
  }
  FFontHeight = H;
  ExcludeFlags(ofRelayout);
  return result;
}

HFONT TTextObj::GetFontHandle() {
  TCustomTxtGenerator2* generator = TextGenerator();
  TFont* font = GetFont();
  // WYSIWYG texts that draw with the generator's own font share one cached font per paint. After a
  // change of scale it is rebuilt from the font's height, otherwise from the last fitted height;
  // any other text uses its font's handle.
  if (IsWysiwyg() && generator != nullptr && font == generator->Font()) {
    if (generator->CachedFont() == nullptr) {
      Integer h = CurrentScale != nullptr && CurrentScale->HasState(sfScaleChanged) ? font->Height()
                                                                                    : generator->FittedHeight();
      if (h == 0) h = font->Height();
      HFONT f = CreateScaledFont(h, false);
      // The cache is empty here, so OfferFont takes this font as the cached one whenever it was
      // created.
      generator->OfferFont(Canvas() != nullptr ? Canvas()->Handle() : nullptr, f, h);
    }
    return generator->CachedFont();
  }
  return font != nullptr ? static_cast<HFONT>(font->Handle()) : nullptr;
}

void TTextObj::AlignOffset(TPoint& P) {
  P = {};
  const TCustomTxtGenerator2* generator = TextGenerator();
  if (generator == nullptr) return;
  // The extent is measured only when an alignment needs it, and at most once. Centring splits the
  // free space: a width of 100 and a text of 80 give X = 10.
  std::optional<TSize> extent;
  auto e = [&]() -> const TSize& {
    if (!extent) {
      std::string s;
      GetDisplayText(s);
      extent = Canvas() != nullptr ? Canvas()->TextExtent(s) : TSize{};
    }
    return *extent;
  };
  switch (generator->TextAlign()->Horz) {
    case haCenter: P.X = static_cast<Integer>((Int64{FWidth} - e().cx) / 2); break;
    case haRight: P.X = SaturatedInt(Int64{FWidth} - e().cx); break;
    default: break;
  }
  switch (generator->TextAlign()->Vert) {
    case vaCenter: P.Y = static_cast<Integer>((Int64{FHeight} - e().cy) / 2); break;
    case vaBottom: P.Y = SaturatedInt(Int64{FHeight} - e().cy); break;
    default: break;
  }
}

TPoint TTextObj::StartCorner() {
  const bool flippedX = CurrentScale != nullptr && CurrentScale->FlippedX();
  const bool flippedY = CurrentScale != nullptr && CurrentScale->FlippedY();
  return {flippedX ? GetWidth() : 0, flippedY ? GetHeight() : 0};
}

void TTextObj::FitFont() {
  TCustomTxtGenerator2* generator = TextGenerator();
  TCanvas* canvas = Canvas();
  if (generator == nullptr || canvas == nullptr) return;
  if (Creator() != nullptr) Creator()->SelectObjectFont(this);
  std::string s;
  GetDisplayText(s);
  const TSize e = canvas->TextExtent(s);
  // A text that already measures its stored width needs no new font.
  if (e.cx == FWidth) return;
  // The search starts from the last fitted height, so each text of a paint steps on from where the
  // previous one ended; OfferFont keeps only the smallest result.
  Integer h = generator->FittedHeight();
  if (h == 0) h = GetFont() != nullptr ? GetFont()->Height() : 0;
  HFONT f = CreateScaledFont(h, true);
  generator->OfferFont(canvas->Handle(), f, h);
}

void TTextObj::ScaleChanged() {
  // Unreadable or empty texts are skipped. WYSIWYG texts keep their size and fit the font to it,
  // turned ones at their next draw; other texts measure again and set sfRefit on the scale when
  // their size changed.
  if (!IsReadable() || GetText().empty()) return;
  if (IsWysiwyg()) {
    if (IsRotated()) IncludeFlags(ofRelayout);
    else FitFont();
    return;
  }
  const Integer w = FWidth, h = FHeight;
  MeasureText();
  if ((w != FWidth || h != FHeight) && CurrentScale != nullptr) CurrentScale->IncludeState(sfRefit);
}

void TTextObj::DrawDottedLine(COLORREF Color, TPoint From, TPoint To) {
  TCanvas* canvas = Canvas();
  if (canvas == nullptr) return;
  canvas->Pen()->SetColor(static_cast<TColor>(Color));
  canvas->Pen()->SetStyle(TPenStyle::psDot);
  canvas->MoveTo(From.X, From.Y);
  canvas->LineTo(To.X, To.Y);
}

void TTextObj::DrawText(COLORREF Color) {
  if (IsRotated()) {
    DrawRotatedText(Color);
    return;
  }
  TCanvas* canvas = Canvas();
  if (canvas == nullptr) return;
  if (!IsReadable()) {
    // An unreadable text is drawn as one dotted line along its width.
    DrawDottedLine(Color, {0, 0}, {FWidth, 0});
    return;
  }
  const TPoint at = BeginTextOutput(Color);
  ::TextOut(canvas->Handle(), at.X, at.Y, GetText());
}

TPoint TTextObj::BeginTextOutput(COLORREF Color) {
  TCanvas* canvas = Canvas();
  if (Creator() != nullptr) Creator()->SelectObjectFont(this);
  canvas->TextExtent("");
  HDC dc = canvas->Handle();
  SetTextColor(dc, Color);
  SetBkMode(dc, TRANSPARENT);
  // StartCorner puts the start at the far edge on a flipped axis, and the WYSIWYG alignment offset
  // is applied in each axis's direction.
  TPoint at = StartCorner();
  if (IsWysiwyg()) {
    TPoint p;
    AlignOffset(p);
    at.X += CurrentScale->SignX() * p.X;
    at.Y += CurrentScale->SignY() * p.Y;
  }
  return at;
}

TTextObj::TTurnedOutput TTextObj::BeginTurnedOutput(HDC DC, COLORREF Color) {
  Integer h = ScaledFontHeight();
  // A pending relayout fits the font to FWidth; otherwise the stored height is used.
  HFONT font = CreateScaledFont(h, HasFlag(ofRelayout));
  HGDIOBJ old = SelectObject(DC, font);
  SetTextColor(DC, Color);
  SetBkMode(DC, TRANSPARENT);
  TPoint start = StartCorner();
  const TCustomGenerator* generator = Generator();
  // The start corner turns about the generator's hotspot by the text's angle.
  RotatePoint(start, {generator->HotspotX(), generator->HotspotY()}, GetAngle());
  return TTurnedOutput{DC, old, font, start};
}

void TTextObj::DrawRotatedText(COLORREF Color) {
  TCanvas* canvas = Canvas();
  if (canvas == nullptr) return;
  const TTurnedOutput out = BeginTurnedOutput(canvas->Handle(), Color);
  ::TextOut(out.DC, out.Start.X, out.Start.Y, GetText());
}

void TTextObj::DrawObject() {
  if (!FText) {
    TPointObj::DrawObject();
    return;
  }
  TFont* font = GetFont();
  DrawText(font != nullptr ? ColorToRGB(font->Color()) : 0);
}

void TTextObj::PrepareXorPen() {
  TCanvas* canvas = Canvas();
  if (canvas == nullptr) return;
  canvas->Pen()->SetColor(clBlack);
  canvas->Pen()->SetWidth(1);
  // With a not-XOR pen, drawing the same outline twice restores the pixels underneath, which
  // EraseOutline relies on for the frame.
  canvas->Pen()->SetMode(pmNotXor);
  canvas->Pen()->SetStyle(TPenStyle::psSolid);
  canvas->Brush()->SetStyle(bsClear);
}

// While a grip is dragged, or without a text generator, a drag shows the frame alone.
TWhileMoving TTextObj::MovingShows() {
  const TCustomTxtGenerator2* generator = TextGenerator();
  if ((HasFlag(ofHandles) && ActiveHandle != 0) || generator == nullptr) return DispOutline;
  return generator->WhileMoving();
}

void TTextObj::DrawOutline() {
  MoveOriginToSelf();
  const TWhileMoving shows = MovingShows();
  if (shows != DispText) DrawShape();
  if (shows != DispOutline) DrawText(MovingTextColor);
}

// Text cannot be taken away by drawing it again: its area is painted afresh.
void TTextObj::EraseOutline() {
  MoveOriginToSelf();
  const TWhileMoving shows = MovingShows();
  if (shows != DispText) DrawShape();
  if (shows != DispOutline) {
    InvalidateBounds();
    PrepareXorPen();
  }
}

void TTextObj::ReadWrite(TStream* Stream, Byte Mode) {
  TPointObj::ReadWrite(Stream, Mode);
  if (Stream == nullptr) return;
  if (IsWriteMode(Mode)) {
    StreamString(*Stream, FText, Mode);
    // After the base object's data the record holds the text, then width and height at 4 bytes
    // each. A read fills locals first and assigns all three together.
    StreamBuffer(*Stream, &FWidth, Mode, 4);
    StreamBuffer(*Stream, &FHeight, Mode, 4);
  } else if (IsReadMode(Mode)) {
    std::optional<std::string> text;
    StreamString(*Stream, text, Mode);
    Integer w = 0, h = 0;
    StreamBuffer(*Stream, &w, Mode, 4);
    StreamBuffer(*Stream, &h, Mode, 4);
    FText = std::move(text);
    FWidth = w;
    FHeight = h;
    BoundsChanged();
  }
}

// --- TBreakList -----------------------------------------------------------------------------

Word TBreakList::Break(Integer I) const {
  Word w = 0;
  // Each record is one 16-bit break position.
  GetRecord(I, &w);
  return w;
}

void TBreakList::ReadWrite(TStream& Stream, Byte Mode) {
  TRecordList::ReadWrite(Stream, Mode);
  // The index of the widest line follows the records.
  if (IsWriteMode(Mode)) Stream.WriteWord(Widest);
  else if (IsReadMode(Mode)) Widest = Stream.ReadWord();
}

// --- TTextWbrkObj ---------------------------------------------------------------------------

bool TTextWbrkObj::BoundsReported() const { return ClassType() == StaticClass(); }

Integer TTextWbrkObj::LineCount() const {
  // No text gives no lines, no break list gives one line, and otherwise there is one more line
  // than there are breaks.
  if (!FText) return 0;
  if (!FBreaks) return 1;
  return FBreaks->Count() + 1;
}

void TTextWbrkObj::GetLine(Integer I, std::string& S) const {
  S.clear();
  const std::string text = FText.value_or(std::string());
  if (!FBreaks) {
    if (I == 0) S = text;
    return;
  }
  const Integer count = FBreaks->Count();
  if (I < 0 || I > count) return;
  const std::size_t start = I == 0 ? 0 : FBreaks->Break(I - 1);
  const std::size_t end = I == count ? text.size() : FBreaks->Break(I);
  if (start >= text.size() || end <= start) return;
  S = TrimmedRight(text.substr(start, std::min(end, text.size()) - start));
}

void TTextWbrkObj::GetDisplayText(std::string& S) {
  if (!FBreaks) {
    S = GetText();
    return;
  }
  // The widest line stands for the whole text when measuring, so FWidth becomes that line's width.
  GetLine(FBreaks->Widest, S);
}

// The height is the number of lines times the stored line height.
Integer TTextWbrkObj::GetHeight() { return SaturatedInt(Int64{LineCount()} * FHeight); }

void TTextWbrkObj::SetText(const std::string& Value) {
  FBrokenWithin.reset();
  if (!HasPrintable(Value)) {
    FText.reset();
    FBreaks.reset();
    BoundsChanged();
    return;
  }
  // A text that already had a width keeps it and breaks within it; a first text breaks by the
  // generator's character count.
  const Integer oldWidth = FText ? FWidth : 0;
  FText = AdjustLineBreaks(Value);
  const TCustomTxtGenerator2* generator = TextGenerator();
  if (generator != nullptr && generator->WordBreak() > 0) {
    if (oldWidth < 1) BreakByChars(generator->WordBreak());
    else BreakByWidth(oldWidth);
  } else {
    // Breaks of an earlier text would cut this one at arbitrary places.
    FBreaks.reset();
  }
  MeasureText();
  if (IsWysiwyg() && Generator()->ObjectCount() == 1) ScaleChanged();
  BoundsChanged();
}

void TTextWbrkObj::AddBreak(Integer Pos, const TSize& Size) {
  if (!FBreaks) FBreaks = std::make_unique<TBreakList>();
  // Positions are clamped to 16 bits. A line wider than every earlier one becomes the widest, with
  // index Count-1, and FHeight takes that line's height.
  const Word pos = static_cast<Word>(std::clamp<Integer>(Pos, 0, 0xFFFF));
  FBreaks->Add(&pos);
  if (Size.cx > GetWidth()) {
    FWidth = Size.cx;
    FBreaks->Widest = static_cast<Word>(FBreaks->Count() - 1);
  }
  FHeight = Size.cy;
}

void TTextWbrkObj::GrowWidth(Integer CX) {
  if (CX <= GetWidth()) return;
  FWidth = CX;
  // Index Count is the line after the last break, that is, the final line.
  if (FBreaks) FBreaks->Widest = static_cast<Word>(FBreaks->Count());
}

void TTextWbrkObj::BreakByWidth(Integer W) { BreakBy(W, true); }
void TTextWbrkObj::BreakByChars(Integer N) { BreakBy(N, false); }

void TTextWbrkObj::BreakBy(Integer Limit, bool ByWidth) {
  // The list, the width and the measuring identity are cleared before measuring; without a canvas
  // the text stays unbroken with zero width.
  FBrokenWithin.reset();
  FBrokenFor = 0;
  if (FBreaks) {
    FBreaks->Clear();
    FBreaks->Widest = 0;
  }
  FWidth = 0;
  TCanvas* canvas = Canvas();
  if (canvas == nullptr) return;
  Measuring([&] {
    if (Creator() != nullptr) Creator()->SelectObjectFont(this);
    canvas->TextExtent("");
    HDC dc = canvas->Handle();
    // The identity of how the DC measures right now becomes part of the cache key.
    FBrokenFor = TextMeasuringIdentity(dc);
    TBreakCache::TKey key{FBrokenFor, Limit, ByWidth, FText.value_or(std::string())};
    if (const TBrokenText* known = BrokenTexts().Find(key)) {
      // A cached result is replayed into the list exactly as FindBreaks would leave it; a result
      // without breaks leaves the height alone, as FindBreaks does.
      if (!known->Breaks.empty() && !FBreaks) FBreaks = std::make_unique<TBreakList>();
      if (FBreaks) {
        for (const Word b : known->Breaks) FBreaks->Add(&b);
        FBreaks->Widest = known->Widest;
      }
      FWidth = known->Width;
      if (known->LineHeight) FHeight = *known->LineHeight;
      return;
    }
    FindBreaks(dc, key.Text, Limit, ByWidth);
    TBrokenText broken;
    if (FBreaks) {
      for (Integer i = 0; i < FBreaks->Count(); ++i) broken.Breaks.push_back(FBreaks->Break(i));
      broken.Widest = FBreaks->Widest;
    }
    broken.Width = FWidth;
    // The line height is cached only when a break set it.
    if (!broken.Breaks.empty()) broken.LineHeight = FHeight;
    BrokenTexts().Keep(std::move(key), std::move(broken));
  });
}

void TTextWbrkObj::FindBreaks(HDC DC, const std::string& Text, Integer Limit, bool ByWidth) {
  ++BreakingCount;
  // Break positions are 16-bit: longer texts are broken within their first 65535 characters.
  const Integer length = static_cast<Integer>(std::min<std::size_t>(Text.size(), 0xFFFF));
  // Characters A..B (1-based, inclusive) without trailing blanks: their extent and length.
  auto measure = [&](Integer A, Integer B, Integer& Length) {
    std::string part = A <= B ? TrimmedRight(Text.substr(static_cast<std::size_t>(A - 1), static_cast<std::size_t>(B - A + 1)))
                              : std::string();
    Length = static_cast<Integer>(part.size());
    TSize e;
    GetTextExtentPoint32(DC, part, &e);
    return e;
  };
  auto amount = [&](const TSize& E, Integer Length) { return ByWidth ? E.cx : Length; };
  // A break may follow a control character or space, '-' or '='. The CR of a CR LF pair is not a
  // break opportunity, so a hard break falls after the LF.
  auto opportunity = [&](Integer Pos) {
    const unsigned char c = static_cast<unsigned char>(Text[static_cast<std::size_t>(Pos - 1)]);
    if (c == '\r' && Pos < length && Text[static_cast<std::size_t>(Pos)] == '\n') return false;
    return (c >= 1 && c <= 32) || c == '-' || c == '=';
  };
  std::vector<Integer> candidates;
  Integer limit = Limit;
  TSize last;
  // First pass: the candidates are every opportunity plus the last position, which ends the text.
  // Each word between candidates is measured alone, and the limit grows to the widest word, so a
  // word longer than the limit sets the line width instead of being cut. A text of one character
  // gets no candidates.
  if (length > 1) {
    Integer pos = 1;
    Integer start = 1;
    for (;;) {
      while (pos < length && !opportunity(pos)) ++pos;
      candidates.push_back(pos);
      Integer n = 0;
      last = measure(start, pos, n);
      limit = std::max(limit, amount(last, n));
      ++pos;
      start = pos;
      if (pos >= length) break;
    }
  }
  // Second pass: each line grows candidate by candidate. Once it exceeds the limit, the break goes
  // at the previous candidate with the extent kept there, and the line restarts after it. By
  // characters with limit 8, "one two three" has candidates 4, 8 and 13 and breaks at 8.
  Integer start = 1;
  TSize kept;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Integer n = 0;
    TSize e = measure(start, candidates[i], n);
    last = e;
    if (amount(e, n) > limit && i > 0) {
      AddBreak(candidates[i - 1], kept);
      start = candidates[i - 1] + 1;
      e = measure(start, candidates[i], n);
      last = e;
    }
    const Integer c = candidates[i];
    // A candidate that is the LF of a CR LF pair always breaks after itself, whatever the width.
    if (c >= 2 && Text[static_cast<std::size_t>(c - 2)] == '\r' && Text[static_cast<std::size_t>(c - 1)] == '\n') {
      AddBreak(c, e);
      start = c + 1;
    } else {
      kept = e;
    }
  }
  // The last line may be the widest one.
  GrowWidth(last.cx);
}

std::uint64_t TTextWbrkObj::MeasuringNow() {
  // Gives the measuring identity the text would be broken with now, or 0 without a canvas.
  TCanvas* canvas = Canvas();
  if (canvas == nullptr) return 0;
  std::uint64_t identity = 0;
  Measuring([&] {
    if (Creator() != nullptr) Creator()->SelectObjectFont(this);
    canvas->TextExtent("");
    identity = TextMeasuringIdentity(canvas->Handle());
  });
  return identity;
}

// After a change of scale the breaks hold while the text measures as it did when it was broken;
// only its size is measured again then, as breaking it anew would have left it.
void TTextWbrkObj::SetBreakWidth(Integer Value) {
  // The same width without a rescale needs nothing. The same width after a rescale, measured as
  // before, keeps the breaks and measures only the size again. Anything else breaks the text anew
  // and remembers the width.
  if (FBrokenWithin == Value && !FRescaled) return;
  if (FBrokenWithin == Value && FBrokenFor != 0) {
    std::string shown;
    GetDisplayText(shown);
    if (!shown.empty() && MeasuringNow() == FBrokenFor) {
      FRescaled = false;
      MeasureText();
      return;
    }
  }
  BreakByWidth(Value);
  MeasureText();
  FBrokenWithin = Value;
  FRescaled = false;
}

// A text broken within a width that its reference point asked for is broken now as the next
// question for that width would break it: a change of scale is not the user's change, and
// nothing measured later must look like one.
void TTextWbrkObj::ScaleChanged() {
  // Set before the base call, so that the SetBreakWidth below does not return early.
  FRescaled = true;
  TTextObj::ScaleChanged();
  if (FBrokenWithin) SetBreakWidth(*FBrokenWithin);
}

std::uint64_t TextsBrokenByMeasuring() { return BreakingCount; }

bool TTextWbrkObj::WrapGrips() {
  const TCustomTxtGenerator2* generator = TextGenerator();
  // Turned texts and texts that do not wrap keep the ordinary handles.
  return !IsRotated() && generator != nullptr && generator->WordBreak() > 0;
}

Byte TTextWbrkObj::Handles(const TPoint& P, Byte Mode) {
  if (!WrapGrips()) return TPointObj::Handles(P, Mode);
  const Integer m = CurrentScale != nullptr ? CurrentScale->MinMarkSize() : 3;
  const bool flippedX = CurrentScale != nullptr && CurrentScale->FlippedX();
  const bool flippedY = CurrentScale != nullptr && CurrentScale->FlippedY();
  const TPoint start = StartCorner();
  // Grips sit at the four corners of the text, swapped along any flipped axis.
  const TPoint end{flippedX ? 0 : GetWidth(), flippedY ? 0 : GetHeight()};
  if (Mode == 0) {
    if (TCanvas* canvas = Canvas()) {
      for (Integer x : {start.X, end.X})
        for (Integer y : {start.Y, end.Y}) canvas->Rectangle(x - m, y - m, x + m, y + m);
    }
  } else if (Mode == 1) {
    return AnswerGrip(*this, WidthGripAt(P.X, start.X, end.X, m, flippedX));
  }
  return AnswerGrip(*this, 0);
}

void TTextWbrkObj::ResizeBy(const TPoint& D) {
  // Grip 1 moves the origin and takes the same amount off the width, so the far edge stays put;
  // grip 2 changes only the width. A width below 1 falls back to 10.
  if (ActiveHandle == 1) {
    SetX(Wrapped(Int64{GetX()} + D.X));
    FWidth = Wrapped(Int64{FWidth} - D.X);
  } else if (ActiveHandle == 2) {
    FWidth = Wrapped(Int64{FWidth} + D.X);
  }
  if (FWidth < 1) FWidth = 10;
  const TCustomGenerator* generator = Generator();
  if (generator != nullptr) {
    const TShapetype shape = generator->Shape();
    // Circle and square shapes keep the height equal to the width during the drag.
    if (shape == stCircle || shape == stSquare || shape == stRoundSquare) FHeight = FWidth;
  }
  BoundsChanged();
}

void TTextWbrkObj::MoveBy(const TPoint& D) {
  if (WrapGrips() && HasFlag(ofHandles) && ActiveHandle != 0) ResizeBy(D);
  else TTextObj::MoveBy(D);
}

void TTextWbrkObj::EndMove() {
  TTextObj::EndMove();
  if (ActiveHandle == 0) return;
  // The rotation grip leaves the breaks as they are: WYSIWYG texts refit their font at the next
  // draw, and other texts measure again. A width grip breaks the text anew within the dragged
  // width.
  if (ActiveHandle == RotationHandleCode) {
    if (IsWysiwyg()) IncludeFlags(ofRelayout);
    else MeasureText();
  } else {
    BreakByWidth(FWidth);
    MeasureText();
  }
  Changed();
}

void TTextWbrkObj::DrawObject() {
  if (!FBreaks) {
    TTextObj::DrawObject();
    return;
  }
  TFont* font = GetFont();
  DrawText(font != nullptr ? ColorToRGB(font->Color()) : 0);
}

void TTextWbrkObj::DrawText(COLORREF Color) {
  if (LineCount() <= 1) {
    TTextObj::DrawText(Color);
    return;
  }
  if (IsRotated()) {
    DrawRotatedLines(Color);
    return;
  }
  TCanvas* canvas = Canvas();
  if (canvas == nullptr) return;
  const Integer lines = LineCount();
  if (!IsReadable()) {
    for (Integer i = 0; i < lines; ++i) {
      const Integer y = SaturatedInt(Int64{i} * FHeight);
      DrawDottedLine(Color, {0, y}, {FWidth, y});
    }
    return;
  }
  const TPoint origin = BeginTextOutput(Color);
  HDC dc = canvas->Handle();
  // Each line is drawn one line height further along the Y axis, in that axis's direction.
  const Integer sign = CurrentScale != nullptr && CurrentScale->FlippedY() ? -1 : 1;
  std::string line;
  for (Integer i = 0; i < lines; ++i) {
    GetLine(i, line);
    ::TextOut(dc, origin.X, SaturatedInt(origin.Y + Int64{sign} * i * FHeight), line);
  }
}

void TTextWbrkObj::DrawRotatedLines(COLORREF Color) {
  TCanvas* canvas = Canvas();
  if (canvas == nullptr) return;
  const double a = GetAngle();
  const Integer lines = LineCount();
  if (!IsReadable()) {
    // Lines step at right angles to the turned baseline: the step is (0, h) at angle 0 and (-h, 0)
    // at 90°.
    const TPoint step{Round(std::sin(a) * -FHeight), Round(std::cos(a) * FHeight)};
    const TPoint run{Round(std::cos(a) * FWidth), Round(std::sin(a) * FWidth)};
    for (Integer i = 0; i < lines; ++i) {
      const TPoint from{i * step.X, i * step.Y};
      DrawDottedLine(Color, from, {from.X + run.X, from.Y + run.Y});
    }
    return;
  }
  const TTurnedOutput out = BeginTurnedOutput(canvas->Handle(), Color);
  const Integer signY = CurrentScale != nullptr ? CurrentScale->SignY() : 1;
  const TPoint step{Round(std::sin(a) * -FHeight) * signY, Round(std::cos(a) * FHeight) * signY};
  std::string line;
  for (Integer i = 0; i < lines; ++i) {
    GetLine(i, line);
    ::TextOut(out.DC, out.Start.X + i * step.X, out.Start.Y + i * step.Y, line);
  }
}

// A break list that does not fit its text comes from a damaged file: positions must rise and
// stay within the text, and the widest line must be one of its lines.
void TTextWbrkObj::ReadWrite(TStream* Stream, Byte Mode) {
  TTextObj::ReadWrite(Stream, Mode);
  if (Stream == nullptr) return;
  if (IsWriteMode(Mode)) {
    // A long word of 1 or 0 tells whether a break list follows.
    const LongWord flag = FBreaks ? 1 : 0;
    Stream->WriteLongWord(flag);
    if (FBreaks) FBreaks->ReadWrite(*Stream, Mode);
  } else if (IsReadMode(Mode)) {
    // A text read from a record was not broken within a reference width, so the next SetBreakWidth
    // breaks it anew.
    FBrokenWithin.reset();
    const LongWord flag = Stream->ReadLongWord();
    if (flag == 0) {
      FBreaks.reset();
      return;
    }
    // The list is checked before it replaces the current one, so a damaged record throws
    // EReadError and leaves the old breaks in place. Widest may equal Count, the index of the last
    // line.
    auto breaks = std::make_unique<TBreakList>();
    breaks->ReadWrite(*Stream, Mode);
    const std::size_t length = FText ? FText->size() : 0;
    Word previous = 0;
    for (Integer i = 0; i < breaks->Count(); ++i) {
      const Word b = breaks->Break(i);
      if (b < previous || b > length) throw EReadError();
      previous = b;
    }
    if (breaks->Widest > breaks->Count()) throw EReadError();
    FBreaks = std::move(breaks);
  }
}

Byte WidthGripAt(Integer X, Integer StartX, Integer EndX, Integer M, bool FlippedX) {
  // A hit within M of the start edge gives 1 and within M of the end edge gives 2. A flip swaps
  // them, so 1 always names the grip at the object's origin, whose drag also moves it.
  if (std::abs(Int64{X} - StartX) <= M) return FlippedX ? 2 : 1;
  if (std::abs(Int64{X} - EndX) <= M) return FlippedX ? 1 : 2;
  return 0;
}

Byte AnswerGrip(TpwObject& Obj, Byte Grip) {
  // Sets the global ActiveHandle and the box's cursor, and returns 1 when a grip was hit.
  if (TCustomDrawBox* box = Obj.GetDrawBox()) box->SetCursor(Grip != 0 ? crSizeWE : crArrow);
  ActiveHandle = Grip;
  return Grip != 0 ? 1 : 0;
}
