#include "tools/mark_move.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/data_module.h"
#include "document/drawing_file.h"
#include "objects/line_object.h"
#include "objects/object_records.h"
#include "objects/point_object.h"
#include "objects/scene.h"
#include "platform/core/system.h"
#include "platform/ui/input.h"
#include "tools/line_creators.h"

namespace {

// The scene's box with a select tool as its active default tool, nodes (red, 20 × 20) that get a
// tag (blue, 10 × 10) as their slave, and a lime creator for objects above the nodes.
class MarkMoveTest : public testing::Test {
protected:
  MarkMoveTest() {
    tags = new TpwPoints(scene.form.get());
    tags->SetDrawForm(scene.box);
    tags->PtGenerator()->SetWidth(10);
    tags->PtGenerator()->SetHeight(10);
    tags->Generator()->Brush()->SetColor(clBlue);
    scene.points->SetSlaveObject(tags);
    upper = new TpwPoints(scene.form.get());
    upper->SetDrawForm(scene.box);
    upper->Generator()->Brush()->SetColor(clLime);
    upper->Generator()->SetZOrder(1);
    tool = new TMarkMove(scene.form.get());
    tool->SetDrawForm(scene.box);
    tool->BoxLoaded();
    previousTicks = SetTickSource([this] { return now; });
  }
  ~MarkMoveTest() override { SetTickSource(previousTicks); }

  HWND Box() const { return scene.box->Handle(); }
  void Move(TPoint p, WPARAM keys = 0) { scene.Move(p, keys); }
  void Press(TPoint p, WPARAM keys = 0) { scene.Press(p, keys); }
  void Release(TPoint p) { scene.Release(p); }
  // The first move, still over the object, starts the drag; the second moves all the way.
  void Drag(TPoint from, TPoint to) {
    Press(from);
    Move({from.X + 1, from.Y + 1}, MK_LBUTTON);
    Move(to, MK_LBUTTON);
    Release(to);
    scene.Paint();
  }
  static TPoint At(TpwObject* obj) { return {obj->GetX(), obj->GetY()}; }
  Integer PixelsUnlikeAFreshPaint() { return scene.PixelsUnlikeAFreshPaint(); }

