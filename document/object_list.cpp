#include "document/object_list.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "document/data_mod.h"
#include "document/drawing_file.h"
#include "document/object_index.h"
#include "document/tool_map.h"
#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/object_base.h"
#include "objects/object_host.h"
#include "objects/object_records.h"
#include "platform/core/exceptions.h"
#include "platform/ui/menus.h"

// An object without a creator has no generator to stand in front of or behind others by.
Integer ObjectZOrder(TpwObject* Obj) {
  const TCustomGenerator* generator = Obj->Generator();
  return generator != nullptr ? generator->ZOrder() : 0;
}

// --- TCapList ------------------------------------------------------------------------------

namespace {

// Objects of generators marked not stored are rebuilt by the application, never read back.
bool IsStored(TpwObject* Obj) {
  const TCustomGenerator* generator = Obj->Generator();
  return generator == nullptr || (generator->ClassFlags() & gfNotStored) == 0;
}

// An object flagged deleted only waits for its purge: read back from a file, it would be a
// live object again. A backup taken as it is deleted keeps it, so that an undo brings it back.
bool SavedInLayer(TpwObject* Obj) {
  if (!IsStored(Obj)) return false;
  if (!Obj->HasFlag(ofDeleted)) return true;
  const TpwDataMod* module = Obj->GetDataModule();
  return module == nullptr || (module->ModuleState() & msSavingFile) == 0;
}

}  // namespace

// Bare records without any framing: the move backup, where the reader knows what it saved.
void TCapList::SaveObjects(TStream& Stream) {
  ForEach(&Stream, [](TpwObject* Obj, void* Data) {
    if (IsStored(Obj)) Obj->ReadWrite(static_cast<TStream*>(Data), smSave);
  });
}

// The count is taken once: a walk never sees objects that its callbacks append.
void TCapList::ForEach(void* Data, const TObjectProc& Proc) {
  const TPositionScope positions;
  const Integer count = Count();
  for (Integer i = 0; i < count; ++i)
    if (TpwObject* obj = Objects(i)) Proc(obj, Data);
}

// Walking backwards lets a callback take the current object out of the list (an unselected
// slave leaves the selection this way) without disturbing the objects still to come.
void TCapList::ForEachBack(void* Data, const TObjectProc& Proc) {
  const TPositionScope positions;
  for (Integer i = Count() - 1; i >= 0; --i)
    if (TpwObject* obj = Objects(i)) Proc(obj, Data);
}

void TCapList::SetSearchStart(Integer I) { FSearchStart = I < Count() ? I : 0; }

namespace {

// The order a wrap-around search visits a list in: one or two runs of indices.
struct TSearchRun {
  Integer From;
  Integer To;  // inclusive
  Integer Step;
};

bool Passes(TCapList& List, Integer I, void* Data, const TObjectTest& Test) {
  TpwObject* obj = List.Objects(I);
  return obj != nullptr && Test(obj, Data);
}

// Candidates name positions of the list as it stands, so they need no index check; a test that
// shrinks the list meanwhile still gets the list's index error.
bool CandidatePasses(TCapList& List, Integer I, void* Data, const TObjectTest& Test) {
  if (I >= List.Count()) return Passes(List, I, Data, Test);
  auto* obj = static_cast<TpwObject*>(List.List()[I]);
  return obj != nullptr && Test(obj, Data);
}

// Runs the search over Run; the index found, -1 for none.
Integer SearchRun(TCapList& List, const TSearchRun& Run, void* Data, const TObjectTest& Test) {
  for (Integer i = Run.From; Run.Step > 0 ? i <= Run.To : i >= Run.To; i += Run.Step)
    if (Passes(List, i, Data, Test)) return i;
  return -1;
}

// A search start that no longer names an object (the list shrank) counts as the beginning.
Integer ValidStart(Integer SearchStart, Integer Count) {
  return SearchStart >= 0 && SearchStart < Count ? SearchStart : 0;
}

}  // namespace

