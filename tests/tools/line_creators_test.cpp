/*
 * Exercises line creators: TLineDepends pipes that attach their ends to nodes of a master point
 * creator, and plain TCustomLines with free ends. LineCreatorsTest builds nodes that carry slave
 * tags, pipes whose master is the node creator, and a default select tool. Its tests drive clicks,
 * moves and right clicks through Scene and read the results from the data module by creator or by
 * class. PlainLinesTest records each band extent reported through OnDynaShapeMove. The tests cover
 * chains, reuse of nodes under the pointer, dragging, deletion and freeing of masters, save and
 * load, paste, ortho and grid snapping, and scrolling while a band is drawn.
 */
#include "tools/line_creators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "document/data_module.h"
#include "objects/line_object.h"
#include "objects/scene.h"
#include "platform/ui/scripted_dialogs.h"
#include "surface/box_clipboard.h"
#include "tools/mark_move.h"

namespace {

// Nodes (red, 20 × 20, centred on their point) that get a tag (blue, 10 × 10) as their slave,
// pipes between them, and a select tool as the default tool.
class LineCreatorsTest : public testing::Test {
protected:
  LineCreatorsTest() {
    // A hotspot of (10, 10) on the 20 × 20 node puts the node's point at its centre, so a node at
    // (50, 50) covers 40 to 60 on each axis.
    scene.points->PtGenerator()->SetHotspotX(10);
    scene.points->PtGenerator()->SetHotspotY(10);
    tags = new TpwPoints(scene.form.get());
    tags->SetDrawForm(scene.box);
    tags->PtGenerator()->SetWidth(10);
    tags->PtGenerator()->SetHeight(10);
    tags->Generator()->Brush()->SetColor(clBlue);
    // Each node placed by scene.points gets a tag from this creator.
    scene.points->SetSlaveObject(tags);
    pipes = new TLineDepends(scene.form.get());
    pipes->SetDrawForm(scene.box);
    // Pipes find and make their end nodes through this master creator; without one they refuse to
    // activate, as a test below shows.
    pipes->SetMasterObject(scene.points);
    // With PolyShape on, each click after the first ends one segment and starts the next from the
    // same node.
    pipes->SetPolyShape(true);
    pipes->Generator()->Pen()->SetWidth(3);
    select = new TMarkMove(scene.form.get());
    select->SetDrawForm(scene.box);
    // As the default tool, select becomes active again once a line tool is left by a second right
    // click.
    select->SetOptions({toDefaultTool});
    select->BoxLoaded();
  }

  // Collects every line object in the order the module visits them; the tests index this as
  // creation order.
  std::vector<TLineObj*> Lines() {
    std::vector<TLineObj*> lines;
    scene.module->ForEachObject(nullptr, [&](TpwObject* obj, void*) {
      if (auto* line = dynamic_cast<TLineObj*>(obj)) lines.push_back(line);
    });
    return lines;
  }
  // Returns the objects whose Creator is the given creator, in module order.
  std::vector<TpwObject*> Made(TpwCreator* creator) {
    std::vector<TpwObject*> made;
    scene.module->ForEachObject(nullptr, [&](TpwObject* obj, void*) {
      if (obj->Creator() == creator) made.push_back(obj);
    });
    return made;
  }
  static TPoint At(TpwObject* obj) { return {obj->GetX(), obj->GetY()}; }

