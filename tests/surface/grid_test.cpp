/*
 * Checks a scene's grid and the shadow defaults. The visibility and ShowEvery setters are tested
 * for keeping each other consistent, and GridPaintTest repaints a scene to read back which pixels
 * the grid turns black at given steps and zooms.
 */
#include "surface/grid.h"

#include <gtest/gtest.h>

#include "objects/scene.h"

namespace {

TEST(Grid, SettersKeepVisibleAndShowEveryInStep) {
  Scene scene;
  TpwGrid& grid = *scene.box->Grid();
  EXPECT_EQ(grid.IncHorz(), 100);
  EXPECT_EQ(grid.IncVert(), 100);
  EXPECT_EQ(grid.ShowEvery(), 0);
  EXPECT_FALSE(grid.Visible());

  grid.SetVisible(true);
  EXPECT_EQ(grid.ShowEvery(), 1) << "a visible grid shows at least every line";
  // Visibility follows ShowEvery: 0 or a negative value hides the grid, and any positive value
  // shows it.
  grid.SetShowEvery(0);
  EXPECT_FALSE(grid.Visible());
  grid.SetShowEvery(3);
  EXPECT_TRUE(grid.Visible());
  grid.SetShowEvery(-2);
  EXPECT_FALSE(grid.Visible());
  // Showing the grid after a negative ShowEvery resets it to 1; only a positive value is kept
  // across hiding and showing.
  grid.SetVisible(true);
  EXPECT_EQ(grid.ShowEvery(), 1);
  grid.SetShowEvery(4);
  grid.SetVisible(false);
  grid.SetVisible(true);
  EXPECT_EQ(grid.ShowEvery(), 4) << "a positive ShowEvery survives hiding";
}

TEST(Shadows, StartGreySolidTenBySeven) {
  TShadows shadows;
  EXPECT_EQ(shadows.dX(), 10);
  EXPECT_EQ(shadows.dY(), 7);
  EXPECT_EQ(shadows.Brush()->Color(), clGray);
  EXPECT_EQ(shadows.Brush()->Style(), TBrushStyle::bsSolid);
}

class GridPaintTest : public testing::Test {
protected:
  // Every second line of a 20 by 25 step is shown, so vertical lines fall on x = 0, 40, 80, … and
  // horizontal ones on y = 0, 50, 100, …, with world units as pixels. Lines at x = 20 or 60 and at
  // y = 25 or 75 are skipped.
  GridPaintTest() {
    grid().Pen()->SetColor(clBlack);
    grid().SetIncHorz(20);
    grid().SetIncVert(25);
    grid().SetShowEvery(2);
  }
  TpwGrid& grid() { return *scene.box->Grid(); }
  void Repaint() {
    scene.box->Invalidate();
    scene.Paint();
  }
  Scene scene;
};

TEST_F(GridPaintTest, DrawsEveryShownLineUnderTheObjects) {
  Repaint();
  for (Integer x : {0, 40, 80, 360}) EXPECT_EQ(scene.At(x, 13), BlackPixel) << "vertical line at " << x;
  for (Integer x : {20, 41, 60}) EXPECT_EQ(scene.At(x, 13), WhitePixel) << x;
  for (Integer y : {0, 50, 100, 250}) EXPECT_EQ(scene.At(13, y), BlackPixel) << "horizontal line at " << y;
  for (Integer y : {25, 51, 75}) EXPECT_EQ(scene.At(13, y), WhitePixel) << y;

  // The 30 by 30 point placed at 70,70 reaches over the vertical grid line at x = 80, so a red
  // pixel there shows that objects are painted after the grid.
  scene.points->PtGenerator()->SetWidth(30);
  scene.points->PtGenerator()->SetHeight(30);
  scene.Place({70, 70});
  EXPECT_EQ(scene.At(80, 80), RedPixel) << "objects cover the grid";
}

TEST_F(GridPaintTest, LinesCloserThanAFewPixelsAreLeftOut) {
  scene.box->SetZoom(0.05);  // 40 world units are 2 pixels, 50 are 2.5
  Repaint();
  int black = 0;
  for (Integer x = 0; x < 400; ++x)
    for (Integer y : {7, 150}) black += scene.At(x, y) == BlackPixel;
  EXPECT_EQ(black, 0);

  scene.box->SetZoom(0.1);  // 4 and 5 pixels
  Repaint();
  EXPECT_EQ(scene.At(4, 7), BlackPixel);
  EXPECT_EQ(scene.At(6, 5), BlackPixel);
}

TEST_F(GridPaintTest, StepsBeyondTheIntegerRangeDrawOnlyTheLineAtZero) {
  // A shown step of 100000 × 100000 units lies past the 32-bit integer range, so nothing but the
  // line at zero may appear.
  grid().SetIncHorz(100000);
  grid().SetIncVert(100000);
  grid().SetShowEvery(100000);
  Repaint();
  EXPECT_EQ(scene.At(0, 13), BlackPixel);
  EXPECT_EQ(scene.At(13, 0), BlackPixel);
  EXPECT_EQ(scene.At(13, 13), WhitePixel);
  EXPECT_EQ(scene.At(200, 150), WhitePixel);
}

}  // namespace
