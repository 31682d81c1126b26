#include "document/object_index.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/object_base.h"
#include "objects/object_host.h"
#include "objects/line_object.h"
#include "objects/point_object.h"
#include "objects/shadows.h"

namespace {

// Beyond this many cells an object is cheaper to test on every question than to copy around.
constexpr std::int64_t MaxCellsPerObject = 16;
// Bounds this wide or high are the "no limit" sentinels or close to them; they would stretch the
// grid over the whole coordinate range.
constexpr std::int64_t MaxIndexedSpan = std::int64_t{1} << 28;
// Aim for about two objects per cell.
constexpr std::size_t ObjectsPerCell = 2;
constexpr std::int64_t MaxCells = std::int64_t{1} << 21;

Integer MarkSize() { return CurrentScale != nullptr ? CurrentScale->MinMarkSize() : 0; }

TRect Normalized(const TRect& R) {
  return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
          std::max(R.Top, R.Bottom)};
}

std::int64_t CeilDiv(std::int64_t A, std::int64_t B) { return (A + B - 1) / B; }

// Orders links by master; std::less gives pointers of different objects a total order.
bool MasterBefore(const auto& A, const auto& B) { return std::less<const void*>{}(A.Master, B.Master); }

// The cell field of an object tested on every question.
constexpr std::uint32_t AlwaysCell = 0xFFFFFFFF;
// The part of the cell field that holds the first cell plus one; grids have fewer cells (at
// most twice MaxCells, rounding included).
constexpr std::uint32_t CellBits = 0x7FFFFF;
static_assert(2 * MaxCells < CellBits);
// Set while the object waits to be filed again: the objects that follow it have been told.
constexpr std::uint32_t PendingBit = 0x800000;

// The cell field of an object whose entries start in cell First and span Columns and Rows more.
std::uint32_t CellField(Integer First, Integer Columns, Integer Rows) {
  return (static_cast<std::uint32_t>(First) + 1) | static_cast<std::uint32_t>(Columns) << 24 |
         static_cast<std::uint32_t>(Rows) << 28;
}

// A tag is handed out again only after every other one has been, so that an object still marked
// by an index long gone is not taken for one of a new index's. 0 when all are taken.
std::uint16_t TakeTag() {
  for (unsigned k = 0; k < 0xFFFF; ++k) {
    LastIndexTag = static_cast<std::uint16_t>(LastIndexTag == 0xFFFF ? 1 : LastIndexTag + 1);
    if (!IndexTagsTaken[LastIndexTag]) {
      IndexTagsTaken[LastIndexTag] = true;
      return LastIndexTag;
    }
  }
  return 0;
}

}  // namespace

TObjectIndex::TObjectIndex() : FTag(TakeTag()) {}

std::uint64_t TObjectIndex::Epoch() { return IndexEpoch; }

TObjectIndex::~TObjectIndex() {
  if (FTag != 0) IndexTagsTaken[FTag] = false;
}

std::size_t TObjectIndex::MemoryUsed() const {
  // A node of the set of gone objects holds the pointer, a link and a bucket.
  return FCells.capacity() * sizeof(TCell) + FEntries.capacity() * sizeof(Integer) +
         FBoxes.capacity() * sizeof(std::uint16_t) + FAlways.capacity() * sizeof(Integer) +
         FCreators.capacity() * sizeof(TCreatorInfo) + FLinks.capacity() * sizeof(TLink) + FNewLinks.size() * 4 * sizeof(void*) +
         FChanged.capacity() * sizeof(TpwObject*) + FGone.size() * 4 * sizeof(void*);
}

void TObjectIndex::Invalidate() {
  ++IndexEpoch;
  FBuilt = false;
  FChanged.clear();
}

void TObjectIndex::Drop() {
  FFollowing = false;
  Invalidate();
}

