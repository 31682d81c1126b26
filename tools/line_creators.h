#pragma once

// Line creators: two clicks make a two-point object. After the first click a rubber band drawn
// in not-xor follows the mouse; the second click fixes the end and creates the line. With
// PolyShape the next segment starts at once where the last one ended, until a right click. Line
// creators with a master creator end their lines on points of that creator, found under the
// mouse or placed there, and attach both ends to them.

#include <memory>

#include "platform/graphics/graphics.h"
#include "platform/ui/controls.h"
#include "tools/creators.h"

class TLineObj;

class TCustomLines : public TCustomPoints {
public:
  explicit TCustomLines(TComponent* AOwner);
  ~TCustomLines() override;

  TPoint StartPoint() const { return FStartPoint; }
  TPoint EndPoint() const { return FEndPoint; }
  bool PolyShape() const { return FPolyShape; }
  void SetPolyShape(bool Value) { FPolyShape = Value; }
  bool OrthoMode() const { return FOrthoMode; }
  void SetOrthoMode(bool Value) { FOrthoMode = Value; }
  // The pen of the rubber band, not-xor until the application changes it.
  TPen* DynaLine() const { return FDynaLine.get(); }
  void SetDynaLine(const TPen* Value) {
    if (Value != nullptr) FDynaLine->Assign(Value);
  }

  TNotifyEvent OnDynaShapeStart;
  // X and Y are the extent of the band, end minus start.
  TMouseMoveEvent OnDynaShapeMove;
  TNotifyEvent OnDynaShapeEnd;

  void CreateGenerator() override;
  TCapClass DefaultObjectClass() override;
  TpwObject* CreateObjectAt(const TPoint& P) override;
  void Terminate() override;
  void MouseDown(TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseDownR(TShiftState Shift, const TPoint& P) override;
  void AutoScrollStep(const TPoint& P, const TScrollStep& ScrollStep) override;

  // Virtual operation of this class (the next slot).
  virtual void DrawDynaShape();

  // Draws the band, or erases it: the not-xor pen undoes what it drew.
  void DrawRubber();
  void MoveRubber(TShiftState Shift, const TPoint& Q);
  // Makes the segment from StartPoint to Q horizontal or vertical, whichever is nearer;
  // the diagonal counts as horizontal.
  void Orthogonalize(TPoint& Q) const;
  void StopDrawing();

protected:
  // Puts a new segment into the document; when the application's data handler fails, the band
  // (already off the screen) ends and what was made for the segment shows, and the error goes on.
  void InsertSegment(TpwObject* Segment);
  // Starts a band at P (the first click, or the next segment of a chain).
  void StartBand(const TPoint& P);
  // After a segment: the band starts again at its end with PolyShape, else drawing stops.
  void ContinueOrStop();
  // Snaps to the grid when it captures, else straightens in OrthoMode.
  TPoint Constrained(const TPoint& P) const;

  TPoint FStartPoint;
  TPoint FEndPoint;

private:
  bool FPolyShape = false;
  bool FOrthoMode = false;
  std::unique_ptr<TPen> FDynaLine;
};

// Lines whose ends are points of the master creator: a click on one of its points uses that
// point; a click elsewhere lets the master creator place a new point first.
class TCustomLineDepends : public TCustomLines {
public:
  explicit TCustomLineDepends(TComponent* AOwner) : TCustomLines(AOwner) {}

  // Nil once the master creator is freed.
  TCustomPoints* MasterObject() const { return FMasterObject.Get(); }
  void SetMasterObject(TCustomPoints* Value) { FMasterObject = Value; }
  // The point the band started on; nil once it has left the document.
  TpwObject* StartObject() const;
  // The point the last segment ended on; nil once it has left the document.
  TpwObject* EndObject() const;

  void Activate(TObject* Sender) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  bool AcceptObject(TpwObject* Obj) override;
  TpwObject* CreateObjectAt(const TPoint& P) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // Whether Obj, made with Serial, is still an object of the document (one walk, once per
  // segment). The start point lives across user actions, and the application may free it
  // meanwhile; another object may then have taken its address.
  bool InDocument(const TpwObject* Obj, LongWord Serial) const;

  TGuarded<TCustomPoints> FMasterObject;
  TpwObject* FStartObject = nullptr;
  LongWord FStartSerial = 0;
  TpwObject* FEndObject = nullptr;
  LongWord FEndSerial = 0;
};

class TLineDepends : public TCustomLineDepends {
public:
  explicit TLineDepends(TComponent* AOwner) : TCustomLineDepends(AOwner) {}
};

// The message line creators show beside WrongClassText.
inline constexpr const char* WrongMasterObjectText = "wrong definition of MasterObject property";
