/*
 * Tests how point objects draw, hit-test, turn, follow their masters and size their bounds, using
 * the Scene fixture with its form, drawing box, module and points creator. Most tests set options,
 * shape, size, pen or brush on the creator's generator first, because objects take these from it,
 * then create or place objects and sample device pixels with scene.At. After changing an object
 * they call Changed, RefreshChanged and Paint so the box shows the new state. A second anonymous
 * namespace covers turned raster pictures and checks that a persistent painter draws the same
 * pixels as one painter per call.
 */
#include "objects/point_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <vector>

#include "objects/rotated_pic.h"
#include "objects/scene.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/pictures.h"

namespace {

using std::numbers::pi;

TEST(PointObject, DrawsItsShapeAtTheReferencePointMinusTheHotspot) {
  Scene scene;
  scene.points->PtGenerator()->SetHotspotX(5);
  // With hotspot X 5, a placement at X 55 puts the left edge at 50; the default 20×20 shape then
  // covers 50 to 69, so 69 is outline and 70 is background.
  TpwObject* obj = scene.Place({55, 50});
  EXPECT_EQ(obj->GetLeft(), 50);
  EXPECT_EQ(obj->ID(), 1);
  EXPECT_EQ(scene.At(50, 50), BlackPixel) << "outline";
  EXPECT_EQ(scene.At(60, 60), RedPixel) << "fill";
  EXPECT_EQ(scene.At(69, 60), BlackPixel) << "the right edge belongs to the outline";
  EXPECT_EQ(scene.At(70, 60), WhitePixel) << "and nothing beyond it";
}

TEST(PointObject, ShadowFallsBehindByTheBoxOffset) {
  Scene scene;
  scene.points->Generator()->SetOptions({goShadows});
  TpwObject* obj = scene.Place({50, 50});
  // The colour 0x808080 is a grey; sampled pixels are COLORREF values in 0x00BBGGRR order, which
  // is why blue is 0xFF0000 and lime 0x00FF00 further down.
  EXPECT_EQ(scene.At(75, 72), 0x808080u) << "shadow at (+10, +7)";
  EXPECT_EQ(scene.At(60, 60), RedPixel) << "the object is drawn over its shadow";

  TRect margins;
  obj->MarginBounds(margins);
  // Shadow offset plus three pen widths on every side.
  EXPECT_EQ(margins, (TRect{50 - 13, 50 - 10, 70 + 13, 70 + 10}));
}

TEST(PointObject, MarkAndRotationHandleOfASelectedObject) {
  Scene scene;
  scene.points->Generator()->SetOptions({goRotation});
  TpwObject* obj = scene.Place({50, 50});
  scene.module->MarkObject(obj);
  obj->ShowHandles(true);
  obj->Changed();
  // Without RefreshChanged and Paint the box would still show the object as it was before the mark
  // and handles were switched on.
  scene.module->RefreshChanged();
  scene.Paint();
  EXPECT_EQ(scene.At(50, 60), RedPixel) << "the outline in the mark colour";
  EXPECT_EQ(scene.At(70, 70), RedPixel) << "the handle at the unrotated corner (20, 20)";

  TRect margins;
  obj->MarginBounds(margins);
  // Three pixels for the handles plus three pen widths is 6 on each side, so the box 50..70 grows
  // to 44..76.
  EXPECT_EQ(margins, (TRect{44, 44, 76, 76})) << "three pixels for the handles, three pen widths";

  // Grabbing the handle reports it.
  EXPECT_EQ(obj->Handles({21, 19}, 1), 1);
  EXPECT_EQ(ActiveHandle, RotationHandleCode);
  EXPECT_EQ(obj->Handles({10, 10}, 1), 0);
  EXPECT_EQ(ActiveHandle, 0);
}

TEST(PointObject, RotatedShapeTurnsAboutTheHotspot) {
  Scene scene;
  scene.points->Generator()->SetOptions({goRotation});
  scene.points->Generator()->SetWidth(40);
  auto* obj = static_cast<TPointObj*>(scene.points->CreateObjectAt({100, 100}));
  obj->SetAngle(pi / 4);
  obj->Changed();
  scene.module->RefreshChanged();
  scene.Paint();
  // Turning by 45 degrees maps local (x, y) to (x·cos − y·sin, x·sin + y·cos); (20, 10) becomes
  // about (7, 21) and lands on (107, 121).
  EXPECT_EQ(scene.At(107, 121), RedPixel) << "local (20, 10) turned by 45 degrees";
  EXPECT_EQ(scene.At(135, 102), WhitePixel) << "where the unturned shape would be";

  TRect bounds;
  obj->GetBounds(bounds);
  // The corners (40, 0), (0, 20) and (40, 20) turn to about (28, 28), (−14, 14) and (14, 42), so
  // the bounds run from x −14 to 28 and from y 0 to 42 around (100, 100).
  EXPECT_EQ(bounds, (TRect{100 - 14, 100, 100 + 28, 100 + 42}));
}

TEST(PointObject, AnglesAreStoredInMilliradiansWithinOneTurn) {
  Scene scene;
  auto* obj = static_cast<TPointObj*>(scene.points->CreateObjectAt({0, 0}));
  obj->SetAngle(1.0);
  EXPECT_EQ(obj->GetAngleRaw(), 0) << "no rotation without goRotation";
  scene.points->Generator()->SetOptions({goRotation});
  obj->SetAngle(-pi / 2);
  // −π/2 is brought into one turn as 2π − π/2 ≈ 4.712 rad, stored as 4712 milliradians; 7 rad
  // minus 2π ≈ 0.717 gives 717.
  EXPECT_EQ(obj->GetAngleRaw(), 4712);
  obj->SetAngle(7);
  EXPECT_EQ(obj->GetAngleRaw(), 717);
  // A whole turn, upwards or from above, stays a whole turn; from below it comes to 0.
  const std::pair<double, SmallInt> turns[] = {{2 * pi, 6283}, {4 * pi, 6283}, {-2 * pi, 0}, {0, 0}};
  for (const auto& [angle, raw] : turns) {
    obj->SetAngle(angle);
    EXPECT_EQ(obj->GetAngleRaw(), raw) << angle;
  }
  obj->SetAngleRaw(0);
  EXPECT_FALSE(obj->IsRotated());
  obj->SetAngleRaw(1);
  EXPECT_TRUE(obj->IsRotated()) << "0.57 tenths of a degree round to 1";
}

TEST(PointObject, SlavesFollowTheirMasterAndCanBeSetFree) {
  Scene scene;
  // The creator is owned by the form, so the test does not delete it.
  auto* labels = new TpwPoints(scene.form.get());
  labels->SetDrawForm(scene.box);
  // With a slave creator set, creating a master also creates a slave in that creator, which is why
  // the object count is 2.
  scene.points->SetSlaveObject(labels);
  TpwObject* master = scene.points->CreateObjectAt({100, 100});
  ASSERT_EQ(scene.module->GetObjectCount(), 2);
  TpwObject* slave = scene.module->GetObject(1, 0);
  EXPECT_TRUE(slave->HasFlag(ofSlave));
  EXPECT_EQ(slave->GetX(), 110) << "the slave offset of its generator";
  master->SetPosition({200, 50});
  EXPECT_EQ(slave->GetX(), 210);
  // Moving the master to (200, 50) carries the slave along with its offset of 10 in each axis.
  EXPECT_EQ(slave->GetY(), 60);

  // A reference point from the creator replaces the master's position; measured setters ignore it.
  labels->OnCalcRefPoint = [](TpwObject*, TPoint& ref) { ref = {1000, 2000}; };
  EXPECT_EQ(slave->GetX(), 1010);
  slave->SetMeasureX(205);
  // The measured X of 205 is taken against the master's real X of 200, not against the overriding
  // reference point of 1000.
  EXPECT_EQ(slave->MasterDX(), 5) << "measured from the master's own X";
  labels->OnCalcRefPoint = nullptr;

  slave->SetMaster(nullptr);
  EXPECT_FALSE(slave->HasFlag(ofSlave));
  // Freeing the slave keeps its absolute position, 200 + 5 and 50 + 10.
  EXPECT_EQ(slave->GetX(), 205);
  EXPECT_EQ(slave->GetY(), 60);
}

TEST(PointObject, MoveByHonoursTheGeneratorAndMasterRules) {
  Scene scene;
  TpwObject* obj = scene.points->CreateObjectAt({10, 10});
  scene.points->Generator()->SetOptions({goNoHorzMove});
  obj->MoveBy({5, 7});
  // goNoHorzMove blocks only the X part of the move, so Y still goes from 10 to 17.
  EXPECT_EQ(obj->GetX(), 10);
  EXPECT_EQ(obj->GetY(), 17);
  obj->IncludeFlags(ofMovesWithMaster);
  obj->MoveBy({5, 7});
  // An object flagged to move with its master ignores MoveBy entirely, so Y stays at 17.
  EXPECT_EQ(obj->GetY(), 17);
}

TEST(PointObject, LineShapesAreHitWithinTheTolerance) {
  Scene scene;
  scene.points->Generator()->SetShape(stLine);
  // The negative width chooses the rising diagonal, while GetWidth reports its absolute value.
  scene.points->Generator()->SetWidth(-20);  // the rising diagonal from (0, 20) to (20, 0)
  auto* obj = static_cast<TPointObj*>(scene.points->CreateObjectAt({100, 100}));
  EXPECT_EQ(obj->GetWidth(), 20);
  struct Row {
    TPoint p;
    bool hit;
  };
  // The line holds the points with x + y = 220: (110, 110) and (119, 101) lie on it, (113, 110) is
  // about 2.1 away, and (118, 110) at about 5.7 and (103, 103) at about 9.9 lie outside the
  // tolerance.
  const Row rows[] = {{{110, 110}, true}, {{113, 110}, true}, {{118, 110}, false},
                      {{103, 103}, false}, {{119, 101}, true}};
  for (const Row& row : rows)
    EXPECT_EQ(obj->HitRect({row.p.X, row.p.Y, row.p.X + 1, row.p.Y + 1}), row.hit)
        << row.p.X << "," << row.p.Y;
}

TEST(PointObject, ShapedRegionsDecideHits) {
  Scene scene;
  scene.points->Generator()->SetShape(stEllipse);
  TpwObject* obj = scene.points->CreateObjectAt({100, 100});
  EXPECT_TRUE(obj->HitRect({110, 110, 111, 111}));
  EXPECT_FALSE(obj->HitRect({101, 101, 102, 102})) << "the corner lies outside the ellipse";
  scene.points->Generator()->SetShape(stSquare);
  // A square is hit without a local region, yet HitRect still finds its corner pixel.
  EXPECT_EQ(obj->CreateRegion(rmLocal), nullptr) << "a square has no local region";
  EXPECT_TRUE(obj->HitRect({101, 101, 102, 102}));
}

// A plain rectangle is hit without building its region, with the region's own answer: probes
// on and around every edge, of every size including empty boxes, agree with RectInRegion.
TEST(PointObject, RectangleHitsAgreeWithTheirRegion) {
  Scene scene;
  TCustomGenerator* g = scene.points->Generator();
  // A zero pen width keeps the hit area exactly the w×h box, so it can be compared with a plain
  // rectangle region.
  g->Pen()->SetWidth(0);
  TpwObject* obj = scene.points->CreateObjectAt({0, 0});
  // Both shape types must answer like the region, including widths and heights of 0.
  for (const TShapetype shape : {stRectangle, stRegion}) {
    g->SetShape(shape);
    for (const Integer w : {0, 1, 7})
      for (const Integer h : {0, 1, 5}) {
        g->SetWidth(w);
        g->SetHeight(h);
        HRGN region = CreateRectRgn(0, 0, w, h);
        for (Integer x = -2; x <= w + 2; ++x)
          for (Integer y = -2; y <= h + 2; ++y)
            for (const TPoint size : {TPoint{1, 1}, TPoint{0, 0}, TPoint{-3, 2}, TPoint{4, -1}}) {
              const TRect probe{x, y, x + size.X, y + size.Y};
              TRect normal = probe;
              // Probes with negative extents are normalised, and a zero-width or zero-height probe
              // is widened to one pixel, which is the box RectInRegion is asked about.
              NormalizeRect(normal);
              if (normal.Width() == 0) normal.Right = normal.Left + 1;
              if (normal.Height() == 0) normal.Bottom = normal.Top + 1;
              EXPECT_EQ(obj->HitShape(probe), RectInRegion(region, normal))
                  << "shape " << int{shape} << " size " << w << "x" << h << " probe at " << x << "," << y;
            }
        DeleteObject(region);
      }
  }
}

// A picture of two colour halves; its top-left pixel is magenta and marks transparency.
std::unique_ptr<TPicture> HalvesPicture(Integer Width = 20) {
  TBitmap bitmap;
  bitmap.SetSize(Width, 10);
  TCanvas* c = bitmap.Canvas();
  c->Brush()->SetColor(clBlue);
  c->FillRect({0, 0, Width / 2, 10});
  c->Brush()->SetColor(clLime);
  c->FillRect({Width / 2, 0, Width, 10});
  c->Brush()->SetColor(clFuchsia);
  c->FillRect({0, 0, 4, 4});
  auto picture = std::make_unique<TPicture>();
  picture->Assign(&bitmap);
  return picture;
}

TEST(PointObject, PicturesStayUnmirroredOnFlippedAxes) {
  // RightBottom flips the axes, so the picture is checked for keeping its left half on the device
  // left.
  Scene scene(RightBottom);
  TCustomGenerator* generator = scene.points->Generator();
  generator->Pen()->SetStyle(TPenStyle::psClear);
  generator->SetPicture(HalvesPicture().get());
  EXPECT_EQ(generator->Width(), 20);
  EXPECT_EQ(generator->Height(), 10);
  scene.Place({50, 50});
  // World (50, 50) lies at device (350, 250); the object reaches left and up to (330, 240).
  EXPECT_EQ(scene.At(332, 245), 0xFF0000u) << "the left half stays on the left";
  EXPECT_EQ(scene.At(347, 245), 0x00FF00u);
}

TEST(PointObject, ClearBrushDrawsPicturesTransparently) {
  Scene scene;
  TCustomGenerator* generator = scene.points->Generator();
  generator->Pen()->SetStyle(TPenStyle::psClear);
  generator->Brush()->SetStyle(bsClear);
  generator->SetPicture(HalvesPicture().get());
  scene.Place({50, 50});
  // (51, 51) lies in the fuchsia corner, which the clear brush leaves showing the white
  // background.
  EXPECT_EQ(scene.At(51, 51), WhitePixel) << "transparent pixels leave the background";
  EXPECT_EQ(scene.At(55, 55), 0xFF0000u);
  EXPECT_EQ(scene.At(65, 55), 0x00FF00u);
}

// At 1:1 in metres one picture pixel covers about 3700 device pixels: the picture's device size
// is some 7 400 000 × 37 000, far more than any image may hold. Only the part in view is drawn.
TEST(PointObject, PicturesZoomedFarInShowTheirVisiblePart) {
  // Runs both the opaque and the transparent drawing path on the same scene.
  for (bool transparent : {false, true}) {
    Scene scene(LeftTop, Meter);
    TCustomGenerator* generator = scene.points->Generator();
    generator->Pen()->SetStyle(TPenStyle::psClear);
    if (transparent) generator->Brush()->SetStyle(bsClear);
    // A 2000-pixel-wide picture puts the border of its halves at world x 1000.
    generator->SetPicture(HalvesPicture(2000).get());
    scene.box->ScaleSetting()->SetRcp_Scale(1);
    scene.Place({0, 0});
    // The border of the halves, world x = 1000, comes to device x = 200, with world y = 6 (below
    // the transparent corner) across the middle.
    TScaleSetting& s = *scene.box->ScaleSetting();
    TPoint border{1000, 6};
    LPtoDP(scene.box->Canvas()->Handle(), &border, 1);
    // Confirms the border lies far outside the 400-pixel-wide box before the origin is moved.
    ASSERT_GT(border.X, 30000);
    // Shifts the origin so the border of the halves lands on device (200, 150), inside the box.
    s.SetOriginX(s.OriginX() + 200 - border.X);
    s.SetOriginY(s.OriginY() + 150 - border.Y);
    scene.box->Invalidate();
    scene.Paint();
    ASSERT_EQ(scene.box->ClientToWorldPoint({200, 150}).X, 1000);
    EXPECT_EQ(scene.At(190, 150), 0xFF0000u) << transparent;
    EXPECT_EQ(scene.At(210, 150), 0x00FF00u) << transparent;
  }
}

TEST(PointObject, MetafilePicturesPlayAtTheCornerOrTurnedAboutTheHotspot) {
  Scene scene;
  TMetafile metafile;
  metafile.SetWidth(20);
  metafile.SetHeight(10);
  {
    TMetafileCanvas canvas(&metafile, nullptr);
    canvas.Brush()->SetColor(clBlue);
    canvas.FillRect({0, 0, 20, 10});
  }
  TPicture picture;
  picture.Assign(&metafile);
  TCustomGenerator* generator = scene.points->Generator();
  generator->Pen()->SetStyle(TPenStyle::psClear);
  generator->SetOptions({goRotation});
  generator->SetPicture(&picture);
  auto* obj = static_cast<TPointObj*>(scene.Place({100, 100}));
  // Unturned, the 20×10 metafile plays with its corner at the reference point, so (110, 105) lies
  // inside it.
  EXPECT_EQ(scene.At(110, 105), 0xFF0000u);

  obj->Changed();
  obj->SetAngle(pi / 2);
  obj->Changed();
  scene.module->RefreshChanged();
  scene.Paint();
  // A quarter turn maps local (10, 5) to (−5, 10), which lands on (95, 110).
  EXPECT_EQ(scene.At(95, 110), 0xFF0000u) << "turned a quarter clockwise about the reference point";
  EXPECT_EQ(scene.At(110, 105), WhitePixel);
}

TEST(PointObject, RoundedCornersFollowWidthOrHeightAndMarginBordersCount) {
  Scene scene;
  scene.points->Generator()->SetWidth(40);
  TpwObject* obj = scene.points->CreateObjectAt({0, 0});
  struct Row {
    TShapetype shape;
    bool cornerInside;  // local (2, 2)
  };
  // Corner ellipses: height 20 div 2 for the rounded rectangle, width 40 div 2 for the square.
  for (const Row& row : {Row{stRoundRect, true}, Row{stRoundSquare, false}, Row{stRectangle, true}}) {
    scene.points->Generator()->SetShape(row.shape);
    HRGN region = obj->CreateRegion(rmLocal);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(PtInRegion(region, 2, 2), row.cornerInside) << row.shape;
    DeleteObject(region);
  }

  TRect margins;
  obj->MarginBounds(margins);
  // The margin box counts its right and bottom border as part of the object; one pixel further out
  // no longer intersects.
  EXPECT_TRUE(obj->Intersects({margins.Right, margins.Bottom, 0, 0}, 0)) << "the border is inside";
  EXPECT_FALSE(obj->Intersects({margins.Right + 1, margins.Bottom, 0, 0}, 0));

  auto* slave = static_cast<TPointObj*>(scene.points->NewObject());
  slave->SetMaster(obj);
  TpwObject* source = scene.points->CreateObjectAt({-7, 9});
  // Gives the source an offset of (3, 4) with no master.
  source->SetMasterLink(nullptr, 3, 4);
  // For a slave only the offset is copied; the source's position and lack of a master are not.
  slave->AssignPosition(source);
  EXPECT_EQ(slave->MasterDX(), 3) << "a slave takes only the offset";
  EXPECT_EQ(slave->Master(), obj);
  delete slave;
}

TEST(Creators, SharedCountersNumberAcrossCreatorsAndGridCaptureSnaps) {
  Scene scene;
  auto* other = new TpwPoints(scene.form.get());
  other->SetDrawForm(scene.box);
  std::vector<Word> numbers;
  for (TpwCreator* creator : {static_cast<TpwCreator*>(scene.points), static_cast<TpwCreator*>(other),
                              static_cast<TpwCreator*>(scene.points)})
    numbers.push_back(creator->CreateObjectAt({0, 0})->ID());
  // The points creators share one counter here, so numbers continue across them as 1, 2, 3.
  EXPECT_EQ(numbers, (std::vector<Word>{1, 2, 3}));

  other->Generator()->SetCounter(1);
  EXPECT_EQ(other->CreateObjectAt({0, 0})->ID(), 1) << "another counter has its own sequence";

  scene.box->Grid()->SetCapture(true);
  scene.points->MouseDown({}, {149, -151});
  TpwObject* snapped = scene.module->GetObject(scene.module->GetObjectCount() - 1, 0);
  // With grid capture on, a click at (149, −151) creates the object on the grid point (100, −200).
  EXPECT_EQ(snapped->GetX(), 100);
  EXPECT_EQ(snapped->GetY(), -200);
}

TEST(Generator, DefaultsAndPictureAndFontRules) {
  TPtGenerator g;
  EXPECT_EQ(g.SlaveX(), 10);
  EXPECT_EQ(g.SlaveY(), 10);
  EXPECT_EQ(g.Width(), 20);
  EXPECT_EQ(g.Height(), 20);
  EXPECT_EQ(g.HotspotX(), 0);
  EXPECT_EQ(g.Shape(), stRectangle);

  g.SetOptions({goStretchPicture, goShadows});
  std::uint8_t bytes[2];
  // Each byte holds a bit set of options: goStretchPicture is the only option in the first byte,
  // and goShadows the only one in the second.
  g.Options().ToBytes(bytes);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0x01) << "goShadows lies in the second byte";
  g.SetShape(stEllipse);
  g.SetPicture(HalvesPicture().get());
  EXPECT_EQ(g.Width(), 20) << "stretched pictures keep the generator size";
  EXPECT_EQ(g.Height(), 20);
  // Setting a picture forces the rectangle shape whether or not the picture is stretched.
  EXPECT_EQ(g.Shape(), stRectangle);

