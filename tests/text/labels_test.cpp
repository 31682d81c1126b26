#include "text/labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "objects/object_records.h"
#include "objects/scene.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/gdi.h"
#include "tools/mark_move.h"

namespace {

using std::numbers::pi;

bool Reddish(LongWord c) { return (c & 0xFF) > 160 && ((c >> 8) & 0xFF) < 120 && ((c >> 16) & 0xFF) < 120; }
bool Bluish(LongWord c) { return ((c >> 16) & 0xFF) > 160 && (c & 0xFF) < 120 && ((c >> 8) & 0xFF) < 120; }

// The scene's box (pixels at 1:1) with a label creator, loaded like a form, and the select tool.
// Frames are blue, texts red.
struct LabelScene : Scene {
  TpwLabels* labels = nullptr;
  TMarkMove* select = nullptr;
  LabelScene() {
    LoadComponent(*form, [&] {
      labels = NewLabels();
      select = new TMarkMove(form.get());
      select->SetDrawForm(box);
      select->SetOptions({toDefaultTool});
    });
    select->BoxLoaded();
  }
  TpwLabels* NewLabels() {
    auto* creator = new TpwLabels(form.get());
    creator->SetDrawForm(box);
    creator->OnObjectSetData = [](TpwObject*) {};
    creator->Generator()->Pen()->SetColor(clBlue);
    creator->Generator()->Brush()->SetStyle(bsClear);
    creator->Generator()->Font()->SetColor(clRed);
    return creator;
  }
  TTxtGenerator* Gen(TpwLabels* creator = nullptr) const { return (creator != nullptr ? creator : labels)->TxtGenerator(); }
  TLabelObj* Label(TPoint at, const std::string& text, TpwLabels* creator = nullptr) {
    auto* label = static_cast<TLabelObj*>((creator != nullptr ? creator : labels)->CreateObjectAt(at));
    label->SetText(text);
    box->Invalidate();
    Paint();
    return label;
  }
  // The extent of S in the creator's font at its design height.
  TSize DesignExtent(const std::string& s) {
    TCanvas* canvas = box->ScaleSetting()->Canvas();
    canvas->SetFont(Gen()->Font());
    canvas->Font()->SetHeight(Gen()->DesignFontHeight());
    return canvas->TextExtent(s);
  }
  void Zoom(double z) {
    box->SetZoom(z);
    box->Invalidate();
    Paint();
  }
  // Pixels of the box inside R that satisfy Test.
  template <typename F> TRect InkOf(const TRect& R, F&& Test, Integer* Count = nullptr) {
    TRect ink{R.Right, R.Bottom, R.Left - 1, R.Top - 1};
    Integer n = 0;
    for (Integer y = std::max(R.Top, 0); y < std::min(R.Bottom, 300); ++y)
      for (Integer x = std::max(R.Left, 0); x < std::min(R.Right, 400); ++x)
        if (Test(At(x, y))) {
          ++n;
          ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x), std::max(ink.Bottom, y)};
        }
    if (Count != nullptr) *Count = n;
    return ink;
  }
  // The height of the first run of rows inside R that hold text pixels.
  Integer FirstLineInk(const TRect& R) {
    Integer rows = 0;
    for (Integer y = R.Top; y < R.Bottom; ++y) {
      Integer count = 0;
      InkOf({R.Left, y, R.Right, y + 1}, Reddish, &count);
      if (count > 0) ++rows;
      else if (rows > 0) break;
    }
    return rows;
  }
};

TRect Frame(TLabelObj* l) { return {l->GetLeft(), l->GetTop(), l->GetLeft() + l->GetWidth(), l->GetTop() + l->GetHeight()}; }

