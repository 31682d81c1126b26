/*
 * Builds turned outlines of rectangles, rounded rectangles, ellipses, arcs, chords and pies as
 * point lists and draws them with Polygon or Polyline; it also plays enhanced metafiles with their
 * geometry turned. Every builder goes through TRotator, which turns each real point about the
 * centre and rounds it once, so ellipse points computed in doubles keep their accuracy until after
 * the turn. RotatedRecord is the enumeration callback of PlayRotatedMetafile. It reads the points
 * of shape records straight from the record bytes at their fixed offsets, turns them and calls the
 * matching drawing function. It rewrites font and text records in copies and passes every other
 * record to the platform unchanged.
 */
#include "objects/rotated_primitives.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/shared_types.h"
#include "platform/core/system.h"
#include "platform/graphics/metafile.h"

namespace {

constexpr double Pi = std::numbers::pi;

// Turns real points about one centre; each point is rounded once, after turning.
class TRotator {
public:
  // Cosine and sine are computed once per rotator, not once per point.
  TRotator(const TPoint& C, double A) : FCenter(C), FCos(std::cos(A)), FSin(std::sin(A)) {}
  void Add(TPointList& List, double X, double Y) const {
    const double dx = X - FCenter.X;
    const double dy = Y - FCenter.Y;
    // The usual rotation of (dx, dy), added back to the centre: with A = pi/2 a point 10 units
    // right of the centre moves to 10 units below it, since Y points down.
    List.AddPoint({FCenter.X + Round(dx * FCos - dy * FSin), FCenter.Y + Round(dx * FSin + dy * FCos)});
  }

private:
  TPoint FCenter;
  double FCos;
  double FSin;
};

struct TEllipseFrame {
  // Radii and centre of the ellipse inscribed in a rectangle: R = (0, 0, 100, 50) gives rx 50, ry
  // 25 and centre (50, 25).
  double rx, ry, cx, cy;
  explicit TEllipseFrame(const TRect& R)
      : rx((R.Right - R.Left) / 2.0), ry((R.Bottom - R.Top) / 2.0), cx(R.Left + rx), cy(R.Top + ry) {}
};

void DrawList(HDC DC, const TPointList& List, bool Closed) {
  // Closed lists are filled with the brush and outlined; open lists are only stroked.
  if (Closed) Polygon(DC, List.Points(), List.Count());
  else Polyline(DC, List.Points(), List.Count());
}

}  // namespace

std::unique_ptr<TPointList> RotatedEllipsePoints(const TRect& R, const TPoint& C, double A) {
  auto list = std::make_unique<TPointList>();
  const TRotator rotate(C, A);
  const TEllipseFrame e(R);
  // The first point, the right end of the horizontal axis, is taken straight from R. k then runs
  // from 1 to 31, so with EllipseSteps 16 the list holds 32 points, and Polygon joins the last
  // point back to the first.
  rotate.Add(*list, R.Right, e.cy);
  for (Integer k = 1; k <= 2 * EllipseSteps - 1; ++k) {
    const double t = k * Pi / EllipseSteps;
    rotate.Add(*list, e.cx + e.rx * std::cos(t), e.cy + e.ry * std::sin(t));
  }
  return list;
}

std::unique_ptr<TPointList> RotatedRectPoints(const TRect& R, const TPoint& C, double A) {
  auto list = std::make_unique<TPointList>();
  const TRotator rotate(C, A);
  rotate.Add(*list, R.Left, R.Top);
  rotate.Add(*list, R.Right, R.Top);
  rotate.Add(*list, R.Right, R.Bottom);
  rotate.Add(*list, R.Left, R.Bottom);
  return list;
}

