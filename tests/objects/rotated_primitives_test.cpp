/*
 * Tests the rotated drawing primitives: point-list builders for rectangles, ellipses, rounded
 * rectangles, arcs and pies, the DrawRotated* functions that draw them, and PlayRotatedMetafile,
 * which replays a metafile with its geometry and fonts turned. Most tests draw once through a
 * rotated function and once through plain platform calls with points turned by the test itself,
 * into separate blank bitmaps, and compare every pixel. Two tests instead read the records of a
 * re-recorded metafile to see which fonts and escapements it created.
 */
#include "objects/rotated_primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <vector>

#include "geometry/shared_types.h"
#include "platform/core/streams.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/pictures.h"

namespace {

constexpr double Pi = std::numbers::pi;

std::vector<TPoint> PointsOf(const TPointList& List) { return {List.Points(), List.Points() + List.Count()}; }

// Reads every pixel row by row, so two bitmaps of equal size compare pixel for pixel.
std::vector<COLORREF> Pixels(TBitmap& Bitmap) {
  std::vector<COLORREF> pixels;
  for (Integer y = 0; y < Bitmap.Height(); ++y)
    for (Integer x = 0; x < Bitmap.Width(); ++x) pixels.push_back(GetPixel(Bitmap.Canvas()->Handle(), x, y));
  return pixels;
}

HDC Blank(TBitmap& Bitmap, Integer Size = 100) {
  Bitmap.SetSize(Size, Size);
  HDC dc = Bitmap.Canvas()->Handle();
  // The null brush makes shapes draw only their outlines, so comparisons see the edges alone.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  return dc;
}

TEST(RotatedPrimitivesTest, RectangleTurnedAQuarterAboutItsCorner) {
  const auto points = RotatedRectPoints({0, 0, 10, 20}, {0, 0}, Pi / 2);
  // A quarter turn about the origin maps (x, y) to (−y, x): (10, 0) goes to (0, 10) and (10, 20)
  // to (−20, 10).
  EXPECT_EQ(PointsOf(*points), (std::vector<TPoint>{{0, 0}, {0, 10}, {-20, 10}, {-20, 0}}));
}

TEST(RotatedPrimitivesTest, BuildersMakeTheirFixedNumberOfPoints) {
  const TRect r{10, 20, 50, 40};
  const auto ellipse = RotatedEllipsePoints(r, {0, 0}, 0);
  ASSERT_EQ(ellipse->Count(), 2 * EllipseSteps);
  // The ellipse starts at the right middle of the box; half-way round it is at the left middle and
  // a quarter round at the bottom middle.
  EXPECT_EQ(ellipse->Point(0), (TPoint{50, 30}));
  EXPECT_EQ(ellipse->Point(EllipseSteps), (TPoint{10, 30}));
  EXPECT_EQ(ellipse->Point(EllipseSteps / 2), (TPoint{30, 40}));  // growing angle runs down first

  const auto round = RotatedRoundRectPoints(r, 8, 6, {0, 0}, 0);
  ASSERT_EQ(round->Count(), 16);
  // With a corner ellipse of 8 by 6 the corners have radii 4 and 3: the first point sits 3 below
  // the top on the left edge, the fourth 4 right of the left edge on the top; four points per
  // corner make 16.
  EXPECT_EQ(round->Point(0), (TPoint{10, 23}));
  EXPECT_EQ(round->Point(3), (TPoint{14, 20}));
  EXPECT_EQ(round->Point(7), (TPoint{50, 23}));
  EXPECT_EQ(round->Point(15), (TPoint{10, 37}));

  // A quarter arc from the top (End) to the right (Start) with growing parametric angle.
  const auto arc = RotatedArcPoints({-40, -40, 40, 40}, {40, 0}, {0, -40}, {0, 0}, 0);
  EXPECT_EQ(arc->Point(0), (TPoint{0, -40}));
  EXPECT_EQ(arc->Point(arc->Count() - 1), (TPoint{40, 0}));
  // A quarter of the 2·EllipseSteps steps round the full ellipse, plus one to include both ends.
  EXPECT_EQ(arc->Count(), EllipseSteps / 2 + 1);  // the upper right quarter
}

TEST(RotatedPrimitivesTest, EqualDirectionsGiveOneArcPoint) {
  const TRect r{0, 0, 40, 20};
  // Start and end both point to the right of the centre (20, 10), so the arc has no sweep.
  const auto arc = RotatedArcPoints(r, {40, 10}, {60, 10}, {0, 0}, 0.3);
  EXPECT_EQ(arc->Count(), 1);
  const auto pie = RotatedPiePoints(r, {40, 10}, {60, 10}, {0, 0}, 0.3);
  ASSERT_EQ(pie->Count(), 2);
  TPoint centre{20, 10};
  RotatePoint(centre, {0, 0}, 0.3);
  // A pie adds the box centre, turned by the same angle about the same point.
  EXPECT_EQ(pie->Point(1), centre);

  TBitmap bitmap;
  HDC dc = Blank(bitmap);
  const auto before = Pixels(bitmap);
  DrawRotatedArc(dc, r, {40, 10}, {60, 10}, {0, 0}, 0.3);
  // The degenerate arc draws nothing at all.
  EXPECT_EQ(Pixels(bitmap), before);
}

TEST(RotatedPrimitivesTest, ACircleStaysAPlatformEllipseAtItsRotatedCentre) {
  TBitmap rotated, expected;
  HDC dc = Blank(rotated);
  DrawRotatedEllipse(dc, {10, 10, 40, 40}, {50, 50}, Pi / 2);
  // The centre (25, 25) turned a quarter about (50, 50) lands on (75, 25).
  HDC reference = Blank(expected);
  Ellipse(reference, 60, 10, 90, 40);
  EXPECT_EQ(Pixels(rotated), Pixels(expected));
}

TEST(RotatedPrimitivesTest, AnEllipseBecomesItsThirtyTwoPointPolygon) {
  TBitmap rotated, expected;
  HDC dc = Blank(rotated);
  const TRect box{30, 20, 40, 40};
  DrawRotatedEllipse(dc, box, {50, 50}, 0.5);
  HDC reference = Blank(expected);
  const auto points = RotatedEllipsePoints(box, {50, 50}, 0.5);
  // The reference draws the builder's polygon with the platform call, so the two must match pixel
  // for pixel.
  Polygon(reference, points->Points(), points->Count());
  EXPECT_EQ(Pixels(rotated), Pixels(expected));
  TBitmap unrotated;
  Ellipse(Blank(unrotated), 30, 20, 40, 40);
  // Also differing from the plain ellipse shows the rotated one is not simply drawn unturned.
  EXPECT_NE(Pixels(rotated), Pixels(unrotated));
}

// Plays Metafile rotated into a fresh recording and answers what it recorded.
void Rerecord(const TMetafile& Metafile, double Angle, TMetafile& result) {
  {
    TMetafileCanvas canvas(&result, nullptr);
    PlayRotatedMetafile(canvas.Handle(), Metafile, {0, 0}, Angle);
  }
}

struct TFontSeen {
  std::string Face;
  Integer Escapement;
};

// Scans the font-creation records, reading the face as UTF-16 from byte offset 40, at most 32
// characters narrowed one by one, and the escapement from offset 20.
std::vector<TFontSeen> FontsOf(const TMetafile& Metafile) {
  std::vector<TFontSeen> fonts;
  for (const ENHMETARECORD* r : Metafile.Handle()->Records()) {
    if (r->iType != EMR_EXTCREATEFONTINDIRECTW) continue;
    std::string face;
    for (std::size_t i = 0; i < 32; ++i) {
      const auto c = RecordValue<char16_t>(r, 40 + 2 * i);
      if (c == 0) break;
      face += static_cast<char>(c);
    }
    fonts.push_back({face, RecordValue<Integer>(r, 20)});
  }
  return fonts;
}

TEST(RotatedPrimitivesTest, FontsTurnWithThePictureAndMsSansSerifPlaysAsArial) {
  TMetafile metafile;
  metafile.SetWidth(100);
  metafile.SetHeight(100);
  {
    TMetafileCanvas canvas(&metafile, nullptr);
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->SetName("ms sans serif");
    canvas.TextOut(10, 10, "one");
    canvas.Font()->SetName("Times New Roman");
    canvas.TextOut(10, 30, "two");
  }
  TMetafile rerecorded;
  Rerecord(metafile, Pi / 4, rerecorded);
  const auto fonts = FontsOf(rerecorded);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].Face, "ARIAL");
  // An eighth of a turn gives −450, in tenths of a degree; every font recorded during playback is
  // turned.
  EXPECT_EQ(fonts[0].Escapement, -450);
  EXPECT_EQ(fonts[1].Face, "Times New Roman");
  EXPECT_EQ(fonts[1].Escapement, -450);
}