  Scene scene;
  TpwPoints* tags = nullptr;
  TLineDepends* pipes = nullptr;
  TMarkMove* select = nullptr;
};

TEST_F(LineCreatorsTest, ClicksDrawAChainOfAttachedNumberedPipesUntilTwoRightClicks) {
  pipes->Activate(nullptr);
  scene.Click({50, 50});
  // The first click makes a node and starts a band from it.
  EXPECT_TRUE(pipes->HasState(tsDrawing));
  scene.Move({120, 60});
  scene.Click({150, 50});
  scene.Move({150, 120});
  scene.Click({150, 150});
  // The first right click ends the chain without adding a segment to (200, 200); the second hands
  // the box back to the default tool.
  scene.RightClick({200, 200});
  EXPECT_FALSE(pipes->HasState(tsDrawing | tsCaptured));
  EXPECT_EQ(scene.box->ActiveTool(), pipes) << "the first right click only stops the chain";
  scene.RightClick({200, 200});
  EXPECT_EQ(scene.box->ActiveTool(), select);

  const std::vector<TpwObject*> nodes = Made(scene.points);
  const std::vector<TLineObj*> lines = Lines();
  ASSERT_EQ(nodes.size(), 3u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Made(tags).size(), 3u) << "every node has its tag";
  EXPECT_EQ(At(nodes[0]), (TPoint{50, 50}));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(lines[i]->HasFlag(ofStartAttached | ofEndAttached));
    // Checks each flag on its own, so the test holds whatever HasFlag does with a two-flag mask.
    EXPECT_TRUE(lines[i]->HasFlag(ofStartAttached) && lines[i]->HasFlag(ofEndAttached));
    // Pipe i runs from node i to node i + 1, starting exactly on node i's point and ending on node
    // i + 1's point.
    EXPECT_EQ(lines[i]->Master(), nodes[i]);
    EXPECT_EQ(lines[i]->EndMaster(), nodes[i + 1]);
    EXPECT_EQ(At(lines[i]), At(nodes[i]));
    EXPECT_EQ((TPoint{lines[i]->GetX2(), lines[i]->GetY2()}), At(nodes[i + 1]));
  }
  EXPECT_NE(lines[0]->ID(), 0);
  EXPECT_NE(lines[0]->ID(), lines[1]->ID());
  // The screen must match a full repaint, so the band's last image was erased.
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0) << "no trace of the rubber band";
}

TEST_F(LineCreatorsTest, ClicksOnExistingNodesReuseThemAndTwoOnOneMakeAZeroLengthPipe) {
  // Place makes each node with its tag before the pipe tool is activated.
  TpwObject* a = scene.Place({50, 50});
  TpwObject* b = scene.Place({250, 150});
  pipes->SetPolyShape(false);
  pipes->Activate(nullptr);
  scene.Click({55, 45});  // inside node a, off its point
  scene.Move({200, 120});
  // (245, 155) lies inside b, which covers 240 to 260 on each axis, so b becomes the end.
  scene.Click({245, 155});
  ASSERT_EQ(Lines().size(), 1u);
  TLineObj* line = Lines()[0];
  EXPECT_EQ(line->Master(), a);
  EXPECT_EQ(line->EndMaster(), b);
  EXPECT_EQ(At(line), (TPoint{50, 50})) << "the line meets the node's point exactly";
  EXPECT_EQ(Made(scene.points).size(), 2u) << "no new nodes";
  EXPECT_FALSE(pipes->HasState(tsDrawing)) << "without PolyShape one segment ends the drawing";

  // Both clicks fall inside b, so the pipe starts and ends on b: a loop with zero width and
  // height.
  scene.Click({245, 145});
  scene.Click({255, 155});
  ASSERT_EQ(Lines().size(), 2u);
  TLineObj* loop = Lines()[1];
  EXPECT_EQ(loop->Master(), b);
  EXPECT_EQ(loop->EndMaster(), b);
  EXPECT_EQ(loop->GetWidth(), 0);
  EXPECT_EQ(loop->GetHeight(), 0);
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);

  // A handler that accepts nothing finds no node: each click places a new one.
  pipes->OnObjectFound = [](TpwObject*, bool&) {};
  // The handler leaves the flag untouched, so neither click counts as a hit and two more nodes are
  // made, four in all.
  scene.Click({55, 45});
  scene.Click({245, 155});
  EXPECT_EQ(Made(scene.points).size(), 4u);
}

TEST_F(LineCreatorsTest, ADoubleClickContinuesTheChain) {
  pipes->Activate(nullptr);
  scene.Click({50, 50});
  scene.Move({100, 50});
  // Press, release and a double click at (150, 50) end the segment there; the chain must go on
  // without a zero-length segment.
  scene.Press({150, 50});
  scene.Release({150, 50});
  InjectMouseDoubleClick(scene.box->Handle(), TInjectedButton::Left, {150, 50});
  scene.Release({150, 50});
  EXPECT_TRUE(pipes->HasState(tsDrawing));
  scene.Move({150, 100});
  scene.Click({150, 150});
  scene.RightClick({150, 150});
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Made(scene.points).size(), 3u);
  // A width plus height above zero rules out a degenerate pipe made by the double click.
  for (TLineObj* line : Lines()) EXPECT_GT(line->GetWidth() + line->GetHeight(), 0);
}

