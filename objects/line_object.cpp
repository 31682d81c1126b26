/*
 * Gives an object a second point and lets either point hang on a master object. Reads of an
 * attached point go to the master, with a depth guard on the chain. Writes to an attached point
 * are refused, and detaching leaves the point where it was. Bounds, handles, resizing and hit
 * tests all work in coordinates local to the left and top that the bounds getters report, and
 * resizing keeps width and height equal for circles and squares. ReadWrite stores a free end as
 * two integers and an attached end as a link key, which the link modes later resolve into
 * FEndMaster.
 */
#include "objects/line_object.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "geometry/file_header.h"
#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/object_host.h"
#include "objects/object_records.h"
#include "platform/core/streams.h"
#include "platform/graphics/canvas.h"

using std::numbers::pi;

PW_OBJECT_CLASS_IMPL(TLineObj, TPointObj)

namespace {

// Attached ends ask their masters, which may be lines attached to others in turn. A sound
// drawing has short such chains; a damaged one may close a ring through an application's
// reference-point handler. Past this depth an end reads as its stored coordinates.
constexpr int MaxAttachedDepth = 64;

// Counts one level of attached reads in AttachedDepth for as long as the object lives, and gives
// it back on every return path, early or not. Copying is deleted, so each step stands for exactly
// one level.
struct TAttachedStep {
  TAttachedStep() { ++AttachedDepth; }
  ~TAttachedStep() { --AttachedDepth; }
  TAttachedStep(const TAttachedStep&) = delete;
  TAttachedStep& operator=(const TAttachedStep&) = delete;
  // True up to and including level 64, so the 65th nested read falls back to the stored
  // coordinates.
  bool Allowed() const { return AttachedDepth <= MaxAttachedDepth; }
};

// Only the low seven bits of the shape are compared. Circles, squares and round squares count as
// squared; no generator counts as not squared.
bool Squared(const TCustomGenerator* Generator) {
  if (Generator == nullptr) return false;
  const TShapetype shape = static_cast<TShapetype>(Generator->Shape() & 0x7F);
  return shape == stCircle || shape == stSquare || shape == stRoundSquare;
}

// Without a generator the object is taken to be a line.
TShapetype ShapeOf(const TCustomGenerator* Generator) {
  return Generator != nullptr ? static_cast<TShapetype>(Generator->Shape() & 0x7F) : stLine;
}

// Sums in 64 bits and wraps back into Integer, while Distance saturates instead, so a move can
// wrap around the plane but a width never turns negative.
Integer Add(Integer A, Integer B) { return Wrapped(Int64{A} + B); }
Integer Distance(Integer A, Integer B) { return SaturatedInt(std::abs(Int64{A} - B)); }

}  // namespace

// --- the two points -------------------------------------------------------------------------

void TLineObj::SetMaster(TpwObject* AMaster) {
  // Attaching drops cached positions before the link changes. When HoldsMasterKey is true, the key
  // stored in FX, FY is cleared so those fields no longer read as a key.
  if (AMaster != nullptr) {
    PositionsChanged();
    NoteLinkTarget(AMaster);
    if (HoldsMasterKey()) StoreKey(FX, FY, {});
    FMaster = AMaster;
    IncludeFlags(ofStartAttached);
    BoundsChanged();
    return;
  }
  // Set free where it stands, in the units the user measures in.
  if (CurrentScale == nullptr) {
    // Without a scale, the place is read in plane units before the flag goes, because SetPosition
    // refuses while the start is attached.
    const TPoint p{GetX(), GetY()};
    ExcludeFlags(ofStartAttached);
    FMaster = nullptr;
    SetPosition(p);
    return;
  }
  // Measure coordinates are read while the start still follows the master and written back after
  // detaching, since SetMeasureX and SetMeasureY refuse an attached start.
  const double x = GetMeasureX();
  const double y = GetMeasureY();
  ExcludeFlags(ofStartAttached);
  PositionsChanged();
  FMaster = nullptr;
  SetMeasureX(x);
  SetMeasureY(y);
}

