/*
 * Checks standard controls against the Qt widgets behind them: buttons calling OnClick, help
 * buttons, speed-button and tool-bar groups, combo-box text and change events, labels and panel
 * bevels. PanelForm gives most tests a shown form with a top panel, and its Add attaches a control
 * to that panel at a given left position. Native reaches a control's own widget, and Hosted
 * reaches a widget nested in a window's client widget. The tests click or type on those widgets to
 * act as the user, then compare the control's properties and events.
 */
#include "platform/ui/std_controls.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "platform/graphics/gdi.h"
#include "platform/ui/buttons.h"
#include "platform/ui/forms.h"
#include "platform/ui/private/qt_window.h"
#include "platform/ui/tool_bar.h"
#include "scripted_dialogs.h"

namespace {

template <typename T>
T* Native(TControl& Control) {
  // qobject_cast yields nullptr when the widget is not a T, which the callers' asserts catch.
  return qobject_cast<T*>(Control.Native().Widget.data());
}

template <typename T>
T* Hosted(TWinControl& Control) {
  // For windowed controls the Qt widget sits inside the window's client widget, so it is found as
  // the first child of type T.
  return ClientWidget(Control.Handle())->findChild<T*>();
}

// QTest clicks at the widget's centre by default.
void Click(QWidget* Widget) { QTest::mouseClick(Widget, Qt::LeftButton); }

// A shown form with a top panel for the controls under test.
struct PanelForm {
  TForm form{nullptr};
  TPanel* panel = new TPanel(&form);
  PanelForm() {
    panel->SetAlign(alTop);
    panel->SetParent(&form);
    form.Show();
  }
  template <typename T>
  T* Add(Integer Left) {
    // The control is owned by the form and parented to the panel; Left is set before the parent.
    auto* control = new T(&form);
    control->SetLeft(Left);
    control->SetParent(panel);
    return control;
  }
};

TEST(Button, ClickingTheNativeButtonCallsTheOnClickItHoldsThen) {
  PanelForm f;
  auto* button = f.Add<TButton>(0);
  auto* bitBtn = f.Add<TBitBtn>(80);
  auto* speed = f.Add<TSpeedButton>(160);
  TToolBar* bar = new TToolBar(&f.form);
  bar->SetParent(&f.form);
  auto* tool = new TToolButton(&f.form);
  tool->SetParent(bar);

  // A tool takes over each button's OnClick after the form set its own.
  std::vector<std::string> calls;
  struct Target {
    TControl* control;
    QWidget* native;
  };
  // Buttons and bit buttons host a QPushButton in their window, while speed and tool buttons are
  // QToolButtons themselves.
  for (const Target& t : {Target{button, Hosted<QPushButton>(*button)}, Target{bitBtn, Hosted<QPushButton>(*bitBtn)},
                          Target{speed, Native<QToolButton>(*speed)}, Target{tool, Native<QToolButton>(*tool)}}) {
    ASSERT_NE(t.native, nullptr);
    // The second assignment replaces the first, so each click must record only the tool's call,
    // with the control itself as Sender.
    t.control->OnClick = [&](TObject*) { calls.push_back("form"); };
    t.control->OnClick = [&, control = t.control](TObject* Sender) {
      calls.push_back(Sender == control ? "tool" : "tool, wrong sender");
    };
    Click(t.native);
  }
  EXPECT_EQ(calls, (std::vector<std::string>(4, "tool")));
}

TEST(Button, HelpKindShowsItsHelpContextOtherwiseClicks) {
  ScriptedDialogs dialogs;
  Application()->SetHelpFile("Examples.hlp");
  PanelForm f;
  auto* help = f.Add<TBitBtn>(0);
  help->SetKind(bkHelp);
  EXPECT_EQ(help->Caption(), "&Help");
  int clicks = 0;
  help->OnClick = [&](TObject*) { ++clicks; };
  // With the help kind but no help context, the click reaches OnClick; once the context is 600,
  // the click shows help from the application's help file instead.
  Click(Hosted<QPushButton>(*help));
  help->SetHelpContext(600);
  Click(Hosted<QPushButton>(*help));
  // The help file is an application-wide setting, so it is cleared before later tests run.
  Application()->SetHelpFile("");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(dialogs.HelpShown, (std::vector<std::pair<std::string, Integer>>{{"Examples.hlp", 600}}));
}

TEST(SpeedButton, GroupKeepsAtMostOneButtonDown) {
  struct Case {
    bool allowAllUp;
    std::vector<int> clicks;
    std::vector<bool> down;
  };
  // Buttons 0 and 1 share group 1, and button 2 is in group 0. AllowAllUp is set only on button 0,
  // yet the fourth case expects button 1 to go up on its second click, so the setting holds across
  // the group.
  const std::vector<Case> cases{
      {false, {0}, {true, false, false}},
      {false, {0, 1}, {false, true, false}},
      {false, {1, 1}, {false, true, false}},  // the only down button stays down
      {true, {1, 1}, {false, false, false}},
      {false, {2, 2}, {false, false, false}},  // not in the group: never down
  };
  for (const Case& c : cases) {
    PanelForm f;
    std::vector<TSpeedButton*> buttons;
    for (int i = 0; i < 3; ++i) {
      buttons.push_back(f.Add<TSpeedButton>(i * 30));
      buttons.back()->SetGroupIndex(i < 2 ? 1 : 0);
    }
    buttons[0]->SetAllowAllUp(c.allowAllUp);
    for (int i : c.clicks) Click(Native<QToolButton>(*buttons[static_cast<std::size_t>(i)]));
    std::vector<bool> down;
    for (TSpeedButton* b : buttons) {
      down.push_back(b->Down());
      // Each control's down state must match its native button's checked state.
      EXPECT_EQ(Native<QToolButton>(*b)->isChecked(), b->Down());
    }
    EXPECT_EQ(down, c.down) << "allowAllUp " << c.allowAllUp << ", " << c.clicks.size() << " clicks";
  }
}

TEST(ToolBar, PlacesButtonsInARowAndGroupsCheckButtons) {
  TForm form(nullptr);
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  std::vector<TToolButton*> buttons;
  // The separator between the third and fourth check buttons ends the grouping.
  for (TToolButtonStyle style : {tbsCheck, tbsCheck, tbsSeparator, tbsCheck}) {
    auto* button = new TToolButton(&form);
    button->SetStyle(style);
    button->SetGrouped(true);
    button->SetParent(bar);
    buttons.push_back(button);
  }
  form.Show();
  std::vector<Integer> lefts;
  for (TToolButton* b : buttons) lefts.push_back(b->Left());
  // Buttons start at 2 and follow without gaps: check buttons are 23 wide and the separator is 8.
  EXPECT_EQ(lefts, (std::vector<Integer>{2, 25, 48, 56}));

  Click(Native<QToolButton>(*buttons[0]));
  Click(Native<QToolButton>(*buttons[3]));
  Click(Native<QToolButton>(*buttons[1]));
  // The separator ends the group: the last button is in a group of its own.
  EXPECT_FALSE(buttons[0]->Down());
  EXPECT_TRUE(buttons[1]->Down());
  EXPECT_TRUE(buttons[3]->Down());
}

TEST(ComboBox, TextChoosesTheItemAndOnlyTheUserFiresOnChange) {
  PanelForm f;
  auto* combo = f.Add<TComboBox>(0);
  combo->Items()->Assign({"St", "GG", "GGG", "PVC", "AZ"});
  combo->SetDropDownCount(5);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };

