#pragma once

// A journal of a document's changes object by object, for applications that undo their own
// steps. It keeps each object's record as it stood at the last step's end; the document tells it
// which objects it touches (inserted, removed, freed, moved or reshaped, with their followers),
// so that a step costs what it changed and not what the drawing holds. A step restores exactly
// the records, list places and counters it replaced: the body the document writes afterwards is
// the one it wrote at that end of the step.

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "document/data_mod.h"

class TChangeJournal {
public:
  // An object at one end of a step: its layer (from 0), its place in the layer (nil entries not
  // counted), its entry at the other end (-1 where it exists at this end only), and where its
  // record lies in the step's Records.
  struct TEntry {
    Integer Layer = 0;
    Integer Index = 0;
    Integer Other = -1;
    std::uint32_t Length = 0;
    std::size_t Offset = 0;
  };
  // Entries by layer, then by place.
  struct TStep {
    TCounters CountersBefore;
    TCounters CountersAfter;
    std::vector<TEntry> Before;
    std::vector<TEntry> After;
    std::vector<Byte> Records;
    const Byte* Record(const TEntry& Entry) const { return Records.data() + Entry.Offset; }
    bool Empty() const;
    std::size_t MemoryUsed() const;
  };

  explicit TChangeJournal(TpwDataMod& Module);

  // What the document tells: Obj is touched, or freed (its address may come back as another).
  void Touch(const TpwObject* Obj) {
    if (FValid && !FApplying) FTouched.try_emplace(Obj, false);
  }
  // Obj moved or changed its shape (or its size at a new scale, see Rescale).
  void Reshaped(TpwObject* Obj) {
    if (FRescaling) {
      if (FValid && !FApplying) FRescaled.push_back(Obj);
    } else {
      Touch(Obj);
    }
  }
  void Gone(const TpwObject* Obj) {
    if (FValid && !FApplying) FTouched[Obj] = true;
  }
  // The document as it stands is the end of the last step (a pass over the whole drawing).
  void Reset();
  // The document was replaced whole: the steps taken so far do not apply to it.
  void Invalidate();
  // Runs Measure, which measures objects anew at a new scale. That is not the user's change: what
  // it changes in objects the pending step has not touched counts as it stood at the step's
  // start, so that no step holds it. (Objects the pending step touched keep their record of then,
  // and undo gives that back.)
  template <typename F>
  void Rescale(F&& Measure) {
    FRescaling = true;
    try {
      Measure();
    } catch (...) {
      FRescaling = false;
      FRescaled.clear();
      throw;
    }
    FRescaling = false;
    TakeRescaled();
  }

  // The changes since the last end of a step, which moves to now. Lost is set when the document
  // was replaced since: the answer is empty and the steps taken before do not apply.
  TStep Commit(bool* Lost = nullptr);
  // Whether Commit would answer a step that changes anything.
  bool Changed();
  // Takes the document from the step's end back to its start, and forward again. The document
  // must stand exactly at the end it is taken from, with nothing committed since.
  void Undo(const TStep& Step) { Apply(Step.After, Step.Before, Step, Step.CountersBefore); }
  void Redo(const TStep& Step) { Apply(Step.Before, Step.After, Step, Step.CountersAfter); }

  // Bytes of the records kept of the drawing as it stands.
  std::size_t MemoryUsed() const;

private:
  struct TPlace {
    Integer Layer;
    Integer Index;
    TpwObject* Obj;
  };
  TStep Diff();
  // An object of a layer at the last end of a step, and where its record lies in FArena.
  struct TKept {
    TpwObject* Obj;
    std::size_t Offset;
    std::uint32_t Length;
  };
  void Apply(const std::vector<TEntry>& From, const std::vector<TEntry>& To, const TStep& Step, const TCounters& Counters);
  bool TakeOrder(const std::vector<TEntry>& Gone, const std::vector<TEntry>& Came, const TStep& Step);
  bool TakeOrder(Integer Layer, const std::vector<Integer>& Gone, const std::vector<const TEntry*>& Came, const TStep& Step);
  void TakeRescaled();
  // Obj's record as it stands, in FScratch until the next call.
  std::span<const Byte> RecordOf(TpwObject* Obj);
  // The bytes of a kept record, in FArena.
  std::span<const Byte> KeptRecord(const TKept& Kept) const {
    return {FArena.data() + Kept.Offset, Kept.Length};
  }
  // Room in FArena for More bytes.
  void MakeRoom(std::size_t More);
  TKept Keep(TpwObject* Obj, std::span<const Byte> Record);
  void Discard(const TKept& Kept) { FGarbage += Kept.Length; }
  void CompactIfWasteful();

  TpwDataMod& FModule;
  bool FValid = false;
  bool FApplying = false;
  bool FRescaling = false;
  // The objects a new scale measured anew, as told (some more than once).
  std::vector<TpwObject*> FRescaled;
  // The objects touched since the last end of a step, and whether they were freed since.
  std::unordered_map<const TpwObject*, bool> FTouched;
  // At the last end of a step: the objects of each layer in order with their records, which lie
  // one after another in one block (with the bytes of records replaced since, FGarbage of them),
  // and the counters.
  std::vector<std::vector<TKept>> FOrder;
  std::vector<Byte> FArena;
  std::size_t FGarbage = 0;
  TMemoryStream FScratch;
  TCounters FCounters;
};
