/*
 * Drives a borderless 400 × 300 TScrollPaint on a real window handle. It covers scroll bar ranges,
 * positions and base ranges, WM_HSCROLL handling, form scaling, scrolling beside a fixed strip,
 * canvas binding during painting, a refused mouse key combination and resizing. Results are read
 * back through the bar objects and also through the window's own scroll info and client pixels.
 */
#include "surface/scroll_paint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/gdi.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input.h"

namespace {

// A scrolling paint control of 400 × 300 client pixels on a shown top-level window.
class ScrollPaintTest : public testing::Test {
protected:
  void SetUp() override {
    host = std::make_unique<TWinControl>(nullptr);
    host->SetBounds(0, 0, 600, 500);
    box = new TScrollPaint(host.get());
    box->SetBorderStyle(bsNone);
    box->SetBounds(0, 0, 400, 300);
    box->SetParent(host.get());
    // The handles must exist before the tests call GetScrollInfo, GetDC or SendMessage on
    // box->Handle().
    host->HandleNeeded();
  }
  void TearDown() override { host.reset(); }

  std::unique_ptr<TWinControl> host;
  TScrollPaint* box = nullptr;  // owned by host
};

TEST_F(ScrollPaintTest, RangeBeyondTheClientGivesAScrollableBar) {
  TpwScrollBar& bar = *box->HorzScrollBar();
  bar.SetRange(1000);
  EXPECT_FALSE(box->AutoRange());
  // MaxPosition is the range minus the client width: 1000 − 400 = 600. The window's page is one
  // more than the client width, and 900 below is clamped to 600.
  EXPECT_EQ(bar.MaxPosition(), 600);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  GetScrollInfo(box->Handle(), SB_HORZ, &info);
  EXPECT_EQ(info.nMax, 1000);
  EXPECT_EQ(info.nPage, 401u);
  EXPECT_NE(GetWindowLong(box->Handle(), GWL_STYLE) & WS_HSCROLL, 0u);

  bar.SetPosition(900);
  EXPECT_EQ(bar.Position(), 600);
  EXPECT_EQ(GetScrollPos(box->Handle(), SB_HORZ), 600);
  EXPECT_NE(box->ScrollState() & ssScrolledX, 0);
}

TEST_F(ScrollPaintTest, RangesFallBackToTheirBaseAtPositionZero) {
  TpwScrollBar& bar = *box->HorzScrollBar();
  bar.SetRange(1000);
  // The range becomes 1500 while BaseRange keeps the earlier 1000. That base comes back as soon as
  // the position returns to zero.
  box->SetRangesAndPositions({1500, 0}, {-100, 0});
  EXPECT_EQ(bar.Range(), 1500);
  EXPECT_EQ(bar.Position(), 100) << "a negative position is stored as its absolute value";
  EXPECT_EQ(bar.BaseRange(), 1000);
  bar.SetPosition(0);
  EXPECT_EQ(bar.Range(), 1000);

  bar.SetPosition(50);
  bar.SetRange(0);
  EXPECT_EQ(bar.Position(), 0) << "range 0 resets the position";
  bar.SetRange(-5);
  EXPECT_EQ(bar.Range(), 0);
}

TEST_F(ScrollPaintTest, AScrolledBarStillNeedsToShowUntilItIsBackAtZero) {
  TpwScrollBar& bar = *box->HorzScrollBar();
  // Only the non-zero position keeps the bar needed here.
  box->SetRangesAndPositions({300, 0}, {50, 0});  // fits into 400 pixels
  EXPECT_TRUE(bar.NeedsScrollBar());
  box->SetRangesAndPositions({300, 0}, {0, 0});
  EXPECT_FALSE(bar.NeedsScrollBar());
}

TEST_F(ScrollPaintTest, ThumbTrackingFollowsOnlyWhenAskedTo) {
  TpwScrollBar& bar = *box->HorzScrollBar();
  bar.SetRange(1000);
  // Without tracking, a thumb drag moves nothing until the thumb is released with
  // SB_THUMBPOSITION.
  SendMessage(box->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 200), 0);
  EXPECT_EQ(bar.Position(), 0);
  SendMessage(box->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 200), 0);
  EXPECT_EQ(bar.Position(), 200);
  bar.SetTracking(true);
  SendMessage(box->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), 0);
  EXPECT_EQ(bar.Position(), 300);

  struct Row {
    int code;
    Integer expected;
  };
  // Traced from 300, a line step is 8 pixels and a page step is the 400-pixel client width,
  // clamped to 0..600: 300 → 308 → 300 → 600 → 200. Top and bottom jump to 0 and MaxPosition, and
  // SB_ENDSCROLL leaves the position alone.
  const Row rows[] = {{SB_LINEDOWN, 308}, {SB_LINEUP, 300}, {SB_PAGEDOWN, 600},
                      {SB_PAGEUP, 200},   {SB_TOP, 0},      {SB_BOTTOM, 600},
                      {SB_ENDSCROLL, 600}};
  for (const Row& row : rows) {
    SendMessage(box->Handle(), WM_HSCROLL, MAKEWPARAM(row.code, 0), 0);
    EXPECT_EQ(bar.Position(), row.expected) << row.code;
  }
}

