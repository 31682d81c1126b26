/*
 * Implements objects that stand on one reference point: the generator supplies size, hotspot,
 * shape, picture and options, and FAngle holds an optional turn about the hotspot in thousandths
 * of a radian. GetLeft, GetTop, GetWidth and GetHeight derive the local box from the point and the
 * generator. GetBounds, CreateRegion and HitShape switch to a turned polygon once IsRotated holds.
 * Drawing tries the creator host's hooks first, then the picture, then the plain or rotated shape.
 * ActiveHandle is shared state: Handles in mode 1 sets it to RotationHandleCode, and MoveBy and
 * DrawOutline then treat the drag as a rotation. ReadWrite appends the angle after the parent's
 * part of the record.
 */
#include "objects/point_object.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/file_header.h"
#include "objects/object_records.h"
#include "geometry/process_state.h"
#include "geometry/record_list.h"
#include "geometry/scale_setting.h"
#include "objects/object_host.h"
#include "platform/core/system.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "objects/rotated_primitives.h"

using std::numbers::pi;

PW_OBJECT_CLASS_IMPL(TPointObj, TpwObject)

// --- geometry -------------------------------------------------------------------------------

void TPointObj::SetMaster(TpwObject* AMaster) {
  // Attaching: the generator is read first, and the position change and link target are noted
  // while the old master is still set. The offset is then stored from the generator's slave
  // position, or (0, 0) without a generator, before the object is flagged as a slave.
  if (AMaster != nullptr) {
    const TCustomGenerator* generator = Generator();
    PositionsChanged();
    NoteLinkTarget(AMaster);
    if (HoldsMasterKey()) StoreKey(FX, FY, {});
    FMaster = AMaster;
    StoreMasterOffset(generator != nullptr ? generator->SlaveX() : 0, generator != nullptr ? generator->SlaveY() : 0);
    IncludeFlags(ofSlave);
    BoundsChanged();
    return;
  }
  // Set free where it stands.
  const Integer x = GetX();
  const Integer y = GetY();
  ExcludeFlags(ofSlave);
  PositionsChanged();
  FMaster = nullptr;
  SetX(x);
  SetY(y);
}

// True only for an object whose class is exactly TPointObj; derived classes answer false.
bool TPointObj::BoundsReported() const { return ClassType() == StaticClass(); }

// Left is X minus the hotspot, stopping at the range ends. For example, X 100 and hotspot 10 give
// 90.
Integer TPointObj::GetLeft() { return SaturatedSub(GetX(), Generator() != nullptr ? Generator()->HotspotX() : 0); }
Integer TPointObj::GetTop() { return SaturatedSub(GetY(), Generator() != nullptr ? Generator()->HotspotY() : 0); }
// The generator's width may be negative (a line uses its sign for direction), so the extent is its
// absolute value; going through Int64 keeps abs of the most negative value from overflowing. For
// example, -40 gives 40.
Integer TPointObj::GetWidth() { return Generator() != nullptr ? SaturatedInt(std::abs(Int64{Generator()->Width()})) : 0; }
Integer TPointObj::GetHeight() { return Generator() != nullptr ? SaturatedInt(std::abs(Int64{Generator()->Height()})) : 0; }

// A slave that cannot be sized turns with its master; the chain is followed in a loop, so its
// depth costs no stack.
double TPointObj::GetAngle() {
  TPointObj* obj = this;
  // The cap of 1 << 20 steps ends the walk even if masters lead back to each other; the angle is
  // then that of the object reached.
  for (int depth = 0; depth < (1 << 20); ++depth) {
    const TCustomGenerator* generator = obj->Generator();
    // The walk stops at the first object that is not a slave, has no generator, or whose generator
    // allows sizing. It also stops when the master is not a TPointObj.
    if (!obj->HasFlag(ofSlave) || generator == nullptr || !generator->HasOption(goNoSizing)) break;
    auto* master = dynamic_cast<TPointObj*>(obj->FMaster);
    if (master == nullptr) break;
    obj = master;
  }
  // FAngle is in thousandths of a radian: 1571 gives 1.571.
  return obj->FAngle / 1000.0;
}