Integer TCapList::FindFirstIndex(void* Data, const TObjectTest& Test) {
  const TPositionScope positions;
  const Integer n = Count();
  const Integer s = ValidStart(FSearchStart, n);
  Integer found = SearchRun(*this, {s, n - 1, 1}, Data, Test);
  if (found < 0 && s > 0) {
    found = SearchRun(*this, {0, s - 1, 1}, Data, Test);
    FSearchStart = 0;
  }
  return found;
}

TpwObject* TCapList::FindFirst(void* Data, const TObjectTest& Test) {
  const Integer found = FindFirstIndex(Data, Test);
  FSearchStart = 0;
  return found < 0 ? nullptr : Objects(found);
}

Integer TCapList::FindLastIndex(void* Data, const TObjectTest& Test) {
  const TPositionScope positions;
  const Integer n = Count();
  const Integer s = ValidStart(FSearchStart, n);
  Integer found = SearchRun(*this, {s > 0 ? s - 1 : n - 1, 0, -1}, Data, Test);
  if (found < 0 && s > 0) {
    found = SearchRun(*this, {n - 1, s, -1}, Data, Test);
    FSearchStart = 0;
  }
  return found;
}

TpwObject* TCapList::FindLast(void* Data, const TObjectTest& Test) {
  const Integer found = FindLastIndex(Data, Test);
  return found < 0 ? nullptr : Objects(found);
}

Integer TCapList::FindFirstIndexAmong(const std::vector<Integer>& Candidates, void* Data,
                                      const TObjectTest& Test) {
  const Integer s = ValidStart(FSearchStart, Count());
  const auto split = std::lower_bound(Candidates.begin(), Candidates.end(), s);
  for (auto it = split; it != Candidates.end(); ++it)
    if (CandidatePasses(*this, *it, Data, Test)) return *it;
  if (s == 0) return -1;
  Integer found = -1;
  for (auto it = Candidates.begin(); it != split && found < 0; ++it)
    if (CandidatePasses(*this, *it, Data, Test)) found = *it;
  FSearchStart = 0;
  return found;
}

Integer TCapList::FindLastIndexAmong(const std::vector<Integer>& Candidates, void* Data,
                                     const TObjectTest& Test) {
  const Integer s = ValidStart(FSearchStart, Count());
  // The first run goes down from just before the start, or from the end when there is none.
  const auto split = s > 0 ? std::lower_bound(Candidates.begin(), Candidates.end(), s) : Candidates.end();
  for (auto it = split; it != Candidates.begin();) {
    --it;
    if (CandidatePasses(*this, *it, Data, Test)) return *it;
  }
  if (s == 0) return -1;
  Integer found = -1;
  for (auto it = Candidates.end(); it != split && found < 0;) {
    --it;
    if (CandidatePasses(*this, *it, Data, Test)) found = *it;
  }
  FSearchStart = 0;
  return found;
}

Integer TCapList::InsertPos(Integer ZOrder) {
  const Integer count = Count();
  if (count > 0 && FUnsettledFrom < 0 && InZOrder()) {
    if (ObjectZOrder(Objects(count - 1)) >= ZOrder) return count;
    Integer low = 0, high = count - 1;  // Objects(high) has a smaller z-order
    while (low < high) {
      const Integer middle = low + (high - low) / 2;
      if (ObjectZOrder(Objects(middle)) < ZOrder)
        high = middle;
      else
        low = middle + 1;
    }
    return low;
  }
  for (Integer i = 0; i < count; ++i) {
    TpwObject* obj = Objects(i);
    if (obj != nullptr && ObjectZOrder(obj) < ZOrder) return i;
  }
  return count;
}

