/*
 * Checks that menu items of the UI layer drive their Qt menu bar and actions: choosing items,
 * shortcuts, separators, radio groups, run-time changes to the item tree, and errors from misusing
 * it. Most tests build a shown MenuForm whose main menu has a File drop-down with two items and a
 * plain View item. The tests then act on the Qt widgets found under the form's frame, or on the
 * items themselves, and compare the two sides. NativeAction links each item to its QAction, so
 * checked state, shortcut and separator state are read from there. A failing OnClick is routed to
 * a ScriptedDialogs service, which records the message instead of showing it.
 */
#include "platform/ui/menus.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QStyleOptionMenuItem>

#include "platform/ui/forms.h"
#include "platform/ui/input.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/private/qt_menus.h"
#include "platform/ui/private/qt_window.h"
#include "platform/ui/scripted_dialogs.h"

namespace {

// Creates an item owned by Owner, sets its caption and appends it as Parent's last child, so
// successive calls build the menu in the order it shows.
TMenuItem* NewItem(TComponent* Owner, TMenuItem* Parent, const std::string& Caption) {
  auto* item = new TMenuItem(Owner);
  item->SetCaption(Caption);
  Parent->Add(item);
  return item;
}

// Returns the texts of Container's actions in their order, which for a QMenuBar or QMenu is the
// order shown, with accelerator ampersands kept.
QStringList Texts(QWidget* Container) {
  QStringList texts;
  for (QAction* action : Container->actions()) texts << action->text();
  return texts;
}

// A shown form with a main menu "&File" (open, save) and "&View".
struct MenuForm {
  // Members initialise in declaration order, so form exists before the menu and items that name it
  // as owner, and file exists before its two sub-items.
  TForm form{nullptr};
  TMainMenu* menu = new TMainMenu(&form);
  TMenuItem* file = NewItem(&form, menu->Items(), "&File");
  TMenuItem* open = NewItem(&form, file, "open");
  TMenuItem* save = NewItem(&form, file, "save");
  TMenuItem* view = NewItem(&form, menu->Items(), "&View");

  MenuForm() {
    form.SetMenu(menu);
    form.Show();
  }
  // The menu bar is looked up afresh under the form's frame widget on each call, so it reflects
  // the bar as it is after SetMenu and Show.
  QMenuBar* Bar() { return FrameWidget(form.Handle())->findChild<QMenuBar*>(); }
};

TEST(Menu, ChoosingAnItemCallsItsOnClickWithoutCheckingIt) {
  MenuForm f;
  TObject* sender = nullptr;
  f.save->OnClick = [&](TObject* Sender) { sender = Sender; };
  ASSERT_EQ(Texts(f.Bar()), (QStringList{"&File", "&View"}));
  ASSERT_EQ(Texts(f.Bar()->actions()[0]->menu()), (QStringList{"open", "save"}));

  // Triggers the second action of the first drop-down, which the asserts above showed to be save.
  f.Bar()->actions()[0]->menu()->actions()[1]->trigger();
  EXPECT_EQ(sender, f.save);
  EXPECT_FALSE(f.save->Checked());
  EXPECT_FALSE(NativeAction(*f.save)->isChecked());

  // A checked item stays checked when chosen; only the program unchecks it.
  f.save->SetChecked(true);
  // Triggering through the action instead of the menu must not flip the check either; both the
  // item and its QAction stay checked.
  NativeAction(*f.save)->trigger();
  EXPECT_TRUE(f.save->Checked());
  EXPECT_TRUE(NativeAction(*f.save)->isChecked());
}

// A shortcut chooses its item once, from any control of the form that does not keep the key.
TEST(Menu, AShortcutChoosesItsItemFromTheFocusedControlOnce) {
  MenuForm f;
  int opened = 0, saved = 0;
  f.open->OnClick = [&](TObject*) { ++opened; };
  f.save->OnClick = [&](TObject*) { ++saved; };
  // Ctrl+S must appear as the shortcut of the native action, so the menu shows it next to the
  // caption.
  f.save->SetShortCut(ShortCut('S', {ssCtrl}));
  EXPECT_EQ(NativeAction(*f.save)->shortcut(), QKeySequence("Ctrl+S")) << "shown in the menu";
  // The key goes to a panel nested in another panel, so the shortcut must be found from a control
  // two levels below the form.
  auto* panel = new TPanel(&f.form);
  panel->SetParent(&f.form);
  auto* edit = new TPanel(&f.form);
  edit->SetParent(panel);
  edit->SetFocus();
  // A press and a release of Ctrl+S: only one of them may choose the item, so saved is 1, not 2.
  InjectKey(edit->Handle(), 'S', true, MK_CONTROL);
  InjectKey(edit->Handle(), 'S', false, MK_CONTROL);
  EXPECT_EQ(saved, 1);
  InjectKey(edit->Handle(), 'S', true);  // the key alone is no shortcut
  EXPECT_EQ(saved, 1);
  // Disabling the item blocks its shortcut even with Ctrl held.
  f.save->SetEnabled(false);
  InjectKey(edit->Handle(), 'S', true, MK_CONTROL);
  EXPECT_EQ(saved, 1) << "a disabled item takes no key";
  EXPECT_EQ(opened, 0);
}

// A command chosen in the menu that fails reports its failure as an error message; nothing
// reaches the window system's loop, and the next command runs as usual.
TEST(Menu, AFailingCommandIsReportedAsAnErrorMessage) {
  ScriptedDialogs dialogs;
  MenuForm f;
  int opened = 0;
  // The error dialog gets this text with a full stop added, as the asserts below expect.
  f.save->OnClick = [](TObject*) { throw Exception("The disk is full"); };
  f.open->OnClick = [&](TObject*) { ++opened; };
  // Walks the captions from the menu bar down; the assert requires the path to be found and
  // chosen.
  ASSERT_TRUE(InjectMenuChoice(f.form.Handle(), {"&File", "save"}));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "The disk is full.");
  EXPECT_EQ(dialogs.Messages[0].Type, mtError);
  // Choosing open after the failure shows that the menu still runs commands normally.
  ASSERT_TRUE(InjectMenuChoice(f.form.Handle(), {"&File", "open"}));
  EXPECT_EQ(opened, 1);
}

