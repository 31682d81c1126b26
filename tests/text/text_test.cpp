#include "text/text_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/object_records.h"
#include "objects/scene.h"
#include "platform/core/exceptions.h"
#include "text/label_text.h"
#include "text/text_tools.h"
#include "tools/line_creators.h"
#include "tools/mark_move.h"
#include "objects/line_object.h"

namespace {

// The scene's box in millimetres with a text creator.
struct TextScene : Scene {
  TpwText* texts = nullptr;
  explicit TextScene(TOrigin origin = LeftTop) : Scene(origin, mm) {
    texts = new TpwText(form.get());
    texts->SetName("Texts");
    texts->SetDrawForm(box);
    texts->OnObjectSetData = [](TpwObject*) {};  // texts start empty
    box->SetZoom(0.1);
  }
  TTxtGenerator2* Gen() const { return static_cast<TTxtGenerator2*>(texts->Generator()); }
  TTextWbrkObj* Text(TPoint at, const std::string& s) {
    auto* obj = static_cast<TTextWbrkObj*>(texts->CreateObjectAt(at));
    obj->SetText(s);
    module->RefreshChanged();
    Paint();
    return obj;
  }
  // The box of pixels that are not white.
  TRect Ink() {
    TRect r{400, 300, -1, -1};
    for (Integer y = 0; y < 300; ++y)
      for (Integer x = 0; x < 400; ++x)
        if (At(x, y) != WhitePixel) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
    return r;
  }
};

TEST(Text, ShowsInWorldSize) {
  TextScene scene;
  scene.Text({100, 100}, "Hello");
  const TRect at100 = scene.Ink();  // at 1:10
  scene.box->SetZoom(0.2);
  scene.box->Invalidate();
  scene.Paint();
  const TRect at50 = scene.Ink();  // at 1:5
  ASSERT_GT(at100.Bottom - at100.Top, 3);
  const double ratio = double(at50.Bottom - at50.Top) / (at100.Bottom - at100.Top);
  EXPECT_NEAR(ratio, 2.0, 0.35);
  const double wide = double(at50.Right - at50.Left) / (at100.Right - at100.Left);
  EXPECT_NEAR(wide, 2.0, 0.35);
}

std::vector<std::string> Lines(TTextWbrkObj* t) {
  std::vector<std::string> lines;
  std::string line;
  for (Integer i = 0; i < t->LineCount(); ++i) {
    t->GetLine(i, line);
    lines.push_back(line);
  }
  return lines;
}

TEST(Text, WordBreaksFollowCharactersOrWidthAndNeverSplitAWord) {
  TextScene scene;
  scene.Gen()->SetWordBreak(10);
  TTextWbrkObj* t = scene.Text({100, 100}, "one two three four five");
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"one two", "three four", "five"}));
  ASSERT_NE(t->Breaks(), nullptr);
  EXPECT_EQ(t->Breaks()->Break(0), 8);
  EXPECT_EQ(t->Breaks()->Break(1), 19);
  EXPECT_EQ(t->GetHeight(), 3 * t->LineHeight());

  // Joiners break too; a word longer than the limit stands alone and widens the limit.
  t->BreakByChars(6);
  t->MeasureText();
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
  t->SetText("ab-cd=ef gh");
  t->BreakByChars(1);
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"ab-", "cd=", "ef", "gh"}));
  t->SetText("tiny enormousword x");
  t->BreakByChars(4);
  // What follows the last break opportunity is the last line, unmeasured.
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"tiny", "enormousword x"}));

  // By width: the width of "three four" keeps the same lines; a later text keeps the width.
  t->SetText("one two three four five");
  const Integer wide = [&] {
    scene.texts->SelectObjectFont(t);
    return scene.box->ScaleSetting()->Canvas()->TextWidth("three four");
  }();
  t->SetBreakWidth(wide);
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"one two", "three four", "five"}));
  EXPECT_EQ(t->GetWidth(), wide);

  // A line end always breaks; lone CR and LF become CR LF first.
  t->SetText("a\nb\rc");
  EXPECT_EQ(t->GetText(), "a\r\nb\r\nc");
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"a", "b", "c"}));

  // Only control characters: no text, the size stays.
  const Integer w = t->GetWidth();
  t->SetText("\r\n\t");
  EXPECT_FALSE(t->HasText());
  EXPECT_EQ(t->GetWidth(), w);
}