TEST_F(ScrollPaintTest, FormScalingScalesExplicitRangesAndResetsPositions) {
  box->HorzScrollBar()->SetRange(800);
  box->HorzScrollBar()->SetPosition(100);
  // Scaling by 120/96 turns range 800 into 1000 and the 400-pixel width into 500, and drops the
  // position back to 0.
  box->ChangeScale(120, 96);
  EXPECT_EQ(box->HorzScrollBar()->Range(), 1000);
  EXPECT_EQ(box->HorzScrollBar()->Position(), 0);
  EXPECT_FALSE(box->HorzScrollBar()->Scaled());
  EXPECT_EQ(box->Width(), 500);
}

TEST_F(ScrollPaintTest, FixedStripCoveringTheFullHeightStaysWhileScrolling) {
  // Paint a marker column inside and outside a 20-pixel strip at the left.
  {
    // The markers are drawn straight onto the window at x = 5, inside the strip, and at x = 100,
    // outside it. ScrollBy(-10, 0) must move only the outer one, to x = 90.
    HDC dc = GetDC(box->Handle());
    HBRUSH red = CreateSolidBrush(0x0000FF);
    FillRect(dc, {5, 0, 7, 300}, red);
    FillRect(dc, {100, 0, 102, 300}, red);
    DeleteObject(red);
    ReleaseDC(box->Handle(), dc);
  }
  box->SetFixedRectH({0, 0, 20, 300});  // the canvas maps 1:1 here
  ASSERT_TRUE(box->FixedRectH());
  box->ScrollBy(-10, 0);
  EXPECT_EQ(GetClientPixel(box->Handle(), 5, 150), 0x0000FFu) << "the strip stays";
  EXPECT_EQ(GetClientPixel(box->Handle(), 90, 150), 0x0000FFu) << "the rest moves";

  // A strip that covers only part of the height leaves the scroll rectangle whole.
  box->SetFixedRectH({0, 0, 20, 100});
  // With a partial strip the whole client scrolls at y = 150, so the marker at 5 leaves the view
  // and the one at 90 comes to 80.
  box->ScrollBy(-10, 0);
  EXPECT_NE(GetClientPixel(box->Handle(), 5, 150), 0x0000FFu);
  EXPECT_EQ(GetClientPixel(box->Handle(), 80, 150), 0x0000FFu);
}