std::unique_ptr<TPointList> RotatedRoundRectPoints(const TRect& R, Integer W, Integer H, const TPoint& C, double A) {
  auto list = std::make_unique<TPointList>();
  const TRotator rotate(C, A);
  // l and h are the radii of the corner ellipse.
  const double l = W / 2.0;
  const double h = H / 2.0;
  // Two fixed inner points per corner approximate the corner ellipse well enough at any size.
  const double p = 1 - std::cos(Pi / 6);
  const double q = 1 - std::cos(Pi / 3);
  const double u = 1 - std::sin(Pi / 3);
  const double v = 1 - std::sin(Pi / 6);
  const double left = R.Left, top = R.Top, right = R.Right, bottom = R.Bottom;
  // Four points per corner, running clockwise on screen from the top end of the left side. p, q, u
  // and v place the 30° and 60° points of the corner ellipse as fractions of its radii, measured
  // from the corner's axis-parallel tangents.
  const double points[16][2] = {
      {left, top + h},          {left + p * l, top + u * h},     {left + q * l, top + v * h},     {left + l, top},
      {right - l, top},         {right - q * l, top + v * h},    {right - p * l, top + u * h},    {right, top + h},
      {right, bottom - h},      {right - p * l, bottom - u * h}, {right - q * l, bottom - v * h}, {right - l, bottom},
      {left + l, bottom},       {left + q * l, bottom - v * h},  {left + p * l, bottom - u * h},  {left, bottom - h}};
  for (const auto& pt : points) rotate.Add(*list, pt[0], pt[1]);
  return list;
}

std::unique_ptr<TPointList> RotatedArcPoints(const TRect& R, const TPoint& Start, const TPoint& End,
                                             const TPoint& C, double A) {
  auto list = std::make_unique<TPointList>();
  const TRotator rotate(C, A);
  const TEllipseFrame e(R);
  // Parametric angles of the two direction points on the ellipse.
  const double a1 = VectorAngle(e.ry * (Start.X - e.cx), e.rx * (Start.Y - e.cy));
  const double a2 = VectorAngle(e.ry * (End.X - e.cx), e.rx * (End.Y - e.cy));
  // The walk runs upwards from a2; when a2 already lies past a1, the end moves a full turn on: a1
  // = 1 and a2 = 2 give stop = 1 + 2·pi, a sweep of about 5.28 radians.
  const double stop = a2 > a1 ? a1 + 2 * Pi : a1;
  for (double t = a2; t < stop; t += Pi / EllipseSteps) rotate.Add(*list, e.cx + e.rx * std::cos(t), e.cy + e.ry * std::sin(t));
  // The exact end point is added after the loop, since the step rarely lands on it.
  rotate.Add(*list, e.cx + e.rx * std::cos(stop), e.cy + e.ry * std::sin(stop));
  return list;
}

std::unique_ptr<TPointList> RotatedPiePoints(const TRect& R, const TPoint& Start, const TPoint& End,
                                             const TPoint& C, double A) {
  auto list = RotatedArcPoints(R, Start, End, C, A);
  const TEllipseFrame e(R);
  // The centre closes the pie: Polygon joins the arc's end to the centre and the centre to the
  // arc's start.
  TRotator(C, A).Add(*list, e.cx, e.cy);
  return list;
}

void DrawRotatedRect(HDC DC, const TRect& R, const TPoint& C, double A) {
  DrawList(DC, *RotatedRectPoints(R, C, A), true);
}

void DrawRotatedRoundRect(HDC DC, const TRect& R, Integer W, Integer H, const TPoint& C, double A) {
  DrawList(DC, *RotatedRoundRectPoints(R, W, H, C, A), true);
}

void DrawRotatedEllipse(HDC DC, const TRect& R, const TPoint& C, double A) {
  const Integer width = std::abs(R.Right - R.Left);
  if (width != std::abs(R.Bottom - R.Top)) {
    DrawList(DC, *RotatedEllipsePoints(R, C, A), true);
    return;
  }
  // A circle looks the same at any angle: only its centre moves.
  TPoint m{(R.Right + R.Left) / 2, (R.Bottom + R.Top) / 2};
  RotatePoint(m, C, A);
  const Integer left = m.X - width / 2;
  const Integer top = m.Y - width / 2;
  Ellipse(DC, left, top, left + width, top + width);
}

void DrawRotatedArc(HDC DC, const TRect& R, const TPoint& Start, const TPoint& End, const TPoint& C, double A) {
  DrawList(DC, *RotatedArcPoints(R, Start, End, C, A), false);
}

void DrawRotatedChord(HDC DC, const TRect& R, const TPoint& Start, const TPoint& End, const TPoint& C, double A) {
  DrawList(DC, *RotatedArcPoints(R, Start, End, C, A), true);
}