  TPtGenerator unstretched;
  unstretched.SetShape(stEllipse);
  TPicture empty;
  unstretched.SetPicture(&empty);
  // Without stretching, the generator takes the picture's own size.
  EXPECT_EQ(unstretched.Width(), 0) << "an empty picture brings its size 0 x 0";
  EXPECT_EQ(unstretched.Height(), 0);
  EXPECT_EQ(unstretched.Shape(), stRectangle);

  TFont font;
  font.SetName("Courier");
  g.SetFont(&font);
  EXPECT_EQ(font.Name(), "Times New Roman") << "the caller's font changes too";
  EXPECT_EQ(g.Font()->Name(), "Times New Roman");
}

// Positions near the ends of the 32-bit range: bounds and margins stop at the ends instead of
// wrapping, so they stay ordered, the object is found where it is, and its coordinates are kept.
TEST(PointObject, BoundsAtTheEndsOfTheRangeStayOrdered) {
  Scene scene;
  // Shadows widen the margins, making overflow at the range ends more likely.
  scene.points->Generator()->SetOptions(TGeneratorOptions{goShadows});
  for (const TPoint at : {TPoint{MaxInt, MaxInt}, TPoint{-MaxInt - 1, -MaxInt - 1}, TPoint{MaxInt - 3, -MaxInt}}) {
    SCOPED_TRACE(testing::Message() << at.X << ", " << at.Y);
    TpwObject* obj = scene.Place(at);
    TRect bounds;
    obj->MarginBounds(bounds);
    EXPECT_LE(bounds.Left, bounds.Right);
    EXPECT_LE(bounds.Top, bounds.Bottom);
    EXPECT_LE(bounds.Left, at.X);
    EXPECT_GE(bounds.Right, at.X);
    // A zero-size probe at the reference point must still hit the object.
    EXPECT_TRUE(obj->HitRect({at.X, at.Y, at.X, at.Y}));
    scene.Paint();
    // Painting must leave the stored coordinates as they were placed.
    EXPECT_EQ(obj->X(), at.X);
    EXPECT_EQ(obj->Y(), at.Y);
  }
}

}  // namespace