void TPointObj::SetAngle(double Value) {
  const TCustomGenerator* generator = Generator();
  // Without the rotation option, or for NaN or infinite input, FAngle stays unchanged.
  if (generator == nullptr || !generator->HasOption(goRotation) || !std::isfinite(Value)) return;
  // Into [0, 2 pi], both ends included: a whole turn upwards stays a whole turn (6283), the way
  // subtracting 2 pi while above it leaves it.
  if (Value > 2 * pi) {
    // For example, 7.0 leaves 0.717 (stored 717), and 4 pi leaves 0, which becomes 2 pi (6283).
    Value = std::fmod(Value, 2 * pi);
    if (Value == 0) Value = 2 * pi;
  } else if (Value < 0) {
    // For example, -1.0 becomes 5.283 (stored 5283). An input of -2 pi gives negative zero, which
    // fails the test and is stored as 0.
    Value = std::fmod(Value, 2 * pi);
    if (Value < 0) Value += 2 * pi;
  }
  // The result lies in 0..6283, so it fits a SmallInt.
  FAngle = static_cast<SmallInt>(Round(Value * 1000));
  BoundsChanged();
}

bool TPointObj::IsRotated() {
  const TCustomGenerator* generator = Generator();
  // Any nonzero FAngle rounds to at least one tenth (0.001 rad is 0.57 tenths), so only a zero
  // angle counts as unrotated. A whole turn of 6283 gives 3600 and still counts as rotated.
  return generator != nullptr && generator->HasOption(goRotation) && AngleTenthDegrees() != 0;
}

// Radians to tenths of a degree: 1.571 rad gives 900, which is 90.0 degrees.
Integer TPointObj::AngleTenthDegrees() { return Round(GetAngle() * 1800 / pi); }

TPoint TPointObj::RotateLocal(double X, double Y, double Cos, double Sin) const {
  // The offset from the hotspot is turned and rounded, then added to the truncated hotspot. With
  // hotspot (0, 0), cos 0 and sin 1, the point (10, 0) becomes (0, 10).
  const double hx = Generator() != nullptr ? Generator()->HotspotX() : 0;
  const double hy = Generator() != nullptr ? Generator()->HotspotY() : 0;
  return {static_cast<Integer>(hx) + Round((X - hx) * Cos - (Y - hy) * Sin),
          static_cast<Integer>(hy) + Round((X - hx) * Sin + (Y - hy) * Cos)};
}

Integer TPointObj::RotatedOutline(TPointList& Points) {
  Points.Clear();
  const TCustomGenerator* generator = Generator();
  if (generator == nullptr) return 0;
  const double angle = GetAngle();
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double w = GetWidth();
  double h = GetHeight();
  auto add = [&](double x, double y) { Points.AddPoint(RotateLocal(x, y, c, s)); };
  // Only the low 7 bits choose the shape.
  const TShapetype shape = static_cast<TShapetype>(generator->Shape() & 0x7F);
  switch (shape) {
    case stSquare:
      h = w;
      [[fallthrough]];
    case stRectangle:
    case stRegion:
      add(0, 0);
      add(w, 0);
      add(w, h);
      add(0, h);
      break;
    case stCircle:
      h = w;
      [[fallthrough]];
    case stEllipse:
      // The outline starts at t = 0, the right end of the middle line, and adds 2 * EllipseSteps -
      // 1 more points round the ellipse. That gives 2 * EllipseSteps points in all, with the
      // polygon closing back to the first point.
      add(w, h / 2);
      for (Integer i = 1; i < 2 * EllipseSteps; ++i) {
        const double t = i * pi / EllipseSteps;
        add(w / 2 + std::cos(t) * w / 2, h / 2 + std::sin(t) * h / 2);
      }
      break;
    case stRoundSquare:
    case stRoundRect: {
      // The corner size is a diameter and r is its radius. Each corner arc gets its two ends plus
      // the points at 30 and 60 degrees on it: (q, p) and (p, q) with p = r/2 and q = r(1 - cos
      // 30°). For example, a corner of 20 gives r 10, p 5 and q about 1.34.
      const Integer corner = shape == stRoundSquare ? GetWidth() / CornerDivisor()
                                                    : std::min(GetWidth(), GetHeight()) / CornerDivisor();
      if (shape == stRoundSquare) h = w;
      const double r = corner / 2.0;
      const double p = r / 2;
      const double q = r * (1 - std::cos(pi / 6));
      const double pts[16][2] = {{0, r},         {q, p},         {p, q},         {r, 0},
                                 {w - r, 0},     {w - p, q},     {w - q, p},     {w, r},
                                 {w, h - r},     {w - q, h - p}, {w - p, h - q}, {w - r, h},
                                 {r, h},         {p, h - q},     {q, h - p},     {0, h - r}};
      for (const auto& pt : pts) add(pt[0], pt[1]);
      break;
    }
    // A line has no outline, so the count is 0; CreateRegion then falls back to the base region.
    case stLine:
      break;
  }
  return Points.Count();
}

