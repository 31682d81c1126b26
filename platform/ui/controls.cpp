/*
 * Implements controls and windowed controls on top of a window layer that pairs each native window
 * with a frame and a client widget. A TControl keeps its geometry, visibility, colour, cursor and
 * caption in fields and copies them onto its native widget when it has one. A TWinControl gets its
 * native window lazily from Handle(), which creates the parent's window first. Each message the
 * window system sends runs inside a dispatch scope and CallGuarded, then goes WindowProc → WndProc
 * → Dispatch → a WM handler → DefaultHandler → DefWindowProc. Children live in FControls and are
 * laid out by AlignControls. Bound canvases get device contexts on demand and give them back when
 * the outermost message ends.
 */
#include "platform/ui/controls.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "platform/graphics/canvas.h"
#include "platform/graphics/gdi.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/private/qt_window.h"

namespace {

// Canvases bound to controls; their contexts are given back when the outermost message is done.
std::vector<TControlCanvas*>& BoundCanvases() {
  // The registry is shared by every windowed control. It owns none of the canvases; BindCanvas
  // adds entries and UnbindCanvas removes them.
  static std::vector<TControlCanvas*> canvases;
  return canvases;
}

// Counts nested window-procedure calls. A message sent while another is handled raises the count
// to 2, and contexts are freed only when it is back at 0.
int DispatchDepth = 0;

// Cleans up after every completed message, also when a handler raised.
class TDispatchScope {
public:
  // Being a destructor, it also runs when an exception unwinds through the window procedure
  // because no handler is installed, so the contexts are still freed.
  TDispatchScope() { ++DispatchDepth; }
  ~TDispatchScope() {
    if (--DispatchDepth == 0) FreeDeviceContexts();
  }
};

}  // namespace

namespace {
// A function-local static is initialised on first use, so setting a handler works no matter when
// this file's other statics are set up.
TWindowExceptionHandler& WindowExceptionHandler() {
  static TWindowExceptionHandler handler;
  return handler;
}
}  // namespace

void SetWindowExceptionHandler(TWindowExceptionHandler Handler) {
  WindowExceptionHandler() = std::move(Handler);
}

// With no handler installed, exceptions reach the caller unchanged. With one, catch(...) swallows
// every exception, std or not, after reporting Sender.
void CallGuarded(TObject* Sender, const std::function<void()>& Handler) {
  if (!WindowExceptionHandler()) {
    Handler();
    return;
  }
  try {
    Handler();
  } catch (...) {
    WindowExceptionHandler()(Sender);
  }
}

void FreeDeviceContexts() {
  // Only releases contexts that are held. The canvases stay bound and can acquire a new context
  // through OnAcquireHandle later.
  for (TControlCanvas* canvas : BoundCanvases())
    if (canvas->HandleAllocated()) canvas->FreeHandle();
}

TShiftState KeysToShiftState(WPARAM Keys) {
  // Each MK_ flag maps to one shift flag; for example, MK_SHIFT | MK_LBUTTON gives {ssShift,
  // ssLeft}. ssDouble is never set here; MouseMessage adds it for double clicks.
  TShiftState shift;
  if (Keys & MK_SHIFT) shift.Include(ssShift);
  if (Keys & MK_CONTROL) shift.Include(ssCtrl);
  if (Keys & MK_ALT) shift.Include(ssAlt);
  if (Keys & MK_LBUTTON) shift.Include(ssLeft);
  if (Keys & MK_RBUTTON) shift.Include(ssRight);
  if (Keys & MK_MBUTTON) shift.Include(ssMiddle);
  return shift;
}

TShiftState KeyboardShiftState() {
  EnsureWidgetApplication();
  // Modifiers from KeyEventModifiers are used when it has a value; otherwise the live keyboard
  // state is used. value_or evaluates its argument either way.
  const Qt::KeyboardModifiers modifiers = KeyEventModifiers().value_or(QApplication::queryKeyboardModifiers());
  return KeysToShiftState(KeyStateOf(modifiers, QApplication::mouseButtons()));
}

