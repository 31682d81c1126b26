/*
 * Checks the window layer that gives Win32-style windows on Qt: mouse message order, painting and
 * invalidation, drawing through device contexts outside WM_PAINT, scrolling, scroll bars, cursor
 * clipping, rectangle helpers, and how controls turn messages into events. TestWindow creates and
 * shows a top-level window whose procedure logs each message and fills its client area with
 * paintColor. The log is cleared after setup, so each test sees only its own messages. Tests
 * inject input or drawing into a window's handle, let ProcessMessages deliver what is queued, and
 * read pixels back with GetClientPixel.
 */
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <vector>

#include "platform/graphics/gdi.h"
#include "platform/ui/controls.h"
#include "platform/ui/input.h"
#include "platform/ui/private/qt_window.h"

namespace {

// COLORREF keeps red in the low byte and blue in the high byte, so Red is 0x0000FF and Blue is
// 0xFF0000.
constexpr COLORREF White = 0xFFFFFF;
constexpr COLORREF Red = 0x0000FF;
constexpr COLORREF Blue = 0xFF0000;

// A shown top-level window whose procedure records messages and paints with a colour.
struct TestWindow {
  std::vector<unsigned> messages;
  COLORREF paintColor = White;
  bool paintEverything = true;
  HWND handle = nullptr;

  explicit TestWindow(LongWord classStyle = CS_DBLCLKS, TRect bounds = {0, 0, 200, 100}) {
    // Every message except WM_PAINT goes to DefWindowProc, with its result stored in m.
    handle = CreateWindowEx(nullptr, 0, classStyle, bounds, [this](TMessage& m) {
      messages.push_back(m.Msg);
      if (m.Msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle, &ps);
        TRect client;
        GetClientRect(handle, &client);
        // The brush is made from paintColor at paint time, so setting paintColor before an
        // invalidation decides the colour of the next paint.
        HBRUSH brush = CreateSolidBrush(paintColor);
        // Fills the whole client area: only the invalid part may change.
        FillRect(dc, client, brush);
        DeleteObject(brush);
        EndPaint(handle, &ps);
        return;
      }
      m.Result = DefWindowProc(handle, m);
    });
    // Showing brings the first paint and other setup messages; processing them before clearing the
    // log keeps them out of the tests.
    ShowWindow(handle, true);
    ProcessMessages();
    messages.clear();
  }
  ~TestWindow() { DestroyWindow(handle); }

  std::vector<unsigned> Mouse() const {
    std::vector<unsigned> mouse;
    // Win32 numbers the button messages contiguously from WM_LBUTTONDOWN to WM_MBUTTONDBLCLK, so
    // this keeps presses, releases and double clicks of all three buttons.
    for (unsigned m : messages)
      if (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK) mouse.push_back(m);
    return mouse;
  }
};

TEST(Window, DoubleClickArrivesInThePlatformOrder) {
  TestWindow window;
  // Press, release, double click, release: a class with CS_DBLCLKS must see the third event as
  // WM_LBUTTONDBLCLK.
  InjectMousePress(window.handle, TInjectedButton::Left, {10, 10});
  InjectMouseRelease(window.handle, TInjectedButton::Left, {10, 10});
  InjectMouseDoubleClick(window.handle, TInjectedButton::Left, {10, 10});
  InjectMouseRelease(window.handle, TInjectedButton::Left, {10, 10});
  EXPECT_EQ(window.Mouse(), (std::vector<unsigned>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                                   WM_LBUTTONUP}));

  // Class style 0 lacks CS_DBLCLKS.
  TestWindow plain(0);
  InjectMousePress(plain.handle, TInjectedButton::Right, {10, 10});
  InjectMouseRelease(plain.handle, TInjectedButton::Right, {10, 10});
  InjectMouseDoubleClick(plain.handle, TInjectedButton::Right, {10, 10});
  InjectMouseRelease(plain.handle, TInjectedButton::Right, {10, 10});
  EXPECT_EQ(plain.Mouse(), (std::vector<unsigned>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDOWN,
                                                  WM_RBUTTONUP}))
      << "a class without double clicks sees a second press";
}