void TPointObj::GetBounds(TRect& R) {
  const TCustomGenerator* generator = Generator();
  // This branch covers no generator, no rotation option, or no effective angle.
  if (generator == nullptr || !generator->HasOption(goRotation) || !IsRotated()) {
    // Hit tests and walks ask for bounds all the time; a plain point object answers from its
    // generator without the chain of getters a derived class may have changed.
    if (generator != nullptr && ClassType() == StaticClass()) {
      // Stopping at the ends of the coordinate range keeps the bounds ordered.
      const Integer left = SaturatedSub(GetX(), generator->HotspotX());
      const Integer top = SaturatedSub(GetY(), generator->HotspotY());
      // Right and bottom are left and top plus the absolute extents, so a negative generator width
      // still yields left <= right.
      R = {left, top, SaturatedAdd(left, std::abs(Int64{generator->Width()})),
           SaturatedAdd(top, std::abs(Int64{generator->Height()}))};
    } else {
      TpwObject::GetBounds(R);
    }
    return;
  }
  // Rotated bounds come from the turned polygon in local coordinates, shifted by GetLeft and
  // GetTop.
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  const TPoint hotspot{generator->HotspotX(), generator->HotspotY()};
  const double a = GetAngle();
  std::unique_ptr<TPointList> points;
  switch (static_cast<TShapetype>(generator->Shape() & 0x7F)) {
    case stRectangle:
    case stRegion: points = RotatedRectPoints({0, 0, w, h}, hotspot, a); break;
    case stSquare: points = RotatedRectPoints({0, 0, w, w}, hotspot, a); break;
    case stEllipse: points = RotatedEllipsePoints({0, 0, w, h}, hotspot, a); break;
    case stCircle: points = RotatedEllipsePoints({0, 0, w, w}, hotspot, a); break;
    case stRoundRect: {
      const Integer corner = std::min(w, h) / CornerDivisor();
      points = RotatedRoundRectPoints({0, 0, w, h}, corner, corner, hotspot, a);
      break;
    }
    case stRoundSquare: {
      const Integer corner = w / CornerDivisor();
      points = RotatedRoundRectPoints({0, 0, w, h}, corner, corner, hotspot, a);
      break;
    }
    case stLine: break;
  }
  // A line, or a helper that gives no points, reports the empty rectangle at the origin.
  if (!points || points->Count() == 0) {
    R = {0, 0, 0, 0};
    return;
  }
  // For example, polygon bounds (-5, 0, 30, 40) with left 100 and top 50 become (95, 50, 130, 90).
  PointsBounds(std::span<const TPoint>(points->Points(), points->Count()), points->Count(), R);
  const Integer left = GetLeft();
  const Integer top = GetTop();
  R = R.OffsetSaturated(left, top);
}

// --- regions and hit tests ------------------------------------------------------------------