// --- TControl -------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FNative(std::make_unique<TControlNative>()) {
  // Replacing WindowProc intercepts both Perform and the messages of the native window.
  WindowProc = [this](TMessage& Message) { WndProc(Message); };
}

TControl::~TControl() {
  // Leaves no dangling pointer in the parent's child list, and the parent realigns without this
  // control.
  if (FParent != nullptr) FParent->RemoveControl(this);
  if (dynamic_cast<TWinControl*>(this) == nullptr) delete FNative->Widget.data();
}

void TControl::SetParent(TWinControl* AParent) {
  // Re-parenting to the current parent does nothing, so it triggers no realign and no widget
  // re-creation.
  if (AParent == FParent) return;
  if (FParent != nullptr) FParent->RemoveControl(this);
  FParent = nullptr;
  // InsertControl sets FParent, picks up the parent colour, creates the native part when the
  // parent already has a window, and realigns.
  if (AParent != nullptr) AParent->InsertControl(this);
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // The comparison uses the requested size, not the clamped one. SetWidth(-5) stores 0, but a
  // second SetWidth(-5) still differs from 0 and runs BoundsChanged again.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(0, AWidth);
  FHeight = std::max(0, AHeight);
  BoundsChanged();
}

void TControl::BoundsChanged() {
  UpdateNativeGeometry();
  // Only an aligned child's bounds affect the parent's layout.
  if (FParent != nullptr && FAlign != alNone) FParent->Realign();
}

void TControl::UpdateNativeGeometry() {
  if (QWidget* widget = FNative->Widget) widget->setGeometry(FLeft, FTop, FWidth, FHeight);
}

TRect TControl::ClientRect() { return {0, 0, FWidth, FHeight}; }

TPoint TControl::ClientToScreen(const TPoint& P) {
  // A window maps through the platform, a widget through its own mapping. A control with neither
  // returns P unchanged.
  if (auto* win = dynamic_cast<TWinControl*>(this); win != nullptr && win->HandleAllocated()) {
    TPoint screen = P;
    ::ClientToScreen(win->Handle(), &screen);
    return screen;
  }
  if (QWidget* widget = FNative->Widget) {
    const QPoint g = widget->mapToGlobal(QPoint(P.X, P.Y));
    return {g.x(), g.y()};
  }
  return P;
}

TPoint TControl::ScreenToClient(const TPoint& P) {
  if (auto* win = dynamic_cast<TWinControl*>(this); win != nullptr && win->HandleAllocated()) {
    TPoint client = P;
    ::ScreenToClient(win->Handle(), &client);
    return client;
  }
  if (QWidget* widget = FNative->Widget) {
    const QPoint l = widget->mapFromGlobal(QPoint(P.X, P.Y));
    return {l.x(), l.y()};
  }
  return P;
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (QWidget* widget = FNative->Widget) widget->setVisible(Value);
  // The parent realigns because AlignControls skips hidden children.
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (QWidget* widget = FNative->Widget) widget->setEnabled(Value);
}

void TControl::SetColor(TColor Value) {
  // An explicit colour detaches the control from its parent's colour, even when the value is
  // unchanged.
  FParentColor = false;
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  // Turning it on copies the parent's colour now; turning it off keeps the current colour.
  if (Value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!FParentColor || FParent == nullptr) return;
  FColor = FParent->Color();
  Invalidate();
}