void DrawRotatedPie(HDC DC, const TRect& R, const TPoint& Start, const TPoint& End, const TPoint& C, double A) {
  DrawList(DC, *RotatedPiePoints(R, Start, End, C, A), true);
}

// ---- Rotated metafile playback -----------------------------------------------------------

namespace {

TPoint RecordPoint(const ENHMETARECORD* Record, std::size_t Offset) {
  // A point is two 32-bit integers, X then Y.
  return {RecordValue<Integer>(Record, Offset), RecordValue<Integer>(Record, Offset + 4)};
}

TRect RecordBox(const ENHMETARECORD* Record) {
  // These records keep their box at offsets 8 to 20, right after the type and size fields.
  return {RecordValue<Integer>(Record, 8), RecordValue<Integer>(Record, 12), RecordValue<Integer>(Record, 16),
          RecordValue<Integer>(Record, 20)};
}

std::vector<TPoint> RotatedRecordPoints(const ENHMETARECORD* Record, std::size_t Offset, LongWord Count,
                                        const TPoint& C, double A) {
  std::vector<TPoint> points(Count);
  // Points lie 8 bytes apart, starting at Offset.
  for (LongWord i = 0; i < Count; ++i) points[i] = RecordPoint(Record, Offset + 8 * std::size_t{i});
  RotatePoints(points, static_cast<Integer>(Count), C, A);
  return points;
}

// A copy of a record, at least MinSize bytes long, that may be altered and played.
std::vector<LongWord> CopyRecord(const ENHMETARECORD* Record, std::size_t MinSize) {
  // The copy is rounded up to whole 32-bit words and zero-filled, so fields past nSize read as
  // zero: nSize 10 with MinSize 0 gives 3 words.
  std::vector<LongWord> copy((std::max<std::size_t>(Record->nSize, MinSize) + 3) / 4, 0);
  std::memcpy(copy.data(), Record, Record->nSize);
  return copy;
}

bool IsMsSansSerif(const ENHMETARECORD* Font) {
  static constexpr char name[] = "ms sans serif";
  // The loop covers sizeof(name), terminator included, so the face name must end exactly there:
  // "MS Sans Serif Bold" does not match. Characters above 127 never match; the rest compare
  // without regard to case.
  for (std::size_t i = 0; i < sizeof(name); ++i) {
    const auto c = RecordValue<char16_t>(Font, 40 + 2 * i);
    if (c > 127 || std::tolower(static_cast<unsigned char>(c)) != name[i]) return false;
  }
  return true;
}

void PlayRotatedFont(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record, int Objects, double A) {
  std::vector<LongWord> copy = CopyRecord(Record, EMR_EXTCREATEFONTINDIRECTW_SIZE);
  auto* font = reinterpret_cast<ENHMETARECORD*>(copy.data());
  // Offset 20 holds the font's escapement in tenths of a degree. The angle in radians becomes
  // tenths (pi/2 gives 900) and is subtracted, because escapement grows counter-clockwise while
  // positive angles turn clockwise.
  SetRecordValue<Integer>(font, 20, RecordValue<Integer>(font, 20) - Round(A / std::numbers::pi * 1800));
  if (IsMsSansSerif(Record)) {
    // That face cannot be turned; Arial can.
    static constexpr char16_t arial[] = u"ARIAL";
    // The face array is zero-filled, so the whole LF_FACESIZE name field is overwritten and no
    // characters of the old name remain.
    char16_t face[LF_FACESIZE] = {};
    std::copy(std::begin(arial), std::end(arial), face);
    std::memcpy(reinterpret_cast<Byte*>(font) + 40, face, sizeof(face));
  }
  // The altered copy is played, so the platform creates the turned font in the handle-table slot
  // the record names.
  PlayEnhMetaFileRecord(DC, Table, font, static_cast<unsigned>(Objects));
}

int RotatedRecord(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record, int Objects, void* Data) {
  const auto& info = *static_cast<const TRotatedPlayInfo*>(Data);
  // Records that fail the check are skipped; returning 1 keeps the enumeration going.
  if (!EnhMetaRecordIsSound(Record)) return 1;
  // The records may have set a mapping of their own, so the centre is converted for each.
  TPoint c = info.Center;
  DPtoLP(DC, &c, 1);
  const double a = info.Angle;
  switch (Record->iType) {
    case EMR_POLYGON:
    case EMR_POLYLINE: {
      // The point count is at 24 and the points start at 28, after the type, size and bounds
      // fields.
      const LongWord count = RecordValue<LongWord>(Record, 24);
      const auto points = RotatedRecordPoints(Record, 28, count, c, a);
      if (Record->iType == EMR_POLYGON) Polygon(DC, points.data(), static_cast<int>(count));
      else Polyline(DC, points.data(), static_cast<int>(count));
      break;
    }
    case EMR_POLYPOLYLINE: {
      const LongWord lines = RecordValue<LongWord>(Record, 24);
      const LongWord count = RecordValue<LongWord>(Record, 28);
      std::vector<LongWord> counts(lines);
      for (LongWord i = 0; i < lines; ++i) counts[i] = RecordValue<LongWord>(Record, 32 + 4 * std::size_t{i});
      // The per-line counts start at 32, and the points follow right after them.
      const auto points = RotatedRecordPoints(Record, 32 + 4 * std::size_t{lines}, count, c, a);
      PolyPolyline(DC, points.data(), counts.data(), static_cast<int>(lines));
      break;
    }
    case EMR_MOVETOEX:
    case EMR_LINETO: {
      // Both records keep their point at offset 8.
      TPoint p = RecordPoint(Record, 8);
      RotatePoint(p, c, a);
      // The current position is set from the turned point, so a following LINETO draws from that
      // point.
      if (Record->iType == EMR_MOVETOEX) MoveToEx(DC, p.X, p.Y, nullptr);
      else LineTo(DC, p.X, p.Y);
      break;
    }
    case EMR_ELLIPSE: DrawRotatedEllipse(DC, RecordBox(Record), c, a); break;
    case EMR_RECTANGLE: DrawRotatedRect(DC, RecordBox(Record), c, a); break;
    case EMR_ROUNDRECT:
      // The corner ellipse's width and height follow the box at offsets 24 and 28; they are not
      // turned.
      DrawRotatedRoundRect(DC, RecordBox(Record), RecordValue<Integer>(Record, 24), RecordValue<Integer>(Record, 28), c, a);
      break;
    // The start and end points follow the box at offsets 24 and 32.
    case EMR_ARC: DrawRotatedArc(DC, RecordBox(Record), RecordPoint(Record, 24), RecordPoint(Record, 32), c, a); break;
    case EMR_CHORD: DrawRotatedChord(DC, RecordBox(Record), RecordPoint(Record, 24), RecordPoint(Record, 32), c, a); break;
    case EMR_PIE: DrawRotatedPie(DC, RecordBox(Record), RecordPoint(Record, 24), RecordPoint(Record, 32), c, a); break;
    case EMR_EXTCREATEFONTINDIRECTW: PlayRotatedFont(DC, Table, Record, Objects, a); break;
    case EMR_EXTTEXTOUTW: {
      // Only the reference point at offset 36 is replaced, so the text starts at its turned
      // position while the font played earlier gives it the turned direction.
      std::vector<LongWord> copy = CopyRecord(Record, 0);
      auto* text = reinterpret_cast<ENHMETARECORD*>(copy.data());
      TPoint reference = RecordPoint(Record, 36);
      RotatePoint(reference, c, a);
      SetRecordValue<Integer>(text, 36, reference.X);
      SetRecordValue<Integer>(text, 40, reference.Y);
      PlayEnhMetaFileRecord(DC, Table, text, static_cast<unsigned>(Objects));
      break;
    }
    // Every other record, including those that set mappings, pens and brushes, plays as recorded.
    default: PlayEnhMetaFileRecord(DC, Table, Record, static_cast<unsigned>(Objects)); break;
  }
  return 1;
}

}  // namespace

void PlayRotatedMetafile(HDC DC, const TMetafile& Metafile, const TPoint& C, double A) {
  // Playback is fitted into the metafile's own size, placed at the origin.
  const TRect r{0, 0, Metafile.Width(), Metafile.Height()};
  TRotatedPlayInfo info{A, C};
  // RotatedRecord reads the angle and centre through the info pointer, which stays valid until the
  // enumeration returns.
  EnumEnhMetaFile(DC, Metafile.Handle(), RotatedRecord, &info, &r);
}
