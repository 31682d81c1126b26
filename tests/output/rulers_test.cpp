#include "output/rulers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "document/data_module.h"
#include "document/layer_module.h"
#include "geometry/process_state.h"
#include "objects/object_records.h"
#include "objects/scene.h"
#include "platform/graphics/pictures.h"
#include "platform/ui/messages.h"
#include "platform/ui/scripted_dialogs.h"
#include "tools/mark_move.h"

namespace {

// The scene with a ruler creator added to its form; Setup sets the creator's published
// properties as a form description would.
struct RulerScene {
  TpwScales* scales = nullptr;
  std::unique_ptr<Scene> scene;

  explicit RulerScene(const std::function<void(TpwScales&)>& Setup, TOrigin origin = LeftTop) {
    scene = std::make_unique<Scene>(origin, Pixel, [&](Scene& s) {
      scales = new TpwScales(s.form.get());
      scales->SetName("Scales");
      scales->SetDrawForm(s.box);
      Setup(*scales);
    });
  }
  TScaleObj* BoxRuler(Integer Index) const { return dynamic_cast<TScaleObj*>(scene->box->BoxObject(Index)); }
  TScaleObj* DocumentRuler(Integer Index) const {
    return dynamic_cast<TScaleObj*>(scene->module->GetObject(Index, 0));
  }
  // Whether anything but the background was painted in the client rectangle R.
  bool InkIn(const TRect& R) const {
    for (Integer y = R.Top; y < R.Bottom; ++y)
      for (Integer x = R.Left; x < R.Right; ++x)
        if (scene->At(x, y) != WhitePixel) return true;
    return false;
  }
};

// --- ticks and numbers ----------------------------------------------------------------------

// A ruler drawn off the screen onto a bitmap larger than the visible area, so that the ticks
// and labels it places beyond that area show as well. World (0, 0) lies at bitmap (300, 300).
struct RulerOnBitmap {
  static constexpr Integer Offset = 300;
  RulerScene rulers;
  TBitmap bitmap;
  TScaleSetting scale;
  TScaleSetting* savedScale = CurrentScale;

  explicit RulerOnBitmap(TDirection Direction, Integer Every = 2)
      : rulers([&](TpwScales& s) {
          s.SetDirection(Direction);
          s.SetNumberEvery(Every);
        }),
        scale(bitmap.Canvas()) {
    bitmap.SetSize(1200, 1000);
    scale.SetMinUnit(Pixel);
    // Nothing of the screen box is to be kept in place for this drawing.
    scale.IncludeState(sfPrinting);
  }
  ~RulerOnBitmap() { CurrentScale = savedScale; }
  TScaleObj* Ruler() const { return rulers.DocumentRuler(0); }

