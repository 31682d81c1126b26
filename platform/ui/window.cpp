/*
 * Emulates window handles and messages on top of Qt widgets. Each TWindow owns a frame widget
 * (border, optional menu bar, two scroll bars) and a client widget that shows an off-screen
 * backing image. Drawing calls paint into that image through device contexts that record damage,
 * and Flush copies only the damaged part to the screen. Qt input, focus and close events become
 * messages sent synchronously to the window procedure. Invalidation gathers an update region, and
 * one low-priority posted event per window later brings WM_PAINT. Every handle-taking call first
 * checks the handle against the set of live windows and returns a failure value for any other
 * pointer.
 */
#include "platform/ui/window.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>

#include "platform/core/classes.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/private/qt_graphics.h"
#include "platform/ui/private/qt_window.h"

namespace {

// Events the windows post to themselves.
const QEvent::Type PaintEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
// MessageEventType carries messages queued by PostMessage; StopDroppingMovesType is the marker
// that DiscardPendingMouseMoves posts.
const QEvent::Type MessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type StopDroppingMovesType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Holds its own copy of the message until the frame's event handler dispatches it; Qt deletes
// posted events after delivery.
class TPostedMessage : public QEvent {
public:
  explicit TPostedMessage(const TMessage& Message) : QEvent(MessageEventType), Message(Message) {}
  TMessage Message;
};

// Every TWindow is registered here from its constructor until its destructor; IsLive looks handles
// up in this set.
std::set<TWindow*>& LiveWindows() {
  static std::set<TWindow*> windows;
  return windows;
}

// Empty means the pointer is not confined; set by ClipCursor and read by ClampToClip.
std::optional<TRect>& CursorClip() {
  static std::optional<TRect> clip;
  return clip;
}

// TRect right and bottom are exclusive, while the corner form of QRect is inclusive, so one is
// subtracted: {10,20,30,40} becomes (10,20)-(29,39), still 20 by 20. ToTRect adds the one back.
QRect ToQRect(const TRect& R) { return QRect(QPoint(R.Left, R.Top), QPoint(R.Right - 1, R.Bottom - 1)); }
TRect ToTRect(const QRect& R) { return {R.left(), R.top(), R.right() + 1, R.bottom() + 1}; }

// The last allowed pixel is Right-1 or Bottom-1; std::max keeps the upper bound at or above the
// lower one for an empty clip, as std::clamp requires. With clip {0,0,100,50}, (150,-5) becomes
// (99,0).
QPoint ClampToClip(QPoint global) {
  if (!CursorClip()) return global;
  const TRect& c = *CursorClip();
  return {std::clamp(global.x(), c.Left, std::max(c.Left, c.Right - 1)),
          std::clamp(global.y(), c.Top, std::max(c.Top, c.Bottom - 1))};
}

// Uses the primary screen's logical DPI, or 96 when there is no screen.
TDeviceCaps ScreenCapsFor(const QImage& image) {
  int dpi = 96;
  if (auto* screen = QGuiApplication::primaryScreen()) dpi = qRound(screen->logicalDotsPerInch());
  return TDeviceCaps::ForPixels(image.width(), image.height(), dpi);
}

bool IsLive(HWND Window) { return Window != nullptr && LiveWindows().count(Window) != 0; }

// A QPointer, so it reads null once the requested widget is deleted; written by SetFocus, read by
// GetFocus.
QPointer<QWidget>& RequestedFocus() {
  static QPointer<QWidget> widget;
  return widget;
}

}  // namespace

// --- application ----------------------------------------------------------------------------

bool DisplayConfigured() {
  // Any one of the three environment variables counts as a display.
  return std::getenv("QT_QPA_PLATFORM") != nullptr || std::getenv("DISPLAY") != nullptr ||
         std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// Creates the QApplication on first use only; every entry point that needs Qt calls this first.
void EnsureWidgetApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  // Without a display the offscreen platform keeps everything working (tests, CI).
  if (!DisplayConfigured()) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Static because QApplication keeps referring to argc and argv for as long as it exists.
  static int argc = 1;
  static char name[] = "plotwerk";
  static char* argv[] = {name, nullptr};
  // The application object then stays reachable as qApp for the rest of the process.
  new QApplication(argc, argv);
  // Components created between two turns of the loop are heard of when the loop turns again.
  SetInsertNotificationScheduler([] { QTimer::singleShot(0, qApp, [] { DeliverInsertNotifications(); }); });
}

// --- TWindow --------------------------------------------------------------------------------

TWindow::TWindow(HWND AParent, LongWord AStyle, LongWord AClassStyle, const TRect& Bounds,
                 TWindowProcedure AProcedure)
    : Parent(AParent), Style(AStyle & ~(WS_HSCROLL | WS_VSCROLL | WS_VISIBLE)),
      ClassStyle(AClassStyle), Procedure(std::move(AProcedure)) {
  // A child window's frame lives inside the parent's client widget, so its bounds are in parent
  // client coordinates; a window without a parent is top-level. It stays hidden until ShowWindow.
  Frame = new TFrameWidget(*this, AParent != nullptr ? AParent->Client.data() : nullptr);
  Frame->hide();
  // The client and both bars are Qt children of the frame, so deleting the frame in the destructor
  // deletes them too.
  Client = new TClientWidget(*this, Frame);
  // A click on the frame or its scroll bars must not hand the focus on to the parent window
  // (Qt looks for the nearest ancestor that takes focus on a click); the window keeps it.
  Frame->setFocusPolicy(Qt::ClickFocus);
  // Focus given to the frame passes to the client widget, which is the one that sends WM_SETFOCUS
  // and WM_KILLFOCUS.
  Frame->setFocusProxy(Client);
  for (int bar : {SB_HORZ, SB_VERT}) {
    auto* scrollBar = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, Frame);
    scrollBar->hide();
    // Window scroll bars belong to the frame: clicking them never takes the keyboard focus.
    scrollBar->setFocusPolicy(Qt::NoFocus);
    // User actions on the bar become WM_HSCROLL or WM_VSCROLL through BarAction; releasing a
    // dragged thumb goes through BarReleased.
    QObject::connect(scrollBar, &QAbstractSlider::actionTriggered,
                     [this, bar](int action) { BarAction(bar, action); });
    QObject::connect(scrollBar, &QAbstractSlider::sliderReleased, [this, bar] { BarReleased(bar); });
    Bars[bar] = scrollBar;
  }
  // Negative widths or heights in Bounds are clamped to zero.
  Frame->setGeometry(Bounds.Left, Bounds.Top, std::max(0, Bounds.Width()),
                     std::max(0, Bounds.Height()));
  // Registered before Layout, because Layout sends WM_SIZE and a procedure answering it may call
  // functions that check IsLive.
  LiveWindows().insert(this);
  Layout();
}

