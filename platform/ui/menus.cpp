#include "platform/ui/menus.h"

#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/private/qt_controls.h"
#include "platform/ui/private/qt_menus.h"
#include "platform/ui/private/qt_window.h"

namespace {

constexpr const char* MenuIndexError = "Menu index out of range";
constexpr const char* MenuReinserted = "Menu inserted twice";

// Puts the actions of Item's sub-items into Container, in order.
void FillContainer(QWidget* Container, TMenuItem& Item) {
  for (QAction* action : Container->actions()) Container->removeAction(action);
  for (Integer i = 0; i < Item.Count(); ++i) Container->addAction(NativeAction(*Item.Items(i)));
}

QKeyCombination ShortCutKeys(TShortCut Value) {
  Qt::KeyboardModifiers modifiers;
  if (Value & scShift) modifiers |= Qt::ShiftModifier;
  if (Value & scCtrl) modifiers |= Qt::ControlModifier;
  if (Value & scAlt) modifiers |= Qt::AltModifier;
  return QKeyCombination(modifiers, static_cast<Qt::Key>(QtKeyOf(Value & 0xFF)));
}

bool ChooseShortCut(TMenuItem& Item, TShortCut Key) {
  if (!Item.Enabled() || !Item.Visible()) return false;
  if (Item.Count() == 0) {
    if (Item.ShortCut() != Key) return false;
    Item.Click();
    return true;
  }
  for (Integer i = 0; i < Item.Count(); ++i)
    if (ChooseShortCut(*Item.Items(i), Key)) return true;
  return false;
}

void ApplyState(QAction* Action, const TMenuItem& Item) {
  // A separator carries no text: some styles draw a separator's text as a section title.
  const bool separator = Item.Caption() == "-";
  Action->setText(separator ? QString() : CaptionText(Item.Caption()));
  Action->setSeparator(separator);
  Action->setEnabled(Item.Enabled());
  Action->setVisible(Item.Visible());
  // Choosing a command never checks it by itself: only Checked does.
  Action->setCheckable(Item.Checked() || Item.RadioItem());
  Action->setChecked(Item.Checked());
  // The key is shown in the menu; the form dispatches it (IsShortCut), so that a control with
  // the focus can keep it for itself.
  Action->setShortcutContext(Qt::WidgetShortcut);
  Action->setShortcut(Item.ShortCut() == 0 ? QKeySequence() : QKeySequence(ShortCutKeys(Item.ShortCut())));
}

void ApplyRadioGroup(TMenuItem& Item) {
  TMenuItem::TNative& native = Item.Native();
  if (!native.Command) return;
  if (Item.RadioItem() && !native.RadioGroup) {
    native.RadioGroup = std::make_unique<QActionGroup>(nullptr);
    native.RadioGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    native.RadioGroup->addAction(native.Command.get());
  } else if (!Item.RadioItem() && native.RadioGroup) {
    native.RadioGroup->removeAction(native.Command.get());
    native.RadioGroup.reset();
  }
}

}  // namespace

QAction* NativeAction(TMenuItem& Item) {
  TMenuItem::TNative& native = Item.Native();
  QAction* action = nullptr;
  if (Item.Count() > 0) {
    if (!native.SubMenu) {
      native.SubMenu = std::make_unique<QMenu>();
      // An item that holds a menu is "clicked" as its menu opens, so that a program can bring
      // the menu's items up to date first.
      QObject::connect(native.SubMenu.get(), &QMenu::aboutToShow, [&Item] {
        Application();
        CallGuarded(&Item, [&Item] { Item.Click(); });
      });
    }
    action = native.SubMenu->menuAction();
  } else {
    if (!native.Command) {
      EnsureWidgetApplication();
      native.Command = std::make_unique<QAction>();
      QObject::connect(native.Command.get(), &QAction::triggered, [&Item] {
        ApplyState(Item.Native().Command.get(), Item);
        // A command chosen in the menu has no caller of ours that could take its exception: the
        // application's display reports it, even in a program that has not asked for its
        // application object yet.
        Application();
        CallGuarded(&Item, [&Item] { Item.Click(); });
      });
    }
    action = native.Command.get();
  }
  ApplyRadioGroup(Item);
  ApplyState(action, Item);
  return action;
}

// --- TMenuItem ------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FNative(std::make_unique<TNative>()) {}

TMenuItem::~TMenuItem() {
  while (!FItems.empty()) delete FItems.back();
  if (FParent != nullptr) FParent->Remove(this);
}

void TMenuItem::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  StateChanged();
}

void TMenuItem::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  if (Value && FRadioItem) TurnSiblingsOff();
  StateChanged();
}

