#pragma once

// Menus: a tree of menu items under the root item of a menu. A form's main menu shows as the
// menu bar of the form's window; items with sub-items open a drop-down menu, the others are
// commands. Adding, moving and deleting items at run time changes what the menu bar shows.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/exceptions.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"

class TForm;
class TMenu;

// Index errors and misuse of the item tree.
class EMenuError : public Exception { using Exception::Exception; };

// A key with its modifiers, as menus name them: the virtual key in the low byte, scShift, scCtrl
// and scAlt above it. 0 is no shortcut.
using TShortCut = Word;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(Word Key, TShiftState Shift);

class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner);
  // Frees the sub-items and leaves the parent item.
  ~TMenuItem() override;

  // "&" marks the accelerator letter ("&&" shows one "&"); "-" makes a separator line.
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  bool Checked() const { return FChecked; }
  // Checking a radio item unchecks the radio items of the same group under the same parent.
  void SetChecked(bool Value);
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value);
  Byte GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Byte Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // Shown beside the caption; the form chooses the item when its key is pressed (IsShortCut).
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TMenuItem* Items(Integer Index) const;
  Integer IndexOf(const TMenuItem* Item) const;
  TMenuItem* Parent() const { return FParent; }
  // The item's place under its parent; setting it moves the item (clamped to the list).
  Integer MenuIndex() const;
  void SetMenuIndex(Integer Value);

  void Add(TMenuItem* Item);
  void Insert(Integer Index, TMenuItem* Item);
  // Take an item out of this item's list without freeing it.
  void Delete(Integer Index);
  void Remove(TMenuItem* Item);
  // Frees every sub-item.
  void Clear();

  // Fires OnClick; choosing the item in the menu lands here, and so does opening the menu of an
  // item that holds one.
  virtual void Click();
  TNotifyEvent OnClick;

  // The native side (platform only).
  struct TNative;
  TNative& Native() { return *FNative; }

private:
  friend class TMenu;
  void TurnSiblingsOff();
  void StructureChanged();
  void StateChanged();

  std::string FCaption;
  bool FChecked = false;
  bool FRadioItem = false;
  Byte FGroupIndex = 0;
  bool FEnabled = true;
  bool FVisible = true;
  TShortCut FShortCut = 0;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on the root item only
  std::vector<TMenuItem*> FItems;
  std::unique_ptr<TNative> FNative;
};

class TMenu : public TComponent {
public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  // The invisible root whose sub-items are the menu's top level.
  TMenuItem* Items() const { return FItems.get(); }
  // Chooses the enabled, visible item whose shortcut is this key (its parents enabled and
  // visible too); true when there was one.
  bool IsShortCut(Word Key, TShiftState Shift);

protected:
  friend class TMenuItem;
  // The top level changed: a menu that shows it updates what it shows.
  virtual void RootChanged() {}

private:
  std::unique_ptr<TMenuItem> FItems;
};

class TMainMenu : public TMenu {
public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;

  // Shows the menu as the window's menu bar, or takes it away again (the form does this).
  void BindWindow(HWND Window);
  void UnbindWindow(HWND Window);

  // The native side (platform only).
  struct TNative;
  TNative& Native() { return *FNative; }

protected:
  void RootChanged() override;

private:
  friend class TForm;
  TForm* FForm = nullptr;
  std::unique_ptr<TNative> FNative;
};