namespace {

// A raster picture turned a quarter about its top-left corner: the picture's x axis points down
// the screen, its y axis to the left.
TEST(RotatedPicture, TurnsPixelByPixelOnceAndShowsItsCornersWhereTheTurnPutsThem) {
  Scene scene;
  TCustomGenerator* generator = scene.points->Generator();
  generator->SetOptions({goRotation});
  generator->Pen()->SetStyle(TPenStyle::psClear);
  generator->SetPicture(HalvesPicture().get());  // blue left half, lime right half, 20 × 10
  // A points creator with rotation allowed and a raster picture makes TRotatedPic objects, checked
  // here with dynamic_cast.
  auto* obj = dynamic_cast<TRotatedPic*>(scene.Place({100, 100}));
  ASSERT_NE(obj, nullptr) << "a creator that may turn raster pictures makes turned-picture objects";
  EXPECT_EQ(obj->RotatedBitmap(), nullptr) << "nothing to cache at angle 0";
  EXPECT_EQ(scene.At(105, 105), 0xFF0000u);

  obj->SetAngle(pi / 2);
  scene.box->Invalidate();
  scene.Paint();
  ASSERT_NE(obj->RotatedBitmap(), nullptr);
  // A quarter turn of a 20×10 picture about its corner gives a 10×20 bitmap whose top-left lies 10
  // pixels to the left of the reference point.
  EXPECT_EQ(obj->RotatedOrigin(), (TPoint{-10, 0}));
  EXPECT_EQ(obj->RotatedBitmap()->Width(), 10);
  EXPECT_EQ(obj->RotatedBitmap()->Height(), 20);
  EXPECT_EQ(scene.At(95, 105), 0xFF0000u) << "the left (blue) half now lies above";
  EXPECT_EQ(scene.At(95, 115), 0x00FF00u) << "the right (lime) half below";
  EXPECT_EQ(scene.At(105, 105), WhitePixel) << "nothing remains where the picture was";

  TBitmap* cache = obj->RotatedBitmap();
  scene.box->Invalidate();
  scene.Paint();
  // The same cache pointer after a second paint shows the picture is turned once, not on every
  // paint.
  EXPECT_EQ(obj->RotatedBitmap(), cache) << "later paints draw the cache";
  ActiveHandle = RotationHandleCode;
  // EndMove with the rotation handle active drops the cache, so the next paint turns the picture
  // again.
  obj->EndMove();
  ActiveHandle = 0;
  EXPECT_EQ(obj->RotatedBitmap(), nullptr) << "a rotation drag drops it";

  auto* shapes = new TpwPoints(scene.form.get());
  shapes->Generator()->SetOptions({goRotation});
  // Without a raster picture the creator falls back to plain point objects, even with rotation
  // allowed.
  EXPECT_EQ(shapes->DefaultObjectClass(), TPointObj::StaticClass()) << "no raster picture, no cache";
}


// Every shape, turned and unturned, filled and outlined in several tools, with shadows and a
// selection mark, painted into the box; the pixels of the whole client area.
std::vector<LongWord> PaintMixedScene(bool Persistent) {
  // Chooses between one painter for the whole paint and one painter per call; the function
  // switches it back on at the end.
  SetPersistentPainting(Persistent);
  Scene scene;
  const TShapetype shapes[] = {stRectangle, stEllipse, stCircle, stRoundRect, stSquare, stLine};
  const TColor colours[] = {clRed, clYellow, clAqua, clLime, clFuchsia, clSilver};
  int n = 0;
  // Six creators with five objects each: thirty objects spread by steps of 53 and 37 over the
  // 400×300 client area.
  for (int i = 0; i < 6; ++i) {
    auto* creator = new TpwPoints(scene.form.get());
    creator->SetDrawForm(scene.box);
    TCustomGenerator* g = creator->Generator();
    g->SetShape(shapes[i]);
    g->SetWidth(40);
    g->SetHeight(28);
    g->Brush()->SetColor(colours[i]);
    // Creators 1 and 4 get a hatched brush; 2 a dashed pen; 3 a wider pen; the even ones shadows.
    if (i % 3 == 1) g->Brush()->SetStyle(bsDiagCross);
    if (i == 2) g->Pen()->SetStyle(psDash);
    if (i == 3) g->Pen()->SetWidth(3);
    g->SetOptions(i % 2 == 0 ? TGeneratorOptions{goShadows, goRotation} : TGeneratorOptions{goRotation});
    for (int j = 0; j < 5; ++j, ++n) {
      auto* obj = static_cast<TPointObj*>(creator->CreateObjectAt({20 + (n * 53) % 360, 20 + (n * 37) % 260}));
      // Objects 1 and 3 of each creator are turned by 0.3 and 0.9 rad, and object 4 is marked.
      if (j % 2 == 1) obj->SetAngle(0.3 * j);
      if (j == 4) scene.module->MarkObject(obj);
    }
  }
  scene.module->RefreshChanged();
  // Invalidates the whole client area so every pixel sampled below comes from this paint.
  InvalidateRect(scene.box->Handle(), nullptr, true);
  scene.Paint();
  std::vector<LongWord> pixels;
  for (Integer y = 0; y < 300; ++y)
    for (Integer x = 0; x < 400; ++x) pixels.push_back(scene.At(x, y));
  SetPersistentPainting(true);
  return pixels;
}

}  // namespace

TEST(PointObject, OnePainterForTheWholePaintDrawsWhatAPainterPerCallDraws) {
  const std::vector<LongWord> plain = PaintMixedScene(false);
  const std::vector<LongWord> fast = PaintMixedScene(true);
  // Under 90% white pixels ensures the equality below compares real drawing and not two blank
  // areas.
  EXPECT_LT(std::count(plain.begin(), plain.end(), WhitePixel), 400 * 300 * 9 / 10) << "the scene has ink";
  EXPECT_TRUE(fast == plain);
}
