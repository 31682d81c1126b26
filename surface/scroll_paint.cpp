/*
 * Keeps a range and position for each of the window's two scroll bars and turns bar messages into
 * pixel scrolling. A WM_HSCROLL or WM_VSCROLL message goes through ScrollMessageFor to the bar's
 * ScrollMessage, which calls SetPosition. SetPosition clamps the value to FMaxPosition, moves the
 * client pixels with ScrollBy by the difference, and syncs the window's thumb. UpdateScrollBars
 * picks which bar to measure first, then has UpdateBar compute each bar's FMaxPosition and push it
 * to the window. The ssUpdatingBars bit stops this from re-entering through the WM_SIZE that
 * showing or hiding a bar causes. TScrollBx adds a border and a resize event, and TScrollPaint
 * paints through its own canvas and stores the fixed strips in client pixels.
 */
#include "surface/scroll_paint.h"

#include <algorithm>
#include <cstdlib>

#include "platform/graphics/gdi.h"
#include "platform/ui/dialogs.h"

namespace {

// MulDiv of the platform: the rounded product over the divisor.
Integer MulDiv(Integer Number, Integer Numerator, Integer Denominator) {
  if (Denominator == 0) return -1;
  const Int64 product = Int64{Number} * Numerator;
  const Int64 half = std::abs(Int64{Denominator}) / 2;
  // When product and divisor have the same sign, half the divisor is added away from zero before
  // the truncating division: 5*3/2 gives 15+1=16, then 8.
  const Int64 adjusted = (product >= 0) == (Denominator > 0) ? product + (product >= 0 ? half : -half)
                                                             : product - (product >= 0 ? half : -half);
  return static_cast<Integer>(adjusted / Denominator);
}

int BarOf(TScrollBarKind Kind) { return Kind == sbHorizontal ? SB_HORZ : SB_VERT; }

}  // namespace

// --- TpwScrollBar ---------------------------------------------------------------------------

TpwScrollBar::TpwScrollBar(TScrollWinControl* AControl, TScrollBarKind AKind)
    : FControl(AControl), FKind(AKind) {}

void TpwScrollBar::SetPosition(Integer Value) {
  // While the component is being read, the position is stored as given, without clamping or
  // scrolling.
  if (FControl->ComponentState().Contains(csReading)) {
    FPosition = Value;
  } else {
    // A maximum of 200 turns 250 into 200, and any negative value into 0; a bar with no scroll
    // room only takes 0.
    Value = std::clamp(Value, 0, std::max(FMaxPosition, 0));
    if (Value != FPosition) {
      const Integer old = FPosition;
      FPosition = Value;
      // The pixels move against the position: going from 0 to 30 scrolls the content by -30, up or
      // left.
      if (FKind == sbHorizontal) FControl->ScrollBy(old - Value, 0);
      else FControl->ScrollBy(0, old - Value);
    }
    // The window's thumb is written only when it differs and a window exists.
    if (FControl->HandleAllocated() && GetScrollPos(FControl->Handle(), BarOf(FKind)) != FPosition)
      SetScrollPos(FControl->Handle(), BarOf(FKind), FPosition, true);
  }
  // Back at the start, the range shrinks to what was last set through the property; growth made
  // for scrolling beyond it is given up.
  if (FPosition == 0) FRange = FBaseRange;
}

void TpwScrollBar::SetRange(Integer Value) {
  // A range set through the property ends automatic ranging and marks the bar as scaled, so
  // ScaleScrollBars rescales it later.
  FControl->SetAutoRange(false);
  FScaled = true;
  DoSetRange(Value);
}

void TpwScrollBar::DoSetRange(Integer Value) {
  if (Value > 0) {
    FRange = Value;
  } else {
    // A range of zero or less also puts the position back to 0.
    FRange = 0;
    FPosition = 0;
  }
  // The base range is what SetPosition falls back to once the bar returns to 0.
  FBaseRange = FRange;
  FControl->UpdateScrollBars();
}

void TpwScrollBar::SetVisible(bool Value) {
  FVisible = Value;
  FControl->UpdateScrollRange();
}

bool TpwScrollBar::IsRangeStored() const { return !FControl->AutoRange(); }

