/*
 * Tests TpwDrawbox through a Scene fixture, which supplies a form, a box, a data module and a
 * points creator, along with helpers to place objects, click, move, paint and read back pixels.
 * Mouse and key input is injected into the box's window handle, so events travel the platform's
 * message path and are not called directly. Small tools (RecordingTool, ArrowTool, TMarkMove)
 * stand in for what the box hands its active tool. The tests cover event routing, zoom limits,
 * layered painting, unbinding when a component is freed, scroll ranges, wheel and key navigation,
 * and paste of clipboard data.
 */
#include "surface/draw_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/scene.h"
#include "platform/core/system.h"
#include "platform/ui/input.h"
#include "platform/ui/scripted_dialogs.h"
#include "surface/box_clipboard.h"
#include "platform/ui/std_controls.h"
#include "tools/mark_move.h"
#include "tools/mouse_tool.h"

namespace {

// A tool that logs what the box hands it.
class RecordingTool : public TMouseTool {
public:
  using TMouseTool::TMouseTool;
  // Names of the handlers called, in arrival order, so a test can compare the whole sequence at
  // once.
  std::vector<std::string> log;
  // Point passed with the most recent event, in the world coordinates the box converts to before
  // calling the tool.
  TPoint last;

  // Each override only records. A right double click has no handler of its own here, so the log
  // shows how the box maps it.
  void MouseDown(TShiftState, const TPoint& P) override { Log("down", P); }
  void MouseUp(TShiftState, const TPoint& P) override { Log("up", P); }
  void DblClick(TShiftState, const TPoint& P) override { Log("dbl", P); }
  void MouseDownR(TShiftState, const TPoint& P) override { Log("downR", P); }
  void MouseUpR(TShiftState, const TPoint& P) override { Log("upR", P); }

private:
  // Shared by every override, so log and last always describe the same event.
  void Log(const char* what, const TPoint& P) {
    log.push_back(what);
    last = P;
  }
};

// No tool is activated, so the box's OnMouseDown, OnMouseMove and OnMouseUp handlers must all stay
// silent for a full press, drag and release.
TEST(DrawBox, WithoutAnActiveToolMouseEventsNeverFire) {
  Scene scene;
  int events = 0;
  scene.box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++events; };
  scene.box->OnMouseMove = [&](TObject*, TShiftState, Integer, Integer) { ++events; };
  scene.box->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++events; };
  HWND h = scene.box->Handle();
  InjectMousePress(h, TInjectedButton::Left, {10, 10});
  InjectMouseMove(h, {12, 12}, MK_LBUTTON);
  InjectMouseRelease(h, TInjectedButton::Left, {12, 12});
  EXPECT_EQ(events, 0);
}

// With a LeftBottom origin, world Y is measured up from the lower edge of the client area. A
// device y of 290 in a 300-pixel-high client becomes world y 300 − 290 = 10.
TEST(DrawBox, ClicksReachTheToolInWorldCoordinatesInThePlatformOrder) {
  Scene scene(LeftBottom);
  auto* tool = new RecordingTool(scene.form.get());
  tool->SetDrawForm(scene.box);
  tool->Activate(nullptr);
  std::vector<TPoint> downs;
  // Records the coordinates the OnMouseDown handler receives, to check they are converted to world
  // coordinates just as the tool's are.
  scene.box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
    downs.push_back({X, Y});
  };
  HWND h = scene.box->Handle();
  InjectMousePress(h, TInjectedButton::Left, {10, 290});
  InjectMouseRelease(h, TInjectedButton::Left, {10, 290});
  InjectMouseDoubleClick(h, TInjectedButton::Left, {10, 290});
  InjectMouseRelease(h, TInjectedButton::Left, {10, 290});
  // Press, release, double click, release arrives at the tool as down, up, dbl, up: the second
  // press is reported as a double click, not a second down.
  EXPECT_EQ(tool->log, (std::vector<std::string>{"down", "up", "dbl", "up"}));
  EXPECT_EQ(tool->last, (TPoint{10, 10})) << "world Y grows upwards from the lower edge";

  tool->log.clear();
  InjectMousePress(h, TInjectedButton::Right, {5, 5});
  InjectMouseRelease(h, TInjectedButton::Right, {5, 5});
  InjectMouseDoubleClick(h, TInjectedButton::Right, {5, 5});
  InjectMouseRelease(h, TInjectedButton::Right, {5, 5});
  // The same sequence on the right button logs downR twice, because the right double click reaches
  // the tool as a plain MouseDownR.
  EXPECT_EQ(tool->log, (std::vector<std::string>{"downR", "upR", "downR", "upR"}));

  tool->log.clear();
  downs.clear();
  InjectMousePress(h, TInjectedButton::Middle, {20, 280});
  EXPECT_TRUE(tool->log.empty()) << "the middle button reaches no tool";
  // Device (20, 280) becomes world (20, 300 − 280) = (20, 20).
  EXPECT_EQ(downs, std::vector<TPoint>{(TPoint{20, 20})}) << "but OnMouseDown fires";
}