TEST_F(LineCreatorsTest, DraggingANodeBringsItsPipesAlongWithoutResidue) {
  pipes->Activate(nullptr);
  // Builds nodes at (50, 50), (150, 50) and (150, 150) joined by two pipes; the two right clicks
  // then return to select.
  for (TPoint p : {TPoint{50, 50}, TPoint{150, 50}, TPoint{150, 150}}) scene.Click(p);
  scene.RightClick({300, 250});
  scene.RightClick({300, 250});
  ASSERT_EQ(scene.box->ActiveTool(), select);
  const std::vector<TpwObject*> nodes = Made(scene.points);
  // Pressing at (152, 52) grabs node 1; the move to (212, 82) shifts it by (60, 30), so its point
  // goes from (150, 50) to (210, 80).
  scene.Press({152, 52});
  scene.Move({153, 53}, MK_LBUTTON);
  scene.Move({212, 82}, MK_LBUTTON);
  scene.Release({212, 82});
  scene.Paint();
  EXPECT_EQ(At(nodes[1]), (TPoint{210, 80}));
  for (TLineObj* line : Lines()) EXPECT_FALSE(line->IsSelected()) << "pipes follow only for the drag";
  // Pipe 0 ends on the moved node and pipe 1 starts on it.
  EXPECT_EQ((TPoint{Lines()[0]->GetX2(), Lines()[0]->GetY2()}), (TPoint{210, 80}));
  EXPECT_EQ(At(Lines()[1]), (TPoint{210, 80}));
  // The pipe from (50, 50) now runs to (210, 80): a pixel on its middle is drawn.
  EXPECT_NE(scene.At(130, 65), WhitePixel);
  // (100, 50) lay on the first pipe before the drag and is off its new path.
  EXPECT_EQ(scene.At(100, 50), WhitePixel) << "the old pipe is gone";
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);
}

TEST_F(LineCreatorsTest, DeletingANodeKeepsItWhileAnUnselectedPipeHoldsItAndAPipeLeavesItsNodes) {
  // One pipe between nodes at (50, 50) and (150, 50), then back to select.
  pipes->Activate(nullptr);
  scene.Click({50, 50});
  scene.Click({150, 50});
  scene.RightClick({300, 250});
  scene.RightClick({300, 250});
  TpwObject* a = Made(scene.points)[0];
  TLineObj* line = Lines()[0];
  scene.module->SelectObject(a);
  // a holds the unselected pipe, so deleting the selection keeps a and only unselects it.
  scene.module->DeleteSelected();
  ASSERT_EQ(Made(scene.points).size(), 2u) << "the node stays";
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(line->Master(), a);

  scene.module->SelectObject(line);
  // Deleting the pipe alone removes no node and no tag.
  scene.module->DeleteSelected();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Made(scene.points).size(), 2u) << "the nodes stay";
  EXPECT_EQ(Made(tags).size(), 2u);
}