TEST(Menu, ADashCaptionIsASeparatorWithoutText) {
  MenuForm f;
  TMenuItem* line = NewItem(&f.form, f.file, "-");
  QAction* action = NativeAction(*line);
  EXPECT_TRUE(action->isSeparator());
  EXPECT_TRUE(action->text().isEmpty()) << "styles would draw the dash as a section title";
}

TEST(Menu, RadioItemsOfOneGroupExcludeEachOther) {
  TMenuItem root(nullptr);
  struct Row {
    bool radio;
    Byte group;
  };
  // Items 0, 1 and 4 are radio items of group 9, item 2 is the only radio item of group 3, and
  // item 3 is a plain item in group 9.
  const std::vector<Row> rows{{true, 9}, {true, 9}, {true, 3}, {false, 9}, {true, 9}};
  std::vector<TMenuItem*> items;
  for (const Row& row : rows) {
    auto* item = new TMenuItem(nullptr);
    item->SetRadioItem(row.radio);
    item->SetGroupIndex(row.group);
    root.Add(item);
    items.push_back(item);
  }
  // Checking in index order: item 1 unchecks item 0, and item 4 unchecks item 1; item 3 is no
  // radio item, so group 9 leaves it alone.
  for (TMenuItem* item : items) item->SetChecked(true);
  // The last radio item of group 9 won; group 3 and the plain item keep theirs.
  std::vector<bool> checked;
  for (TMenuItem* item : items) checked.push_back(item->Checked());
  EXPECT_EQ(checked, (std::vector<bool>{false, false, true, true, true}));

  // Checking item 0 again unchecks item 4 of its group but leaves item 2 of group 3, both on the
  // items and on their native actions.
  items[0]->SetChecked(true);
  EXPECT_FALSE(items[4]->Checked());
  EXPECT_TRUE(items[2]->Checked());
  EXPECT_TRUE(NativeAction(*items[0])->isChecked());
  EXPECT_FALSE(NativeAction(*items[4])->isChecked());
}