TEST(Labels, FramesAreSizedAroundTheirText) {
  LabelScene scene;
  scene.Gen()->SetFrameDX(10);
  scene.Gen()->SetFrameDY(10);
  const TSize e = scene.DesignExtent("12");
  ASSERT_GT(e.cx, 0);
  const double a = e.cx + 1 + 20, b = e.cy + 20;
  const Integer diagonal = static_cast<Integer>(std::lround(std::hypot(a, b)));
  // Squares around a tall and a wide text: centring shows on the axis with room to spare.
  const TSize tall = scene.DesignExtent("1"), wide = scene.DesignExtent("1234");
  const Integer tallSide = tall.cy + 20, wideSide = wide.cx + 21;
  ASSERT_GT(tallSide, tall.cx + 21);
  ASSERT_GT(wideSide, wide.cy + 20);
  struct Case {
    TShapetype shape;
    const char* text;
    THorzAlign horz;
    TVertAlign vert;
    Integer width, height, offsetX, offsetY;
  } cases[] = {
      {stRectangle, "12", haLeft, vaTop, e.cx + 21, e.cy + 20, 10, 10},
      {stCircle, "12", haLeft, vaTop, diagonal, diagonal, (diagonal - e.cx - 21) / 2 + 10, (diagonal - e.cy - 20) / 2 + 10},
      {stSquare, "1", haLeft, vaTop, tallSide, tallSide, 10, 10},
      {stSquare, "1", haCenter, vaTop, tallSide, tallSide, (tallSide - tall.cx - 1) / 2, 10},
      {stSquare, "1234", haLeft, vaTop, wideSide, wideSide, 10, 10},
      {stSquare, "1234", haLeft, vaCenter, wideSide, wideSide, 10, (wideSide - wide.cy) / 2},
  };
  for (const Case& c : cases) {
    scene.Gen()->SetShape(c.shape);
    scene.Gen()->TextAlign()->Horz = c.horz;
    scene.Gen()->TextAlign()->Vert = c.vert;
    TLabelObj* label = scene.Label({100, 100}, c.text);
    EXPECT_EQ(label->GetWidth(), c.width) << int(c.shape) << " " << c.text;
    EXPECT_EQ(label->GetHeight(), c.height) << int(c.shape) << " " << c.text;
    EXPECT_EQ(label->TextOffsetX(), c.offsetX) << int(c.shape) << " " << c.text << " " << int(c.horz);
    EXPECT_EQ(label->TextOffsetY(), c.offsetY) << int(c.shape) << " " << c.text << " " << int(c.vert);
  }
  scene.Gen()->TextAlign()->Horz = haLeft;
  scene.Gen()->TextAlign()->Vert = vaTop;
  // An ellipse has its foci at the ends of the padded text and is higher than the text.
  scene.Gen()->SetShape(stEllipse);
  TLabelObj* ellipse = scene.Label({100, 100}, "12");
  const double halfW = ellipse->GetWidth() / 2.0, halfH = ellipse->GetHeight() / 2.0;
  EXPECT_NEAR(std::sqrt(halfW * halfW - halfH * halfH), a / 2, 1.0);
  EXPECT_GT(ellipse->GetHeight(), e.cy);
}

// Each shape draws its frame in the pen colour around the text in the font colour.
TEST(Labels, FrameAndTextAreDrawnForEveryShape) {
  for (TShapetype shape : {stEllipse, stCircle, stRectangle, stRoundRect, stSquare}) {
    LabelScene scene;
    scene.Gen()->SetShape(shape);
    scene.Gen()->SetFrameDX(6);
    scene.Gen()->SetFrameDY(6);
    TLabelObj* label = scene.Label({150, 120}, "Tag");
    const TRect frame = Frame(label);
    const Integer midY = (frame.Top + frame.Bottom) / 2, midX = (frame.Left + frame.Right) / 2;
    auto blueNear = [&](Integer x, Integer y) {
      for (Integer d = -1; d <= 1; ++d)
        if (Bluish(scene.At(x + d, y)) || Bluish(scene.At(x, y + d))) return true;
      return false;
    };
    EXPECT_TRUE(blueNear(frame.Left, midY)) << int(shape);
    EXPECT_TRUE(blueNear(frame.Right - 1, midY)) << int(shape);
    EXPECT_TRUE(blueNear(midX, frame.Top)) << int(shape);
    EXPECT_TRUE(blueNear(midX, frame.Bottom - 1)) << int(shape);
    Integer red = 0;
    const TRect text = scene.InkOf({0, 0, 400, 300}, Reddish, &red);
    EXPECT_GT(red, 30) << int(shape);
    EXPECT_GT(text.Left, frame.Left) << int(shape);
    EXPECT_LT(text.Right, frame.Right - 1) << int(shape);
    EXPECT_GT(text.Top, frame.Top) << int(shape);
    EXPECT_LT(text.Bottom, frame.Bottom - 1) << int(shape);
  }
}