TEST(Window, ASentMoveIsOneMoveAndASentPressNone) {
  TestWindow window;
  auto moves = [&] { return std::count(window.messages.begin(), window.messages.end(), WM_MOUSEMOVE); };
  // Sent without waiting in between, then with the queue emptied after each.
  InjectMouseMove(window.handle, {20, 20});
  InjectMouseMove(window.handle, {30, 25});
  ProcessMessages();
  EXPECT_EQ(moves(), 2);
  InjectMouseMove(window.handle, {40, 30});
  ProcessMessages();
  InjectMouseMove(window.handle, {40, 30});
  ProcessMessages();
  EXPECT_EQ(moves(), 4) << "a move to the same place is still a move";
  // A press and release at a new point must add no WM_MOUSEMOVE.
  InjectMousePress(window.handle, TInjectedButton::Left, {60, 40});
  InjectMouseRelease(window.handle, TInjectedButton::Left, {60, 40});
  ProcessMessages();
  EXPECT_EQ(moves(), 4) << "a press elsewhere brings no move of its own";
}

TEST(Window, PaintingTouchesOnlyTheInvalidatedRegion) {
  TestWindow window;
  window.paintColor = Red;
  const TRect dirty{20, 10, 40, 30};
  // InvalidateRect only marks the area; the paint runs when the queue is processed.
  InvalidateRect(window.handle, &dirty, true);
  EXPECT_EQ(GetClientPixel(window.handle, 25, 15), White) << "nothing paints before the message";
  ProcessMessages();
  // The procedure fills the whole client red, but only the dirty rectangle, without its right and
  // bottom edges, changes: (39, 29) turns red, while (40, 29) and (19, 10) stay white.
  EXPECT_EQ(GetClientPixel(window.handle, 20, 10), Red);
  EXPECT_EQ(GetClientPixel(window.handle, 39, 29), Red);
  EXPECT_EQ(GetClientPixel(window.handle, 40, 29), White);
  EXPECT_EQ(GetClientPixel(window.handle, 19, 10), White);
  EXPECT_EQ(GetClientPixel(window.handle, 100, 50), White);

  window.paintColor = Blue;
  // Invalidates the whole window; UpdateWindow sends the paint at once and leaves no update area
  // pending.
  InvalidateRect(window.handle, nullptr, false);
  UpdateWindow(window.handle);
  EXPECT_EQ(GetClientPixel(window.handle, 100, 50), Blue) << "UpdateWindow paints at once";
  TRect pending;
  EXPECT_FALSE(GetUpdateRect(window.handle, &pending, false));
}

TEST(Window, AreasInvalidatedWhilePaintingGetAPaintOfTheirOwn) {
  // A paint that changes the window's size (scroll bars appearing, say) invalidates it again.
  int paints = 0;
  HWND handle = nullptr;
  handle = CreateWindowEx(nullptr, 0, 0, {0, 0, 100, 60}, [&](TMessage& m) {
    if (m.Msg != WM_PAINT) {
      m.Result = DefWindowProc(handle, m);
      return;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(handle, &ps);
    // The first paint uses red and invalidates the whole window before EndPaint; that area must
    // bring a second paint, in blue.
    HBRUSH brush = CreateSolidBrush(++paints == 1 ? Red : Blue);
    FillRect(dc, {0, 0, 100, 60}, brush);
    DeleteObject(brush);
    if (paints == 1) InvalidateRect(handle, nullptr, true);
    EndPaint(handle, &ps);
  });
  ShowWindow(handle, true);
  // Two turns of the loop, so the area invalidated during the first paint can be painted on the
  // next turn.
  ProcessMessages();
  ProcessMessages();
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(GetClientPixel(handle, 50, 30), Blue) << "painted again, not only erased";
  DestroyWindow(handle);
}

TEST(Window, NotXorDrawingOutsideThePaintMessageTogglesPixels) {
  TestWindow window;
  auto drawLine = [&] {
    HDC dc = GetDC(window.handle);
    SetROP2(dc, R2_NOTXORPEN);
    // Colour 0 is black. Under R2_NOTXORPEN the result is NOT(pen XOR destination): black on white
    // gives NOT 0xFFFFFF = 0, and black again on black gives white.
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 10, 20, nullptr);
    LineTo(dc, 60, 20);
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(window.handle, dc);
  };
  drawLine();
  EXPECT_EQ(GetClientPixel(window.handle, 30, 20), 0u) << "reaches the backing image";
  // The line from (10, 20) to (60, 20) covers y 20 only, so the pixel below stays white.
  EXPECT_EQ(GetClientPixel(window.handle, 30, 21), White);
  drawLine();
  EXPECT_EQ(GetClientPixel(window.handle, 30, 20), White) << "a second outline removes the first";
}