// The reciprocal limit of 500 forbids any scale larger than 1:500.
TEST(DrawBox, ZoomRespectsTheLimitFiresOnceAndClearsTheSelection) {
  Scene scene(LeftTop, mm_10);
  scene.box->ScaleSetting()->SetRcp_Limit(500);
  int changes = 0;
  scene.box->OnScaleChange = [&](TObject* sender) {
    EXPECT_EQ(sender, scene.box);
    ++changes;
  };
  TpwObject* obj = scene.Place({100, 100});
  scene.module->SelectObject(obj);
  // 0.01 would be 1:100, which is closer than the limit allows, so it is clamped to 1:500. The
  // change still fires once and empties the selection.
  scene.box->SetZoom(0.01);
  EXPECT_EQ(scene.box->ScaleSetting()->Rcp_Scale(), 500);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(scene.module->SelectedList()->Count(), 0);
  // 0.0005 is 1:2000, inside the limit, so it is taken as asked.
  scene.box->SetZoom(0.0005);
  EXPECT_EQ(scene.box->ScaleSetting()->Rcp_Scale(), 2000);
  EXPECT_EQ(changes, 2);
  // Asking again for the scale already in force must not fire OnScaleChange.
  scene.box->SetZoom(0.0005);
  EXPECT_EQ(changes, 2) << "no change, no event";
}

// SetZoom(0) asks for a fit to the document's contents. With nothing to fit, the scale set
// beforehand (1:1000) has to survive.
TEST(DrawBox, ZoomToFitOnAnEmptyDocumentKeepsTheScaleAndCentresTheOrigin) {
  for (TOrigin origin : {LeftTop, RightBottom}) {
    Scene scene(origin, mm_10);
    TScaleSetting& s = *scene.box->ScaleSetting();
    s.SetBlankZone(10);
    s.SetScale(0.001);
    ASSERT_TRUE(scene.module->IsEmpty());
    scene.box->SetZoom(0);
    EXPECT_EQ(s.Rcp_Scale(), 1000) << origin;
    EXPECT_DOUBLE_EQ(s.Scale(), 0.001);
    // The empty document fits as a point at the world origin, in the middle of the client area.
    EXPECT_EQ(s.OriginX(), 200) << origin;
    // 200 and 150 are half of the 400 × 300 client area, for either origin corner tried.
    EXPECT_EQ(s.OriginY(), 150) << origin;
    // The view stays at the start of the scrollable area, so the current origin equals the base
    // origin.
    EXPECT_EQ(s.OriginX(), s.BaseOriginX());
  }
}

// A point creator that notes when the box tells it that a paint has finished.
struct FinishingPoints : TpwPoints {
  // Keeps a reference to the test's log, so PaintFinished entries land in the same sequence as the
  // BeforePaint and AfterPaint entries.
  FinishingPoints(TComponent* AOwner, std::vector<std::string>& ALog) : TpwPoints(AOwner), Log(ALog) {}
  void PaintFinished() override { Log.push_back("finished"); }
  std::vector<std::string>& Log;
};

// Each layer of a paint covers part of the one before: grid, BeforePaint, box objects, objects,
// AfterPaint; then the creators hear that the paint has finished.
TEST(DrawBox, PaintsInLayersFromTheGridUp) {
  // The rectangles below overlap step by step so that each probed pixel lies where exactly one
  // layer should be on top. Box object 40..60 is red, front object 50..70 is lime, BeforePaint
  // fills 30..70 in blue, and AfterPaint fills 62..70 in yellow.
  Scene scene;
  std::vector<std::string> log;
  auto* front = new FinishingPoints(scene.form.get(), log);
  front->SetDrawForm(scene.box);
  front->Generator()->Brush()->SetColor(clLime);
  // Clearing both pens leaves only the fills, so outlines cannot change the probed colours.
  front->Generator()->Pen()->SetStyle(TPenStyle::psClear);
  scene.points->Generator()->Pen()->SetStyle(TPenStyle::psClear);
  TpwGrid& grid = *scene.box->Grid();
  grid.Pen()->SetColor(clBlack);
  // A horizontal step of 40 puts a grid line at x = 40. A vertical step of 400 keeps other lines
  // away from the probed points.
  grid.SetIncHorz(40);
  grid.SetIncVert(400);
  grid.SetShowEvery(1);

  auto fill = [&](TColor color, const TRect& r) {
    scene.box->Canvas()->Brush()->SetColor(color);
    scene.box->Canvas()->FillRect(r);
  };
  scene.box->BeforePaint = [&](TObject*) {
    log.push_back("before");
    fill(clBlue, {30, 30, 70, 70});
  };
  scene.box->AfterPaint = [&](TObject*) {
    log.push_back("after");
    fill(clYellow, {62, 62, 70, 70});
  };
  TpwObject* boxObject = scene.points->NewObject();
  boxObject->SetPosition({40, 40});
  boxObject->IncludeFlags(ofVisible);
  scene.box->SetBoxObject(0, boxObject);  // red, 20 × 20
  front->CreateObjectAt({50, 50});       // lime, 20 × 20
  // Setting up the objects may already have painted and logged; clearing here leaves only the
  // forced paint's entries.
  log.clear();
  scene.box->Invalidate();
  scene.Paint();

  // At (40, 10) only the grid is present, above the blue square.
  EXPECT_EQ(scene.At(40, 10), BlackPixel) << "the grid";
  // At (40, 32) the blue fill covers the grid line but lies above the red box object, which starts
  // at y = 40.
  EXPECT_EQ(scene.At(40, 32), 0xFF0000u) << "BeforePaint over the grid";
  EXPECT_EQ(scene.At(45, 45), RedPixel) << "box objects over BeforePaint";
  EXPECT_EQ(scene.At(55, 55), 0x00FF00u) << "objects over box objects";
  // At (65, 65) both lime and yellow are present; yellow wins because AfterPaint runs last.
  EXPECT_EQ(scene.At(65, 65), 0x00FFFFu) << "AfterPaint over the objects";
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after", "finished"}));
}