// A frame wider or narrower than its text needs (by Factor) after a change of scale: the font
// steps towards filling it, but never beyond half again or below half its design height.
TEST(Labels, FontFollowsTheFrameWithinHalfAndHalfAgain) {
  struct Case {
    double factor, zoom;
    Integer lowest, highest;
  } cases[] = {{1.25, 2, 31, 44}, {3, 2, 30, 30}, {0.7, 0.5, 16, 29}, {0.2, 0.5, 30, 30}};
  for (const Case& c : cases) {
    LabelScene scene;
    scene.Gen()->SetWordBreak(7);
    TLabelObj* label = scene.Label({40, 40}, "one two three four");
    ASSERT_EQ(scene.Gen()->Font()->Height(), 30);
    const Integer inner = label->GetWidth() - 2 * label->TextOffsetX();
    label->SetBreakWidth(2 * label->TextOffsetX() + static_cast<Integer>(inner * c.factor));
    scene.Zoom(c.zoom);
    const Integer height = scene.Gen()->Font()->Height();
    EXPECT_GE(height, c.lowest) << c.factor;
    EXPECT_LE(height, c.highest) << c.factor;
    EXPECT_EQ(scene.Gen()->DesignFontHeight(), 30);
  }
}

// Labels of one creator are drawn with the smallest height any of them fitted, whichever of
// them comes first, even when another one has room to grow; another creator's labels keep their
// own.
TEST(Labels, LabelsOfOneCreatorShareTheSmallestHeight) {
  auto resize = [](TLabelObj* l, double f) {
    const Integer inner = l->GetWidth() - 2 * l->TextOffsetX();
    l->SetBreakWidth(2 * l->TextOffsetX() + static_cast<Integer>(inner * f));
  };
  for (bool narrowFirst : {false, true}) {
    LabelScene scene;
    TpwLabels* others = nullptr;
    LoadComponent(*scene.form, [&] { others = scene.NewLabels(); });
    scene.Gen()->SetShape(stRectangle);
    scene.Gen()->SetWordBreak(6);
    others->TxtGenerator()->SetShape(stRectangle);
    TLabelObj* first = scene.Label({20, 20}, narrowFirst ? "AB CD EF" : "ONE TWO THREE");
    TLabelObj* second = scene.Label({200, 20}, narrowFirst ? "ONE TWO THREE" : "AB CD EF");
    TLabelObj* other = scene.Label({20, 220}, "1234", others);
    TLabelObj* narrow = narrowFirst ? first : second;
    resize(narrow, 0.75);
    resize(narrowFirst ? second : first, 1.2);
    resize(other, 0.75);
    scene.Zoom(1.01);
    const Integer shared = scene.Gen()->Font()->Height();
    EXPECT_LT(shared, 27) << narrowFirst;
    EXPECT_GT(shared, 15) << narrowFirst;
    EXPECT_LT(others->Generator()->Font()->Height(), 30) << narrowFirst;
    // Both labels of the creator show capitals of one height.
    const Integer capitals = scene.FirstLineInk(Frame(first));
    EXPECT_GT(capitals, 8);
    EXPECT_EQ(scene.FirstLineInk(Frame(second)), capitals) << narrowFirst;
    // The other creator's label gets its room back and its design height with it, although the
    // first creator has shared a smaller height before it in this paint.
    resize(other, 1 / 0.75);
    scene.Zoom(1);
    EXPECT_EQ(others->Generator()->Font()->Height(), 30) << narrowFirst;
  }
}

