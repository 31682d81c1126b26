#include "document/data_module.h"

#include <utility>

// The first layer always gets the default capacity: the form sets Capacity only after the
// constructor has run, so a stored value reaches the layers of later loads.
TpwDataModule::TpwDataModule(TComponent* AOwner) : TpwDataMod(AOwner) {
  FLayer.reset(LayerClass()->Construct("", static_cast<Integer>(FCapacity)));
}

// The whole drawing goes: no object needs to look for the objects that hang on it.
TpwDataModule::~TpwDataModule() {
  const TBulkFree bulk(this);
  FLayer.reset();
}

void TpwDataModule::Assign(const TPersistent* Source) {
  TpwDataMod::Assign(Source);
  if (const auto* source = dynamic_cast<const TpwDataModule*>(Source)) FCapacity = source->FCapacity;
}

Integer TpwDataModule::GetMaxX() { return FLayer->MaxX(); }
Integer TpwDataModule::GetMinX() { return FLayer->MinX(); }
Integer TpwDataModule::GetMaxY() { return FLayer->MaxY(); }
Integer TpwDataModule::GetMinY() { return FLayer->MinY(); }
void TpwDataModule::GetExtent(TRect& R) { FLayer->GetExtent(R); }
Integer TpwDataModule::GetObjectCount() { return FLayer->Count(); }

// The selection is dropped without OnUnselectObject: its objects are freed a moment later, and
// the whole old drawing is repainted anyway.
void TpwDataModule::Clear() {
  const TBulkFree bulk(this);
  TpwDataMod::Clear();
  FLayer->GetExtent(ChangedRect());
  SelectedList()->Clear();
  FLayer->FreeObjects();
  FLayer->Clear();
  FLayer->InvalidateExtent();
  ForgetFoundObject();
  RefreshChanged();
}

// Hidden or not, every object hears of it: slaves must follow their masters everywhere.
void TpwDataModule::NotifyObjects(Byte Code) {
  FLayer->ForEach(nullptr, [Code](TpwObject* Obj, void*) { Obj->FollowMaster(Code); });
}

TpwObject* TpwDataModule::GetObject(Integer Index, Integer /*LayerNo*/) {
  return Index < FLayer->Count() ? FLayer->Objects(Index) : nullptr;
}

void TpwDataModule::IndexOfObject(TpwObject* Obj, TObjectPos& Pos) {
  Pos.Index = FLayer->IndexOf(Obj);
  Pos.LayerNo = 0;
}

void TpwDataModule::ForEachObject(void* Data, const TObjectProc& Proc) { FLayer->ForEach(Data, Proc); }

void TpwDataModule::ForEachObjectBack(void* Data, const TObjectProc& Proc) {
  FLayer->ForEachBack(Data, Proc);
}

// Every search starts where SearchStartPos says and consumes it, so a stale start never leaks
// into the next, unrelated search.
TpwObject* TpwDataModule::FindObject(void* Data, const TObjectTest& Test) {
  FLayer->SetSearchStart(SearchStartPos().Index);
  TpwObject* found = FLayer->FindFirst(Data, Test);
  SearchStartPos() = TObjectPos{};
  return found;
}

TpwObject* TpwDataModule::FindObjectBack(void* Data, const TObjectTest& Test) {
  FLayer->SetSearchStart(SearchStartPos().Index);
  TpwObject* found = FLayer->FindLast(Data, Test);
  SearchStartPos() = TObjectPos{};
  return found;
}

TpwObject* TpwDataModule::FindObjectIn(const TRect& Area, void* Data, const TObjectTest& Test) {
  FLayer->SetIndexed(Indexed());
  FLayer->SetSearchStart(SearchStartPos().Index);
  TpwObject* found = FLayer->FindFirstIn(Area, Data, Test);
  SearchStartPos() = TObjectPos{};
  return found;
}

TpwObject* TpwDataModule::FindObjectBackIn(const TRect& Area, void* Data, const TObjectTest& Test) {
  FLayer->SetIndexed(Indexed());
  FLayer->SetSearchStart(SearchStartPos().Index);
  TpwObject* found = FLayer->FindLastIn(Area, Data, Test);
  SearchStartPos() = TObjectPos{};
  return found;
}