TObjectIndex::TShapeKey TObjectIndex::KeyOf(const TCreatorHost* Creator) {
  TShapeKey key;
  key.Creator = Creator;
  const TCustomGenerator* generator = Creator->Generator();
  key.Generator = generator;
  key.Tag = Creator->CreatorComponent()->Tag();
  key.RefPointEvent = static_cast<bool>(Creator->OnCalcRefPoint);
  key.RefPointFromMasters = Creator->RefPointFromMasters;
  if (generator == nullptr) return key;
  key.HotspotX = generator->HotspotX();
  key.HotspotY = generator->HotspotY();
  key.Width = generator->Width();
  key.Height = generator->Height();
  key.PenWidth = generator->Pen()->Width();
  key.Options = generator->Options().ToBits();
  key.Shape = static_cast<Byte>(generator->Shape());
  key.ClassFlags = generator->ClassFlags();
  const TBoxHost* box = Creator->BoxHost();
  if (generator->HasOption(goShadows) && box != nullptr) {
    key.ShadowDX = box->Shadows()->dX();
    key.ShadowDY = box->Shadows()->dY();
  }
  return key;
}

// Creators can go before their objects; such objects are left to the full test.
bool TObjectIndex::Current(const TList& List) const {
  if (!FBuilt || List.Changes() != FListChanges || List.Count() != FListCount) return false;
  if (FHandlesSeen && MarkSize() != FMarkSize) return false;
  if (LineTolerance != FLineTolerance) return false;
  for (const TCreatorInfo& info : FCreators) {
    if (info.Key.Creator == nullptr) continue;
    if (info.Alive.Get() == nullptr || !(KeyOf(info.Key.Creator) == info.Key)) return false;
  }
  return true;
}

const TObjectIndex::TCreatorInfo& TObjectIndex::InfoFor(const TCreatorHost* Creator) {
  if (FLastCreator < FCreators.size() && FCreators[FLastCreator].Key.Creator == Creator)
    return FCreators[FLastCreator];
  for (std::size_t i = 0; i < FCreators.size(); ++i) {
    if (FCreators[i].Key.Creator == Creator) {
      FLastCreator = i;
      return FCreators[i];
    }
  }
  TCreatorInfo info;
  // Objects see a creator that has gone as none.
  if (Creator != nullptr) {
    info.Key = KeyOf(Creator);
    info.Alive = const_cast<TCreatorHost*>(Creator);
    const TCustomGenerator* generator = Creator->Generator();
    if (generator == nullptr) {
      info.Measure = TMeasure::meVirtual;
    } else {
      // Rotation turns the bounds into a polygon's; only the plain box is computed here.
      info.Measure = generator->HasOption(goRotation) ? TMeasure::meVirtual : TMeasure::mePlainPoint;
      const Integer pen = 3 * generator->Pen()->Width();
      info.MarginX = info.Key.ShadowDX + pen;
      info.MarginY = info.Key.ShadowDY + pen;
      if ((generator->ClassFlags() & gfPrePaint) != 0) FHasPrePaint = true;
    }
  } else {
    info.Key.Creator = Creator;
    info.Measure = TMeasure::meUnindexed;
  }
  FCreators.push_back(info);
  FLastCreator = FCreators.size() - 1;
  return FCreators.back();
}