void TLineObj::SetEndMaster(TpwObject* AMaster) {
  // Same steps as SetMaster, for the end: the stored end key is cleared, the master is set and
  // ofEndAttached is raised.
  if (AMaster != nullptr) {
    PositionsChanged();
    NoteLinkTarget(AMaster);
    if (HoldsEndKey()) StoreKey(FX2, FY2, {});
    FEndMaster = AMaster;
    IncludeFlags(ofEndAttached);
    BoundsChanged();
    return;
  }
  if (CurrentScale == nullptr) {
    // Read through GetX2 and GetY2 while still attached; SetX2 and SetY2 write nothing until the
    // flag is cleared.
    const TPoint p{GetX2(), GetY2()};
    ExcludeFlags(ofEndAttached);
    FEndMaster = nullptr;
    SetX2(p.X);
    SetY2(p.Y);
    return;
  }
  // Same order as for the start: read in measure units while attached, write after detaching.
  const double x = GetMeasureX2();
  const double y = GetMeasureY2();
  ExcludeFlags(ofEndAttached);
  PositionsChanged();
  FEndMaster = nullptr;
  SetMeasureX2(x);
  SetMeasureY2(y);
}

// An attached start reports its master's measure. Past the depth limit, or with no master, it
// converts its own stored X through the scale, or returns it raw when there is no scale.
double TLineObj::GetMeasureX() {
  if (HasFlag(ofStartAttached) && FMaster != nullptr) {
    TAttachedStep step;
    if (step.Allowed()) return FMaster->GetMeasureX();
  }
  // TpwObject::GetX is called without virtual dispatch, so the fallback cannot loop back through
  // this override to the master.
  return CurrentScale != nullptr ? CurrentScale->ToMeasure(TpwObject::GetX()) : TpwObject::GetX();
}

double TLineObj::GetMeasureY() {
  if (HasFlag(ofStartAttached) && FMaster != nullptr) {
    TAttachedStep step;
    if (step.Allowed()) return FMaster->GetMeasureY();
  }
  return CurrentScale != nullptr ? CurrentScale->ToMeasure(TpwObject::GetY()) : TpwObject::GetY();
}

// Returns the master's X; for a line master that is its own start, which may be attached in turn,
// and each level takes one TAttachedStep.
Integer TLineObj::GetX() {
  if (HasFlag(ofStartAttached) && FMaster != nullptr) {
    TAttachedStep step;
    if (step.Allowed()) return FMaster->GetX();
  }
  return TpwObject::GetX();
}

Integer TLineObj::GetY() {
  if (HasFlag(ofStartAttached) && FMaster != nullptr) {
    TAttachedStep step;
    if (step.Allowed()) return FMaster->GetY();
  }
  return TpwObject::GetY();
}

Integer TLineObj::GetX2() {
  if (HasFlag(ofEndAttached) && FEndMaster != nullptr) {
    TAttachedStep step;
    if (step.Allowed()) return FEndMaster->GetX();
  }
  // When the end is attached but its master is not yet found, FX2 holds a key, so the end reads as
  // 0.
  return HoldsEndKey() ? 0 : FX2;
}

Integer TLineObj::GetY2() {
  if (HasFlag(ofEndAttached) && FEndMaster != nullptr) {
    TAttachedStep step;
    if (step.Allowed()) return FEndMaster->GetY();
  }
  return HoldsEndKey() ? 0 : FY2;
}

// Never null: a free end, or an attached end whose master is not resolved, names the line itself.
TpwObject* TLineObj::GetEndMaster() { return HasFlag(ofEndAttached) && FEndMaster != nullptr ? FEndMaster : this; }

