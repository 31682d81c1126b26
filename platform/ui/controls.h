#pragma once

// Controls: components with a place on a parent, mouse and key events and, for windowed
// controls, a native window whose window procedure receives the platform's messages. Handlers of
// the messages a control cares about are virtual operations named after them (WMPaint, WMSize,
// …); each ends in the inherited handling, and the last stop is the platform's default.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/sets.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/cursors.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

class TWinControl;
class TControlCanvas;
struct TControlNative;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

enum class TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag, 1>;
inline constexpr TShiftStateFlag ssShift = TShiftStateFlag::ssShift;
inline constexpr TShiftStateFlag ssAlt = TShiftStateFlag::ssAlt;
inline constexpr TShiftStateFlag ssCtrl = TShiftStateFlag::ssCtrl;
inline constexpr TShiftStateFlag ssLeft = TShiftStateFlag::ssLeft;
inline constexpr TShiftStateFlag ssRight = TShiftStateFlag::ssRight;
inline constexpr TShiftStateFlag ssMiddle = TShiftStateFlag::ssMiddle;
inline constexpr TShiftStateFlag ssDouble = TShiftStateFlag::ssDouble;

// The shift state of a mouse message's key flags, and of the keyboard right now.
TShiftState KeysToShiftState(WPARAM Keys);
TShiftState KeyboardShiftState();

enum class TControlStyleFlag {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption,
  csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable,
  csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents
};
using TControlStyle = TSet<TControlStyleFlag, 4>;
inline constexpr TControlStyleFlag csAcceptsControls = TControlStyleFlag::csAcceptsControls;
inline constexpr TControlStyleFlag csCaptureMouse = TControlStyleFlag::csCaptureMouse;
inline constexpr TControlStyleFlag csClickEvents = TControlStyleFlag::csClickEvents;
inline constexpr TControlStyleFlag csOpaque = TControlStyleFlag::csOpaque;
inline constexpr TControlStyleFlag csDoubleClicks = TControlStyleFlag::csDoubleClicks;
inline constexpr TControlStyleFlag csSetCaption = TControlStyleFlag::csSetCaption;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, Integer X, Integer Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  void SetLeft(Integer Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(Integer Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(Integer Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(Integer Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  virtual TRect ClientRect();
  Integer ClientWidth() { return ClientRect().Width(); }
  Integer ClientHeight() { return ClientRect().Height(); }
  TPoint ClientToScreen(const TPoint& P);
  TPoint ScreenToClient(const TPoint& P);

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TCursor Cursor() const { return FCursor; }
  virtual void SetCursor(TCursor Value);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  const std::string& Caption() const { return FCaption; }
  virtual void SetCaption(const std::string& Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value) { FParentShowHint = Value; }
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }

  // Sends a message straight to the control's window procedure.
  LRESULT Perform(unsigned Msg, WPARAM WParam, LPARAM LParam);
  // The window procedure; replaceable, WndProc by default.
  std::function<void(TMessage&)> WindowProc;

  virtual void Invalidate();
  virtual void Update();
  void Repaint();
  void Refresh() { Repaint(); }
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void BringToFront();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;

  // The native side (platform only).
  TControlNative& Native() { return *FNative; }

protected:
  virtual void WndProc(TMessage& Message);
  // Handles what WndProc passes on; the default ends in DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, Integer X, Integer Y);
  // The parent colour changed and this control follows it.
  virtual void ParentColorChanged();

  // Non-windowed controls show a native widget of their own in the parent's client area; they
  // create it here when they get a parent with a window.
  virtual void CreateNativeWidget();
  void UpdateNativeGeometry();
  virtual void BoundsChanged();

private:
  void MouseMessage(TMessage& Message);

  TWinControl* FParent = nullptr;
  Integer FLeft = 0;
  Integer FTop = 0;
  Integer FWidth = 0;
  Integer FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = false;
  TCursor FCursor = crDefault;
  TAlign FAlign = alNone;
  std::string FCaption;
  std::string FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  bool FClicked = false;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  std::unique_ptr<TControlNative> FNative;

  friend class TWinControl;
};

struct TCreateParams {
  std::string Caption;
  LongWord Style = 0;
  LongWord WindowClassStyle = CS_DBLCLKS;
  TRect Bounds;
};

class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The window, created on first use (the parent's first).
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded() { Handle(); }
  // Destroys the window and makes a new one with the current parameters.
  void RecreateWnd();

  Integer ControlCount() const { return static_cast<Integer>(FControls.size()); }
  TControl* Controls(Integer Index) const { return FControls.at(Index); }

  void SetFocus();
  bool Focused();
  bool CanFocus();

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  TRect ClientRect() override;
  void SetVisible(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetColor(TColor Value) override;
  void SetCursor(TCursor Value) override;
  void SetCaption(const std::string& Value) override;
  void Invalidate() override;
  void Update() override;

  // Binds a canvas to this control: it obtains the control's device context on demand and
  // gives it back when the outermost message has been handled.
  void BindCanvas(TControlCanvas& Canvas);
  void UnbindCanvas(TControlCanvas& Canvas);

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void DestroyWnd();
  // Arranges the aligned children in the client area.
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  void Realign();

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  // Message handlers.
  virtual void WMPaint(TMessage& Message);
  virtual void WMEraseBkgnd(TMessage& Message);
  virtual void WMSize(TMessage& Message);
  virtual void WMHScroll(TMessage& Message);
  virtual void WMVScroll(TMessage& Message);
  virtual void WMSetFocus(TMessage& Message);
  virtual void WMKillFocus(TMessage& Message);
  virtual void CNKeyDown(TMessage& Message);
  virtual void CNKeyUp(TMessage& Message);

  // BeginPaint, PaintWindow, EndPaint.
  void PaintHandler(TMessage& Message);
  virtual void PaintWindow(HDC DC);
  // The device context for drawing outside the paint message.
  virtual HDC GetDeviceContext();

  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void Resize();

  void CreateNativeWidget() override;
  void BoundsChanged() override;

private:
  friend class TControl;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  void UpdateWindowBounds();

  HWND FHandle = nullptr;
  std::vector<TControl*> FControls;
  std::vector<TControlCanvas*> FCanvases;
  bool FAligning = false;
};

// A windowed control that paints itself through a canvas of its own.
class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TControlCanvas* Canvas() const { return FCanvas.get(); }

protected:
  virtual void Paint();
  void PaintWindow(HDC DC) override;

private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// An exception that escapes a handler started by the window system (a window procedure, a native
// button's click) goes to the handler installed here, the application's default display, instead
// of into the window system's loop. Without one it travels on to the caller.
using TWindowExceptionHandler = std::function<void(TObject* Sender)>;
void SetWindowExceptionHandler(TWindowExceptionHandler Handler);
// Runs Handler on behalf of Sender with that treatment.
void CallGuarded(TObject* Sender, const std::function<void()>& Handler);

// Binds Canvas to a paint context for the length of Paint, also when Paint raises.
void PaintThroughCanvas(TControlCanvas& Canvas, HDC DC, const std::function<void()>& Paint);

// Frees the device contexts of every bound canvas; runs after the outermost message of the
// window system has been handled, as the platform does when it goes idle.
void FreeDeviceContexts();
