#include "document/data_mod.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "document/change_journal.h"
#include "document/object_index.h"
#include "document/tool_map.h"
#include "objects/line_object.h"
#include "objects/object_records.h"
#include "platform/core/exceptions.h"

TpwDataMod::TpwDataMod(TComponent* AOwner)
    : TEnvironment(AOwner), FSelectedList(std::make_unique<TCapList>()) {
  FSelectedList->IncludeState(lsSortByZOrder);
}

TpwDataMod::~TpwDataMod() = default;

void TpwDataMod::SetJournaling(bool Value) {
  if (Value == (FJournal != nullptr)) return;
  if (!Value) {
    FJournal.reset();
    return;
  }
  FJournal = std::make_unique<TChangeJournal>(*this);
  FJournal->Reset();
}

Integer TpwDataMod::LayerCount() { return 0; }
TpwLayer* TpwDataMod::LayerAt(Integer) { return nullptr; }

// OnBackup and OnFileStream stay with their module: they belong to the application code that
// saves or backs up this particular document.
void TpwDataMod::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TpwDataMod*>(Source);
  if (source == nullptr) {
    TEnvironment::Assign(Source);
    return;
  }
  SetUndoFunction(source->FUndoFunction);
  OnDeleteObjects = source->OnDeleteObjects;
  OnSelectObject = source->OnSelectObject;
  OnUnselectObject = source->OnUnselectObject;
  OnMarkObject = source->OnMarkObject;
  OnLayerSetClass = source->OnLayerSetClass;
  OnCheckFileVersion = source->OnCheckFileVersion;
}

// --- Virtual operations; the storage of objects belongs to the descendants ------------------

Integer TpwDataMod::GetMaxX() { return 0; }
Integer TpwDataMod::GetMinX() { return 0; }
Integer TpwDataMod::GetMaxY() { return 0; }
Integer TpwDataMod::GetMinY() { return 0; }
void TpwDataMod::GetExtent(TRect&) { throw EAbstractError(); }
Integer TpwDataMod::GetObjectCount() { throw EAbstractError(); }

// The counters keep their length: a cleared document numbers its objects from 1 again, counter by
// counter.
void TpwDataMod::Clear() { std::fill(FCounters.begin(), FCounters.end(), LongWord{0}); }

void TpwDataMod::NotifyObjects(Byte) { throw EAbstractError(); }
TpwObject* TpwDataMod::GetObject(Integer, Integer) { throw EAbstractError(); }
void TpwDataMod::IndexOfObject(TpwObject*, TObjectPos&) { throw EAbstractError(); }
void TpwDataMod::ForEachObject(void*, const TObjectProc&) { throw EAbstractError(); }
void TpwDataMod::ForEachObjectBack(void*, const TObjectProc&) { throw EAbstractError(); }
TpwObject* TpwDataMod::FindObject(void*, const TObjectTest&) { throw EAbstractError(); }
TpwObject* TpwDataMod::FindObjectBack(void*, const TObjectTest&) { throw EAbstractError(); }
void TpwDataMod::FindObjectPos(void*, TObjectPos&, const TObjectTest&) { throw EAbstractError(); }
void TpwDataMod::FindObjectPosBack(void*, TObjectPos&, const TObjectTest&) { throw EAbstractError(); }

// Without an index of its own a document answers area questions with the full operations.
TpwObject* TpwDataMod::FindObjectIn(const TRect&, void* Data, const TObjectTest& Test) {
  return FindObject(Data, Test);
}

TpwObject* TpwDataMod::FindObjectBackIn(const TRect&, void* Data, const TObjectTest& Test) {
  return FindObjectBack(Data, Test);
}

void TpwDataMod::ForEachObjectIn(const TRect&, void* Data, const TObjectProc& Proc) { ForEachObject(Data, Proc); }

void TpwDataMod::InvalidateIndexes() {}
void TpwDataMod::LayersBoundsChanged(TpwObject*, std::vector<TpwObject*>&) {}
void TpwDataMod::DeferLayerOrder(bool) {}

void TpwDataMod::ObjectsScaleChanged() {
  auto measure = [this] { ForEachObject(nullptr, [](TpwObject* obj, void*) { obj->ScaleChanged(); }); };
  if (FJournal) FJournal->Rescale(measure);
  else measure();
}