TEST(RotatedPrimitivesTest, RotatedRectangleRecordPlaysAsTheRotatedPolygon) {
  TMetafile metafile;
  metafile.SetWidth(100);
  metafile.SetHeight(100);
  {
    TMetafileCanvas canvas(&metafile, nullptr);
    canvas.Brush()->SetStyle(bsClear);
    canvas.Rectangle(20, 30, 60, 50);
    canvas.MoveTo(20, 80);
    canvas.LineTo(70, 80);
  }
  TBitmap played, expected;
  HDC dc = Blank(played);
  PlayRotatedMetafile(dc, metafile, {50, 50}, Pi / 6);
  HDC reference = Blank(expected);
  DrawRotatedRect(reference, {20, 30, 60, 50}, {50, 50}, Pi / 6);
  // The reference turns the line's end points one by one, matching how the played line must come
  // out.
  TPoint from{20, 80}, to{70, 80};
  RotatePoint(from, {50, 50}, Pi / 6);
  RotatePoint(to, {50, 50}, Pi / 6);
  MoveToEx(reference, from.X, from.Y, nullptr);
  LineTo(reference, to.X, to.Y);
  EXPECT_EQ(Pixels(played), Pixels(expected));
}

TEST(RotatedPrimitivesTest, SixteenBitPolygonRecordsPlayUnrotated) {
  // A hand-made metafile of one 16-bit polygon, 100 × 100 pixels at 96 dpi.
  std::vector<LongWord> words = {EMR_HEADER, 88, 0, 0, 99, 99, 0, 0, 2646, 2646, 0x464D4520, 0x10000, 0, 3, 1,
                                 0, 0, 0, 1920, 1440, 508, 381};
  const LongWord polygon[] = {EMR_POLYGON16, 40, 0, 0, 0, 0, 3, (20u << 16) | 10u, (20u << 16) | 80u, (70u << 16) | 45u};
  words.insert(words.end(), std::begin(polygon), std::end(polygon));
  const LongWord eof[] = {EMR_EOF, 20, 0, 16, 20};
  words.insert(words.end(), std::begin(eof), std::end(eof));
  // The word at index 12 is set to the total byte count of the finished metafile.
  words[12] = static_cast<LongWord>(4 * words.size());
  TMemoryStream stream;
  stream.WriteBuffer(words.data(), static_cast<Int64>(4 * words.size()));
  stream.SetPosition(0);
  TMetafile metafile;
  metafile.LoadFromStream(stream);

  TBitmap rotated, plain;
  PlayRotatedMetafile(Blank(rotated), metafile, {50, 50}, Pi / 2);
  PlayRotatedMetafile(Blank(plain), metafile, {50, 50}, 0);
  // 16-bit polygon records are played as they are, so a quarter turn gives exactly the unturned
  // picture.
  EXPECT_EQ(Pixels(rotated), Pixels(plain));
  // Black at (10, 20), a corner of the polygon, shows it is drawn at its original place.
  EXPECT_EQ(GetPixel(plain.Canvas()->Handle(), 10, 20), 0u);
}

}  // namespace