// A freed tool or button leaves nothing behind that points at it, whichever goes first.
TEST(MouseTool, FreedToolsAndButtonsLeaveNoDanglingReferences) {
  // Both freeing orders run, because each side holds a reference to the other: the box holds the
  // active tool, and the button holds the tool's click handler.
  for (bool toolFirst : {true, false}) {
    Scene scene;
    auto* tool = new RecordingTool(scene.form.get());
    tool->SetDrawForm(scene.box);
    auto* button = new TButton(scene.form.get());
    button->SetParent(scene.form.get());
    tool->SetButton(button);
    // Clicking the bound button is what makes this tool the box's active tool.
    button->Click();
    ASSERT_EQ(scene.box->ActiveTool(), tool);
    if (toolFirst) {
      delete tool;
      EXPECT_EQ(scene.box->ActiveTool(), nullptr);
      EXPECT_FALSE(static_cast<bool>(button->OnClick)) << "the button's handler went with the tool";
      // With the handler gone, a click and mouse input after the tool is freed must reach nothing.
      button->Click();
      InjectMousePress(scene.box->Handle(), TInjectedButton::Left, {10, 10});
      InjectMouseRelease(scene.box->Handle(), TInjectedButton::Left, {10, 10});
      delete button;
    } else {
      delete button;
      EXPECT_EQ(tool->Button(), nullptr);
      InjectMousePress(scene.box->Handle(), TInjectedButton::Left, {10, 10});
      // After the button goes, the tool stays active and still receives input.
      EXPECT_EQ(tool->log, std::vector<std::string>{"down"});
      delete tool;
      EXPECT_EQ(scene.box->ActiveTool(), nullptr);
    }
  }
}

// The box can go before the components that work on it; afterwards they see no box, and what
// they do without one does nothing.
TEST(DrawBox, AFreedBoxLeavesNoComponentPointingAtIt) {
  Scene scene;
  scene.points->Activate(nullptr);
  auto* select = new TMarkMove(scene.form.get());
  select->SetDrawForm(scene.box);
  // Module, creator and tool each hold the box; after it is freed, all three must report no
  // DrawForm.
  const std::vector<TEnvironment*> components{scene.module, scene.points, select};
  delete scene.box;
  for (std::size_t i = 0; i < components.size(); ++i) EXPECT_EQ(components[i]->DrawForm(), nullptr) << i;
  // Cleared so that Scene's teardown does not touch the freed box.
  scene.box = nullptr;
  // Each of these calls would use the box if one were bound; without it they must do nothing.
  scene.module->AddChangedRect({0, 0, 50, 50});
  scene.module->RefreshChanged();
  scene.module->Clear();
  EXPECT_EQ(scene.points->DataModule(), nullptr);
  scene.points->Activate(nullptr);
  select->Terminate();
}

// A box object that gives way to another must not stay the object found under the mouse, nor
// stay selected.
TEST(DrawBox, ReplacingTheBoxObjectUnderTheMouseForgetsIt) {
  // BoxLoaded prepares the TMarkMove tool so that a click selects the object under the mouse.
  Scene scene;
  auto* select = new TMarkMove(scene.form.get());
  select->SetDrawForm(scene.box);
  select->BoxLoaded();
  scene.points->SetCreateBoxObjects(true);
  scene.box->SetBoxObject(0, scene.points->CreateObjectAt({100, 100}));
  scene.Paint();
  scene.Click({105, 105});
  ASSERT_EQ(scene.box->FoundObject(), scene.box->BoxObject(0));
  ASSERT_EQ(scene.module->SelectedList()->Count(), 1);
  // Replacing slot 0 must drop the old object from FoundObject and from the selection, even though
  // it was both found and selected.
  scene.box->SetBoxObject(0, scene.points->CreateObjectAt({200, 100}));
  EXPECT_EQ(scene.box->FoundObject(), nullptr);
  EXPECT_EQ(scene.module->SelectedList()->Count(), 0);
  // A move before the click makes the box look again for an object under the mouse, so the new
  // object at 200..220 is found.
  scene.Move({106, 106});
  scene.Click({205, 105});
  EXPECT_EQ(scene.box->FoundObject(), scene.box->BoxObject(0));
}