TEST_F(LineCreatorsTest, AttachedPipesSaveAndLoadToTheSameBytesAndAttachments) {
  pipes->Activate(nullptr);
  // Three nodes and two pipes; a single right click ends the chain but leaves the pipe tool
  // active.
  for (TPoint p : {TPoint{50, 50}, TPoint{150, 50}, TPoint{150, 150}}) scene.Click(p);
  scene.RightClick({300, 250});
  FormatVersion current(CurrentFileFormat);
  TMemoryStream first;
  scene.module->SaveToStream(first);
  const std::vector<Byte> bytes = first.Bytes();

  auto load = [&](const std::vector<Byte>& body) {
    TMemoryStream stream;
    // Writes the bytes and rewinds to position 0 so LoadFromStream reads from the start; the
    // repaint then draws the loaded objects.
    stream.WriteBuffer(body.data(), static_cast<Int64>(body.size()));
    stream.SetPosition(0);
    scene.module->LoadFromStream(stream);
    scene.box->Invalidate();
    scene.Paint();
  };
  load(bytes);
  std::vector<TpwObject*> nodes = Made(scene.points);
  ASSERT_EQ(Lines().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Lines()[i]->Master(), nodes[i]);
    EXPECT_EQ(Lines()[i]->EndMaster(), nodes[i + 1]);
  }
  TMemoryStream second;
  scene.module->SaveToStream(second);
  // A save after a load must reproduce the first save byte for byte.
  EXPECT_EQ(second.Bytes(), bytes);

  // The end of the first pipe names a node that does not exist: the pipe loads with that end
  // unattached, and saves the reference as it found it.
  std::vector<Byte> damaged = bytes;
  const TLineObj* line = Lines()[0];
  // Searches for the first pipe's record by its creator's tool number and its ID, each as a low
  // byte followed by a zero byte; this needs both to be below 256.
  const Byte head[] = {static_cast<Byte>(pipes->ToolID()), 0, static_cast<Byte>(line->ID()), 0};
  const auto at = std::search(damaged.begin(), damaged.end(), std::begin(head), std::end(head));
  ASSERT_NE(at, damaged.end());
  at[18] = 0x77;  // the end master's number
  load(damaged);
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines()[0]->EndMaster(), nullptr);
  EXPECT_NE(Lines()[0]->Master(), nullptr);
  TMemoryStream third;
  scene.module->SaveToStream(third);
  EXPECT_EQ(third.Bytes(), damaged);
}

// A slave that an application attaches a line to may go with its master while the line stays:
// the line lets go where the end stood instead of keeping a freed master.
TEST_F(LineCreatorsTest, ALineEndOnAnObjectThatGoesLetsGoWhereItStood) {
  // Place gives a its tag, the only tag in the scene so far.
  TpwObject* a = scene.Place({50, 50});
  TpwObject* tag = Made(tags)[0];
  TpwObject* b = scene.Place({250, 150});
  // The pipe is built by hand, starting on b and ending on a's tag rather than on a node.
  auto* line = dynamic_cast<TLineObj*>(pipes->NewObject());
  line->SetMaster(b);
  line->SetEndMaster(tag);
  pipes->InsertObject(line);
  // Records the end before the deletion; it must stay where the tag held it.
  const TPoint end{line->GetX2(), line->GetY2()};
  scene.module->SelectObject(a);
  // Deleting a removes its tag with it, while the unselected line stays.
  scene.module->DeleteSelected();
  ASSERT_EQ(Made(tags).size(), 1u) << "the tag went with its node";
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_FALSE(line->HasFlag(ofEndAttached));
  EXPECT_EQ((TPoint{line->GetX2(), line->GetY2()}), end);
  EXPECT_EQ(line->Master(), b);
  scene.box->Invalidate();
  scene.Paint();
}

// A kit user may free a node directly, outside the delete command: what hangs on it stays
// where it stands, free — its tag and the end of the pipe — and the pipe keeps its other node.
TEST_F(LineCreatorsTest, WhatHangsOnANodeFreedDirectlyStaysWhereItStoodFree) {
  TpwObject* a = scene.Place({50, 50});
  TpwObject* tag = Made(tags)[0];
  TpwObject* b = scene.Place({250, 150});
  auto* line = dynamic_cast<TLineObj*>(pipes->NewObject());
  line->SetMaster(a);
  line->SetEndMaster(b);
  pipes->InsertObject(line);
  const TPoint tagAt = At(tag);
  const TPoint start{line->GetX(), line->GetY()};
  const TPoint end{line->GetX2(), line->GetY2()};
  // Removing a from the module and deleting it skips DeleteSelected; the checks below expect this
  // alone to release a's tag and the pipe's start.
  scene.module->RemoveObject(a);
  delete a;
  // The tag is no longer a slave and has no master, but keeps its position.
  EXPECT_FALSE(tag->HasFlag(ofSlave));
  EXPECT_EQ(tag->Master(), nullptr);
  EXPECT_EQ(At(tag), tagAt);
  // Only the start lets go: both end points keep their coordinates and the end stays on b.
  EXPECT_FALSE(line->HasFlag(ofStartAttached));
  EXPECT_EQ(line->Master(), nullptr);
  EXPECT_EQ((TPoint{line->GetX(), line->GetY()}), start);
  EXPECT_EQ((TPoint{line->GetX2(), line->GetY2()}), end);
  EXPECT_EQ(line->EndMaster(), b);
  scene.box->Invalidate();
  scene.Paint();
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);
}

