#include "surface/draw_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/scene.h"
#include "platform/ui/input.h"
#include "tools/mouse_tool.h"

namespace {

// A tool that logs what the box hands it.
class RecordingTool : public TMouseTool {
public:
  using TMouseTool::TMouseTool;
  std::vector<std::string> log;
  TPoint last;

  void MouseDown(TShiftState, const TPoint& P) override { Log("down", P); }
  void MouseUp(TShiftState, const TPoint& P) override { Log("up", P); }
  void DblClick(TShiftState, const TPoint& P) override { Log("dbl", P); }
  void MouseDownR(TShiftState, const TPoint& P) override { Log("downR", P); }
  void MouseUpR(TShiftState, const TPoint& P) override { Log("upR", P); }

private:
  void Log(const char* what, const TPoint& P) {
    log.push_back(what);
    last = P;
  }
};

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

TEST(DrawBox, ClicksReachTheToolInWorldCoordinatesInThePlatformOrder) {
  Scene scene(LeftBottom);
  auto* tool = new RecordingTool(scene.form.get());
  tool->SetDrawForm(scene.box);
  tool->Activate(nullptr);
  std::vector<TPoint> downs;
  scene.box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
    downs.push_back({X, Y});
  };
  HWND h = scene.box->Handle();
  InjectMousePress(h, TInjectedButton::Left, {10, 290});
  InjectMouseRelease(h, TInjectedButton::Left, {10, 290});
  InjectMouseDoubleClick(h, TInjectedButton::Left, {10, 290});
  InjectMouseRelease(h, TInjectedButton::Left, {10, 290});
  EXPECT_EQ(tool->log, (std::vector<std::string>{"down", "up", "dbl", "up"}));
  EXPECT_EQ(tool->last, (TPoint{10, 10})) << "world Y grows upwards from the lower edge";

  tool->log.clear();
  InjectMousePress(h, TInjectedButton::Right, {5, 5});
  InjectMouseRelease(h, TInjectedButton::Right, {5, 5});
  InjectMouseDoubleClick(h, TInjectedButton::Right, {5, 5});
  InjectMouseRelease(h, TInjectedButton::Right, {5, 5});
  EXPECT_EQ(tool->log, (std::vector<std::string>{"downR", "upR", "downR", "upR"}));

  tool->log.clear();
  downs.clear();
  InjectMousePress(h, TInjectedButton::Middle, {20, 280});
  EXPECT_TRUE(tool->log.empty()) << "the middle button reaches no tool";
  EXPECT_EQ(downs, std::vector<TPoint>{(TPoint{20, 20})}) << "but OnMouseDown fires";
}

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
  scene.box->SetZoom(0.01);
  EXPECT_EQ(scene.box->ScaleSetting()->Rcp_Scale(), 500);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(scene.module->SelectedList()->Count(), 0);
  scene.box->SetZoom(0.0005);
  EXPECT_EQ(scene.box->ScaleSetting()->Rcp_Scale(), 2000);
  EXPECT_EQ(changes, 2);
  scene.box->SetZoom(0.0005);
  EXPECT_EQ(changes, 2) << "no change, no event";
}

TEST(DrawBox, FirstRangeOnABottomOriginKeepsWorldZeroAtTheLowerEdge) {
  Scene scene(LeftBottom);
  scene.box->SetAutoScroll(true);
  scene.box->ScaleSetting()->SetBlankZone(10);
  const Integer m = scene.box->ScaleSetting()->MillimetresToPixels(10);
  EXPECT_EQ(scene.box->ScaleSetting()->BaseOriginY(), 300);
  scene.points->PtGenerator()->SetHeight(500);
  scene.points->Generator()->Pen()->SetWidth(0);
  scene.points->CreateObjectAt({0, 0});
  scene.box->UpdateScrollRange();
  const Integer h = 500;
  EXPECT_EQ(scene.box->VertScrollBar()->Range(), h + 2 * m);
  // Measured from the origin placed at load, when the client was 300 pixels high.
  EXPECT_EQ(scene.box->VertScrollBar()->Position(), h + m - 300);
}