  Scene scene;
  TpwPoints* tags = nullptr;
  TpwPoints* upper = nullptr;
  TMarkMove* tool = nullptr;
  LongWord now = 1000;
  TTickSource previousTicks;
};

TEST_F(MarkMoveTest, HoverFindsTheTopMostObjectAndWithCtrlTheBottomMost) {
  scene.points->SetSlaveObject(nullptr);
  upper->Generator()->SetZOrder(0);
  TpwObject* node = scene.Place({50, 50});
  TpwObject* above = scene.Place({60, 60}, upper);
  ASSERT_EQ(scene.box->ActiveTool(), tool);
  Move({65, 65});
  EXPECT_EQ(scene.box->FoundObject(), above);
  Move({65, 65}, MK_CONTROL);
  EXPECT_EQ(scene.box->FoundObject(), node);
  Move({300, 250});
  EXPECT_EQ(scene.box->FoundObject(), nullptr);
}

TEST_F(MarkMoveTest, ClickMarksOneWithHandlesShiftClickAddsPlainMarksDoubleClickUnmarks) {
  TpwObject* a = scene.Place({50, 50});
  TpwObject* b = scene.Place({150, 50});
  std::vector<std::string> events;
  tool->OnObjectClick = [&](TpwObject* obj) { events.push_back(obj == a ? "click a" : "click b"); };
  tool->OnObjectDblClick = [&](TpwObject* obj) {
    events.push_back(std::string(obj == b ? "double b" : "double a") + " with " +
                     std::to_string(scene.module->SelectedList()->Count()) + " selected");
  };
  Press({55, 55});
  Release({55, 55});
  EXPECT_TRUE(a->HasFlag(ofMarked));
  EXPECT_TRUE(a->HasFlag(ofHandles));

  Press({155, 55}, MK_SHIFT);
  Release({155, 55});
  EXPECT_EQ(scene.module->SelectedList()->Count(), 2);
  for (TpwObject* obj : {a, b}) {
    EXPECT_TRUE(obj->HasFlag(ofMarked));
    EXPECT_FALSE(obj->HasFlag(ofHandles)) << "two marks, no handles";
  }

  InjectMouseDoubleClick(Box(), TInjectedButton::Left, {155, 55});
  Release({155, 55});
  // The second press of a double click reports the double click instead of a click.
  EXPECT_EQ(events, (std::vector<std::string>{"click a", "click b", "double b with 0 selected"}));
  EXPECT_EQ(scene.module->SelectedList()->Count(), 0);
}

TEST_F(MarkMoveTest, DragMovesTheSelectionAndItsFollowersAndLeavesNoResidue) {
  TpwObject* node = scene.Place({50, 50});
  TpwObject* tag = scene.module->GetObject(scene.module->GetObjectCount() - 1, 0);
  ASSERT_TRUE(tag->HasFlag(ofSlave));
  const TPoint nodeStart = At(node), tagStart = At(tag);
  std::vector<std::string> moves;
  tool->OnObjectStartMove = [&](TObject*, TShiftState, Integer, Integer) { moves.push_back("start"); };
  tool->OnObjectEndMove = [&](TObject*, TShiftState, Integer X, Integer Y) {
    moves.push_back("end at " + std::to_string(X) + "," + std::to_string(Y));
  };
  Drag({55, 55}, {95, 75});
  EXPECT_EQ(At(node), (TPoint{nodeStart.X + 40, nodeStart.Y + 20}));
  EXPECT_EQ(At(tag), (TPoint{tagStart.X + 40, tagStart.Y + 20}));
  EXPECT_EQ(moves, (std::vector<std::string>{"start", "end at 95,75"}));
  EXPECT_FALSE(tag->IsSelected()) << "the follower was selected only for the move";
  EXPECT_TRUE(node->HasFlag(ofMarked));
  EXPECT_EQ(scene.At(95, 75), RedPixel);
  EXPECT_EQ(PixelsUnlikeAFreshPaint(), 0);

  // A press on a marked object drags at once, and the image stays clean again.
  Drag({95, 75}, {45, 145});
  EXPECT_EQ(At(node), (TPoint{nodeStart.X - 10, nodeStart.Y + 90}));
  EXPECT_EQ(PixelsUnlikeAFreshPaint(), 0);
}

// Whatever takes a body while a drag is under way (an undo step, a copy, a save) gets the
// objects as they rest: shown, and not carried by their masters.
TEST_F(MarkMoveTest, RecordsWrittenDuringADragHoldTheObjectsAsTheyRest) {
  TpwObject* node = scene.Place({50, 50});
  TpwObject* tag = scene.module->GetObject(scene.module->GetObjectCount() - 1, 0);
  auto storedFlags = [](TpwObject* obj, Byte Mode) {
    TMemoryStream record;
    obj->ReadWrite(&record, Mode);
    record.SetPosition(4);  // behind the tool ID and the number
    return record.ReadWord();
  };
  const Word nodeAtRest = storedFlags(node, smSave);
  const Word tagAtRest = storedFlags(tag, smSave);
  ASSERT_TRUE(nodeAtRest & ofVisible);
  Press({55, 55});
  Move({56, 56}, MK_LBUTTON);
  Move({80, 70}, MK_LBUTTON);
  ASSERT_TRUE(tool->HasState(tsMoving));
  ASSERT_FALSE(node->IsShown()) << "the drag hides the pictures";
  ASSERT_TRUE(tag->HasFlag(ofMovesWithMaster));
  for (Byte mode : {smSave, smCopy}) {
    EXPECT_EQ(storedFlags(node, mode), nodeAtRest) << int(mode);
    EXPECT_EQ(storedFlags(tag, mode), tagAtRest) << int(mode);
  }
  // A record that says otherwise (an older program saved in the middle of a drag) is read at rest.
  TMemoryStream carried;
  tag->ReadWrite(&carried, smSave);
  carried.SetPosition(4);
  carried.WriteWord(static_cast<Word>(tagAtRest | ofMovesWithMaster | ofMoveHidden));
  carried.SetPosition(2);
  ResetFileHeader();
  TpwObject* read = tags->NewObject();
  read->ReadWrite(&carried, smLoad);
  EXPECT_EQ(read->Flags() & ofDragState, 0);
  delete read;
  Release({80, 70});
  EXPECT_TRUE(node->IsShown() && tag->IsShown());
  EXPECT_EQ(node->Flags() & ofDragState, 0);
  EXPECT_EQ(tag->Flags() & ofDragState, 0);
}

// The rotation grip of a single marked object turns it instead of moving it.
TEST_F(MarkMoveTest, DraggingTheRotationGripTurnsTheObject) {
  scene.points->SetSlaveObject(nullptr);
  scene.points->Generator()->SetOptions({goRotation});
  scene.points->Generator()->SetShape(stCircle);  // the grip sits at the middle of the right side
  auto* node = dynamic_cast<TPointObj*>(scene.Place({100, 100}));
  Press({105, 105});
  Release({105, 105});
  ASSERT_TRUE(node->HasFlag(ofHandles));
  TPoint grip;
  node->RotationHandle(grip);
  grip = {node->GetLeft() + grip.X, node->GetTop() + grip.Y};
  Move(grip);
  EXPECT_EQ(scene.box->Cursor(), crRotate) << "the grip shows the rotation cursor";
  // The grip turns about the hotspot (the top-left corner here) as if it lay on the turned x axis
  // at the object's width: moved left by that width it points straight down, a quarter turn.
  InjectMousePress(Box(), TInjectedButton::Left, grip);
  const TPoint target{grip.X - 20, grip.Y + 20};
  Move(target, MK_LBUTTON);
  Release(target);
  scene.Paint();
  EXPECT_EQ(node->GetAngleRaw(), 1571);
  EXPECT_EQ((TPoint{node->GetX(), node->GetY()}), (TPoint{100, 100})) << "turned, not moved";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(), 0);
}