// Only classes whose bounds follow from the object, its masters and its generator, and that tell
// of every change, can be trusted between notifications (a master that moves tells the index
// like any object); any other class may measure itself from anything.
bool TObjectIndex::Measure(TpwObject* Obj, TRect& Bounds) {
  static const TCapClass pointClass = TPointObj::StaticClass();
  const TCreatorInfo& info = InfoFor(Obj->CreatorHost());
  if (info.Measure == TMeasure::meUnindexed) return false;
  const TCapClass objClass = Obj->ClassType();
  if (objClass != pointClass && !Obj->BoundsReported()) return false;
  const bool slave = Obj->HasFlag(ofSlave | ofStartAttached);
  if (slave && info.Key.RefPointEvent && !info.Key.RefPointFromMasters) return false;
  if (Obj->BoundsFollowScale()) FScaledSeen = true;
  if (info.Measure == TMeasure::mePlainPoint && objClass == pointClass && !slave && !Obj->HasFlag(ofHandles)) {
    // The margin bounds of a plain point object, stopping at the ends of the coordinate range.
    const Integer left = SaturatedSub(Obj->X(), info.Key.HotspotX);
    const Integer top = SaturatedSub(Obj->Y(), info.Key.HotspotY);
    Bounds = {SaturatedSub(left, info.MarginX), SaturatedSub(top, info.MarginY),
              SaturatedInt(Int64{left} + std::abs(Int64{info.Key.Width}) + info.MarginX),
              SaturatedInt(Int64{top} + std::abs(Int64{info.Key.Height}) + info.MarginY)};
  } else {
    if (Obj->HasFlag(ofHandles)) FHandlesSeen = true;
    Obj->MarginBounds(Bounds);
  }
  Bounds = Normalized(Bounds);
  return std::int64_t{Bounds.Right} - Bounds.Left < MaxIndexedSpan &&
         std::int64_t{Bounds.Bottom} - Bounds.Top < MaxIndexedSpan;
}

Integer TObjectIndex::CellX(std::int64_t X) const {
  const std::int64_t c = (X - FArea.Left) / FCellWidth;
  return static_cast<Integer>(std::clamp<std::int64_t>(c, 0, FColumns - 1));
}

Integer TObjectIndex::CellY(std::int64_t Y) const {
  const std::int64_t c = (Y - FArea.Top) / FCellHeight;
  return static_cast<Integer>(std::clamp<std::int64_t>(c, 0, FRows - 1));
}

namespace {

// Low and High clamped to the cell [Origin, Origin + Size), in 16ths of it, rounded down: the
// rounding keeps every overlap of two spans an overlap of their rounded forms.
std::uint16_t Span16(std::int64_t Origin, std::int64_t Size, std::int64_t Low, std::int64_t High) {
  const std::int64_t low = std::clamp<std::int64_t>(Low - Origin, 0, Size - 1) * 16 / Size;
  const std::int64_t high = std::clamp<std::int64_t>(High - Origin, 0, Size - 1) * 16 / Size;
  return static_cast<std::uint16_t>(low | (high << 4));
}

// Two spans of Span16 meet.
bool SpansMeet(unsigned A, unsigned B) { return (A & 0xF) <= (B >> 4 & 0xF) && (A >> 4 & 0xF) >= (B & 0xF); }

}  // namespace

std::uint16_t TObjectIndex::SpanInColumn(Integer X, std::int64_t Low, std::int64_t High) const {
  return Span16(FArea.Left + std::int64_t{X} * FCellWidth, FCellWidth, Low, High);
}

std::uint16_t TObjectIndex::SpanInRow(Integer Y, std::int64_t Low, std::int64_t High) const {
  return Span16(FArea.Top + std::int64_t{Y} * FCellHeight, FCellHeight, Low, High);
}