// Z-order 0 is the common case and always goes to the end, so most insertions cost no scan.
Integer TCapList::AddObject(TpwObject* Obj) {
  Integer index = Count();
  if (HasState(lsSortByZOrder) && index > 0) {
    const Integer zOrder = ObjectZOrder(Obj);
    const auto lastZOrder = [this, index] { return ObjectZOrder(Objects(index - 1)); };
    if (FDeferrals > 0 && zOrder >= 0 && (FUnsettledFrom >= 0 || (InZOrder() && lastZOrder() >= 0))) {
      if (FUnsettledFrom < 0 && lastZOrder() < zOrder) FUnsettledFrom = index;
    } else {
      SettleOrder();
      if (zOrder != 0) index = InsertPos(zOrder);
    }
  }
  // An insertion that keeps the order keeps it known, so that the next one needs no scan.
  const bool known = FOrderChanges == Changes() && FOrderEpoch == ZOrderEpoch;
  const bool stillInOrder = known && FInOrder && FUnsettledFrom < 0 && FitsAt(index, ObjectZOrder(Obj));
  Insert(index, Obj);
  if (known) {
    FInOrder = stillInOrder;
    FOrderChanges = Changes();
  }
  ObjectInserted(index);
  return index;
}

bool TCapList::FitsAt(Integer Index, Integer ZOrder) {
  return (Index == 0 || ObjectZOrder(Objects(Index - 1)) >= ZOrder) &&
         (Index == Count() || ObjectZOrder(Objects(Index)) <= ZOrder);
}

bool TCapList::InZOrder() {
  if (FOrderChanges == Changes() && FOrderEpoch == ZOrderEpoch) return FInOrder;
  const Integer count = Count();
  Integer previous = 0;
  FInOrder = true;
  for (Integer i = 0; i < count && FInOrder; ++i) {
    TpwObject* obj = Objects(i);
    if (obj == nullptr) {
      FInOrder = false;
      break;
    }
    const Integer zOrder = ObjectZOrder(obj);
    FInOrder = i == 0 || previous >= zOrder;
    previous = zOrder;
  }
  FOrderChanges = Changes();
  FOrderEpoch = ZOrderEpoch;
  return FInOrder;
}

void TCapList::DeferOrder() { ++FDeferrals; }

void TCapList::EndDeferOrder() {
  if (FDeferrals > 0 && --FDeferrals == 0) SettleOrder();
}

// The objects in front of the first one out of order are in order; merging them with the others
// sorted stably is the stable sort of the whole list, which is what inserting one object after
// another at its place gives. Objects taken out meanwhile change nothing of that.
void TCapList::SettleOrder() {
  if (FUnsettledFrom < 0) return;
  FUnsettledFrom = -1;
  void** items = List();
  const Integer count = Count();
  const auto zOf = [](void* Item) { return Item != nullptr ? ObjectZOrder(static_cast<TpwObject*>(Item)) : 0; };
  const auto before = [&zOf](void* A, void* B) { return zOf(A) > zOf(B); };
  Integer from = 1;
  while (from < count && !before(items[from], items[from - 1])) ++from;
  if (from >= count) return;
  std::stable_sort(items + from, items + count, before);
  std::inplace_merge(items, items + from, items + count, before);
  EntriesRewritten();
  ObjectsReordered();
}

void TCapList::ObjectInserted(Integer) {}

void TCapList::ObjectsReordered() {}

void TCapList::DeleteKeepingOrder(Integer Index) {
  const bool known = FOrderChanges == Changes() && FOrderEpoch == ZOrderEpoch;
  Delete(Index);
  if (known) FOrderChanges = Changes();
}

// --- TpwLayer ------------------------------------------------------------------------------

TpwLayer::TpwLayer(const std::string& AName, Integer ACapacity) : FLife(this, [](TpwLayer*) {}) {
  SetName(AName);
  SetCapacity(ACapacity);
  IncludeState(lsSortByZOrder);
}

TpwLayer::~TpwLayer() {
  FLife.reset();
  FreeObjects();
}

// --- Searches through the object index -----------------------------------------------------------

void TpwLayer::InvalidateIndex() {
  if (FIndex) FIndex->Invalidate();
}

void TpwLayer::ObjectInserted(Integer Index) {
  if (FIndex) FIndex->Inserted(*this, Index);
}