TEST(DrawBox, ScrollAnchorKeepsWorldOriginInTheRange) {
  Scene scene;
  scene.box->SetAutoScroll(true);
  scene.box->SetScrollAnchor(true);
  scene.points->CreateObjectAt({5000, 5000});
  scene.box->UpdateScrollRange();
  const TScaleSetting& s = *scene.box->ScaleSetting();
  EXPECT_GE(s.BaseOriginX(), 0) << "world 0 lies inside the scrollable area";
  EXPECT_GE(scene.box->HorzScrollBar()->Range(), 5020);
}

TEST(DrawBox, EdgeStepsAtPositionZeroGrowTheAreaOnThatSide) {
  Scene scene;
  scene.box->SetAutoScroll(true);
  scene.points->CreateObjectAt({0, 0});
  scene.points->CreateObjectAt({3000, 100});
  scene.box->UpdateScrollRange();
  TpwScrollBar& bar = *scene.box->HorzScrollBar();
  ASSERT_EQ(bar.Position(), 3 + 0) << "the view starts at the left of the document (pen margin 3)";
  SendMessage(scene.box->Handle(), WM_HSCROLL, SB_TOP, 0);  // back to the start, origin following
  ASSERT_EQ(scene.box->ScaleSetting()->OriginX(), scene.box->ScaleSetting()->BaseOriginX());
  const Integer range = bar.Range();
  const Integer origin = scene.box->ScaleSetting()->OriginX();
  scene.box->ScrollLeftStep();
  scene.box->ScrollLeftStep();
  EXPECT_EQ(bar.Range(), range + 16) << "8 pixels per step";
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(scene.box->ScaleSetting()->OriginX(), origin + 16);

  scene.box->ScrollRightStep();
  EXPECT_EQ(scene.box->ScaleSetting()->BaseOriginX() - scene.box->ScaleSetting()->OriginX(), bar.Position());
  EXPECT_EQ(bar.Position(), 8);
}

TEST(DrawBox, ANewObjectReachingBeyondTheViewExtendsTheScrollRange) {
  Scene scene;
  scene.box->SetAutoScroll(true);
  scene.Place({100, 290});  // its lower part lies below the client area
  EXPECT_EQ(scene.box->VertScrollBar()->Range(), 290 + 20 + 3) << "down to the object's margin";
  EXPECT_NE(GetWindowLong(scene.box->Handle(), GWL_STYLE) & WS_VSCROLL, 0u);
}

TEST(DrawBox, AutoScrollOffComputesNoRanges) {
  Scene scene;
  scene.points->CreateObjectAt({5000, 5000});
  scene.box->UpdateScrollRange();
  EXPECT_EQ(scene.box->HorzScrollBar()->Range(), 0);
}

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
  first->SetOptions({toDefaultTool});
  std::vector<std::string> events;
  first->OnActivate = [&](TObject*) { events.push_back("first on"); };
  first->OnTerminate = [&](TObject*) { events.push_back("first off"); };
  second->OnActivate = [&](TObject*) { events.push_back("second on"); };
  second->OnTerminate = [&](TObject*) { events.push_back("second off"); };
  second->SetCursor(crHandPoint);

  first->BoxLoaded();
  TControl button(nullptr);  // not a button kind: stored without a handler
  second->SetButton(&button);
  EXPECT_FALSE(static_cast<bool>(button.OnClick));

  second->Activate(nullptr);
  EXPECT_EQ(scene.box->ActiveTool(), second);
  EXPECT_EQ(scene.box->Cursor(), crHandPoint);
  second->Activate(nullptr);
  second->TMouseTool::MouseDownR({}, {0, 0});
  EXPECT_EQ(scene.box->ActiveTool(), first);
  EXPECT_EQ(events, (std::vector<std::string>{"first on", "first off", "second on", "second off",
                                              "second on", "second off", "first on"}));
  second->SetButton(nullptr);
}

}  // namespace