void TpwScrollBar::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TpwScrollBar*>(Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Visibility comes first and range second, so that, where the window exists, the position is
  // clamped against the maximum the new range gives.
  SetVisible(source->FVisible);
  SetRange(source->FRange);
  SetPosition(source->FPosition);
  FIncrement = source->FIncrement;
}

void TpwScrollBar::Clear() {
  FRange = 0;
  FPosition = 0;
}

Integer TpwScrollBar::ControlSize(bool ControlSB, bool AssumeSB) const {
  const LongWord style = FControl->HandleAllocated() ? GetWindowLong(FControl->Handle(), GWL_STYLE) : 0;
  const Integer border = (style & (WS_BORDER | WS_THICKFRAME)) != 0 ? 1 : 0;
  const bool vertical = FKind == sbVertical;
  const bool otherShown = (style & (vertical ? WS_HSCROLL : WS_VSCROLL)) != 0;
  const Integer metric = GetSystemMetrics(vertical ? SM_CXHSCROLL : SM_CYVSCROLL);
  Integer adjustment = 0;
  // With ControlSB the client size is taken as it is. Otherwise the other bar's width is
  // subtracted when it is assumed but not shown, or added back when it is shown but not assumed.
  // For example, height 300, metric 17 and border 1, with the bar assumed and absent, gives 284.
  if (!ControlSB) {
    if (AssumeSB && !otherShown) adjustment = -(metric - border);
    else if (!AssumeSB && otherShown) adjustment = metric - border;
  }
  return (vertical ? FControl->ClientHeight() : FControl->ClientWidth()) + adjustment;
}

bool TpwScrollBar::NeedsScrollBar() const {
  // An empty range never needs a bar.
  if (FRange <= 0) return false;
  // A bar stays while it is scrolled away from the start, even if everything would fit.
  return ControlSize(false, false) < FRange || FPosition > 0;
}

void TpwScrollBar::ScrollMessage(const TMessage& Message) {
  const int code = LOWORD(Message.WParam);
  // The thumb position is read from the high word as a signed 16-bit value.
  const Integer thumb = static_cast<SmallInt>(HIWORD(Message.WParam));
  switch (code) {
    case SB_LINEUP: SetPosition(FPosition - FIncrement); break;
    case SB_LINEDOWN: SetPosition(FPosition + FIncrement); break;
    // A page is the bar's own client extent, with no adjustment for the other bar.
    case SB_PAGEUP: SetPosition(FPosition - ControlSize(true, false)); break;
    case SB_PAGEDOWN: SetPosition(FPosition + ControlSize(true, false)); break;
    case SB_THUMBPOSITION: SetPosition(thumb); break;
    // Without Tracking, dragging the thumb scrolls only on release, through SB_THUMBPOSITION.
    case SB_THUMBTRACK:
      if (FTracking) SetPosition(thumb);
      break;
    case SB_TOP: SetPosition(0); break;
    case SB_BOTTOM: SetPosition(FMaxPosition); break;
    default: break;
  }
}

void TpwScrollBar::UpdateBar(bool ControlSB, bool AssumeSB) {
  const Integer size = ControlSize(ControlSB, AssumeSB);
  FMaxPosition = 0;
  // An invisible bar keeps a maximum of 0, so SetPosition holds it at 0.
  if (FVisible) FMaxPosition = std::max(FRange - size, 0);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  info.nMin = 0;
  // With nMax 0 the page is larger than the range, so the platform hides the bar.
  info.nMax = FMaxPosition > 0 ? FRange : 0;
  // The page is one more than the size so that the platform's last position equals FMaxPosition.
  // For example, range 1000 and size 300 give maximum 700, and 1000-301+1 is also 700.
  info.nPage = static_cast<unsigned>(std::max(size + 1, 0));
  info.nPos = FPosition;
  info.nTrackPos = FPosition;
  SetScrollInfo(FControl->Handle(), BarOf(FKind), &info, true);
}

// --- TScrollWinControl ----------------------------------------------------------------------