// A strip given with its corners reversed (as on flipped axes) stays all the same; once removed,
// it scrolls with the rest.
TEST_F(ScrollPaintTest, FixedStripGivenReversedStaysAndRemovedScrolls) {
  {
    HDC dc = GetDC(box->Handle());
    HBRUSH red = CreateSolidBrush(0x0000FF);
    FillRect(dc, {5, 0, 6, 300}, red);
    DeleteObject(red);
    ReleaseDC(box->Handle(), dc);
  }
  // The reversed corners still span 0..20 × 0..300, so a one-pixel scroll leaves the one-pixel
  // marker at x = 5 in place.
  box->SetFixedRectH({20, 300, 0, 0});
  box->ScrollBy(-1, 0);
  EXPECT_EQ(GetClientPixel(box->Handle(), 5, 150), 0x0000FFu) << "the strip stays";
  box->RemoveFixedRectH();
  EXPECT_FALSE(box->FixedRectH());
  box->ScrollBy(-1, 0);
  EXPECT_EQ(GetClientPixel(box->Handle(), 4, 150), 0x0000FFu) << "the strip moves";
  EXPECT_NE(GetClientPixel(box->Handle(), 5, 150), 0x0000FFu);
}

// The override records whether the canvas had a device context while PaintContents ran. It also
// fills the top-left 10 × 10 pixels with lime, so the paint can be read back from the window.
class PaintingBox : public TScrollPaint {
public:
  using TScrollPaint::TScrollPaint;
  bool handleDuringPaint = false;

protected:
  void PaintContents() override {
    handleDuringPaint = Canvas()->HandleAllocated();
    Canvas()->Brush()->SetColor(clLime);
    Canvas()->FillRect({0, 0, 10, 10});
  }
};

TEST_F(ScrollPaintTest, PaintWindowBindsTheCanvasForPaintContents) {
  auto* painting = new PaintingBox(host.get());
  painting->SetBorderStyle(bsNone);
  painting->SetBounds(0, 0, 50, 50);
  painting->SetParent(host.get());
  // UpdateWindow paints the invalidated window at once, so the flag and the pixel are set before
  // the checks.
  InvalidateRect(painting->Handle(), nullptr, true);
  UpdateWindow(painting->Handle());
  EXPECT_TRUE(painting->handleDuringPaint);
  EXPECT_EQ(GetClientPixel(painting->Handle(), 5, 5), 0x00FF00u);
  EXPECT_FALSE(painting->Canvas()->HandleAllocated()) << "unbound after the paint";
}

// Collects each message text and answers mrOk without showing a dialog, so presses can be checked
// for the messages they raise.
struct ScriptedDialogs : TDialogService {
  std::vector<std::string> messages;
  TModalResult MessageDlg(const std::string& Msg, TMsgDlgType, TMsgDlgButtons, Integer) override {
    messages.push_back(Msg);
    return mrOk;
  }
};

TEST_F(ScrollPaintTest, ShiftCtrlAltRightClickIsRefusedWithAMessage) {
  ScriptedDialogs dialogs;
  // SetDialogService returns the service it replaces, and that service is put back before the
  // checks.
  TDialogService* previous = SetDialogService(&dialogs);
  std::vector<TMouseButton> downs;
  box->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, Integer, Integer) { downs.push_back(b); };
  // Only the first press also holds Alt; the second, with Shift and Ctrl alone, must add no
  // message.
  InjectMousePress(box->Handle(), TInjectedButton::Right, {10, 10}, MK_SHIFT | MK_CONTROL | MK_ALT);
  InjectMousePress(box->Handle(), TInjectedButton::Right, {10, 10}, MK_SHIFT | MK_CONTROL);
  SetDialogService(previous);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Tastenkombination nicht möglich!"});
  EXPECT_EQ(downs, (std::vector<TMouseButton>{mbRight, mbRight})) << "the press goes on afterwards";
}

TEST_F(ScrollPaintTest, SizeChangesRecomputeRangesAndFireOnResize) {
  int resized = 0;
  box->OnResize = [&](TObject* sender) {
    EXPECT_EQ(sender, box);
    ++resized;
  };
  box->HorzScrollBar()->SetRange(1000);
  // Widening the box to 500 pixels recomputes MaxPosition as 1000 − 500, and SizeNesting is back
  // at 0 once the size change is done.
  box->SetBounds(0, 0, 500, 300);
  EXPECT_GE(resized, 1);
  EXPECT_EQ(box->HorzScrollBar()->MaxPosition(), 500);
  EXPECT_EQ(box->SizeNesting(), 0);
}

}  // namespace
