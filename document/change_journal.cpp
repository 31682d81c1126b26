#include "document/change_journal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "document/drawing_file.h"
#include "objects/line_object.h"
#include "objects/object_host.h"
#include "objects/object_records.h"
#include "platform/core/exceptions.h"

bool TChangeJournal::TStep::Empty() const {
  if (CountersBefore != CountersAfter || Before.size() != After.size()) return false;
  for (const TEntry& before : Before) {
    if (before.Other < 0) return false;
    const TEntry& after = After[static_cast<std::size_t>(before.Other)];
    if (after.Layer != before.Layer || after.Index != before.Index || after.Length != before.Length ||
        !std::equal(Record(before), Record(before) + before.Length, Record(after)))
      return false;
  }
  return true;
}

std::size_t TChangeJournal::TStep::MemoryUsed() const {
  std::size_t bytes = sizeof(TStep) + (CountersBefore.capacity() + CountersAfter.capacity()) * sizeof(TCounters::value_type);
  return bytes + (Before.capacity() + After.capacity()) * sizeof(TEntry) + Records.capacity();
}

TChangeJournal::TChangeJournal(TpwDataMod& Module) : FModule(Module) {}

std::span<const Byte> TChangeJournal::RecordOf(TpwObject* Obj) {
  FScratch.SetSize(0);
  Obj->ReadWrite(&FScratch, smSave);
  return {FScratch.Memory(), static_cast<std::size_t>(FScratch.Size())};
}

// The block grows by an eighth: it holds the whole drawing, and doubling would leave as much
// unused as it holds.
void TChangeJournal::MakeRoom(std::size_t More) {
  if (FArena.capacity() - FArena.size() < More) FArena.reserve(FArena.size() + FArena.size() / 8 + More);
}

TChangeJournal::TKept TChangeJournal::Keep(TpwObject* Obj, std::span<const Byte> Record) {
  const TKept kept{Obj, FArena.size(), static_cast<std::uint32_t>(Record.size())};
  MakeRoom(Record.size());
  FArena.insert(FArena.end(), Record.begin(), Record.end());
  return kept;
}

// Records replaced leave their bytes behind; once they are the larger part, the block is copied
// without them, so that it never holds more than twice what the drawing's records need.
void TChangeJournal::CompactIfWasteful() {
  if (FGarbage <= FArena.size() / 2) return;
  std::vector<Byte> arena;
  arena.reserve(FArena.size() - FGarbage);
  for (std::vector<TKept>& order : FOrder)
    for (TKept& kept : order) {
      const std::span<const Byte> record = KeptRecord(kept);
      kept.Offset = arena.size();
      arena.insert(arena.end(), record.begin(), record.end());
    }
  FArena.swap(arena);
  FGarbage = 0;
}

// A layer's order after a step: Came names the objects at their new places (by place) with
// their records, Gone the places of the old order that were left (by place); every other object
// is the next of the old order that was not left, with the record it had. Answers false where the
// layer does not fit that (which a step never does): the caller takes the whole drawing then.
bool TChangeJournal::TakeOrder(Integer Layer, const std::vector<Integer>& Gone, const std::vector<const TEntry*>& Came,
                               const TStep& Step) {
  if (FOrder.size() <= static_cast<std::size_t>(Layer)) FOrder.resize(static_cast<std::size_t>(Layer) + 1);
  std::vector<TKept> old = std::move(FOrder[static_cast<std::size_t>(Layer)]);
  std::vector<TKept>& order = FOrder[static_cast<std::size_t>(Layer)];
  order.clear();
  for (const TKept& kept : old) Discard(kept);
  TpwLayer* layer = FModule.LayerAt(Layer);
  if (layer == nullptr) return Came.empty();
  order.reserve(static_cast<std::size_t>(layer->Count()));
  std::size_t next = 0, gone = 0, came = 0;
  Integer index = 0;
  for (Integer i = 0; i < layer->Count(); ++i) {
    TpwObject* obj = layer->Objects(i);
    if (obj == nullptr) continue;
    if (came < Came.size() && Came[came]->Index == index) {
      const TEntry& entry = *Came[came++];
      order.push_back(Keep(obj, {Step.Record(entry), entry.Length}));
    } else {
      while (gone < Gone.size() && static_cast<std::size_t>(Gone[gone]) == next) ++gone, ++next;
      if (next >= old.size() || old[next].Obj != obj) return false;
      order.push_back(old[next++]);
      FGarbage -= order.back().Length;
    }
    ++index;
  }
  return came == Came.size();
}

