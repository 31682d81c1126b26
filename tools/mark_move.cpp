#include "tools/mark_move.h"

#include <algorithm>
#include <vector>

#include "document/data_mod.h"
#include "geometry/process_state.h"
#include "objects/object_base.h"
#include "objects/line_object.h"
#include "objects/object_records.h"
#include "objects/point_object.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/window.h"
#include "surface/draw_box.h"

TMarkMove::TMarkMove(TComponent* AOwner) : TSaveTool(AOwner) { SetOptions({toDefaultTool}); }

// --- properties -----------------------------------------------------------------------------

// In the designer, and wherever the box scrolls at its edges while the tool drags, the objects
// are hidden during a drag: their pictures would be scrolled along with the window's pixels.
void TMarkMove::SetHidePicture(bool Value) {
  TCustomDrawBox* box = DrawForm();
  const bool forced = box == nullptr || (box->AutoScroll() && !Options().Contains(toDontScroll));
  FHidePicture = Value || (ComponentState().Contains(csDesigning) && forced);
}

Integer TMarkMove::FindLines() const { return LineTolerance; }

void TMarkMove::SetFindLines(Integer Value) {
  if (Value > 0) LineTolerance = static_cast<Word>(Value);
}

TColor TMarkMove::MarkColor() const { return DrawForm() != nullptr ? DrawForm()->MarkColor() : FMarkColor; }

void TMarkMove::SetMarkColor(TColor Value) {
  FMarkColor = Value;
  if (DrawForm() != nullptr) DrawForm()->SetMarkColor(Value);
}

void TMarkMove::Loaded() {
  TSaveTool::Loaded();
  if (DrawForm() != nullptr) DrawForm()->SetMarkColor(FMarkColor);
}

void TMarkMove::BoxLoaded() {
  TSaveTool::BoxLoaded();
  if (DrawForm() != nullptr && DrawForm()->AutoScroll() && !Options().Contains(toDontScroll)) FHidePicture = true;
}

void TMarkMove::Terminate() {
  if (FBanding) EndBand(false);
  TSaveTool::Terminate();
  UnselectAll();
}

void TMarkMove::PrepareXorCanvas() {
  if (DrawForm() == nullptr) return;
  TCanvas* canvas = DrawForm()->Canvas();
  canvas->Pen()->SetColor(clBlack);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetMode(TPenMode::pmNotXor);
  canvas->Pen()->SetStyle(TPenStyle::psSolid);
  canvas->Brush()->SetStyle(TBrushStyle::bsClear);
  canvas->Font()->SetColor(BoxColor());
}

// --- finding --------------------------------------------------------------------------------

bool TMarkMove::FindFilter(TpwObject* Obj, const TRect& Probe) {
  // Slow searches must not let moves pile up behind them.
  if (DrawForm() != nullptr && DrawForm()->HandleAllocated()) DiscardPendingMouseMoves(DrawForm()->Handle());
  const TCustomGenerator* generator = Obj->Generator();
  if (generator != nullptr && generator->HasOption(goDontFind)) return false;
  if (!Obj->HitRect(Probe) || !AcceptObject(Obj)) return false;
  if (FPreferMasterLines && Obj->HasFlag(ofSlave)) {
    // The search goes on from the label to what lies below it, where it meets the line.
    TpwObject* master = Obj->Master();
    if (dynamic_cast<TLineObj*>(master) != nullptr && master != Obj && master->HitRect(Probe) && Findable(master))
      return false;
  }
  return true;
}

TpwObject* TMarkMove::Search(TShiftState Shift, const TRect& Probe) {
  TCustomDrawBox* box = DrawForm();
  TpwDataMod* module = DataModule();
  if (box == nullptr) return nullptr;
  TRect probe = Probe;
  const auto test = [this](TpwObject* obj, void* data) { return FindFilter(obj, *static_cast<TRect*>(data)); };
  const auto boxTest = [this](void*, TpwObject* obj, void* param) { return FindFilter(obj, *static_cast<TRect*>(param)); };
  TpwObject* found = nullptr;
  if (Shift.Contains(ssCtrl)) {
    // Bottom-most first, and the box's own objects lie below the document.
    found = box->FindBoxObject(&probe, boxTest, nullptr);
    if (found == nullptr && module != nullptr) found = module->FindObjectIn(probe, &probe, test);
  } else {
    if (module != nullptr) found = module->FindObjectBackIn(probe, &probe, test);
    if (found == nullptr) found = box->FindBoxObject(&probe, boxTest, nullptr);
  }
  return found;
}