HRGN TPointObj::CreateRegion(TRgnMode Mode) {
  // The host's shape-region hook takes precedence, even for rotated objects.
  if (CreatorHost() != nullptr && CreatorHost()->OnObjectShapeRgn) return TpwObject::CreateRegion(Mode);
  // Only local and device modes get the turned polygon. Other modes, unrotated objects, and shapes
  // with no outline use the base region.
  if (IsRotated() && (Mode == rmLocal || Mode == rmDevice)) {
    TPointList outline;
    if (RotatedOutline(outline) > 0) {
      std::vector<TPoint> points(outline.Points(), outline.Points() + outline.Count());
      if (Mode == rmDevice) {
        TCanvas* canvas = ScaleCanvas();
        if (canvas == nullptr) return nullptr;
        // Device mode converts the points through the scale canvas; without a canvas no region is
        // made.
        LPtoDP(canvas->Handle(), points.data(), static_cast<int>(points.size()));
      }
      return CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING);
    }
  }
  return TpwObject::CreateRegion(Mode);
}

// The probe is expected in local coordinates; HitShape passes it that way.
bool TPointObj::HitLine(const TRect& R) {
  TRect probe = R;
  // A single-pixel probe, such as a click, grows by LineTolerance / 2 on each side so that clicks
  // near the line still hit.
  if (probe.Width() == 1 && probe.Height() == 1) {
    const Integer grow = LineTolerance / 2;
    probe = probe.InflatedSaturated(grow, grow);
  }
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  const TCustomGenerator* generator = Generator();
  // A negative generator extent means the line rises from (0, h) to (w, 0), matching
  // DrawLineShape.
  const bool rising = generator != nullptr && (generator->Width() < 0 || generator->Height() < 0);
  return rising ? SegmentHitsRect({w, 0}, {0, h}, probe) : SegmentHitsRect({w, h}, {0, 0}, probe);
}

bool TPointObj::HitShape(const TRect& R) {
  // When the host provides a shape check, its answer is final.
  if (CreatorHost() != nullptr && CreatorHost()->OnObjectCheckShape) {
    bool found = false;
    CreatorHost()->OnObjectCheckShape(this, R, found);
    return found;
  }
  const Integer left = GetLeft();
  const Integer top = GetTop();
  // The probe is moved into local coordinates. The normalized copy is widened to at least 1 x 1 so
  // that a degenerate probe can still meet a region.
  const TRect local = R.OffsetSaturated(-Int64{left}, -Int64{top});
  TRect normal = local;
  NormalizeRect(normal);
  if (normal.Width() == 0) normal.Right = SaturatedAdd(normal.Left, 1);
  if (normal.Height() == 0) normal.Bottom = SaturatedAdd(normal.Top, 1);
  const TCustomGenerator* generator = Generator();
  const bool plainRectangle = (CreatorHost() == nullptr || !CreatorHost()->OnObjectShapeRgn) && generator != nullptr &&
                              (generator->Shape() == stRectangle || generator->Shape() == stRegion) && !IsRotated();
  bool hit = false;
  // Handles are tried first. Mode 1 also sets ActiveHandle and the cursor when the rotation handle
  // is hit.
  if (HasFlag(ofHandles) && Handles(local.TopLeft(), 1) != 0) {
    hit = true;
  } else if (plainRectangle) {
    // The region would be the box (0, 0, width, height) itself; meeting it needs no region.
    const Integer w = GetWidth();
    const Integer h = GetHeight();
    hit = w > 0 && h > 0 && normal.Left < w && normal.Right > 0 && normal.Top < h && normal.Bottom > 0;
  } else if (HRGN region = CreateRegion(rmLocal)) {
    hit = RectInRegion(region, normal);
    DeleteObject(region);
  } else if (Generator() != nullptr && (Generator()->Shape() & 0x7F) == stLine) {
    hit = HitLine(local);
  } else {
    hit = true;
  }
  if (hit && Generator() != nullptr && Generator()->HasOption(goFndCursor) && BoxHost() != nullptr)
    BoxHost()->ShowObjectCursor(CreatorHost()->FoundCursor());
  return hit;
}