  // The ruler drawn with the given visible area, on a white bitmap that maps world units 1:1.
  void Paint(const TRect& Visible) {
    HDC dc = bitmap.Canvas()->Handle();
    SetViewportOrgEx(dc, 0, 0, nullptr);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect({0, 0, 1200, 1000});
    SetViewportOrgEx(dc, Offset, Offset, nullptr);
    scale.SetVisibleRect(Visible);
    CurrentScale = &scale;
    Ruler()->Paint();
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
  }
  // The pixel at world (X, Y).
  LongWord At(Integer X, Integer Y) { return GetPixel(bitmap.Canvas()->Handle(), X + Offset, Y + Offset); }
  bool InkIn(const TRect& World) {
    for (Integer y = World.Top; y < World.Bottom; ++y)
      for (Integer x = World.Left; x < World.Right; ++x)
        if (At(x, y) != WhitePixel) return true;
    return false;
  }
};

TEST(Rulers, HorizontalTicksRunAStepBeyondTheViewAndNumberFromZero) {
  struct Case {
    TRect visible;
    std::vector<Integer> ticks;
    std::vector<Integer> labels;
  };
  const Case cases[] = {
      {{250, 0, 620, 300}, {100, 200, 300, 400, 500, 600, 700}, {200, 400, 600}},
      {{-150, 0, 250, 300}, {-200, -100, 0, 100, 200, 300}, {-200, 0, 200}},
  };
  for (const Case& c : cases) {
    RulerOnBitmap ruler(horizontal);
    ruler.Paint(c.visible);
    std::vector<Integer> ticks, labels;
    for (Integer x = -300; x < 900; ++x)
      if (ruler.At(x, 19) == BlackPixel) ticks.push_back(x);
    EXPECT_EQ(ruler.At(c.ticks[1], 20), WhitePixel) << "ticks are as long as the generator's width";
    for (Integer x = -300; x < 800; x += 100)
      if (ruler.InkIn({x + 5, 1, x + 40, 17})) labels.push_back(x);
    EXPECT_EQ(ticks, c.ticks) << c.visible.Left;
    EXPECT_EQ(labels, c.labels) << c.visible.Left;
  }
}

TEST(Rulers, VerticalRulerNeverNumbersZero) {
  RulerOnBitmap ruler(vertical, 1);
  ruler.Paint({0, -200, 300, 250});
  std::vector<Integer> labels;
  for (Integer y = -300; y < 600; y += 100)
    if (ruler.InkIn({21, y + 1, 60, y + 12})) labels.push_back(y);
  EXPECT_EQ(labels, (std::vector<Integer>{-300, -200, -100, 100, 200, 300}));
  EXPECT_EQ(ruler.At(10, 0), BlackPixel) << "the tick at 0 is there";
  EXPECT_EQ(ruler.At(10, 50), WhitePixel);
  EXPECT_GT(ruler.Ruler()->LabelSize(), 10) << "as wide as the widest number";
}

TEST(Rulers, LabelTextInWorldUnitsOrInTheMeasureUnit) {
  Scene scene(LeftTop, mm_10);
  TScaleSetting* saved = CurrentScale;
  CurrentScale = scene.box->ScaleSetting();
  ASSERT_EQ(CurrentScale->Measure(), Meter);
  struct Case {
    Integer value, step;
    TScaleNums ruler;
    const char* text;
  };
  const Case cases[] = {
      {10000, 100, rMeasure, " 1.00"},  // 4 decimals of a tenth millimetre, less 2 for the step
      {-25000, 100, rMeasure, "-2.50"},
      {0, 100, rMeasure, "0.00"},
      {5, 1, rMeasure, "0.0005"},
      {123, 1000, rMeasure, "0.0"},
      {-300, 100, rMinUnit, "-300"},
  };
  for (const Case& c : cases) EXPECT_EQ(TScaleObj::LabelText(c.value, c.step, c.ruler), c.text) << c.value;
  CurrentScale = saved;
}

TEST(Rulers, LongLabelsAreCutToTenCharacters) {
  RulerOnBitmap ruler(vertical, 1);
  ruler.rulers.scales->SetRuler(rMeasure);
  ruler.scale.SetMinUnit(mm_10);  // a tenth millimetre in metres: four decimals
  ruler.rulers.scene->box->Grid()->SetIncVert(1);
  ruler.Paint({0, 1234567890, 300, 1234567891});
  const Integer cut = ruler.bitmap.Canvas()->TextWidth("123456.789");
  EXPECT_EQ(ruler.Ruler()->LabelSize(), cut);
  EXPECT_LT(cut, ruler.bitmap.Canvas()->TextWidth("123456.7890"));
}

// --- rulers on the screen -------------------------------------------------------------------

TEST(Rulers, BoxRulersSitAtTheBorderAndBelongToTheBoxOnly) {
  RulerScene rulers([](TpwScales& s) {
    s.SetDirection(both);
    s.SetCreateBoxObjects(true);
  });
  TScaleObj* top = rulers.BoxRuler(0);
  TScaleObj* left = rulers.BoxRuler(1);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(top->IsHorizontal());
  EXPECT_FALSE(left->IsHorizontal());
  EXPECT_TRUE(rulers.scene->module->IsEmpty()) << "box rulers are no part of the document";
  EXPECT_FALSE(rulers.scales->CreateBoxObjects()) << "the switch is spent once the rulers exist";
  EXPECT_EQ(top->Flags() & (ofNoExtentX | ofNoExtentY), ofNoExtentX | ofNoExtentY);

  Scene& scene = *rulers.scene;
  for (Integer x : {10, 250, 399}) EXPECT_EQ(scene.At(x, 0), BlackPixel) << "base line of the top ruler";
  for (Integer y : {10, 250, 299}) EXPECT_EQ(scene.At(0, y), BlackPixel) << "base line of the left ruler";
  EXPECT_EQ(scene.At(100, 19), BlackPixel);
  EXPECT_EQ(scene.At(150, 19), WhitePixel);
  EXPECT_EQ(scene.At(19, 200), BlackPixel);
  EXPECT_EQ(scene.At(19, 150), WhitePixel);
  EXPECT_TRUE(rulers.InkIn({205, 1, 235, 17})) << "200 along the top";
  EXPECT_FALSE(rulers.InkIn({105, 1, 135, 17}));
  EXPECT_TRUE(rulers.InkIn({21, 201, 50, 212})) << "200 down the left";
  EXPECT_FALSE(rulers.InkIn({21, 101, 50, 112}));
  ASSERT_TRUE(scene.box->FixedRectV());
  EXPECT_EQ(*scene.box->FixedRectV(), (TRect{0, 0, 400, top->GetHeight()}));
}

// Zoomed out to 1:100, the grid's steps of 100 units lie a pixel apart. The top ruler leaves
// out ticks closer than a few pixels and numbers 1-2-5 multiples of the step, its numbers
// (red) standing apart from one another and each beside a tick.
TEST(Rulers, ZoomedOutRulerThinsItsTicksAndSpacesItsNumbers) {
  RulerScene rulers([](TpwScales& s) {
    s.SetCreateBoxObjects(true);
    // Ticks 20 pixels long and numbers 10 pixels high at 1:100.
    s.Generator()->SetWidth(2000);
    s.Generator()->Font()->SetHeight(-1000);
    s.Generator()->Font()->SetColor(clRed);
  });
  Scene& scene = *rulers.scene;
  scene.box->SetZoom(0.01);
  scene.Paint();

  std::vector<Integer> ticks;
  for (Integer x = 0; x < 400; ++x)
    if (scene.At(x, 16) == BlackPixel) ticks.push_back(x);
  ASSERT_GE(ticks.size(), 10u);
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[i - 1], 3) << ticks[i];