// Both lists run by layer, then by place.
bool TChangeJournal::TakeOrder(const std::vector<TEntry>& Gone, const std::vector<TEntry>& Came, const TStep& Step) {
  std::size_t coming = 0;
  for (const TEntry& entry : Came) coming += entry.Length;
  MakeRoom(coming);
  const Integer layers = std::max<Integer>(FModule.LayerCount(), static_cast<Integer>(FOrder.size()));
  std::size_t g = 0, c = 0;
  bool fits = true;
  for (Integer l = 0; l < layers && fits; ++l) {
    std::vector<Integer> gone;
    std::vector<const TEntry*> came;
    for (; g < Gone.size() && Gone[g].Layer == l; ++g) gone.push_back(Gone[g].Index);
    for (; c < Came.size() && Came[c].Layer == l; ++c) came.push_back(&Came[c]);
    if (!gone.empty() || !came.empty()) fits = TakeOrder(l, gone, came, Step);
  }
  if (FOrder.size() > static_cast<std::size_t>(FModule.LayerCount())) {
    for (std::size_t l = static_cast<std::size_t>(FModule.LayerCount()); l < FOrder.size(); ++l)
      for (const TKept& kept : FOrder[l]) Discard(kept);
    FOrder.resize(static_cast<std::size_t>(FModule.LayerCount()));
  }
  return fits && g == Gone.size() && c == Came.size();
}

// A record measured anew mostly keeps its length (a size is a number of fixed width): it is
// written over the old one then.
void TChangeJournal::TakeRescaled() {
  std::unordered_set<const TpwObject*> rescaled;
  rescaled.reserve(FRescaled.size());
  rescaled.insert(FRescaled.begin(), FRescaled.end());
  FRescaled = {};
  for (std::vector<TKept>& order : FOrder)
    for (TKept& kept : order) {
      // Only objects that stood at the step's start have a record of then; those the step
      // touched keep it.
      if (!rescaled.contains(kept.Obj) || FTouched.contains(kept.Obj)) continue;
      const std::span<const Byte> record = RecordOf(kept.Obj);
      if (record.size() == kept.Length) {
        std::copy(record.begin(), record.end(), FArena.begin() + static_cast<std::ptrdiff_t>(kept.Offset));
      } else {
        Discard(kept);
        kept = Keep(kept.Obj, record);
      }
    }
  CompactIfWasteful();
}

void TChangeJournal::Reset() {
  FTouched.clear();
  FOrder.clear();
  FArena.clear();
  FGarbage = 0;
  const Integer layers = FModule.LayerCount();
  FOrder.resize(static_cast<std::size_t>(layers));
  // Room for records of a usual size; what is left over goes at the end, where it is worth a copy.
  constexpr std::size_t UsualRecord = 64;
  std::size_t objects = 0;
  for (Integer l = 0; l < layers; ++l) objects += static_cast<std::size_t>(FModule.LayerAt(l)->Count());
  FArena.reserve(objects * UsualRecord);
  for (Integer l = 0; l < layers; ++l) {
    TpwLayer* layer = FModule.LayerAt(l);
    std::vector<TKept>& order = FOrder[static_cast<std::size_t>(l)];
    order.reserve(static_cast<std::size_t>(layer->Count()));
    for (Integer i = 0; i < layer->Count(); ++i)
      if (TpwObject* obj = layer->Objects(i)) order.push_back(Keep(obj, RecordOf(obj)));
  }
  if (FArena.capacity() - FArena.size() > FArena.size() / 8) FArena.shrink_to_fit();
  FCounters = FModule.Counters();
  FModule.ForgetTold();
  FValid = true;
}

void TChangeJournal::Invalidate() {
  FValid = false;
  FTouched.clear();
  FOrder = {};
  FArena = {};
  FGarbage = 0;
}

std::size_t TChangeJournal::MemoryUsed() const {
  std::size_t bytes = FArena.capacity();
  for (const auto& order : FOrder) bytes += order.capacity() * sizeof(TKept);
  return bytes;
}