void TPointObj::RotationHandle(TPoint& P) {
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  double x = w;
  double y = h;
  // By default the handle sits at the bottom-right corner (w, h), and for ellipses at the middle
  // of the right side. Rounded shapes pull it in by f along the diagonal onto the corner arc: a
  // corner of 20 gives f = round(10 * 0.293) = 3. A generator is required; Handles checks for one
  // before calling here.
  switch (static_cast<TShapetype>(Generator()->Shape() & 0x7F)) {
    case stEllipse:
    case stCircle:
      y = h / 2;
      break;
    case stRoundRect:
    case stRoundSquare: {
      const Integer corner = std::min(w, h) / CornerDivisor();
      const Integer f = Round(corner / 2.0 * (1 - std::cos(pi / 4)));
      x = w - f;
      y = h - f;
      break;
    }
    default:
      break;
  }
  const double a = GetAngle();
  P = RotateLocal(x, y, std::cos(a), std::sin(a));
}

void TPointObj::ResetBoxCursor() {
  TBoxHost* box = BoxHost();
  if (box == nullptr) return;
  const bool found = Generator() != nullptr && Generator()->HasOption(goFndCursor);
  box->ShowObjectCursor(found && CreatorHost() != nullptr ? CreatorHost()->FoundCursor() : crArrow);
}

Byte TPointObj::Handles(const TPoint& P, Byte Mode) {
  if (Generator() == nullptr || !Generator()->HasOption(goRotation)) return 0;
  TPoint handle;
  RotationHandle(handle);
  // g is half the size of the handle mark, 3 without a current scale.
  const Integer g = CurrentScale != nullptr ? CurrentScale->MinMarkSize() : 3;
  // Mode 0 draws the mark, then still falls through to the reset. Mode 1 hits when P lies within g
  // of the handle on both axes.
  if (Mode == 0) {
    if (TCanvas* canvas = ScaleCanvas()) canvas->Ellipse(handle.X - g, handle.Y - g, handle.X + g, handle.Y + g);
  } else if (Mode == 1 && std::abs(P.X - handle.X) <= g && std::abs(P.Y - handle.Y) <= g) {
    if (TBoxHost* box = BoxHost()) box->ShowObjectCursor(crRotate);
    ActiveHandle = RotationHandleCode;
    return 1;
  }
  ResetBoxCursor();
  ActiveHandle = 0;
  return 0;
}

// --- moving and rotating --------------------------------------------------------------------

void TPointObj::MoveBy(const TPoint& D) {
  // Only a drag of the active rotation handle turns the object; any other drag moves it.
  if (!HasFlag(ofHandles) || ActiveHandle != RotationHandleCode) {
    TpwObject::MoveBy(D);
    return;
  }
  // The handle follows the mouse: the new direction from the hotspot to the dragged handle.
  const double theta = GetAngle();
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  double handleX = w;
  const TShapetype shape = static_cast<TShapetype>(Generator()->Shape() & 0x7F);
  if (shape == stRoundRect || shape == stRoundSquare)
    handleX = w - Round(std::min(w, h) / CornerDivisor() / 2.0 * (1 - std::cos(pi / 4)));
  const double r = handleX - Generator()->HotspotX();
  const double hx = std::cos(theta) * r + D.X;
  const double ly = std::sin(theta) * r + D.Y;
  if (std::abs(hx) < 0.1) SetAngle(ly > 0 ? pi / 2 : -pi / 2);
  else SetAngle(std::atan(ly / hx) + (hx <= 0 ? pi : 0));
}

void TPointObj::Rotate(const TPoint& Center, double Angle) {
  // Changed brackets the update. The angle is turned first; then the reference point is rotated
  // about Center unless it is the centre itself.
  Changed();
  SetAngle(GetAngle() + Angle);
  TPoint p{GetX(), GetY()};
  if (p != Center) {
    RotatePoint(p, Center, Angle);
    SetPosition(p);
  }
  Changed();
}

// --- drawing --------------------------------------------------------------------------------

void TPointObj::DrawLineShape() {
  TCanvas* canvas = ScaleCanvas();
  if (canvas == nullptr) return;
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  const TCustomGenerator* generator = Generator();
  // A generator is required here; DrawShape checks for one before calling.
  if (generator->Width() < 0 || generator->Height() < 0) {
    canvas->MoveTo(0, h);
    canvas->LineTo(w, 0);
  } else {
    canvas->MoveTo(0, 0);
    canvas->LineTo(w, h);
  }
}

