#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/gdi.h"
#include "pixel_helpers.h"

namespace {

HFONT MakeFont(const char* Face, Integer Height, Integer Escapement = 0) {
  LOGFONT lf;
  lf.lfFaceName = Face;
  lf.lfHeight = Height;
  lf.lfEscapement = Escapement;
  return CreateFontIndirect(lf);
}

TSize Extent(HDC DC, std::string_view Text) {
  TSize size;
  EXPECT_TRUE(GetTextExtentPoint32(DC, Text, &size));
  return size;
}

TEST(TextTest, ExtentsAreLogicalUnitsOfAWorldMapping) {
  // One world unit is 0.375 pixels: a height of -32 units is a 12-pixel font.
  TBitmap screen;
  HDC pixels = WhiteBitmap(screen, 10, 10);
  HFONT twelve = MakeFont("Arial", -12);
  SelectObject(pixels, twelve);
  const TSize device = Extent(pixels, "Pipe DN 150");

  TBitmap world;
  HDC dc = WhiteBitmap(world, 10, 10);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 8, 8, nullptr);
  SetViewportExtEx(dc, 3, -3, nullptr);
  HFONT scaled = MakeFont("Arial", -32);
  SelectObject(dc, scaled);
  const TSize logical = Extent(dc, "Pipe DN 150");
  EXPECT_GT(device.cx, 40);
  EXPECT_EQ(logical.cx, std::lround(device.cx / 0.375));
  EXPECT_EQ(logical.cy, std::lround(device.cy / 0.375));

  SelectObject(pixels, GetStockObject(SYSTEM_FONT));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(twelve);
  DeleteObject(scaled);
}

// A context builds its platform font when the font or its size on the device changes, not for
// every measurement; the measuring identity changes with the font and with the mapping, and two
// contexts that measure alike share it.
TEST(TextTest, TheDeviceFontIsBuiltOncePerFontAndScale) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 10, 10);
  HFONT font = MakeFont("Arial", -12);
  SelectObject(dc, font);
  const TSize first = Extent(dc, "pipe 0");
  const std::uint64_t builds = DeviceFontBuilds();
  const std::uint64_t identity = TextMeasuringIdentity(dc);
  for (int i = 0; i < 20; ++i) Extent(dc, "pipe " + std::to_string(i));
  EXPECT_EQ(DeviceFontBuilds(), builds);
  EXPECT_EQ(TextMeasuringIdentity(dc), identity);

  TBitmap other;
  HDC twin = WhiteBitmap(other, 10, 10);
  SelectObject(twin, font);
  EXPECT_EQ(TextMeasuringIdentity(twin), identity);
  EXPECT_EQ(Extent(twin, "pipe 0").cx, first.cx);
  const std::uint64_t rebuilt = DeviceFontBuilds() + 1;

  // Twice the scale: a font of twice the pixels, the same logical width near enough.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 2, 2, nullptr);
  const TSize zoomed = Extent(dc, "pipe 0");
  EXPECT_EQ(DeviceFontBuilds(), rebuilt);
  EXPECT_NE(TextMeasuringIdentity(dc), identity);
  EXPECT_NEAR(zoomed.cx, first.cx, 2);
  // The same pixels at another mapping (a printer's) measure otherwise in logical units.
  HFONT half = MakeFont("Arial", -6);
  SelectObject(dc, half);
  EXPECT_NE(TextMeasuringIdentity(dc), identity);
  EXPECT_NE(Extent(dc, "pipe 0").cx, first.cx);
  // Back to the first: measured as it was.
  SetViewportExtEx(dc, 1, 1, nullptr);
  SelectObject(dc, font);
  EXPECT_EQ(TextMeasuringIdentity(dc), identity);
  EXPECT_EQ(Extent(dc, "pipe 0").cx, first.cx);
  // A bold font of the same size is another font.
  HFONT bold = CreateFontIndirect([] {
    LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfWeight = 700;
    lf.lfFaceName = "Arial";
    return lf;
  }());
  SelectObject(dc, bold);
  EXPECT_NE(TextMeasuringIdentity(dc), identity);
  EXPECT_GT(Extent(dc, "pipe 0").cx, first.cx);

  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SelectObject(twin, GetStockObject(SYSTEM_FONT));
  for (HFONT f : {font, half, bold}) DeleteObject(f);
}