void TpwLayer::ObjectsReordered() { InvalidateIndex(); }

// A layer without an index yet makes one: it must name the followers of Obj even while it is
// hidden and never searched.
void TpwLayer::ObjectBoundsChanged(TpwObject* Obj, std::vector<TpwObject*>& Followers) {
  if (!FIndex) FIndex = std::make_unique<TObjectIndex>();
  FIndex->BoundsChanged(*this, Obj, Followers);
}

Integer TpwLayer::RemoveObject(TpwObject* Obj) {
  const Integer index = IndexOf(Obj);
  if (index < 0) return -1;
  DeleteKeepingOrder(index);
  if (FIndex) FIndex->Removed(*this, index, Obj);
  return index;
}

void TpwLayer::InsertAt(Integer Index, TpwObject* Obj) {
  Insert(Index, Obj);
  ObjectInserted(Index);
}

void TpwLayer::RemoveAt(Integer Index) {
  auto* obj = Objects(Index);
  Delete(Index);
  if (FIndex) FIndex->Removed(*this, Index, obj);
}

std::size_t TpwLayer::IndexMemoryUsed() const { return FIndex ? FIndex->MemoryUsed() : 0; }

bool TpwLayer::IndexCandidates(const TRect& Area, std::vector<Integer>& Indices) {
  if (!FIndexed) return false;
  if (!FIndex) FIndex = std::make_unique<TObjectIndex>();
  return FIndex->Candidates(*this, Area, Indices);
}

// The candidate buffer is borrowed for the search and handed back afterwards, so a test that
// searches the layer again gets a buffer of its own. Without an index the whole list is searched.
Integer TpwLayer::SearchIn(const TRect& Area, void* Data, const TObjectTest& Test, TCandidateSearch Among,
                           TListSearch Whole) {
  std::vector<Integer> candidates = std::move(FCandidates);
  const Integer found = IndexCandidates(Area, candidates) ? (this->*Among)(candidates, Data, Test)
                                                          : (this->*Whole)(Data, Test);
  FCandidates = std::move(candidates);
  return found;
}

Integer TpwLayer::FindFirstIndexIn(const TRect& Area, void* Data, const TObjectTest& Test) {
  return SearchIn(Area, Data, Test, &TpwLayer::FindFirstIndexAmong, &TpwLayer::FindFirstIndex);
}

Integer TpwLayer::FindLastIndexIn(const TRect& Area, void* Data, const TObjectTest& Test) {
  return SearchIn(Area, Data, Test, &TpwLayer::FindLastIndexAmong, &TpwLayer::FindLastIndex);
}

TpwObject* TpwLayer::FindFirstIn(const TRect& Area, void* Data, const TObjectTest& Test) {
  const Integer found = FindFirstIndexIn(Area, Data, Test);
  FSearchStart = 0;
  return found < 0 ? nullptr : Objects(found);
}

TpwObject* TpwLayer::FindLastIn(const TRect& Area, void* Data, const TObjectTest& Test) {
  const Integer found = FindLastIndexIn(Area, Data, Test);
  return found < 0 ? nullptr : Objects(found);
}

// A stale extent is rebuilt by the full walk, and objects that are prepared before every paint
// must all be visited: both take the whole list.
void TpwLayer::ForEachIn(const TRect& Area, void* Data, const TObjectProc& Proc) {
  std::vector<Integer> candidates = std::move(FCandidates);
  if (HasState(lsExtentStale) || !IndexCandidates(Area, candidates) || FIndex->HasPrePaint()) {
    FCandidates = std::move(candidates);
    ForEach(Data, Proc);
    return;
  }
  // Like the full walk, the walk goes on over the positions it set out with if a callback
  // changes the list.
  for (const Integer i : candidates) {
    if (i >= Count()) break;
    if (TpwObject* obj = Objects(i)) Proc(obj, Data);
  }
  FCandidates = std::move(candidates);
}