TScrollWinControl::TScrollWinControl(TComponent* AOwner)
    : TWinControl(AOwner),
      FHorzScrollBar(std::make_unique<TpwScrollBar>(this, sbHorizontal)),
      FVertScrollBar(std::make_unique<TpwScrollBar>(this, sbVertical)) {}

TScrollWinControl::~TScrollWinControl() = default;

void TScrollWinControl::Loaded() { TWinControl::Loaded(); }

void TScrollWinControl::UpdateScrollRange() { UpdateScrollBars(); }

void TScrollWinControl::UpdateScrollBars() {
  // Showing or hiding a bar resizes the client, which sends WM_SIZE back here; the bit blocks that
  // recursion, and the guard clears it even if an exception is thrown.
  if ((FScrollState & ssUpdatingBars) != 0 || !HandleAllocated()) return;
  IncludeScrollState(ssUpdatingBars);
  struct TClearOnExit {
    TScrollWinControl& Control;
    ~TClearOnExit() { Control.ExcludeScrollState(ssUpdatingBars); }
  } clear{*this};
  // When the vertical bar is needed, the horizontal extent is measured as if the vertical bar were
  // there, and the vertical extent as it is.
  if (FVertScrollBar->NeedsScrollBar()) {
    FHorzScrollBar->UpdateBar(false, true);
    FVertScrollBar->UpdateBar(true, false);
  } else if (FHorzScrollBar->NeedsScrollBar()) {
    FVertScrollBar->UpdateBar(false, true);
    FHorzScrollBar->UpdateBar(true, false);
  } else {
    // When no bar is needed, the vertical extent has a shown horizontal bar added back.
    FVertScrollBar->UpdateBar(false, false);
    FHorzScrollBar->UpdateBar(true, false);
  }
}

void TScrollWinControl::ScrollBy(Integer DX, Integer DY) {
  // Without a visible window, nothing scrolls, although the bar's position has already changed.
  if (!HandleAllocated() || !IsWindowVisible(Handle())) return;
  TRect scroll = ClientRect();
  if (DX != 0) {
    IncludeScrollState(ssScrolledX);
    // The fixed strip is cut out of the scrolled area so that it stays in place.
    if (FFixedRectH) SubtractRect(&scroll, scroll, *FFixedRectH);
  }
  if (DY != 0) {
    IncludeScrollState(ssScrolledY);
    if (FFixedRectV) SubtractRect(&scroll, scroll, *FFixedRectV);
  }
  ScrollWindow(Handle(), DX, DY, &scroll, nullptr);
}

void TScrollWinControl::SetRangesAndPositions(const TPoint& Range, const TPoint& Pos) {
  // The fields are written directly: there is no clamping, no scrolling, and FBaseRange keeps its
  // value.
  FHorzScrollBar->FRange = Range.X;
  FVertScrollBar->FRange = Range.Y;
  FHorzScrollBar->FPosition = std::abs(Pos.X);
  FVertScrollBar->FPosition = std::abs(Pos.Y);
  UpdateScrollBars();
}

void TScrollWinControl::ScaleScrollBars(Integer M, Integer D) {
  if (M != D) {
    // While loading, only bars whose range was set, and so are already marked scaled, get
    // rescaled.
    if (!ComponentState().Contains(csLoading)) {
      FHorzScrollBar->FScaled = true;
      FVertScrollBar->FScaled = true;
    }
    FHorzScrollBar->SetPosition(0);
    FVertScrollBar->SetPosition(0);
    if (!FAutoRange) {
      for (TpwScrollBar* bar : {FHorzScrollBar.get(), FVertScrollBar.get()})
        if (bar->FScaled) bar->SetRange(MulDiv(bar->FRange, M, D));
    }
  }
  // The scaled marks last for one call only.
  FHorzScrollBar->FScaled = false;
  FVertScrollBar->FScaled = false;
}

void TScrollWinControl::ChangeScale(Integer M, Integer D) {
  ScaleScrollBars(M, D);
  if (M == D) return;
  SetBounds(MulDiv(Left(), M, D), MulDiv(Top(), M, D), MulDiv(Width(), M, D), MulDiv(Height(), M, D));
}

void TScrollWinControl::AlignControls(TControl*, TRect&) {}