TMarkMove::TDelayResult TMarkMove::DelayCheck() {
  if (FPressTime == 0) return TDelayResult::drNone;
  // Tick differences wrap with the counter.
  if (FDelay != 0 && static_cast<LongWord>(GetTickCount() - FPressTime) <= static_cast<LongWord>(FDelay))
    return TDelayResult::drWait;
  FPressTime = 0;
  return TDelayResult::drStart;
}

// --- mouse ----------------------------------------------------------------------------------

void TMarkMove::MouseMove(TShiftState Shift, const TPoint& P) {
  if (FBanding) {
    HideBand();
    FBandEnd = P;
    ShowBand();
    return;
  }
  if (HasState(tsMoving)) {
    DragStep(Shift, P);
  } else if (FDragFromPress && FPressTime != 0) {
    // The press marked an object and the button is still held: the drag belongs to it, wherever
    // the mouse has gone, once it has gone far enough to be meant.
    if (!BeyondDeadZone(P) || DelayCheck() != TDelayResult::drStart) return;
    StartDrag(Shift, P);
    DragStep(Shift, P);
    return;
  } else {
    FindUnderMouse(P, [&](const TRect& probe) { return Search(Shift, probe); });
  }
  if (FoundObject() != nullptr && DelayCheck() == TDelayResult::drStart) StartDrag(Shift, P);
}

bool TMarkMove::BeyondDeadZone(const TPoint& P) {
  TCustomDrawBox* box = DrawForm();
  if (box == nullptr) return true;
  const Int64 dx = std::abs(Int64{P.X} - FLastPos.X);
  const Int64 dy = std::abs(Int64{P.Y} - FLastPos.Y);
  const Integer reach = static_cast<Integer>(std::min<Int64>(std::max(dx, dy), MaxInt));
  return box->ScaleSetting()->WorldToPixels(reach) > FDeadZone;
}

void TMarkMove::MouseDown(TShiftState Shift, const TPoint& P) {
  if (HasState(tsMoving)) EndDrag(Shift, P);
  TpwObject* found = FoundObject();
  if (found != nullptr && found->HitRect(ProbeAt(P))) {
    if (OnObjectClick) OnObjectClick(found);
    FLastPos = P;
    if (found->HasFlag(ofMarked)) {
      StartDrag(Shift, P);
      return;
    }
    if (!Shift.Contains(ssShift)) UnselectAll();
    MarkOne(found);
    // A tick count of 0 means "no press"; the rare press at that very tick waits one more.
    FPressTime = GetTickCount();
    if (FPressTime == 0) FPressTime = 1;
    return;
  }
  FPressTime = 0;
  if (!Shift.Contains(ssShift)) UnselectAll();
  if (FBandSelect) {
    // The band shows from the first move: the selection let go above is repainted first.
    FBanding = true;
    FBandZooms = FZoomBand && Shift.Contains(ssCtrl);
    FBandShown = false;
    FBandStart = FBandEnd = P;
  }
}

void TMarkMove::MouseUp(TShiftState Shift, const TPoint& P) {
  if (FBanding) {
    EndBand(true);
    return;
  }
  FPressTime = 0;
  if (HasState(tsMoving)) EndDrag(Shift, P);
}

// The first click of the pair has marked the object; the double click unmarks before it reports.
void TMarkMove::DblClick(TShiftState, const TPoint&) {
  UnselectAll();
  if (TpwObject* found = FoundObject(); found != nullptr && OnObjectDblClick) OnObjectDblClick(found);
}

bool TMarkMove::KeyDown(Word& Key, TShiftState) {
  if (Key != VK_ESCAPE || !FBanding) return false;
  EndBand(false);
  Key = 0;
  return true;
}

void TMarkMove::MouseDownR(TShiftState Shift, const TPoint& P) {
  if (FBanding) EndBand(false);
  if (HasState(tsMoving)) {
    EndDrag(Shift, P);
    return;
  }
  if (OnObjectClickR) OnObjectClickR(FoundObject());
  else ReturnToDefault();
  UnselectAll();
}

// --- marking and dragging -------------------------------------------------------------------

void TMarkMove::UnselectAll() {
  if (TpwDataMod* module = DataModule()) module->UnselectObject(nullptr);
}

void TMarkMove::ForEachSelected(const std::function<void(TpwObject*)>& Action) {
  TCapList* selected = SelectedList();
  if (selected == nullptr) return;
  for (Integer i = 0; i < selected->Count(); ++i) Action(selected->Objects(i));
}

void TMarkMove::ShowBand() {
  TCustomDrawBox* box = DrawForm();
  if (box == nullptr) return;
  PrepareXorCanvas();
  TCanvas* canvas = box->Canvas();
  SetWindowOrgEx(canvas->Handle(), 0, 0, nullptr);
  canvas->Rectangle(FBandStart.X, FBandStart.Y, FBandEnd.X, FBandEnd.Y);
  FBandShown = true;
}