// A cut-short save (SaveAborted) still closes the record, so the file stays readable.
void TpwLayer::SaveObjects(TStream& Stream) {
  if (FName.has_value()) {
    Stream.WriteInteger(static_cast<Integer>(FName->size()));
    Stream.WriteBuffer(FName->c_str(), static_cast<Int64>(FName->size()) + 1);
    ReportInfo(220, const_cast<char*>(FName->c_str()));
  } else {
    Stream.WriteInteger(0);
  }
  Pack();
  Integer count = Count();
  ReportInfo(210, &count);
  for (Integer i = 0; i < count && !SaveAborted; ++i) {
    TpwObject* obj = Objects(i);
    if (SavedInLayer(obj)) obj->ReadWrite(&Stream, smSave);
    ReportStep(i + 1);
  }
  Stream.WriteSmallInt(LayerEndMarker);
}

namespace {

SmallInt ReadToolID(TStream& Stream) {
  if (FileVersionAtLeast(0x2090)) return Stream.ReadSmallInt();
  return static_cast<SmallInt>(Stream.ReadInteger() & 0xFFFF);
}

// The name is a C string on disk. A length of zero or less means no name and no bytes; a length
// the stream cannot hold marks a damaged file. The name ends at its first zero byte, or after
// the stored length when a damaged file holds none.
std::string ReadLayerName(TStream& Stream) {
  const Integer length = Stream.ReadInteger();
  if (length <= 0) return {};
  if (Int64{length} + 1 > Stream.Remaining()) throw EReadError();
  std::string name(static_cast<std::size_t>(length) + 1, '\0');
  Stream.ReadBuffer(name.data(), Int64{length} + 1);
  name.resize(std::min(name.find('\0'), static_cast<std::size_t>(length)));
  return name;
}

}  // namespace

// Objects are appended as stored, without z-order insertion or extent: the record already is in
// paint order, and the extent is rebuilt once the links are resolved.
void TpwLayer::LoadObjects(TStream& Stream, TComponent* Owner) {
  if (FileVersionAtLeast(0x2004)) SetName(ReadLayerName(Stream));
  SmallInt toolID = ReadToolID(Stream);
  while (toolID != LayerEndMarker) {
    if (Stream.Remaining() <= 0) Abort();
    if (CurrentMapper != nullptr) toolID = static_cast<SmallInt>(CurrentMapper->Translate(toolID));
    TCreatorHost* creator = FindCreatorHost(Owner, toolID);
    if (creator == nullptr) Abort();
    std::unique_ptr<TpwObject> obj(creator->NewObject());
    if (obj == nullptr) Abort();
    obj->ReadWrite(&Stream, smLoad);
    if (obj->HasFlag(ofDeleted)) {
      const TpwDataMod* module = obj->GetDataModule();
      if (module != nullptr && (module->ModuleState() & msLoadingFile) != 0) {
        toolID = ReadToolID(Stream);
        continue;
      }
    }
    Insert(Count(), obj.release());
    // Without an observer the position is not worth asking for.
    if (ProgressHook != nullptr) ReportStep(static_cast<Integer>(Stream.Position()));
    toolID = ReadToolID(Stream);
  }
}

void TpwLayer::ForEach(void* Data, const TObjectProc& Proc) { WalkRebuilding(Data, Proc, false); }

void TpwLayer::ForEachBack(void* Data, const TObjectProc& Proc) { WalkRebuilding(Data, Proc, true); }

// A stale extent is rebuilt on the way, so the paint walk that follows a change costs no second
// pass over the layer. Each object is included after its callback, which may have moved it.
void TpwLayer::WalkRebuilding(void* Data, const TObjectProc& Proc, bool Backwards) {
  const TPositionScope positions;
  const bool rebuild = HasState(lsExtentStale);
  const Integer count = Count();
  for (Integer step = 0; step < count; ++step) {
    TpwObject* obj = Objects(Backwards ? count - 1 - step : step);
    if (obj == nullptr) continue;
    Proc(obj, Data);
    if (rebuild) IncludeObject(obj);
  }
  if (rebuild) Pack();
  ExcludeState(lsExtentStale);
}

