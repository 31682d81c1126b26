#include "platform/ui/input.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/private/qt_window.h"

namespace {

Qt::MouseButton QtButton(TInjectedButton Button) {
  switch (Button) {
    case TInjectedButton::Left: return Qt::LeftButton;
    case TInjectedButton::Right: return Qt::RightButton;
    case TInjectedButton::Middle: return Qt::MiddleButton;
  }
  return Qt::NoButton;
}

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

void Send(HWND Window, QEvent::Type Type, Qt::MouseButton Button, TPoint P, WPARAM Keys) {
  QWidget* client = ClientWidget(Window);
  if (client == nullptr) return;
  const QPointF local(P.X, P.Y);
  const QPointF global = client->mapToGlobal(local);
  QCursor::setPos(global.toPoint());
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

void InjectKey(HWND Window, Word VirtualKey, bool Down, WPARAM Keys) {
  QWidget* client = ClientWidget(Window);
  if (client == nullptr) return;
  QString text;
  if ((VirtualKey >= 'A' && VirtualKey <= 'Z') || (VirtualKey >= '0' && VirtualKey <= '9') ||
      VirtualKey == VK_SPACE)
    text = QChar((Keys & MK_SHIFT) || VirtualKey < 'A' ? VirtualKey : VirtualKey + 32);
  QKeyEvent event(Down ? QEvent::KeyPress : QEvent::KeyRelease, QtKeyOf(VirtualKey), QtModifiers(Keys), text);
  // Tab goes through the widget's generic event handler first, as with a real keyboard.
  QApplication::sendEvent(client, &event);
}