// A kit user may free a box object without the box: the box neither finds, paints nor frees
// it again, and the selection lets it go.
TEST(DrawBox, ABoxObjectFreedDirectlyLeavesTheBox) {
  Scene scene;
  auto* select = new TMarkMove(scene.form.get());
  select->SetDrawForm(scene.box);
  select->BoxLoaded();
  scene.points->SetCreateBoxObjects(true);
  scene.box->SetBoxObject(1, scene.points->CreateObjectAt({100, 100}));
  scene.Paint();
  scene.Click({105, 105});
  ASSERT_EQ(scene.box->FoundObject(), scene.box->BoxObject(1));
  ASSERT_EQ(scene.module->SelectedList()->Count(), 1);
  // Freed directly, not through the box; the box's slot, its found object and the selection must
  // all let go of it.
  delete scene.box->BoxObject(1);
  EXPECT_EQ(scene.box->BoxObject(1), nullptr);
  EXPECT_EQ(scene.box->FoundObject(), nullptr);
  EXPECT_EQ(scene.module->SelectedList()->Count(), 0);
  scene.Move({106, 106});
  scene.Click({105, 105});
  scene.box->Invalidate();
  scene.Paint();
  // The freed object's area paints as background, so nothing drew the deleted object.
  EXPECT_EQ(scene.At(100, 100), WhitePixel);
}

TEST(Creator, ObjectsOutlivingTheirCreatorLoseItOnceAndQuietly) {
  std::vector<unsigned> beeps;
  // The handler is swapped for the duration of the test and restored at the end, so the beeps
  // counted are only those raised here.
  auto previous = SetBeepHandler([&](unsigned type) { beeps.push_back(type); });
  {
    Scene scene;
    for (Integer i = 0; i < 50; ++i) scene.points->CreateObjectAt({i * 10, 10});
    TpwObject* obj = scene.module->GetObject(0, 0);
    // Freeing the creator while fifty of its objects remain must clear their Creator and Generator
    // and beep once, not once per object.
    delete scene.points;
    EXPECT_EQ(obj->Creator(), nullptr);
    EXPECT_EQ(obj->Generator(), nullptr);
    EXPECT_EQ(beeps.size(), 1u) << "one beep for the creator that left objects behind";
    // A new creator, maybe at the same address, is not theirs.
    auto* other = new TpwPoints(scene.form.get());
    EXPECT_EQ(obj->Creator(), nullptr);
    (void)other;
  }  // the document and its fifty orphans go
  SetBeepHandler(previous);
  // Freeing the document and its orphaned objects at scope end must add no beep.
  EXPECT_EQ(beeps.size(), 1u);
}

// WatchedModule flags its own destruction, so the test can prove the box never frees a module it
// was handed.
TEST(DrawBox, FreesOnlyTheDataModuleItMade) {
  struct WatchedModule : TpwDataModule {
    WatchedModule(bool& AFreed) : TpwDataModule(nullptr), Freed(AFreed) {}
    ~WatchedModule() override { Freed = true; }
    bool& Freed;
  };
  auto form = std::make_unique<TWinControl>(nullptr);
  TpwDrawbox* box = nullptr;
  LoadComponent(*form, [&] {
    box = new TpwDrawbox(form.get());
    box->SetParent(form.get());
  });
  ASSERT_NE(box->DataModule(), nullptr) << "a box without a module makes one";
  // bsOwnsDataModule marks the module as one the box created itself.
  ASSERT_NE(box->ScrollState() & bsOwnsDataModule, 0);
  const Integer components = form->ComponentCount();

  bool appModuleFreed = false;
  auto appModule = std::make_unique<WatchedModule>(appModuleFreed);
  box->SetDataModule(appModule.get());
  EXPECT_EQ(box->ScrollState() & bsOwnsDataModule, 0);
  // Switching to the application's module frees the box's own module, so the form has exactly one
  // component fewer.
  EXPECT_EQ(form->ComponentCount(), components - 1) << "the module the box made goes with it";
  form.reset();
  EXPECT_FALSE(appModuleFreed) << "the application's module stays the application's";
}