void TObjectIndex::Build(TList& List) {
  ++FBuilds;
  ++IndexEpoch;
  FCreators.clear();
  FLastCreator = 0;
  FAlways.clear();
  FLinks.clear();
  FNewLinks.clear();
  FChanged.clear();
  FGone.clear();
  FWasted = 0;
  FOutside = 0;
  FHasPrePaint = false;
  FHandlesSeen = false;
  FScaledSeen = false;
  FMarkSize = MarkSize();
  FLineTolerance = LineTolerance;
  struct TPlaced {
    Integer Index;
    TRect Bounds;
  };
  std::vector<TPlaced> placed;
  placed.reserve(static_cast<std::size_t>(List.Count()));
  std::int64_t left = MaxInt, top = MaxInt, right = -MaxInt, bottom = -MaxInt;
  std::int64_t sumWidth = 0, sumHeight = 0;
  const Integer count = List.Count();
  for (Integer i = 0; i < count; ++i) {
    auto* obj = static_cast<TpwObject*>(List.Get(i));
    if (obj == nullptr) continue;
    Adopt(obj, false);
    TRect b;
    if (!Measure(obj, b)) {
      FAlways.push_back(i);
      continue;
    }
    placed.push_back({i, b});
    left = std::min<std::int64_t>(left, b.Left);
    top = std::min<std::int64_t>(top, b.Top);
    right = std::max<std::int64_t>(right, b.Right);
    bottom = std::max<std::int64_t>(bottom, b.Bottom);
    sumWidth += std::int64_t{b.Right} - b.Left;
    sumHeight += std::int64_t{b.Bottom} - b.Top;
  }
  FListChanges = List.Changes();
  FListCount = count;
  FBuilt = true;
  FFollowing = true;
  FCells.clear();
  FEntries.clear();
  FBoxes.clear();
  FColumns = FRows = 0;
  FArea = FReach = {0, 0, 0, 0};
  if (placed.empty()) {
    FCells.shrink_to_fit();
    FEntries.shrink_to_fit();
    FBoxes.shrink_to_fit();
    FAlwaysBuilt = FAlways.size();
    return;
  }

  // Cells twice the average object keep most objects in one or two cells; the boxes beside the
  // entries keep the larger cells cheap to search.
  const auto n = static_cast<std::int64_t>(placed.size());
  const std::int64_t width = right - left + 1;
  const std::int64_t height = bottom - top + 1;
  const std::int64_t target = std::clamp<std::int64_t>(n / ObjectsPerCell, 1, MaxCells);
  const double aspect = static_cast<double>(width) / static_cast<double>(height);
  std::int64_t columns = std::clamp<std::int64_t>(std::llround(std::sqrt(target * aspect)), 1, target);
  std::int64_t rows = std::clamp<std::int64_t>(CeilDiv(target, columns), 1, MaxCells);
  FCellWidth = std::max(CeilDiv(width, columns), 2 * (sumWidth / n + 1));
  FCellHeight = std::max(CeilDiv(height, rows), 2 * (sumHeight / n + 1));
  FColumns = static_cast<Integer>(CeilDiv(width, FCellWidth));
  FRows = static_cast<Integer>(CeilDiv(height, FCellHeight));
  FArea = {static_cast<Integer>(left), static_cast<Integer>(top), static_cast<Integer>(right),
           static_cast<Integer>(bottom)};
  FReach = FArea;

  const std::size_t cells = static_cast<std::size_t>(FColumns) * static_cast<std::size_t>(FRows);
  FCells.assign(cells, TCell{});
  FCells.shrink_to_fit();
  std::size_t kept = 0;
  for (const TPlaced& p : placed) {
    const Integer x0 = CellX(p.Bounds.Left), x1 = CellX(p.Bounds.Right);
    const Integer y0 = CellY(p.Bounds.Top), y1 = CellY(p.Bounds.Bottom);
    if (std::int64_t{x1 - x0 + 1} * (y1 - y0 + 1) > MaxCellsPerObject) {
      FAlways.push_back(p.Index);
      continue;
    }
    for (Integer y = y0; y <= y1; ++y)
      for (Integer x = x0; x <= x1; ++x) ++FCells[static_cast<std::size_t>(y) * FColumns + x].Count;
    placed[kept++] = p;
  }
  placed.resize(kept);
  std::uint32_t start = 0;
  for (TCell& cell : FCells) {
    cell.Start = start;
    cell.Capacity = cell.Count;
    start += cell.Count;
    cell.Count = 0;
  }
  FEntries.assign(start, 0);
  FEntries.shrink_to_fit();
  FBoxes.assign(FEntries.size(), 0);
  FBoxes.shrink_to_fit();
  for (const TPlaced& p : placed) {
    const Integer x0 = CellX(p.Bounds.Left), x1 = CellX(p.Bounds.Right);
    const Integer y0 = CellY(p.Bounds.Top), y1 = CellY(p.Bounds.Bottom);
    for (Integer y = y0; y <= y1; ++y) {
      const unsigned rowSpan = static_cast<unsigned>(SpanInRow(y, p.Bounds.Top, p.Bounds.Bottom)) << 8;
      for (Integer x = x0; x <= x1; ++x) {
        TCell& cell = FCells[static_cast<std::size_t>(y) * FColumns + x];
        const std::size_t slot = cell.Start + cell.Count++;
        FEntries[slot] = p.Index;
        FBoxes[slot] = static_cast<std::uint16_t>(SpanInColumn(x, p.Bounds.Left, p.Bounds.Right) | rowSpan);
      }
    }
    auto* obj = static_cast<TpwObject*>(List.Get(p.Index));
    obj->FIndexCell = CellField(y0 * FColumns + x0, x1 - x0, y1 - y0);
  }
  std::sort(FAlways.begin(), FAlways.end());
  FAlwaysBuilt = FAlways.size();
  std::sort(FLinks.begin(), FLinks.end(), MasterBefore<TLink, TLink>);
  FLinks.shrink_to_fit();
}