TEST(TextTest, WindowsFaceNamesResolveToTheLiberationFonts) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 10, 10);
  auto width = [dc](const char* face) {
    HFONT font = MakeFont(face, -40);
    DeleteObject(SelectObject(dc, font));
    return Extent(dc, "Mississippi Wharf").cx;
  };
  EXPECT_EQ(width("Arial"), width("Liberation Sans"));
  EXPECT_EQ(width("ms sans serif"), width("Liberation Sans"));
  EXPECT_EQ(width("Times New Roman"), width("Liberation Serif"));
  EXPECT_NE(width("Times New Roman"), width("Arial"));
  DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
}

// A bitmap-only Windows face asked for at 5 pixels comes at its smallest size; a scalable one
// shrinks.
TEST(TextTest, BitmapFacesKeepTheirSmallestSize) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 10, 10);
  auto height = [dc](const char* face, Integer h) {
    HFONT font = MakeFont(face, h);
    DeleteObject(SelectObject(dc, font));
    return Extent(dc, "Hg").cy;
  };
  EXPECT_LT(height("Arial", -5), 8);
  EXPECT_GE(height("MS Sans Serif", -5), 12);
  EXPECT_GE(height("MS Sans Serif", 5), 12);
  EXPECT_EQ(height("MS Sans Serif", -30), height("Arial", -30)) << "above it, the size asked for";
  DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
}

TEST(TextTest, PositiveHeightIsTheCellNegativeTheCharacter) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 10, 10);
  HFONT cell = MakeFont("Arial", 40);
  SelectObject(dc, cell);
  EXPECT_NEAR(Extent(dc, "Hg").cy, 40, 1);
  HFONT character = MakeFont("Arial", -40);
  SelectObject(dc, character);
  EXPECT_GT(Extent(dc, "Hg").cy, 42);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(cell);
  DeleteObject(character);
}

TEST(TextTest, ExtentExPointCountsTheLeadingCharactersThatFit) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 10, 10);
  HFONT font = MakeFont("Arial", -20);
  SelectObject(dc, font);
  const TSize five = Extent(dc, "abcde");
  struct Case {
    Integer max;
    int fit;
  } cases[] = {{five.cx, 5}, {five.cx - 1, 4}, {0, 0}, {100000, 9}};
  for (const Case& c : cases) {
    int fit = -1;
    TSize all;
    EXPECT_TRUE(GetTextExtentExPoint(dc, "abcdefghi", c.max, &fit, &all));
    EXPECT_EQ(fit, c.fit) << c.max;
    EXPECT_EQ(all.cx, Extent(dc, "abcdefghi").cx);
  }
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(TextTest, DrawTextCalcRectBreaksWordsAndAddsExternalLeading) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 10, 10);
  HFONT font = MakeFont("Arial", -20);
  SelectObject(dc, font);
  const TSize word = Extent(dc, "alpha beta");
  TRect r{0, 0, word.cx, 0};
  const int height = DrawText(dc, "alpha beta gamma delta epsilon", &r, DT_CALCRECT | DT_WORDBREAK);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  EXPECT_EQ(height, r.Bottom);
  EXPECT_EQ(r.Bottom % tm.tmHeight, 0);
  EXPECT_GE(r.Bottom / tm.tmHeight, 3);
  EXPECT_LE(r.Right, word.cx);

  TRect leading{0, 0, word.cx, 0};
  DrawText(dc, "alpha beta gamma delta epsilon", &leading, DT_CALCRECT | DT_WORDBREAK | DT_EXTERNALLEADING);
  EXPECT_EQ(leading.Bottom, r.Bottom / tm.tmHeight * (tm.tmHeight + tm.tmExternalLeading));

  TRect narrow{0, 0, 5, 0};
  DrawText(dc, "unbreakable", &narrow, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(narrow.Right, Extent(dc, "unbreakable").cx);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(TextTest, DrawTextPaintsInsideItsRectangle) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 120, 80);
  HFONT font = MakeFont("Arial", -16);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  TRect r{10, 10, 70, 70};
  DrawText(dc, "one two three four five six", &r, DT_WORDBREAK);
  const TRect ink = InkBounds(bitmap);
  EXPECT_GE(ink.Left, 10);
  EXPECT_LE(ink.Right, 70);
  EXPECT_GT(ink.Bottom - ink.Top, 32);  // several lines
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(TextTest, EscapementTurnsTheText) {
  auto inkOf = [](Integer escapement) {
    TBitmap bitmap;
    HDC dc = WhiteBitmap(bitmap, 200, 200);
    HFONT font = MakeFont("Arial", -20, escapement);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 100, 100, "Rotated text");
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    return InkBounds(bitmap);
  };
  const TRect flat = inkOf(0);
  const TRect up = inkOf(900);
  EXPECT_GT(flat.Width(), 3 * flat.Height());
  EXPECT_GT(up.Height(), 3 * up.Width());
  // Counter-clockwise by 90 degrees: the text rises from its reference point, to its right.
  EXPECT_LE(up.Bottom, 101);
  EXPECT_GE(up.Left, 99);
}

