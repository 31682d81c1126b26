#include "document/object_index.h"

#include <algorithm>
#include <cmath>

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
constexpr std::int64_t MaxCells = std::int64_t{1} << 22;

Integer MarkSize() { return CurrentScale != nullptr ? CurrentScale->MinMarkSize() : 0; }

TRect Normalized(const TRect& R) {
  return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
          std::max(R.Top, R.Bottom)};
}

std::int64_t CeilDiv(std::int64_t A, std::int64_t B) { return (A + B - 1) / B; }

}  // namespace

std::size_t TObjectIndex::MemoryUsed() const {
  return FCellStart.capacity() * sizeof(Integer) + FEntries.capacity() * sizeof(Integer) +
         FBoxes.capacity() * sizeof(std::uint16_t) +
         FAlways.capacity() * sizeof(Integer) + FCreators.capacity() * sizeof(TCreatorInfo);
}

TObjectIndex::TShapeKey TObjectIndex::KeyOf(const TCreatorHost* Creator) {
  TShapeKey key;
  key.Creator = Creator;
  const TCustomGenerator* generator = Creator->Generator();
  key.Generator = generator;
  key.Tag = Creator->CreatorComponent()->Tag();
  key.RefPointEvent = static_cast<bool>(Creator->OnCalcRefPoint);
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

// Only classes whose bounds follow from the object, its masters and its generator can be
// trusted between notifications (a master that moves tells the index like any object); any
// other class may measure itself from anything.
bool TObjectIndex::Measure(TpwObject* Obj, TRect& Bounds) {
  static const TCapClass pointClass = TPointObj::StaticClass();
  static const TCapClass baseClass = TpwObject::StaticClass();
  static const TCapClass lineClass = TLineObj::StaticClass();
  const TCreatorInfo& info = InfoFor(Obj->CreatorHost());
  if (info.Measure == TMeasure::meUnindexed) return false;
  const TCapClass objClass = Obj->ClassType();
  if (objClass != pointClass && objClass != baseClass && objClass != lineClass) return false;
  const bool slave = Obj->HasFlag(ofSlave | ofStartAttached);
  if (slave && info.Key.RefPointEvent) return false;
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
  FCreators.clear();
  FLastCreator = 0;
  FAlways.clear();
  FHasPrePaint = false;
  FHandlesSeen = false;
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
  FCellStart.clear();
  FEntries.clear();
  FBoxes.clear();
  FColumns = FRows = 0;
  if (placed.empty()) {
    FCellStart.shrink_to_fit();
    FEntries.shrink_to_fit();
    FBoxes.shrink_to_fit();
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

  const std::size_t cells = static_cast<std::size_t>(FColumns) * static_cast<std::size_t>(FRows);
  std::vector<Integer> counts(cells + 1, 0);
  std::size_t kept = 0;
  for (const TPlaced& p : placed) {
    const Integer x0 = CellX(p.Bounds.Left), x1 = CellX(p.Bounds.Right);
    const Integer y0 = CellY(p.Bounds.Top), y1 = CellY(p.Bounds.Bottom);
    if (std::int64_t{x1 - x0 + 1} * (y1 - y0 + 1) > MaxCellsPerObject) {
      FAlways.push_back(p.Index);
      continue;
    }
    for (Integer y = y0; y <= y1; ++y)
      for (Integer x = x0; x <= x1; ++x) ++counts[static_cast<std::size_t>(y) * FColumns + x + 1];
    placed[kept++] = p;
  }
  placed.resize(kept);
  for (std::size_t c = 1; c <= cells; ++c) counts[c] += counts[c - 1];
  FEntries.assign(static_cast<std::size_t>(counts[cells]), 0);
  FEntries.shrink_to_fit();
  FBoxes.assign(FEntries.size(), 0);
  FBoxes.shrink_to_fit();
  std::vector<Integer> fill(counts.begin(), counts.end() - 1);
  for (const TPlaced& p : placed) {
    const Integer x0 = CellX(p.Bounds.Left), x1 = CellX(p.Bounds.Right);
    const Integer y0 = CellY(p.Bounds.Top), y1 = CellY(p.Bounds.Bottom);
    for (Integer y = y0; y <= y1; ++y) {
      const unsigned rows = static_cast<unsigned>(SpanInRow(y, p.Bounds.Top, p.Bounds.Bottom)) << 8;
      for (Integer x = x0; x <= x1; ++x) {
        const auto slot = static_cast<std::size_t>(fill[static_cast<std::size_t>(y) * FColumns + x]++);
        FEntries[slot] = p.Index;
        FBoxes[slot] = static_cast<std::uint16_t>(SpanInColumn(x, p.Bounds.Left, p.Bounds.Right) | rows);
      }
    }
  }
  FCellStart = std::move(counts);
  std::sort(FAlways.begin(), FAlways.end());
}

bool TObjectIndex::Candidates(TList& List, const TRect& Area, std::vector<Integer>& Indices) {
  Indices.clear();
  // A scale change leaves the grid valid: the classes it holds measure in world units and do
  // nothing on ScaleChanged, and the objects that re-measure themselves are always candidates.
  if (!Current(List)) Build(List);
  const TRect q = Normalized(Area);
  const std::int64_t qLeft = q.Left, qRight = q.Right, qTop = q.Top, qBottom = q.Bottom;
  const bool missesGrid = FColumns == 0 || qRight < FArea.Left || qLeft > FArea.Right ||
                          qBottom < FArea.Top || qTop > FArea.Bottom;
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
      const auto end = static_cast<std::size_t>(FCellStart[row + x + 1]);
      for (auto e = static_cast<std::size_t>(FCellStart[row + x]); e < end; ++e) {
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