  // The numbers: runs of columns holding red, apart by more than the gaps between digits.
  auto reddish = [](LongWord c) { return (c & 0xFF) > 160 && ((c >> 8) & 0xFF) < 120 && ((c >> 16) & 0xFF) < 120; };
  std::vector<std::pair<Integer, Integer>> numbers;
  for (Integer x = 0; x < 400; ++x) {
    bool red = false;
    for (Integer y = 0; y < 14 && !red; ++y) red = reddish(scene.At(x, y));
    if (!red) continue;
    if (numbers.empty() || x - numbers.back().second > 3) numbers.push_back({x, x});
    else numbers.back().second = x;
  }
  ASSERT_GE(numbers.size(), 3u);
  const Integer spacing = numbers[1].first - numbers[0].first;
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    EXPECT_NEAR(numbers[i].first - numbers[i - 1].first, spacing, 1) << "numbers step evenly";
    EXPECT_GT(numbers[i].first - numbers[i - 1].second, 3) << "and stand apart";
  }
  for (const auto& number : numbers) {
    const auto beside = [&](Integer Tick) { return std::abs(number.first - Tick) <= 2; };
    EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(), beside)) << number.first;
  }
  // One pixel is 100 units: the numbered step is a 1-2-5 multiple of the grid's 100.
  const Integer step = spacing * 100;
  bool series = false;
  for (Integer decade = 100; decade <= 100000000; decade *= 10)
    for (Integer f : {1, 2, 5}) series = series || std::abs(step - f * decade) <= 100;
  EXPECT_TRUE(series) << step;
}

// Scrolling moves the client pixels at once; the strip of the ruler along the scrolled axis
// stays, and the paint that follows redraws that strip over the drawing that moved beneath it.
TEST(Rulers, BorderRulerStaysAtTheBorderWhileTheDrawingScrolls) {
  struct Case {
    unsigned message;
    TPoint probe;  // inside the ruler that must stay
    TPoint square;  // a red square that scrolls under that ruler
    TPoint underRuler;
  };
  const Case cases[] = {
      {WM_VSCROLL, {100, 10}, {200, 60}, {210, 15}},
      {WM_HSCROLL, {10, 200}, {60, 150}, {15, 160}},
  };
  for (const Case& c : cases) {
    RulerScene rulers([](TpwScales& s) {
      s.SetDirection(both);
      s.SetCreateBoxObjects(true);
    });
    Scene& scene = *rulers.scene;
    scene.box->SetAutoScroll(true);
    scene.points->Generator()->Pen()->SetStyle(TPenStyle::psClear);
    scene.Place(c.square);
    scene.Place({1000, 1000});
    scene.box->UpdateScrollRange();  // the far square lay outside the view: nothing was painted
    scene.Paint();                   // the bars took room from the client area
    ASSERT_EQ(scene.At(c.probe.X, c.probe.Y), BlackPixel);

    SendMessage(scene.box->Handle(), c.message, MAKEWPARAM(SB_THUMBPOSITION, 50), 0);
    EXPECT_EQ(scene.At(c.probe.X, c.probe.Y), BlackPixel) << "the strip did not move";
    scene.Paint();
    EXPECT_EQ(scene.At(c.probe.X, c.probe.Y), BlackPixel);
    EXPECT_EQ(scene.At(c.underRuler.X, c.underRuler.Y), RedPixel) << "the ruler's strip was painted anew";
    EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);
  }
}