TEST_F(LineCreatorsTest, WithoutAMasterCreatorNothingActivatesAndAClassThatIsNoLineIsRefused) {
  ScriptedDialogs dialogs;
  // With no master creator, activation fails with an error, and CreateObjectAt fails again with
  // the same message: two dialogs in all.
  pipes->SetMasterObject(nullptr);
  pipes->Activate(nullptr);
  EXPECT_EQ(scene.box->ActiveTool(), select);
  EXPECT_EQ(pipes->CreateObjectAt({10, 10}), nullptr);
  ASSERT_EQ(dialogs.Messages.size(), 2u);
  for (const auto& message : dialogs.Messages) {
    EXPECT_EQ(message.Text, WrongMasterObjectText);
    EXPECT_EQ(message.Type, mtError);
  }

  pipes->SetMasterObject(scene.points);
  // A handler that answers the point class asks pipes to make an object that is not a line.
  pipes->OnObjectSetClass = [](TCapClass& Class) { Class = TPointObj::StaticClass(); };
  pipes->Activate(nullptr);
  scene.Click({50, 50});
  scene.Click({150, 50});
  // The refused class leaves no line, no drawing state and no band on screen, only an error
  // message.
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(dialogs.Messages.back().Text, WrongClassText);
  EXPECT_FALSE(pipes->HasState(tsDrawing));
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);
}

// The application frees the node a band starts on, and makes another one, which the allocator
// may place where the freed one was: the next click must not draw a line from it.
TEST_F(LineCreatorsTest, ABandWhoseStartNodeWasFreedDrawsNoLineFromAnotherNode) {
  // Without a slave, the click makes only the node, so freeing it leaves no tag behind.
  scene.points->SetSlaveObject(nullptr);
  pipes->Activate(nullptr);
  scene.Click({50, 50});
  // The band's start node is the node made by the first click.
  TpwObject* start = pipes->StartObject();
  ASSERT_NE(start, nullptr);
  scene.module->RemoveObject(start);
  delete start;
  // Freeing the node clears the pipe creator's start reference.
  EXPECT_EQ(pipes->StartObject(), nullptr);
  TpwObject* other = scene.Place({250, 250});
  // The next check only means something when the allocator reuses the freed address, so otherwise
  // the test is skipped.
  if (other != start) GTEST_SKIP() << "the new node did not take the freed node's place in memory";
  EXPECT_EQ(pipes->StartObject(), nullptr) << "a new node at the same address is not the start";
  // With no start, the second click must draw no line and end the drawing.
  scene.Click({150, 50});
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(pipes->HasState(tsDrawing));
}

// A plain line creator: no master, free ends.
class PlainLinesTest : public testing::Test {
protected:
  PlainLinesTest() {
    lines = new TCustomLines(scene.form.get());
    lines->SetDrawForm(scene.box);
    // Records each extent reported while the band moves, the latest at the back.
    lines->OnDynaShapeMove = [this](TObject*, TShiftState, Integer X, Integer Y) { extents.push_back({X, Y}); };
    lines->Activate(nullptr);
  }
  std::vector<TLineObj*> Lines() {
    std::vector<TLineObj*> found;
    scene.module->ForEachObject(nullptr, [&](TpwObject* obj, void*) {
      if (auto* line = dynamic_cast<TLineObj*>(obj)) found.push_back(line);
    });
    return found;
  }
  // A line's start and end points, so both ends can be compared at once.
  static std::pair<TPoint, TPoint> Ends(TLineObj* line) {
    return {{line->GetX(), line->GetY()}, {line->GetX2(), line->GetY2()}};
  }

