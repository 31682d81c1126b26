#pragma once

// The select-and-move tool: finds the object under the mouse (the top-most, or with Ctrl the
// bottom-most), marks it on a press, and drags the selection with its followers as
// exclusive-or outlines, resizing or rotating instead when the press found a grip.

#include <algorithm>
#include <vector>

#include "platform/core/system.h"
#include "tools/mouse_tool.h"

using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;

class TMarkMove : public TSaveTool {
public:
  explicit TMarkMove(TComponent* AOwner);

  bool HidePicture() const { return FHidePicture; }
  void SetHidePicture(bool Value);
  Integer Delay() const { return FDelay; }
  void SetDelay(Integer Value) { FDelay = Value; }
  // The line hit tolerance of the whole kit; values of 0 or less are ignored.
  Integer FindLines() const;
  void SetFindLines(Integer Value);
  // The box's mark colour once the tool is bound; the stored one until then.
  TColor MarkColor() const;
  void SetMarkColor(TColor Value);
  TPoint LastPos() const { return FLastPos; }
  // A press on open ground and a drag draw a band; when it is let go, the objects wholly inside
  // it are selected (added to the selection with Shift). Escape takes the band back. Off unless
  // the application switches it on.
  bool BandSelect() const { return FBandSelect; }
  void SetBandSelect(bool Value) { FBandSelect = Value; }
  bool Banding() const { return FBanding; }
  // A press on an object and a move of the held button beyond DeadZone pixels drags the object,
  // however far the first move goes (without it, a first move that leaves the object at once only
  // selects it). Off unless the application switches it on.
  bool DragFromPress() const { return FDragFromPress; }
  void SetDragFromPress(bool Value) { FDragFromPress = Value; }
  Integer DeadZone() const { return FDeadZone; }
  void SetDeadZone(Integer Value) { FDeadZone = std::max(Value, 0); }
  // Where a press meets both a line and a label attached to it, the line is found: a label laid
  // over its pipe does not hide the pipe from clicks. The label is still found off the line. Off
  // unless the application switches it on.
  bool PreferMasterLines() const { return FPreferMasterLines; }
  // A band drawn with Ctrl held zooms the view to it instead of selecting. Off unless the
  // application switches it on (and BandSelect with it).
  bool ZoomBand() const { return FZoomBand; }
  void SetZoomBand(bool Value) { FZoomBand = Value; }
  void SetPreferMasterLines(bool Value) { FPreferMasterLines = Value; }
  // Selects and marks Objects in place of the selection, as a band does: those a press could find,
  // slaves left to their masters.
  void Select(const std::vector<TpwObject*>& Objects);
  // Selects and marks every shown object the tool could find.
  void SelectAll();
  LongWord PressTime() const { return FPressTime; }

  TObjectEvent OnObjectClick;
  TObjectEvent OnObjectClickR;
  TObjectEvent OnObjectDblClick;
  TMouseMoveEvent OnObjectStartMove;
  TMouseMoveEvent OnObjectMove;
  TMouseMoveEvent OnObjectEndMove;

  // Virtual operation of this class (the next slot).
  virtual void PrepareXorCanvas();

  void Loaded() override;
  void BoxLoaded() override;
  void Terminate() override;
  void MouseDown(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void DblClick(TShiftState Shift, const TPoint& P) override;
  void MouseDownR(TShiftState Shift, const TPoint& P) override;
  bool KeyDown(Word& Key, TShiftState Shift) override;
  void AutoScrollStep(const TPoint& P, const TScrollStep& ScrollStep) override;

private:
  enum class TDelayResult { drNone, drWait, drStart };

  bool FindFilter(TpwObject* Obj, const TRect& Probe);
  // The top-most object under the probe, or with Ctrl the bottom-most.
  TpwObject* Search(TShiftState Shift, const TRect& Probe);
  TDelayResult DelayCheck();
  void MarkOne(TpwObject* Obj);
  void StartDrag(TShiftState Shift, const TPoint& P);
  // The offset of a step from LastPos, snapped to the grid when it captures; moves LastPos on.
  TPoint StepOffset(const TPoint& P);
  void DragStep(TShiftState Shift, const TPoint& P);
  void EndDrag(TShiftState Shift, const TPoint& P);
  void ForEachSelected(const std::function<void(TpwObject*)>& Action);
  void UnselectAll();
  // The band between FBandStart and FBandEnd, drawn (exclusive or) and taken away.
  void ShowBand();
  void HideBand();
  // Ends the band; with Select, the objects inside it join the selection.
  void EndBand(bool Select);
  // Whether a press could find Obj: shown, findable and accepted.
  bool Findable(TpwObject* Obj);
  // Adds Objects to the selection and marks them, with handles when one alone is selected.
  void SelectObjects(const std::vector<TpwObject*>& Objects);

  bool BeyondDeadZone(const TPoint& P);
  void ZoomToBand();
  // The band's rectangle in client pixels, normalised.
  TRect BandInPixels();

  bool FHidePicture = true;
  Integer FDelay = 0;
  TColor FMarkColor = clRed;
  TPoint FLastPos;
  LongWord FPressTime = 0;
  bool FBandSelect = false;
  bool FDragFromPress = false;
  bool FPreferMasterLines = false;
  bool FZoomBand = false;
  bool FBandZooms = false;  // the band being drawn zooms
  Integer FDeadZone = 3;
  bool FBanding = false;
  bool FBandShown = false;
  TPoint FBandStart;
  TPoint FBandEnd;
};