void TLineObj::SetX2(Integer V) {
  if (HasFlag(ofEndAttached)) return;
  // PositionsChanged before the write makes positions cached under the old epoch stale; an
  // attached end ignores the value.
  PositionsChanged();
  FX2 = V;
  BoundsChanged();
}

void TLineObj::SetY2(Integer V) {
  if (HasFlag(ofEndAttached)) return;
  PositionsChanged();
  FY2 = V;
  BoundsChanged();
}

double TLineObj::GetMeasureX2() {
  if (HasFlag(ofEndAttached) && FEndMaster != nullptr) {
    TAttachedStep step;
    if (step.Allowed()) return FEndMaster->GetMeasureX();
  }
  // A pending key reads as 0 here too before the scale converts it.
  const Integer x2 = HoldsEndKey() ? 0 : FX2;
  return CurrentScale != nullptr ? CurrentScale->ToMeasure(x2) : x2;
}

double TLineObj::GetMeasureY2() {
  if (HasFlag(ofEndAttached) && FEndMaster != nullptr) {
    TAttachedStep step;
    if (step.Allowed()) return FEndMaster->GetMeasureY();
  }
  const Integer y2 = HoldsEndKey() ? 0 : FY2;
  return CurrentScale != nullptr ? CurrentScale->ToMeasure(y2) : y2;
}

void TLineObj::SetMeasureX2(double D) {
  // Unlike the getters, these have no fallback without a scale: the call does nothing.
  if (HasFlag(ofEndAttached) || CurrentScale == nullptr) return;
  SetX2(CurrentScale->FromMeasure(D));
}

void TLineObj::SetMeasureY2(double D) {
  if (HasFlag(ofEndAttached) || CurrentScale == nullptr) return;
  SetY2(CurrentScale->FromMeasure(D));
}

void TLineObj::SetEndPoint(const TPoint& P) {
  if (HasFlag(ofEndAttached)) return;
  // Shapes that are not squared take P as it is.
  if (!Squared(Generator())) {
    SetX2(P.X);
    SetY2(P.Y);
    return;
  }
  // For squared shapes the longer of the two distances from the start wins, and the shorter side
  // is stretched to match it in P's direction. Example: start (0, 0) and P (3, 10) give dx 3 < dy
  // 10, so the end becomes (10, 10); P (10, -3) gives (10, -10).
  const Int64 x = GetX();
  const Int64 y = GetY();
  const Int64 dx = std::abs(P.X - x);
  const Int64 dy = std::abs(P.Y - y);
  if (dx < dy) {
    SetX2(Wrapped(P.X >= x ? x + dy : x - dy));
    SetY2(P.Y);
  } else {
    SetX2(P.X);
    SetY2(Wrapped(P.Y >= y ? y + dx : y - dx));
  }
}

double TLineObj::LineAngle() {
  // Differences are taken in 64 bits so that far-apart ends cannot overflow.
  const double dx = static_cast<double>(Int64{GetX2()} - GetX());
  const double dy = static_cast<double>(Int64{GetY2()} - GetY());
  // atan covers only (-pi/2, pi/2), so a negative dx adds pi and a negative result wraps up by 2
  // pi. Example: dx 1, dy -1 gives -pi/4, then 7 pi/4; dx -1, dy 0 gives pi.
  double a = dx != 0 ? std::atan(dy / dx) : pi / 2;
  if (dx < 0) a += pi;
  while (a < 0) a += 2 * pi;
  return a;
}

double TLineObj::GetAngle() {
  // Only the line shape turns with its points; other shapes keep TPointObj's angle.
  if (ShapeOf(Generator()) == stLine) return LineAngle();
  return TPointObj::GetAngle();
}

// --- bounds ---------------------------------------------------------------------------------