void TpwDataModule::ForEachObjectIn(const TRect& Area, void* Data, const TObjectProc& Proc) {
  FLayer->SetIndexed(Indexed());
  FLayer->ForEachIn(Area, Data, Proc);
}

void TpwDataModule::InvalidateIndexes() { FLayer->InvalidateIndex(); }
void TpwDataModule::DeferLayerOrder(bool Defer) {
  if (Defer)
    FLayer->DeferOrder();
  else
    FLayer->EndDeferOrder();
}
void TpwDataModule::LayersBoundsChanged(TpwObject* Obj, std::vector<TpwObject*>& Followers) {
  FLayer->ObjectBoundsChanged(Obj, Followers);
}

void TpwDataModule::FindObjectPos(void* Data, TObjectPos& Pos, const TObjectTest& Test) {
  FLayer->SetSearchStart(SearchStartPos().Index);
  Pos.Index = FLayer->FindFirstIndex(Data, Test);
  SearchStartPos() = TObjectPos{};
}

void TpwDataModule::FindObjectPosBack(void* Data, TObjectPos& Pos, const TObjectTest& Test) {
  FLayer->SetSearchStart(SearchStartPos().Index);
  Pos.Index = FLayer->FindLastIndex(Data, Test);
  SearchStartPos() = TObjectPos{};
}

void TpwDataModule::InvalidateExtents() { FLayer->InvalidateExtent(); }

// With a single layer only objects can be reordered; any other target is not ours.
Integer TpwDataModule::BringToFront(TObject* Target, bool KeepZOrder) {
  auto* obj = dynamic_cast<TpwObject*>(Target);
  return obj != nullptr ? FLayer->MoveToEnd(obj, KeepZOrder) : -1;
}

Integer TpwDataModule::SendToBack(TObject* Target, bool KeepZOrder) {
  auto* obj = dynamic_cast<TpwObject*>(Target);
  return obj != nullptr ? FLayer->MoveToStart(obj, KeepZOrder) : -1;
}

Integer TpwDataModule::AddObject(TpwObject* Obj, Integer /*LayerNo*/) { return FLayer->Add(Obj); }

void TpwDataModule::RemoveObject(TpwObject* Obj) { FLayer->RemoveObject(Obj); }

// Slaves are drawn into the selection first so that they die with their masters; a slave that
// was selected on its own only leaves the selection.
void TpwDataModule::DeleteSelected() {
  TCapList* selected = SelectedList();
  if (selected == nullptr || selected->Count() == 0) return;
  NotifyObjects(1);
  selected->ForEachBack(nullptr, [](TpwObject* Obj, void*) { Obj->Delete(); });
  if (selected->Count() == 0) return;
  DeleteSelection();
  ForgetFoundObject();
  ReleaseDeletedMasters();
  const TBulkFree bulk(this);
  FLayer->PurgeDeleted();
  RefreshChanged();
}

bool TpwDataModule::IsEmpty() { return FLayer == nullptr || FLayer->Count() == 0; }

void TpwDataModule::SaveToStream(TStream& Stream) {
  WriteCounters(Stream);
  FLayer->SaveObjects(Stream);
}

void TpwDataModule::LoadFromStream(TStream& Stream) {
  GuardedLoad(Stream, [this](TStream& S) { ReadBody(S); });
}

// The new layer stands in for the old one from the moment its objects are read, because the
// link pass finds masters through the module. Until the document is replaced, the old layer
// waits here and goes back whenever anything throws.
void TpwDataModule::ReadBody(TStream& Stream) {
  // Whichever drawing is freed here, the old or the one that could not be read, goes whole.
  const TBulkFree bulk(this);
  TRect oldExtent;
  FLayer->GetExtent(oldExtent);
  TCounters counters = ReadCounters(Stream);
  std::unique_ptr<TpwLayer> newLayer(LayerClass()->Construct("", static_cast<Integer>(FCapacity)));
  newLayer->LoadObjects(Stream, Owner());
  std::unique_ptr<TpwLayer> oldLayer = std::exchange(FLayer, std::move(newLayer));
  try {
    Counters() = std::move(counters);
    LinkObjects(*FLayer);
  } catch (...) {
    FLayer = std::move(oldLayer);
    throw;
  }
  DocumentReplaced(oldExtent);
}