// In the form designer a box and the environment components of its form find each other,
// whichever comes first.
TEST(DrawBox, InTheDesignerBoxAndComponentsBindWhenDropped) {
  // In design mode, a box and the environment components bind to each other whichever is created
  // first. Each check follows ProcessMessages because the binding is observed only after queued
  // messages are processed.
  auto form = std::make_unique<TWinControl>(nullptr);
  form->SetDesigning(true);
  auto* points = new TpwPoints(form.get());
  auto* box = new TpwDrawbox(form.get());
  ProcessMessages();
  EXPECT_EQ(points->DrawForm(), box);

  auto* module = new TpwDataModule(form.get());
  ProcessMessages();
  EXPECT_EQ(module->DrawForm(), box);
  EXPECT_EQ(box->DataModule(), module);

  // A second box must not take over components already bound to the first. Once the first box is
  // freed, they bind to nothing, and the second box gets no module either.
  auto* second = new TpwDrawbox(form.get());
  ProcessMessages();
  EXPECT_EQ(points->DrawForm(), box) << "a second box leaves bound components alone";
  EXPECT_EQ(module->DrawForm(), box);
  delete box;
  EXPECT_EQ(points->DrawForm(), nullptr);
  EXPECT_EQ(module->DrawForm(), nullptr);
  EXPECT_EQ(second->DataModule(), nullptr);
}

TEST(DrawBox, FirstRangeOnABottomOriginKeepsWorldZeroAtTheLowerEdge) {
  Scene scene(LeftBottom);
  scene.box->SetAutoScroll(true);
  scene.box->ScaleSetting()->SetBlankZone(10);
  // m is the 10 mm blank zone converted to pixels, added on each side of the drawing.
  const Integer m = scene.box->ScaleSetting()->MillimetresToPixels(10);
  EXPECT_EQ(scene.box->ScaleSetting()->BaseOriginY(), 300);
  scene.points->PtGenerator()->SetHeight(500);
  scene.points->Generator()->Pen()->SetWidth(0);
  scene.points->CreateObjectAt({0, 0});
  scene.box->UpdateScrollRange();
  const Integer h = 500;
  // Range = drawing height + blank zone top and bottom. With h = 500 that is 500 + 2m.
  EXPECT_EQ(scene.box->VertScrollBar()->Range(), h + 2 * m);
  // Measured from the origin placed at load, when the client was 300 pixels high.
  EXPECT_EQ(scene.box->VertScrollBar()->Position(), h + m - 300);
}

TEST(DrawBox, ScrollAnchorKeepsWorldOriginInTheRange) {
  // The same layout is run with the anchor off and on. Only with the anchor does the scroll range
  // stretch back to world 0.
  for (bool anchor : {false, true}) {
    Scene scene;
    scene.box->SetAutoScroll(true);
    scene.box->SetScrollAnchor(anchor);
    scene.points->CreateObjectAt({5000, 5000});
    // Scrolled to the object, far from world 0.
    TScaleSetting& s = *scene.box->ScaleSetting();
    // An origin of −4900 puts the object, 5000 units out, near the left and top of the client
    // area.
    s.SetOriginX(-4900);
    s.SetOriginY(-4900);
    scene.box->UpdateScrollRange();
    // World 0 lies inside the scrollable area when its device offset from the area's start,
    // the base origin, is not negative.
    EXPECT_EQ(s.BaseOriginX() >= 0, anchor) << s.BaseOriginX();
    EXPECT_EQ(s.BaseOriginY() >= 0, anchor) << s.BaseOriginY();
    // 5020 is the object's far edge at 5000 plus its 20-unit size. A range that reaches it from
    // world 0 must be at least that.
    EXPECT_EQ(scene.box->HorzScrollBar()->Range() >= 5020, anchor) << scene.box->HorzScrollBar()->Range();
  }
}

TEST(DrawBox, EdgeStepsAtPositionZeroGrowTheAreaOnThatSide) {
  Scene scene;
  scene.box->SetAutoScroll(true);
  scene.points->CreateObjectAt({0, 0});
  scene.points->CreateObjectAt({3000, 100});
  scene.box->UpdateScrollRange();
  TpwScrollBar& bar = *scene.box->HorzScrollBar();
  ASSERT_EQ(bar.Position(), 3 + 0) << "the view starts at the left of the document (pen margin 3)";
  // SB_TOP returns to position 0, and the origin follows, so it equals the base origin before the
  // edge steps are taken.
  SendMessage(scene.box->Handle(), WM_HSCROLL, SB_TOP, 0);  // back to the start, origin following
  ASSERT_EQ(scene.box->ScaleSetting()->OriginX(), scene.box->ScaleSetting()->BaseOriginX());
  const Integer range = bar.Range();
  const Integer origin = scene.box->ScaleSetting()->OriginX();
  // Each left step at position 0 cannot move the thumb further, so the area grows by 8 pixels on
  // the left. Two steps give range + 16 and origin + 16, with the position still 0.
  scene.box->ScrollLeftStep();
  scene.box->ScrollLeftStep();
  EXPECT_EQ(bar.Range(), range + 16) << "8 pixels per step";
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(scene.box->ScaleSetting()->OriginX(), origin + 16);

  // One step right moves into the added margin. The position becomes 8, which equals the base
  // origin minus the current origin.
  scene.box->ScrollRightStep();
  EXPECT_EQ(scene.box->ScaleSetting()->BaseOriginX() - scene.box->ScaleSetting()->OriginX(), bar.Position());
  EXPECT_EQ(bar.Position(), 8);
}

