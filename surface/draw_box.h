#pragma once

// The drawing box: the scrolling window that shows a document in world coordinates at the scale
// of its scale setting, paints grid, box objects and document objects, keeps its scroll ranges
// in step with the document, scrolls at the edge while a tool drags, and hands every mouse and
// key event, converted to world coordinates, to its active tool.

#include <functional>
#include <memory>
#include <optional>

#include "document/application_identity.h"
#include "geometry/scale_setting.h"
#include "objects/object_host.h"
#include "surface/box_tool.h"
#include "surface/grid.h"
#include "surface/scroll_paint.h"

class TpwObject;
class TpwDataMod;
class TMouseTool;

// Bits the box keeps in the control's ScrollState word.
inline constexpr Word bsScrollRangeStale = 0x0004;
inline constexpr Word bsOwnsDataModule = 0x0010;
inline constexpr Word bsAutoScrolling = 0x0200;

// Milliseconds between two steps of the edge auto-scroll.
inline constexpr LongWord AutoScrollDelay = 50;

struct tagSIZE {
  Integer cx = 0;
  Integer cy = 0;
};
using TPasteEvent = std::function<void(TObject* Sender, tagSIZE& Offset, bool& CanPaste)>;

using TBoxObjectProc = std::function<void(void* Data, TpwObject* Obj, const TRect& R)>;
using TBoxObjectTest = std::function<bool(void* Data, TpwObject* Obj, void* Param)>;
using TToolAction = std::function<void(TMouseTool* Tool, bool& Stop)>;
using TToolFilter = std::function<bool(TMouseTool* Tool)>;

class TCustomDrawBox : public TScrollPaint, public TBoxHost {
public:
  explicit TCustomDrawBox(TComponent* AOwner);
  ~TCustomDrawBox() override;

  // Nil once the tool is freed.
  TMouseTool* ActiveTool() const;
  // Takes the tool (a mouse tool, which is a box tool) or nil.
  void SetActiveTool(TBoxTool* Value);
  TScaleSetting* ScaleSetting() const override { return FScaleSetting.get(); }
  TpwObject* FoundObject() const { return FFoundObject; }
  void SetFoundObject(TpwObject* Value) { FFoundObject = Value; }
  // Obj is being freed: neither the found object nor a box object names it any more.
  void ObjectGone(const TpwObject* Obj) override;
  TPoint ScrollAnchorPoint() const { return FScrollAnchorPoint; }
  bool ScrollAnchor() const { return FScrollAnchor; }
  // Off unless an application switches it on: the wheel scrolls (sideways with Shift) and zooms
  // about the point under the cursor (with Ctrl), the middle button drags the drawing, the arrow
  // keys and Page Up/Down scroll when the active tool leaves them, and the view follows a scroll
  // bar's thumb while it is dragged.
  bool Navigation() const { return FNavigation; }
  void SetNavigation(bool Value);
  // Zooms by Factor keeping the world point under client point P where it is; zooming out stops
  // at the scale setting's ZoomOutLimit.
  void ZoomAt(const TPoint& P, double Factor);
  // The world point under the mouse, when the mouse is over the client area.
  std::optional<TPoint> CursorWorldPoint();
  // Moves the view so that the world point World lies in the middle of the client area.
  void CentreOn(const TPoint& World);
  // Zooms so that the client rectangle R fills the client area, its middle in the middle; a
  // rectangle of a few pixels is a click, not a rectangle, and changes nothing.
  void ZoomToClientRect(const TRect& R);
  // Moves the drawing by (DX, DY) pixels, as a hand dragging it would.
  void PanBy(Integer DX, Integer DY);
  void SetScrollAnchor(bool Value) { FScrollAnchor = Value; }
  TpwGrid* Grid() const { return FGrid.get(); }
  TColor MarkColor() const override { return FMarkColor; }
  void SetMarkColor(TColor Value) { FMarkColor = Value; }
  TShadows* Shadows() const override { return FShadows.get(); }
  TpwDataMod* DataModule() const { return FDataModule; }
  void SetDataModule(TpwDataMod* Value);
  TpwApplication* Application() const { return FApplication.get(); }
  TpwObject* BoxObject(Integer Index) const { return FBoxObjects[Index]; }
  // Box objects (rulers) belong to the box, which frees them.
  void SetBoxObject(Integer Index, TpwObject* Obj);
  LongWord ClipboardFormat() const { return FClipboardFormat; }
  bool PredefinePending() const { return FPredefinePending; }