// A menu that tells how its style is asked to draw an action.
struct InspectedMenu : QMenu {
  // initStyleOption is protected in QMenu, so this subclass exposes the option a style would
  // receive and returns its checkType.
  QStyleOptionMenuItem::CheckType CheckType(QAction* Action) {
    QStyleOptionMenuItem option;
    initStyleOption(&option, Action);
    return option.checkType;
  }
};

TEST(Menu, RadioItemsAreDrawnAsRadioItemsAndCheckItemsAsCheckBoxes) {
  TMenuItem root(nullptr);
  auto* radio = new TMenuItem(nullptr);
  radio->SetRadioItem(true);
  root.Add(radio);
  auto* check = new TMenuItem(nullptr);
  check->SetChecked(true);
  root.Add(check);
  InspectedMenu menu;
  menu.addAction(NativeAction(*radio));
  menu.addAction(NativeAction(*check));
  // A radio item is drawn as exclusive even while unchecked, and a checked plain item as a check
  // box.
  EXPECT_EQ(menu.CheckType(NativeAction(*radio)), QStyleOptionMenuItem::Exclusive);
  EXPECT_EQ(menu.CheckType(NativeAction(*check)), QStyleOptionMenuItem::NonExclusive);
  radio->SetChecked(true);
  EXPECT_EQ(menu.CheckType(NativeAction(*radio)), QStyleOptionMenuItem::Exclusive);
  // Clearing the radio flag switches the drawing back to a check box while the item stays checked.
  radio->SetRadioItem(false);
  EXPECT_EQ(menu.CheckType(NativeAction(*radio)), QStyleOptionMenuItem::NonExclusive);
}

TEST(Menu, ItemsAddedAndRemovedAtRunTimeShowInTheMenuBar) {
  MenuForm f;
  // The view item becomes a drop-down menu with its first sub-item.
  TMenuItem* scales = NewItem(&f.form, f.view, "Scales");
  QAction* viewAction = f.Bar()->actions()[1];
  ASSERT_NE(viewAction->menu(), nullptr);
  EXPECT_EQ(Texts(viewAction->menu()), (QStringList{"Scales"}));

  auto* close = new TMenuItem(&f.form);
  close->SetCaption("close");
  // Index 1 puts close between open and save.
  f.file->Insert(1, close);
  EXPECT_EQ(Texts(f.Bar()->actions()[0]->menu()), (QStringList{"open", "close", "save"}));
  // An index past the end is clamped to the last position, 2 of three items.
  close->SetMenuIndex(99);
  EXPECT_EQ(close->MenuIndex(), 2);
  EXPECT_EQ(Texts(f.Bar()->actions()[0]->menu()), (QStringList{"open", "save", "close"}));

  // Delete takes the item out without freeing it; freeing an item takes it out too.
  f.file->Delete(0);
  // The removed item has no parent, and its object is still there to be asked.
  EXPECT_EQ(f.open->Parent(), nullptr);
  EXPECT_EQ(Texts(f.Bar()->actions()[0]->menu()), (QStringList{"save", "close"}));
  // Destroying close takes it out of file, leaving only save.
  delete close;
  EXPECT_EQ(f.file->Count(), 1);
  EXPECT_EQ(Texts(f.Bar()->actions()[0]->menu()), (QStringList{"save"}));
  // Removing View's only child takes its drop-down away again.
  delete scales;
  EXPECT_EQ(f.Bar()->actions()[1]->menu(), nullptr);

  auto* help = new TMenuItem(&f.form);
  help->SetCaption("&Help");
  // Appending to the top-level items adds a new bar entry at the end.
  f.menu->Items()->Add(help);
  EXPECT_EQ(Texts(f.Bar()), (QStringList{"&File", "&View", "&Help"}));
}

TEST(Menu, MisuseOfTheItemTreeRaisesMenuErrors) {
  TMenuItem root(nullptr);
  auto* item = new TMenuItem(nullptr);
  root.Add(item);
  // root holds one item, so index 1 is out of range; adding the same item twice, removing a
  // non-child and inserting at 5 all raise EMenuError too.
  EXPECT_THROW(root.Items(1), EMenuError);
  EXPECT_THROW(root.Add(item), EMenuError);
  TMenuItem stranger(nullptr);
  EXPECT_THROW(root.Remove(&stranger), EMenuError);
  EXPECT_THROW(root.Insert(5, &stranger), EMenuError);
}

}  // namespace