TEST(DrawBox, ANewObjectReachingBeyondTheViewExtendsTheScrollRange) {
  Scene scene;
  scene.box->SetAutoScroll(true);
  scene.Place({100, 290});  // its lower part lies below the client area
  // The object at y 290 is 20 high, and the pen margin adds 3: 290 + 20 + 3 = 313. The vertical
  // bar must also show.
  EXPECT_EQ(scene.box->VertScrollBar()->Range(), 290 + 20 + 3) << "down to the object's margin";
  EXPECT_NE(GetWindowLong(scene.box->Handle(), GWL_STYLE) & WS_VSCROLL, 0u);
}

// A drawing that reaches both edges of the plane, seen at full size, spans more pixels than 32
// bits hold: the bars and the origin stay within range instead of wrapping round.
TEST(DrawBox, ADrawingAcrossThePlaneKeepsTheBarsInRange) {
  Scene scene;
  scene.box->SetAutoScroll(true);
  // Coordinates near ±2^31 at zoom 4 span about 1.7e10 pixels, far past a 32-bit integer.
  // Position, range and base origin are checked for staying ordered and not negative.
  scene.points->CreateObjectAt({-2147483000, -2147483000});
  scene.points->CreateObjectAt({2147483000, 2147483000});
  scene.box->SetZoom(4.0);
  scene.box->UpdateScrollRange();
  for (TpwScrollBar* bar : {scene.box->HorzScrollBar(), scene.box->VertScrollBar()}) {
    EXPECT_GE(bar->Position(), 0);
    EXPECT_LE(bar->Position(), bar->Range());
  }
  EXPECT_GE(scene.box->ScaleSetting()->BaseOriginX(), 0);
}

// AutoScroll is left at its default here, so no range is computed even with an object far outside
// the view.
TEST(DrawBox, AutoScrollOffComputesNoRanges) {
  Scene scene;
  scene.points->CreateObjectAt({5000, 5000});
  scene.box->UpdateScrollRange();
  EXPECT_EQ(scene.box->HorzScrollBar()->Range(), 0);
}

// The module handed over during loading already holds an object. The box replaces it with a new
// empty module, owned by the form. The clipboard format name is built from the form and box names,
// and the box's scale becomes CurrentScale.
TEST(DrawBox, ADataModuleThatAlreadyHoldsObjectsIsReplaced) {
  auto form = std::make_unique<TWinControl>(nullptr);
  form->SetName("Form2");
  TpwDrawbox* box = nullptr;
  TpwDataModule* module = nullptr;
  LoadComponent(*form, [&] {
    box = new TpwDrawbox(form.get());
    box->SetName("pwDrawbox1");
    box->SetParent(form.get());
    module = new TpwDataModule(form.get());
    auto* points = new TpwPoints(form.get());
    module->Layer()->Add(points->NewObject());
    box->SetDataModule(module);
  });
  EXPECT_NE(box->DataModule(), module);
  EXPECT_TRUE(box->DataModule()->IsEmpty());
  EXPECT_EQ(box->DataModule()->Owner(), form.get());
  EXPECT_EQ(box->ClipboardFormat(), RegisterClipboardFormat("0Form2_pwDrawbox1"));
  EXPECT_EQ(CurrentScale, box->ScaleSetting());
}

TEST(MouseTool, ButtonsActivateToolsAndDefaultsComeBack) {
  Scene scene;
  auto* first = new RecordingTool(scene.form.get());
  auto* second = new RecordingTool(scene.form.get());
  for (auto* t : {first, second}) t->SetDrawForm(scene.box);
  // toDefaultTool makes `first` the tool the box returns to when another tool ends.
  first->SetOptions({toDefaultTool});
  std::vector<std::string> events;
  first->OnActivate = [&](TObject*) { events.push_back("first on"); };
  first->OnTerminate = [&](TObject*) { events.push_back("first off"); };
  second->OnActivate = [&](TObject*) { events.push_back("second on"); };
  second->OnTerminate = [&](TObject*) { events.push_back("second off"); };
  second->SetCursor(crHandPoint);

  first->BoxLoaded();
  // A plain control is not a button kind, so SetButton stores it without installing an OnClick
  // handler.
  TControl plain(nullptr);  // not a button kind: stored without a handler
  second->SetButton(&plain);
  EXPECT_FALSE(static_cast<bool>(plain.OnClick));
  auto* button = new TButton(scene.form.get());
  button->SetParent(scene.form.get());
  second->SetButton(button);

  // The first click activates `second` and gives the box its cursor. The second click on the same
  // button ends it again.
  button->Click();
  EXPECT_EQ(scene.box->ActiveTool(), second);
  EXPECT_EQ(scene.box->Cursor(), crHandPoint);
  button->Click();
  // Calls the base class's right-button handler directly, skipping RecordingTool's override. The
  // base version then ends the tool in a way that brings the default tool back.
  second->TMouseTool::MouseDownR({}, {0, 0});
  EXPECT_EQ(scene.box->ActiveTool(), first);
  // The trace: first on (BoxLoaded), first off and second on (first click), second off (second
  // click), second on (right click), second off and first on (default restored).
  EXPECT_EQ(events, (std::vector<std::string>{"first on", "first off", "second on", "second off",
                                              "second on", "second off", "first on"}));
  // Releasing the button removes its handler, so a later click changes nothing.
  second->SetButton(nullptr);
  button->Click();
  EXPECT_EQ(scene.box->ActiveTool(), first) << "a released button activates nothing";
}

}  // namespace