// Nearly vertical or horizontal lines get bounds of 2 t across around their start, so that
// they can be found at all.
Integer TLineObj::GetLeft() {
  // With LineTolerance 5 and start 100: end 130 gives left 100, end 70 gives left 70, and end 103
  // lies within t, so left is 95 and right 105.
  const Integer start = GetX();
  const Int64 d = Int64{GetX2()} - start;
  const Int64 t = LineTolerance;
  if (d > t) return start;
  if (d < -t) return GetX2();
  return SaturatedSub(start, LineTolerance);
}

// Mirror of GetLeft: the larger end when the run exceeds t, else start plus t, saturated.
Integer TLineObj::GetRight() {
  const Integer start = GetX();
  const Int64 d = Int64{GetX2()} - start;
  const Int64 t = LineTolerance;
  if (d < -t) return start;
  if (d > t) return GetX2();
  return SaturatedAdd(start, LineTolerance);
}

// Same rule on the Y axis.
Integer TLineObj::GetTop() {
  const Integer start = GetY();
  const Int64 d = Int64{GetY2()} - start;
  const Int64 t = LineTolerance;
  if (d > t) return start;
  if (d < -t) return GetY2();
  return SaturatedSub(start, LineTolerance);
}

Integer TLineObj::GetBottom() {
  const Integer start = GetY();
  const Int64 d = Int64{GetY2()} - start;
  const Int64 t = LineTolerance;
  if (d < -t) return start;
  if (d > t) return GetY2();
  return SaturatedAdd(start, LineTolerance);
}

// The box of the two points, however a turning generator would see it.
void TLineObj::GetBounds(TRect& R) { R = {GetLeft(), GetTop(), GetRight(), GetBottom()}; }

// The saturated absolute difference, so it does not matter which point lies further left.
Integer TLineObj::GetWidth() { return Distance(GetX2(), GetX()); }
Integer TLineObj::GetHeight() { return Distance(GetY2(), GetY()); }

// --- handles --------------------------------------------------------------------------------

Byte TLineObj::HandleAt(const TPoint& P, TCursor& Cursor) {
  // Works in coordinates local to GetLeft and GetTop, the same ones Handles draws in, so P must be
  // local too. h is the mark half-size, 3 without a scale.
  const Integer h = CurrentScale != nullptr ? CurrentScale->MinMarkSize() : 3;
  const Integer left = GetLeft();
  const Integer top = GetTop();
  const Integer x = SaturatedSub(GetX(), left);
  const Integer y = SaturatedSub(GetY(), top);
  const Integer x2 = SaturatedSub(GetX2(), left);
  const Integer y2 = SaturatedSub(GetY2(), top);
  auto near = [h](Integer A, Integer B) { return std::abs(Int64{A} - B) <= h; };
  auto at = [&](Integer HX, Integer HY) { return near(P.X, HX) && near(P.Y, HY); };
  // The screen direction of the line picks the diagonal cursor pair.
  const Int64 dx = (Int64{GetX2()} - GetX()) * (CurrentScale != nullptr ? CurrentScale->SignX() : 1);
  const Int64 dy = (Int64{GetY2()} - GetY()) * (CurrentScale != nullptr ? CurrentScale->SignY() : 1);
  // Rising when the screen offsets have opposite signs or dx is zero; a horizontal line (dy 0)
  // never rises. Example: dx 10 and dy -10 on screen give -1, so the ends get the NE-SW cursor and
  // the other corners NW-SE.
  const bool rising = dy != 0 && static_cast<double>(dx) / static_cast<double>(dy) <= 0;
  const TCursor ends = rising ? crSizeNESW : crSizeNWSE;
  const TCursor corners = rising ? crSizeNWSE : crSizeNESW;
  const Integer midX = static_cast<Integer>((Int64{x} + x2) / 2);
  const Integer midY = static_cast<Integer>((Int64{y} + y2) / 2);
  // Ellipses and circles are grabbed at their edge midpoints and lines at their two ends. Other
  // shapes are grabbed at the four corners first, then at any point whose X or Y is near an edge;
  // the first match in this order wins.
  switch (ShapeOf(Generator())) {
    case stEllipse:
    case stCircle:
      if (at(x, midY)) return Cursor = crSizeWE, hdStartX;
      if (at(x2, midY)) return Cursor = crSizeWE, hdEndX;
      if (at(midX, y)) return Cursor = crSizeNS, hdStartY;
      if (at(midX, y2)) return Cursor = crSizeNS, hdEndY;
      return 0;
    case stLine:
      if (at(x, y)) return Cursor = ends, hdStart;
      if (at(x2, y2)) return Cursor = ends, hdEnd;
      return 0;
    default:
      if (at(x, y)) return Cursor = ends, hdStart;
      if (at(x, y2)) return Cursor = corners, hdStartXEndY;
      if (at(x2, y)) return Cursor = corners, hdEndXStartY;
      if (at(x2, y2)) return Cursor = ends, hdEnd;
      if (near(P.X, x)) return Cursor = crSizeWE, hdStartX;
      if (near(P.X, x2)) return Cursor = crSizeWE, hdEndX;
      if (near(P.Y, y)) return Cursor = crSizeNS, hdStartY;
      if (near(P.Y, y2)) return Cursor = crSizeNS, hdEndY;
      return 0;
  }
}