void TControl::SetCursor(TCursor Value) {
  FCursor = Value;
  if (QWidget* widget = FNative->Widget) widget->setCursor(NativeCursor(Screen()->Cursors(Value)));
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetCaption(const std::string& Value) { FCaption = Value; }

LRESULT TControl::Perform(unsigned Msg, WPARAM WParam, LPARAM LParam) {
  // Result starts at 0. The message runs synchronously, outside any dispatch scope and unguarded.
  TMessage message{Msg, WParam, LParam, 0};
  WindowProc(message);
  return message.Result;
}

void TControl::Invalidate() {
  if (QWidget* widget = FNative->Widget) widget->update();
}

void TControl::Update() {
  if (QWidget* widget = FNative->Widget) widget->repaint();
}

void TControl::Repaint() {
  // Marking first and then updating forces an immediate paint of the whole control.
  Invalidate();
  Update();
}

void TControl::BringToFront() {
  if (QWidget* widget = FNative->Widget) widget->raise();
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
      MouseMessage(Message);
      break;
    default:
      break;
  }
  // DefaultHandler runs after the mouse events as well, for every message.
  DefaultHandler(Message);
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::MouseMessage(TMessage& Message) {
  // The coordinates are client coordinates packed into LParam.
  const Integer x = GET_X_LPARAM(Message.LParam);
  const Integer y = GET_Y_LPARAM(Message.LParam);
  const TShiftState shift = KeysToShiftState(Message.WParam);
  const bool clickEvents = FControlStyle.Contains(csClickEvents);
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      // Only a left press on a control with csClickEvents arms the click.
      if (clickEvents) FClicked = true;
      MouseDown(mbLeft, shift, x, y);
      break;
    case WM_LBUTTONDBLCLK:
      // A double click fires DblClick before MouseDown with ssDouble. It does not arm FClicked, so
      // the next release produces no Click.
      if (clickEvents) DblClick();
      MouseDown(mbLeft, shift + TShiftState{ssDouble}, x, y);
      break;
    case WM_LBUTTONUP:
      if (FClicked) {
        FClicked = false;
        // The click needs the release inside the client area. On a 50×20 control, a release at
        // (60,10) gives no Click, but MouseUp still fires.
        if (PtInRect(ClientRect(), {x, y})) Click();
      }
      MouseUp(mbLeft, shift, x, y);
      break;
    case WM_RBUTTONDOWN: MouseDown(mbRight, shift, x, y); break;
    case WM_RBUTTONDBLCLK: MouseDown(mbRight, shift + TShiftState{ssDouble}, x, y); break;
    case WM_RBUTTONUP: MouseUp(mbRight, shift, x, y); break;
    case WM_MBUTTONDOWN: MouseDown(mbMiddle, shift, x, y); break;
    case WM_MBUTTONDBLCLK: MouseDown(mbMiddle, shift + TShiftState{ssDouble}, x, y); break;
    case WM_MBUTTONUP: MouseUp(mbMiddle, shift, x, y); break;
    case WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    default: break;
  }
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  // Accept starts true only when OnDragOver is assigned, and the handler may change it.
  Accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, Integer X, Integer Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::CreateNativeWidget() {}

// --- TWinControl ----------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Children that this control does not own stay alive but lose their parent.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  // Iterates over a copy because UnbindCanvas erases from FCanvases. The window is destroyed only
  // after every bound canvas has released its context.
  for (TControlCanvas* canvas : std::vector<TControlCanvas*>(FCanvases)) UnbindCanvas(*canvas);
  DestroyWnd();
}

HWND TWinControl::Handle() {
  if (FHandle == nullptr) {
    // The parent's CreateWnd calls CreateNativeWidget on its children, which may already create
    // this window. The second check keeps it from being created twice.
    if (Parent() != nullptr) Parent()->HandleNeeded();
    if (FHandle == nullptr) CreateWnd();
  }
  return FHandle;
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = Caption();
  // WS_CHILD is set only with a parent. CS_DBLCLKS is dropped unless csDoubleClicks is set, and
  // then double clicks arrive as plain presses.
  Params.Style = WS_CLIPCHILDREN | (Parent() != nullptr ? WS_CHILD : 0);
  Params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  if (!ControlStyle().Contains(csDoubleClicks)) Params.WindowClassStyle &= ~CS_DBLCLKS;
  Params.Bounds = BoundsRect();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  // Reads the parent's field directly because Handle() has already created the parent's window.
  HWND parent = Parent() != nullptr ? Parent()->FHandle : nullptr;
  FHandle = CreateWindowEx(parent, params.Style, params.WindowClassStyle, params.Bounds,
                           [this](TMessage& Message) {
                             TDispatchScope scope;
                             // Going through WindowProc instead of WndProc lets a replaced window
                             // procedure see the native messages.
                             CallGuarded(this, [&] { WindowProc(Message); });
                           });
  // Setting the widget lets TControl's widget-based calls, such as BringToFront, act on the frame.
  Native().Widget = FrameWidget(FHandle);
  SetWindowText(FHandle, params.Caption);
  FrameWidget(FHandle)->setCursor(Qt::ArrowCursor);
  ClientWidget(FHandle)->setCursor(NativeCursor(Screen()->Cursors(Cursor())));
  EnableWindow(FHandle, Enabled());
  // Children inserted before the window existed get their native parts now. Realign follows so
  // that layout uses the window's client rect.
  for (TControl* child : FControls) child->CreateNativeWidget();
  Realign();
  // The window is shown last, after its children exist and are laid out.
  ShowWindow(FHandle, Visible());
}

