#include "apps/labels/tagboard_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/scene.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/input.h"
#include "platform/ui/printers.h"
#include "platform/ui/scripted_dialogs.h"

namespace {

// Pages kept as bitmaps; optionally a service that writes files instead of printing.
struct PageService : TBitmapPrintService {
  PageService() : TBitmapPrintService(50, 210, 297) { previous = SetPrintService(this); }
  ~PageService() override { SetPrintService(previous); }
  bool PrintsToFile(const TPrintJobSettings&) override { return toFile; }
  bool toFile = false;
  TPrintService* previous = nullptr;
};

// The program's form, shown: the maroon box at 1:1 in tenths of a millimetre, origin at the
// bottom right, with its two rulers.
class TagboardTest : public testing::Test {
protected:
  TagboardTest() {
    form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    form->Show();
    ProcessMessages();
  }
  ~TagboardTest() override {
    form->BeforeDestruction();
    form.reset();
  }
  HWND Box() const { return form->pwDrawbox1->Handle(); }
  void Click(TPoint p, TInjectedButton Button = TInjectedButton::Left, WPARAM Keys = 0) {
    InjectMouseMove(Box(), p, Keys);
    ProcessMessages();
    InjectMousePress(Box(), Button, p, Keys);
    InjectMouseRelease(Box(), Button, p, Keys);
    ProcessMessages();
  }
  // A label with the creator behind Button, then back to the select tool.
  void Place(TButton* Button, TPoint p) {
    InjectClick(*Button);
    Click(p);
    Click({5, 5}, TInjectedButton::Right);
  }
  template <typename T>
  std::vector<T*> All() {
    std::vector<T*> found;
    form->tpwDataModule1->ForEachObject(nullptr, [&](TpwObject* o, void*) {
      if (auto* t = dynamic_cast<T*>(o)) found.push_back(t);
    });
    return found;
  }
  // Ctrl and a letter, pressed and released on the box.
  void CtrlKey(Word Key) {
    InjectKey(Box(), Key, true, MK_CONTROL);
    InjectKey(Box(), Key, false, MK_CONTROL);
    ProcessMessages();
  }
  TPoint Middle(TpwObject* Obj) {
    return ClientOf({Obj->GetLeft() + Obj->GetWidth() / 2, Obj->GetTop() + Obj->GetHeight() / 2});
  }
  TPoint ClientOf(TPoint World) {
    LPtoDP(form->pwDrawbox1->Canvas()->Handle(), &World, 1);
    return World;
  }