// The touched objects at the last end of a step are found in the order taken then, those of now
// in the layers; an object found at both ends (not freed in between) is one object.
TChangeJournal::TStep TChangeJournal::Diff() {
  TStep step;
  step.CountersBefore = FCounters;
  step.CountersAfter = FModule.Counters();
  if (FTouched.empty()) return step;
  // A step touches few of many objects: one of 1024 bits for each touched address lets most
  // others pass without a lookup.
  std::array<std::uint64_t, 16> bits{};
  auto bit = [](const TpwObject* Obj) {
    const auto a = reinterpret_cast<std::uintptr_t>(Obj) >> 4;
    return static_cast<std::size_t>((a ^ a >> 10) & 1023);
  };
  for (const auto& [obj, died] : FTouched) bits[bit(obj) >> 6] |= std::uint64_t{1} << (bit(obj) & 63);
  auto touched = [&](const TpwObject* Obj) {
    const std::size_t b = bit(Obj);
    return (bits[b >> 6] >> (b & 63) & 1) != 0 && FTouched.contains(Obj);
  };
  std::vector<TPlace> before;
  for (std::size_t l = 0; l < FOrder.size(); ++l) {
    const std::vector<TKept>& order = FOrder[l];
    for (std::size_t i = 0; i < order.size(); ++i)
      if (touched(order[i].Obj)) before.push_back({Integer(l), Integer(i), order[i].Obj});
  }
  std::vector<TPlace> after;
  const Integer layers = FModule.LayerCount();
  for (Integer l = 0; l < layers; ++l) {
    TpwLayer* layer = FModule.LayerAt(l);
    Integer index = 0;
    for (Integer i = 0; i < layer->Count(); ++i) {
      TpwObject* obj = layer->Objects(i);
      if (obj == nullptr) continue;
      if (touched(obj)) after.push_back({l, index, obj});
      ++index;
    }
  }
  std::unordered_map<const TpwObject*, Integer> kept;
  step.Before.reserve(before.size());
  for (const TPlace& place : before) {
    if (!FTouched.at(place.Obj)) kept.emplace(place.Obj, Integer(step.Before.size()));
    TEntry& entry = step.Before.emplace_back();
    entry.Layer = place.Layer;
    entry.Index = place.Index;
    const std::span<const Byte> record =
        KeptRecord(FOrder[static_cast<std::size_t>(place.Layer)][static_cast<std::size_t>(place.Index)]);
    entry.Offset = step.Records.size();
    entry.Length = static_cast<std::uint32_t>(record.size());
    step.Records.insert(step.Records.end(), record.begin(), record.end());
  }
  step.After.reserve(after.size());
  for (const TPlace& place : after) {
    TEntry& entry = step.After.emplace_back();
    entry.Layer = place.Layer;
    entry.Index = place.Index;
    const std::span<const Byte> record = RecordOf(place.Obj);
    entry.Offset = step.Records.size();
    entry.Length = static_cast<std::uint32_t>(record.size());
    step.Records.insert(step.Records.end(), record.begin(), record.end());
    if (const auto it = kept.find(place.Obj); it != kept.end()) {
      entry.Other = it->second;
      step.Before[static_cast<std::size_t>(it->second)].Other = Integer(step.After.size()) - 1;
    }
  }
  return step;
}

// New numbers drawn tell a change without a look at the records.
bool TChangeJournal::Changed() {
  if (!FValid || FTouched.empty()) return false;
  return FModule.Counters() != FCounters || !Diff().Empty();
}

TChangeJournal::TStep TChangeJournal::Commit(bool* Lost) {
  if (Lost != nullptr) *Lost = !FValid;
  if (!FValid) {
    Reset();
    return {};
  }
  TStep step = Diff();
  step.Records.shrink_to_fit();
  if (TakeOrder(step.Before, step.After, step)) {
    FCounters = step.CountersAfter;
    FTouched.clear();
    // A follower told in an earlier step is told again in the next, so that it is touched again.
    FModule.ForgetTold();
    CompactIfWasteful();
  } else {
    Reset();
  }
  if (step.Empty()) return {};
  return step;
}