// What a window context draws reaches the screen at the next turn of the loop, and only the
// part it drew is copied there again: a drag that redraws a few outlines must not copy the
// whole window for each mouse step.
TEST(Window, DrawingOutsideThePaintMessageIsShownWhereItDrewAndOnlyThere) {
  TestWindow window;
  struct PaintRecorder : QObject {
    QRegion shown;
    bool eventFilter(QObject*, QEvent* Event) override {
      if (Event->type() == QEvent::Paint) shown |= static_cast<QPaintEvent*>(Event)->region();
      return false;
    }
  } recorder;
  // The first showing copies the whole window once.
  ReleaseDC(window.handle, GetDC(window.handle));
  ProcessMessages();
  // Client is the Qt widget whose paint events carry the region copied to the screen.
  window.handle->Client->installEventFilter(&recorder);
  HDC dc = GetDC(window.handle);
  SetROP2(dc, R2_NOTXORPEN);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 10, 20, nullptr);
  LineTo(dc, 60, 20);
  Ellipse(dc, 100, 30, 120, 50);
  SelectObject(dc, old);
  DeleteObject(pen);
  ReleaseDC(window.handle, dc);
  ProcessMessages();
  // The line's ends and the ellipse's left and right edges must lie in the copied region, and the
  // far corner must not.
  for (const QPoint p : {QPoint(10, 20), QPoint(59, 20), QPoint(100, 40), QPoint(119, 40)})
    EXPECT_TRUE(recorder.shown.contains(p)) << p.x() << ", " << p.y();
  EXPECT_FALSE(recorder.shown.contains(QPoint(180, 90)));
  // The bounding box of the copied region must cover less than half of the 200 by 100 window.
  EXPECT_LT(recorder.shown.boundingRect().width() * recorder.shown.boundingRect().height(), 200 * 100 / 2);
}

TEST(Window, ScrollWindowMovesPixelsInsideTheScrollRectOnly) {
  TestWindow window(CS_DBLCLKS, {0, 0, 100, 60});
  HDC dc = GetDC(window.handle);
  HBRUSH red = CreateSolidBrush(Red);
  const TRect column{50, 0, 52, 60};
  // Red columns at x 50–51 and x 5–6, over the full height.
  FillRect(dc, column, red);
  const TRect fixedColumn{5, 0, 7, 60};
  FillRect(dc, fixedColumn, red);
  DeleteObject(red);
  ReleaseDC(window.handle, dc);

  // The left 20 pixels are a fixed strip (a ruler): the scroll rectangle leaves them out.
  const TRect scroll{20, 0, 100, 60};
  // Moving left by 10 inside {20, 0, 100, 60} puts column 50 at 40 and leaves the column at 5,
  // which is outside the rectangle. The strip x 90–99 that the move uncovered is left to be
  // painted.
  ScrollWindow(window.handle, -10, 0, &scroll, nullptr);
  EXPECT_EQ(GetClientPixel(window.handle, 40, 30), Red) << "moved left by 10";
  EXPECT_EQ(GetClientPixel(window.handle, 50, 30), White);
  EXPECT_EQ(GetClientPixel(window.handle, 5, 30), Red) << "the fixed strip stays";
  TRect uncovered;
  ASSERT_TRUE(GetUpdateRect(window.handle, &uncovered, false));
  EXPECT_EQ(uncovered, (TRect{90, 0, 100, 60}));
}