void TWinControl::DestroyWnd() {
  if (FHandle == nullptr) return;
  // Contexts of this window are released before it goes.
  for (TControlCanvas* canvas : FCanvases)
    if (canvas->HandleAllocated()) canvas->FreeHandle();
  // Child windows are destroyed first, depth-first.
  for (TControl* child : FControls)
    if (auto* win = dynamic_cast<TWinControl*>(child)) win->DestroyWnd();
  HWND handle = FHandle;
  // Cleared before DestroyWindow, so from then on HandleAllocated is false and DefaultHandler does
  // nothing for this control.
  FHandle = nullptr;
  Native().Widget = nullptr;
  DestroyWindow(handle);
}

void TWinControl::RecreateWnd() {
  // Without a window there is nothing to redo; the first Handle() call will use the current
  // parameters anyway.
  if (FHandle == nullptr) return;
  DestroyWnd();
  HandleNeeded();
}

void TWinControl::CreateNativeWidget() { HandleNeeded(); }

void TWinControl::InsertControl(TControl* AControl) {
  // Appending keeps insertion order, which is the order AlignControls stacks children of the same
  // alignment.
  FControls.push_back(AControl);
  AControl->FParent = this;
  if (AControl->FParentColor) AControl->ParentColorChanged();
  if (FHandle != nullptr) AControl->CreateNativeWidget();
  Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
  // The child's native part goes with it: a windowed child's window, or another child's widget.
  if (auto* win = dynamic_cast<TWinControl*>(AControl)) win->DestroyWnd();
  else delete AControl->Native().Widget.data();
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  AControl->FParent = nullptr;
  Realign();
}

void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

TRect TWinControl::ClientRect() {
  TRect r;
  // The window's client rect is used when available; without a window the rect is
  // (0,0,Width,Height).
  if (FHandle != nullptr && GetClientRect(FHandle, &r)) return r;
  return TControl::ClientRect();
}

void TWinControl::SetVisible(bool Value) {
  // Checked before the inherited call, so ShowWindow runs only on a real change.
  if (Value == Visible()) return;
  TControl::SetVisible(Value);
  if (FHandle != nullptr) ShowWindow(FHandle, Value);
}

void TWinControl::SetEnabled(bool Value) {
  TControl::SetEnabled(Value);
  if (FHandle != nullptr) EnableWindow(FHandle, Value);
}

void TWinControl::SetColor(TColor Value) {
  TControl::SetColor(Value);
  // Children that follow the parent's colour take the new value.
  for (TControl* child : FControls) child->ParentColorChanged();
}

void TWinControl::SetCursor(TCursor Value) {
  // The cursor belongs to the client area; the frame around it, and the scroll bars in the frame,
  // show the arrow.
  TControl::SetCursor(Value);
  if (FHandle == nullptr) return;
  FrameWidget(FHandle)->setCursor(Qt::ArrowCursor);
  ClientWidget(FHandle)->setCursor(NativeCursor(Screen()->Cursors(Value)));
}

void TWinControl::SetCaption(const std::string& Value) {
  TControl::SetCaption(Value);
  if (FHandle != nullptr) SetWindowText(FHandle, Value);
}