TEST(TextTest, OpaqueBackgroundFillsTheTextCell) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 100, 40);
  HFONT font = MakeFont("Arial", -16);
  SelectObject(dc, font);
  SetBkColor(dc, RGB(0, 0, 255));
  SetTextColor(dc, RGB(255, 0, 0));
  TextOut(dc, 5, 5, "Mw");
  const TSize size = Extent(dc, "Mw");
  EXPECT_EQ(CountPixels(bitmap, RGB(0, 0, 255)) + CountPixels(bitmap, RGB(255, 0, 0)), size.cx * size.cy);
  EXPECT_GT(CountPixels(bitmap, RGB(255, 0, 0)), 10);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(TextTest, CanvasUsesAFontSelectedIntoItsHandleUntilItsOwnFontChanges) {
  TBitmap bitmap;
  WhiteBitmap(bitmap, 10, 10);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Font()->SetName("Arial");
  canvas->Font()->SetHeight(-10);
  const Integer small = canvas->TextWidth("Canvas");
  HFONT big = MakeFont("Arial", -30);
  HGDIOBJ old = SelectObject(canvas->Handle(), big);
  EXPECT_GT(canvas->TextWidth("Canvas"), 2 * small);
  canvas->Font()->SetHeight(-11);
  EXPECT_LT(canvas->TextWidth("Canvas"), 2 * small);
  (void)old;
  DeleteObject(big);
}

// The lines of Text broken greedily at blanks by measuring every candidate line whole, the way
// the layout has always decided: a line takes the next word while it is then at most MaxWidth
// wide; a word wider than that keeps a line of its own.
std::vector<std::string> MeasuredWholeLines(HDC DC, std::string Text, Integer MaxWidth) {
  std::erase(Text, '\r');
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= Text.size()) {
    std::size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string current;
    std::size_t at = start;
    while (at < end) {
      const std::size_t blank = std::min(Text.find(' ', at), end);
      const std::string word = Text.substr(at, blank - at);
      at = blank + 1;
      if (word.empty()) continue;
      const std::string candidate = current.empty() ? word : current + " " + word;
      if (current.empty() || Extent(DC, candidate).cx <= MaxWidth) {
        current = candidate;
      } else {
        lines.push_back(current);
        current = word;
      }
    }
    lines.push_back(current);
    start = end + 1;
  }
  return lines;
}