  Scene scene;
  TCustomLines* lines = nullptr;
  std::vector<TPoint> extents;
};

// A band started at the left end of a drawing that reaches across the whole coordinate range and
// pulled, while the wheel scrolls, to its right end is longer than 32 bits hold: its reported
// extent stops at the end of the range instead of wrapping to a leftward one.
TEST_F(PlainLinesTest, TheBandsExtentStopsAtTheEndOfTheRange) {
  // Navigation, auto scroll and the smallest zoom let the view travel across the whole coordinate
  // range.
  scene.box->SetNavigation(true);
  scene.box->SetAutoScroll(true);
  scene.box->SetZoom(1e-6);  // as far out as the box goes
  // Nodes near both ends of the 32-bit range stretch the drawing to about 2 × MaxInt wide.
  scene.Place({-MaxInt + 1000, 0});
  scene.Place({MaxInt - 1000, 0});
  scene.ScrollSidewaysToTheEnd(false);
  // The band starts near the left end of the range, at the world point under (100, 100).
  const TPoint start = scene.box->ClientToWorldPoint({100, 100});
  scene.Click({100, 100});
  scene.Move({120, 100});
  ASSERT_FALSE(extents.empty());
  // Here the difference fits in 32 bits, so the saturated subtraction equals the plain one.
  EXPECT_EQ(extents.back(), scene.box->ClientToWorldPoint({120, 100}).MinusSaturated(start)) << "exact where it fits";
  // From the left end to near the right end, the X distance is close to 2 × MaxInt, so it is
  // expected to clamp at MaxInt; Y does not change, so it stays 0.
  scene.ScrollSidewaysToTheEnd(true);
  scene.Move({300, 100});
  EXPECT_EQ(extents.back(), (TPoint{MaxInt, 0}));
}

TEST_F(PlainLinesTest, OrthoModeStraightensSegmentsAndGridCaptureComesFirst) {
  // Ortho mode keeps each segment horizontal or vertical, along whichever axis moved more, with a
  // tie going horizontal.
  lines->SetOrthoMode(true);
  lines->SetPolyShape(true);
  scene.Click({100, 100});
  scene.Move({140, 140});
  scene.Click({140, 140});  // on the diagonal: horizontal
  scene.Click({150, 200});  // nearer to vertical
  // From (140, 100), the click at (150, 200) moves 10 across and 100 down, so the band goes
  // straight down: extent (0, 100).
  EXPECT_EQ(extents.back(), (TPoint{0, 100})) << "the band is straightened too";
  scene.RightClick({0, 0});
  ASSERT_EQ(Lines().size(), 2u);
  // The tie at (140, 140) goes horizontal, so the first segment ends at (140, 100) and the second
  // starts there.
  EXPECT_EQ(Ends(Lines()[0]), std::make_pair(TPoint{100, 100}, TPoint{140, 100}));
  EXPECT_EQ(Ends(Lines()[1]), std::make_pair(TPoint{140, 100}, TPoint{140, 200}));

  // With a 20-unit grid, (203, 197) snaps to (200, 200) and (238, 262) to (240, 260); that snapped
  // segment is diagonal, so ortho mode is not applied after capture.
  scene.box->Grid()->SetIncHorz(20);
  scene.box->Grid()->SetIncVert(20);
  scene.box->Grid()->SetCapture(true);
  scene.Click({203, 197});
  scene.Click({238, 262});
  scene.RightClick({0, 0});
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Ends(Lines()[2]), std::make_pair(TPoint{200, 200}, TPoint{240, 260})) << "snapped, not straightened";
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);
}