void TPointObj::DrawRegionFrame() {
  TCanvas* canvas = ScaleCanvas();
  // The frame follows the base class's region, not the turned polygon. Its width is 3 pixels
  // converted to world units, or 3 units without a scale; brush and region are freed after
  // framing.
  HRGN region = TpwObject::CreateRegion(rmLocal);
  if (canvas == nullptr || region == nullptr) return;
  HBRUSH brush = CreateSolidBrush(ColorToRGB(canvas->Pen()->Color()));
  const Integer frame = CurrentScale != nullptr ? CurrentScale->PixelsToWorld(3) : 3;
  FrameRgn(canvas->Handle(), region, brush, frame, frame);
  DeleteObject(brush);
  DeleteObject(region);
}

void TPointObj::DrawShape() {
  // The host's shape hook wins, then rotated drawing; otherwise the shape is drawn axis-aligned at
  // the local origin.
  if (CreatorHost() != nullptr && CreatorHost()->OnObjectShape) {
    CreatorHost()->OnObjectShape(this);
    return;
  }
  if (IsRotated()) {
    DrawRotatedShape();
    return;
  }
  TCanvas* canvas = ScaleCanvas();
  if (canvas == nullptr || Generator() == nullptr) return;
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  switch (static_cast<TShapetype>(Generator()->Shape() & 0x7F)) {
    case stRectangle: canvas->Rectangle(0, 0, w, h); break;
    case stEllipse: canvas->Ellipse(0, 0, w, h); break;
    case stCircle: canvas->Ellipse(0, 0, w, w); break;
    case stSquare: canvas->Rectangle(0, 0, w, w); break;
    case stRoundRect: {
      const Integer corner = std::min(w, h) / CornerDivisor();
      canvas->RoundRect(0, 0, w, h, corner, corner);
      break;
    }
    case stRoundSquare: {
      const Integer corner = w / CornerDivisor();
      canvas->RoundRect(0, 0, w, w, corner, corner);
      break;
    }
    case stLine: DrawLineShape(); break;
    case stRegion: DrawRegionFrame(); break;
  }
}

void TPointObj::DrawRotatedShape() {
  TCanvas* canvas = ScaleCanvas();
  if (canvas == nullptr) return;
  const TCustomGenerator* generator = Generator();
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  const TPoint hotspot{generator->HotspotX(), generator->HotspotY()};
  const double a = GetAngle();
  auto polygon = [&](const std::unique_ptr<TPointList>& points) {
    canvas->Polygon(std::span<const TPoint>(points->Points(), points->Count()));
  };
  // A circle stays the platform's circle, moved to its turned centre.
  auto ellipse = [&](Integer width, Integer height) {
    if (width == height) {
      TPoint centre{width / 2, height / 2};
      RotatePoint(centre, hotspot, a);
      canvas->Ellipse(centre.X - width / 2, centre.Y - height / 2, centre.X - width / 2 + width,
                      centre.Y - height / 2 + height);
    } else {
      polygon(RotatedEllipsePoints({0, 0, width, height}, hotspot, a));
    }
  };
  switch (static_cast<TShapetype>(generator->Shape() & 0x7F)) {
    case stRectangle: polygon(RotatedRectPoints({0, 0, w, h}, hotspot, a)); break;
    case stSquare: polygon(RotatedRectPoints({0, 0, w, w}, hotspot, a)); break;
    case stEllipse: ellipse(w, h); break;
    case stCircle: ellipse(w, w); break;
    case stRoundRect: {
      const Integer corner = std::min(w, h) / CornerDivisor();
      polygon(RotatedRoundRectPoints({0, 0, w, h}, corner, corner, hotspot, a));
      break;
    }
    case stRoundSquare: {
      const Integer corner = w / CornerDivisor();
      polygon(RotatedRoundRectPoints({0, 0, w, w}, corner, corner, hotspot, a));
      break;
    }
    case stRegion: DrawRegionFrame(); break;
    case stLine: break;
  }
}