// Followers are notified like the object itself: each layer files its own again and names
// those that follow them in turn. A ring of masters made at run time passes each object once.
// Until an index files, builds, forgets, inserts or removes anything, a follower told once needs
// no second round: a drag that tells each of ten thousand chained slaves that it starts costs
// one walk down the chain, not one per slave.
void TpwDataMod::ObjectBoundsChanged(TpwObject* Obj) {
  if (FToldEpoch != TObjectIndex::Epoch()) {
    ForgetTold();
    FToldEpoch = TObjectIndex::Epoch();
  }
  std::vector<TpwObject*> queue{Obj};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    // The object named is always passed on: it may have new masters to be followed by.
    TpwObject* obj = queue[i];
    if (FJournal) FJournal->Reshaped(obj);
    if (i > 0 && !FTold.insert(obj).second) continue;
    LayersBoundsChanged(obj, queue);
  }
  // Loading or building a large drawing tells many followers once each; the set is not kept
  // beyond what a long chain needs.
  constexpr std::size_t MaxTold = std::size_t{1} << 16;
  if (FToldEpoch != TObjectIndex::Epoch() || FTold.size() > MaxTold) ForgetTold();
}

void TpwDataMod::ForgetTold() {
  constexpr std::size_t FewBuckets = 64;
  if (FTold.empty()) return;
  if (FTold.bucket_count() > FewBuckets) FTold = {};
  else FTold.clear();
}
void TpwDataMod::InvalidateExtents() { throw EAbstractError(); }
Integer TpwDataMod::BringToFront(TObject*, bool) { throw EAbstractError(); }
Integer TpwDataMod::SendToBack(TObject*, bool) { throw EAbstractError(); }
Integer TpwDataMod::AddObject(TpwObject*, Integer) { throw EAbstractError(); }
void TpwDataMod::RemoveObject(TpwObject*) { throw EAbstractError(); }
void TpwDataMod::DeleteSelected() { throw EAbstractError(); }
bool TpwDataMod::IsEmpty() { throw EAbstractError(); }
void TpwDataMod::SaveToStream(TStream&) { throw EAbstractError(); }
void TpwDataMod::LoadFromStream(TStream&) { throw EAbstractError(); }

// --- Selection and marking --------------------------------------------------------------------

// Nil re-flags the whole selection: after a walk has cleared the flags, the list still knows
// which objects are selected.
void TpwDataMod::SelectObject(TpwObject* Obj) {
  if (Obj == nullptr) {
    FSelectedList->ForEach(nullptr, [](TpwObject* o, void*) { o->IncludeFlags(ofSelected); });
    return;
  }
  if (Obj->IsSelected()) return;
  FSelectedList->AddObject(Obj);
  Obj->IncludeFlags(ofSelected);
  if (OnSelectObject) OnSelectObject(Obj);
}

// The event comes first, while the object is still selected and marked, so the application sees
// the selection it is about to lose.
void TpwDataMod::UnselectObject(TpwObject* Obj) {
  if (OnUnselectObject) OnUnselectObject(Obj);
  if (Obj != nullptr) {
    Obj->ClearMark();
    FSelectedList->Remove(Obj);
  } else {
    FSelectedList->ForEach(nullptr, [](TpwObject* o, void*) { o->ClearMark(); });
    FSelectedList->Clear();
  }
  RefreshChanged();
}

// Marking more than one object never shows sizing handles: they belong to a single selection.
void TpwDataMod::MarkObject(TpwObject* Obj) {
  if (Obj != nullptr) {
    SelectObject(Obj);
    Obj->ShowMark();
  } else {
    FSelectedList->ForEach(nullptr, [](TpwObject* o, void*) {
      o->ShowHandles(false);
      o->IncludeFlags(ofSelected);
      o->ShowMark();
    });
  }
  if (OnMarkObject) OnMarkObject(Obj);
  RefreshChanged();
}

// The application sees the doomed objects, already flagged, while the selection still lists
// them; they are freed right after.
void TpwDataMod::DeleteSelection() {
  if (FUndoFunction.Contains(unDelete)) Backup(bmDelete);
  if (OnDeleteObjects) OnDeleteObjects(this);
  FSelectedList->Clear();
}