  ScriptedDialogs dialogs;
  PageService pages;
  std::unique_ptr<TForm1> form;
};

TEST_F(TagboardTest, StartsWithTwoMoveableRulersAtTwoTwoAndTheSelectTool) {
  EXPECT_EQ(form->Caption(), "Tagboard");
  const auto rulers = All<TScaleObj>();
  ASSERT_EQ(rulers.size(), 2u);
  EXPECT_EQ(rulers[0]->Orientation(), 0) << "first the horizontal ruler";
  EXPECT_EQ(rulers[1]->Orientation(), 1);
  EXPECT_EQ(rulers[0]->GetY(), 2);
  EXPECT_EQ(rulers[1]->GetX(), 2);
  EXPECT_EQ(form->pwDrawbox1->ActiveTool(), form->MarkMove1);
  // World 0 sits in the bottom right corner of the client area.
  EXPECT_EQ(ClientOf({0, 0}), (TPoint{form->pwDrawbox1->ClientWidth(), form->pwDrawbox1->ClientHeight()}));
  form->HelpBtn->Click();
  EXPECT_EQ(dialogs.HelpShown, (std::vector<std::pair<std::string, Integer>>{{"Examples.hlp", 600}}));
  TMemoryStream page;
  page.LoadFromFile(HelpTopicPage(TAGBOARD_HELP, 600));
  const std::string text(page.Bytes().begin(), page.Bytes().end());
  for (const char* topic : {"EL", "Rct", "Ccl", "Delete", "Print", "ruler", "PDF"})
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

// A user's session, through the mouse only.
TEST_F(TagboardTest, LabelsArePlacedDeletedAroundTheRulersAndPrinted) {
  Place(form->Button1, {150, 100});
  Place(form->Button2, {350, 120});
  Place(form->Button3, {250, 200});
  const auto labels = All<TLabelObj>();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0]->GetText(), "Label 1") << "EL";
  EXPECT_EQ(labels[1]->GetText(), "Label 1") << "Rct: numbered on its own";
  EXPECT_EQ(labels[2]->GetText(), "1") << "Ccl: the creator's own text";
  EXPECT_EQ(form->pwDrawbox1->ActiveTool(), form->MarkMove1);
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);

  // The two framed labels and the horizontal ruler selected, then "Delete".
  TScaleObj* ruler = All<TScaleObj>()[0];
  Click(Middle(labels[0]));
  Click(Middle(labels[1]), TInjectedButton::Left, MK_SHIFT);
  Click(ClientOf({1000, 10}), TInjectedButton::Left, MK_SHIFT);
  ASSERT_TRUE(ruler->IsSelected());
  ASSERT_EQ(form->tpwDataModule1->SelectedList()->Count(), 3);
  InjectClick(*form->Button5);
  ProcessMessages();
  ASSERT_EQ(All<TLabelObj>().size(), 1u);
  EXPECT_EQ(All<TLabelObj>()[0]->GetText(), "1");
  ASSERT_EQ(All<TScaleObj>().size(), 2u) << "rulers refuse to go";
  EXPECT_FALSE(ruler->IsSelected());
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);

  // "Print": one page with the frame around the printable area and the circle label on it.
  InjectClick(*form->Button4);
  ASSERT_EQ(pages.PageCount(), 1);
  EXPECT_TRUE(pages.Finished());
  TCanvas* page = pages.Pages(0)->Canvas();
  const Integer w = pages.Pages(0)->Width(), h = pages.Pages(0)->Height();
  Integer frame = 0, aqua = 0;
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      const TColor c = page->Pixels(x, y);
      frame += c == clBlack;
      aqua += c == clAqua;
    }
  EXPECT_GT(frame, w + h) << "the frame";
  EXPECT_GT(aqua, 100) << "the circle label, fitted to the page";
}

TEST_F(TagboardTest, RulersAloneStillPrintAndWithoutAPrinterThePageGoesToAChosenFile) {
  InjectClick(*form->Button4);
  ASSERT_EQ(pages.PageCount(), 1);
  TCanvas* page = pages.Pages(0)->Canvas();
  const Integer w = pages.Pages(0)->Width(), h = pages.Pages(0)->Height();
  Integer frame = 0;
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) frame += page->Pixels(x, y) == clBlack;
  EXPECT_GT(frame, w + h) << "not empty: the page has its frame";
  // Inside the frame, the rulers' lines, ticks and numbers in black on the white paper.
  Integer left = w, top = h, right = 0, bottom = 0;
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x)
      if (page->Pixels(x, y) == clBlack) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  Integer ruler = 0;
  for (Integer y = top + 3; y < bottom - 3; ++y)
    for (Integer x = left + 3; x < right - 3; ++x) ruler += page->Pixels(x, y) == clBlack;
  EXPECT_GT(ruler, (right - left) / 2) << "the rulers print";
  EXPECT_EQ(form->pwScales1->Generator()->Pen()->Color(), clWhite) << "and stay white on the screen";

  pages.toFile = true;
  const Integer printed = pages.PageCount();
  InjectClick(*form->Button4);  // the file dialog is cancelled: nothing is printed
  ASSERT_EQ(dialogs.FileRequests.size(), 1u);
  EXPECT_EQ(pages.PageCount(), printed);
  EXPECT_EQ(pages.LastSettings().OutputFileName, "");
  dialogs.FileAnswer = testing::TempDir() + "tagboard.pdf";
  InjectClick(*form->Button4);
  EXPECT_EQ(Printer()->OutputFileName(), dialogs.FileAnswer);
  EXPECT_EQ(pages.LastSettings().OutputFileName, dialogs.FileAnswer);
  Printer()->SetOutputFileName("");
}

