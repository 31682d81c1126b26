/*
 * Turns injected input into Qt events sent straight to a window's client widget, or for the
 * control-level calls to a control's native widget. Each call first moves the pointer to the
 * event's global point, so cursor queries agree with it. HeldButtons is the one state the calls
 * share: it carries buttons from an injected press to its release and into wheel events.
 * InjectClick, InjectMenuChoice and InjectTyping find the widget or menu action to act on, then
 * send left-button move, press and release sequences or key press and release pairs to it.
 */
#include "platform/ui/input.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/ui/controls.h"
#include "platform/ui/private/qt_controls.h"
#include "platform/ui/private/qt_window.h"

namespace {

// Any value outside the three cases falls through to Qt::NoButton.
Qt::MouseButton QtButton(TInjectedButton Button) {
  switch (Button) {
    case TInjectedButton::Left: return Qt::LeftButton;
    case TInjectedButton::Right: return Qt::RightButton;
    case TInjectedButton::Middle: return Qt::MiddleButton;
  }
  return Qt::NoButton;
}

// Only the shift, control and alt flags become modifiers; any other bit in Keys is ignored here.
Qt::KeyboardModifiers QtModifiers(WPARAM Keys) {
  Qt::KeyboardModifiers modifiers;
  if (Keys & MK_SHIFT) modifiers |= Qt::ShiftModifier;
  if (Keys & MK_CONTROL) modifiers |= Qt::ControlModifier;
  if (Keys & MK_ALT) modifiers |= Qt::AltModifier;
  return modifiers;
}

Qt::MouseButtons QtButtons(WPARAM Keys) {
  Qt::MouseButtons buttons;
  if (Keys & MK_LBUTTON) buttons |= Qt::LeftButton;
  if (Keys & MK_RBUTTON) buttons |= Qt::RightButton;
  if (Keys & MK_MBUTTON) buttons |= Qt::MiddleButton;
  return buttons;
}

// Buttons held between a press and its release, as the window system tracks them.
Qt::MouseButtons HeldButtons;

// Returns without sending anything when the window has no client widget.
void Send(HWND Window, QEvent::Type Type, Qt::MouseButton Button, TPoint P, WPARAM Keys) {
  QWidget* client = ClientWidget(Window);
  if (client == nullptr) return;
  const QPointF local(P.X, P.Y);
  const QPointF global = client->mapToGlobal(local);
  WarpPointerForSentInput(global.toPoint());
  // A press or double click adds Button to HeldButtons and a release removes it. A move instead
  // reports the buttons named in Keys: after a Left press, a move with Keys 0 reports no buttons,
  // so a drag must pass MK_LBUTTON.
  if (Type == QEvent::MouseButtonPress || Type == QEvent::MouseButtonDblClick) HeldButtons |= Button;
  if (Type == QEvent::MouseButtonRelease) HeldButtons &= ~Button;
  const Qt::MouseButtons buttons = Type == QEvent::MouseMove ? QtButtons(Keys) : HeldButtons;
  QMouseEvent event(Type, local, global, Button, buttons, QtModifiers(Keys));
  QApplication::sendEvent(client, &event);
}

}  // namespace

void InjectMousePress(HWND Window, TInjectedButton Button, TPoint P, WPARAM Keys) {
  Send(Window, QEvent::MouseButtonPress, QtButton(Button), P, Keys);
}

void InjectMouseRelease(HWND Window, TInjectedButton Button, TPoint P, WPARAM Keys) {
  Send(Window, QEvent::MouseButtonRelease, QtButton(Button), P, Keys);
}

void InjectMouseDoubleClick(HWND Window, TInjectedButton Button, TPoint P, WPARAM Keys) {
  Send(Window, QEvent::MouseButtonDblClick, QtButton(Button), P, Keys);
}

void InjectMouseMove(HWND Window, TPoint P, WPARAM Keys) {
  Send(Window, QEvent::MouseMove, Qt::NoButton, P, Keys);
}

void InjectMouseWheel(HWND Window, TPoint P, Integer Delta, WPARAM Keys) {
  QWidget* client = ClientWidget(Window);
  if (client == nullptr) return;
  const QPointF local(P.X, P.Y);
  const QPointF global = client->mapToGlobal(local);
  WarpPointerForSentInput(global.toPoint());
  // Delta becomes the vertical angle delta and the pixel delta stays empty; the buttons come from
  // HeldButtons, so a turn during an injected press reports that button.
  QWheelEvent event(local, global, QPoint(), QPoint(0, Delta), HeldButtons, QtModifiers(Keys), Qt::NoScrollPhase, false);
  QApplication::sendEvent(client, &event);
}