// Destroying is set first so that resize and focus-out events Qt delivers while the widgets come
// down neither re-layout nor send WM_KILLFOCUS. DCs from GetDC that were never released are
// deleted, and any painter on the backing image is ended before the image goes.
TWindow::~TWindow() {
  Destroying = true;
  LiveWindows().erase(this);
  for (HDC dc : WindowDCs) DeleteDC(dc);
  EndImagePainting(&Backing);
  delete Frame.data();
}

// Without a procedure every message gets the default handling; either way the answer ends up in
// Message.Result.
void TWindow::Dispatch(TMessage& Message) {
  if (Procedure) Procedure(Message);
  else Message.Result = DefWindowProc(this, Message);
}

// Synchronous: the result starts at 0 and is whatever the procedure stored.
LRESULT TWindow::Send(unsigned Msg, WPARAM WParam, LPARAM LParam) {
  TMessage message{Msg, WParam, LParam, 0};
  Dispatch(message);
  return message.Result;
}

// One pixel when either border style bit is set, otherwise none.
int TWindow::BorderWidth() const { return (Style & (WS_BORDER | WS_THICKFRAME)) != 0 ? 1 : 0; }

// Frame rectangle minus border, menu bar height and the extent of each shown bar. Example: a
// 200x100 frame with a border and a vertical bar of extent 16 gives x from 1, width 182, height
// 98. Both bars use the SM_CXVSCROLL extent.
QRect TWindow::ClientGeometry() const {
  QRect r = Frame->rect();
  const int border = BorderWidth();
  r.adjust(border, border, -border, -border);
  if (MenuBar) r.setTop(r.top() + MenuBar->sizeHint().height());
  const int extent = GetSystemMetrics(SM_CXVSCROLL);
  if (BarShown[SB_VERT]) r.setRight(r.right() - extent);
  if (BarShown[SB_HORZ]) r.setBottom(r.bottom() - extent);
  if (r.width() < 0) r.setWidth(0);
  if (r.height() < 0) r.setHeight(0);
  return r;
}

// Places menu bar, scroll bars and client widget; only a change in client size goes on to rebuild
// the backing image and send WM_SIZE, so repeated calls are cheap.
void TWindow::Layout() {
  if (!Frame) return;
  const QRect client = ClientGeometry();
  const int extent = GetSystemMetrics(SM_CXVSCROLL);
  if (MenuBar) {
    const int border = BorderWidth();
    MenuBar->setGeometry(border, border, Frame->width() - 2 * border, MenuBar->sizeHint().height());
  }
  Bars[SB_VERT]->setVisible(BarShown[SB_VERT]);
  Bars[SB_HORZ]->setVisible(BarShown[SB_HORZ]);
  if (BarShown[SB_VERT])
    Bars[SB_VERT]->setGeometry(client.right() + 1, client.top(), extent, client.height());
  if (BarShown[SB_HORZ])
    Bars[SB_HORZ]->setGeometry(client.left(), client.bottom() + 1, client.width(), extent);
  Client->setGeometry(client);

  const QSize size = client.size();
  if (size == LastClientSize) return;
  const QSize old = LastClientSize;
  LastClientSize = size;

  // At least 1x1 because a zero-sized QImage is null; the old contents are copied to the top-left
  // so pixels that stay in view keep their drawing.
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(Qt::white);
  // Any painter still open on the old image is ended before it is replaced.
  EndImagePainting(&Backing);
  if (!Backing.isNull()) {
    QPainter painter(&image);
    painter.drawImage(0, 0, Backing);
  }
  Backing = std::move(image);
  // The whole image is new, so the next Flush shows all of it.
  Damage->All = true;
  // Parts of the pending update region that fell outside the new size are dropped.
  UpdateRegion &= QRegion(0, 0, size.width(), size.height());
  // A class that asks for it is redrawn whole on every size change; otherwise only the newly
  // uncovered strips are.
  if ((ClassStyle & (CS_HREDRAW | CS_VREDRAW)) != 0 || old.isEmpty()) {
    Invalidate(QRegion(0, 0, size.width(), size.height()), true);
  } else {
    // Example: growing from 100x50 to 120x50 invalidates only the strip x 100 to 119. A first
    // layout (old size empty) invalidates everything.
    QRegion fresh(0, 0, size.width(), size.height());
    fresh -= QRegion(0, 0, old.width(), old.height());
    if (!fresh.isEmpty()) Invalidate(fresh, true);
  }
  // Sent after the backing image already has the new size, so the procedure can draw at it; width
  // is the low word, height the high.
  Send(WM_SIZE, 0, MAKELPARAM(size.width(), size.height()));
}

// Areas outside the client are ignored; the erase request stays pending until the next BeginPaint,
// even if later invalidations pass false.
void TWindow::Invalidate(const QRegion& Region, bool Erase) {
  const QRegion clipped = Region & QRegion(0, 0, LastClientSize.width(), LastClientSize.height());
  if (clipped.isEmpty()) return;
  UpdateRegion |= clipped;
  ErasePending = ErasePending || Erase;
  SchedulePaint();
}

// PaintPosted keeps at most one paint event queued per window; the frame's event handler clears
// it.
void TWindow::SchedulePaint() {
  if (PaintPosted || !Frame) return;
  PaintPosted = true;
  // Paint messages come when nothing else waits, as on the platform.
  QCoreApplication::postEvent(Frame, new QEvent(PaintEventType), Qt::LowEventPriority);
}

// Does nothing with an empty region or while a paint is already under way; PaintsBegun counts
// BeginPaint calls, so comparing it tells whether the procedure painted.
void TWindow::PaintNow() {
  if (UpdateRegion.isEmpty() || InPaint) return;
  const unsigned begun = PaintsBegun;
  Send(WM_PAINT, 0, 0);
  // A window procedure that ignored the message leaves its region for the default handling,
  // which validates it, so the region never stays pending for ever. A region invalidated while
  // the procedure painted (a size change, say) waits for its own paint message instead.
  if (PaintsBegun == begun && !UpdateRegion.isEmpty() && !InPaint) {
    PAINTSTRUCT paint;
    BeginPaint(this, &paint);
    EndPaint(this, &paint);
  }
}