// --- filing one object ------------------------------------------------------------------------

namespace {

// Whether Value lies in the ascending vector V; where it belongs either way.
std::vector<Integer>::iterator Place(std::vector<Integer>& V, Integer Value) {
  return std::lower_bound(V.begin(), V.end(), Value);
}

}  // namespace

bool TObjectIndex::InStep(const TList& List, Cardinal Pending) const {
  return FFollowing && FTag != 0 && List.Changes() == FListChanges + Pending;
}

void TObjectIndex::Follow(TList& List) {
  ++IndexEpoch;
  FBuilt = false;
  FLinks.clear();
  FNewLinks.clear();
  FChanged.clear();
  FGone.clear();
  const Integer count = List.Count();
  for (Integer i = 0; i < count; ++i) {
    auto* obj = static_cast<TpwObject*>(List.Get(i));
    if (obj == nullptr) continue;
    Adopt(obj, false);
  }
  std::sort(FLinks.begin(), FLinks.end(), MasterBefore<TLink, TLink>);
  FListChanges = List.Changes();
  FListCount = count;
  FFollowing = true;
}

void TObjectIndex::AddEntry(std::size_t Cell, Integer Index, std::uint16_t Box) {
  TCell& cell = FCells[Cell];
  if (cell.Count == cell.Capacity) {
    const std::uint32_t capacity = std::max<std::uint32_t>(4, cell.Capacity * 2);
    const auto start = static_cast<std::uint32_t>(FEntries.size());
    FEntries.resize(FEntries.size() + capacity);
    FBoxes.resize(FEntries.size());
    std::copy_n(FEntries.begin() + cell.Start, cell.Count, FEntries.begin() + start);
    std::copy_n(FBoxes.begin() + cell.Start, cell.Count, FBoxes.begin() + start);
    FWasted += cell.Capacity;
    cell.Start = start;
    cell.Capacity = capacity;
  }
  const auto first = FEntries.begin() + cell.Start;
  const auto last = first + cell.Count;
  const auto at = std::upper_bound(first, last, Index);
  const auto offset = at - FEntries.begin();
  std::copy_backward(at, last, last + 1);
  std::copy_backward(FBoxes.begin() + offset, FBoxes.begin() + cell.Start + cell.Count,
                     FBoxes.begin() + cell.Start + cell.Count + 1);
  *at = Index;
  FBoxes[static_cast<std::size_t>(offset)] = Box;
  ++cell.Count;
}

void TObjectIndex::RemoveEntry(std::size_t Cell, Integer Index) {
  TCell& cell = FCells[Cell];
  const auto first = FEntries.begin() + cell.Start;
  const auto last = first + cell.Count;
  const auto at = std::find(first, last, Index);
  if (at == last) return;
  const auto offset = at - FEntries.begin();
  std::copy(at + 1, last, at);
  std::copy(FBoxes.begin() + offset + 1, FBoxes.begin() + cell.Start + cell.Count, FBoxes.begin() + offset);
  --cell.Count;
}