TEST_F(TagboardTest, LabelsGoThroughTheClipboardWithTheUsualKeys) {
  Place(form->Button1, {150, 100});
  TLabelObj* label = All<TLabelObj>()[0];
  Click(Middle(label));
  CtrlKey('C');
  CtrlKey('V');
  ASSERT_EQ(All<TLabelObj>().size(), 2u);
  EXPECT_EQ(All<TLabelObj>()[1]->ID(), label->ID() + 1) << "a new number";
  EXPECT_EQ(All<TLabelObj>()[1]->GetText(), "Label 1") << "the text as copied";
  CtrlKey('X');
  EXPECT_EQ(All<TLabelObj>().size(), 1u) << "the pasted label, selected, is cut";
  EXPECT_EQ(All<TScaleObj>().size(), 2u);
}

// The clipboard keys wait while a label is dragged: a copy taken then would hold it hidden, and
// a cut would take it from under the drag.
TEST_F(TagboardTest, ClipboardKeysDuringADragLeaveNothingHidden) {
  Place(form->Button1, {150, 100});
  TLabelObj* label = All<TLabelObj>()[0];
  const TPoint from = Middle(label);
  Click(from);
  InjectMousePress(Box(), TInjectedButton::Left, from);
  InjectMouseMove(Box(), {from.X + 1, from.Y + 1}, MK_LBUTTON);
  InjectMouseMove(Box(), {from.X + 40, from.Y + 30}, MK_LBUTTON);
  ProcessMessages();
  ASSERT_TRUE(form->MarkMove1->HasState(tsMoving));
  ASSERT_FALSE(label->IsShown());
  CtrlKey('C');
  CtrlKey('X');
  EXPECT_EQ(All<TLabelObj>().size(), 1u) << "not cut from under the drag";
  InjectMouseRelease(Box(), TInjectedButton::Left, {from.X + 40, from.Y + 30});
  ProcessMessages();
  CtrlKey('V');
  for (TLabelObj* each : All<TLabelObj>()) EXPECT_TRUE(each->IsShown()) << each->GetText();
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
}

// Rulers belong to the view: selected with a label, they stay behind when the selection is
// copied, and a paste brings the label alone.
TEST_F(TagboardTest, ACopyOfASelectionWithARulerTakesTheLabelOnly) {
  Place(form->Button1, {150, 100});
  TLabelObj* label = All<TLabelObj>()[0];
  TScaleObj* ruler = All<TScaleObj>()[0];
  Click(Middle(label));
  Click(ClientOf({1000, 10}), TInjectedButton::Left, MK_SHIFT);
  ASSERT_TRUE(ruler->IsSelected());
  ASSERT_EQ(form->tpwDataModule1->SelectedList()->Count(), 2);
  CtrlKey('C');
  InjectMouseMove(Box(), {300, 200});  // the paste lands there, away from the rulers
  ProcessMessages();
  CtrlKey('V');
  EXPECT_EQ(All<TScaleObj>().size(), 2u) << "no third ruler";
  EXPECT_EQ(All<TLabelObj>().size(), 2u);
  // A ruler alone puts nothing on the clipboard: the label copied before is pasted again.
  Click({5, 5});
  Click(ClientOf({1000, 10}));
  ASSERT_TRUE(ruler->IsSelected());
  CtrlKey('C');
  CtrlKey('V');
  EXPECT_EQ(All<TScaleObj>().size(), 2u);
  EXPECT_EQ(All<TLabelObj>().size(), 3u);
}