// Mode 0 draws the marks on the scale canvas. Mode 1 looks for a handle under P, makes it
// ActiveHandle and shows its cursor. Mode 0, any other mode and a miss all reset the box cursor,
// clear ActiveHandle and return 0.
Byte TLineObj::Handles(const TPoint& P, Byte Mode) {
  if (Mode == 0) {
    if (TCanvas* canvas = ScaleCanvas()) {
      const Integer h = CurrentScale != nullptr ? CurrentScale->MinMarkSize() : 3;
      const Integer left = GetLeft();
      const Integer top = GetTop();
      const Integer x = SaturatedSub(GetX(), left);
      const Integer y = SaturatedSub(GetY(), top);
      const Integer x2 = SaturatedSub(GetX2(), left);
      const Integer y2 = SaturatedSub(GetY2(), top);
      // An end at the edge of the plane keeps its mark on the plane.
      auto mark = [&](Integer HX, Integer HY) {
        canvas->Rectangle(SaturatedSub(HX, h), SaturatedSub(HY, h), SaturatedAdd(HX, h), SaturatedAdd(HY, h));
      };
      switch (ShapeOf(Generator())) {
        case stEllipse:
        case stCircle: {
          const Integer midX = static_cast<Integer>((Int64{x} + x2) / 2);
          const Integer midY = static_cast<Integer>((Int64{y} + y2) / 2);
          mark(x, midY);
          mark(x2, midY);
          mark(midX, y);
          mark(midX, y2);
          break;
        }
        case stLine:
          mark(x, y);
          mark(x2, y2);
          break;
        default:
          mark(x, y);
          mark(x, y2);
          mark(x2, y);
          mark(x2, y2);
          break;
      }
    }
  } else if (Mode == 1) {
    TCursor cursor = crDefault;
    if (const Byte handle = HandleAt(P, cursor); handle != 0) {
      if (TBoxHost* box = BoxHost()) box->ShowObjectCursor(cursor);
      ActiveHandle = handle;
      return 1;
    }
  }
  ResetBoxCursor();
  ActiveHandle = 0;
  return 0;
}

// --- moving ---------------------------------------------------------------------------------

void TLineObj::AssignPosition(TpwObject* Source) {
  // The base copies the start. The end copies the source's offsets when this end is attached, else
  // its stored points; a source that is not a line leaves the end unchanged.
  TpwObject::AssignPosition(Source);
  auto* line = dynamic_cast<TLineObj*>(Source);
  if (line == nullptr) return;
  if (HasFlag(ofEndAttached)) {
    FEndDX = line->FEndDX;
    FEndDY = line->FEndDY;
  } else {
    FX2 = line->FX2;
    FY2 = line->FY2;
  }
  BoundsChanged();
}

