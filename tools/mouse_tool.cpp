/*
 * Implements the base mouse tool and its object-finding subclass. A tool becomes the draw box's
 * active tool through Activate, which its button's click reaches, or BoxLoaded for a default tool;
 * the box's previous tool is terminated first. Most event handlers do nothing here, except a right
 * press, which hands control back to the default tool. CaptureMouse and ReleaseMouse keep the
 * state bits and the cursor clip in step during a drag. TSaveTool keeps finds in the box's found
 * object: OnObjectFound may veto each candidate, and OnObjectRelease hears when the found object
 * changes.
 */
#include "tools/mouse_tool.h"

#include "document/data_mod.h"
#include "geometry/process_state.h"
#include "platform/core/system.h"
#include "platform/ui/buttons.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tool_bar.h"
#include "platform/ui/window.h"
#include "surface/draw_box.h"

namespace {
// Buttons a tool binds its activation to. Other controls are stored without a handler.
bool IsClickButton(TControl* Control) {
  return dynamic_cast<TButton*>(Control) != nullptr || dynamic_cast<TSpeedButton*>(Control) != nullptr ||
         dynamic_cast<TToolButton*>(Control) != nullptr;
}
}  // namespace

TMouseTool::TMouseTool(TComponent* AOwner) : TEnvironment(AOwner) {}

// A freed tool leaves no handler behind on its button; the box's reference to it reads nil by
// itself.
TMouseTool::~TMouseTool() { SetButton(nullptr); }

void TMouseTool::SetButton(TControl* Value) {
  // Returning on the same control keeps its handler from being cleared and bound again.
  if (Value == FButton.Get()) return;
  // A button freed before is simply absent: its guarded reference reads nil.
  if (TControl* previous = FButton.Get(); previous != nullptr && IsClickButton(previous)) previous->OnClick = nullptr;
  FButton = Value;
  // Dispatched virtually, so an override of Activate is what the click reaches.
  if (Value != nullptr && IsClickButton(Value))
    Value->OnClick = [tool = TGuarded<TMouseTool>(this)](TObject* Sender) {
      if (tool.Get() != nullptr) tool->Activate(Sender);
    };
}

void TMouseTool::BoxLoaded() {
  if (FOptions.Contains(toDefaultTool)) Activate(this);
}

void TMouseTool::Terminate() {
  ClipCursor(nullptr);
  if (OnTerminate) OnTerminate(this);
}

void TMouseTool::Activate(TObject*) {
  TCustomDrawBox* box = DrawForm();
  if (box == nullptr) return;
  // Activating the tool that is already active terminates it and then restarts it.
  if (box->ActiveTool() != nullptr) box->ActiveTool()->Terminate();
  box->SetActiveTool(this);
  box->SetCursor(FCursor);
  // The scale is read again at each activation, so a tool picks up a scale changed while it was
  // inactive.
  CurrentScale = box->ScaleSetting();
  if (OnActivate) OnActivate(this);
}

void TMouseTool::MouseDown(TShiftState, const TPoint&) {}
void TMouseTool::MouseUp(TShiftState, const TPoint&) {}
void TMouseTool::MouseMove(TShiftState, const TPoint&) {}
void TMouseTool::DblClick(TShiftState, const TPoint&) {}
// ReturnToDefault does nothing when this tool is itself a default tool.
void TMouseTool::MouseDownR(TShiftState, const TPoint&) { ReturnToDefault(); }
void TMouseTool::MouseUpR(TShiftState, const TPoint&) {}
void TMouseTool::ReservedHook() {}
bool TMouseTool::KeyDown(Word&, TShiftState) { return false; }
bool TMouseTool::KeyUp(Word&, TShiftState) { return false; }
void TMouseTool::AutoScrollStep(const TPoint&, const TScrollStep&) {}

void TMouseTool::ReturnToDefault() {
  if (FOptions.Contains(toDefaultTool) || DrawForm() == nullptr) return;
  DrawForm()->ActivateDefaultTool();
}

void TMouseTool::CaptureMouse(Byte DragBit) {
  SetToolState(ToolState() | DragBit);
  if (FOptions.Contains(toDontScroll) || DrawForm() == nullptr) return;
  SetToolState(ToolState() | tsCaptured);
  DrawForm()->ClipCursorToClient();
}

void TMouseTool::ReleaseMouse() {
  // Example: a state of tsMoving | tsCaptured (12) becomes 0, while any other bits stay.
  SetToolState(ToolState() & static_cast<Byte>(~(tsDrawing | tsMoving | tsCaptured)));
  ClipCursor(nullptr);
}

TColor TMouseTool::BoxColor() const { return DrawForm() != nullptr ? DrawForm()->Color() : clWindow; }

// --- TSaveTool ------------------------------------------------------------------------------

bool TSaveTool::AcceptObject(TpwObject* Obj) {
  // With no OnObjectFound handler every object is accepted; the handler may clear Accept to skip
  // one.
  bool accept = true;
  if (OnObjectFound) OnObjectFound(Obj, accept);
  return accept;
}

TpwDataMod* TSaveTool::DataModule() const {
  return DrawForm() != nullptr ? DrawForm()->DataModule() : nullptr;
}

TCapList* TSaveTool::SelectedList() const {
  TpwDataMod* module = DataModule();
  return module != nullptr ? module->SelectedList() : nullptr;
}

TpwObject* TSaveTool::FoundObject() const {
  return DrawForm() != nullptr ? DrawForm()->FoundObject() : nullptr;
}

void TSaveTool::SetFoundObject(TpwObject* Value) {
  if (DrawForm() != nullptr) DrawForm()->SetFoundObject(Value);
}

void TSaveTool::FindUnderMouse(const TPoint& P, const std::function<TpwObject*(const TRect& Probe)>& Search) {
  TpwObject* previous = FoundObject();
  TpwObject* found = Search(ProbeAt(P));
  SetFoundObject(found);
  // The old object is released only after the new one is set, and only on a change, so moving over
  // the same object does not fire OnObjectRelease again; a nil find still releases the old one.
  if (previous != nullptr && previous != found) ReleaseObject(previous);
}

void TSaveTool::ReleaseObject(TpwObject* Obj) {
  // Without a handler, the box's cursor goes back to the tool's own.
  if (OnObjectRelease) OnObjectRelease(Obj);
  else if (DrawForm() != nullptr) DrawForm()->SetCursor(Cursor());
}