void TObjectIndex::ShiftIndices(Integer From, Integer Delta) {
  for (Integer& e : FEntries)
    if (e >= From) e += Delta;
  for (Integer& e : FAlways)
    if (e >= From) e += Delta;
}

void TObjectIndex::Adopt(TpwObject* Obj, bool Checked) {
  Obj->FIndexCell = AlwaysCell;
  Obj->FIndexTag = FTag;
  AddLinks(Obj, Checked);
}

void TObjectIndex::File(TpwObject* Obj, Integer Index) {
  Adopt(Obj, true);
  TRect b;
  bool filed = FColumns > 0 && Measure(Obj, b);
  Integer x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (filed) {
    x0 = CellX(b.Left), x1 = CellX(b.Right), y0 = CellY(b.Top), y1 = CellY(b.Bottom);
    filed = std::int64_t{x1 - x0 + 1} * (y1 - y0 + 1) <= MaxCellsPerObject;
  }
  if (!filed) {
    const auto at = Place(FAlways, Index);
    if (at == FAlways.end() || *at != Index) FAlways.insert(at, Index);
    return;
  }
  for (Integer y = y0; y <= y1; ++y) {
    const unsigned rowSpan = static_cast<unsigned>(SpanInRow(y, b.Top, b.Bottom)) << 8;
    for (Integer x = x0; x <= x1; ++x)
      AddEntry(static_cast<std::size_t>(y) * FColumns + x, Index,
               static_cast<std::uint16_t>(SpanInColumn(x, b.Left, b.Right) | rowSpan));
  }
  Obj->FIndexCell = CellField(y0 * FColumns + x0, x1 - x0, y1 - y0);
  if (b.Left < FArea.Left || b.Top < FArea.Top || b.Right > FArea.Right || b.Bottom > FArea.Bottom) {
    ++FOutside;
    FReach = {std::min(FReach.Left, b.Left), std::min(FReach.Top, b.Top), std::max(FReach.Right, b.Right),
              std::max(FReach.Bottom, b.Bottom)};
  }
}

void TObjectIndex::Unfile(TpwObject* Obj, Integer Index) {
  const std::uint32_t field = Owns(Obj) ? Obj->FIndexCell : 0;
  const std::uint32_t first = field == AlwaysCell ? AlwaysCell : field & CellBits;
  Obj->FIndexCell = 0;
  Obj->FIndexTag = 0;
  if (first == 0 || first > FCells.size()) {
    const auto at = Place(FAlways, Index);
    if (at != FAlways.end() && *at == Index) FAlways.erase(at);
    return;
  }
  const std::size_t c0 = first - 1;
  const auto columns = static_cast<Integer>(field >> 24 & 0xF);
  const auto rows = static_cast<Integer>(field >> 28);
  for (Integer y = 0; y <= rows; ++y)
    for (Integer x = 0; x <= columns; ++x) {
      const std::size_t c = c0 + static_cast<std::size_t>(y) * FColumns + x;
      if (c < FCells.size()) RemoveEntry(c, Index);
    }
}

bool TObjectIndex::Owns(const TpwObject* Obj) const {
  return FTag != 0 && Obj->FIndexTag == FTag && Obj->FIndexCell != 0;
}

Integer TObjectIndex::FiledIndex(TList& List, const TpwObject* Obj) const {
  if (!Owns(Obj)) return -1;
  const std::uint32_t first = Obj->FIndexCell == AlwaysCell ? AlwaysCell : Obj->FIndexCell & CellBits;
  if (first > FCells.size()) return -1;
  const TCell& cell = FCells[first - 1];
  void** items = List.List();
  const Integer count = List.Count();
  for (std::uint32_t e = cell.Start; e < cell.Start + cell.Count; ++e) {
    const Integer i = FEntries[e];
    if (i >= 0 && i < count && items[i] == Obj) return i;
  }
  return -1;
}