// Breaks found once are taken again only while everything they came from is the same: a text
// broken within the same width, in the same font, at the same scale. A change of any of these,
// for this text or for another one of the same wording, gives the breaks of measuring afresh.
TEST(Text, BreaksAreFoundAgainWhenTheWidthFontScaleOrTextChanges) {
  TextScene scene;
  scene.Gen()->SetWordBreak(10);
  TTextWbrkObj* t = scene.Text({100, 100}, "one two three four five");
  auto widthOf = [&](const std::string& s) {
    scene.texts->SelectObjectFont(t);
    return scene.box->ScaleSetting()->Canvas()->TextWidth(s);
  };
  const std::vector<std::string> threeLines{"one two", "three four", "five"};
  const std::vector<std::string> oneWordEach{"one", "two", "three", "four", "five"};
  const Integer wide = widthOf("three four");
  t->SetBreakWidth(wide);
  ASSERT_EQ(Lines(t), threeLines);

  // The same wording in a second text: no measuring, the same breaks.
  TTextWbrkObj* twin = scene.Text({100, 200}, "one two three four five");
  const std::uint64_t before = TextsBrokenByMeasuring();
  twin->SetBreakWidth(wide);
  EXPECT_EQ(TextsBrokenByMeasuring(), before);
  EXPECT_EQ(Lines(twin), threeLines);
  EXPECT_EQ(twin->GetWidth(), t->GetWidth());
  EXPECT_EQ(twin->GetHeight(), t->GetHeight());

  // Narrower.
  t->SetBreakWidth(widthOf("three") + 1);
  EXPECT_EQ(Lines(t), oneWordEach);
  t->SetBreakWidth(wide);
  EXPECT_EQ(Lines(t), threeLines);

  // Another text.
  t->SetText("one two three four six");
  t->SetBreakWidth(wide + 1);
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"one two", "three four", "six"}));

  // Another scale measures afresh as it comes (a text in world size keeps its lines): a question
  // for the width the text was broken within then changes nothing, so that no later step of an
  // editor's undo takes a new measure for the user's change. The first scale again takes what it
  // found there.
  std::uint64_t measured = TextsBrokenByMeasuring();
  scene.box->SetZoom(0.05);
  scene.box->Invalidate();
  scene.Paint();
  EXPECT_GT(TextsBrokenByMeasuring(), measured);
  measured = TextsBrokenByMeasuring();
  const TSize measuredAtZoom{twin->GetWidth(), twin->GetHeight()};
  twin->SetBreakWidth(wide);
  EXPECT_EQ(TextsBrokenByMeasuring(), measured);
  EXPECT_EQ((TSize{twin->GetWidth(), twin->GetHeight()}), measuredAtZoom);
  EXPECT_EQ(Lines(twin), threeLines);
  scene.box->SetZoom(0.1);
  scene.box->Invalidate();
  scene.Paint();
  measured = TextsBrokenByMeasuring();
  twin->BreakByWidth(wide);
  EXPECT_EQ(TextsBrokenByMeasuring(), measured);
  EXPECT_EQ(Lines(twin), threeLines);

  // A font twice the size, at the same scale and width.
  TFont* font = scene.Gen()->Font();
  font->SetHeight(font->Height() * 2);
  twin->BreakByWidth(wide);
  EXPECT_EQ(Lines(twin), oneWordEach);
}