void TpwDataMod::ReleaseDeletedMasters() {
  std::unordered_set<TpwObject*> kept;
  std::vector<TpwObject*> chain;
  std::vector<TLineObj*> lines;
  FModuleState |= msAllLayers;
  ForEachObject(nullptr, [&](TpwObject* Obj, void*) {
    if (auto* line = dynamic_cast<TLineObj*>(Obj); line != nullptr && !line->HasFlag(ofDeleted)) lines.push_back(line);
    // Up the chain of slaves until it is known whether its top goes; each object is decided once.
    chain.clear();
    bool doomed = false;
    for (TpwObject* o = Obj; o != nullptr && !kept.contains(o); o = o->Master()) {
      if (o->HasFlag(ofDeleted)) {
        doomed = true;
        break;
      }
      chain.push_back(o);
      if (!o->HasFlag(ofSlave) || chain.size() >= (1u << 20)) break;
    }
    for (TpwObject* o : chain) {
      if (!doomed) {
        kept.insert(o);
      } else {
        o->IncludeFlags(ofDeleted);
        o->Changed();
      }
    }
  });
  for (TLineObj* line : lines) {
    if (line->HasFlag(ofDeleted)) continue;
    if (line->HasFlag(ofStartAttached) && line->Master() != nullptr && line->Master()->HasFlag(ofDeleted))
      line->SetMaster(nullptr);
    if (line->HasFlag(ofEndAttached) && line->EndMaster() != nullptr && line->EndMaster()->HasFlag(ofDeleted))
      line->SetEndMaster(nullptr);
  }
}

// --- The end of an object --------------------------------------------------------------------

// A selection entry can outlive its flag (walks clear the flags, the list keeps the objects),
// so the list is asked, not the object.
void TpwDataMod::ObjectGone(TpwObject* Obj) {
  FTold.erase(Obj);
  if (FJournal) FJournal->Gone(Obj);
  while (FSelectedList->Count() > 0 && FSelectedList->Remove(Obj) >= 0) {
  }
  if (TBoxHost* box = DrawFormHost()) box->ObjectGone(Obj);
  if (Obj->HasFlag(ofLinkTarget)) ReleaseLinksTo({Obj});
}

namespace {

// Obj stays where it stands, free of every link to an object in Going. SetMaster(nil) sets free
// the classes that attach; an object of a class that does not is set free here.
void LetGo(TpwObject* Obj, const std::unordered_set<const TpwObject*>& Going) {
  if (Going.contains(Obj->Master())) {
    const TPoint at{Obj->GetX(), Obj->GetY()};
    if (Obj->HasFlag(ofSlave | ofStartAttached)) Obj->SetMaster(nullptr);
    if (Going.contains(Obj->Master())) {
      const bool linked = Obj->HasFlag(ofSlave | ofStartAttached);
      Obj->ExcludeFlags(ofSlave | ofStartAttached);
      Obj->SetMasterLink(nullptr, Obj->MasterDX(), Obj->MasterDY());
      if (linked) Obj->SetPosition(at);
    }
  }
  if (auto* line = dynamic_cast<TLineObj*>(Obj); line != nullptr && Going.contains(line->EndMaster()))
    line->SetEndMaster(nullptr);
}

bool HangsOn(TpwObject* Obj, const std::unordered_set<const TpwObject*>& Going) {
  if (Obj->Master() != nullptr && Going.contains(Obj->Master())) return true;
  const auto* line = dynamic_cast<const TLineObj*>(Obj);
  return line != nullptr && line->EndMaster() != nullptr && Going.contains(line->EndMaster());
}

}  // namespace

// The dependents are collected first: letting go moves nothing, but it changes links the walk
// is reading.
void TpwDataMod::ReleaseLinksTo(const std::unordered_set<const TpwObject*>& Going) {
  if (FBulkFrees > 0 || Going.empty()) return;
  std::vector<TpwObject*> dependents;
  FModuleState |= msAllLayers;
  try {
    ForEachObject(nullptr, [&](TpwObject* Obj, void*) {
      if (!Going.contains(Obj) && HangsOn(Obj, Going)) dependents.push_back(Obj);
    });
  } catch (const EAbstractError&) {
    // A document that keeps no objects of its own holds no links to them either.
  }
  for (TpwObject* obj : dependents) LetGo(obj, Going);
}

TpwDataMod::TBulkFree::TBulkFree(TpwDataMod* Module) : FModule(Module) {
  if (FModule != nullptr) ++FModule->FBulkFrees;
}

TpwDataMod::TBulkFree::~TBulkFree() {
  if (FModule != nullptr) --FModule->FBulkFrees;
}

TpwDataMod::TBulkInsert::TBulkInsert(TpwDataMod* Module) : FModule(Module) {
  if (FModule != nullptr) FModule->DeferLayerOrder(true);
}

TpwDataMod::TBulkInsert::~TBulkInsert() {
  if (FModule != nullptr) FModule->DeferLayerOrder(false);
}

// --- Identity and numbering ---------------------------------------------------------------------