TEST_F(MarkMoveTest, GridCaptureMovesInWholeIncrements) {
  scene.points->SetSlaveObject(nullptr);
  TpwObject* node = scene.Place({53, 47});
  scene.box->Grid()->SetIncHorz(20);
  scene.box->Grid()->SetIncVert(20);
  scene.box->Grid()->SetCapture(true);
  Drag({60, 55}, {87, 68});  // 27 and 13 units: one increment each way
  EXPECT_EQ(At(node), (TPoint{73, 67}));
}

namespace {

// A drawing with a node near each end of the coordinate range, seen as far out as the box goes,
// scrolling at its edges and with the wheel.
void ShowWholeRange(Scene& S) {
  S.points->SetSlaveObject(nullptr);
  S.box->SetNavigation(true);
  S.box->SetAutoScroll(true);
  S.box->SetZoom(1e-6);
  S.Place({-MaxInt + 1000, 0});
  S.Place({MaxInt - 1000, 0});
}

}  // namespace

// A drawing from a file may reach from one end of the coordinate range to the other. Dragging a
// node while the wheel scrolls the view to the far right and then to the far left takes a step
// longer than 32 bits hold: it wraps as the node's position does, so the node stays under the
// mouse.
TEST_F(MarkMoveTest, ADragWhileTheWheelScrollsAcrossTheWholeRangeKeepsTheNodeUnderTheMouse) {
  ShowWholeRange(scene);
  const TPoint grab{100, 100};
  TpwObject* node = scene.Place(scene.box->ClientToWorldPoint(grab));
  Press(grab);
  Move(grab, MK_LBUTTON);  // a pixel further would leave the node at this scale
  ASSERT_TRUE(tool->HasState(tsMoving));
  scene.ScrollSidewaysToTheEnd(true);
  Move({300, 100}, MK_LBUTTON);
  EXPECT_EQ(At(node), scene.box->ClientToWorldPoint({300, 100})) << "at the right end";
  scene.ScrollSidewaysToTheEnd(false);
  Move(grab, MK_LBUTTON);
  Release(grab);
  const TPoint mouse = scene.box->ClientToWorldPoint(grab);
  ASSERT_LT(mouse.X, -MaxInt / 2) << "the view is at the left end";
  EXPECT_EQ(At(node), mouse) << "carried back to the left";
}

// With the grid caught, a point clicked at the end of the coordinate range snaps to the grid line
// nearest to it inside the range, not to one beyond the end that would wrap to the other side.
TEST_F(MarkMoveTest, GridCaptureAtTheEndOfTheRangeStaysInside) {
  ShowWholeRange(scene);
  scene.box->Grid()->SetIncHorz(10);
  scene.box->Grid()->SetIncVert(10);
  scene.box->Grid()->SetCapture(true);
  scene.ScrollSidewaysToTheEnd(true);
  ASSERT_EQ(scene.box->ClientToWorldPoint({390, 100}).X, MaxInt);
  scene.points->Activate(nullptr);
  scene.Click({390, 100});
  TpwObject* made = nullptr;
  scene.module->ForEachObject(nullptr, [&](TpwObject* obj, void*) { made = obj; });
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetX(), MaxInt);
  EXPECT_EQ(made->GetY() % 10, 0);
}