void TMenuItem::SetRadioItem(bool Value) {
  if (Value == FRadioItem) return;
  FRadioItem = Value;
  if (Value && FChecked) TurnSiblingsOff();
  StateChanged();
}

void TMenuItem::SetGroupIndex(Byte Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  if (FChecked && FRadioItem) TurnSiblingsOff();
}

void TMenuItem::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  StateChanged();
}

void TMenuItem::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  StateChanged();
}

void TMenuItem::TurnSiblingsOff() {
  if (FParent == nullptr) return;
  for (TMenuItem* sibling : FParent->FItems)
    if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex)
      sibling->SetChecked(false);
}

TMenuItem* TMenuItem::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EMenuError(MenuIndexError);
  return FItems[static_cast<std::size_t>(Index)];
}

Integer TMenuItem::IndexOf(const TMenuItem* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

Integer TMenuItem::MenuIndex() const { return FParent != nullptr ? FParent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(Integer Value) {
  if (FParent == nullptr) return;
  TMenuItem* parent = FParent;
  Value = std::clamp(Value, 0, parent->Count() - 1);
  if (Value == MenuIndex()) return;
  parent->FItems.erase(parent->FItems.begin() + MenuIndex());
  parent->FItems.insert(parent->FItems.begin() + Value, this);
  parent->StructureChanged();
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(Integer Index, TMenuItem* Item) {
  if (Item == nullptr) return;
  if (Item->FParent != nullptr || Item == this) throw EMenuError(MenuReinserted);
  if (Index < 0 || Index > Count()) throw EMenuError(MenuIndexError);
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  if (Item->FChecked && Item->FRadioItem) Item->TurnSiblingsOff();
  StructureChanged();
}

void TMenuItem::Delete(Integer Index) {
  TMenuItem* item = Items(Index);
  FItems.erase(FItems.begin() + Index);
  item->FParent = nullptr;
  StructureChanged();
}

void TMenuItem::Remove(TMenuItem* Item) {
  const Integer index = IndexOf(Item);
  if (index < 0) throw EMenuError(MenuIndexError);
  Delete(index);
}

void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

TShortCut ShortCut(Word Key, TShiftState Shift) {
  TShortCut result = Key & 0xFF;
  if (Shift.Contains(ssShift)) result |= scShift;
  if (Shift.Contains(ssCtrl)) result |= scCtrl;
  if (Shift.Contains(ssAlt)) result |= scAlt;
  return result;
}

void TMenuItem::SetShortCut(TShortCut Value) {
  if (Value == FShortCut) return;
  FShortCut = Value;
  StateChanged();
}

bool TMenu::IsShortCut(Word Key, TShiftState Shift) {
  const TShortCut key = ShortCut(Key, Shift);
  if ((key & 0xFF) == 0) return false;
  for (Integer i = 0; i < FItems->Count(); ++i)
    if (ChooseShortCut(*FItems->Items(i), key)) return true;
  return false;
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

void TMenuItem::StateChanged() {
  ApplyRadioGroup(*this);
  if (FNative->Command) ApplyState(FNative->Command.get(), *this);
  if (FNative->SubMenu) ApplyState(FNative->SubMenu->menuAction(), *this);
}

void TMenuItem::StructureChanged() {
  if (FMenu != nullptr) {
    FMenu->RootChanged();
    return;
  }
  // The item's own action changes when it gains its first or loses its last sub-item, so the
  // parent's list is filled again too.
  if (Count() > 0) {
    NativeAction(*this);
    FillContainer(FNative->SubMenu.get(), *this);
  } else if (FNative->SubMenu) {
    FillContainer(FNative->SubMenu.get(), *this);
  }
  if (FParent != nullptr) FParent->StructureChanged();
}

// --- TMenu ----------------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {
  FItems->FMenu = this;
}

TMenu::~TMenu() {
  // The root's sub-items go before the menu, while it can still hear of their removal.
  FItems->Clear();
}

// --- TMainMenu ------------------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner), FNative(std::make_unique<TNative>()) {}

TMainMenu::~TMainMenu() {
  if (FForm != nullptr) FForm->SetMenu(nullptr);
  delete FNative->Bar.data();
}

void TMainMenu::BindWindow(HWND Window) {
  auto* bar = new QMenuBar();
  FNative->Bar = bar;
  RootChanged();
  SetMenuBar(Window, bar);
}

void TMainMenu::UnbindWindow(HWND Window) {
  if (FNative->Bar) SetMenuBar(Window, nullptr);
  FNative->Bar = nullptr;
}

void TMainMenu::RootChanged() {
  if (QMenuBar* bar = FNative->Bar) {
    FillContainer(bar, *Items());
    // The bar's height may change with its first or last item; the window lays out again.
    if (auto* window = WindowOf(bar->parentWidget())) window->Layout();
  }
}