void InjectKey(HWND Window, Word VirtualKey, bool Down, WPARAM Keys) {
  QWidget* client = ClientWidget(Window);
  if (client == nullptr) return;
  QString text;
  // Only letters, digits and space carry text. A letter is lowercase unless MK_SHIFT is set: 'A'
  // (65) without shift gives 'a' (97). Digits and space lie below 'A', so they keep their code.
  // Every other key is sent with empty text.
  if ((VirtualKey >= 'A' && VirtualKey <= 'Z') || (VirtualKey >= '0' && VirtualKey <= '9') ||
      VirtualKey == VK_SPACE)
    text = QChar((Keys & MK_SHIFT) || VirtualKey < 'A' ? VirtualKey : VirtualKey + 32);
  QKeyEvent event(Down ? QEvent::KeyPress : QEvent::KeyRelease, QtKeyOf(VirtualKey), QtModifiers(Keys), text);
  // Tab goes through the widget's generic event handler first, as with a real keyboard.
  QApplication::sendEvent(client, &event);
}

namespace {

void SendTo(QWidget* Widget, QEvent::Type Type, QPoint Local) {
  const QPointF global = Widget->mapToGlobal(QPointF(Local));
  WarpPointerForSentInput(global.toPoint());
  // A press and a move report the left button as held; a release reports none. Only press and
  // release name the left button as the event's own button.
  const Qt::MouseButtons buttons = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(Type, QPointF(Local), global, Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QApplication::sendEvent(Widget, &event);
}

void ClickAt(QWidget* Widget, QPoint Local) {
  SendTo(Widget, QEvent::MouseMove, Local);
  SendTo(Widget, QEvent::MouseButtonPress, Local);
  SendTo(Widget, QEvent::MouseButtonRelease, Local);
}

// The outermost native widget of a control.
QWidget* WidgetOf(TControl& Control) {
  if (auto* windowed = dynamic_cast<TWinControl*>(&Control)) return FrameWidget(windowed->Handle());
  return Control.Native().Widget;
}

// Matches on the converted caption text and skips hidden or disabled actions, so those count as
// missing.
QAction* ActionNamed(QWidget* Container, std::string_view Caption) {
  const QString text = CaptionText(std::string(Caption));
  for (QAction* action : Container->actions())
    if (action->text() == text && action->isVisible() && action->isEnabled()) return action;
  return nullptr;
}

}  // namespace

void InjectClick(TControl& Control) {
  QWidget* widget = WidgetOf(Control);
  if (widget == nullptr) return;
  QPoint local = widget->rect().center();
  // The deepest child under the middle takes the click, as with a real mouse.
  while (QWidget* child = widget->childAt(local)) {
    local = child->mapFrom(widget, local);
    widget = child;
  }
  ClickAt(widget, local);
}

bool InjectMenuChoice(HWND Window, std::initializer_list<std::string_view> Captions) {
  QWidget* frame = FrameWidget(Window);
  QMenuBar* bar = frame == nullptr ? nullptr : frame->findChild<QMenuBar*>();
  // There is nothing to choose without a menu bar or without captions.
  if (bar == nullptr || Captions.size() == 0) return false;
  QWidget* container = bar;
  for (std::string_view caption : Captions) {
    QAction* action = ActionNamed(container, caption);
    if (action == nullptr) {
      // Only the menu currently being searched is closed, and the bar loses its active action.
      if (auto* menu = qobject_cast<QMenu*>(container)) menu->close();
      bar->setActiveAction(nullptr);
      return false;
    }
    // Actions are placed by the bar for the first caption and by the open menu for later ones.
    const QPoint middle = container == bar ? bar->actionGeometry(action).center()
                                           : static_cast<QMenu*>(container)->actionGeometry(action).center();
    if (QMenu* sub = action->menu()) {
      // Pressing a title opens its menu; pointing at an item that holds a menu opens that one.
      if (container == bar) {
        SendTo(bar, QEvent::MouseMove, middle);
        SendTo(bar, QEvent::MouseButtonPress, middle);
      } else {
        static_cast<QMenu*>(container)->setActiveAction(action);
        sub->popup(container->mapToGlobal(static_cast<QMenu*>(container)->actionGeometry(action).topRight()));
      }
      // Handling pending events lets the menu that was just opened appear before its items are
      // looked up on the next pass.
      QApplication::processEvents();
      container = sub;
    } else {
      ClickAt(container, middle);
    }
  }
  QApplication::processEvents();
  return true;
}

void InjectTyping(TControl& Control, std::string_view Text) {
  QWidget* widget = WidgetOf(Control);
  if (widget == nullptr) return;
  // When the control wraps a QLineEdit, the keys go to it rather than to the outer widget.
  QWidget* target = widget->findChild<QLineEdit*>();
  if (target == nullptr) target = widget;
  auto key = [target](int Key, Qt::KeyboardModifiers Modifiers, const QString& Chars) {
    QKeyEvent press(QEvent::KeyPress, Key, Modifiers, Chars);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Modifiers, Chars);
    QApplication::sendEvent(target, &release);
  };
  // Ctrl+A selects what the control holds, so the characters that follow replace it.
  key(Qt::Key_A, Qt::ControlModifier, QString());
  for (const QChar c : QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())))
    key(c.isLetterOrNumber() ? c.toUpper().unicode() : c.unicode(), Qt::NoModifier, QString(c));
}