void TLineObj::Resize(Byte Handle, const TPoint& D) {
  // All four coordinates are read before any change, so the unsquared cases add D to the values
  // from the start of the call.
  const Integer x = GetX(), y = GetY(), x2 = GetX2(), y2 = GetY2();
  if (!Squared(Generator())) {
    switch (Handle) {
      case hdStartX: SetX(Add(x, D.X)); break;
      case hdEndX: SetX2(Add(x2, D.X)); break;
      case hdStartY: SetY(Add(y, D.Y)); break;
      case hdEndY: SetY2(Add(y2, D.Y)); break;
      case hdStart: SetX(Add(x, D.X)), SetY(Add(y, D.Y)); break;
      case hdEnd: SetX2(Add(x2, D.X)), SetY2(Add(y2, D.Y)); break;
      case hdStartXEndY: SetX(Add(x, D.X)), SetY2(Add(y2, D.Y)); break;
      case hdEndXStartY: SetX2(Add(x2, D.X)), SetY(Add(y, D.Y)); break;
      default: break;
    }
    return;
  }
  // Squares and circles: after the dragged coordinate moves, the other axis follows so that
  // width and height stay equal.
  auto w = [this] { return GetWidth(); };
  auto h = [this] { return GetHeight(); };
  auto yFollowsWidth = [&] {  // handles 1 and 2
    if (GetY() < GetY2()) SetY2(Add(GetY(), w()));
    else SetY(Add(GetY2(), w()));
  };
  auto xFollowsHeight = [&] {  // handles 3 and 4
    if (GetX() < GetX2()) SetX2(Add(GetX(), h()));
    else SetX(Add(GetX2(), h()));
  };
  // The larger component of D picks which axis a corner handle follows; a tie counts as vertical.
  const bool horizontal = std::abs(Int64{D.Y}) < std::abs(Int64{D.X});
  switch (Handle) {
    // Edge handles move the dragged axis, then set the other axis from the new size. Example:
    // start (0, 0) and end (10, 10) with hdEndX and D.X 4 make X2 14 and the width 14; since Y <
    // Y2, Y2 becomes 14.
    case hdStartX: SetX(Add(x, D.X)), yFollowsWidth(); break;
    case hdEndX: SetX2(Add(x2, D.X)), yFollowsWidth(); break;
    case hdStartY: SetY(Add(y, D.Y)), xFollowsHeight(); break;
    case hdEndY: SetY2(Add(y2, D.Y)), xFollowsHeight(); break;
    // Corner handles move the dragged coordinate along the dominant axis of D. The other
    // coordinate of that corner is then set at the new size from the fixed corner, on the side
    // where it already lay.
    case hdStart:
      if (horizontal) {
        SetX(Add(x, D.X));
        SetY(GetY2() < GetY() ? Add(GetY2(), w()) : Add(GetY2(), -w()));
      } else {
        SetY(Add(y, D.Y));
        SetX(GetX2() < GetX() ? Add(GetX2(), h()) : Add(GetX2(), -h()));
      }
      break;
    case hdEnd:
      if (horizontal) {
        SetX2(Add(x2, D.X));
        SetY2(GetY() < GetY2() ? Add(GetY(), w()) : Add(GetY(), -w()));
      } else {
        SetY2(Add(y2, D.Y));
        SetX2(GetX() < GetX2() ? Add(GetX(), h()) : Add(GetX(), -h()));
      }
      break;
    case hdStartXEndY:
      if (horizontal) {
        SetX(Add(x, D.X));
        SetY2(GetY() < GetY2() ? Add(GetY(), w()) : Add(GetY(), -w()));
      } else {
        SetY2(Add(y2, D.Y));
        SetX(GetX2() < GetX() ? Add(GetX2(), h()) : Add(GetX2(), -h()));
      }
      break;
    case hdEndXStartY:
      if (horizontal) {
        SetX2(Add(x2, D.X));
        SetY(GetY2() < GetY() ? Add(GetY2(), w()) : Add(GetY2(), -w()));
      } else {
        SetY(Add(y, D.Y));
        SetX2(GetX() < GetX2() ? Add(GetX(), h()) : Add(GetX(), -h()));
      }
      break;
    default: break;
  }
}