void TPointObj::Draw() {
  // The local origin is set before any drawing. Objects without a picture go through DrawObject;
  // with one, the shadow and colours come first, then the host's draw hook or the framed picture.
  if (!IsShown()) return;
  MoveOriginToSelf();
  TCustomGenerator* generator = Generator();
  if (generator == nullptr || !generator->HasPicture()) {
    DrawObject();
    return;
  }
  if (generator->HasOption(goShadows)) DrawShadow();
  CreatorHost()->ApplyColors(this);
  if (CreatorHost()->OnObjectDraw) {
    CreatorHost()->ApplyColors(this);
    CreatorHost()->OnObjectDraw(this);
  } else {
    DrawPictureFramed();
  }
}

// The order is: the host's draw hook, then the clipped picture, then the coloured shape.
void TPointObj::DrawObject() {
  TCustomGenerator* generator = Generator();
  if (generator != nullptr && generator->HasOption(goShadows)) DrawShadow();
  if (CreatorHost() != nullptr && CreatorHost()->OnObjectDraw) {
    CreatorHost()->ApplyColors(this);
    CreatorHost()->OnObjectDraw(this);
  } else if (generator != nullptr && generator->HasPicture()) {
    DrawPictureClipped();
  } else {
    if (CreatorHost() != nullptr) CreatorHost()->ApplyColors(this);
    DrawShape();
  }
}

void TPointObj::DrawOutline() {
  // While the rotation handle is active, a cross reaching 10 units each way is drawn at the
  // hotspot, turned with the object.
  TpwObject::DrawOutline();
  if (ActiveHandle != RotationHandleCode) return;
  TCanvas* canvas = ScaleCanvas();
  if (canvas == nullptr) return;
  const double a = GetAngle();
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double hx = Generator()->HotspotX();
  const double hy = Generator()->HotspotY();
  const TPoint top = RotateLocal(hx, hy - 10, c, s);
  const TPoint bottom = RotateLocal(hx, hy + 10, c, s);
  const TPoint left = RotateLocal(hx - 10, hy, c, s);
  const TPoint right = RotateLocal(hx + 10, hy, c, s);
  canvas->MoveTo(top.X, top.Y);
  canvas->LineTo(bottom.X, bottom.Y);
  canvas->MoveTo(left.X, left.Y);
  canvas->LineTo(right.X, right.Y);
}

// --- pictures -------------------------------------------------------------------------------

void TPointObj::DrawMetafile(HDC DC) {
  auto* metafile = dynamic_cast<TMetafile*>(GetPicture()->Graphic());
  TCanvas* canvas = ScaleCanvas();
  if (metafile == nullptr || canvas == nullptr) return;
  if (!IsRotated()) {
    canvas->Draw(0, 0, metafile);
    return;
  }
  // With exactly one axis flipped, the turn direction reverses on screen, so the angle is negated.
  // The hotspot, converted to device units, is the centre of the turn. A failure to play only
  // beeps, and painting goes on.
  double angle = GetAngle();
  if (CurrentScale != nullptr && CurrentScale->FlippedX() != CurrentScale->FlippedY()) angle = -angle;
  TPoint centre{Generator()->HotspotX(), Generator()->HotspotY()};
  LPtoDP(DC, &centre, 1);
  try {
    PlayRotatedMetafile(DC, *metafile, centre, angle);
  } catch (...) {
    MessageBeep(1);
  }
}

// On flipped axes a picture is not mirrored: it is drawn with positive extents from the corner
// where its top-left lands.
void TPointObj::UnmirrorMapping(HDC DC, Integer W, Integer H) {
  // Nothing changes unless an axis is flipped. The device position of the corner where the
  // picture's top-left lands is found; then, with both viewport extents set to ViewportExt, the
  // window origin becomes minus that corner's logical position, so logical (0, 0) maps onto it.
  if (CurrentScale == nullptr || !(CurrentScale->FlippedX() || CurrentScale->FlippedY())) return;
  TPoint corner{CurrentScale->FlippedX() ? W : 0, CurrentScale->FlippedY() ? H : 0};
  LPtoDP(DC, &corner, 1);
  SetViewportExtEx(DC, CurrentScale->ViewportExt(), CurrentScale->ViewportExt(), nullptr);
  SetWindowOrgEx(DC, 0, 0, nullptr);
  TPoint origin = corner;
  DPtoLP(DC, &origin, 1);
  SetWindowOrgEx(DC, -origin.X, -origin.Y, nullptr);
}