namespace {

// The document of a layer's objects: a layer knows no data module of its own; its objects reach
// it through their creator's box.
TpwDataMod* ModuleOf(const TCapList& List) {
  for (Integer i = 0; i < List.Count(); ++i)
    if (TpwObject* obj = List.Objects(i)) return obj->GetDataModule();
  return nullptr;
}

// Frees the objects of List that Doomed picks, Free(index) doing the work. The objects of other
// layers that hang on them let go first, all in one walk, and the objects then go without a
// walk of their own.
template <class TDoomed, class TFree>
void FreeTogether(TCapList& List, const TDoomed& Doomed, const TFree& Free) {
  TpwDataMod* module = ModuleOf(List);
  // Only objects that were ever taken as a master can leave a link behind.
  bool linked = false;
  if (module != nullptr && !module->FreeingInBulk())
    for (Integer i = 0; i < List.Count() && !linked; ++i)
      if (TpwObject* obj = List.Objects(i)) linked = obj->HasFlag(ofLinkTarget) && Doomed(obj);
  if (linked) {
    std::unordered_set<const TpwObject*> going;
    for (Integer i = 0; i < List.Count(); ++i)
      if (TpwObject* obj = List.Objects(i); obj != nullptr && Doomed(obj)) going.insert(obj);
    module->ReleaseLinksTo(going);
  }
  const TpwDataMod::TBulkFree bulk(module);
  for (Integer i = 0; i < List.Count(); ++i)
    if (TpwObject* obj = List.Objects(i); obj != nullptr && Doomed(obj)) Free(i);
}

}  // namespace

void TpwLayer::FreeObjects() {
  FreeTogether(*this, [](TpwObject*) { return true; }, [this](Integer I) { delete Objects(I); });
}

Integer TpwLayer::Add(TpwObject* Obj) {
  const Integer index = AddObject(Obj);
  if (index >= 0) IncludeObject(Obj);
  return index;
}

// Objects report a side without limit with the sentinels MaxInt and -MaxInt; such a side would
// make the scroll range useless, so it never enters the extent. The extent fields are compared
// directly: reading MinX and friends here would start a rebuild in the middle of one.
void TpwLayer::IncludeObject(TpwObject* Obj) {
  if (Obj->HasFlag(ofLinkPending)) return;
  TRect r;
  Obj->MarginBounds(r);
  bool grown = false;
  auto widen = [&grown](Integer& side, Integer value) {
    side = value;
    grown = true;
  };
  if (!Obj->HasFlag(ofNoExtentX)) {
    if (r.Right > FExtent.Right && r.Right != MaxInt) widen(FExtent.Right, r.Right);
    if (r.Left < FExtent.Left && r.Left >= -MaxInt + 1) widen(FExtent.Left, r.Left);
  }
  if (!Obj->HasFlag(ofNoExtentY)) {
    if (r.Bottom > FExtent.Bottom && r.Bottom != MaxInt) widen(FExtent.Bottom, r.Bottom);
    if (r.Top < FExtent.Top && r.Top >= -MaxInt + 1) widen(FExtent.Top, r.Top);
  }
  if (grown && CurrentScale != nullptr) CurrentScale->IncludeState(sfExtentChanged);
}

// Deliberately no reset: InvalidateExtent has emptied the extent when shrinking is wanted.
void TpwLayer::RebuildExtent() {
  const TPositionScope positions;
  ExcludeState(lsExtentStale);
  const Integer count = Count();
  for (Integer i = 0; i < count; ++i)
    if (TpwObject* obj = Objects(i)) IncludeObject(obj);
}

void TpwLayer::InvalidateExtent() {
  IncludeState(lsExtentStale);
  FExtent = EmptyBounds;
}