// Word breaking lays out every text as measuring each candidate line whole would: the same
// lines, drawn to the same pixels, at widths that fall on and beside the edges of words.
TEST(TextTest, WordBreaksAreThoseOfMeasuringEveryLineWhole) {
  const std::vector<std::string> texts = {
      "alpha beta gamma delta epsilon zeta eta theta iota kappa",
      "AVATAR Tower WAVY Yacht LTA Tyre AV. Ty, \"Volt\" 'Wave'",
      "  leading  and   doubled   blanks  ",
      "first line\nsecond paragraph with words\r\nthird",
      "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln: Stra\xC3\x9F" "e, Ma\xC3\x9F und \xC3\x96l f\xC3\xBCr 20 \xE2\x82\xAC",
      "supercalifragilisticexpialidocious fits nowhere at all",
  };
  struct Face {
    const char* name;
    Integer height;
  };
  for (const Face face : {Face{"Arial", -16}, Face{"Times New Roman", -23}}) {
    TBitmap measure;
    HDC dc = WhiteBitmap(measure, 10, 10);
    HFONT font = MakeFont(face.name, face.height);
    SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    for (const std::string& text : texts) {
      // Widths on the edge of the first words and of a full line, one pixel either side of
      // them, and some plain ones.
      std::vector<Integer> widths = {1, 70, 150, 10000};
      for (const std::string& words : {text.substr(0, text.find(' ', 6)), text.substr(0, 30)})
        for (Integer d : {-1, 0, 1}) widths.push_back(Extent(dc, words).cx + d);
      for (const Integer width : widths) {
        SCOPED_TRACE(std::string(face.name) + " '" + text + "' in " + std::to_string(width));
        const std::vector<std::string> lines = MeasuredWholeLines(dc, text, width);
        TRect calc{0, 0, width, 0};
        DrawText(dc, text, &calc, DT_CALCRECT | DT_WORDBREAK);
        EXPECT_EQ(calc.Bottom, static_cast<Integer>(lines.size()) * tm.tmHeight);

        const Integer rows = calc.Bottom + 2;
        TBitmap drawn, expected;
        HDC drawnDC = WhiteBitmap(drawn, 420, rows);
        HDC expectedDC = WhiteBitmap(expected, 420, rows);
        for (HDC target : {drawnDC, expectedDC}) {
          SelectObject(target, font);
          SetBkMode(target, TRANSPARENT);
        }
        TRect r{0, 0, width, rows};
        DrawText(drawnDC, text, &r, DT_WORDBREAK | DT_NOCLIP);
        for (std::size_t i = 0; i < lines.size(); ++i)
          TextOut(expectedDC, 0, static_cast<Integer>(i) * tm.tmHeight, lines[i]);
        EXPECT_TRUE(Snapshot(drawn) == Snapshot(expected));
        for (HDC target : {drawnDC, expectedDC}) SelectObject(target, GetStockObject(SYSTEM_FONT));
      }
    }
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

// A long text is measured in proportion to its length: twice the text, twice the characters
// measured, for breaking it into lines and for finding how much of it fits.
TEST(TextTest, LongTextsAreMeasuredInProportionToTheirLength) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 10, 10);
  HFONT font = MakeFont("Arial", -12);
  SelectObject(dc, font);
  auto text = [](Integer Words) {
    std::string s;
    for (Integer i = 0; i < Words; ++i) s += "pipe" + std::to_string(i % 97) + " ";
    return s;
  };
  auto measured = [&](const auto& Layout) {
    const std::uint64_t before = MeasuredCharacters();
    Layout();
    return MeasuredCharacters() - before;
  };
  for (const Integer words : {1000, 2000}) {
    SCOPED_TRACE(words);
    const std::string one = text(words);
    const std::string two = text(2 * words);
    // Lines as wide as the whole text: every word is a break candidate of one long line.
    auto breaking = [&](const std::string& s) {
      return measured([&] {
        TRect r{0, 0, 1000000, 0};
        DrawText(dc, s, &r, DT_CALCRECT | DT_WORDBREAK);
      });
    };
    auto fitting = [&](const std::string& s) {
      return measured([&] {
        int fit = 0;
        GetTextExtentExPoint(dc, s, 1000000, &fit, nullptr);
      });
    };
    EXPECT_LT(breaking(two), 2.2 * breaking(one));
    EXPECT_LT(fitting(two), 2.2 * fitting(one));
    EXPECT_LT(breaking(one), 10u * one.size());
    EXPECT_LT(fitting(one), 10u * one.size());
  }
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

}  // namespace