TEST(Text, AlignmentMovesTheTextInsideItsBox) {
  TextScene scene;
  scene.Gen()->SetWYSIWYG(true);
  TTextWbrkObj* t = scene.Text({100, 100}, "Hi");
  scene.texts->SelectObjectFont(t);
  const TSize e = scene.box->ScaleSetting()->Canvas()->TextExtent("Hi");
  t->SetTextWidth(e.cx + 40);
  t->SetLineHeight(e.cy + 20);
  struct Case {
    THorzAlign h;
    TVertAlign v;
    TPoint offset;
  } cases[] = {{haLeft, vaTop, {0, 0}},          {haCenter, vaCenter, {20, 10}}, {haRight, vaBottom, {40, 20}},
               {haRight, vaTop, {40, 0}},        {haLeft, vaBottom, {0, 20}}};
  for (const Case& c : cases) {
    scene.Gen()->TextAlign()->Horz = c.h;
    scene.Gen()->TextAlign()->Vert = c.v;
    TPoint p;
    t->AlignOffset(p);
    EXPECT_EQ(p, c.offset) << int(c.h) << "," << int(c.v);
  }
}

TEST(Text, FramesOfLabelsFitTheirText) {
  TextScene scene;
  auto* tags = new TpwTagboard(scene.form.get());
  tags->SetDrawForm(scene.box);
  auto* gen = static_cast<TTxtLabGenerator*>(tags->Generator());
  struct Case {
    TShapetype shape;
    Integer hotspotY;
    Integer width, height;
  } cases[] = {// The ellipse's frame height is 51; halved into the text's offset, the odd unit goes.
               {stEllipse, 0, 114, 50}, {stCircle, 0, 104, 104}, {stSquare, 0, 102, 102},
               {stRectangle, 0, 102, 22}, {stRectangle, 5, 102, 32}};
  for (const Case& c : cases) {
    gen->SetShape(c.shape);
    gen->SetHotspotY(c.hotspotY);
    auto* label = static_cast<TTxtLabObj*>(tags->NewObject());
    label->SetText("x");
    label->LabelText()->SetTextWidth(100);
    label->LabelText()->SetLineHeight(20);
    label->FitFrame();
    EXPECT_EQ(label->GetWidth(), c.width) << int(c.shape);
    EXPECT_EQ(label->GetHeight(), c.height) << int(c.shape);
    delete label;
  }
  gen->SetShape(stLine);
  EXPECT_THROW(tags->NewObject(), Exception);
  auto* points = new TpwPoints(scene.form.get());
  points->OnObjectSetClass = [](TCapClass& Class) { Class = TTextWbrkObj::StaticClass(); };
  EXPECT_THROW(points->NewObject(), Exception);
}

TEST(Text, LabelsAndTextsFollowTheirMastersAndShowTheirData) {
  TextScene scene;
  scene.box->SetZoom(1);
  auto* tags = new TpwTagboard(scene.form.get());
  tags->SetDrawForm(scene.box);
  tags->Generator()->SetSlaveY(10);
  tags->OnObjectSetData = [](TpwObject* Obj) { Obj->SetText("N" + std::to_string(Obj->ID())); };
  scene.points->SetSlaveObject(tags);
  TpwObject* node = scene.Place({40, 40});
  TpwObject* tag = nullptr;
  scene.module->ForEachObject(nullptr, [&](TpwObject* o, void*) {
    if (o->Creator() == tags) tag = o;
  });
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetText(), "N" + std::to_string(tag->ID()));
  EXPECT_EQ(tag->GetY(), 50);
  node->MoveBy({15, 5});
  EXPECT_EQ((TPoint{tag->GetX(), tag->GetY()}), (TPoint{55, 55}));
}