  TNotifyEvent OnScaleChange;
  TNotifyEvent BeforePaint;
  TNotifyEvent AfterPaint;
  TNotifyEvent OnPredefineObjects;
  TPasteEvent OnPaste;

  // Virtual operations of this class, in slot order.
  virtual void PredefineObjects();
  virtual void ForEachBoxObject(const TRect& R, const TBoxObjectProc& Proc, void* Data);
  virtual TpwObject* FindBoxObject(void* Param, const TBoxObjectTest& Test, void* Data);

  void InvalidateWorldRect(const TRect& R) override;
  void InvalidateChanged() override;
  void CheckExtent(const TRect& R) override;
  void SetZoom(double Scale);
  void ResetScrollBars();
  void ClipCursorToClient();
  void ClientToWorld(TRect& R);
  void ActivateDefaultTool();
  void ForEachTool(const TToolAction& Action, const TToolFilter& Filter);
  void ScaleChangedHandler(TObject* Sender);
  // Converts client pixels to world coordinates with the box canvas's mapping.
  TPoint ClientToWorldPoint(const TPoint& P);
  // Resets the canvas window origin that objects move while they draw.
  void ResetWindowOrigin();

  // The four steps of the edge auto-scroll.
  void ScrollLeftStep();
  void ScrollRightStep();
  void ScrollUpStep();
  void ScrollDownStep();

  void Loaded() override;
  void UpdateScrollRange() override;

  // What objects and the document ask of the box.
  TCustomDrawBox* DrawBox() override { return this; }
  TDocumentHost* DocumentHost() const override;
  void ShowObjectCursor(TCursor Value) override { SetCursor(Value); }
  void ScrollRangeStale() override { IncludeScrollState(bsScrollRangeStale); }
  void ForgetFoundObject() override { SetFoundObject(nullptr); }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  HDC GetDeviceContext() override;
  void PaintContents() override;
  void WMPaint(TMessage& Message) override;
  void WMHScroll(TMessage& Message) override;
  void WMVScroll(TMessage& Message) override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, Integer X, Integer Y) override;

private:
  void PaintObject(TpwObject* Obj, const TRect& R);
  void EnsureDataModule();
  void EdgeAutoScroll(TPoint P);
  void ScrollTowardStart(bool Horizontal);
  void ScrollTowardEnd(bool Horizontal);
  void UpdateRangeAxis(bool Horizontal, Integer Margin, TPoint& Range, TPoint& Pos);
  // The box tools of the owner that work on this box, in component order, while Action lets go.
  void ForEachBoxTool(const std::function<void(TBoxTool* Tool, bool& Stop)>& Action);

  THostRef<TBoxTool> FActiveTool;
  std::unique_ptr<TScaleSetting> FScaleSetting;
  TpwObject* FFoundObject = nullptr;
  TPoint FScrollAnchorPoint;
  bool FScrollAnchor = false;
  bool FNavigation = false;
  std::unique_ptr<TpwGrid> FGrid;
  TColor FMarkColor = clRed;
  std::unique_ptr<TShadows> FShadows;
  TpwDataMod* FDataModule = nullptr;
  std::unique_ptr<TpwApplication> FApplication;
  TpwObject* FBoxObjects[2] = {nullptr, nullptr};
  LongWord FClipboardFormat = 0;
  bool FPredefinePending = false;
  bool FRuntimeLoaded = false;    // Loaded ran outside the form designer
  bool FNotLoadedReported = false;
  std::optional<TPoint> FLastClientSize;  // since loading, for origins at the right or bottom
};

class TpwDrawbox : public TCustomDrawBox {
public:
  explicit TpwDrawbox(TComponent* AOwner) : TCustomDrawBox(AOwner) {}

protected:
  void WndProc(TMessage& Message) override;
  // The middle button's press, moves and release while it drags the drawing; true when taken.
  bool PanMessage(TMessage& Message);
  void CNKeyDown(TMessage& Message) override;
  void CNKeyUp(TMessage& Message) override;

private:
  // Where the middle button last dragged the drawing from, while it is held.
  std::optional<TPoint> FPanFrom;
  TCursor FCursorBeforePan = crDefault;
};