void TWinControl::Invalidate() {
  // The background is erased before painting unless the control is csOpaque.
  if (FHandle != nullptr) InvalidateRect(FHandle, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::Update() {
  if (FHandle != nullptr) UpdateWindow(FHandle);
}

// Creates the window, and its parents' windows, when needed.
void TWinControl::SetFocus() { ::SetFocus(Handle()); }

bool TWinControl::Focused() { return FHandle != nullptr && GetFocus() == FHandle; }

bool TWinControl::CanFocus() {
  // Any hidden or disabled control up the parent chain makes the control unfocusable. Whether a
  // window exists is not checked.
  for (TWinControl* c = this; c != nullptr; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::BindCanvas(TControlCanvas& Canvas) {
  // Acquiring goes through the virtual GetDeviceContext. Releasing uses FHandle as it is at
  // release time.
  Canvas.OnAcquireHandle = [this] { return GetDeviceContext(); };
  Canvas.OnReleaseHandle = [this](HDC DC) { ReleaseDC(FHandle, DC); };
  FCanvases.push_back(&Canvas);
  // The global registration lets FreeDeviceContexts release the context after the outermost
  // message.
  BoundCanvases().push_back(&Canvas);
}

void TWinControl::UnbindCanvas(TControlCanvas& Canvas) {
  if (Canvas.HandleAllocated()) Canvas.FreeHandle();
  Canvas.OnAcquireHandle = nullptr;
  Canvas.OnReleaseHandle = nullptr;
  std::erase(FCanvases, &Canvas);
  std::erase(BoundCanvases(), &Canvas);
}

HDC TWinControl::GetDeviceContext() { return GetDC(Handle()); }

void TWinControl::Realign() {
  // Stops re-entry: SetBounds on an aligned child calls Parent()->Realign while this layout is
  // running.
  if (FAligning) return;
  TRect rect = ClientRect();
  AlignControls(nullptr, rect);
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
  // Example with a 200×100 client area and children alTop (height 20), alLeft (width 30) and
  // alClient. alTop gets (0,0,200,20) and Rect.Top becomes 20. alLeft gets (0,20,30,80) and
  // Rect.Left becomes 30. alClient gets left 30, top 20, size 170×80. Every alClient child gets
  // the same remaining rect.
  FAligning = true;
  auto place = [&](TAlign align) {
    for (TControl* c : FControls) {
      if (c->Align() != align || !c->Visible()) continue;
      switch (align) {
        case alTop:
          c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), c->Height());
          Rect.Top += c->Height();
          break;
        case alBottom:
          Rect.Bottom -= c->Height();
          c->SetBounds(Rect.Left, Rect.Bottom, Rect.Width(), c->Height());
          break;
        case alLeft:
          c->SetBounds(Rect.Left, Rect.Top, c->Width(), Rect.Height());
          Rect.Left += c->Width();
          break;
        case alRight:
          Rect.Right -= c->Width();
          c->SetBounds(Rect.Right, Rect.Top, c->Width(), Rect.Height());
          break;
        case alClient:
          c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
          break;
        case alNone:
          break;
      }
    }
  };
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) place(align);
  FAligning = false;
}

void TWinControl::WndProc(TMessage& Message) { TControl::WndProc(Message); }

void TWinControl::Dispatch(TMessage& Message) {
  // The listed handlers return without TControl::Dispatch, so each must reach DefaultHandler
  // itself.
  switch (Message.Msg) {
    case WM_PAINT: WMPaint(Message); return;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return;
    case WM_SIZE: WMSize(Message); return;
    case WM_HSCROLL: WMHScroll(Message); return;
    case WM_VSCROLL: WMVScroll(Message); return;
    case WM_SETFOCUS: WMSetFocus(Message); return;
    case WM_KILLFOCUS: WMKillFocus(Message); return;
    case CN_KEYDOWN: CNKeyDown(Message); return;
    case CN_KEYUP: CNKeyUp(Message); return;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      Word key = static_cast<Word>(Message.WParam);
      if (Message.Msg == WM_KEYDOWN) KeyDown(key, KeyboardShiftState());
      else KeyUp(key, KeyboardShiftState());
      // A handler that sets the key to 0 stops all further handling. A handler that changes it to
      // another nonzero value does not change what the platform receives, because DefaultHandler
      // still reads the original WParam.
      if (key == 0) return;  // a handler took the key
      break;
    }
    case WM_CHAR: {
      char key = static_cast<char>(Message.WParam);
      KeyPress(key);
      if (key == 0) return;
      break;
    }
    default:
      break;
  }
  TControl::Dispatch(Message);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  // Without a window, Result keeps its value.
  if (FHandle != nullptr) Message.Result = DefWindowProc(FHandle, Message);
}