void TLineObj::MoveBy(const TPoint& D) {
  // A line with attached flags is not moved here; its attached points follow their masters.
  if (HasFlag(ofStartAttached | ofEndAttached)) return;
  // While a handle is active the drag resizes instead of moving.
  if (HasFlag(ofHandles) && ActiveHandle != 0) {
    Resize(ActiveHandle, D);
    return;
  }
  const TCustomGenerator* generator = Generator();
  // Each axis moves both points together unless the generator forbids that axis.
  if (generator == nullptr || !generator->HasOption(goNoHorzMove)) {
    SetX(Add(GetX(), D.X));
    SetX2(Add(GetX2(), D.X));
  }
  if (generator == nullptr || !generator->HasOption(goNoVertMove)) {
    SetY(Add(GetY(), D.Y));
    SetY2(Add(GetY2(), D.Y));
  }
}

void TLineObj::Rotate(const TPoint& Center, double Angle) {
  // Calling Changed before and after reports both the old and the new area.
  Changed();
  // Only free points turn; an attached point stays on its master.
  if (!HasFlag(ofStartAttached)) {
    TPoint p{GetX(), GetY()};
    RotatePoint(p, Center, Angle);
    SetPosition(p);
  }
  if (!HasFlag(ofEndAttached)) {
    TPoint p{GetX2(), GetY2()};
    RotatePoint(p, Center, Angle);
    SetX2(p.X);
    SetY2(p.Y);
  }
  Changed();
}

// --- selection ------------------------------------------------------------------------------

void TLineObj::SelectWith(Byte Mode) {
  // Selecting the line selects or unselects its masters in the same mode.
  Select(Mode);
  if (HasFlag(ofStartAttached) && FMaster != nullptr) FMaster->Select(Mode);
  if (HasFlag(ofEndAttached) && FEndMaster != nullptr) FEndMaster->Select(Mode);
}

bool TLineObj::FollowMaster(Byte Mode) {
  // A master counts only while its attach flag is up.
  TpwObject* start = HasFlag(ofStartAttached) ? FMaster : nullptr;
  TpwObject* end = HasFlag(ofEndAttached) ? FEndMaster : nullptr;
  const bool startSelected = start != nullptr && start->IsSelected();
  const bool endSelected = end != nullptr && end->IsSelected();
  switch (Mode) {
    case 0:
      // Drawn as an outline while its masters move.
      if (IsShown() && !IsSelected() && (startSelected || endSelected)) Select(0);
      break;
    case 1:
      // Masters whose lines stay leave the selection and survive the deletion.
      if (!IsSelected()) {
        if (startSelected) start->SelectWith(1);
        if (endSelected) end->SelectWith(1);
      }
      break;
    case 2:
      // A selected line with a master that is not selected leaves the selection.
      if (IsSelected() && ((start != nullptr && !startSelected) || (end != nullptr && !endSelected))) Select(1);
      break;
    default: break;
  }
  // Always false, as in the base.
  return false;
}

// --- drawing and hits -----------------------------------------------------------------------

void TLineObj::DrawLineShape() {
  TCanvas* canvas = ScaleCanvas();
  if (canvas == nullptr) return;
  TPoint origin;
  // When the origin was set by MoveOriginToSelf it is (-left, -top), so adding it turns each point
  // into the local coordinates that Handles and HitLine use.
  GetWindowOrgEx(canvas->Handle(), &origin);
  canvas->MoveTo(Add(GetX(), origin.X), Add(GetY(), origin.Y));
  canvas->LineTo(Add(GetX2(), origin.X), Add(GetY2(), origin.Y));
}

