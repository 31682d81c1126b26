#include "tools/line_creators.h"

#include <cstdlib>

#include "document/data_mod.h"
#include "geometry/process_state.h"
#include "objects/line_object.h"
#include "platform/core/system.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/dialogs.h"
#include "surface/draw_box.h"
#include "surface/grid.h"

namespace {
void ShowError(const char* Text) { MessageDlg(Text, mtError, TMsgDlgButtons{mbOK}, 0); }
}  // namespace

// --- TCustomLines ---------------------------------------------------------------------------

TCustomLines::TCustomLines(TComponent* AOwner) : TCustomPoints(AOwner), FDynaLine(std::make_unique<TPen>()) {
  FDynaLine->SetMode(pmNotXor);
  TCustomLines::CreateGenerator();
}

TCustomLines::~TCustomLines() = default;

void TCustomLines::CreateGenerator() {
  auto generator = std::make_unique<TGenerator>();
  generator->SetShape(stLine);
  SetGenerator(std::move(generator));
}

TCapClass TCustomLines::DefaultObjectClass() { return TLineObj::StaticClass(); }

void TCustomLines::DrawDynaShape() {
  TCustomDrawBox* box = DrawForm();
  if (box == nullptr) return;
  TCanvas* canvas = box->Canvas();
  if (Generator() != nullptr && (Generator()->Shape() & 0x7F) == stLine) {
    canvas->MoveTo(FStartPoint.X, FStartPoint.Y);
    canvas->LineTo(FEndPoint.X, FEndPoint.Y);
  } else {
    canvas->Rectangle(FStartPoint.X, FStartPoint.Y, FEndPoint.X, FEndPoint.Y);
  }
}

void TCustomLines::DrawRubber() {
  TCustomDrawBox* box = DrawForm();
  if (box == nullptr) return;
  // Objects leave the window origin at their corner; the band is drawn in world coordinates.
  box->ResetWindowOrigin();
  box->Canvas()->SetPen(FDynaLine.get());
  box->Canvas()->Brush()->SetStyle(bsClear);
  DrawDynaShape();
}

void TCustomLines::MoveRubber(TShiftState Shift, const TPoint& Q) {
  DrawRubber();
  FEndPoint = Q;
  DrawDynaShape();
  // From a start at one end of the world to the mouse at the other, the band is longer than 32
  // bits hold; its extent stops at the end of the range.
  const TPoint band = FEndPoint.MinusSaturated(FStartPoint);
  if (OnDynaShapeMove) OnDynaShapeMove(this, Shift, band.X, band.Y);
}

void TCustomLines::Orthogonalize(TPoint& Q) const {
  if (std::abs(Int64{FStartPoint.X} - Q.X) >= std::abs(Int64{FStartPoint.Y} - Q.Y)) Q.Y = FStartPoint.Y;
  else Q.X = FStartPoint.X;
}

void TCustomLines::InsertSegment(TpwObject* Segment) {
  try {
    InsertObject(Segment);
  } catch (...) {
    StopDrawing();
    if (TpwDataMod* module = DataModule()) module->RefreshChanged();
    throw;
  }
}

void TCustomLines::StopDrawing() {
  ReleaseMouse();
  SetFoundObject(nullptr);
}

TPoint TCustomLines::Constrained(const TPoint& P) const {
  TPoint q = P;
  if (DrawForm() != nullptr && DrawForm()->Grid()->Capture()) DrawForm()->Grid()->SnapToGrid(q);
  else if (FOrthoMode) Orthogonalize(q);
  return q;
}

void TCustomLines::StartBand(const TPoint& P) {
  FStartPoint = P;
  FEndPoint = P;
  DrawRubber();
  if (OnDynaShapeStart) OnDynaShapeStart(this);
  CaptureMouse(tsDrawing);
}

void TCustomLines::ContinueOrStop() {
  if (FPolyShape) {
    FStartPoint = FEndPoint;
    DrawRubber();
    if (OnDynaShapeStart) OnDynaShapeStart(this);
  } else {
    ReleaseMouse();
  }
}

TpwObject* TCustomLines::CreateObjectAt(const TPoint& P) {
  if (!HasState(tsDrawing)) {
    StartBand(P);
    return nullptr;
  }
  DrawRubber();
  if (OnDynaShapeEnd) OnDynaShapeEnd(this);
  FEndPoint = P;
  TpwObject* obj = NewObject();
  if (obj == nullptr) {
    StopDrawing();
    ShowWrongClass();
    return nullptr;
  }
  obj->SetPosition(FStartPoint);
  if (auto* line = dynamic_cast<TLineObj*>(obj)) line->SetEndPoint(FEndPoint);
  InsertSegment(obj);
  ContinueOrStop();
  return obj;
}

// A band left on the screen would outlive the tool, and its start would wait for the next
// activation: leaving the tool ends the drawing.
void TCustomLines::Terminate() {
  if (HasState(tsDrawing)) {
    DrawRubber();
    StopDrawing();
  }
  TCustomPoints::Terminate();
}

void TCustomLines::MouseDown(TShiftState Shift, const TPoint& P) {
  TPoint q = P;
  if (HasState(tsDrawing) && (DrawForm() == nullptr || !DrawForm()->Grid()->Capture()) && FOrthoMode) Orthogonalize(q);
  TCustomPoints::MouseDown(Shift, q);
  // The new objects are painted now, with the band off the screen: a paint over a band drawn
  // in not-xor would leave half of it behind when it is erased.
  if (HasState(tsDrawing) && DrawForm() != nullptr) {
    DrawRubber();
    DrawForm()->Update();
    DrawRubber();
  }
}