TEST_F(PlainLinesTest, TheBandReportsItsExtentAndStartsAtNoughtAfterEachSegment) {
  lines->SetPolyShape(true);
  std::vector<std::string> events;
  lines->OnDynaShapeStart = [&](TObject*) { events.push_back("start"); };
  lines->OnDynaShapeEnd = [&](TObject*) { events.push_back("end"); };
  scene.Click({100, 100});
  // Extents are the pointer minus the band start: (130, 90) − (100, 100) = (30, −10).
  scene.Move({130, 90});
  EXPECT_EQ(extents.back(), (TPoint{30, -10}));
  // The second click ends the first segment at (150, 120) and starts the next band there, so a
  // move to that same point reports (0, 0).
  scene.Click({150, 120});
  scene.Move({150, 120});
  EXPECT_EQ(extents.back(), (TPoint{0, 0}));
  scene.RightClick({150, 120});
  // The first click starts a band, and the second ends it and starts the next; the right click
  // fires no end event and makes no line.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "end", "start"})) << "a right click ends no segment";
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(PlainLinesTest, BoxShapesSpanTheirClicksAndLeavingTheToolMidBandLeavesNothing) {
  // Box shapes draw the band as the rectangle between the start and the pointer.
  lines->Generator()->SetShape(stRectangle);
  lines->Generator()->Brush()->SetColor(clLime);
  scene.Click({100, 100});
  scene.Move({160, 140});
  // The band is the box the two clicks span.
  EXPECT_NE(scene.At(100, 120), WhitePixel);
  EXPECT_EQ(scene.At(130, 120), WhitePixel);
  scene.Click({160, 140});
  ASSERT_EQ(Lines().size(), 1u);
  scene.Paint();
  // Once made, the rectangle is filled with its lime brush.
  EXPECT_EQ(scene.At(130, 120), 0x00FF00u);

  scene.Click({200, 200});
  scene.Move({250, 250});
  // Activating another tool while a band from (200, 200) is open must end that drawing and erase
  // the band.
  auto* other = new TCustomLines(scene.form.get());
  other->SetDrawForm(scene.box);
  other->Activate(nullptr);
  EXPECT_FALSE(lines->HasState(tsDrawing));
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0) << "no band left behind";
}

TEST_F(PlainLinesTest, AnEdgeScrollStepCarriesTheBandToThePointer) {
  scene.Click({100, 100});
  scene.Move({390, 150});
  int steps = 0;
  const Integer origin = scene.box->ScaleSetting()->OriginX();
  // The step callback scrolls the view right once; the band's end is then carried to the pointer.
  lines->AutoScrollStep({395, 150}, [&] {
    ++steps;
    scene.box->ScrollRightStep();
  });
  EXPECT_EQ(steps, 1);
  // Scrolling right lowers OriginX.
  EXPECT_LT(scene.box->ScaleSetting()->OriginX(), origin) << "the view moved";
  EXPECT_EQ(lines->EndPoint(), (TPoint{395, 150}));
  // The extent (295, 50) is (395, 150) less the start (100, 100).
  EXPECT_EQ(extents.back(), (TPoint{295, 50}));
  scene.RightClick({200, 150});
  // Ending the band after the scroll must leave no trace of it.
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);
}