// Only what the drawing calls changed is shown again: a drag that redraws a few outlines does
// not copy the whole window.
void TWindow::Flush() {
  // The damage is filled in by DCs drawing on the backing image (set up in BeginPaint and GetDC)
  // and by ScrollWindow; it is reset after every flush.
  TDamage& damage = *Damage;
  if (Client) {
    if (damage.All)
      Client->update();
    else if (!damage.Rect.isEmpty())
      Client->update(damage.Rect);
  }
  damage = {};
}

// Signals are blocked so setting range and value does not come back as scroll messages. Qt's
// maximum is the last position where a full page fits: nMin 0, nMax 99, nPage 10 gives range 0 to
// 90 with page step 10.
void TWindow::SyncBar(int Bar) {
  QScrollBar* scrollBar = Bars[Bar];
  const SCROLLINFO& info = Info[Bar];
  const QSignalBlocker blocker(scrollBar);
  const int page = static_cast<int>(info.nPage);
  scrollBar->setRange(info.nMin, std::max(info.nMin, info.nMax - std::max(page - 1, 0)));
  scrollBar->setPageStep(std::max(page, 1));
  scrollBar->setSingleStep(1);
  scrollBar->setValue(info.nPos);
}

// Qt slider actions map to scroll codes; any other action sends nothing. nTrackPos is stored
// before sending so GetScrollInfo during the message returns the dragged position.
void TWindow::BarAction(int Bar, int Action) {
  const unsigned msg = Bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  int code = -1;
  switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
  }
  QScrollBar* scrollBar = Bars[Bar];
  const int track = scrollBar->sliderPosition();
  Info[Bar].nTrackPos = track;
  Send(msg, MAKEWPARAM(code, track), 0);
  // Only the window procedure moves the bar (through SetScrollPos); a dragged thumb follows the
  // mouse until it is released.
  if (code != SB_THUMBTRACK && IsLive(this)) scrollBar->setSliderPosition(Info[Bar].nPos);
}

// A finished drag sends SB_THUMBPOSITION and then SB_ENDSCROLL, and finally snaps the bar to nPos;
// each step runs only if the window survived the previous one.
void TWindow::BarReleased(int Bar) {
  const unsigned msg = Bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  const int track = Bars[Bar]->sliderPosition();
  Send(msg, MAKEWPARAM(SB_THUMBPOSITION, track), 0);
  if (!IsLive(this)) return;
  Send(msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  if (IsLive(this)) SyncBar(Bar);
}

// --- widgets --------------------------------------------------------------------------------

TFrameWidget::TFrameWidget(TWindow& AWindow, QWidget* Parent) : QWidget(Parent), Window(AWindow) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Layout also follows moves made by Qt itself, except while the window is being destroyed.
void TFrameWidget::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (!Window.Destroying) Window.Layout();
}

