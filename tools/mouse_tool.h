#pragma once

// Mouse tools: the components that take the drawing box's input while they are its active tool.
// A tool may be bound to a button whose click activates it; default tools activate themselves
// when the box has loaded and whenever another tool hands control back.

#include <functional>

#include "objects/object_base.h"
#include "platform/core/sets.h"
#include "platform/ui/controls.h"
#include "document/environment.h"
#include "surface/box_tool.h"

class TpwObject;
class TpwDataMod;
class TCapList;

enum class TToolOption { toDefaultTool, toDontScroll };
using TToolOptions = TSet<TToolOption, 1>;
inline constexpr TToolOption toDefaultTool = TToolOption::toDefaultTool;
inline constexpr TToolOption toDontScroll = TToolOption::toDontScroll;

// Bits of TMouseTool::ToolState.
inline constexpr Byte tsDrawing = 2;   // a line creator shows a rubber band
inline constexpr Byte tsMoving = 4;    // the select tool drags objects
inline constexpr Byte tsCaptured = 8;  // the tool holds the mouse: cursor clipped, edge scrolling

using TObjectFoundEvent = std::function<void(TpwObject* CurrentObject, bool& Accept)>;

class TMouseTool : public TEnvironment, public TBoxTool {
public:
  explicit TMouseTool(TComponent* AOwner);
  ~TMouseTool() override;

  TControl* Button() const { return FButton.Get(); }
  void SetButton(TControl* Value);
  TToolOptions Options() const { return FOptions; }
  void SetOptions(TToolOptions Value) { FOptions = Value; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }
  Byte ToolState() const { return FToolState; }
  void SetToolState(Byte Value) { FToolState = Value; }
  bool HasState(Byte Bits) const { return (FToolState & Bits) != 0; }
  TNotifyEvent OnActivate;
  TNotifyEvent OnTerminate;

  // Virtual operations, in slot order; those the box calls are its TBoxTool.
  void BoxLoaded() override;
  virtual void Terminate();
  void Activate(TObject* Sender) override;
  void MouseDown(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void DblClick(TShiftState Shift, const TPoint& P) override;
  void MouseDownR(TShiftState Shift, const TPoint& P) override;
  void MouseUpR(TShiftState Shift, const TPoint& P) override;
  virtual void ReservedHook();
  bool KeyDown(Word& Key, TShiftState Shift) override;
  bool KeyUp(Word& Key, TShiftState Shift) override;
  void AutoScrollStep(const TPoint& P, const TScrollStep& ScrollStep) override;

  // What the box asks of its tools besides the events.
  TMouseTool* MouseTool() override { return this; }
  TBoxHost* ToolBox() const override { return DrawFormHost(); }
  bool IsDefaultTool() const override { return FOptions.Contains(toDefaultTool); }
  bool HoldsMouse() const override { return HasState(tsCaptured); }

  void ReturnToDefault();
  TColor BoxColor() const;
  // A drag begins: DragBit (tsDrawing or tsMoving) is set, and unless toDontScroll the tool
  // holds the mouse too: tsCaptured, the cursor clipped to the box, the box's edge scrolling.
  void CaptureMouse(Byte DragBit);
  // The drag ends: the drag bits and tsCaptured go together, and the cursor is free again.
  void ReleaseMouse();

private:
  TGuarded<TControl> FButton;
  TToolOptions FOptions;
  TCursor FCursor = crDefault;
  Byte FToolState = 0;
};

class TSaveTool : public TMouseTool {
public:
  explicit TSaveTool(TComponent* AOwner) : TMouseTool(AOwner) {}

  TObjectFoundEvent OnObjectFound;
  TObjectEvent OnObjectRelease;

  // Virtual operation of this class (the next slot).
  virtual bool AcceptObject(TpwObject* Obj);

  // The probe of a mouse position: the one-unit rectangle at P.
  static TRect ProbeAt(const TPoint& P) { return {P.X, P.Y, P.X + 1, P.Y + 1}; }
  // Makes what Search finds for the probe at P the box's found object, releasing the object
  // found before when it differs.
  void FindUnderMouse(const TPoint& P, const std::function<TpwObject*(const TRect& Probe)>& Search);

  TpwDataMod* DataModule() const;
  TCapList* SelectedList() const;
  TpwObject* FoundObject() const;
  void SetFoundObject(TpwObject* Value);
  void ReleaseObject(TpwObject* Obj);
};