// A context keeps its painter open between calls; whatever else changes the backing pixels
// (scrolling, a paint through another context, a new size) must still find them.
TEST(Window, PixelsOfAContextStillHeldMoveWithScrollingAndResizing) {
  TestWindow window(CS_DBLCLKS, {0, 0, 100, 60});
  window.paintColor = Blue;
  // This context stays held across the scroll, the paint and the resize below.
  HDC dc = GetDC(window.handle);
  HBRUSH red = CreateSolidBrush(Red);
  FillRect(dc, {50, 0, 52, 60}, red);
  // With no scroll rectangle the whole client moves.
  ScrollWindow(window.handle, -10, 0, nullptr, nullptr);
  EXPECT_EQ(GetClientPixel(window.handle, 40, 30), Red) << "moved left by 10";
  EXPECT_EQ(GetClientPixel(window.handle, 50, 30), White);

  InvalidateRect(window.handle, nullptr, false);
  UpdateWindow(window.handle);
  EXPECT_EQ(GetClientPixel(window.handle, 40, 30), Blue) << "the paint's own context painted";
  FillRect(dc, {10, 10, 12, 12}, red);
  EXPECT_EQ(GetClientPixel(window.handle, 11, 11), Red) << "the held context draws again after the paint";

  // Pixels drawn through the held context before and after the resize must both survive the new
  // size.
  MoveWindow(window.handle, {0, 0, 120, 70});
  FillRect(dc, {20, 20, 22, 22}, red);
  EXPECT_EQ(GetClientPixel(window.handle, 11, 11), Red) << "kept through the new size";
  EXPECT_EQ(GetClientPixel(window.handle, 21, 21), Red);
  DeleteObject(red);
  ReleaseDC(window.handle, dc);
}

TEST(Window, ScrollBarsShowWhileTheRangeExceedsThePageAndShrinkTheClient) {
  TestWindow window(CS_DBLCLKS, {0, 0, 300, 200});
  // The height of a horizontal scroll bar, which is what the client loses when the bar shows.
  const int extent = GetSystemMetrics(SM_CYHSCROLL);
  ASSERT_GT(extent, 0);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  info.nMax = 1000;
  info.nPage = 401;
  info.nPos = 900;
  // The range 0–1000 has 1001 units and a page of 401, so the last full page starts at 1000 − 401
  // + 1 = 600, and position 900 is clamped to it.
  EXPECT_EQ(SetScrollInfo(window.handle, SB_HORZ, &info, true), 600) << "the last full page";
  EXPECT_NE(GetWindowLong(window.handle, GWL_STYLE) & WS_HSCROLL, 0u);
  TRect client;
  GetClientRect(window.handle, &client);
  EXPECT_EQ(client, (TRect{0, 0, 300, 200 - extent}));
  // The shrinking client sends WM_SIZE as the last message.
  EXPECT_EQ(window.messages.back(), WM_SIZE);
  EXPECT_EQ(GetScrollPos(window.handle, SB_HORZ), 600);

  // The range 0–400 has 401 units, no more than the page, so the bar hides, the client gets its
  // full height back and the position returns to 0.
  info.nMax = 400;  // the page now covers the whole range
  SetScrollInfo(window.handle, SB_HORZ, &info, true);
  EXPECT_EQ(GetWindowLong(window.handle, GWL_STYLE) & WS_HSCROLL, 0u);
  GetClientRect(window.handle, &client);
  EXPECT_EQ(client, (TRect{0, 0, 300, 200}));
  EXPECT_EQ(GetScrollPos(window.handle, SB_HORZ), 0);
}

TEST(Window, ClickingAWindowsScrollBarKeepsTheFocusInThatWindow) {
  TWinControl form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* child = new TWinControl(nullptr);
  child->SetBounds(10, 10, 200, 150);
  child->SetParent(&form);
  form.HandleNeeded();
  ProcessMessages();
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  info.nMax = 1000;
  info.nPage = 100;
  // A range of 0–1000 with a page of 100 makes the child show a vertical bar.
  SetScrollInfo(child->Handle(), SB_VERT, &info, true);
  child->SetFocus();
  ProcessMessages();
  ASSERT_TRUE(child->Focused());

  // The scroll bars live in the frame widget around the client, which may also hold hidden ones,
  // so the visible bar is taken.
  QWidget* frame = ClientWidget(child->Handle())->parentWidget();
  QScrollBar* bar = nullptr;
  for (QScrollBar* candidate : frame->findChildren<QScrollBar*>())
    if (candidate->isVisible()) bar = candidate;
  ASSERT_NE(bar, nullptr);
  // Clicks near the bottom end of the bar.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 5));
  ProcessMessages();
  EXPECT_EQ(GetFocus(), child->Handle()) << "not handed on to the parent window";
  // The expected 0 shows that the click only sends a scroll request; the bar moves only when the
  // window procedure sets its position.
  EXPECT_EQ(GetScrollPos(child->Handle(), SB_VERT), 0) << "the window procedure alone moves the bar";
  delete child;
}