// The objects of From leave their places (last first), those that are not at the other end are
// freed, and the objects of To take their places (first first): the objects that stay keep their
// order, so each place is the one recorded. Links resolve among the objects put back, the masters
// the kept ones had and, failing those, the whole drawing.
void TChangeJournal::Apply(const std::vector<TEntry>& From, const std::vector<TEntry>& To, const TStep& Step,
                           const TCounters& Counters) {
  struct TApplying {
    bool& Flag;
    explicit TApplying(bool& F) : Flag(F) { Flag = true; }
    ~TApplying() { Flag = false; }
  } applying(FApplying);
  // Records are read as written now.
  ResetFileHeader();
  FModule.UnselectAll();
  const Integer layers = FModule.LayerCount();
  // Each object taken out or put back one by one would shift the index entries behind it; a
  // large step lets the indexes go and has them built once, at the next question.
  constexpr std::size_t IndexedApplyLimit = 512;
  const bool large = From.size() + To.size() > IndexedApplyLimit;
  for (Integer l = 0; l < layers; ++l) {
    FModule.LayerAt(l)->Pack();
    if (large) FModule.LayerAt(l)->InvalidateIndex();
  }

  std::vector<TpwObject*> taken(From.size(), nullptr);
  std::unordered_set<const TpwObject*> freed;
  for (std::size_t k = From.size(); k-- > 0;) {
    const TEntry& entry = From[k];
    TpwLayer* layer = FModule.LayerAt(entry.Layer);
    if (layer == nullptr || entry.Index >= layer->Count()) throw EListError("The journal does not fit the drawing");
    TpwObject* obj = layer->Objects(entry.Index);
    taken[k] = obj;
    TRect bounds;
    obj->MarginBounds(bounds);
    FModule.AddChangedRect(bounds);
    layer->RemoveAt(entry.Index);
    layer->ExcludeBounds(bounds);
    if (entry.Other < 0) freed.insert(obj);
  }
  // The masters the kept objects have now, for the link pass: those not about to go.
  std::vector<TpwObject*> masters;
  for (std::size_t k = 0; k < From.size(); ++k) {
    if (From[k].Other < 0) continue;
    TpwObject* obj = taken[k];
    if (obj->Master() != nullptr && !freed.contains(obj->Master())) masters.push_back(obj->Master());
    if (auto* line = dynamic_cast<TLineObj*>(obj); line != nullptr && line->EndMaster() != nullptr &&
                                                   !freed.contains(line->EndMaster()))
      masters.push_back(line->EndMaster());
  }
  {
    // Whatever hangs on a freed object is itself freed or read anew here.
    const TpwDataMod::TBulkFree bulk(&FModule);
    for (std::size_t k = 0; k < From.size(); ++k)
      if (From[k].Other < 0) delete taken[k];
  }

  std::vector<TpwObject*> placed(To.size(), nullptr);
  for (std::size_t k = 0; k < To.size(); ++k) {
    const TEntry& entry = To[k];
    TMemoryStream stream;
    stream.WriteBuffer(Step.Record(entry), static_cast<Integer>(entry.Length));
    stream.SetPosition(0);
    const SmallInt toolID = stream.ReadSmallInt();
    TpwObject* obj = entry.Other >= 0 ? taken[static_cast<std::size_t>(entry.Other)] : nullptr;
    if (obj == nullptr) {
      TCreatorHost* creator = FindCreatorHost(FModule.Owner(), toolID);
      if (creator == nullptr) throw EListError("The journal names a tool that is gone");
      obj = creator->NewObject();
    }
    obj->ReadWrite(&stream, smLoad);
    FModule.LayerAt(entry.Layer)->InsertAt(entry.Index, obj);
    placed[k] = obj;
  }

  FModule.FLinking = true;
  FModule.FLinkIndex = std::make_unique<std::unordered_map<std::uint64_t, TpwObject*>>();
  FModule.FLinkIndexPartial = true;
  struct TLinking {
    TpwDataMod& Module;
    ~TLinking() {
      Module.FLinking = false;
      Module.FLinkIndexPartial = false;
      Module.FLinkIndex.reset();
    }
  } linking{FModule};
  for (TpwObject* obj : placed) FModule.FLinkIndex->emplace(TpwDataMod::LinkIndexKey(obj->GetToolID(), obj->ID()), obj);
  for (TpwObject* obj : masters) FModule.FLinkIndex->emplace(TpwDataMod::LinkIndexKey(obj->GetToolID(), obj->ID()), obj);
  for (TpwObject* obj : placed)
    if (obj->HasFlag(ofLinkPending)) obj->ReadWrite(nullptr, smLink);

  FModule.Counters() = Counters;
  for (std::size_t k = 0; k < To.size(); ++k) {
    TpwLayer* layer = FModule.LayerAt(To[k].Layer);
    layer->IncludeObject(placed[k]);
    placed[k]->Changed();
  }
  const bool fits = TakeOrder(From, To, Step);
  FCounters = Counters;
  FTouched.clear();
  FModule.ForgetTold();
  if (fits) CompactIfWasteful();
  else Reset();
  if (TBoxHost* box = FModule.DrawFormHost()) box->ScrollRangeStale();
  FModule.RefreshChanged();
}
