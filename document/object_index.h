#pragma once

// A spatial index over the margin bounds of the objects of one list: a uniform grid of cells,
// each holding the list indices of the objects whose bounds reach into it. It answers "which
// objects may meet this rectangle" with indices in ascending list order, so that a search over
// the answer visits objects in exactly the order a walk over the whole list would.
//
// The grid is built on the first question and then kept up to date one object at a time: the
// list tells it of each object it inserts or removes, and the objects tell it (through their
// data module) of each change of their bounds. A change is filed lazily, on the next question,
// so that an object that moves many times between two paints is filed once. Objects whose
// bounds follow other objects (slaves, lines attached to nodes) move without a notice of their
// own; the index knows whom each of its objects follows, and answers a notice with the
// followers, which the data module then notifies in turn, in every layer.
//
// The grid is built anew only when it must: when the list changed behind the index's back (its
// change count says so), when a global input of the bounds changed (a generator's size, hotspot,
// pen or options, the box's shadow offset, the line tolerance, the mark size for objects showing
// handles), or when so much was filed again that the grid no longer fits its objects.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geometry/shared_types.h"
#include "objects/host_ref.h"
#include "platform/core/classes.h"

class TpwObject;
class TCreatorHost;

class TObjectIndex {
public:
  TObjectIndex();
  ~TObjectIndex();
  TObjectIndex(const TObjectIndex&) = delete;
  TObjectIndex& operator=(const TObjectIndex&) = delete;

  // Forgets what was measured; the next question rebuilds the grid. For inputs of the bounds
  // that are not fields of one object.
  void Invalidate();

  // List[Index] has just been inserted (a single insertion, nothing else in between).
  void Inserted(TList& List, Integer Index);
  // Obj has just been removed from List at Index (a single removal). Obj is still alive; the
  // index forgets every entry and link it holds for it, so that an object made later at the
  // same address is a stranger to it.
  void Removed(TList& List, Integer Index, TpwObject* Obj);
  // Obj's bounds may have changed: Obj, when List holds it, is filed again before the next
  // question. Obj need not belong to List. The objects of List that follow Obj are appended to
  // Followers: their bounds changed with it.
  void BoundsChanged(TList& List, TpwObject* Obj, std::vector<TpwObject*>& Followers);
  // Counts the events after which a notice must be passed on in full again: builds, filings,
  // forgetting, insertions and removals, in any index. Between two of them, an object whose
  // notice has gone round all layers once needs no second round: its followers wait to be
  // filed, and theirs.
  static std::uint64_t Epoch();

  // The list indices, ascending and without repeats, of a superset of the objects of List whose
  // margin bounds meet Area (inclusive, either corner order). False when Area covers so much
  // of the drawing that a walk over the whole list is cheaper; the caller walks the list then.
  bool Candidates(TList& List, const TRect& Area, std::vector<Integer>& Indices);

  // Whether the list holds objects whose generator asks for PrepareOutput before painting; such
  // objects hear of every paint, inside the update region or not. Valid after Candidates.
  bool HasPrePaint() const { return FHasPrePaint; }

  // Bytes held by the grid and its bookkeeping, for memory budgets.
  std::size_t MemoryUsed() const;
  // How often the grid was built from the whole list; for tests that check that a move does
  // not rebuild it.
  Cardinal Builds() const { return FBuilds; }

private:
  // What the bounds of one creator's objects depend on besides the objects themselves.
  struct TShapeKey {
    const TCreatorHost* Creator = nullptr;
    const void* Generator = nullptr;
    Integer HotspotX = 0;
    Integer HotspotY = 0;
    Integer Width = 0;
    Integer Height = 0;
    Integer PenWidth = 0;
    Integer ShadowDX = 0;
    Integer ShadowDY = 0;
    Integer Tag = 0;
    std::uint16_t Options = 0;
    Byte Shape = 0;
    Byte ClassFlags = 0;
    bool RefPointEvent = false;
    bool RefPointFromMasters = false;
    bool operator==(const TShapeKey&) const = default;
  };
  static TShapeKey KeyOf(const TCreatorHost* Creator);

  // Which objects the grid holds and how their bounds are measured.
  enum class TMeasure : Byte { mePlainPoint, meVirtual, meUnindexed };
  struct TCreatorInfo {
    TShapeKey Key;
    // Reads nil once the creator is gone; a new creator at its address is not it.
    THostRef<TCreatorHost> Alive;
    TMeasure Measure = TMeasure::meUnindexed;
    Integer MarginX = 0;
    Integer MarginY = 0;
  };

  // A run of entries in the pools, ascending by list index. A run that outgrows its capacity
  // moves to the end of the pools; the space it leaves is reclaimed by the next build.
  struct TCell {
    std::uint32_t Start = 0;
    std::uint32_t Count = 0;
    std::uint32_t Capacity = 0;
  };
  // Follower depends on Master for its bounds (a slave, a line end attached to it).
  struct TLink {
    const TpwObject* Master;
    TpwObject* Follower;
  };

