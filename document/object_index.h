#pragma once

// A spatial index over the margin bounds of the objects of one list: a uniform grid of cells,
// each holding the list indices of the objects whose bounds reach into it. It answers "which
// objects may meet this rectangle" with indices in ascending list order, so that a search over
// the answer visits objects in exactly the order a walk over the whole list would.
//
// The index is a cache. It is built on the first question after anything changed and trusts its
// cells only while nothing it measured can have moved: the list reports changes of its entries,
// the objects report their own moves through their data module (Invalidate), and the few
// settings outside the objects that bounds depend on (a generator's size, hotspot, pen, options,
// the box's shadow offset, the process-wide line tolerance) are compared with what they were at
// the build.

#include <cstdint>
#include <vector>

#include "geometry/shared_types.h"
#include "objects/host_ref.h"
#include "platform/core/classes.h"

class TpwObject;
class TCreatorHost;

class TObjectIndex {
public:
  // Forgets what was measured; the next question rebuilds the cells.
  void Invalidate() { FBuilt = false; }

  // The list indices, ascending and without repeats, of a superset of the objects of List whose
  // margin bounds meet Area (inclusive, either corner order). False when Area covers so much
  // of the drawing that a walk over the whole list is cheaper; the caller walks the list then.
  bool Candidates(TList& List, const TRect& Area, std::vector<Integer>& Indices);

  // Whether the list holds objects whose generator asks for PrepareOutput before painting; such
  // objects hear of every paint, inside the update region or not. Valid after Candidates.
  bool HasPrePaint() const { return FHasPrePaint; }

  // Bytes held by the cells, for memory budgets.
  std::size_t MemoryUsed() const;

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

  bool Current(const TList& List) const;
  void Build(TList& List);
  const TCreatorInfo& InfoFor(const TCreatorHost* Creator);
  // The margin bounds of Obj, normalised; false when the object stays outside the grid.
  bool Measure(TpwObject* Obj, TRect& Bounds);
  Integer CellX(std::int64_t X) const;
  Integer CellY(std::int64_t Y) const;
  // The span [Low, High] within column X (row Y) of the grid, in 16ths of the cell.
  std::uint16_t SpanInColumn(Integer X, std::int64_t Low, std::int64_t High) const;
  std::uint16_t SpanInRow(Integer Y, std::int64_t Low, std::int64_t High) const;

  bool FBuilt = false;
  bool FHasPrePaint = false;
  Cardinal FListChanges = 0;
  Integer FListCount = 0;
  // Objects showing handles have a margin of one mark size, which follows the zoom.
  bool FHandlesSeen = false;
  Integer FMarkSize = 0;
  // Lines reach this far beyond their ends; the select tool may change it at any time.
  Word FLineTolerance = 0;
  std::vector<TCreatorInfo> FCreators;
  std::size_t FLastCreator = 0;
  // The grid: cell (x, y) holds FEntries[FCellStart[c] .. FCellStart[c + 1]) with
  // c = y * FColumns + x, each run ascending.
  TRect FArea{0, 0, 0, 0};
  std::int64_t FCellWidth = 1;
  std::int64_t FCellHeight = 1;
  Integer FColumns = 0;
  Integer FRows = 0;
  std::vector<Integer> FCellStart;
  std::vector<Integer> FEntries;
  // Beside each entry, the part of the object's bounds inside its cell, each side in 16ths of
  // the cell rounded down (left, right, top, bottom from the low nibble up). Comparing these
  // with the probe rounded the same way never rejects an object that meets the probe inside the
  // cell, and spares a visit to most objects that do not.
  std::vector<std::uint16_t> FBoxes;
  // Objects tested on every question: those whose bounds the grid cannot keep (unknown classes,
  // slaves placed by an application event, bounds spanning many cells), ascending.
  std::vector<Integer> FAlways;
};
