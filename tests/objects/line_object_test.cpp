/*
 * Tests TLineObj, a line between a start and an end point, each of which can be attached to a
 * master object, inside a scene that LineScene builds around a TCustomLines creator.
 * LineScene::Line makes lines through NewObject and InsertObject; the tests then check bounds,
 * angles, handle dragging and hit testing, rotation and the saved record. Several tests set the
 * globals ActiveHandle and PasteMap and reset them afterwards. Reading a record takes two passes:
 * a load or paste pass leaves ofLinkPending set, and a later link pass resolves the stored master
 * numbers to objects.
 */
#include "objects/line_object.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "document/drawing_file.h"
#include "objects/object_records.h"
#include "objects/scene.h"
#include "platform/core/exceptions.h"
#include "tools/line_creators.h"

namespace {

using std::numbers::pi;

// The scene with a plain line creator of the given shape.
struct LineScene : Scene {
  TCustomLines* lines = nullptr;
  explicit LineScene(TShapetype shape = stLine) {
    lines = new TCustomLines(form.get());
    lines->SetName("Lines");
    lines->SetDrawForm(box);
    lines->Generator()->SetShape(shape);
  }
  // A free line from a to b, in the document.
  TLineObj* Line(TPoint a, TPoint b) {
    auto* line = static_cast<TLineObj*>(lines->NewObject());
    line->SetPosition(a);
    line->SetEndPoint(b);
    lines->InsertObject(line);
    return line;
  }
  static TRect Bounds(TpwObject* obj) {
    TRect r;
    obj->GetBounds(r);
    return r;
  }
};

TEST(LineObject, BoundsWidenNearlyStraightLinesByTheTolerance) {
  LineScene scene;
  // The expected bounds below are built on a tolerance of 8.
  ASSERT_EQ(LineTolerance, 8);
  // A side no longer than the tolerance, 5 or 8 here, is widened to 8 on each side of the start
  // coordinate, while GetWidth and GetHeight still report the unwidened size. A reversed line gets
  // ordered bounds.
  struct Case {
    TPoint a, b;
    TRect bounds;
    Integer width, height;
  } cases[] = {
      {{0, 0}, {5, 100}, {-8, 0, 8, 100}, 5, 100},          // nearly vertical
      {{0, 0}, {100, -8}, {0, -8, 100, 8}, 100, 8},         // nearly horizontal, at the tolerance
      {{100, 100}, {0, 0}, {0, 0, 100, 100}, 100, 100},     // drawn backwards
      {{10, 10}, {10, 10}, {2, 2, 18, 18}, 0, 0},           // a point
  };
  for (const Case& c : cases) {
    TLineObj* line = scene.Line(c.a, c.b);
    EXPECT_EQ(LineScene::Bounds(line), c.bounds) << c.a.X << "," << c.a.Y << " to " << c.b.X << "," << c.b.Y;
    EXPECT_EQ(line->GetWidth(), c.width);
    EXPECT_EQ(line->GetHeight(), c.height);
  }
}

TEST(LineObject, LineAngleIsTheScreenDirectionInOneTurn) {
  LineScene scene;
  // LineAngle is a screen direction between 0 and 2π, so (100, −100) gives 7π/4, and GetAngle
  // agrees with it.
  struct Case {
    TPoint b;
    double angle;
  } cases[] = {
      {{100, 0}, 0},           {{0, 100}, pi / 2}, {{0, -100}, pi / 2},  // vertical: the sign of dy is not asked
      {{-100, 0}, pi},         {{100, -100}, 7 * pi / 4},                 {{-100, -100}, 5 * pi / 4},
  };
  for (const Case& c : cases) {
    TLineObj* line = scene.Line({0, 0}, c.b);
    EXPECT_NEAR(line->LineAngle(), c.angle, 1e-9) << c.b.X << "," << c.b.Y;
    EXPECT_NEAR(line->GetAngle(), c.angle, 1e-9);
  }
}

TEST(LineObject, HandlesResizeAndSquaresStaySquare) {
  // Dragging hdEnd of a square by (5, 1) or (1, 5) moves the end by the larger component on both
  // axes. hdStartX by −4 widens the square to 14, and the end Y follows. hdEndY keeps a circle
  // round as well. Rectangles and lines move only the coordinates that the handle names.
  struct Case {
    TShapetype shape;
    Byte handle;
    TPoint d;
    TPoint start, end;
  } cases[] = {
      {stSquare, hdEnd, {5, 1}, {0, 0}, {15, 15}},
      {stSquare, hdEnd, {1, 5}, {0, 0}, {15, 15}},
      {stSquare, hdStartX, {-4, 0}, {-4, 0}, {10, 14}},
      {stCircle, hdEndY, {0, 6}, {0, 0}, {16, 16}},
      {stRectangle, hdEnd, {5, 1}, {0, 0}, {15, 11}},
      {stRectangle, hdStartXEndY, {2, 3}, {2, 0}, {10, 13}},
      {stRectangle, hdEndXStartY, {2, 3}, {0, 3}, {12, 10}},
      {stLine, hdStart, {-3, 4}, {-3, 4}, {10, 10}},
  };
  for (const Case& c : cases) {
    LineScene scene(c.shape);
    TLineObj* line = scene.Line({0, 0}, {10, 10});
    line->ShowHandles(true);
    // MoveBy reads the global ActiveHandle to decide what to drag; it is reset after each case so
    // that the next scene starts with no handle.
    ActiveHandle = c.handle;
    line->MoveBy(c.d);
    EXPECT_EQ((TPoint{line->GetX(), line->GetY()}), c.start) << int(c.shape) << " handle " << int(c.handle);
    EXPECT_EQ((TPoint{line->GetX2(), line->GetY2()}), c.end) << int(c.shape) << " handle " << int(c.handle);
    ActiveHandle = 0;
  }
}

TEST(LineObject, HandlesAreFoundWithTheirCursorsAndDrawnWhereTheyAre) {
  LineScene scene(stRectangle);
  TLineObj* line = scene.Line({100, 100}, {200, 150});
  line->ShowHandles(true);
  // Handles takes a point relative to the line's left and top. It returns 1 when a handle lies
  // there, sets ActiveHandle and the box cursor to match, and otherwise restores the arrow. A
  // point one unit inside an edge still finds that edge's handle.
  const Integer left = line->GetLeft(), top = line->GetTop();
  struct Case {
    TPoint world;
    Byte handle;
    TCursor cursor;
  } cases[] = {
      {{100, 100}, hdStart, crSizeNWSE}, {{200, 150}, hdEnd, crSizeNWSE},     {{100, 150}, hdStartXEndY, crSizeNESW},
      {{200, 100}, hdEndXStartY, crSizeNESW}, {{101, 125}, hdStartX, crSizeWE}, {{150, 149}, hdEndY, crSizeNS},
      {{150, 125}, 0, crArrow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line->Handles({c.world.X - left, c.world.Y - top}, 1), c.handle != 0 ? 1 : 0);
    EXPECT_EQ(ActiveHandle, c.handle) << c.world.X << "," << c.world.Y;
    EXPECT_EQ(scene.box->Cursor(), c.cursor) << c.world.X << "," << c.world.Y;
  }
  ActiveHandle = 0;
  // A selected line shows its corner handles in the mark colour.
  scene.module->MarkObject(line);
  scene.box->Invalidate();
  scene.Paint();
  EXPECT_EQ(scene.At(200, 100), 0x0000FFu);
  EXPECT_EQ(scene.At(100, 150), 0x0000FFu);
}

TEST(LineObject, AttachedEndsFollowTheirMastersAndIgnoreMoves) {
  LineScene scene;
  // Place puts an object at the given point. With both ends attached, MoveBy on the line has no
  // effect, and the start stays on a.
  TpwObject* a = scene.Place({50, 50});
  TpwObject* b = scene.Place({150, 80});
  TLineObj* line = scene.Line({0, 0}, {0, 0});
  line->SetMaster(a);
  line->SetEndMaster(b);
  line->MoveBy({30, 30});
  EXPECT_EQ((TPoint{line->GetX(), line->GetY()}), (TPoint{50, 50}));
  // Moving the end master by (10, −20) carries the end from (150, 80) to (160, 60).
  b->MoveBy({10, -20});
  EXPECT_EQ((TPoint{line->GetX2(), line->GetY2()}), (TPoint{160, 60}));
  EXPECT_EQ(line->GetEndMaster(), b);
  // Set free, the ends stay where they are.
  line->SetMaster(nullptr);
  line->SetEndMaster(nullptr);
  EXPECT_FALSE(line->HasFlag(ofStartAttached | ofEndAttached));
  EXPECT_EQ((TPoint{line->GetX(), line->GetY()}), (TPoint{50, 50}));
  EXPECT_EQ((TPoint{line->GetX2(), line->GetY2()}), (TPoint{160, 60}));
  EXPECT_EQ(line->GetEndMaster(), line);
  line->MoveBy({5, 5});
  EXPECT_EQ((TPoint{line->GetX2(), line->GetY2()}), (TPoint{165, 65}));
}

TEST(LineObject, ClicksOnAnAttachedEndBelongToTheMaster) {
  LineScene scene;
  TpwObject* a = scene.Place({50, 50});  // covers 50..70
  TLineObj* line = scene.Line({0, 0}, {250, 50});
  line->SetMaster(a);
  const auto probe = [](Integer x, Integer y) { return TRect{x, y, x + 1, y + 1}; };
  // A probe inside the master's area belongs to the master, not the line. On the line, 2 units off
  // counts as a hit and 10 units off does not.
  EXPECT_FALSE(line->HitRect(probe(52, 50))) << "inside the node";
  EXPECT_TRUE(line->HitRect(probe(150, 52))) << "on the line, within half the tolerance";
  EXPECT_FALSE(line->HitRect(probe(150, 60)));
}

TEST(LineObject, RotateTurnsOnlyFreeEnds) {
  LineScene scene;
  TpwObject* a = scene.Place({50, 50});
  TLineObj* line = scene.Line({100, 0}, {200, 0});
  // Free ends turn about (0, 0) by π/2: (100, 0) → (0, 100). Once attached, the start stays at its
  // master (50, 50), and only the end turns, (0, 200) → (−200, 0).
  line->Rotate({0, 0}, pi / 2);
  EXPECT_EQ((TPoint{line->GetX(), line->GetY()}), (TPoint{0, 100}));
  EXPECT_EQ((TPoint{line->GetX2(), line->GetY2()}), (TPoint{0, 200}));
  line->SetMaster(a);
  line->Rotate({0, 0}, pi / 2);
  EXPECT_EQ((TPoint{line->GetX(), line->GetY()}), (TPoint{50, 50}));
  EXPECT_EQ((TPoint{line->GetX2(), line->GetY2()}), (TPoint{-200, 0}));
}

TEST(LineObject, RecordsHoldTheEndPointOrTheEndMasterLink) {
  LineScene scene;
  ASSERT_EQ(scene.lines->ToolID(), 3);
  TLineObj* line = scene.Line({1, 2}, {0x01020304, -2});
  TMemoryStream free;
  line->ReadWrite(&free, smSave);
  // A record is 24 bytes. Its last eight hold the end point as two 32-bit little-endian integers,
  // here 0x01020304 and −2.
  const std::vector<Byte> bytes = free.Bytes();
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(std::vector<Byte>(bytes.begin() + 16, bytes.end()), (std::vector<Byte>{4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}));

  TpwObject* a = scene.Place({50, 50});
  TpwObject* b = scene.Place({150, 50});
  b->SetID(7);
  line->SetMaster(a);
  line->SetEndMaster(b);
  TMemoryStream attached;
  line->ReadWrite(&attached, smSave);
  const std::vector<Byte> linked = attached.Bytes();
  // Attached, byte 4 holds the flags with both attachment bits. The end-point field holds the end
  // master's link instead: the value 2, also the first field of the paste entries below, then ID
  // 7, then zero padding.
  ASSERT_EQ(linked.size(), 24u);
  EXPECT_EQ(linked[4], ofVisible | ofStartAttached | ofEndAttached);
  EXPECT_EQ(std::vector<Byte>(linked.begin() + 16, linked.end()), (std::vector<Byte>{2, 0, 7, 0, 0, 0, 0, 0}));

  // Read back and linked, in both reading modes.
  FormatVersion current(CurrentFileFormat);
  for (Byte mode : {smLoad, smPaste}) {
    auto* copy = static_cast<TLineObj*>(scene.lines->NewObject());
    // Reading starts past the first two bytes and must consume the rest of the record exactly.
    attached.SetPosition(2);
    TRecordList map(sizeof(TPasteEntry));
    PasteMap = &map;
    copy->ReadWrite(&attached, mode);
    EXPECT_EQ(attached.Remaining(), 0);
    EXPECT_TRUE(copy->HasFlag(ofLinkPending));
    // In paste mode PasteMap is filled between reading and linking, mapping each stored number to
    // an object ID; here both map to the same ID.
    if (mode == smPaste) {
      const TPasteEntry entries[] = {{2, a->ID(), a->ID()}, {2, 7, 7}};
      for (const TPasteEntry& e : entries) map.Add(&e);
    }
    // The link pass resolves the pending masters and clears ofLinkPending. PasteMap is global and
    // is cleared before the assertions.
    copy->ReadWrite(nullptr, mode == smLoad ? smLink : smLinkPaste);
    PasteMap = nullptr;
    EXPECT_EQ(copy->Master(), a) << int(mode);
    EXPECT_EQ(copy->EndMaster(), b) << int(mode);
    EXPECT_FALSE(copy->HasFlag(ofLinkPending | ofDeleted));
    // The copy was never inserted into the document, so the test deletes it.
    delete copy;
  }
}

TEST(LineObject, AnEndLinkThatFindsNoMasterLeavesTheEndUnattachedAndSavesItUnchanged) {
  LineScene scene;
  TLineObj* line = scene.Line({1, 2}, {3, 4});
  TpwObject* a = scene.Place({50, 50});
  line->SetEndMaster(a);
  TMemoryStream s;
  line->ReadWrite(&s, smSave);
  std::vector<Byte> bytes = s.Bytes();
  // Byte 18 is the low byte of the end master's ID, where 7 sat in the linked record above.
  bytes[18] = 0x99;  // an end master number no object has
  FormatVersion current(CurrentFileFormat);
  TMemoryStream damaged;
  damaged.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  damaged.SetPosition(2);
  auto* copy = static_cast<TLineObj*>(scene.lines->NewObject());
  copy->ReadWrite(&damaged, smLoad);
  // Linking finds no object, so the end stays unattached, and GetEndMaster falls back to the line
  // itself.
  copy->ReadWrite(nullptr, smLink);
  EXPECT_EQ(copy->EndMaster(), nullptr);
  EXPECT_EQ(copy->GetEndMaster(), copy);
  (void)copy->GetX2();
  TMemoryStream again;
  // Saving again writes back the unresolved stored number, so the bytes match the altered record.
  copy->ReadWrite(&again, smSave);
  EXPECT_EQ(again.Bytes(), bytes) << "the stored reference is kept";

  // A record cut inside the end point raises the read error.
  TMemoryStream cut;
  // Twenty bytes end halfway through the end-point field, which occupies bytes 16 to 23.
  cut.WriteBuffer(bytes.data(), 20);
  cut.SetPosition(2);
  EXPECT_THROW(copy->ReadWrite(&cut, smLoad), EReadError);
  delete copy;
}

}  // namespace