void TPointObj::DrawPicture(bool Framed) {
  TCanvas* canvas = ScaleCanvas();
  TCustomGenerator* generator = Generator();
  if (canvas == nullptr || generator == nullptr || !generator->HasPicture()) return;
  HDC dc = canvas->Handle();
  TGraphic* graphic = generator->Picture()->Graphic();
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  // SaveDC and RestoreDC keep the clip and mapping changes below from reaching the outline drawn
  // afterwards.
  const int saved = SaveDC(dc);
  if (dynamic_cast<TMetafile*>(graphic) != nullptr) {
    DrawMetafile(dc);
  } else {
    // Non-metafile pictures are clipped to the shape's device region. The framed form also
    // intersects it with the current clip box, converted to device units and normalized because
    // flipped axes can reverse its corners.
    if (HRGN region = CreateRegion(rmDevice)) {
      if (Framed) {
        TRect clip;
        if (GetClipBox(dc, &clip) != RGN_ERROR) {
          TPoint corners[2] = {{clip.Left, clip.Top}, {clip.Right, clip.Bottom}};
          LPtoDP(dc, corners, 2);
          TRect device{corners[0].X, corners[0].Y, corners[1].X, corners[1].Y};
          NormalizeRect(device);
          HRGN clipRegion = CreateRectRgnIndirect(device);
          CombineRgn(region, region, clipRegion, RGN_AND);
          DeleteObject(clipRegion);
        }
      }
      SelectClipRgn(dc, region);
      DeleteObject(region);
    }
    UnmirrorMapping(dc, w, h);
    // A clear brush makes a bitmap transparent. The target is either the object's box or the
    // picture's own size, depending on goStretchPicture.
    const bool transparent = generator->Brush()->Style() == bsClear;
    const TRect target = generator->HasOption(goStretchPicture) ? TRect{0, 0, w, h}
                                                                 : TRect{0, 0, graphic->Width(), graphic->Height()};
    auto* bitmap = dynamic_cast<TBitmap*>(graphic);
    // A rotated raster picture is not drawn; the turned shape is drawn inside the clip instead.
    if (IsRotated()) DrawShape();
    else if (bitmap != nullptr && transparent) {
      // The transparent colour of a picture is its top-left pixel.
      DrawTransparent(canvas, target, *bitmap, bitmap->Canvas()->Pixels(0, 0));
    } else if (Framed && dynamic_cast<TJPEGImage*>(graphic) != nullptr) {
      // In framed mode, a JPEG is copied into a bitmap first, and the copy is stretched.
      TBitmap copy;  // the one copy of the picture this paint makes
      copy.Assign(graphic);
      canvas->StretchDraw(target, &copy);
    } else canvas->StretchDraw(target, graphic);
  }
  RestoreDC(dc, saved);
  canvas->Refresh();
  // Unless the pen is clear, the shape's outline is drawn over the picture with a clear brush, so
  // the picture stays visible, at the local origin set again here.
  if (generator->Pen()->Style() != TPenStyle::psClear) {
    CreatorHost()->ApplyColors(this);
    canvas->Brush()->SetStyle(bsClear);
    MoveOriginToSelf();
    DrawShape();
  }
}

void TPointObj::DrawPictureClipped() { DrawPicture(false); }
void TPointObj::DrawPictureFramed() { DrawPicture(true); }

void TPointObj::ReadWrite(TStream* Stream, Byte Mode) {
  // The parent's part comes first and the angle follows, matching the parent-first record order.
  // Link modes pass no stream and return here; reads of files older than 0x2004 leave FAngle as it
  // was.
  TpwObject::ReadWrite(Stream, Mode);
  if (Stream == nullptr) return;
  // Files before 0x2004 carry no angle; such objects stay unrotated.
  if (IsWriteMode(Mode)) Stream->WriteSmallInt(FAngle);
  else if (IsReadMode(Mode) && FileVersionAtLeast(0x2004)) FAngle = Stream->ReadSmallInt();
}