  bool Current(const TList& List) const;
  // Whether the index still describes List apart from Pending unseen changes of List's entries.
  bool InStep(const TList& List, Cardinal Pending) const;
  // Takes in the one change of List's entries the index is told of; false, with everything
  // forgotten, when the list changed behind its back as well.
  bool TakeChange(TList& List);
  // Learns who follows whom and marks every object of List as its own, without a grid.
  void Follow(TList& List);
  void Build(TList& List);
  const TCreatorInfo& InfoFor(const TCreatorHost* Creator);
  // The margin bounds of Obj, normalised; false when the object stays outside the grid.
  bool Measure(TpwObject* Obj, TRect& Bounds);
  Integer CellX(std::int64_t X) const;
  Integer CellY(std::int64_t Y) const;
  // The span [Low, High] within column X (row Y) of the grid, in 16ths of the cell.
  std::uint16_t SpanInColumn(Integer X, std::int64_t Low, std::int64_t High) const;
  std::uint16_t SpanInRow(Integer Y, std::int64_t Low, std::int64_t High) const;

  // Marks Obj as one of ours, tested on every question until it is filed, and learns whom it
  // follows (Checked: without repeating a link already known).
  void Adopt(TpwObject* Obj, bool Checked);
  // Files Obj at list index Index by its bounds now: in the grid, or with the objects tested on
  // every question.
  void File(TpwObject* Obj, Integer Index);
  // Takes the grid entries of Obj (at list index Index) out of their cells.
  void Unfile(TpwObject* Obj, Integer Index);
  // Whether this index filed Obj, in the grid or with the objects tested on every question.
  bool Owns(const TpwObject* Obj) const;
  // The list index of Obj when the grid holds it, else -1.
  Integer FiledIndex(TList& List, const TpwObject* Obj) const;
  void AddEntry(std::size_t Cell, Integer Index, std::uint16_t Box);
  void RemoveEntry(std::size_t Cell, Integer Index);
  // Every list index from From on moves by Delta.
  void ShiftIndices(Integer From, Integer Delta);
  void AddLinks(TpwObject* Obj, bool Checked);
  // Adds the followers of Obj to Queue.
  void QueueFollowers(const TpwObject* Obj, std::vector<TpwObject*>& Queue) const;
  // Forgets the grid, the links and the marks.
  void Drop();
  // Sorts the links seen since the build in with the others.
  void MergeLinks();
  // Files again what changed since the last question.
  void FileChanges(TList& List);
  // Whether the bookkeeping of changes has grown so large that a build is cheaper.
  bool Overgrown() const;
  // Builds or files what the next question needs; false when the answer must be a walk.
  bool Prepare(TList& List);

  // Marks the objects this index filed, so that a notice about an object tells whether it is
  // one of ours before anything is looked up by it. 0 when every tag is taken: such an index
  // builds anew on every notice.
  std::uint16_t FTag = 0;
  // The links and marks describe the list as of FListChanges; the grid as well when FBuilt.
  bool FFollowing = false;
  bool FBuilt = false;
  bool FHasPrePaint = false;
  Cardinal FListChanges = 0;
  Integer FListCount = 0;
  Cardinal FBuilds = 0;
  // Objects showing handles have a margin of one mark size, which follows the zoom.
  bool FHandlesSeen = false;
  // Objects whose size follows the scale are filed; a change of scale that they have not yet
  // been measured for leaves their places unknown.
  bool FScaledSeen = false;
  Integer FMarkSize = 0;
  // Lines reach this far beyond their ends; the select tool may change it at any time.
  Word FLineTolerance = 0;
  std::vector<TCreatorInfo> FCreators;
  std::size_t FLastCreator = 0;
  // The grid: cell (x, y) is FCells[y * FColumns + x], laid over FArea.
  TRect FArea{0, 0, 0, 0};
  std::int64_t FCellWidth = 1;
  std::int64_t FCellHeight = 1;
  Integer FColumns = 0;
  Integer FRows = 0;
  std::vector<TCell> FCells;
  std::vector<Integer> FEntries;
  // Beside each entry, the part of the object's bounds inside its cell, each side in 16ths of
  // the cell rounded down (left, right, top, bottom from the low nibble up). Comparing these
  // with the probe rounded the same way never rejects an object that meets the probe inside the
  // cell, and spares a visit to most objects that do not.
  std::vector<std::uint16_t> FBoxes;
  std::size_t FWasted = 0;
  // Objects filed since the build that reach beyond FArea, and how many objects the build left to
  // be tested on every question: past a share of the list, a new build fits the grid again.
  std::size_t FOutside = 0;
  std::size_t FAlwaysBuilt = 0;
  // The union of every filed bounds: objects filed again outside FArea sit in its border cells,
  // which a question outside FArea but inside FReach must still look at.
  TRect FReach{0, 0, 0, 0};
  // Objects tested on every question: those whose bounds the grid cannot keep (classes that do
  // not report their bounds, slaves placed by an application event that may read anything,
  // bounds spanning many cells), ascending.
  std::vector<Integer> FAlways;
  // Who follows whom, sorted by master as built, and the links seen since, by master.
  std::vector<TLink> FLinks;
  std::unordered_multimap<const TpwObject*, TpwObject*> FNewLinks;
  // Objects whose bounds changed since the last question.
  std::vector<TpwObject*> FChanged;
  // Objects removed since the build: links may still name them, and must not be followed.
  std::unordered_set<const TpwObject*> FGone;
};