void TpwLayer::ExcludeBounds(const TRect& Bounds) {
  if (HasState(lsExtentStale)) return;
  if (Bounds.Left <= FExtent.Left || Bounds.Right >= FExtent.Right || Bounds.Top <= FExtent.Top ||
      Bounds.Bottom >= FExtent.Bottom)
    InvalidateExtent();
}

void TpwLayer::RebuildIfStale() {
  if (HasState(lsExtentStale)) RebuildExtent();
}

void TpwLayer::GetExtent(TRect& R) {
  RebuildIfStale();
  R = FExtent;
}

Integer TpwLayer::MinX() {
  RebuildIfStale();
  return FExtent.Left;
}

Integer TpwLayer::MinY() {
  RebuildIfStale();
  return FExtent.Top;
}

Integer TpwLayer::MaxX() {
  RebuildIfStale();
  return FExtent.Right;
}

Integer TpwLayer::MaxY() {
  RebuildIfStale();
  return FExtent.Bottom;
}

// The end of the list is painted last, so it is the top of the picture.
Integer TpwLayer::MoveToEnd(TpwObject* Obj, bool KeepZOrder) {
  if (RemoveObject(Obj) < 0) return -1;
  Integer index;
  if (KeepZOrder) {
    index = AddObject(Obj);
  } else {
    ExcludeState(lsSortByZOrder);
    index = AddObject(Obj);
    IncludeState(lsSortByZOrder);
  }
  Obj->Changed();
  return index;
}

// With KeepZOrder the object goes to the front of its own z-order band: just behind the last
// object (seen from the end) that has a larger z-order.
Integer TpwLayer::MoveToStart(TpwObject* Obj, bool KeepZOrder) {
  SettleOrder();
  if (RemoveObject(Obj) < 0) return -1;
  Integer index = 0;
  if (KeepZOrder) {
    const Integer zOrder = ObjectZOrder(Obj);
    for (Integer i = Count() - 1; i >= 0; --i) {
      TpwObject* other = Objects(i);
      if (other != nullptr && ObjectZOrder(other) > zOrder) {
        index = i + 1;
        break;
      }
    }
  }
  Insert(index, Obj);
  ObjectInserted(index);
  Obj->Changed();
  return index;
}

// The survivors are included again so that the extent never lags behind a purge that follows
// moves; it does not shrink here, that takes InvalidateExtent.
void TpwLayer::PurgeDeleted() {
  FreeTogether(*this, [](TpwObject* Obj) { return Obj->HasFlag(ofDeleted); }, [this](Integer I) {
    // A purge takes out many objects at once; one build afterwards costs less than shifting
    // the entries for each.
    InvalidateIndex();
    TpwObject* obj = Objects(I);
    Put(I, nullptr);
    delete obj;
  });
  const Integer count = Count();
  for (Integer i = 0; i < count; ++i)
    if (TpwObject* obj = Objects(i)) IncludeObject(obj);
  Pack();
}

void TpwLayer::SetName(const std::string& S) {
  if (S.empty())
    FName.reset();
  else
    FName = S;
}

void TpwLayer::SetVisible(bool B) {
  if (B)
    ExcludeState(lsHidden);
  else
    IncludeState(lsHidden);
  Pack();
  if (Count() == 0) return;
  // The layer knows no data module of its own; its objects reach it through their creator's box.
  // An object need not have a creator, and then it knows no box either.
  TpwDataMod* dataModule = Objects(0)->GetDataModule();
  if (dataModule == nullptr) return;
  GetExtent(dataModule->ChangedRect());
  dataModule->RefreshChanged();
}

// The menu item that toggles a layer shows its state with the check mark.
void TpwLayer::ToggleVisible(TObject* Sender) {
  SetVisible(!Visible());
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) item->SetChecked(Visible());
}

TLayerClass LayerClassOf_TpwLayer() {
  static const TLayerClassInfo info{
      "TpwLayer", [](const std::string& Name, Integer Capacity) { return new TpwLayer(Name, Capacity); }};
  return &info;
}
