#pragma once

// The native side of menus (platform .cpp files and platform tests only): each item is a
// QAction; an item with sub-items is the action of a QMenu that holds theirs; a main menu bound
// to a window fills a QMenuBar.

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <memory>

#include "platform/ui/menus.h"

struct TMenuItem::TNative {
  std::unique_ptr<QAction> Command;  // the action while the item has no sub-items
  std::unique_ptr<QMenu> SubMenu;    // created when the item first gets sub-items
  // A radio item's command sits in an exclusive group of its own, which is what makes styles
  // draw it as a radio item; the item itself turns its siblings off.
  std::unique_ptr<QActionGroup> RadioGroup;
};

struct TMainMenu::TNative {
  QPointer<QMenuBar> Bar;  // owned by the window it is bound to
};

// The action that stands for the item in its parent's menu or menu bar.
QAction* NativeAction(TMenuItem& Item);