TEST(Rulers, ZeroRulerIsDraggedOnlyAcrossItsLength) {
  RulerScene rulers([](TpwScales& s) {
    s.SetDirection(both);
    s.SetCreateBoxObjects(true);
    s.SetMoveable(true);
  });
  Scene& scene = *rulers.scene;
  auto* tool = new TMarkMove(scene.form.get());
  tool->SetDrawForm(scene.box);
  tool->BoxLoaded();
  TScaleObj* top = rulers.BoxRuler(0);
  TScaleObj* left = rulers.BoxRuler(1);
  ASSERT_EQ(top->GetY(), 2);
  ASSERT_EQ(left->GetX(), 2);
  auto drag = [&](TPoint from, TPoint to) {
    scene.Press(from);
    scene.Move({from.X + 1, from.Y + 1}, MK_LBUTTON);
    scene.Move(to, MK_LBUTTON);
    scene.Release(to);
    scene.Paint();
  };

  drag({150, 10}, {190, 70});
  EXPECT_EQ(top->GetY(), 62);
  EXPECT_EQ(top->X(), 2) << "not along its length";
  EXPECT_EQ(top->GetX(), 0);
  EXPECT_NE(scene.At(300, 62), WhitePixel);
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);

  drag({10, 150}, {80, 120});
  EXPECT_EQ(left->GetX(), 72);
  EXPECT_EQ(left->Y(), 2);
  EXPECT_NE(scene.At(72, 250), WhitePixel);
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);
  EXPECT_EQ(top->GetY(), 62);
}

// --- the creator's rules --------------------------------------------------------------------

TEST(Rulers, MoveableAndPositionKeepEachOtherConsistent) {
  TpwScales scales(nullptr);
  EXPECT_EQ(scales.NumberEvery(), 2);
  EXPECT_TRUE(scales.Generator()->HasOption(goDontFind));
  EXPECT_EQ(scales.Generator()->Width(), 20);
  EXPECT_EQ(scales.Generator()->ClassFlags(), gfPrePaint);

  scales.SetMoveable(true);
  EXPECT_EQ(scales.Position(), spZero) << "a moveable ruler lies on a world line";
  EXPECT_FALSE(scales.Generator()->HasOption(goDontFind));
  scales.SetMoveable(false);
  EXPECT_EQ(scales.Position(), spZero);
  EXPECT_TRUE(scales.Generator()->HasOption(goDontFind));
  scales.SetMoveable(true);
  scales.SetPosition(spBorder);
  EXPECT_FALSE(scales.Moveable()) << "a border ruler cannot be dragged";
  EXPECT_TRUE(scales.Generator()->HasOption(goDontFind));
}

TEST(Rulers, BothDirectionsMakeAHorizontalThenAVerticalDocumentRuler) {
  RulerScene rulers([](TpwScales& s) {
    s.SetDirection(both);
    s.SetPosition(spZero);
  });
  ASSERT_EQ(rulers.scene->module->GetObjectCount(), 2);
  EXPECT_TRUE(rulers.DocumentRuler(0)->IsHorizontal());
  EXPECT_FALSE(rulers.DocumentRuler(1)->IsHorizontal());
  EXPECT_EQ(rulers.DocumentRuler(0)->Flags() & (ofNoExtentX | ofNoExtentY), ofNoExtentX);
  EXPECT_EQ(rulers.DocumentRuler(1)->Flags() & (ofNoExtentX | ofNoExtentY), ofNoExtentY);
  EXPECT_EQ(rulers.scene->box->BoxObject(0), nullptr);
  EXPECT_EQ(rulers.scene->box->BoxObject(1), nullptr);
}