// Forty notches of Ctrl+wheel out take the board from 1:1 to about 1:7500, where the grid's
// centimetre steps lie a two-hundredth of a pixel apart: the rulers draw only ticks a few pixels
// apart. Zooming out further stops at the box's bound, and never turns into zooming in.
TEST_F(TagboardTest, ZoomedFarOutTheRulersThinTheirTicksAndZoomingOutStops) {
  TScaleSetting* scale = form->pwDrawbox1->ScaleSetting();
  const TRect client = form->pwDrawbox1->ClientRect();
  // Where the rulers cross, at the bottom right: both stay where they are while the box zooms
  // about that point.
  const TPoint at = ClientOf({2, 2});
  ASSERT_GT(at.Y, 20);
  ASSERT_GT(at.X, 100);
  ASSERT_LT(at.X, client.Width());
  ASSERT_LT(at.Y, client.Height());
  auto zoomOut = [&](Integer Notches) {
    for (Integer i = 0; i < Notches; ++i) InjectMouseWheel(Box(), at, -120, MK_CONTROL);
    ProcessMessages();
  };
  zoomOut(40);
  EXPECT_NEAR(scale->Rcp_Scale(), std::pow(1.25, 40), 2);

  // Ticks 30 pixels long, white on the maroon board, reaching above the numbers beside them.
  form->pwScales1->Generator()->SetWidth(scale->PixelsToWorld(30));
  form->pwDrawbox1->Invalidate();
  ProcessMessages();
  std::vector<Integer> ticks;
  // Left of the vertical ruler, whose ticks and numbers reach to the left of its line.
  for (Integer x = 10; x < at.X - 100; ++x)
    if (GetClientPixel(Box(), x, at.Y - 25) == 0xFFFFFF) ticks.push_back(x);
  ASSERT_GE(ticks.size(), 10u);
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[i - 1], 3) << ticks[i];

  scale->SetRcp_OutLimit(10000);
  zoomOut(10);
  EXPECT_EQ(scale->Rcp_Scale(), 10000) << "the box's bound";
  zoomOut(1);
  EXPECT_EQ(scale->Rcp_Scale(), 10000);

  // Without a bound of its own the box stops where the mapping can no longer show the scale.
  scale->SetRcp_OutLimit(0);
  for (Integer i = 0; i < 30; ++i) {
    const double before = scale->Scale();
    zoomOut(1);
    ASSERT_LE(scale->Scale(), before) << "zooming out never zooms in, notch " << i;
  }
}

}  // namespace

// A band from open ground selects the labels wholly inside it and leaves no trace; the Delete
// key deletes the selection, and Ctrl+A selects every label and ruler.
TEST_F(TagboardTest, ABandCtrlAAndTheDeleteKeySelectAndDelete) {
  Place(form->Button1, {150, 100});
  Place(form->Button2, {350, 120});
  Place(form->Button3, {250, 250});
  const auto labels = All<TLabelObj>();
  ASSERT_EQ(labels.size(), 3u);
  InjectMouseMove(Box(), {60, 50});
  ProcessMessages();
  InjectMousePress(Box(), TInjectedButton::Left, {60, 50});
  ProcessMessages();
  InjectMouseMove(Box(), {300, 120}, MK_LBUTTON);
  ProcessMessages();
  InjectMouseMove(Box(), {480, 180}, MK_LBUTTON);
  ProcessMessages();
  InjectMouseRelease(Box(), TInjectedButton::Left, {480, 180});
  ProcessMessages();
  const TCapList* selected = form->tpwDataModule1->SelectedList();
  ASSERT_EQ(selected->Count(), 2);
  EXPECT_TRUE(labels[0]->IsSelected() && labels[1]->IsSelected());
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);

  InjectKey(Box(), VK_DELETE, true);
  InjectKey(Box(), VK_DELETE, false);
  ProcessMessages();
  ASSERT_EQ(All<TLabelObj>().size(), 1u);
  EXPECT_EQ(All<TLabelObj>()[0], labels[2]);

  CtrlKey('A');
  EXPECT_EQ(form->tpwDataModule1->SelectedList()->Count(), 3) << "the label and the two rulers";
  InjectKey(Box(), VK_DELETE, true);
  InjectKey(Box(), VK_DELETE, false);
  ProcessMessages();
  EXPECT_TRUE(All<TLabelObj>().empty());
  EXPECT_EQ(All<TScaleObj>().size(), 2u) << "rulers refuse to go";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
}

// A selected label shows its marks on the maroon drawing: white pixels appear around it.
TEST_F(TagboardTest, TheSelectionShowsOnTheMaroonDrawing) {
  Place(form->Button1, {150, 100});
  TLabelObj* label = All<TLabelObj>()[0];
  const TPoint middle = Middle(label);
  auto white = [&] {
    Integer count = 0;
    for (Integer y = middle.Y - 40; y <= middle.Y + 40; ++y)
      for (Integer x = middle.X - 60; x <= middle.X + 60; ++x) count += GetClientPixel(Box(), x, y) == 0xFFFFFF;
    return count;
  };
  const Integer before = white();
  Click(middle);
  ASSERT_TRUE(label->IsSelected());
  EXPECT_GT(white(), before + 8) << "the marks stand out";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
}