TEST(Window, CursorClippingConfinesTheReportedPosition) {
  const TRect clip{100, 100, 200, 150};
  ClipCursor(&clip);
  SetCursorPos(500, 20);
  TPoint p;
  GetCursorPos(&p);
  // The clip rectangle excludes its right and bottom edges, so (500, 20) is clamped to x 199 and y
  // 100.
  EXPECT_EQ(p, (TPoint{199, 100}));
  ClipCursor(nullptr);
  SetCursorPos(500, 20);
  GetCursorPos(&p);
  EXPECT_EQ(p, (TPoint{500, 20}));
}

TEST(Window, RectangleHelpers) {
  TRect r;
  // The cut removes part only when the second rectangle spans a full side of the first: x −5..20
  // with y −5..60 covers the left strip, leaving {20, 0, 100, 50}.
  EXPECT_TRUE(SubtractRect(&r, {0, 0, 100, 50}, {-5, -5, 20, 60}));
  EXPECT_EQ(r, (TRect{20, 0, 100, 50}));
  SubtractRect(&r, {0, 0, 100, 50}, {-5, 10, 20, 60});
  EXPECT_EQ(r, (TRect{0, 0, 100, 50})) << "partial cover leaves the rectangle";
  SubtractRect(&r, {0, 0, 100, 50}, {40, -5, 60, 60});
  EXPECT_EQ(r, (TRect{0, 0, 100, 50})) << "a cut through the middle leaves it too";
  // The same name gives the same format and different names give different ones, with registered
  // formats starting at 0xC000 as in Win32.
  EXPECT_EQ(RegisterClipboardFormat("0Form2_pwDrawbox1"), RegisterClipboardFormat("0Form2_pwDrawbox1"));
  EXPECT_NE(RegisterClipboardFormat("a"), RegisterClipboardFormat("b"));
  EXPECT_GE(RegisterClipboardFormat("a"), 0xC000u);
}

// A control that logs its mouse events with their shift states.
class LoggingControl : public TWinControl {
public:
  using TWinControl::TWinControl;
  std::vector<std::string> log;

protected:
  void MouseDown(TMouseButton b, TShiftState s, Integer, Integer) override {
    // Logs down, then L or R, then 2 when the shift state carries ssDouble.
    log.push_back(std::string("down") + (b == mbLeft ? "L" : "R") + (s.Contains(ssDouble) ? "2" : ""));
  }
  void MouseUp(TMouseButton b, TShiftState, Integer, Integer) override {
    log.push_back(std::string("up") + (b == mbLeft ? "L" : "R"));
  }
  void Click() override { log.push_back("click"); }
  void DblClick() override { log.push_back("dblclick"); }
  void KeyDown(Word& Key, TShiftState) override { log.push_back("key" + std::to_string(Key)); }
  void CNKeyDown(TMessage& m) override {
    // Answered here so that Tab reaches KeyDown instead of moving the focus.
    m.Result = 0;
  }
};

TEST(Controls, MouseMessagesBecomeEventsInTheirOrder) {
  LoggingControl control(nullptr);
  control.SetBounds(0, 0, 100, 100);
  HWND handle = control.Handle();
  ProcessMessages();
  InjectMousePress(handle, TInjectedButton::Left, {5, 5});
  InjectMouseRelease(handle, TInjectedButton::Left, {5, 5});
  InjectMouseDoubleClick(handle, TInjectedButton::Left, {5, 5});
  InjectMouseRelease(handle, TInjectedButton::Left, {5, 5});
  InjectKey(handle, VK_TAB, true);
  // Click comes between the first press and its release, and dblclick comes before the second
  // press, which carries ssDouble; VK_TAB is 9, so the key logs as key9.
  EXPECT_EQ(control.log, (std::vector<std::string>{"downL", "click", "upL", "dblclick", "downL2",
                                                   "upL", "key9"}));
}

}  // namespace