// A line depends on both its ends; any other object on its master.
void TObjectIndex::AddLinks(TpwObject* Obj, bool Checked) {
  static const TCapClass pointClass = TPointObj::StaticClass();
  const TpwObject* masters[2] = {Obj->Master(), nullptr};
  if (Obj->ClassType() != pointClass)
    if (const auto* line = dynamic_cast<const TLineObj*>(Obj)) masters[1] = line->EndMaster();
  for (const TpwObject* master : masters) {
    if (master == nullptr || master == Obj) continue;
    if (!Checked) {
      FLinks.push_back({master, Obj});
      continue;
    }
    const auto [first, last] = std::equal_range(FLinks.begin(), FLinks.end(), TLink{master, nullptr}, MasterBefore<TLink, TLink>);
    if (std::any_of(first, last, [&](const TLink& L) { return L.Follower == Obj; })) continue;
    const auto [newFirst, newLast] = FNewLinks.equal_range(master);
    if (std::any_of(newFirst, newLast, [&](const auto& L) { return L.second == Obj; })) continue;
    FNewLinks.emplace(master, Obj);
  }
  if (Checked && FNewLinks.size() > 4096 + FLinks.size() / 4) MergeLinks();
}

void TObjectIndex::MergeLinks() {
  const auto middle = static_cast<std::ptrdiff_t>(FLinks.size());
  for (const auto& [master, follower] : FNewLinks) FLinks.push_back({master, follower});
  FNewLinks.clear();
  std::sort(FLinks.begin() + middle, FLinks.end(), MasterBefore<TLink, TLink>);
  std::inplace_merge(FLinks.begin(), FLinks.begin() + middle, FLinks.end(), MasterBefore<TLink, TLink>);
}

void TObjectIndex::QueueFollowers(const TpwObject* Obj, std::vector<TpwObject*>& Queue) const {
  const auto follow = [&](TpwObject* Follower) {
    if (FGone.empty() || FGone.count(Follower) == 0) Queue.push_back(Follower);
  };
  const auto [first, last] = std::equal_range(FLinks.begin(), FLinks.end(), TLink{Obj, nullptr}, MasterBefore<TLink, TLink>);
  for (auto it = first; it != last; ++it) follow(it->Follower);
  const auto [newFirst, newLast] = FNewLinks.equal_range(Obj);
  for (auto it = newFirst; it != newLast; ++it) follow(it->second);
}

bool TObjectIndex::Overgrown() const {
  const auto n = static_cast<std::size_t>(FListCount);
  return FWasted > 4096 + FEntries.size() / 2 || FGone.size() > 1024 + n / 16 ||
         FAlways.size() > FAlwaysBuilt + 64 + n / 16 || FOutside > 64 + n / 16 || FChanged.size() > 4096 + n / 4;
}

// --- notices ----------------------------------------------------------------------------------

bool TObjectIndex::TakeChange(TList& List) {
  ++IndexEpoch;
  if (!InStep(List, 1)) {
    Drop();
    return false;
  }
  FListChanges = List.Changes();
  FListCount = List.Count();
  return true;
}

void TObjectIndex::Inserted(TList& List, Integer Index) {
  if (!TakeChange(List)) return;
  auto* obj = static_cast<TpwObject*>(List.Get(Index));
  if (obj != nullptr) FGone.erase(obj);
  if (!FBuilt) {
    if (obj != nullptr) Adopt(obj, true);
    return;
  }
  if (Index < FListCount - 1) ShiftIndices(Index, 1);
  if (obj != nullptr) File(obj, Index);
}

void TObjectIndex::Removed(TList& List, Integer Index, TpwObject* Obj) {
  if (!TakeChange(List)) return;
  FGone.insert(Obj);
  if (FGone.size() > 1024 + static_cast<std::size_t>(FListCount) / 16) {
    Drop();
    return;
  }
  if (!FBuilt) {
    Obj->FIndexCell = 0;
    Obj->FIndexTag = 0;
    return;
  }
  Unfile(Obj, Index);
  ShiftIndices(Index + 1, -1);
  FChanged.erase(std::remove(FChanged.begin(), FChanged.end(), Obj), FChanged.end());
}