// Dragging the right grip of a wrapped label far to the left leaves room for 3 characters.
TEST(Labels, AWrappedLabelKeepsThreeCharactersPerLine) {
  LabelScene scene;
  scene.Gen()->SetShape(stRectangle);
  scene.Gen()->SetWordBreak(5);
  TLabelObj* label = scene.Label({100, 100}, "1 2 3 4 5 6");
  ASSERT_EQ(label->CharsPerLine(), 5);
  const Integer width = label->GetWidth();
  const Integer right = 100 + width, midY = 100 + label->GetHeight() / 2;
  scene.Click({100 + width / 2, midY});  // marks it, with its grips
  ASSERT_TRUE(label->HasFlag(ofHandles));
  scene.Press({right, midY});
  scene.Move({right - 1, midY}, MK_LBUTTON);
  scene.Move({40, midY}, MK_LBUTTON);
  scene.Release({40, midY});
  scene.Paint();
  EXPECT_EQ(label->CharsPerLine(), 3);
  EXPECT_EQ(label->GetX(), 100) << "the right grip leaves the left edge";
  EXPECT_LT(label->GetWidth(), width);
  EXPECT_GE(label->GetWidth(), scene.DesignExtent("1 2").cx);
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);
}

// A label that turns with its master is never upside down.
TEST(Labels, SlaveLabelsNeverStandUpsideDown) {
  struct Case {
    double master, drawn;  // degrees
  } cases[] = {{200, 20}, {100, 280}, {300, 300}, {45, 45}};
  for (const Case& c : cases) {
    LabelScene scene;
    scene.points->Generator()->SetOptions({goRotation});
    scene.Gen()->SetOptions({goRotation, goNoSizing});
    scene.points->SetSlaveObject(scene.labels);
    TpwObject* master = scene.Place({200, 150});
    TLabelObj* label = nullptr;
    scene.module->ForEachObject(nullptr, [&](TpwObject* o, void*) {
      if (auto* l = dynamic_cast<TLabelObj*>(o)) label = l;
    });
    ASSERT_NE(label, nullptr);
    label->SetText("Up");
    static_cast<TPointObj*>(master)->SetAngle(c.master * pi / 180);
    EXPECT_EQ(label->AngleTenthDegrees(), std::lround(c.drawn * 10)) << c.master;
    HFONT font = label->CreateLabelFont();
    LOGFONT lf;
    ASSERT_TRUE(GetObject(font, lf));
    EXPECT_EQ(lf.lfEscapement, -std::lround(c.drawn * 10)) << c.master;
    DeleteObject(font);
  }
}

std::vector<Byte> RecordOf(TpwObject* obj, Byte mode) {
  TMemoryStream s;
  obj->ReadWrite(&s, mode);
  return s.Bytes();
}

TEST(Labels, RecordsRoundTripThroughSaveLoadCopyAndPaste) {
  LabelScene scene;
  FormatVersion current(CurrentFileFormat);
  scene.Gen()->SetWordBreak(6);
  TLabelObj* wrapped = scene.Label({60, 60}, "one two three");
  scene.Gen()->SetWordBreak(0);
  scene.Gen()->SetShape(stCircle);
  TLabelObj* single = scene.Label({200, 60}, "42");
  for (TLabelObj* label : {wrapped, single}) {
    for (Byte mode : {smSave, smCopy}) {
      const std::vector<Byte> bytes = RecordOf(label, mode);
      // Point record (16 bytes), text with its length and terminator, four sizes.
      EXPECT_EQ(bytes.size(), 16 + 4 + label->GetText().size() + 1 + 16);
      auto* copy = static_cast<TLabelObj*>(scene.labels->NewObject());
      TMemoryStream in;
      in.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
      in.SetPosition(2);
      copy->ReadWrite(&in, mode == smSave ? smLoad : smPaste);
      EXPECT_EQ(in.Remaining(), 0);
      if (mode == smCopy) copy->SetID(label->ID());
      EXPECT_EQ(RecordOf(copy, mode), bytes);
      EXPECT_EQ(copy->GetText(), label->GetText());
      EXPECT_EQ(copy->GetWidth(), label->GetWidth());
      EXPECT_EQ(copy->TextOffsetY(), label->TextOffsetY());
      EXPECT_EQ(copy->CharsPerLine(), label->CharsPerLine());
      delete copy;
    }
  }
  // A text longer than what is left of the stream is refused.
  std::vector<Byte> damaged = RecordOf(single, smSave);
  damaged[16] = 0xFF;
  auto* copy = static_cast<TLabelObj*>(scene.labels->NewObject());
  TMemoryStream in;
  in.WriteBuffer(damaged.data(), static_cast<Int64>(damaged.size()));
  in.SetPosition(2);
  EXPECT_THROW(copy->ReadWrite(&in, smLoad), EReadError);
  delete copy;

  // A whole drawing.
  TMemoryStream drawing;
  scene.module->SaveToStream(drawing);
  drawing.SetPosition(0);
  scene.module->LoadFromStream(drawing);
  std::vector<TLabelObj*> loaded;
  scene.module->ForEachObject(nullptr, [&](TpwObject* o, void*) {
    if (auto* l = dynamic_cast<TLabelObj*>(o)) loaded.push_back(l);
  });
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]->GetText(), "one two three");
  EXPECT_EQ(loaded[1]->GetText(), "42");
  EXPECT_EQ(loaded[1]->GetHeight(), loaded[1]->GetWidth());
}

