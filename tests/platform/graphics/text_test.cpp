#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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

}  // namespace
