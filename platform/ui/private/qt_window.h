#pragma once

// The native side of windows, for the platform's own .cpp files only (it includes Qt).
//
// A TWindow is a frame widget that holds the client widget and the two window scroll bars. The
// client widget shows the window's backing image and turns Qt's input events into messages for
// the window procedure; the frame lays out border, menu bar, scroll bars and client area.
// Other platform code may place native Qt controls into a window's client widget
// (ClientWidget) and give top-level windows a menu bar (SetMenuBar).

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/private/qt_graphics.h"
#include "platform/ui/cursors.h"
#include "platform/ui/window.h"

class QMenuBar;
class TClientWidget;
class TFrameWidget;

class TWindow {
public:
  TWindow(HWND Parent, LongWord Style, LongWord ClassStyle, const TRect& Bounds,
          TWindowProcedure Procedure);
  ~TWindow();

  void Dispatch(TMessage& Message);
  LRESULT Send(unsigned Msg, WPARAM WParam, LPARAM LParam);

  // Layout: border, menu bar, scroll bars and client area inside the frame. Sends WM_SIZE when
  // the client size changed.
  void Layout();
  int BorderWidth() const;
  QRect ClientGeometry() const;  // in frame coordinates

  // Painting.
  void Invalidate(const QRegion& Region, bool Erase);
  void SchedulePaint();
  void PaintNow();
  void Flush();

  // Scroll bars.
  void SyncBar(int Bar);
  void BarAction(int Bar, int Action);
  void BarReleased(int Bar);

  TWindow* Parent = nullptr;
  LongWord Style = 0;
  LongWord ClassStyle = 0;
  TWindowProcedure Procedure;
  QPointer<TFrameWidget> Frame;
  QPointer<TClientWidget> Client;
  std::array<QPointer<QScrollBar>, 2> Bars;
  std::array<SCROLLINFO, 2> Info{};
  std::array<bool, 2> BarShown{false, false};
  QPointer<QMenuBar> MenuBar;
  QImage Backing;
  // What drawing on Backing changed since it was last shown; Flush shows that much.
  std::shared_ptr<TDamage> Damage = std::make_shared<TDamage>();
  QRegion UpdateRegion;
  bool ErasePending = false;
  bool PaintPosted = false;
  bool InPaint = false;
  unsigned PaintsBegun = 0;
  bool Destroying = false;
  QSize LastClientSize;
  std::vector<HDC> WindowDCs;
  qint64 DropMovesBefore = -1;  // mouse moves stamped at or before this are dropped
};

class TFrameWidget : public QWidget {
public:
  TFrameWidget(TWindow& Window, QWidget* Parent);
  TWindow& Window;

protected:
  void resizeEvent(QResizeEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool event(QEvent* Event) override;
};

class TClientWidget : public QWidget {
public:
  TClientWidget(TWindow& Window, QWidget* Parent);
  TWindow& Window;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  void MouseMessage(QMouseEvent* Event, unsigned Msg);
  bool KeyMessage(QKeyEvent* Event, bool Down);
};

// The window behind a widget, when it is one of ours.
TWindow* WindowOf(QWidget* Widget);
// Platform key codes of Qt keys, and back.
Word VirtualKeyOf(int QtKey);
int QtKeyOf(Word VirtualKey);
// Puts the pointer at a screen position for input a program sends itself. The window system
// answers a warp with a move of its own; that echo is dropped, so that one sent move stays one
// move and a sent press is not followed by a move with stale buttons.
void WarpPointerForSentInput(QPoint Global);
// Key state flags (MK_…) of the current modifiers and buttons.
WPARAM KeyStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
// The modifiers of the key event whose messages are being handled, as the keyboard state of that
// moment (a key sent by a program, not typed, has no other).
struct TKeyEventScope {
  explicit TKeyEventScope(Qt::KeyboardModifiers Modifiers);
  ~TKeyEventScope();
  TKeyEventScope(const TKeyEventScope&) = delete;
  TKeyEventScope& operator=(const TKeyEventScope&) = delete;
  std::optional<Qt::KeyboardModifiers> Previous;
};
// Nothing while no key event is handled.
std::optional<Qt::KeyboardModifiers> KeyEventModifiers();

void SetMenuBar(HWND Window, QMenuBar* MenuBar);
QWidget* ClientWidget(HWND Window);
QWidget* FrameWidget(HWND Window);
// Makes sure a QApplication exists (tests and tools create one on demand).
void EnsureWidgetApplication();
// Whether the environment names a display or a window platform (before the first window, which
// chooses the offscreen platform when it names neither).
bool DisplayConfigured();

class QCursor;
QCursor NativeCursor(HCURSOR Cursor);

// The native widget of a control: a window's frame, or a plain Qt widget of a control without a
// window of its own.
struct TControlNative {
  QPointer<QWidget> Widget;
};