bool TLineObj::HitLine(const TRect& R) {
  // R is local to left and top; its top-left is taken back to plane coordinates to test the
  // masters.
  const Integer left = GetLeft();
  const Integer top = GetTop();
  // Clicks on a master belong to the master.
  const TPoint world{Add(R.Left, left), Add(R.Top, top)};
  const TRect spot{world.X, world.Y, world.X, world.Y};
  // Intersects mode 0 tests whether that point lies inside the master's margin bounds.
  if (HasFlag(ofStartAttached) && FMaster != nullptr && FMaster->Intersects(spot, 0)) return false;
  if (HasFlag(ofEndAttached) && FEndMaster != nullptr && FEndMaster->Intersects(spot, 0)) return false;
  TRect probe = R;
  // A single-pixel click grows by half the tolerance each way so thin lines can be hit.
  if (probe.Width() == 1 && probe.Height() == 1) {
    const Integer grow = LineTolerance / 2;
    probe = probe.InflatedSaturated(grow, grow);
  }
  const TPoint start{SaturatedSub(GetX(), left), SaturatedSub(GetY(), top)};
  const TPoint end{SaturatedSub(GetX2(), left), SaturatedSub(GetY2(), top)};
  return SegmentHitsRect(start, end, probe);
}

// --- the record -----------------------------------------------------------------------------

bool TLineObj::BoundsReported() const { return ClassType() == StaticClass(); }

// IDs above 0xFFFF, or a pending end key that reports itself wide, need the wide record format.
bool TLineObj::HasWideNumbers() {
  if (TPointObj::HasWideNumbers()) return true;
  if (!HasFlag(ofEndAttached)) return false;
  return FEndMaster != nullptr ? FEndMaster->ID() > 0xFFFF : PendingEndLink().Wide();
}

void TLineObj::ReadWrite(TStream* Stream, Byte Mode) {
  TPointObj::ReadWrite(Stream, Mode);
  // When writing, an attached end writes its link and then the two offsets as small ints, and a
  // free end writes its two points as integers; reading takes the same order.
  if (IsWriteMode(Mode) && Stream != nullptr) {
    if (HasFlag(ofEndAttached)) {
      StreamLink(Stream, FEndMaster, FX2, FY2, Mode);
      Stream->WriteSmallInt(FEndDX);
      Stream->WriteSmallInt(FEndDY);
    } else {
      Stream->WriteInteger(FX2);
      Stream->WriteInteger(FY2);
    }
    return;
  }
  if (IsReadMode(Mode) && Stream != nullptr) {
    PositionsChanged();
    // Cleared before reading, so HoldsEndKey is true for an attached end and FX2, FY2 are taken as
    // the link key until a link mode resolves it.
    FEndMaster = nullptr;
    if (HasFlag(ofEndAttached)) {
      StreamLink(Stream, FEndMaster, FX2, FY2, Mode);
      FEndDX = Stream->ReadSmallInt();
      FEndDY = Stream->ReadSmallInt();
    } else {
      FX2 = Stream->ReadInteger();
      FY2 = Stream->ReadInteger();
    }
    // Loaded files below the version check carry one more long word after the end; it is read and
    // dropped.
    if (Mode == smLoad && FileVersionBelow(0x2000)) Stream->ReadLongWord();
    // ofLinkPending marks the object for the link pass.
    if (HasFlag(ofStartAttached | ofEndAttached)) IncludeFlags(ofLinkPending);
    BoundsChanged();
    return;
  }
  // The link modes turn the stored key into FEndMaster, and the bounds change once the end has a
  // place.
  if ((Mode == smLink || Mode == smLinkPaste) && HasFlag(ofEndAttached)) {
    ResolveLink(FEndMaster, FX2, FY2, Mode);
    BoundsChanged();
  }
}