// Drawings from before labels stored their frame: the frame comes from the text.
TEST(Labels, AnOldRecordLaysItsFrameOutFromTheText) {
  LabelScene scene;
  scene.Gen()->SetShape(stRectangle);
  scene.Gen()->SetFrameDX(10);
  scene.Gen()->SetFrameDY(10);
  const TSize e = scene.DesignExtent("Old");
  TMemoryStream s;
  s.WriteLongWord(7);        // number, 4 bytes in old files
  s.WriteWord(ofVisible);    // flags
  s.WriteInteger(30);        // X
  s.WriteInteger(40);        // Y
  s.WriteInteger(3);         // text length; no angle before it and no sizes after it
  s.WriteBuffer("Old", 4);
  s.SetPosition(0);
  FormatVersion old(0x2003);
  auto* label = static_cast<TLabelObj*>(scene.labels->NewObject());
  label->ReadWrite(&s, smLoad);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_EQ(label->GetText(), "Old");
  EXPECT_EQ(label->ID(), 7);
  EXPECT_EQ(label->GetWidth(), e.cx + 21);
  EXPECT_EQ(label->GetHeight(), e.cy + 20);
  EXPECT_EQ(label->TextOffsetX(), 10);
  delete label;
}

TEST(Labels, CreatorStartsWithAScalableFontAndLabelsShowTheirNumber) {
  Scene scene;
  TpwLabels* labels = nullptr;
  LoadComponent(*scene.form, [&] {
    labels = new TpwLabels(scene.form.get());
    labels->SetDrawForm(scene.box);
    EXPECT_EQ(labels->Generator()->Font()->Name(), "Arial");
    EXPECT_EQ(labels->Generator()->Font()->Height(), 30);
    EXPECT_EQ(labels->Generator()->Shape(), stEllipse);
    labels->Generator()->Font()->SetName("MS Serif");
  });
  EXPECT_EQ(labels->Generator()->Font()->Name(), "Times New Roman");
  TpwObject* label = scene.Place({50, 50}, labels);
  ASSERT_NE(dynamic_cast<TLabelObj*>(label), nullptr);
  EXPECT_EQ(label->GetText(), std::to_string(label->ID()));
  EXPECT_GT(label->GetWidth(), 10);
  // A label reads its margins and wrapping from a label generator; a point generator has none.
  scene.points->OnObjectSetClass = [](TCapClass& c) { c = TLabelObj::StaticClass(); };
  EXPECT_THROW(scene.points->NewObject(), Exception);
}

// A long label is laid out, fitted and painted with work in proportion to its text: twice the
// text, twice the characters measured, with or without word breaking.
TEST(Labels, ALongLabelIsMeasuredInProportionToItsText) {
  for (const Integer wordBreak : {0, 40}) {
    SCOPED_TRACE(wordBreak);
    auto measured = [&](Integer Words) {
      LabelScene scene;
      scene.Gen()->SetWordBreak(wordBreak);
      std::string text;
      for (Integer i = 0; i < Words; ++i) text += "node" + std::to_string(i % 89) + " ";
      const std::uint64_t before = MeasuredCharacters();
      scene.Label({20, 20}, text);
      return MeasuredCharacters() - before;
    };
    const std::uint64_t shorter = measured(1000);
    EXPECT_LT(measured(2000), 2.5 * shorter);
  }
}

}  // namespace