void TWinControl::WMPaint(TMessage& Message) { PaintHandler(Message); }

void TWinControl::PaintHandler(TMessage&) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(FHandle, &paint);
  // Being a destructor, it makes EndPaint run even when PaintWindow raises.
  struct TEndPaint {
    HWND Window;
    PAINTSTRUCT& Paint;
    ~TEndPaint() { EndPaint(Window, &Paint); }
  } endPaint{FHandle, paint};
  PaintWindow(dc);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
  // The DC arrives in WParam. Result 1 reports the background as erased.
  auto* dc = reinterpret_cast<HDC>(Message.WParam);
  TRect r;
  GetClientRect(FHandle, &r);
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(dc, r, brush);
  DeleteObject(brush);
  Message.Result = 1;
}

void TWinControl::WMSize(TMessage& Message) {
  // A top-level window can be resized by the user; the control follows its window.
  if (Parent() == nullptr && FHandle != nullptr) {
    TRect r;
    GetWindowRect(FHandle, &r);
    // The fields are written directly instead of through SetBounds, so the size is not pushed back
    // to the window with MoveWindow.
    FLeft = r.Left;
    FTop = r.Top;
    FWidth = r.Width();
    FHeight = r.Height();
  }
  Realign();
  DefaultHandler(Message);
}

void TWinControl::WMHScroll(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMVScroll(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMSetFocus(TMessage& Message) {
  if (OnEnter) OnEnter(this);
  DefaultHandler(Message);
}

void TWinControl::WMKillFocus(TMessage& Message) {
  if (OnExit) OnExit(this);
  DefaultHandler(Message);
}

void TWinControl::CNKeyDown(TMessage& Message) {
  DefaultHandler(Message);
  if (Message.Result != 0) return;
  // A key no control wants as a dialog key may be a shortcut of the form's menu.
  TForm* form = GetParentForm(this);
  if (form == nullptr) return;
  const Word key = static_cast<Word>(Message.WParam);
  // DialogKey is tried only when the menu does not take the key as a shortcut.
  if ((form->Menu() != nullptr && form->Menu()->IsShortCut(key, KeyboardShiftState())) || form->DialogKey(key))
    Message.Result = KeyTakenAsShortCut;
}
void TWinControl::CNKeyUp(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::Resize() {}

void TWinControl::UpdateWindowBounds() {
  if (FHandle != nullptr) MoveWindow(FHandle, BoundsRect());
}

void TWinControl::BoundsChanged() {
  // Moves the window instead of widget geometry, then realigns the control's own children because
  // its client area may have changed.
  UpdateWindowBounds();
  if (Parent() != nullptr && Align() != alNone) Parent()->Realign();
  Realign();
}

// --- TCustomControl -------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  // Bound for the control's whole life; the destructor unbinds it before TWinControl's destructor
  // runs.
  BindCanvas(*FCanvas);
}

TCustomControl::~TCustomControl() { UnbindCanvas(*FCanvas); }

void TCustomControl::Paint() {}

// Paint draws through the canvas, which holds the paint DC.
void TCustomControl::PaintWindow(HDC DC) { PaintThroughCanvas(*FCanvas, DC, [this] { Paint(); }); }

void PaintThroughCanvas(TControlCanvas& Canvas, HDC DC, const std::function<void()>& Paint) {
  Canvas.SetHandle(DC);
  struct TUnbind {
    TControlCanvas& Canvas;
    // Detaches the DC when Paint ends, so the canvas does not keep the paint context past
    // EndPaint.
    ~TUnbind() { Canvas.SetHandle(nullptr); }
  } unbind{Canvas};
  Paint();
}