TEST(Text, RecordsRoundTripAndDamagedOnesAreRefused) {
  TextScene scene;
  scene.Gen()->SetWordBreak(10);
  TTextWbrkObj* t = scene.Text({100, 100}, "one two three four five");
  auto* tags = new TpwTagboard(scene.form.get());
  tags->SetDrawForm(scene.box);
  auto* label = static_cast<TTxtLabObj*>(tags->CreateObjectAt({50, 60}));
  label->SetText("label text");
  FormatVersion current(CurrentFileFormat);
  for (TpwObject* obj : std::initializer_list<TpwObject*>{t, label}) {
    for (Byte mode : {smSave, smCopy}) {
      TMemoryStream s;
      obj->ReadWrite(&s, mode);
      const std::vector<Byte> bytes = s.Bytes();
      TpwObject* copy = obj->Creator()->NewObject();
      s.SetPosition(2);
      copy->ReadWrite(&s, mode == smSave ? smLoad : smPaste);
      EXPECT_EQ(s.Remaining(), 0);
      if (mode == smCopy) copy->SetID(obj->ID());
      TMemoryStream again;
      copy->ReadWrite(&again, mode);
      EXPECT_EQ(again.Bytes(), bytes);
      EXPECT_EQ(copy->GetText(), obj->GetText());
      delete copy;
    }
  }
  auto* copy = static_cast<TTextWbrkObj*>(scene.texts->NewObject());
  TMemoryStream s;
  t->ReadWrite(&s, smSave);
  std::vector<Byte> bytes = s.Bytes();
  auto readBack = [&](const std::vector<Byte>& b) {
    TMemoryStream in;
    in.WriteBuffer(b.data(), static_cast<Int64>(b.size()));
    in.SetPosition(2);
    copy->ReadWrite(&in, smLoad);
  };
  readBack(bytes);
  EXPECT_EQ(Lines(copy), Lines(t));
  EXPECT_EQ(copy->Breaks()->Widest, t->Breaks()->Widest);
  EXPECT_EQ(copy->LineHeight(), t->LineHeight());
  // The text length beyond the stream; a break beyond the text.
  std::vector<Byte> longText = bytes;
  longText[16] = 0xFF;
  EXPECT_THROW(readBack(longText), EReadError);
  std::vector<Byte> farBreak = bytes;
  const std::size_t firstBreak = bytes.size() - 2 - 2 * 2;
  farBreak[firstBreak] = 0xFF;
  EXPECT_THROW(readBack(farBreak), EReadError);
  delete copy;
}

TEST(Text, TheSharedFittedFontIsTheSmallestAndLivesForOnePaint) {
  TextScene scene;
  TTxtGenerator2* gen = scene.Gen();
  gen->SetWYSIWYG(true);
  HDC dc = scene.box->ScaleSetting()->Canvas()->Handle();
  LOGFONT lf;
  lf.lfFaceName = "Arial";
  gen->OfferFont(dc, CreateFontIndirect(lf), 30);
  gen->OfferFont(dc, CreateFontIndirect(lf), 28);
  gen->OfferFont(dc, CreateFontIndirect(lf), 30);
  EXPECT_EQ(gen->FittedHeight(), 28);
  scene.texts->PaintFinished();
  EXPECT_EQ(gen->CachedFont(), nullptr);
  EXPECT_EQ(gen->FittedHeight(), 28) << "the next paint builds the same font";

  scene.Text({100, 100}, "Fitted");
  scene.Text({100, 200}, "Another");
  EXPECT_EQ(gen->CachedFont(), nullptr) << "no font outlives a paint";
  EXPECT_NE(gen->FittedHeight(), 0);
}

// Pixel units at 1:1: a text 30 pixels high.
struct PixelText : Scene {
  TpwText* texts = nullptr;
  TMarkMove* select = nullptr;
  PixelText() {
    texts = new TpwText(form.get());
    texts->SetDrawForm(box);
    texts->OnObjectSetData = [](TpwObject*) {};
    select = new TMarkMove(form.get());
    select->SetDrawForm(box);
    select->SetOptions({toDefaultTool});
    select->BoxLoaded();
  }
  TTxtGenerator2* Gen() const { return static_cast<TTxtGenerator2*>(texts->Generator()); }
  Integer Count(LongWord Color) {
    Integer n = 0;
    for (Integer y = 0; y < 300; ++y)
      for (Integer x = 0; x < 400; ++x) n += At(x, y) == Color;
    return n;
  }
};