namespace {

// A box made outside LoadComponent never hears that its form is complete.
TEST(DrawBox, ABoxShownWithoutLoadingSaysWhatIsMissingOnce) {
  ScriptedDialogs dialogs;
  auto form = std::make_unique<TWinControl>(nullptr);
  form->SetBounds(0, 0, 200, 100);
  auto* box = new TpwDrawbox(form.get());
  box->SetName("Loose");
  box->SetBounds(0, 0, 200, 100);
  box->SetParent(form.get());
  // Two full paints, yet only one dialog is expected, because the report about a missing load is
  // given once per box.
  for (int paint = 0; paint < 2; ++paint) {
    box->Invalidate();
    ProcessMessages();
    UpdateWindow(box->Handle());
  }
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(dialogs.Messages[0].Text.find("\"Loose\" is shown but was never loaded"), std::string::npos);
  EXPECT_NE(dialogs.Messages[0].Text.find("LoadComponent"), std::string::npos);

  // Loaded as a form loads it, the same box draws.
  Scene scene;
  // Scene loads its box through LoadComponent, so creating it adds no further message.
  EXPECT_EQ(dialogs.Messages.size(), 1u);
}

}  // namespace

namespace {

// A tool that keeps the arrow keys for itself.
class ArrowTool : public TMouseTool {
public:
  using TMouseTool::TMouseTool;
  // Returning true claims the key, so the box does not scroll for the four arrows. Any other key,
  // such as page keys, is left to the box.
  bool KeyDown(Word& Key, TShiftState) override { return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN; }
};

TEST(DrawBox, WheelKeysAndTheThumbMoveTheViewOnlyWhenNavigationIsOn) {
  Scene scene(LeftTop, mm);
  TpwDrawbox* box = scene.box;
  box->SetAutoScroll(true);
  scene.Place({0, 0});
  // At 1:1 mm with 3.75 pixels per unit, 300 × 200 units becomes 1125 × 750 pixels.
  scene.Place({300, 200});  // 1125 × 750 pixels of drawing in a 400 × 300 box
  box->Invalidate();
  scene.Paint();
  TScaleSetting* s = box->ScaleSetting();
  HWND h = box->Handle();
  auto origin = [&] { return TPoint{s->OriginX(), s->OriginY()}; };
  auto wheel = [&](Integer Delta, WPARAM Keys = 0) {
    InjectMouseWheel(h, {150, 100}, Delta, Keys);
    scene.Paint();
  };
  const TPoint start = origin();
  // Navigation is off by default, so the wheel must leave the origin where it was.
  wheel(-120);
  EXPECT_EQ(origin(), start) << "off by default";

  const Integer thumb = box->VertScrollBar()->Position();
  box->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, thumb + 40), 0);
  EXPECT_EQ(origin(), start) << "without navigation the view waits for the thumb's release";
  box->SetNavigation(true);
  // With navigation on, SB_THUMBTRACK moves the view with the thumb. Dragging 40 down shifts the
  // origin Y by −40.
  box->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, thumb + 40), 0);
  EXPECT_EQ(origin(), (TPoint{start.X, start.Y - 40})) << "the view follows the dragged thumb";
  box->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, thumb), 0);
  ASSERT_EQ(origin(), start);
  const Integer line = box->VertScrollBar()->Increment();
  // One notch (delta −120) scrolls three line increments. With Shift it scrolls sideways by three
  // horizontal increments.
  wheel(-120);
  EXPECT_EQ(origin(), (TPoint{start.X, start.Y - 3 * line}));
  wheel(120);
  EXPECT_EQ(origin(), start);
  wheel(-120, MK_SHIFT);
  EXPECT_EQ(origin(), (TPoint{start.X - 3 * box->HorzScrollBar()->Increment(), start.Y}));

  // Ctrl+wheel zooms about the point under the cursor.
  const TPoint under = box->ClientToWorldPoint({150, 100});
  const double scale = s->Scale();
  // One notch up multiplies the scale by 1.25. Two notches down (−240) divide by 1.25² = 1.5625.
  // The world point under the cursor must map back to device (150, 100) within a pixel each time.
  wheel(120, MK_CONTROL);
  EXPECT_NEAR(s->Scale(), scale * 1.25, 1e-9);
  TPoint back = under;
  LPtoDP(box->Canvas()->Handle(), &back, 1);
  EXPECT_NEAR(back.X, 150, 1);
  EXPECT_NEAR(back.Y, 100, 1);
  wheel(-240, MK_CONTROL);
  EXPECT_NEAR(s->Scale(), scale * 1.25 / 1.5625, 1e-9);
  back = under;
  LPtoDP(box->Canvas()->Handle(), &back, 1);
  EXPECT_NEAR(back.X, 150, 1);
  EXPECT_NEAR(back.Y, 100, 1);
  // With a reciprocal limit of 1, ten notches up (1200) would pass 1:1. The result is clamped at
  // or below 1 and never falls below the starting scale.
  s->SetRcp_Limit(1);  // no closer than 1:1
  const double limited = s->Scale();
  wheel(1200, MK_CONTROL);
  EXPECT_LE(s->Scale(), 1.0 + 1e-9);
  EXPECT_GE(s->Scale(), limited);

  // Keys scroll when the active tool leaves them.
  const TPoint beforeKeys = origin();
  // No tool is active, so VK_DOWN scrolls one line and VK_NEXT scrolls more than 100 pixels
  // further.
  InjectKey(h, VK_DOWN, true);
  scene.Paint();
  EXPECT_EQ(origin().Y, beforeKeys.Y - line);
  InjectKey(h, VK_NEXT, true);
  scene.Paint();
  EXPECT_LT(origin().Y, beforeKeys.Y - line - 100);
  auto* tool = new ArrowTool(scene.form.get());
  tool->SetDrawForm(box);
  box->SetActiveTool(tool);
  const TPoint held = origin();
  InjectKey(h, VK_UP, true);
  scene.Paint();
  EXPECT_EQ(origin(), held) << "the tool keeps the arrow";
}

}  // namespace