// An object of ours that the grid does not hold is not filed again, but it may have new masters
// to follow. An object may tell of a change while this index measures it (a text broken anew
// within the width its reference point asks for): it is then held as not yet in the grid, and is
// filed by the bounds it has after the change.
void TObjectIndex::BoundsChanged(TList& List, TpwObject* Obj, std::vector<TpwObject*>& Followers) {
  if (FTag == 0) {
    Drop();
    return;
  }
  if (!InStep(List, 0)) Follow(List);
  if (Owns(Obj)) {
    if (Obj->FIndexCell == AlwaysCell) {
      AddLinks(Obj, true);
    } else if ((Obj->FIndexCell & PendingBit) == 0) {
      Obj->FIndexCell |= PendingBit;
      FChanged.push_back(Obj);
    }
  }
  QueueFollowers(Obj, Followers);
}


void TObjectIndex::FileChanges(TList& List) {
  ++IndexEpoch;
  std::vector<TpwObject*> queue = std::move(FChanged);
  FChanged.clear();
  std::unordered_set<const TpwObject*> done;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    TpwObject* obj = queue[i];
    if (!done.insert(obj).second) continue;
    const Integer index = FiledIndex(List, obj);
    if (index >= 0) {
      Unfile(obj, index);
      File(obj, index);
    } else if (Owns(obj) && obj->FIndexCell != AlwaysCell) {
      obj->FIndexCell &= ~PendingBit;
    }
  }
  queue.clear();
  FChanged = std::move(queue);
}

bool TObjectIndex::Prepare(TList& List) {
  if (!Current(List) || Overgrown()) {
    Build(List);
  } else if (!FChanged.empty()) {
    FileChanges(List);
    if (Overgrown()) Build(List);
  }
  // A change of scale leaves the grid valid for the classes that measure in world units. Texts
  // sized in pixels measure themselves anew, and tell of it, when they are next painted or hit;
  // until then only a walk, which hits them, asks them where they are.
  return !(FScaledSeen && CurrentScale != nullptr && CurrentScale->HasState(sfScaleChanged));
}

bool TObjectIndex::Candidates(TList& List, const TRect& Area, std::vector<Integer>& Indices) {
  Indices.clear();
  if (!Prepare(List)) return false;
  const TRect q = Normalized(Area);
  const std::int64_t qLeft = q.Left, qRight = q.Right, qTop = q.Top, qBottom = q.Bottom;
  const bool missesGrid = FColumns == 0 || qRight < FReach.Left || qLeft > FReach.Right ||
                          qBottom < FReach.Top || qTop > FReach.Bottom;
  if (missesGrid) {
    Indices = FAlways;
    return true;
  }
  const Integer x0 = CellX(qLeft), x1 = CellX(qRight), y0 = CellY(qTop), y1 = CellY(qBottom);
  const std::int64_t cells = std::int64_t{x1 - x0 + 1} * (y1 - y0 + 1);
  const std::int64_t allCells = std::int64_t{FColumns} * FRows;
  if (cells > 64 && cells * 8 > allCells) return false;
  for (Integer y = y0; y <= y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * FColumns;
    const unsigned rows = SpanInRow(y, qTop, qBottom);
    for (Integer x = x0; x <= x1; ++x) {
      const unsigned columns = SpanInColumn(x, qLeft, qRight);
      const TCell& cell = FCells[row + x];
      const std::size_t end = std::size_t{cell.Start} + cell.Count;
      for (std::size_t e = cell.Start; e < end; ++e) {
        const unsigned box = FBoxes[e];
        if (SpansMeet(box & 0xFF, columns) && SpansMeet(box >> 8, rows)) Indices.push_back(FEntries[e]);
      }
    }
  }
  const bool merged = cells > 1 || (!FAlways.empty() && !Indices.empty());
  Indices.insert(Indices.end(), FAlways.begin(), FAlways.end());
  if (merged) {
    std::sort(Indices.begin(), Indices.end());
    Indices.erase(std::unique(Indices.begin(), Indices.end()), Indices.end());
  }
  return true;
}