// The band goes by a repaint of its four sides, not by drawing it again: a paint since it was
// drawn (the box's own, or another window's) may have covered part of it.
TRect TMarkMove::BandInPixels() {
  HDC dc = DrawForm()->Canvas()->Handle();
  SetWindowOrgEx(dc, 0, 0, nullptr);
  TPoint corners[2] = {FBandStart, FBandEnd};
  LPtoDP(dc, corners, 2);
  return {std::min(corners[0].X, corners[1].X), std::min(corners[0].Y, corners[1].Y),
          std::max(corners[0].X, corners[1].X), std::max(corners[0].Y, corners[1].Y)};
}

void TMarkMove::HideBand() {
  TCustomDrawBox* box = DrawForm();
  if (!FBandShown || box == nullptr || !box->HandleAllocated()) return;
  FBandShown = false;
  const TRect band = BandInPixels();
  constexpr Integer Reach = 2;
  const TRect sides[] = {{band.Left - Reach, band.Top - Reach, band.Right + Reach, band.Top + Reach},
                         {band.Left - Reach, band.Bottom - Reach, band.Right + Reach, band.Bottom + Reach},
                         {band.Left - Reach, band.Top - Reach, band.Left + Reach, band.Bottom + Reach},
                         {band.Right - Reach, band.Top - Reach, band.Right + Reach, band.Bottom + Reach}};
  for (const TRect& side : sides) {
    InvalidateRect(box->Handle(), &side, true);
    UpdateWindow(box->Handle());
  }
}

// Shown objects that the search would find and whose margin bounds lie inside the band; a band
// that never showed (a click on open ground) selects nothing.
void TMarkMove::EndBand(bool Select) {
  FBanding = false;
  if (!FBandShown) return;
  HideBand();
  if (FBandZooms) {
    if (Select) ZoomToBand();
    return;
  }
  TpwDataMod* module = DataModule();
  if (!Select || module == nullptr) return;
  TRect band{std::min(FBandStart.X, FBandEnd.X), std::min(FBandStart.Y, FBandEnd.Y),
             std::max(FBandStart.X, FBandEnd.X), std::max(FBandStart.Y, FBandEnd.Y)};
  std::vector<TpwObject*> inside;
  module->ForEachObjectIn(band, nullptr, [&](TpwObject* obj, void*) {
    TRect r;
    obj->MarginBounds(r);
    if (r.Left >= band.Left && r.Right <= band.Right && r.Top >= band.Top && r.Bottom <= band.Bottom && Findable(obj))
      inside.push_back(obj);
  });
  SelectObjects(inside);
}

void TMarkMove::ZoomToBand() {
  TCustomDrawBox* box = DrawForm();
  if (box != nullptr && box->HandleAllocated()) box->ZoomToClientRect(BandInPixels());
}

bool TMarkMove::Findable(TpwObject* Obj) {
  const TCustomGenerator* generator = Obj->Generator();
  return Obj->IsShown() && (generator == nullptr || !generator->HasOption(goDontFind)) && AcceptObject(Obj);
}

void TMarkMove::SelectObjects(const std::vector<TpwObject*>& Objects) {
  TpwDataMod* module = DataModule();
  if (Objects.empty() || module == nullptr) return;
  for (TpwObject* obj : Objects) obj->SelectWith(0);
  TCapList* selected = SelectedList();
  if (Objects.size() == 1 && selected != nullptr && selected->Count() == 1) {
    Objects[0]->ShowHandles(true);
    Objects[0]->ShowMark();
  } else {
    module->MarkObject(nullptr);
  }
}

void TMarkMove::Select(const std::vector<TpwObject*>& Objects) {
  std::vector<TpwObject*> chosen;
  for (TpwObject* obj : Objects)
    if (!obj->HasFlag(ofSlave) && Findable(obj)) chosen.push_back(obj);
  UnselectAll();
  SelectObjects(chosen);
}

void TMarkMove::SelectAll() {
  TpwDataMod* module = DataModule();
  if (module == nullptr) return;
  std::vector<TpwObject*> all;
  module->ForEachObject(nullptr, [&](TpwObject* obj, void*) {
    if (Findable(obj)) all.push_back(obj);
  });
  UnselectAll();
  SelectObjects(all);
}

void TMarkMove::MarkOne(TpwObject* Obj) {
  Obj->SelectWith(0);
  TCapList* selected = SelectedList();
  if (selected != nullptr && selected->Count() == 1) {
    Obj->ShowHandles(true);
    Obj->ShowMark();
  } else if (TpwDataMod* module = DataModule()) {
    module->MarkObject(nullptr);
  }
}