TEST(Text, DraggingTheWrapGripRebreaksTheText) {
  PixelText scene;
  scene.Gen()->SetWordBreak(10);
  auto* t = static_cast<TTextWbrkObj*>(scene.texts->CreateObjectAt({40, 40}));
  t->SetText("one two three four five");
  scene.module->RefreshChanged();
  scene.Paint();
  ASSERT_EQ(t->LineCount(), 3);
  const Integer width = t->GetWidth();
  scene.Click({60, 50});  // marks it, with its grips
  ASSERT_TRUE(t->HasFlag(ofHandles));
  const Integer right = 40 + width;
  scene.Press({right, 60});
  scene.Move({right - 1, 60}, MK_LBUTTON);
  scene.Move({right - width / 2, 60}, MK_LBUTTON);
  scene.Release({right - width / 2, 60});
  scene.Paint();
  EXPECT_LT(t->GetWidth(), width);
  EXPECT_GT(t->LineCount(), 3);
  EXPECT_EQ(t->GetX(), 40) << "the right grip leaves the left edge";
  EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0);
}

TEST(Text, WhileMovingShowsTheOutlineTheTextOrBoth) {
  for (TWhileMoving mode : {DispOutline, DispText, DispBoth}) {
    PixelText scene;
    scene.Gen()->SetWhileMoving(mode);
    auto* t = static_cast<TTextWbrkObj*>(scene.texts->CreateObjectAt({40, 40}));
    t->SetText("Moving");
    scene.module->RefreshChanged();
    scene.Paint();
    scene.Press({50, 50});
    scene.Move({51, 51}, MK_LBUTTON);
    scene.Move({150, 150}, MK_LBUTTON);
    const Integer gray = scene.Count(MovingTextColor);
    // The frame outline in not-xor: black over the white box.
    const bool frame = scene.At(140, 150) == 0 || scene.At(140, 140) == 0 || scene.At(139, 139) == 0;
    if (mode == DispOutline) EXPECT_EQ(gray, 0);
    else EXPECT_GT(gray, 20) << int(mode);
    EXPECT_EQ(frame, mode != DispText) << int(mode);
    scene.Release({150, 150});
    scene.Paint();
    EXPECT_EQ(t->GetX(), 140);
    EXPECT_EQ(scene.PixelsUnlikeAFreshPaint(), 0) << int(mode);
  }
}

TEST(Text, APipeTextSitsAtTheMiddleOfItsPipe) {
  PixelText scene;
  auto* pipes = new TLineDepends(scene.form.get());
  pipes->SetDrawForm(scene.box);
  pipes->SetMasterObject(scene.points);
  pipes->SetSlaveObject(scene.texts);
  scene.texts->OnCalcRefPoint = [](TpwObject* Obj, TPoint& P) {
    if (auto* line = dynamic_cast<TLineObj*>(Obj->Master()))
      P = {(line->GetX() + line->GetX2()) / 2, (line->GetY() + line->GetY2()) / 2};
  };
  scene.texts->OnObjectSetData = [](TpwObject* Obj) { Obj->SetText("DN 100"); };
  pipes->Activate(nullptr);
  scene.Click({40, 40});
  scene.Click({240, 140});
  TpwObject* text = nullptr;
  scene.module->ForEachObject(nullptr, [&](TpwObject* o, void*) {
    if (o->Creator() == scene.texts) text = o;
  });
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "DN 100");
  EXPECT_EQ((TPoint{text->GetX(), text->GetY()}), (TPoint{140, 90}));
  scene.module->ForEachObject(nullptr, [&](TpwObject* o, void*) {
    if (o->Creator() == scene.points && o->GetX() == 240) o->MoveBy({0, 100});
  });
  EXPECT_EQ((TPoint{text->GetX(), text->GetY()}), (TPoint{140, 140}));
}