TEST(Rulers, DeletingASelectedRulerOnlyUnselectsIt) {
  RulerScene rulers([](TpwScales& s) { s.SetMoveable(true); });
  Scene& scene = *rulers.scene;
  TScaleObj* ruler = rulers.DocumentRuler(0);
  TpwObject* point = scene.Place({100, 100});
  ruler->Select(0);
  point->Select(0);
  scene.module->DeleteSelected();
  scene.Paint();
  EXPECT_EQ(scene.module->GetObjectCount(), 1);
  EXPECT_EQ(scene.module->GetObject(0, 0), ruler);
  EXPECT_FALSE(ruler->IsSelected());
  EXPECT_EQ(scene.At(300, 2), BlackPixel);
}

TEST(Rulers, RecordCarriesOrientationAndLabelSize) {
  RulerScene rulers([](TpwScales& s) {
    s.SetDirection(vertical);
    s.SetPosition(spZero);
  });
  TScaleObj* ruler = rulers.DocumentRuler(0);
  ASSERT_GT(ruler->LabelSize(), 0) << "measured at the first paint";
  FormatVersion current(CurrentFileFormat);
  TMemoryStream file;
  rulers.scene->module->SaveToStream(file);
  const Integer labelSize = ruler->LabelSize();
  rulers.scene->module->Clear();
  file.SetPosition(0);
  rulers.scene->module->LoadFromStream(file);
  ASSERT_EQ(rulers.scene->module->GetObjectCount(), 1);
  TScaleObj* loaded = rulers.DocumentRuler(0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->IsHorizontal());
  EXPECT_EQ(loaded->LabelSize(), labelSize);
  EXPECT_EQ(loaded->X(), 2);

  // A damaged record cannot make a ruler span the coordinate range.
  TMemoryStream record;
  loaded->ReadWrite(&record, smSave);
  record.SetPosition(record.Size() - 5);
  record.WriteByte(7);
  record.WriteInteger(MaxInt);
  record.SetPosition(2);
  std::unique_ptr<TpwObject> copy(rulers.scales->NewObject());
  copy->ReadWrite(&record, smLoad);
  auto* damaged = dynamic_cast<TScaleObj*>(copy.get());
  EXPECT_EQ(damaged->Orientation(), 1);
  EXPECT_LE(damaged->LabelSize(), MaxCoord);
}

// A ruler creator made before its data module: a standard module has its layer from the start
// and takes the rulers; a layer module makes its layers only when it has loaded, so the creator
// finds no layer yet and says so.
TEST(Rulers, CreatorBeforeTheDataModuleNeedsOnlyALayer) {
  struct Case {
    const char* module;
    std::function<TpwDataMod*(TComponent*)> make;
    bool rulersMade;
  };
  const std::vector<Case> cases = {
      {"standard", [](TComponent* Owner) -> TpwDataMod* { return new TpwDataModule(Owner); }, true},
      {"layers", [](TComponent* Owner) -> TpwDataMod* { return new TLayerModule(Owner); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    ScriptedDialogs dialogs;
    auto form = std::make_unique<TWinControl>(nullptr);
    form->SetName("Form1");
    TpwScales* scales = nullptr;
    TpwDataMod* module = nullptr;
    LoadComponent(*form, [&] {
      auto* box = new TpwDrawbox(form.get());
      box->SetName("Box");
      box->SetParent(form.get());
      scales = new TpwScales(form.get());
      scales->SetDrawForm(box);
      scales->SetDirection(both);
      module = c.make(form.get());
      module->SetDrawForm(box);
      box->SetDataModule(module);
    });
    if (c.rulersMade) {
      EXPECT_TRUE(dialogs.Messages.empty());
      ASSERT_EQ(module->GetObjectCount(), 2);
      EXPECT_TRUE(dynamic_cast<TScaleObj*>(module->GetObject(0, 0))->IsHorizontal());
      EXPECT_FALSE(dynamic_cast<TScaleObj*>(module->GetObject(1, 0))->IsHorizontal());
    } else {
      ASSERT_EQ(dialogs.Messages.size(), 1u);
      EXPECT_EQ(dialogs.Messages[0].Text, ScalesCreationOrderText);
      EXPECT_EQ(dialogs.Messages[0].Type, mtError);
      EXPECT_TRUE(module->IsEmpty());
    }
    EXPECT_EQ(scales->Generator()->ObjectCount(), c.rulersMade ? 2 : 0);
  }
}

}  // namespace