TpwObject* TpwDataMod::FindObjectByID(Integer ID) {
  return FindObjectByKey(static_cast<Word>(ID & 0xFFFF), static_cast<Word>((ID >> 16) & 0xFFFF));
}

std::uint64_t TpwDataMod::LinkIndexKey(Word ToolID, LongWord Number) {
  return (std::uint64_t{Number} << 16) | ToolID;
}

TpwObject* TpwDataMod::FindObjectByKey(Word ToolID, LongWord Number) {
  Word toolID = ToolID;
  const LongWord number = Number;
  // A file read through a map stores its masters under the old tool IDs too.
  if (CurrentMapper != nullptr)
    toolID = static_cast<Word>(CurrentMapper->Translate(static_cast<SmallInt>(toolID)));
  if (FLinking) {
    if (!FLinkIndex) {
      // The first object of each key, as the search below would find it.
      FLinkIndex = std::make_unique<std::unordered_map<std::uint64_t, TpwObject*>>();
      FLinkIndex->reserve(static_cast<std::size_t>(GetObjectCount()));
      FModuleState |= msAllLayers;
      ForEachObject(nullptr, [this](TpwObject* Obj, void*) {
        FLinkIndex->emplace(LinkIndexKey(Obj->GetToolID(), Obj->ID()), Obj);
      });
    }
    auto it = FLinkIndex->find(LinkIndexKey(toolID, number));
    if (it == FLinkIndex->end() && FLinkIndexPartial) {
      FLinkIndexPartial = false;
      FModuleState |= msAllLayers;
      ForEachObject(nullptr, [this](TpwObject* Obj, void*) {
        FLinkIndex->emplace(LinkIndexKey(Obj->GetToolID(), Obj->ID()), Obj);
      });
      it = FLinkIndex->find(LinkIndexKey(toolID, number));
    }
    return it != FLinkIndex->end() ? it->second : nullptr;
  }
  // A master may sit on a hidden layer; links must resolve regardless of what is shown.
  FModuleState |= msAllLayers;
  return FindObject(nullptr, [toolID, number](TpwObject* Obj, void*) {
    return Obj->GetToolID() == toolID && Obj->ID() == number;
  });
}

// Counters are created on first use, so generators may pick any counter index. Numbers go on
// past 65,535: a number repeated within a counter would tie links to the wrong object.
LongWord TpwDataMod::NextNumber(Word CounterIndex) {
  if (CounterIndex >= FCounters.size()) FCounters.resize(std::size_t{CounterIndex} + 1, LongWord{0});
  return ++FCounters[CounterIndex];
}

// --- What objects ask of the document -----------------------------------------------------------

TpwDataMod* TpwDataMod::DataModule() { return this; }
TpwObject* TpwDataMod::FindLinkedObject(Word ToolID, LongWord Number) { return FindObjectByKey(ToolID, Number); }
void TpwDataMod::ObjectSelected(TpwObject* Obj) { SelectObject(Obj); }
void TpwDataMod::ObjectUnselected(TpwObject* Obj) { UnselectObject(Obj); }
void TpwDataMod::ObjectMarked(TpwObject* Obj) { MarkObject(Obj); }
LongWord TpwDataMod::NextObjectNumber(Word CounterIndex) { return NextNumber(CounterIndex); }
void TpwDataMod::ObjectChangedArea(const TRect& R) { AddChangedRect(R); }

// --- The changed area -----------------------------------------------------------------------------

void TpwDataMod::RefreshChanged() {
  if (TBoxHost* box = DrawFormHost()) box->InvalidateChanged();
  ResetChangedRect();
}

bool TpwDataMod::ChangedBeyondExtent() {
  return GetMinX() > FChangedRect.Left || GetMaxX() < FChangedRect.Right ||
         GetMinY() > FChangedRect.Top || GetMaxY() < FChangedRect.Bottom;
}

bool TpwDataMod::ExtentEquals(const TRect& R) {
  return R.Left == GetMinX() && R.Right == GetMaxX() && R.Top == GetMinY() &&
         R.Bottom == GetMaxY();
}

void TpwDataMod::AddChangedRect(const TRect& R) {
  FChangedRect = FChangedRect.Union(R);
}

TLayerClass TpwDataMod::LayerClass() {
  TLayerClass layerClass = LayerClassOf_TpwLayer();
  if (OnLayerSetClass) OnLayerSetClass(layerClass);
  return layerClass != nullptr ? layerClass : LayerClassOf_TpwLayer();
}


void TpwDataMod::ForgetFoundObject() {
  if (TBoxHost* box = DrawFormHost()) box->ForgetFoundObject();
}