// More nodes than 16-bit numbers tell apart, in a chain of pipes: saved to a file and opened
// again, every pipe lies between the same two nodes as before.
TEST_F(LineCreatorsTest, AChainBeyondSixteenBitNumbersReopensWithEveryPipeOnItsOwnNodes) {
  // 70 000 nodes need numbers past 0xFFFF, beyond what 16 bits hold.
  constexpr int Count = 70'000;
  std::vector<TpwObject*> nodes;
  for (int i = 0; i < Count; ++i) {
    TpwObject* node = scene.points->NewObject();
    node->NewID();
    // 250 nodes per row, 40 apart: node i sits at ((i % 250) × 40, (i / 250) × 40), e.g. node 251
    // at (40, 40).
    node->SetPosition({(i % 250) * 40, (i / 250) * 40});
    scene.module->AddObject(node, 0);
    nodes.push_back(node);
  }
  for (int i = 0; i + 1 < Count; ++i) {
    auto* pipe = static_cast<TLineObj*>(pipes->NewObject());
    pipe->NewID();
    pipe->SetMaster(nodes[static_cast<std::size_t>(i)]);
    pipe->SetEndMaster(nodes[static_cast<std::size_t>(i) + 1]);
    scene.module->AddObject(pipe, 0);
  }
  const std::string path = testing::TempDir() + "wide_chain.drw";
  scene.module->SaveToFile(path);
  {
    std::ifstream in(path, std::ios::binary);
    char version[2] = {};
    in.read(version, 2);
    // The file's first two bytes, read as a little-endian 16-bit value, name the format written; a
    // chain this long must be saved in the wide-number format.
    EXPECT_EQ(static_cast<Byte>(version[0]) | (static_cast<Byte>(version[1]) << 8), 0x10000 - WideNumbersFileFormat);
  }
  // Clearing before the load means every object checked below comes from the file.
  scene.module->Clear();
  ASSERT_TRUE(scene.module->LoadFromFile(path));
  std::remove(path.c_str());

  const std::vector<TLineObj*> lines = Lines();
  // Each pipe must come back between nodes i and i + 1; the check compares coordinates, because
  // the module was cleared and reloaded.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(Count - 1));
  int misplaced = 0;
  for (int i = 0; i + 1 < Count; ++i) {
    const TLineObj* line = lines[static_cast<std::size_t>(i)];
    const TPoint from{(i % 250) * 40, (i / 250) * 40};
    const TPoint to{((i + 1) % 250) * 40, ((i + 1) / 250) * 40};
    auto* pipe = const_cast<TLineObj*>(line);
    if (pipe->GetX() != from.X || pipe->GetY() != from.Y || pipe->GetX2() != to.X || pipe->GetY2() != to.Y) ++misplaced;
  }
  EXPECT_EQ(misplaced, 0);
  // For 70 000 nodes, the next number is expected to be 140 000.
  EXPECT_EQ(scene.module->NextNumber(scene.points->Generator()->Counter()), LongWord{Count} + Count)
      << "the numbering goes on after the last number of the file";
}

// Two nodes whose numbers differ only beyond 16 bits, and a pipe between them: the pasted pipe
// lies between the two pasted nodes, and each pasted tag on its own node.
TEST_F(LineCreatorsTest, APasteOfObjectsNumberedBeyondSixteenBitsKeepsEveryLink) {
  TpwObject* a = scene.Place({50, 50});
  // Setting the node counter to 0x10000 makes b's number a's plus 0x10000, so the two match in
  // their low 16 bits; at() throws if that counter has no entry.
  scene.module->Counters().at(scene.points->Generator()->Counter()) = 0x10000;
  TpwObject* b = scene.Place({150, 60});
  ASSERT_EQ(b->ID(), a->ID() + 0x10000);
  auto* pipe = static_cast<TLineObj*>(pipes->NewObject());
  pipe->NewID();
  pipe->SetMaster(a);
  pipe->SetEndMaster(b);
  scene.module->AddObject(pipe, 0);
  // Only the pipe is selected; the copy must bring its two nodes and their tags along.
  scene.module->SelectObject(pipe);
  ASSERT_TRUE(CopySelected(*scene.box));

  const std::vector<TpwObject*> pasted = PasteObjects(*scene.box);
  ASSERT_EQ(pasted.size(), 5u) << "the pipe, its nodes and their tags";
  // The set of pasted objects lets the test confirm that the pasted pipe's masters are the pasted
  // nodes, not the originals.
  const std::set<TpwObject*> fresh(pasted.begin(), pasted.end());
  TLineObj* copy = nullptr;
  for (TpwObject* obj : pasted)
    if (auto* line = dynamic_cast<TLineObj*>(obj)) copy = line;
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(fresh.contains(copy->Master()));
  ASSERT_TRUE(fresh.contains(copy->EndMaster()));
  // The copy must span the same (100, 10) as the original, from a at (50, 50) to b at (150, 60).
  EXPECT_EQ(copy->GetX2() - copy->GetX(), b->GetX() - a->GetX());
  EXPECT_EQ(copy->GetY2() - copy->GetY(), b->GetY() - a->GetY());
  std::set<TpwObject*> tagged;
  for (TpwObject* obj : pasted)
    if (obj->Creator() == tags) tagged.insert(obj->Master());
  EXPECT_EQ(tagged, (std::set<TpwObject*>{copy->Master(), copy->EndMaster()})) << "each tag on its own node";
}

}  // namespace