TEST_F(MarkMoveTest, DelayHoldsTheDragUntilItHasPassed) {
  scene.points->SetSlaveObject(nullptr);
  TpwObject* node = scene.Place({50, 50});
  tool->SetDelay(500);
  Press({55, 55});
  now += 200;
  Move({60, 60}, MK_LBUTTON);
  Move({80, 80}, MK_LBUTTON);
  Release({80, 80});
  EXPECT_EQ(At(node), (TPoint{50, 50})) << "only a click";

  Press({300, 250});  // unmark
  Release({300, 250});
  Press({55, 55});
  now += 600;
  Move({60, 60}, MK_LBUTTON);  // starts the drag
  Move({80, 80}, MK_LBUTTON);  // the first step: all the way from the press
  Release({80, 80});
  EXPECT_EQ(At(node), (TPoint{75, 75}));
}

TEST_F(MarkMoveTest, MoveBackupHoldsOneRecordPerMovedObjectAndTheChangedRect) {
  scene.module->SetUndoFunction(TUndo{unMove});
  TpwObject* node = scene.Place({50, 50});
  Drag({55, 55}, {75, 60});
  TpwObject* tag = scene.module->GetObject(scene.module->GetObjectCount() - 1, 0);
  auto recordSize = [](TpwObject* obj) {
    TMemoryStream record;
    obj->ReadWrite(&record, smSave);
    return record.Size();
  };
  TMemoryStream* backup = scene.module->BackupStream();
  ASSERT_EQ(backup->Size(), recordSize(node) + recordSize(tag) + 16);
  // The first record is the node where the move began.
  backup->SetPosition(0);
  EXPECT_EQ(backup->ReadWord(), static_cast<Word>(scene.points->ToolID()));
  TpwObject* before = scene.points->NewObject();
  before->ReadWrite(backup, smLoad);
  EXPECT_EQ(At(before), (TPoint{50, 50}));
  EXPECT_EQ(At(node), (TPoint{70, 55}));
  delete before;
}

TEST_F(MarkMoveTest, RightClickUnselectsAndReturnsToTheDefaultTool) {
  TpwObject* node = scene.Place({50, 50});
  Press({55, 55});
  Release({55, 55});
  ASSERT_TRUE(node->IsSelected());
  scene.points->Activate(nullptr);
  ASSERT_EQ(scene.box->ActiveTool(), scene.points);
  InjectMousePress(Box(), TInjectedButton::Right, {200, 200});
  InjectMouseRelease(Box(), TInjectedButton::Right, {200, 200});
  EXPECT_EQ(scene.box->ActiveTool(), tool);
  EXPECT_FALSE(node->IsSelected()) << "the select tool unselects when it is terminated";

  TpwObject* clicked = node;
  tool->OnObjectClickR = [&](TpwObject* obj) { clicked = obj; };
  Move({200, 200});
  InjectMousePress(Box(), TInjectedButton::Right, {200, 200});
  EXPECT_EQ(clicked, nullptr) << "the right click reports what lies under the mouse: nothing";
}

// FindLines widens the reach of lines while the drawing stands: the search for the object under
// the mouse, which asks the object index, must see it at once.
TEST_F(MarkMoveTest, AWiderFindLinesReachesLinesAtOnce) {
  struct TToleranceKept {
    Integer Before;
    TMarkMove* Tool;
    ~TToleranceKept() { Tool->SetFindLines(Before); }
  } kept{tool->FindLines(), tool};
  // Nodes along the bottom spread the index over cells much smaller than the new reach.
  for (Integer x = 0; x < 400; x += 40) scene.Place({x, 260});
  auto* lines = new TCustomLines(scene.form.get());
  lines->SetDrawForm(scene.box);
  auto* line = static_cast<TLineObj*>(lines->NewObject());
  line->SetPosition({100, 100});
  line->SetEndPoint({200, 100});
  lines->InsertObject(line);
  scene.Paint();
  tool->SetFindLines(8);
  Move({150, 101});
  ASSERT_EQ(scene.box->FoundObject(), line);
  Move({150, 160});
  ASSERT_EQ(scene.box->FoundObject(), nullptr) << "60 units off, beyond the reach of 8";
  tool->SetFindLines(160);
  scene.Click({150, 161});
  EXPECT_EQ(scene.box->FoundObject(), line) << "within half the reach of 160";
  EXPECT_TRUE(line->IsSelected());
}

}  // namespace