  // SetText picks the item with equal text, or index -1 when none matches, and never fires
  // OnChange.
  combo->SetText("PVC");
  EXPECT_EQ(combo->ItemIndex(), 3);
  combo->SetText("PE");
  EXPECT_EQ(combo->Text(), "PE");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(Hosted<QComboBox>(*combo)->maxVisibleItems(), 5);
  EXPECT_EQ(changes, 0);

  QLineEdit* edit = Hosted<QComboBox>(*combo)->lineEdit();
  ASSERT_NE(edit, nullptr);
  edit->clear();
  // Typing three characters fires OnChange three times, and the clear() from code before it fires
  // none.
  QTest::keyClicks(edit, "100");
  EXPECT_EQ(combo->Text(), "100");
  EXPECT_EQ(changes, 3);

  // A list-only box shows only its items.
  combo->SetStyle(csDropDownList);
  // In list-only style the text must match an item; an unknown text leaves the box empty.
  combo->SetText("GG");
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetText("PE");
  EXPECT_EQ(combo->Text(), "");
  combo->SetItemIndex(0);
  // The Down key moves from item 0 to GG, the one user change after the three typed keys.
  QTest::keyClick(Hosted<QComboBox>(*combo), Qt::Key_Down);
  EXPECT_EQ(combo->Text(), "GG");
  EXPECT_EQ(changes, 4);
}

TEST(Label, ShowsItsCaptionWithoutTheAcceleratorMarkAndSizesToIt) {
  PanelForm f;
  auto* label = f.Add<TLabel>(0);
  // A single ampersand marks the accelerator and is not shown; a doubled one shows as one
  // ampersand.
  label->SetCaption("&Material:");
  EXPECT_EQ(Native<QLabel>(*label)->text(), "Material:");
  const Integer shortWidth = label->Width();
  label->SetCaption("Material && Nennweite:");
  EXPECT_EQ(Native<QLabel>(*label)->text(), "Material & Nennweite:");
  EXPECT_GT(label->Width(), shortWidth);
  label->Hide();
  EXPECT_FALSE(Native<QLabel>(*label)->isVisible());
}

TEST(Label, KnowsItsSizeBeforeItsFormHasAWindow) {
  TForm form(nullptr);
  auto* label = new TLabel(&form);
  label->SetCaption("Material:");
  label->SetParent(&form);
  ASSERT_FALSE(form.HandleAllocated());
  // The width is measured before the form has a window, and it must come within 2 pixels of the
  // width after showing.
  const Integer measured = label->Width();
  form.Show();
  EXPECT_GT(measured, 20);
  EXPECT_NEAR(label->Width(), measured, 2);
}

TEST(Panel, PaintsARaisedBevelInsideItsColour) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetBounds(0, 0, 60, 40);
  panel->SetBevelInner(bvLowered);
  panel->SetParent(&form);
  form.Show();
  UpdateWindow(panel->Handle());
  // A one-pixel outer bevel and a one-pixel inner bevel take 2 pixels off each side of the 60 by
  // 40 panel.
  EXPECT_EQ(panel->ClientRect(), (TRect{2, 2, 58, 38}));
  HWND w = panel->Handle();
  const COLORREF highlight = ColorToRGB(clBtnHighlight);
  const COLORREF shadow = ColorToRGB(clBtnShadow);
  // The raised outer bevel has highlight at top-left and shadow at bottom-right; the lowered inner
  // bevel reverses this one pixel further in.
  EXPECT_EQ(GetClientPixel(w, 0, 0), highlight);
  EXPECT_EQ(GetClientPixel(w, 59, 39), shadow);
  EXPECT_EQ(GetClientPixel(w, 1, 1), shadow);  // the lowered inner bevel
  EXPECT_EQ(GetClientPixel(w, 58, 38), highlight);
  EXPECT_EQ(GetClientPixel(w, 30, 20), ColorToRGB(clBtnFace));
}

}  // namespace