// Fills the frame with the palette's window colour and adds a grey one-pixel outline when
// bordered; client widget, bars and menu bar cover the rest.
void TFrameWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (Window.BorderWidth() > 0) {
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TFrameWidget::closeEvent(QCloseEvent* Event) {
  // Closing is the window procedure's decision (a form may refuse or end the program).
  Event->ignore();
  // With the default handling, WM_CLOSE hides the window.
  Window.Send(WM_CLOSE, 0, 0);
}

// PaintPosted is cleared before painting so an invalidation during the paint schedules a new
// event. A posted message is dispatched and its drawing flushed at once.
bool TFrameWidget::event(QEvent* Event) {
  if (Event->type() == PaintEventType) {
    Window.PaintPosted = false;
    Window.PaintNow();
    return true;
  }
  if (Event->type() == MessageEventType) {
    Window.Dispatch(static_cast<TPostedMessage*>(Event)->Message);
    Window.Flush();
    return true;
  }
  if (Event->type() == StopDroppingMovesType) {
    Window.DropMovesBefore = -1;
    return true;
  }
  return QWidget::event(Event);
}

TClientWidget::TClientWidget(TWindow& AWindow, QWidget* Parent) : QWidget(Parent), Window(AWindow) {
  // Opaque because paintEvent copies every requested pixel from the backing image; mouse tracking
  // makes moves without a pressed button arrive too.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // A click gives a window the focus only when the window asks for it as the press arrives (the
  // drawing box does): the control that loses the focus hears of it first and may keep it, and
  // then the click is the box's to drop.
  setFocusPolicy(Qt::TabFocus);
}

// Each rectangle of the repainted region is copied from the same place in the backing image.
void TClientWidget::paintEvent(QPaintEvent* Event) {
  QPainter painter(this);
  for (const QRect& r : Event->region()) painter.drawImage(r, Window.Backing, r);
}

namespace {
// Where the warps for sent input put the pointer, oldest first, until their echoes arrive. Echoes
// that never reach one of our windows (a warp over a menu) fall out at the front.
std::deque<QPoint>& PendingWarpEchoes() {
  static std::deque<QPoint> echoes;
  return echoes;
}

// Only window-system events can be echoes. A match removes it together with every older entry,
// whose echoes will not come: with [A, B, C] pending, an echo at B leaves [C].
bool IsWarpEcho(const QMouseEvent& Event) {
  if (!Event.spontaneous()) return false;
  std::deque<QPoint>& echoes = PendingWarpEchoes();
  const auto echo = std::find(echoes.begin(), echoes.end(), Event.globalPosition().toPoint());
  if (echo == echoes.end()) return false;
  echoes.erase(echoes.begin(), echo + 1);
  return true;
}
}  // namespace

// The queue holds at most 64 points; the oldest goes first when it is full.
void WarpPointerForSentInput(QPoint Global) {
  // A warp to where the pointer already is makes no move.
  if (QCursor::pos() == Global) return;
  std::deque<QPoint>& echoes = PendingWarpEchoes();
  if (echoes.size() == 64) echoes.pop_front();
  echoes.push_back(Global);
  QCursor::setPos(Global);
}

// Moves are dropped while a discard is pending or when they echo a warp; a move outside the cursor
// clip pulls the pointer back and reports the clamped place. Coordinates are client-relative, and
// the flush is skipped if the procedure destroyed the window.
void TClientWidget::MouseMessage(QMouseEvent* Event, unsigned Msg) {
  QPoint global = Event->globalPosition().toPoint();
  if (Msg == WM_MOUSEMOVE) {
    if (Window.DropMovesBefore >= 0 || IsWarpEcho(*Event)) return;
    const QPoint clamped = ClampToClip(global);
    if (clamped != global) {
      QCursor::setPos(clamped);
      global = clamped;
    }
  }
  const QPoint p = mapFromGlobal(global);
  Window.Send(Msg, KeyStateOf(Event->modifiers(), Event->buttons()), MAKELPARAM(p.x(), p.y()));
  if (IsLive(&Window)) Window.Flush();
}

namespace {
// Buttons other than left, right and middle give WM_NULL, and their presses and releases are not
// passed on.
unsigned ButtonMessage(Qt::MouseButton button, unsigned left, unsigned right, unsigned middle) {
  switch (button) {
    case Qt::LeftButton: return left;
    case Qt::RightButton: return right;
    case Qt::MiddleButton: return middle;
    default: return WM_NULL;
  }
}
}  // namespace

void TClientWidget::mousePressEvent(QMouseEvent* Event) {
  const unsigned msg = ButtonMessage(Event->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
  if (msg != WM_NULL) MouseMessage(Event, msg);
}

void TClientWidget::mouseReleaseEvent(QMouseEvent* Event) {
  const unsigned msg = ButtonMessage(Event->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP);
  if (msg != WM_NULL) MouseMessage(Event, msg);
}

void TClientWidget::mouseDoubleClickEvent(QMouseEvent* Event) {
  // Windows of a class without double clicks see a second press instead.
  const bool doubleClicks = (Window.ClassStyle & CS_DBLCLKS) != 0;
  const unsigned msg =
      doubleClicks ? ButtonMessage(Event->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK)
                   : ButtonMessage(Event->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
  if (msg != WM_NULL) MouseMessage(Event, msg);
}

void TClientWidget::mouseMoveEvent(QMouseEvent* Event) { MouseMessage(Event, WM_MOUSEMOVE); }

// The high word is the vertical angle delta only, and the position stays client-relative;
// horizontal wheel movement is not reported.
void TClientWidget::wheelEvent(QWheelEvent* Event) {
  const QPoint p = Event->position().toPoint();
  const int delta = Event->angleDelta().y();
  Window.Send(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(KeyStateOf(Event->modifiers(), Event->buttons())), delta),
              MAKELPARAM(p.x(), p.y()));
}

namespace {
// Modifiers of the key currently being handled, empty outside key handling; TKeyEventScope saves
// and restores it, so nested key handling gets back the outer value.
std::optional<Qt::KeyboardModifiers> HandledKeyModifiers;
}

TKeyEventScope::TKeyEventScope(Qt::KeyboardModifiers Modifiers) : Previous(HandledKeyModifiers) {
  HandledKeyModifiers = Modifiers;
}
TKeyEventScope::~TKeyEventScope() { HandledKeyModifiers = Previous; }
std::optional<Qt::KeyboardModifiers> KeyEventModifiers() { return HandledKeyModifiers; }

// Returning false makes the caller ignore the event, so Qt passes it on to the parent widget or,
// for Tab, to its focus handling.
bool TClientWidget::KeyMessage(QKeyEvent* Event, bool Down) {
  const Word key = VirtualKeyOf(Event->key());
  // While the key's messages are handled, the keyboard state is the one the key came with.
  const TKeyEventScope keyScope(Event->modifiers());
  // A key without a virtual key code sends no key messages, though its text can still produce
  // WM_CHAR.
  if (key != 0) {
    // The control first hears of the key as a notification; a non-zero answer makes it a dialog
    // key that the form handles (focus moves on Tab).
    const LRESULT answer = Window.Send(Down ? CN_KEYDOWN : CN_KEYUP, key, 0);
    if (answer == KeyTakenAsShortCut) return true;
    if (answer != 0) return false;
    // The notification may have destroyed the window; the key then counts as handled.
    if (!IsLive(&Window)) return true;
    Window.Send(Down ? WM_KEYDOWN : WM_KEYUP, key, 0);
  }
  if (Down && IsLive(&Window)) {
    // Printable characters, carriage return, backspace and escape become WM_CHAR; other control
    // characters, such as the one Ctrl+A produces, do not.
    for (QChar ch : Event->text())
      if (ch.unicode() >= 0x20 || ch == '\r' || ch == '\b' || ch == '\x1b')
        Window.Send(WM_CHAR, ch.unicode(), 0);
  }
  if (IsLive(&Window)) Window.Flush();
  return true;
}

void TClientWidget::keyPressEvent(QKeyEvent* Event) {
  if (!KeyMessage(Event, true)) Event->ignore();
}

void TClientWidget::keyReleaseEvent(QKeyEvent* Event) {
  if (!KeyMessage(Event, false)) Event->ignore();
}

// Focus-out is not reported while the window is being destroyed.
void TClientWidget::focusInEvent(QFocusEvent*) { Window.Send(WM_SETFOCUS, 0, 0); }
void TClientWidget::focusOutEvent(QFocusEvent*) {
  if (!Window.Destroying) Window.Send(WM_KILLFOCUS, 0, 0);
}

// Qt handles Tab and Backtab in QWidget::event before keyPressEvent is reached, so they are routed
// through KeyMessage here; only when that declines does Qt move the focus.
bool TClientWidget::event(QEvent* Event) {
  // Tab would move the focus before the window procedure sees it; it gets its chance first.
  if (Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      if (KeyMessage(key, true)) return true;
    }
  }
  return QWidget::event(Event);
}

// Only frame and client widgets map back to a window; scroll bars, menu bars and native controls
// give null.
TWindow* WindowOf(QWidget* Widget) {
  if (auto* frame = dynamic_cast<TFrameWidget*>(Widget)) return &frame->Window;
  if (auto* client = dynamic_cast<TClientWidget*>(Widget)) return &client->Window;
  return nullptr;
}

// A menu bar that is replaced is deleted; the new one joins the frame and the layout shrinks the
// client by its height. Null removes the menu bar.
void SetMenuBar(HWND Window, QMenuBar* MenuBar) {
  if (!IsLive(Window)) return;
  if (Window->MenuBar && Window->MenuBar != MenuBar) delete Window->MenuBar.data();
  Window->MenuBar = MenuBar;
  if (MenuBar != nullptr) {
    MenuBar->setParent(Window->Frame);
    MenuBar->show();
  }
  Window->Layout();
}

QWidget* ClientWidget(HWND Window) { return IsLive(Window) ? Window->Client.data() : nullptr; }
QWidget* FrameWidget(HWND Window) { return IsLive(Window) ? Window->Frame.data() : nullptr; }

// --- keys -----------------------------------------------------------------------------------

namespace {
// Tab and Backtab both give VK_TAB, Return and Enter both VK_RETURN; the reverse lookup in QtKeyOf
// returns whichever of such a pair has the smaller Qt key code, the first in map order.
const std::map<int, Word>& KeyTable() {
  static const std::map<int, Word> table = {
      {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
      {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
      {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},     {Qt::Key_Escape, VK_ESCAPE},
      {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT},
      {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},    {Qt::Key_Left, VK_LEFT},
      {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},  {Qt::Key_Down, VK_DOWN},
      {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE},
  };
  return table;
}
}  // namespace

// Letters, digits and F1 to F24 map by offset (Qt::Key_C gives 'C'), the rest through the table;
// unknown keys give 0.
Word VirtualKeyOf(int QtKey) {
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return static_cast<Word>('A' + (QtKey - Qt::Key_A));
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return static_cast<Word>('0' + (QtKey - Qt::Key_0));
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return static_cast<Word>(VK_F1 + (QtKey - Qt::Key_F1));
  const auto it = KeyTable().find(QtKey);
  return it != KeyTable().end() ? it->second : 0;
}

int QtKeyOf(Word VirtualKey) {
  if (VirtualKey >= 'A' && VirtualKey <= 'Z') return Qt::Key_A + (VirtualKey - 'A');
  if (VirtualKey >= '0' && VirtualKey <= '9') return Qt::Key_0 + (VirtualKey - '0');
  // F keys run from VK_F1 for 24 codes, mirroring VirtualKeyOf; the table is scanned linearly
  // after that.
  if (VirtualKey >= VK_F1 && VirtualKey < VK_F1 + 24) return Qt::Key_F1 + (VirtualKey - VK_F1);
  for (const auto& [qtKey, vk] : KeyTable())
    if (vk == VirtualKey) return qtKey;
  return 0;
}

// Pressed buttons and modifiers combine into MK_ flags, as carried by mouse and wheel messages.
WPARAM KeyStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  WPARAM state = 0;
  if (Buttons & Qt::LeftButton) state |= MK_LBUTTON;
  if (Buttons & Qt::RightButton) state |= MK_RBUTTON;
  if (Buttons & Qt::MiddleButton) state |= MK_MBUTTON;
  if (Modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
  if (Modifiers & Qt::ControlModifier) state |= MK_CONTROL;
  if (Modifiers & Qt::AltModifier) state |= MK_ALT;
  return state;
}

// --- the platform's calls -------------------------------------------------------------------

HWND CreateWindowEx(HWND Parent, LongWord Style, LongWord ClassStyle, const TRect& Bounds,
                    TWindowProcedure Procedure) {
  EnsureWidgetApplication();
  // A parent that is not a live window makes creation fail with null.
  if (Parent != nullptr && !IsLive(Parent)) return nullptr;
  return new TWindow(Parent, Style, ClassStyle, Bounds, std::move(Procedure));
}

bool DestroyWindow(HWND Window) {
  if (!IsLive(Window)) return false;
  // WM_DESTROY is sent while the handle is still live, so the procedure can still use it.
  Window->Send(WM_DESTROY, 0, 0);
  delete Window;
  return true;
}

bool IsWindow(HWND Window) { return IsLive(Window); }

LRESULT SendMessage(HWND Window, unsigned Msg, WPARAM WParam, LPARAM LParam) {
  if (!IsLive(Window)) return 0;
  return Window->Send(Msg, WParam, LParam);
}

bool PostMessage(HWND Window, unsigned Msg, WPARAM WParam, LPARAM LParam) {
  if (!IsLive(Window)) return false;
  QCoreApplication::postEvent(Window->Frame, new TPostedMessage({Msg, WParam, LParam, 0}));
  return true;
}

// WM_PAINT validates by beginning and ending a paint; WM_ERASEBKGND fills the client with white on
// the DC in WParam and answers 1 (erased); WM_CLOSE hides; Tab answers 1 as a control
// notification, marking it a dialog key.
LRESULT DefWindowProc(HWND Window, TMessage& Message) {
  if (!IsLive(Window)) return 0;
  switch (Message.Msg) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(Window, &paint);
      EndPaint(Window, &paint);
      return 0;
    }
    case WM_ERASEBKGND: {
      TRect r;
      GetClientRect(Window, &r);
      HBRUSH white = GetStockObject(WHITE_BRUSH);
      FillRect(reinterpret_cast<HDC>(Message.WParam), r, white);
      return 1;
    }
    case WM_CLOSE:
      ShowWindow(Window, false);
      return 0;
    case CN_KEYDOWN:
    case CN_KEYUP:
      return Message.WParam == VK_TAB ? 1 : 0;
    default:
      return 0;
  }
}

// Only GWL_STYLE is supported; the stored style never holds the scroll or visible bits, which are
// rebuilt from the bars and the frame each time.
LongWord GetWindowLong(HWND Window, int Index) {
  if (!IsLive(Window) || Index != GWL_STYLE) return 0;
  LongWord style = Window->Style;
  if (Window->BarShown[SB_HORZ]) style |= WS_HSCROLL;
  if (Window->BarShown[SB_VERT]) style |= WS_VSCROLL;
  if (Window->Frame->isVisible()) style |= WS_VISIBLE;
  return style;
}

LongWord SetWindowLong(HWND Window, int Index, LongWord Value) {
  if (!IsLive(Window) || Index != GWL_STYLE) return 0;
  const LongWord old = GetWindowLong(Window, Index);
  // Scroll and visible bits in Value are dropped: those states change only through ShowScrollBar
  // and ShowWindow. The returned old value still includes them.
  Window->Style = Value & ~(WS_HSCROLL | WS_VSCROLL | WS_VISIBLE);
  Window->Frame->update();
  Window->Layout();
  return old;
}

LongWord GetClassLong(HWND Window, int Index) {
  return IsLive(Window) && Index == GCL_STYLE ? Window->ClassStyle : 0;
}

// Returns the visibility before the call; showing re-runs the layout.
bool ShowWindow(HWND Window, bool Show) {
  if (!IsLive(Window)) return false;
  const bool was = Window->Frame->isVisible();
  Window->Frame->setVisible(Show);
  if (Show) Window->Layout();
  return was;
}

bool IsWindowVisible(HWND Window) { return IsLive(Window) && Window->Frame->isVisible(); }

bool EnableWindow(HWND Window, bool Enable) {
  if (!IsLive(Window)) return false;
  // True when the window was disabled before the call.
  const bool was = !Window->Frame->isEnabled();
  Window->Frame->setEnabled(Enable);
  return was;
}

bool MoveWindow(HWND Window, const TRect& Bounds) {
  if (!IsLive(Window)) return false;
  Window->Frame->setGeometry(Bounds.Left, Bounds.Top, std::max(0, Bounds.Width()),
                             std::max(0, Bounds.Height()));
  // Layout is run directly so the client size, backing image and WM_SIZE are updated before
  // MoveWindow returns.
  Window->Layout();
  return true;
}

bool GetClientRect(HWND Window, TRect* R) {
  if (!IsLive(Window) || R == nullptr) return false;
  *R = {0, 0, Window->LastClientSize.width(), Window->LastClientSize.height()};
  return true;
}

bool GetWindowRect(HWND Window, TRect* R) {
  if (!IsLive(Window) || R == nullptr) return false;
  *R = ToTRect(Window->Frame->geometry());
  return true;
}

bool SetWindowText(HWND Window, const std::string& Text) {
  if (!IsLive(Window)) return false;
  Window->Frame->setWindowTitle(QString::fromStdString(Text));
  return true;
}

// --- painting -------------------------------------------------------------------------------

bool InvalidateRect(HWND Window, const TRect* R, bool Erase) {
  if (!IsLive(Window)) return false;
  const QSize size = Window->LastClientSize;
  // A null rectangle means the whole client area.
  Window->Invalidate(R != nullptr ? QRegion(ToQRect(*R)) : QRegion(0, 0, size.width(), size.height()),
                     Erase);
  return true;
}

bool ValidateRect(HWND Window, const TRect* R) {
  if (!IsLive(Window)) return false;
  // A null rectangle validates everything; a pending erase request is left as it is.
  if (R == nullptr) Window->UpdateRegion = QRegion();
  else Window->UpdateRegion -= QRegion(ToQRect(*R));
  return true;
}

bool GetUpdateRect(HWND Window, TRect* R, bool) {
  if (!IsLive(Window)) return false;
  // Only the bounding rectangle of the region is reported; the erase flag is ignored.
  const QRect bounds = Window->UpdateRegion.boundingRect();
  if (R != nullptr) *R = bounds.isEmpty() ? TRect{} : ToTRect(bounds);
  return !bounds.isEmpty();
}

bool UpdateWindow(HWND Window) {
  if (!IsLive(Window)) return false;
  // Paints synchronously instead of waiting for the posted paint event.
  Window->PaintNow();
  return true;
}

HDC BeginPaint(HWND Window, PAINTSTRUCT* Paint) {
  if (!IsLive(Window) || Paint == nullptr) return nullptr;
  // InPaint stops nested paints until EndPaint.
  Window->InPaint = true;
  ++Window->PaintsBegun;
  HDC dc = CreateImageDC(&Window->Backing, ScreenCapsFor(Window->Backing));
  static_cast<TPaintDC*>(GraphicsDC(dc))->SetDamage(Window->Damage);
  const QRegion region = Window->UpdateRegion;
  // Painting is confined to what was invalidated.
  GraphicsDC(dc)->State().Clip = region;
  // The region is taken before WM_ERASEBKGND, so anything invalidated from now on waits for a
  // later paint.
  Window->UpdateRegion = QRegion();
  Paint->hdc = dc;
  Paint->rcPaint = region.isEmpty() ? TRect{} : ToTRect(region.boundingRect());
  Paint->fErase = false;
  if (Window->ErasePending) {
    Window->ErasePending = false;
    // fErase tells the painter whether the background still needs erasing: true when WM_ERASEBKGND
    // answered 0.
    Paint->fErase = Window->Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  }
  return dc;
}

bool EndPaint(HWND Window, const PAINTSTRUCT* Paint) {
  if (Paint == nullptr) return false;
  // The DC is deleted even when the window is gone; only then is the painted rectangle scheduled
  // for repainting on screen.
  DeleteDC(Paint->hdc);
  if (!IsLive(Window)) return false;
  Window->InPaint = false;
  if (Window->Client) Window->Client->update(ToQRect(Paint->rcPaint));
  return true;
}

HDC GetDC(HWND Window) {
  if (!IsLive(Window)) return nullptr;
  HDC dc = CreateImageDC(&Window->Backing, ScreenCapsFor(Window->Backing));
  static_cast<TPaintDC*>(GraphicsDC(dc))->SetDamage(Window->Damage);
  // Remembered so ReleaseDC, or the destructor if it is never released, can delete it.
  Window->WindowDCs.push_back(dc);
  Window->Flush();
  return dc;
}

int ReleaseDC(HWND Window, HDC DC) {
  if (!IsLive(Window)) return 0;
  auto& dcs = Window->WindowDCs;
  const auto it = std::find(dcs.begin(), dcs.end(), DC);
  // A DC not obtained from GetDC for this window is refused with 0.
  if (it == dcs.end()) return 0;
  dcs.erase(it);
  DeleteDC(DC);
  Window->Flush();
  return 1;
}

// Positive DX and DY move the contents right and down. Example: client 100x100, no rectangles, DY
// -10 moves the picture up ten pixels and invalidates with erase the strip y 90 to 99 that the
// move uncovered.
bool ScrollWindow(HWND Window, Integer DX, Integer DY, const TRect* Scroll, const TRect* Clip) {
  if (!IsLive(Window)) return false;
  const QRect client(QPoint(0, 0), Window->LastClientSize);
  const QRect scroll = Scroll != nullptr ? ToQRect(*Scroll) & client : client;
  QRect clip = Clip != nullptr ? ToQRect(*Clip) & client : client;
  // Pixels move only within the scroll rectangle.
  const QRect target = scroll & clip;
  if (scroll.isEmpty() || target.isEmpty()) return true;

  // The pixels move under any painter still open on them; it ends first.
  EndImagePainting(&Window->Backing);
  const QImage moved = Window->Backing.copy(scroll);
  {
    QPainter painter(&Window->Backing);
    painter.setClipRect(target);
    painter.drawImage(scroll.topLeft() + QPoint(DX, DY), moved);
  }
  // Pending invalid areas inside the scroll rectangle move with the pixels.
  const QRegion pending = Window->UpdateRegion & QRegion(scroll);
  Window->UpdateRegion -= QRegion(scroll);
  Window->UpdateRegion |= pending.translated(DX, DY) & QRegion(target);

  const QRegion uncovered = QRegion(target) - QRegion(scroll.translated(DX, DY));
  Window->Invalidate(uncovered, true);
  Window->Damage->Add(target);
  Window->Flush();
  return true;
}

LongWord GetClientPixel(HWND Window, Integer X, Integer Y) {
  // The backing image is at least 1x1 even for an empty client, so the client size is checked too;
  // anything outside gives 0xFFFFFFFF.
  if (!IsLive(Window) || !Window->Backing.valid(X, Y) ||
      X >= Window->LastClientSize.width() || Y >= Window->LastClientSize.height())
    return 0xFFFFFFFF;
  return ToColorRef(Window->Backing.pixel(X, Y));
}

// --- scroll bars ----------------------------------------------------------------------------

int SetScrollInfo(HWND Window, int Bar, const SCROLLINFO* Info, bool) {
  // Only fields named in fMask are taken; then the page is cut to the range and the position
  // clamped. Example: range 0 to 99, page 10, position 95 becomes 90; page 120 becomes 100 and the
  // position 0.
  if (!IsLive(Window) || Info == nullptr || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
  SCROLLINFO& s = Window->Info[Bar];
  if (Info->fMask & SIF_RANGE) {
    s.nMin = Info->nMin;
    s.nMax = Info->nMax;
  }
  if (Info->fMask & SIF_PAGE) s.nPage = Info->nPage;
  if (Info->fMask & SIF_POS) s.nPos = Info->nPos;
  // The page never exceeds the range, and the position stays where a full page still fits.
  const long long span = static_cast<long long>(s.nMax) - s.nMin + 1;
  if (span > 0 && s.nPage > span) s.nPage = static_cast<unsigned>(span);
  const long long maxPos = static_cast<long long>(s.nMax) - std::max<long long>(s.nPage - 1LL, 0);
  s.nPos = static_cast<int>(std::clamp<long long>(s.nPos, s.nMin, std::max<long long>(s.nMin, maxPos)));
  s.nTrackPos = s.nPos;

  // A bar is needed when the page does not cover the range: range 0 to 99 with page 100 is not.
  // SIF_DISABLENOSCROLL keeps an unneeded bar shown but disabled.
  const bool needed = s.nMax > s.nMin && (s.nPage == 0 || s.nPage <= static_cast<unsigned>(s.nMax - s.nMin));
  const bool show = needed || (Info->fMask & SIF_DISABLENOSCROLL) != 0;
  Window->Bars[Bar]->setEnabled(needed);
  Window->SyncBar(Bar);
  if (show != Window->BarShown[Bar]) ShowScrollBar(Window, Bar, show);
  return s.nPos;
}

bool GetScrollInfo(HWND Window, int Bar, SCROLLINFO* Info) {
  if (!IsLive(Window) || Info == nullptr || (Bar != SB_HORZ && Bar != SB_VERT)) return false;
  // All fields are copied whatever the mask, and the caller's fMask is kept.
  const unsigned mask = Info->fMask;
  *Info = Window->Info[Bar];
  Info->fMask = mask;
  return true;
}

int GetScrollPos(HWND Window, int Bar) {
  if (!IsLive(Window) || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
  return Window->Info[Bar].nPos;
}

// Goes through SetScrollInfo so the position is clamped and the bar resynced; returns the position
// before the call.
int SetScrollPos(HWND Window, int Bar, int Pos, bool Redraw) {
  if (!IsLive(Window) || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
  const int old = Window->Info[Bar].nPos;
  SCROLLINFO info;
  info.fMask = SIF_POS;
  info.nPos = Pos;
  SetScrollInfo(Window, Bar, &info, Redraw);
  return old;
}

// SB_BOTH affects both bars; the layout is redone only when a bar actually changes.
bool ShowScrollBar(HWND Window, int Bar, bool Show) {
  if (!IsLive(Window)) return false;
  bool changed = false;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (Bar != b && Bar != SB_BOTH) continue;
    changed = changed || Window->BarShown[b] != Show;
    Window->BarShown[b] = Show;
  }
  if (changed) Window->Layout();
  return true;
}

// All four scroll-bar metrics give the style's scroll bar extent; unknown indexes give 0.
int GetSystemMetrics(int Index) {
  EnsureWidgetApplication();
  switch (Index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVSCROLL:
      return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXSCREEN:
      return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() : 0;
    case SM_CYSCREEN:
      return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().height() : 0;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    default:
      return 0;
  }
}

// --- focus and coordinates ------------------------------------------------------------------

HWND SetFocus(HWND Window) {
  // The result is the previously focused window, also when Window is not live.
  HWND old = GetFocus();
  if (!IsLive(Window)) return old;
  QWidget* top = Window->Frame->window();
  if (top != nullptr && !top->isActiveWindow()) top->activateWindow();
  // Asked for first: the window that loses the focus may ask for it again as it hears of the loss,
  // and then its request is the last word.
  RequestedFocus() = Window->Client.data();
  Window->Client->setFocus(Qt::OtherFocusReason);
  return old;
}

HWND GetFocus() {
  QWidget* focus = QApplication::focusWidget();
  // A window manager activates a window some time after it was asked to; until then the focus
  // that was asked for counts, so a click that focuses its window is not lost.
  QWidget* requested = RequestedFocus();
  // A window whose native control takes its focus (a combo box's field) counts as focused.
  if (focus == nullptr && QApplication::activeWindow() == nullptr && requested != nullptr) {
    // The requested widget counts only while no widget has the focus and no window is active, and
    // only if its window's focus widget is it or lies inside it.
    QWidget* pending = requested->window()->focusWidget();
    if (pending != nullptr && (pending == requested || requested->isAncestorOf(pending))) focus = pending;
  }
  TWindow* window = focus != nullptr ? WindowOf(focus) : nullptr;
  return window != nullptr && IsLive(window) ? window : nullptr;
}

bool ClientToScreen(HWND Window, TPoint* P) {
  if (!IsLive(Window) || P == nullptr) return false;
  // Coordinates are relative to the client widget, not the frame.
  const QPoint global = Window->Client->mapToGlobal(QPoint(P->X, P->Y));
  *P = {global.x(), global.y()};
  return true;
}

bool ScreenToClient(HWND Window, TPoint* P) {
  if (!IsLive(Window) || P == nullptr) return false;
  const QPoint local = Window->Client->mapFromGlobal(QPoint(P->X, P->Y));
  *P = {local.x(), local.y()};
  return true;
}

bool GetCursorPos(TPoint* P) {
  if (P == nullptr) return false;
  EnsureWidgetApplication();
  // Reports the pointer inside the cursor clip, even if the system pointer lies outside it.
  const QPoint pos = ClampToClip(QCursor::pos());
  *P = {pos.x(), pos.y()};
  return true;
}

bool SetCursorPos(Integer X, Integer Y) {
  EnsureWidgetApplication();
  QCursor::setPos(ClampToClip(QPoint(X, Y)));
  return true;
}

// Null removes the clip; a new clip moves the pointer into it at once.
bool ClipCursor(const TRect* R) {
  if (R == nullptr) CursorClip().reset();
  else CursorClip() = *R;
  if (R != nullptr) {
    const QPoint pos = QCursor::pos();
    const QPoint clamped = ClampToClip(pos);
    if (clamped != pos) QCursor::setPos(clamped);
  }
  return true;
}

bool GetClipCursor(TRect* R) {
  if (R == nullptr) return false;
  *R = CursorClip() ? *CursorClip() : TRect{-32768, -32768, 32767, 32767};
  return true;
}

// DropMovesBefore stays at or above zero until the marker comes back through the frame's event
// handler, and MouseMessage drops moves meanwhile.
void DiscardPendingMouseMoves(HWND Window) {
  if (!IsLive(Window)) return;
  // Moves already queued arrive before the marker posted now; they are dropped on arrival.
  Window->DropMovesBefore = 0;
  QCoreApplication::postEvent(Window->Frame, new QEvent(StopDroppingMovesType), Qt::LowEventPriority);
}

// --- rectangles -----------------------------------------------------------------------------

bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Right and bottom edges are outside the rectangle.
bool PtInRect(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// An empty intersection is reported as the all-zero rectangle.
bool IntersectRect(TRect* Dest, const TRect& Src1, const TRect& Src2) {
  TRect r{std::max(Src1.Left, Src2.Left), std::max(Src1.Top, Src2.Top),
          std::min(Src1.Right, Src2.Right), std::min(Src1.Bottom, Src2.Bottom)};
  if (IsRectEmpty(r)) r = {};
  if (Dest != nullptr) *Dest = r;
  return !IsRectEmpty(r);
}

// Example: Src1 {0,0,100,50} and Src2 {60,-10,200,60} meet in {60,0,100,50}, which spans the full
// height and reaches the right side, so the result is {0,0,60,50}. A Src2 in the middle leaves
// Src1 unchanged.
bool SubtractRect(TRect* Dest, const TRect& Src1, const TRect& Src2) {
  if (Dest == nullptr) return false;
  TRect r = Src1;
  // Src1 shrinks only when Src2 covers it completely along one axis, and then only from a side
  // that Src2 reaches.
  TRect cut;
  if (IntersectRect(&cut, Src1, Src2)) {
    if (cut.Top == r.Top && cut.Bottom == r.Bottom) {
      if (cut.Left == r.Left) r.Left = cut.Right;
      else if (cut.Right == r.Right) r.Right = cut.Left;
    } else if (cut.Left == r.Left && cut.Right == r.Right) {
      if (cut.Top == r.Top) r.Top = cut.Bottom;
      else if (cut.Bottom == r.Bottom) r.Bottom = cut.Top;
    }
  }
  *Dest = r;
  return !IsRectEmpty(r);
}

namespace {
// Registered names with their numbers, in this process only.
std::map<std::string, unsigned>& ClipboardFormats() {
  static std::map<std::string, unsigned> formats;
  return formats;
}

// The clipboard names a registered format by a MIME type made of its name.
QString ClipboardMimeType(unsigned Format) {
  // Linear search by number; an unregistered number gives an empty type, on which setting does
  // nothing and availability is false. Hex-encoding the name keeps any name usable in a MIME type.
  for (const auto& [name, number] : ClipboardFormats())
    if (number == Format) return "application/x-plotwerk-" + QString::fromUtf8(QByteArray(name.data(), static_cast<qsizetype>(name.size())).toHex());
  return {};
}
}  // namespace

// An empty name gives 0; a name registered again keeps its number; new names count up from 0xC000
// in registration order (first 0xC000, second 0xC001).
unsigned RegisterClipboardFormat(const std::string& Name) {
  auto& formats = ClipboardFormats();
  if (Name.empty()) return 0;
  const auto [it, inserted] = formats.try_emplace(Name, 0xC000 + static_cast<unsigned>(formats.size()));
  return it->second;
}

void SetClipboardData(unsigned Format, const std::vector<Byte>& Data) {
  EnsureWidgetApplication();
  const QString type = ClipboardMimeType(Format);
  if (type.isEmpty()) return;
  // The clipboard takes ownership of the data and replaces its whole contents with this one
  // format.
  auto* data = new QMimeData();
  data->setData(type, QByteArray(reinterpret_cast<const char*>(Data.data()), static_cast<qsizetype>(Data.size())));
  QGuiApplication::clipboard()->setMimeData(data);
}

bool IsClipboardFormatAvailable(unsigned Format) {
  EnsureWidgetApplication();
  const QString type = ClipboardMimeType(Format);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return !type.isEmpty() && data != nullptr && data->hasFormat(type);
}

std::vector<Byte> GetClipboardData(unsigned Format) {
  // An unavailable format and empty data both give an empty vector.
  if (!IsClipboardFormatAvailable(Format)) return {};
  const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(ClipboardMimeType(Format));
  return std::vector<Byte>(bytes.begin(), bytes.end());
}

void ProcessPaintMessages() {
  EnsureWidgetApplication();
  // User input stays queued; posted events, such as paint events and messages from PostMessage,
  // are delivered.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QCoreApplication::sendPostedEvents();
}

void ProcessMessages() {
  EnsureWidgetApplication();
  // Pending insert notifications go first; posted events are flushed before and after the full
  // round, so events posted while it ran are delivered too.
  DeliverInsertNotifications();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
}
