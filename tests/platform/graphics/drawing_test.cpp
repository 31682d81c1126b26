/*
 * Checks the GDI-style drawing layer over bitmaps: which pixels shapes, lines and regions cover,
 * raster operations, pen widths under mappings, clipping in logical units, saving and restoring
 * context state and the deferred deletion of selected objects. It also checks that direct painting
 * of ellipses and thin lines, and one persistent painter per context, give exactly the pixels that
 * painting through paths or with a painter per call gives. WhiteBitmap, Snapshot, CountPixels and
 * InkBounds come from pixel_helpers.h. Tests that switch direct shapes or persistent painting off
 * switch them back on before returning, so later tests see them on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/private/qt_graphics.h"
#include "pixel_helpers.h"

namespace {

// A background of varied colours, so that raster modes have something to combine with.
void PaintStripes(HDC DC, Integer Width, Integer Height) {
  // Four-pixel-wide columns cycle through five colours, so column x gets colour (x / 4) mod 5;
  // each brush is deleted right after its fill.
  const COLORREF colours[] = {RGB(200, 30, 30), RGB(20, 180, 60), RGB(10, 20, 240), RGB(250, 250, 0), RGB(90, 90, 90)};
  for (Integer x = 0; x < Width; x += 4) {
    HBRUSH brush = CreateSolidBrush(colours[(x / 4) % 5]);
    FillRect(DC, {x, 0, x + 4, Height}, brush);
    DeleteObject(brush);
  }
}

// With or without pen, a filled rectangle or ellipse from (5,4) to (25,16) inks columns 5 to 24
// and rows 4 to 15: the right and bottom coordinates stay outside.
TEST(DrawingTest, FilledShapesCoverTheirBoxLessRightAndBottomEdge) {
  struct Case {
    const char* name;
    bool (*draw)(HDC, Integer, Integer, Integer, Integer);
    int pen;
  };
  const Case cases[] = {{"rectangle", &Rectangle, BLACK_PEN},
                        {"ellipse", &Ellipse, BLACK_PEN},
                        {"rectangle without pen", &Rectangle, NULL_PEN},
                        {"ellipse without pen", &Ellipse, NULL_PEN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    HDC dc = WhiteBitmap(bitmap, 40, 30);
    SelectObject(dc, GetStockObject(c.pen));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    c.draw(dc, 5, 4, 25, 16);
    EXPECT_EQ(InkBounds(bitmap), (TRect{5, 4, 25, 16}));
  }
}

TEST(DrawingTest, LinesLeaveOutTheirLastPoint) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 20, 20);
  MoveToEx(dc, 2, 3, nullptr);
  LineTo(dc, 12, 3);
  // The line inks x from 2 to 11 and leaves the end point white, while the current position moves
  // onto that end point.
  EXPECT_EQ(GetPixel(dc, 2, 3), 0u);
  EXPECT_EQ(GetPixel(dc, 11, 3), 0u);
  EXPECT_EQ(GetPixel(dc, 12, 3), 0xFFFFFFu);
  TPoint position;
  GetCurrentPositionEx(dc, &position);
  EXPECT_EQ(position, (TPoint{12, 3}));
}

// With the black pen, NOTXOR inverts every pixel each shape touches, so a second identical pass
// must bring back the striped original; the NULL brush keeps fills out of it.
TEST(DrawingTest, NotXorDrawnTwiceRestoresEveryPixel) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 60, 50);
  PaintStripes(dc, 60, 50);
  const auto before = Snapshot(bitmap);
  const TPoint zigzag[] = {{3, 3}, {50, 10}, {10, 40}, {55, 45}};
  const TPoint star[] = {{30, 2}, {40, 45}, {5, 15}, {55, 15}, {20, 45}};
  auto drawAll = [&] {
    Polyline(dc, zigzag, 4);
    MoveToEx(dc, 5, 45, nullptr);
    LineTo(dc, 45, 5);
    LineTo(dc, 58, 30);
    Rectangle(dc, 8, 8, 40, 30);
    Ellipse(dc, 12, 6, 52, 44);
    Polygon(dc, star, 5);
    Arc(dc, 4, 4, 40, 40, 40, 20, 20, 4);
  };
  SetROP2(dc, R2_NOTXORPEN);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  drawAll();
  EXPECT_NE(Snapshot(bitmap), before);
  drawAll();
  EXPECT_EQ(Snapshot(bitmap), before);
}

// Lines from one end of the coordinate range to the other invert exactly the pixels they cross
// in the bitmap, and invert them back when drawn again.
TEST(DrawingTest, NotXorLinesAcrossTheWholeRangeInvertWhatTheyCross) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 40, 30);
  PaintStripes(dc, 40, 30);
  const auto before = Snapshot(bitmap);
  std::vector<COLORREF> row, diagonal;
  for (Integer x = 0; x < 40; ++x) row.push_back(GetPixel(dc, x, 15));
  for (Integer i = 0; i < 30; ++i) diagonal.push_back(GetPixel(dc, i, i));
  SetROP2(dc, R2_NOTXORPEN);
  auto draw = [&] {
    // Endpoints billions of units away must be clipped to the bitmap without overflow, so that
    // exactly the pixels on each line change.
    MoveToEx(dc, -2000000000, 15, nullptr);
    LineTo(dc, 2000000000, 15);
    MoveToEx(dc, -1000000000, -1000000000, nullptr);
    LineTo(dc, 1000000000, 1000000000);
  };
  draw();
  for (Integer x = 0; x < 40; ++x) {
    if (x == 15) continue;  // where the two lines cross, the pixel is inverted twice
    EXPECT_EQ(GetPixel(dc, x, 15), ~row[static_cast<std::size_t>(x)] & 0xFFFFFFu) << x;
  }
  for (Integer i = 0; i < 30; ++i) {
    if (i == 15) continue;
    EXPECT_EQ(GetPixel(dc, i, i), ~diagonal[static_cast<std::size_t>(i)] & 0xFFFFFFu) << i;
  }
  // Inverted twice, the crossing pixel has its original colour again.
  EXPECT_EQ(GetPixel(dc, 15, 15), row[15]);
  EXPECT_EQ(GetPixel(dc, 5, 6), before[static_cast<std::size_t>(6 * 40 + 5)]) << "nothing off the lines";
  draw();
  EXPECT_EQ(Snapshot(bitmap), before);
}

// In a raster mode an outlined ellipse combines each pixel once: its wide outline with the pen
// alone, however far beyond the device the ellipse reaches.
TEST(DrawingTest, OutlinedEllipseInARasterModeCombinesEachPixelOnce) {
  const struct {
    const char* name;
    TRect box;
  } cases[] = {{"on the device", {4, 4, 36, 26}},
               {"its top edge crossing a device far smaller than it", {-100000000, 10, 100000000, 200000010}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    HDC dc = WhiteBitmap(bitmap, 40, 30);
    // Under XOR on white the red pen gives cyan and the blue brush yellow; a pixel combined with
    // both would turn green.
    HPEN red = CreatePen(PS_SOLID, 5, RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, red);
    SelectObject(dc, blue);
    SetROP2(dc, R2_XORPEN);
    // In the second case the box is 200 million units wide and only its top edge crosses the 40 by
    // 30 device.
    Ellipse(dc, c.box.Left, c.box.Top, c.box.Right, c.box.Bottom);
    EXPECT_GT(CountPixels(bitmap, RGB(0, 255, 255)), 0) << "outline over white";
    EXPECT_GT(CountPixels(bitmap, RGB(255, 255, 0)), 0) << "fill over white";
    EXPECT_EQ(CountPixels(bitmap, RGB(0, 255, 0)), 0) << "pixels both filled and outlined";
    // The stock objects are selected back before the created pen and brush are deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
    DeleteObject(blue);
  }
}

TEST(DrawingTest, CanvasPenModeNotXorDrawnTwiceRestores) {
  TBitmap bitmap;
  WhiteBitmap(bitmap, 30, 30);
  PaintStripes(bitmap.Canvas()->Handle(), 30, 30);
  const auto before = Snapshot(bitmap);
  TCanvas* canvas = bitmap.Canvas();
  // Through TCanvas, pmNotXor with a clear brush must restore the background after two passes,
  // just as R2_NOTXORPEN does on the context.
  canvas->Pen()->SetMode(pmNotXor);
  canvas->Brush()->SetStyle(bsClear);
  for (int pass = 0; pass < 2; ++pass) {
    canvas->Rectangle(3, 3, 20, 25);
    canvas->MoveTo(0, 29);
    canvas->LineTo(29, 0);
  }
  EXPECT_EQ(Snapshot(bitmap), before);
}

TEST(DrawingTest, PenWidthScalesWithTheMappingAndNeverFlips) {
  // Two pixels per unit across, four down, with the Y axis pointing up.
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 100, 100);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 200, -400, nullptr);
  SetViewportOrgEx(dc, 10, 90, nullptr);
  // A width of 5 is scaled by the x axis's two pixels per unit to 10 pixels, although y has four,
  // and the negative y extent must not make it negative.
  HPEN wide = CreatePen(PS_SOLID, 5, 0);
  SelectObject(dc, wide);
  MoveToEx(dc, 5, 10, nullptr);   // device (20, 50)
  LineTo(dc, 35, 10);             // device (80, 50)
  const TRect ink = InkBounds(bitmap);
  EXPECT_EQ(ink.Bottom - ink.Top, 10);  // 5 units at the X axis's 2 pixels per unit
  // The line runs along device row 50, so half of 10 puts its top at 45.
  EXPECT_EQ(ink.Top, 45);
  DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN)));

  TBitmap thin;
  HDC thinDc = WhiteBitmap(thin, 100, 100);
  SetMapMode(thinDc, MM_ANISOTROPIC);
  SetWindowExtEx(thinDc, 100, 100, nullptr);
  SetViewportExtEx(thinDc, 400, -400, nullptr);
  // At four pixels per unit a pen of width 1 still inks one row; y of -5 with y up lands on device
  // row 20.
  HPEN one = CreatePen(PS_SOLID, 1, 0);
  SelectObject(thinDc, one);
  MoveToEx(thinDc, 1, -5, nullptr);
  LineTo(thinDc, 20, -5);
  const TRect thinInk = InkBounds(thin);
  EXPECT_EQ(thinInk.Bottom - thinInk.Top, 1);
  DeleteObject(SelectObject(thinDc, GetStockObject(BLACK_PEN)));
}

// The five points make a pentagram: ALTERNATE leaves its centre, enclosed twice, white and WINDING
// fills it, while a point in the top tip is filled either way.
TEST(DrawingTest, PolygonFillModeDecidesTheStarsCentre) {
  const TPoint star[] = {{30, 2}, {42, 56}, {2, 20}, {58, 20}, {18, 56}};
  for (int mode : {ALTERNATE, WINDING}) {
    TBitmap bitmap;
    HDC dc = WhiteBitmap(bitmap, 60, 60);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(dc, mode);
    Polygon(dc, star, 5);
    EXPECT_EQ(GetPixel(dc, 30, 30), mode == WINDING ? 0u : 0xFFFFFFu) << mode;
    EXPECT_EQ(GetPixel(dc, 30, 10), 0u);
  }
}

TEST(DrawingTest, HatchBrushOnClearBackgroundLeavesTheGaps) {
  TBitmap bitmap;
  WhiteBitmap(bitmap, 32, 32);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clAqua);
  canvas->Brush()->SetStyle(bsDiagCross);
  // The aqua hatch lines cover part of the area and the gaps keep the bitmap's white; every pixel
  // is one or the other and each colour has more than 128.
  canvas->FillRect({0, 0, 32, 32});
  const int aqua = CountPixels(bitmap, ColorToRGB(clAqua));
  const int white = CountPixels(bitmap, 0xFFFFFF);
  EXPECT_GT(aqua, 32 * 4);
  EXPECT_GT(white, 32 * 4);
  EXPECT_EQ(aqua + white, 32 * 32);
  // Both diagonals: a pixel and its mirror image across the vertical axis agree.
  HDC dc = canvas->Handle();
  int mirrored = 0;
  // A cross of both diagonals is symmetric across the middle of the first eight columns, so at
  // least 6 of the 8 pixel pairs in row 5 must agree.
  for (Integer x = 0; x < 8; ++x) mirrored += GetPixel(dc, x, 5) == GetPixel(dc, 7 - x, 5);
  EXPECT_GE(mirrored, 6);
}

TEST(DrawingTest, RegionsAnswerPointAndRectangleTests) {
  HRGN ellipse = CreateEllipticRgn(0, 0, 20, 10);
  HRGN square = CreateRectRgn(15, 0, 30, 10);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  const TPoint triangle[] = {{0, 0}, {20, 0}, {0, 20}};
  HRGN polygon = CreatePolygonRgn(triangle, 3, WINDING);
  struct Case {
    HRGN region;
    TPoint p;
    bool inside;
  } cases[] = {{ellipse, {10, 5}, true},  {ellipse, {0, 0}, false},   {ellipse, {19, 5}, true},
               {ellipse, {20, 5}, false}, {square, {29, 9}, true},    {square, {30, 9}, false},
               {polygon, {2, 2}, true},   {polygon, {15, 15}, false}};
  // Region edges follow the shape rule: (19,5) is in the ellipse and (20,5) is not, (29,9) is in
  // the square and (30,9) is not.
  for (const Case& c : cases) EXPECT_EQ(PtInRegion(c.region, c.p.X, c.p.Y), c.inside) << c.p.X << "," << c.p.Y;

  EXPECT_EQ(CombineRgn(both, ellipse, square, RGN_AND), SIMPLEREGION + 1);
  TRect box;
  // The overlap of ellipse and square starts at the square's left edge, 15, and ends no further
  // right than the ellipse, 20.
  GetRgnBox(both, &box);
  EXPECT_EQ(box.Left, 15);
  EXPECT_LE(box.Right, 20);
  EXPECT_TRUE(RectInRegion(ellipse, {8, 3, 12, 7}));
  EXPECT_FALSE(RectInRegion(ellipse, {0, 0, 2, 2}));
  // Square minus ellipse keeps (25,5) but not (16,5), which lies inside the ellipse.
  EXPECT_EQ(CombineRgn(both, square, ellipse, RGN_DIFF), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(both, 16, 5));
  EXPECT_TRUE(PtInRegion(both, 25, 5));
  for (HRGN r : {ellipse, square, both, polygon}) EXPECT_TRUE(DeleteObject(r));
}

TEST(DrawingTest, ClipRegionAndClipRectLimitDrawing) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 40, 40);
  HRGN clip = CreateRectRgn(10, 10, 30, 30);
  SelectClipRgn(dc, clip);
  DeleteObject(clip);  // the context keeps its own copy
  // Narrows the selected region to x below 20, leaving a 10 by 20 block from (10,10) to (20,30).
  IntersectClipRect(dc, 0, 0, 20, 40);
  HBRUSH black = CreateSolidBrush(0);
  FillRect(dc, {0, 0, 40, 40}, black);
  DeleteObject(black);
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(InkBounds(bitmap), (TRect{10, 10, 20, 30}));
  EXPECT_EQ(CountPixels(bitmap, 0), 10 * 20);
}

TEST(DrawingTest, ClipBoxIsInLogicalUnits) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 100, 80);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 10, 10, nullptr);
  SetViewportExtEx(dc, 20, -20, nullptr);
  SetViewportOrgEx(dc, 0, 80, nullptr);
  TRect box;
  // At 2 pixels per unit with y up from device row 80, the 100 by 80 device spans 50 by 40 units,
  // and the box comes back with Top below Bottom.
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (TRect{0, 0, 50, 40}));
  IntersectClipRect(dc, 10, 10, 20, 30);
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (TRect{10, 10, 20, 30}));
  EXPECT_EQ(bitmap.Canvas()->ClipRect(), (TRect{10, 10, 20, 30}));
}

TEST(DrawingTest, ClipBoxReachesEveryClippedPixelWhenUnitsDoNotFitPixels) {
  // 3.75 pixels per logical unit: rounding the clip's corners alone would cut off a row.
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 100, 80);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 8738, 8738, nullptr);
  SetViewportExtEx(dc, 32767, 32767, nullptr);
  // For each strip of 8 device rows, about 2.1 units at 3.75 pixels each, the logical box must map
  // back over every row of the strip while spanning no more than 5 units.
  for (Integer top = 30; top < 40; ++top) {
    HRGN strip = CreateRectRgn(0, top, 100, top + 8);
    SelectClipRgn(dc, strip);
    DeleteObject(strip);
    TRect box;
    GetClipBox(dc, &box);
    TPoint corners[2] = {{box.Left, box.Top}, {box.Right, box.Bottom}};
    LPtoDP(dc, corners, 2);
    EXPECT_LE(corners[0].Y, top) << top;
    EXPECT_GE(corners[1].Y, top + 8) << top;
    EXPECT_LE(box.Bottom - box.Top, 5) << "and not much more";
  }
}

TEST(DrawingTest, RestoreDCBringsBackObjectsModesClipAndMapping) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 20, 20);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  // Saved before any change, so restoring this level brings back the stock pen, black text, copy
  // mode, opaque background, the origin and the full clip.
  const int level = SaveDC(dc);
  SelectObject(dc, red);
  SetTextColor(dc, RGB(1, 2, 3));
  SetROP2(dc, R2_XORPEN);
  SetBkMode(dc, TRANSPARENT);
  SetWindowOrgEx(dc, 5, 5, nullptr);
  IntersectClipRect(dc, 0, 0, 1, 1);
  EXPECT_TRUE(RestoreDC(dc, level));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetTextColor(dc), 0u);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  TRect box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (TRect{0, 0, 20, 20}));
  // The level was used up by the first restore, so a second one fails.
  EXPECT_FALSE(RestoreDC(dc, level));
  EXPECT_TRUE(DeleteObject(red));
}

TEST(DrawingTest, DeletingASelectedObjectWaitsUntilItIsDeselected) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 10, 10);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(dc, red);
  SaveDC(dc);
  // Deleting a selected pen succeeds, but it keeps drawing red while selected and while a saved
  // state still holds it; a stock pen cannot be deleted.
  EXPECT_TRUE(DeleteObject(red));
  MoveToEx(dc, 0, 1, nullptr);
  LineTo(dc, 5, 1);
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 0, 0));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  RestoreDC(dc, -1);  // the saved state still held the pen
  MoveToEx(dc, 5, 1, nullptr);
  LineTo(dc, 5, 5);
  EXPECT_EQ(GetPixel(dc, 5, 3), RGB(255, 0, 0));
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
}

TEST(DrawingTest, FrameRgnPaintsOnlyTheInnerBorder) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 30, 30);
  HRGN region = CreateRectRgn(5, 5, 25, 25);
  HBRUSH black = CreateSolidBrush(0);
  // Widths of 2 across and 3 down are painted inside the region's edge: columns 5 and 6 and rows 5
  // to 7 turn black.
  FrameRgn(dc, region, black, 2, 3);
  EXPECT_EQ(InkBounds(bitmap), (TRect{5, 5, 25, 25}));
  EXPECT_EQ(GetPixel(dc, 6, 15), 0u);
  EXPECT_EQ(GetPixel(dc, 7, 15), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 15, 7), 0u);
  EXPECT_EQ(GetPixel(dc, 15, 8), 0xFFFFFFu);
  FillRgn(dc, region, black);
  // FillRgn then covers the whole 20 by 20 region.
  EXPECT_EQ(CountPixels(bitmap, 0), 400);
  DeleteObject(region);
  DeleteObject(black);
}

TEST(DrawingTest, PieAndChordCloseTheirArc) {
  // A quarter from the right (3 o'clock) counter-clockwise to the top.
  TBitmap pie;
  HDC dc = WhiteBitmap(pie, 40, 40);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Pie(dc, 0, 0, 40, 40, 40, 20, 20, 0);
  EXPECT_EQ(GetPixel(dc, 28, 12), 0u);   // inside the upper right quarter
  EXPECT_EQ(GetPixel(dc, 12, 12), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 28, 28), 0xFFFFFFu);
  TBitmap chord;
  dc = WhiteBitmap(chord, 40, 40);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // Chord joins the arc's ends with a straight line, so the triangle towards the centre stays
  // white while the segment beyond it is filled.
  Chord(dc, 0, 0, 40, 40, 40, 20, 20, 0);
  EXPECT_EQ(GetPixel(dc, 33, 7), 0u);    // between the arc and its chord
  EXPECT_EQ(GetPixel(dc, 24, 16), 0xFFFFFFu);  // on the centre's side of the chord
}

}  // namespace

namespace {

// Whether every row and every column of the bitmap holds at most one unbroken run of ink.
bool InkRunsUnbroken(TBitmap& Bitmap, std::string* Where) {
  const std::vector<COLORREF> pixels = Snapshot(Bitmap);
  const Integer w = Bitmap.Width();
  const Integer h = Bitmap.Height();
  // Any pixel that is not white counts as ink.
  auto ink = [&](Integer x, Integer y) { return pixels[static_cast<std::size_t>(y * w + x)] != 0xFFFFFF; };
  for (int axis = 0; axis < 2; ++axis) {
    const Integer lines = axis == 0 ? h : w;
    const Integer length = axis == 0 ? w : h;
    for (Integer line = 0; line < lines; ++line) {
      int runs = 0;
      bool inside = false;
      for (Integer i = 0; i < length; ++i) {
        const bool on = axis == 0 ? ink(i, line) : ink(line, i);
        if (on && !inside) ++runs;
        inside = on;
      }
      if (runs > 1) {
        *Where = (axis == 0 ? "row " : "column ") + std::to_string(line);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Ellipses with a black pen and a red fill at many sizes, at scales 1 and 3 and in both y
// directions: a white gap between fill and outline would split a row or column into two runs, and
// any colour besides white, black and red would show blending.
TEST(DrawingTest, EllipseFillMeetsItsOutlineAtEverySizeAndInBothYDirections) {
  for (const bool yUp : {false, true}) {
    for (const Integer scale : {1, 3}) {
      for (const Integer width : {3, 5, 8, 13, 21, 34, 47}) {
        for (const Integer height : {width, width / 2 + 2}) {
          SCOPED_TRACE(std::string(yUp ? "y up" : "y down") + ", scale " + std::to_string(scale) + ", " +
                       std::to_string(width) + " x " + std::to_string(height));
          TBitmap bitmap;
          HDC dc = WhiteBitmap(bitmap, 160, 160);
          SetMapMode(dc, MM_ANISOTROPIC);
          SetWindowExtEx(dc, 1, 1, nullptr);
          SetViewportExtEx(dc, scale, yUp ? -scale : scale, nullptr);
          // With y up the origin sits at row 157, so the ellipse grows upwards and stays on the
          // 160-pixel device.
          SetViewportOrgEx(dc, 2, yUp ? 157 : 2, nullptr);
          SelectObject(dc, GetStockObject(BLACK_PEN));
          HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
          SelectObject(dc, red);
          Ellipse(dc, 1, 1, 1 + width, 1 + height);
          SelectObject(dc, GetStockObject(WHITE_BRUSH));
          DeleteObject(red);
          std::string where;
          EXPECT_TRUE(InkRunsUnbroken(bitmap, &where)) << "background shows inside the ellipse in " << where;
          EXPECT_EQ(CountPixels(bitmap, 0xFFFFFF) + CountPixels(bitmap, 0) + CountPixels(bitmap, RGB(255, 0, 0)),
                    160 * 160);
        }
      }
    }
  }
}

// Counts the pixels where two snapshots of the same size differ and names the first.
void ExpectSamePixels(const std::vector<COLORREF>& Direct, const std::vector<COLORREF>& Path, Integer Width) {
  ASSERT_EQ(Direct.size(), Path.size());
  int differ = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < Path.size(); ++i)
    if (Direct[i] != Path[i] && differ++ == 0) first = i;
  const auto width = static_cast<std::size_t>(Width);
  EXPECT_EQ(differ, 0) << "first at " << first % width << ", " << first / width;
}

// Plain ellipses are written from pixels worked out once per size and pen; they must show what
// their paths paint, at every size and pen, at odd and even places, inside clips, cut by the edge
// of the device and under raster modes.
TEST(DrawingTest, DirectEllipsesPaintWhatTheirPathsPaint) {
  constexpr Integer Width = 300;
  constexpr Integer Height = 220;
  enum TClip { NoClip, ClipRect, ClipWithHoles };
  const struct {
    const char* name;
    Integer width, height;
    int penStyle;
    Integer penWidth;
    bool fill;
    int rop;
    TClip clip;
  } cases[] = {{"one pixel", 1, 1, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"one pixel wide", 1, 7, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"one pixel high", 6, 1, PS_SOLID, 0, true, R2_COPYPEN, NoClip},
               {"two by two", 2, 2, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"three by three", 3, 3, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"even circle", 4, 4, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"odd by even", 5, 8, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"flat", 9, 2, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"odd circle", 13, 13, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"medium", 20, 14, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"large", 180, 150, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"beyond the cached sizes", 290, 30, PS_SOLID, 1, true, R2_COPYPEN, NoClip},
               {"without pen", 7, 5, PS_NULL, 1, true, R2_COPYPEN, NoClip},
               {"large without pen", 60, 41, PS_NULL, 1, true, R2_COPYPEN, NoClip},
               {"without fill", 11, 9, PS_SOLID, 1, false, R2_COPYPEN, NoClip},
               {"pen of two", 12, 10, PS_SOLID, 2, true, R2_COPYPEN, NoClip},
               {"pen of three", 17, 23, PS_SOLID, 3, true, R2_COPYPEN, NoClip},
               {"pen wider than the ellipse", 6, 6, PS_SOLID, 7, true, R2_COPYPEN, NoClip},
               {"dashed", 30, 20, PS_DASH, 1, true, R2_COPYPEN, NoClip},
               {"inside frame", 14, 9, PS_INSIDEFRAME, 1, true, R2_COPYPEN, NoClip},
               {"black whatever the pen", 10, 12, PS_SOLID, 2, true, R2_BLACK, NoClip},
               {"exclusive or", 15, 11, PS_SOLID, 1, true, R2_XORPEN, NoClip},
               {"not exclusive or, wide pen", 16, 12, PS_SOLID, 3, true, R2_NOTXORPEN, NoClip},
               {"clipped to a rectangle", 25, 19, PS_SOLID, 1, true, R2_COPYPEN, ClipRect},
               {"clipped to a region with holes", 25, 19, PS_SOLID, 2, true, R2_COPYPEN, ClipWithHoles}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Odd and even places, and places where the device cuts the ellipse on each side.
    const TPoint places[] = {{3, 4},
                             {18, 29},
                             {61, 40},
                             {100, 107},
                             {-c.width / 2, 50},
                             {Width - c.width / 2, 120},
                             {130, Height - c.height / 2},
                             {151, -c.height / 2}};
    // Paints the eight places with the case's tools, either directly or through paths, on the same
    // striped background, and switches direct shapes back on before returning.
    auto paint = [&](bool direct) {
      SetDirectShapes(direct);
      TBitmap bitmap;
      HDC dc = WhiteBitmap(bitmap, Width, Height);
      PaintStripes(dc, Width, Height);
      HPEN pen = CreatePen(c.penStyle, c.penWidth, RGB(200, 0, 0));
      HBRUSH brush = c.fill ? CreateSolidBrush(RGB(0, 0, 230)) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
      SelectObject(dc, pen);
      SelectObject(dc, brush);
      SetROP2(dc, c.rop);
      // Both clipped cases start from the same rectangle; the second then cuts two holes, one of
      // them inside the places the ellipses cover near the left edge.
      if (c.clip != NoClip) IntersectClipRect(dc, 20, 15, 200, 160);
      if (c.clip == ClipWithHoles) {
        ExcludeClipRect(dc, 50, 30, 90, 70);
        ExcludeClipRect(dc, 22, 100, 26, 130);
      }
      for (const TPoint& at : places) Ellipse(dc, at.X, at.Y, at.X + c.width, at.Y + c.height);
      SelectObject(dc, GetStockObject(BLACK_PEN));
      SelectObject(dc, GetStockObject(WHITE_BRUSH));
      DeleteObject(pen);
      DeleteObject(brush);
      SetDirectShapes(true);
      return Snapshot(bitmap);
    };
    // Any difference is a pixel on which the two ways of painting disagree.
    ExpectSamePixels(paint(true), paint(false), Width);
  }
}

// Thin lines handed to the painter as points show what their paths paint: every direction, a
// closed and a doubled-back polyline, a point, lines far beyond the device, under clips and a
// raster mode that ignores the pen's colour.
TEST(DrawingTest, DirectLinesPaintWhatTheirPathsPaint) {
  constexpr Integer Width = 80;
  constexpr Integer Height = 60;
  const struct {
    const char* name;
    std::vector<TPoint> points;
  } cases[] = {{"across", {{3, 7}, {70, 7}}},
               {"down", {{9, 2}, {9, 50}}},
               {"shallow", {{2, 3}, {77, 21}}},
               {"steep", {{60, 1}, {47, 58}}},
               {"backwards", {{70, 50}, {4, 12}}},
               {"a point", {{30, 30}, {30, 30}}},
               {"zigzag", {{5, 5}, {40, 50}, {41, 5}, {75, 49}, {20, 30}}},
               {"closed", {{10, 10}, {60, 15}, {30, 50}, {10, 10}}},
               {"doubled back", {{10, 40}, {70, 40}, {20, 40}}},
               {"far beyond the device", {{-100000, -70000}, {100000, 90000}, {-3, 200000}}}};
  for (const auto& c : cases) {
    // R2_BLACK ignores the pen's colour, so with it only the set of covered pixels is compared.
    for (const int rop : {R2_COPYPEN, R2_BLACK}) {
      for (const bool clipped : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (rop == R2_BLACK ? ", black" : "") + (clipped ? ", clipped" : ""));
        auto paint = [&](bool direct) {
          SetDirectShapes(direct);
          TBitmap bitmap;
          HDC dc = WhiteBitmap(bitmap, Width, Height);
          PaintStripes(dc, Width, Height);
          HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
          SelectObject(dc, pen);
          SetROP2(dc, rop);
          if (clipped) {
            IntersectClipRect(dc, 6, 4, 66, 44);
            ExcludeClipRect(dc, 20, 10, 30, 20);
          }
          // The polyline's points go to the painter in one call, with joins and repeated points
          // included.
          Polyline(dc, c.points.data(), static_cast<Integer>(c.points.size()));
          SelectObject(dc, GetStockObject(BLACK_PEN));
          DeleteObject(pen);
          SetDirectShapes(true);
          return Snapshot(bitmap);
        };
        ExpectSamePixels(paint(true), paint(false), Width);
      }
    }
  }
}

// Everything a context can be asked to do, with the state changing between the calls.
void PaintEveryKindOfCall(HDC DC, HDC Other) {
  PaintStripes(DC, 120, 90);
  HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 200));
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 120, 0));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(150, 0, 150));
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  const TPoint star[] = {{60, 2}, {70, 45}, {35, 15}, {85, 15}, {50, 45}};
  const struct {
    HGDIOBJ pen;
    HGDIOBJ brush;
  } tools[] = {{GetStockObject(BLACK_PEN), yellow},     {dash, yellow},       {wide, hatch},
               {GetStockObject(NULL_PEN), yellow},      {GetStockObject(BLACK_PEN), GetStockObject(NULL_BRUSH)},
               {GetStockObject(WHITE_PEN), hatch}};
  // Seven raster modes for each of the six pen and brush pairs make 42 steps, each with different
  // state.
  const int rops[] = {R2_COPYPEN, R2_NOTXORPEN, R2_XORPEN, R2_BLACK, R2_NOP, R2_MERGEPEN, R2_COPYPEN};
  int step = 0;
  for (const auto& t : tools) {
    for (const int rop : rops) {
      SelectObject(DC, t.pen);
      SelectObject(DC, t.brush);
      SetROP2(DC, rop);
      SetBkMode(DC, step % 3 == 0 ? TRANSPARENT : OPAQUE);
      // Positions move with the step and wrap within 100 by 70.
      const Integer x = (step * 7) % 100;
      const Integer y = (step * 5) % 70;
      ++step;
      Rectangle(DC, x, y, x + 1 + step % 5, y + 1 + step % 4);
      Rectangle(DC, x + 3, y + 2, x + 20, y + 14);
      Ellipse(DC, x + 1, y + 3, x + 17, y + 15);
      RoundRect(DC, x, y, x + 16, y + 12, 6, 6);
      Pie(DC, x, y, x + 18, y + 18, x + 18, y, x, y);
      Chord(DC, x + 2, y, x + 14, y + 18, x, y + 18, x + 14, y);
      Polygon(DC, star, 5);
      MoveToEx(DC, x, y + 18, nullptr);
      LineTo(DC, x + 18, y);
      // Every fourth step narrows the clip, the next clears it, and the one after saves the state,
      // draws with a hole in the clip and a shifted origin and then restores it.
      if (step % 4 == 0) {
        IntersectClipRect(DC, 10, 10, 90 - step, 80);
      } else if (step % 4 == 1) {
        SelectClipRgn(DC, nullptr);
      } else if (step % 4 == 2) {
        SaveDC(DC);
        ExcludeClipRect(DC, x, y, x + 8, y + 8);
        OffsetWindowOrgEx(DC, -3, 2, nullptr);
        Ellipse(DC, x, y, x + 9, y + 11);
        RestoreDC(DC, -1);
      }
      // Every fifth step also paints text, an inversion, a single pixel, a copy from the other
      // context and a hatched fill.
      if (step % 5 == 0) {
        const TRect box{x, y, x + 30, y + 9};
        ExtTextOut(DC, x + 2, y, ETO_CLIPPED | ETO_OPAQUE, &box, "Plotwerk");
        InvertRect(DC, {x + 4, y + 4, x + 12, y + 10});
        SetPixel(DC, x + 1, y + 1, RGB(0, 200, 200));
        BitBlt(DC, x + 20, y + 20, 12, 10, Other, 0, 0, SRCINVERT);
        FillRect(DC, {x + 22, y + 2, x + 30, y + 6}, hatch);
      }
    }
  }
  SelectObject(DC, GetStockObject(BLACK_PEN));
  SelectObject(DC, GetStockObject(WHITE_BRUSH));
  for (HGDIOBJ o : {dash, wide, hatch, yellow}) DeleteObject(o);
}

TEST(DrawingTest, OnePainterPerContextPaintsWhatOnePainterPerCallPaints) {
  TBitmap other;
  HDC source = WhiteBitmap(other, 12, 10);
  PaintStripes(source, 12, 10);
  // The same sequence is painted with one painter per call and with a persistent painter per
  // context; the pixels must match exactly.
  auto paint = [&](bool persistent) {
    SetPersistentPainting(persistent);
    TBitmap bitmap;
    PaintEveryKindOfCall(WhiteBitmap(bitmap, 120, 90), source);
    SetPersistentPainting(true);
    return Snapshot(bitmap);
  };
  const std::vector<COLORREF> plain = paint(false);
  EXPECT_EQ(paint(true), plain);
}

TEST(DrawingTest, BitmapKeepsWhatItsCanvasDrewWhenItChangesSize) {
  TBitmap bitmap;
  HDC dc = WhiteBitmap(bitmap, 20, 20);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 2, 2, 6, 6);
  // Growing the bitmap must keep the square drawn before; the canvas handle is fetched again
  // afterwards, and both 4 by 4 squares give 32 black pixels.
  bitmap.SetSize(30, 30);
  dc = bitmap.Canvas()->Handle();
  Rectangle(dc, 22, 22, 26, 26);
  EXPECT_EQ(GetPixel(dc, 3, 3), 0u);
  EXPECT_EQ(GetPixel(dc, 23, 23), 0u);
  EXPECT_EQ(CountPixels(bitmap, 0), 32);
}

TEST(DrawingTest, ToolsWithEqualPropertiesShareOneObjectAndEqualAssignsChangeNothing) {
  TPen a;
  TPen b;
  a.SetColor(clRed);
  b.SetColor(clRed);
  // Pens with equal properties return the same handle.
  EXPECT_EQ(a.Handle(), b.Handle());
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  HGDIOBJ handle = b.Handle();
  // Assigning an equal pen fires no OnChange and keeps the handle; after a's width changes, the
  // next Assign fires once.
  b.Assign(&a);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(b.Handle(), handle);
  a.SetWidth(3);
  b.Assign(&a);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Width(), 3);
  LOGPEN lp;
  // The LOGPEN read back from b's handle shows the new width of 3 and pure red.
  ASSERT_TRUE(GetObject(b.Handle(), lp));
  EXPECT_EQ(lp.lopnWidth.X, 3);
  EXPECT_EQ(lp.lopnColor, RGB(255, 0, 0));

  TBrush brush;
  TBrush other;
  other.SetColor(clBlue);
  int brushChanges = 0;
  brush.OnChange = [&](TObject*) { ++brushChanges; };
  brush.Assign(&other);
  // The second Assign from the same brush changes nothing, so only one change is counted.
  brush.Assign(&other);
  EXPECT_EQ(brushChanges, 1);
  EXPECT_EQ(brush.Handle(), other.Handle());

  TFont font;
  TFont same;
  int fontChanges = 0;
  font.OnChange = [&](TObject*) { ++fontChanges; };
  // Two default fonts are equal, so Assign fires nothing and both share one handle.
  font.Assign(&same);
  EXPECT_EQ(fontChanges, 0);
  EXPECT_EQ(font.Handle(), same.Handle());
}