void TMarkMove::StartDrag(TShiftState Shift, const TPoint& P) {
  TpwDataMod* module = DataModule();
  if (module == nullptr) return;
  module->NotifyObjects(0);
  if (OnObjectStartMove) OnObjectStartMove(this, Shift, P.X, P.Y);
  TStream* backup = nullptr;
  if (module->UndoFunction().Contains(unMove)) {
    module->StartBackup(bmMove);
    backup = module->BackupStream();
  }
  ForEachSelected([&](TpwObject* obj) {
    if (backup != nullptr) obj->ReadWrite(backup, smSave);
    obj->BeginMove();
    if (FHidePicture) {
      obj->SetVisible(false);
      obj->IncludeFlags(ofMoveHidden);
    }
  });
  if (FHidePicture) {
    module->RefreshChanged();
    DrawForm()->Update();
  }
  PrepareXorCanvas();
  ForEachSelected([](TpwObject* obj) { obj->DrawOutline(); });
  CaptureMouse(tsMoving);
}

// A view scrolled during the drag may put the mouse at the other end of the world, further than
// 32 bits reach. The step wraps as the objects' positions do when they move by it, so what was
// under the mouse stays there.
TPoint TMarkMove::StepOffset(const TPoint& P) {
  TPoint d{Wrapped(Int64{P.X} - FLastPos.X), Wrapped(Int64{P.Y} - FLastPos.Y)};
  TpwGrid* grid = DrawForm() != nullptr ? DrawForm()->Grid() : nullptr;
  if (grid != nullptr && grid->Capture()) {
    grid->SnapToGrid(d);
    FLastPos = {Wrapped(Int64{FLastPos.X} + d.X), Wrapped(Int64{FLastPos.Y} + d.Y)};
  } else {
    FLastPos = P;
  }
  return d;
}

void TMarkMove::DragStep(TShiftState Shift, const TPoint& P) {
  const TPoint d = StepOffset(P);
  TCapList* selected = SelectedList();
  if (selected == nullptr || selected->Count() == 0) return;
  if (OnObjectMove) OnObjectMove(this, Shift, P.X, P.Y);
  PrepareXorCanvas();
  ForEachSelected([](TpwObject* obj) { obj->EraseOutline(); });
  ForEachSelected([&](TpwObject* obj) { obj->MoveBy(d); });
  ForEachSelected([](TpwObject* obj) { obj->DrawOutline(); });
}

// Paint and mouse handlers may run while the box scrolls; the drag may have ended meanwhile.
void TMarkMove::AutoScrollStep(const TPoint& P, const TScrollStep& ScrollStep) {
  const TPoint d = StepOffset(P);
  TCapList* selected = SelectedList();
  if (selected == nullptr || selected->Count() == 0) return;
  if (OnObjectMove) OnObjectMove(this, TShiftState{}, P.X, P.Y);
  PrepareXorCanvas();
  ForEachSelected([](TpwObject* obj) { obj->EraseOutline(); });
  ScrollStep();
  ProcessMessages();
  if (!HasState(tsCaptured)) return;
  ForEachSelected([&](TpwObject* obj) { obj->MoveBy(d); });
  PrepareXorCanvas();
  ForEachSelected([](TpwObject* obj) { obj->DrawOutline(); });
}

void TMarkMove::EndDrag(TShiftState Shift, const TPoint& P) {
  // The bits go first: handlers of the events below may look at them. The cursor stays clipped
  // until the objects are back in place.
  SetToolState(ToolState() & static_cast<Byte>(~(tsMoving | tsCaptured)));
  if (OnObjectEndMove) OnObjectEndMove(this, Shift, P.X, P.Y);
  TpwDataMod* module = DataModule();
  TCapList* selected = SelectedList();
  if (module != nullptr && selected != nullptr) {
    PrepareXorCanvas();
    for (Integer i = selected->Count() - 1; i >= 0; --i) {
      TpwObject* obj = selected->Objects(i);
      obj->EraseOutline();
      obj->SetVisible(true);
      obj->ExcludeFlags(ofMoveHidden);
      obj->EndMove();
      // Followers were selected only for the move.
      if (!obj->HasFlag(ofMarked)) {
        obj->ExcludeFlags(ofSelected);
        selected->Remove(obj);
      }
    }
    module->AppendChangedRect();
    module->RefreshChanged();
  }
  ReleaseMouse();
  if (CurrentScale != nullptr && CurrentScale->Canvas() != nullptr)
    SetWindowOrgEx(CurrentScale->Canvas()->Handle(), 0, 0, nullptr);
}