namespace {

// World 0 at the bottom right stays in that corner when scroll bars take room from the client.
TEST(DrawBox, AnOriginAtTheBottomRightStaysInTheCornerWhenBarsAppear) {
  // RightBottom puts world 0 in the lower right corner of the client area.
  Scene scene(RightBottom);
  TpwDrawbox* box = scene.box;
  box->SetAutoScroll(true);
  box->ScaleSetting()->SetBlankZone(10);
  scene.Place({0, 0});
  scene.Place({900, 700});  // beyond the client: both bars appear
  box->Invalidate();
  scene.Paint();
  ASSERT_LT(box->ClientWidth(), 400);
  ASSERT_LT(box->ClientHeight(), 300);
  TPoint origin{0, 0};
  LPtoDP(box->Canvas()->Handle(), &origin, 1);
  // The bars shrink the client area, yet world (0, 0) still maps to the new client width and
  // height, the lower right corner.
  EXPECT_EQ(origin, (TPoint{box->ClientWidth(), box->ClientHeight()}));
}

}  // namespace

namespace {

// What another program left on the clipboard is outside input: a paste of it either comes
// whole or changes nothing.
TEST(DrawBox, APasteOfDamagedClipboardDataChangesNothing) {
  Scene scene;
  TpwObject* a = scene.Place({50, 50});
  scene.Place({150, 50});
  scene.module->SelectObject(a);
  // A valid clipboard record of one selected object, used to make both damaged and good variants.
  ASSERT_TRUE(CopySelected(*scene.box));
  const std::vector<Byte> good = GetClipboardData(scene.box->ClipboardFormat());
  ASSERT_GT(good.size(), 8u);
  // Counters are captured so that a refused paste can be shown to leave the module's counters
  // untouched, not just its object count.
  const auto counters = scene.module->Counters();
  std::vector<std::vector<Byte>> damaged{
      {},
      {1, 2, 3},
      std::vector<Byte>(good.begin(), good.end() - 2),        // no end marker
      std::vector<Byte>(good.begin(), good.begin() + 9),      // cut inside the record
  };
  std::vector<Byte> foreign = good;
  // The byte at offset 6 is overwritten, per the marker comment, so that the record names a tool
  // no creator here has.
  foreign[6] = 0x7F;  // a tool no creator of this form has
  damaged.push_back(foreign);
  for (const auto& bytes : damaged) {
    SetClipboardData(scene.box->ClipboardFormat(), bytes);
    // Each damaged input must return an empty result, add no object and change no counter.
    EXPECT_TRUE(PasteObjects(*scene.box).empty()) << bytes.size();
    EXPECT_EQ(scene.module->GetObjectCount(), 2);
    EXPECT_EQ(scene.module->Counters(), counters);
  }
  SetClipboardData(scene.box->ClipboardFormat(), good);
  ASSERT_EQ(PasteObjects(*scene.box).size(), 1u);
  EXPECT_EQ(scene.module->GetObjectCount(), 3);
  // A refusing OnPaste pastes nothing.
  scene.box->OnPaste = [](TObject*, tagSIZE&, bool& CanPaste) { CanPaste = false; };
  EXPECT_TRUE(PasteObjects(*scene.box).empty());
  EXPECT_EQ(scene.module->GetObjectCount(), 3);
}

}  // namespace
