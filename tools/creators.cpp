#include "tools/creators.h"

#include "document/data_mod.h"
#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/point_object.h"
#include "objects/rotated_pic.h"
#include "platform/core/system.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/pictures.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialogs.h"
#include "surface/draw_box.h"

TpwCreator::TpwCreator(TComponent* AOwner) : TSaveTool(AOwner) {
  // The generator is made here, by the constructing class: a descendant's own CreateGenerator
  // runs from the descendant's constructor (virtual calls do not reach it from here).
  FGenerator = std::make_unique<TGenerator>();
  SetCursor(crCross);
}

// Objects may outlive their creator (their references to it read nil then), but they have lost
// their look: that is told once, not once per object.
TpwCreator::~TpwCreator() {
  if (FGenerator && FGenerator->ObjectCount() > 0) MessageBeep(1);
  FGenerator.reset();
}

void TpwCreator::CreateGenerator() { FGenerator = std::make_unique<TGenerator>(); }

void TpwCreator::PaintFinished() {}

void TpwCreator::SetObjectData(TpwObject* Obj) {
  if (OnObjectSetData) OnObjectSetData(Obj);
  else DefaultObjectData(Obj);
}

void TpwCreator::DefaultObjectData(TpwObject*) {}

TCapClass TpwCreator::DefaultObjectClass() { return TPointObj::StaticClass(); }

TpwObject* TpwCreator::CreateObjectAt(const TPoint&) { return nullptr; }

void TpwCreator::SelectObjectFont(TpwObject* Obj) {
  if (CurrentScale == nullptr || CurrentScale->Canvas() == nullptr || Obj == nullptr) return;
  if (TFont* font = Obj->GetFont()) CurrentScale->Canvas()->SetFont(font);
}

TNewID TpwCreator::ToolID() {
  TNewID id = static_cast<TNewID>(ComponentIndex());
  if (ChangeID) ChangeID(this, id);
  return id;
}

// A handler alone decides and must answer: one that leaves the class unset, or answers none,
// is a configuration error (the callers say so), never a silent wish for the default.
TCapClass TpwCreator::ObjectClass() {
  if (!OnObjectSetClass) return DefaultObjectClass();
  TCapClass objectClass = nullptr;
  OnObjectSetClass(objectClass);
  return objectClass;
}

TpwObject* TpwCreator::NewObject() {
  const TCapClass objectClass = ObjectClass();
  return objectClass != nullptr ? objectClass->Construct(this) : nullptr;
}

void ShowWrongClass() { MessageDlg(WrongClassText, mtError, TMsgDlgButtons{mbOK}, 0); }

void TpwCreator::ApplyColors(TpwObject* Obj) {
  if (CurrentScale != nullptr && CurrentScale->Canvas() != nullptr && FGenerator) {
    TCanvas* canvas = CurrentScale->Canvas();
    canvas->SetPen(FGenerator->Pen());
    canvas->SetBrush(FGenerator->Brush());
  }
  SelectObjectFont(Obj);
  if (OnObjectSetColors) OnObjectSetColors(Obj);
}

TpwObject* TpwCreator::CreateSlave(TpwObject* AMaster) {
  TpwObject* obj = NewObject();
  if (obj == nullptr) {
    ShowWrongClass();
    return nullptr;
  }
  obj->SetMaster(AMaster);
  obj->NewID();
  obj->SetVisible(true);
  try {
    SetObjectData(obj);
  } catch (...) {
    delete obj;
    throw;
  }
  if (TpwDataMod* module = DataModule()) module->AddObject(obj, FGenerator->Layer());
  if (obj->IsShown()) obj->Changed();
  return obj;
}

void TpwCreator::Loaded() {
  TSaveTool::Loaded();
  if (ComponentState().Contains(csDesigning)) return;
  FGenerator->SetDesignFontHeight(FGenerator->Font()->Height());
  Screen()->SetCursors(crRotate, LoadCursor(HInstance, "ROTATE"));
}

void TpwCreator::Activate(TObject* Sender) {
  TpwDataMod* module = DataModule();
  if (module != nullptr && module->UndoFunction().Contains(unCreate)) module->Backup(bmCreate);
  TSaveTool::Activate(Sender);
}

void TpwCreator::MouseDown(TShiftState, const TPoint& P) {
  TPoint q = P;
  if (DrawForm() != nullptr && DrawForm()->Grid()->Capture()) DrawForm()->Grid()->SnapToGrid(q);
  CreateObjectAt(q);
  if (TpwDataMod* module = DataModule()) module->RefreshChanged();
}

// --- TCustomPoints --------------------------------------------------------------------------

TCustomPoints::TCustomPoints(TComponent* AOwner) : TpwCreator(AOwner) { TCustomPoints::CreateGenerator(); }

void TCustomPoints::CreateGenerator() { SetGenerator(std::make_unique<TPtGenerator>()); }

// Raster pictures cannot be drawn turned by the device: objects that may turn them keep a
// turned copy of their own.
TCapClass TCustomPoints::DefaultObjectClass() {
  const TCustomGenerator* generator = Generator();
  if (generator != nullptr && generator->HasOption(goRotation) && generator->HasPicture()) {
    const TGraphic* graphic = generator->Picture()->Graphic();
    if (dynamic_cast<const TBitmap*>(graphic) != nullptr || dynamic_cast<const TJPEGImage*>(graphic) != nullptr ||
        dynamic_cast<const TIcon*>(graphic) != nullptr)
      return TRotatedPic::StaticClass();
  }
  return TPointObj::StaticClass();
}

TpwObject* TCustomPoints::CreateObjectAt(const TPoint& P) {
  TpwObject* obj = NewObject();
  if (obj == nullptr) {
    ShowWrongClass();
    return nullptr;
  }
  obj->SetPosition(P);
  InsertObject(obj);
  return obj;
}

void TCustomPoints::InsertObject(TpwObject* Obj) {
  if (!CreateBoxObjects()) Obj->NewID();
  // An application handler that fails leaves an object nobody holds yet.
  try {
    SetObjectData(Obj);
  } catch (...) {
    delete Obj;
    throw;
  }
  if (!CreateBoxObjects()) {
    if (TpwDataMod* module = DataModule()) module->AddObject(Obj, Generator()->Layer());
  }
  Obj->Changed();
  Obj->SetVisible(true);
  if (TpwCreator* slaves = FSlaveObject.Get()) slaves->CreateSlave(Obj);
}

void TCustomPoints::Notification(TComponent* AComponent, TOperation Operation) {
  TpwCreator::Notification(AComponent, Operation);
  if (ComponentState().Contains(csDesigning) && Operation == opRemove && AComponent == FSlaveObject.Get())
    FSlaveObject = nullptr;
}