TEST(Text, CreatorsStartWithAScalableFontAndGeneratorsKeepWrapAndTurnApart) {
  Scene scene;
  TpwText* texts = nullptr;
  LoadComponent(*scene.form, [&] {
    texts = new TpwText(scene.form.get());
    EXPECT_EQ(texts->Generator()->Font()->Name(), "Arial");
    EXPECT_EQ(texts->Generator()->Font()->Height(), 30);
    texts->Generator()->Font()->SetName("Courier");
  });
  EXPECT_EQ(texts->Generator()->Font()->Name(), "Times New Roman");

  TTxtGenerator legacy;
  legacy.SetOptions({goRotation});
  legacy.SetWordBreak(5);
  EXPECT_FALSE(legacy.HasOption(goRotation));
  EXPECT_EQ(legacy.WordBreak(), 5);
  legacy.SetOptions({goRotation, goShadows});
  EXPECT_EQ(legacy.WordBreak(), 0);
  EXPECT_EQ(legacy.Shape(), stEllipse);
}

TEST(Text, ATurnedTextRunsAlongItsAngle) {
  PixelText scene;
  scene.Gen()->SetOptions({goRotation});
  auto* t = static_cast<TTextWbrkObj*>(scene.texts->CreateObjectAt({200, 150}));
  t->SetText("Turned");
  scene.module->RefreshChanged();
  scene.box->Invalidate();
  scene.Paint();
  auto ink = [&] {
    TRect r{400, 300, -1, -1};
    for (Integer y = 0; y < 300; ++y)
      for (Integer x = 0; x < 400; ++x)
        if (scene.At(x, y) != WhitePixel) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
    return r;
  };
  const TRect flat = ink();
  EXPECT_GT(flat.Right - flat.Left, flat.Bottom - flat.Top);
  t->SetAngle(3.14159265358979 / 2);
  scene.box->Invalidate();
  scene.Paint();
  const TRect turned = ink();
  EXPECT_GT(turned.Bottom - turned.Top, turned.Right - turned.Left) << "a quarter turn stands the text up";
}

// Eight nodes half a metre apart in a row, each with its number on a label below it: labels
// keep their size on the screen, and at one fitted scale they make the row too wide for that
// scale, at the next too narrow for it. A fit of this drawing once swung between the two for
// ever. It settles after a few passes on a scale at which the drawing fits the window, and on
// the same one when fitted again from another scale.
TEST(Text, FittingARowOfLabelledNodesSettles) {
  Scene scene(LeftTop, dm);
  TScaleSetting* scale = scene.box->ScaleSetting();
  scale->SetBlankZone(10);
  auto* tags = new TpwTagboard(scene.form.get());
  tags->SetDrawForm(scene.box);
  tags->Generator()->SetSlaveY(10);
  tags->Generator()->Font()->SetName("Arial");
  tags->Generator()->Font()->SetHeight(40);
  static_cast<TTxtLabGenerator*>(tags->Generator())->TextAlign()->Horz = haCenter;
  tags->OnObjectSetData = [](TpwObject* Obj) { Obj->SetText(std::to_string(Obj->ID())); };
  scene.points->SetSlaveObject(tags);
  scene.points->Generator()->SetWidth(10);
  scene.points->Generator()->SetHeight(10);
  for (Integer i = 0; i < 8; ++i) scene.points->CreateObjectAt({50 * i, 100});

  Integer changes = 0;
  scene.box->OnScaleChange = [&](TObject*) {
    // A fit that does not end is cut off here, so that it fails instead of hanging.
    if (++changes > 100) throw Exception("the fit does not end");
  };
  EXPECT_NO_THROW(scene.box->SetZoom(0));
  EXPECT_LE(changes, 12);
  const double fitted = scale->Scale();
  TRect extent;
  scene.module->GetExtent(extent);
  const Integer room = scene.box->ClientWidth() - 2 * scale->MillimetresToPixels(scale->BlankZone());
  EXPECT_LE(scale->WorldToPixels(extent.Right - extent.Left), room + 1) << "the drawing fits";

  for (const double from : {0.01, 0.0001}) {
    scene.box->SetZoom(from);
    changes = 0;
    EXPECT_NO_THROW(scene.box->SetZoom(0));
    EXPECT_EQ(scale->Scale(), fitted) << "from 1:" << 1 / from;
  }
}

}  // namespace