void TCustomLines::MouseMove(TShiftState Shift, const TPoint& P) {
  if (!HasState(tsDrawing)) return;
  MoveRubber(Shift, Constrained(P));
}

void TCustomLines::MouseDownR(TShiftState, const TPoint&) {
  if (HasState(tsDrawing)) DrawRubber();
  else ReturnToDefault();
  StopDrawing();
}

void TCustomLines::AutoScrollStep(const TPoint& P, const TScrollStep& ScrollStep) {
  const TPoint q = Constrained(P);
  DrawRubber();
  ScrollStep();
  ProcessMessages();
  if (!HasState(tsCaptured)) return;
  FEndPoint = q;
  DrawRubber();
  const TPoint band = FEndPoint.MinusSaturated(FStartPoint);
  if (OnDynaShapeMove) OnDynaShapeMove(this, TShiftState{}, band.X, band.Y);
}

// --- TCustomLineDepends ---------------------------------------------------------------------

void TCustomLineDepends::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomLines::Notification(AComponent, Operation);
  if (ComponentState().Contains(csDesigning) && Operation == opRemove && AComponent == FMasterObject.Get())
    FMasterObject = nullptr;
}

void TCustomLineDepends::Activate(TObject* Sender) {
  if (FMasterObject.Get() == nullptr) {
    ShowError(WrongMasterObjectText);
    return;
  }
  TCustomLines::Activate(Sender);
}

bool TCustomLineDepends::AcceptObject(TpwObject* Obj) {
  if (OnObjectFound) {
    bool accept = false;
    OnObjectFound(Obj, accept);
    return accept;
  }
  TCustomPoints* master = FMasterObject.Get();
  if (Obj == nullptr || master == nullptr || Obj->Creator() != master) return false;
  if (DrawForm() != nullptr) DrawForm()->SetCursor(master->Cursor());
  return true;
}

void TCustomLineDepends::MouseMove(TShiftState Shift, const TPoint& P) {
  TCustomLines::MouseMove(Shift, P);
  const TRect probe = ProbeAt(P);
  if (TpwObject* found = FoundObject(); found != nullptr && found->HitRect(probe)) return;
  TpwDataMod* module = DataModule();
  if (module == nullptr) return;
  FindUnderMouse(P, [&](const TRect& Probe) {
    return module->FindObjectIn(Probe, nullptr, [&](TpwObject* Obj, void*) {
      return Obj->HitRect(Probe) && AcceptObject(Obj);
    });
  });
}

TpwObject* TCustomLineDepends::CreateObjectAt(const TPoint& P) {
  TCustomPoints* master = FMasterObject.Get();
  if (master == nullptr) {
    ShowError(WrongMasterObjectText);
    return nullptr;
  }
  TpwObject* point = FoundObject();
  TPoint q = P;
  if (point != nullptr) q = {point->GetX(), point->GetY()};
  else point = master->CreateObjectAt(P);
  // The master creator could make no point (it has told why): no band starts or goes on.
  if (point == nullptr) {
    if (HasState(tsDrawing)) {
      DrawRubber();
      StopDrawing();
    }
    return nullptr;
  }
  if (!HasState(tsDrawing)) {
    FStartObject = point;
    FStartSerial = point->Serial();
    StartBand(q);
    return nullptr;
  }
  DrawRubber();
  if (OnDynaShapeEnd) OnDynaShapeEnd(this);
  FEndPoint = q;
  FEndObject = point;
  FEndSerial = point->Serial();
  TpwObject* made = NewObject();
  auto* line = dynamic_cast<TLineObj*>(made);
  // The start point may have gone from the document since the band began (the application
  // deleted it): the segment is not made then.
  if (line == nullptr || !InDocument(FStartObject, FStartSerial) || FEndObject == nullptr) {
    delete made;
    StopDrawing();
    if (line == nullptr) ShowWrongClass();
    return nullptr;
  }
  line->SetMaster(FStartObject);
  line->SetEndMaster(FEndObject);
  InsertSegment(line);
  if (PolyShape()) {
    FStartObject = FEndObject;
    FStartSerial = FEndSerial;
  }
  ContinueOrStop();
  return line;
}

TpwObject* TCustomLineDepends::StartObject() const {
  return InDocument(FStartObject, FStartSerial) ? FStartObject : nullptr;
}

TpwObject* TCustomLineDepends::EndObject() const {
  return InDocument(FEndObject, FEndSerial) ? FEndObject : nullptr;
}

// The address alone is found again when a new object took it; only a live object's serial may
// be read, so the walk comes first.
bool TCustomLineDepends::InDocument(const TpwObject* Obj, LongWord Serial) const {
  TpwDataMod* module = DataModule();
  if (Obj == nullptr || module == nullptr) return false;
  // A point on a hidden layer is still in the document.
  module->SetModuleState(module->ModuleState() | msAllLayers);
  const TpwObject* found = module->FindObject(nullptr, [Obj](TpwObject* o, void*) { return o == Obj; });
  return found != nullptr && found->Serial() == Serial;
}