void TScrollWinControl::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // Class redraw on resize is dropped here, and TScrollBx adds it back.
  Params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TScrollWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  // UpdateScrollBars does nothing without a window, so the bars are pushed once the window exists.
  UpdateScrollBars();
}

void TScrollWinControl::WMSize(TMessage& Message) {
  ++FSizeNesting;
  try {
    TWinControl::WMSize(Message);
  } catch (...) {
    // The nesting count is restored before the exception is rethrown.
    --FSizeNesting;
    throw;
  }
  --FSizeNesting;
  // Inside UpdateScrollBars the resize was caused by a bar change, so the ranges are not
  // recomputed again.
  if ((FHorzScrollBar->Visible() || FVertScrollBar->Visible()) && (FScrollState & ssUpdatingBars) == 0)
    UpdateScrollRange();
}

void TScrollWinControl::ScrollMessageFor(TpwScrollBar& Bar, TMessage& Message) {
  // Only the window's own bar is handled here; a scroll-bar control names itself in LParam.
  if (Message.LParam == 0 && Bar.Visible()) Bar.ScrollMessage(Message);
  else DefaultHandler(Message);
}

void TScrollWinControl::WMHScroll(TMessage& Message) { ScrollMessageFor(*FHorzScrollBar, Message); }
void TScrollWinControl::WMVScroll(TMessage& Message) { ScrollMessageFor(*FVertScrollBar, Message); }

// --- TScrollBx ------------------------------------------------------------------------------

TScrollBx::TScrollBx(TComponent* AOwner) : TScrollWinControl(AOwner) {
  SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks});
  SetBounds(Left(), Top(), 185, 41);
}

void TScrollBx::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border is part of the window style, so the window has to be recreated.
  RecreateWnd();
}

void TScrollBx::CreateParams(TCreateParams& Params) {
  TScrollWinControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
  // Redrawn whole on every size change.
  Params.WindowClassStyle |= CS_HREDRAW | CS_VREDRAW;
}

void TScrollBx::WMSize(TMessage& Message) {
  TScrollWinControl::WMSize(Message);
  // OnResize is held back while the component loads.
  if (!ComponentState().Contains(csLoading)) Resize();
}

void TScrollBx::Resize() {
  if (OnResize) OnResize(this);
}

// --- TScrollPaint ---------------------------------------------------------------------------

TScrollPaint::TScrollPaint(TComponent* AOwner)
    : TScrollBx(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  BindCanvas(*FCanvas);
}

// The canvas is unbound here, before its member is destroyed after this body.
TScrollPaint::~TScrollPaint() { UnbindCanvas(*FCanvas); }

void TScrollPaint::PaintContents() {}

// Subclasses draw by overriding PaintContents, which runs while the canvas is attached to DC.
void TScrollPaint::PaintWindow(HDC DC) { PaintThroughCanvas(*FCanvas, DC, [this] { PaintContents(); }); }

TRect TScrollPaint::ToClientRect(const TRect& R) {
  TPoint corners[2] = {{R.Left, R.Top}, {R.Right, R.Bottom}};
  // The conversion uses the canvas mapping in force now; later mapping changes are not reflected
  // in the stored strip.
  LPtoDP(FCanvas->Handle(), corners, 2);
  // The window's rectangle subtraction takes a reversed rectangle for an empty one.
  return {std::min(corners[0].X, corners[1].X), std::min(corners[0].Y, corners[1].Y),
          std::max(corners[0].X, corners[1].X), std::max(corners[0].Y, corners[1].Y)};
}

void TScrollPaint::SetFixedRectH(const TRect& R) { FFixedRectH = ToClientRect(R); }
void TScrollPaint::SetFixedRectV(const TRect& R) { FFixedRectV = ToClientRect(R); }

void TScrollPaint::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // This combination shows an error message, and the click is still passed on.
  if (Button == mbRight && Shift.Contains(ssAlt) && Shift.Contains(ssCtrl) && Shift.Contains(ssShift))
    MessageDlg("Tastenkombination nicht möglich!", mtError, {mbOK}, 0);
  TScrollBx::MouseDown(Button, Shift, X, Y);
}
