#include "geometry/shared_types.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "geometry/process_state.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"

void MakeRect(Integer Left, Integer Top, Integer Right, Integer Bottom, TRect& R) {
  R = {Left, Top, Right, Bottom};
}

void NormalizeRect(TRect& R) {
  if (R.Right < R.Left) SwapInts(R.Left, R.Right);
  if (R.Bottom < R.Top) SwapInts(R.Top, R.Bottom);
}

void UnionRects(std::span<const TRect> Rects, TRect& R) {
  if (Rects.empty()) return;
  R = Rects.back();
  for (const TRect& r : Rects) {
    R.Left = std::min(R.Left, r.Left);
    R.Top = std::min(R.Top, r.Top);
    R.Right = std::max(R.Right, r.Right);
    R.Bottom = std::max(R.Bottom, r.Bottom);
  }
}

void PointsBounds(std::span<const TPoint> Points, Integer Count, TRect& R) {
  R = EmptyBounds;
  const auto n = std::min<std::size_t>(Points.size(), static_cast<std::size_t>(std::max(Count, 0)));
  for (const TPoint& p : Points.first(n)) {
    R.Left = std::min(R.Left, p.X);
    R.Top = std::min(R.Top, p.Y);
    R.Right = std::max(R.Right, p.X);
    R.Bottom = std::max(R.Bottom, p.Y);
  }
}

void SwapInts(Integer& A, Integer& B) { std::swap(A, B); }

double PointAngle(Integer DX, Integer DY) {
  using std::numbers::pi;
  if (DX == 0) return DY > 0 ? pi / 2 : -pi / 2;
  const double angle = std::atan(static_cast<double>(DY) / DX);
  return DX > 0 ? angle : angle + pi;
}

double VectorAngle(double DX, double DY) {
  using std::numbers::pi;
  if (std::abs(DX) < 0.01) return DY > 0 ? pi / 2 : -pi / 2;
  const double angle = std::atan(DY / DX);
  return DX <= 0 ? angle + pi : angle;
}

namespace {
void RotateWith(TPoint& P, const TPoint& Center, double c, double s) {
  const double dx = static_cast<double>(P.X) - Center.X;
  const double dy = static_cast<double>(P.Y) - Center.Y;
  P.X = Center.X + Round(c * dx - s * dy);
  P.Y = Center.Y + Round(s * dx + c * dy);
}
}  // namespace

void RotatePoint(TPoint& P, const TPoint& Center, double Angle) {
  RotateWith(P, Center, std::cos(Angle), std::sin(Angle));
}

void RotatePoints(std::span<TPoint> Points, Integer Count, const TPoint& Center, double Angle) {
  const double c = std::cos(Angle);
  const double s = std::sin(Angle);
  const auto n = std::min<std::size_t>(Points.size(), static_cast<std::size_t>(std::max(Count, 0)));
  for (TPoint& p : Points.first(n)) RotateWith(p, Center, c, s);
}

namespace {
bool StrictlyInside(const TPoint& P, const TRect& R) {
  return P.X > R.Left && P.X < R.Right && P.Y > R.Top && P.Y < R.Bottom;
}
}  // namespace

namespace {
// Whether the segment passes through the open inside of R: clipped to the closed rectangle, the
// segment is a chord whose middle lies inside exactly when any of its points does (R is convex).
bool ChordMiddleInside(const TPoint& P1, const TPoint& P2, const TRect& R) {
  const double dx = static_cast<double>(P2.X) - P1.X, dy = static_cast<double>(P2.Y) - P1.Y;
  double t0 = 0, t1 = 1;
  auto clip = [&](double p, double q) {  // keeps the part where p * t <= q
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    return t0 <= t1;
  };
  if (!clip(-dx, P1.X - static_cast<double>(R.Left)) || !clip(dx, R.Right - static_cast<double>(P1.X)) ||
      !clip(-dy, P1.Y - static_cast<double>(R.Top)) || !clip(dy, R.Bottom - static_cast<double>(P1.Y)))
    return false;
  const double t = (t0 + t1) / 2, x = P1.X + t * dx, y = P1.Y + t * dy;
  return R.Left < x && x < R.Right && R.Top < y && y < R.Bottom;
}
}  // namespace

bool SegmentHitsRect(const TPoint& P1, const TPoint& P2, const TRect& R) {
  if (StrictlyInside(P1, R) || StrictlyInside(P2, R)) return true;
  // Each edge of R that an end point lies beyond is crossed by the line through P1 and P2 at
  // one spot; the segment hits R when that spot lies strictly within the edge. A crossing exactly
  // at a corner hits when the segment goes on through the inside (the diagonal of a one-pixel
  // probe) and misses when it only grazes the corner.
  const double x1 = P1.X, y1 = P1.Y, x2 = P2.X, y2 = P2.Y;
  bool atCorner = false;
  if (P2.X != P1.X) {
    const double k = (y2 - y1) / (x2 - x1);
    auto crossesAt = [&](double edgeX) {
      const double y = k * (edgeX - x1) + y1;
      if (y == R.Top || y == R.Bottom) atCorner = true;
      return R.Top < y && y < R.Bottom;
    };
    if ((P2.X > R.Right || P1.X > R.Right) && crossesAt(R.Right)) return true;
    if ((P2.X < R.Left || P1.X < R.Left) && crossesAt(R.Left)) return true;
  }
  if (P2.Y != P1.Y) {
    const double m = (x2 - x1) / (y2 - y1);
    auto crossesAt = [&](double edgeY) {
      const double x = m * (edgeY - y1) + x1;
      if (x == R.Left || x == R.Right) atCorner = true;
      return R.Left < x && x < R.Right;
    };
    if ((P2.Y > R.Bottom || P1.Y > R.Bottom) && crossesAt(R.Bottom)) return true;
    if ((P2.Y < R.Top || P1.Y < R.Top) && crossesAt(R.Top)) return true;
  }
  return atCorner && ChordMiddleInside(P1, P2, R);
}

void WriteString(TStream& Stream, const std::string& S) {
  Stream.WriteInteger(static_cast<Integer>(S.size()));
  Stream.WriteBuffer(S.data(), static_cast<Int64>(S.size()));
}

void ReadString(TStream& Stream, std::string& S) {
  const Integer length = Stream.ReadInteger();
  // The length comes from a file: it must not claim more than the stream can deliver.
  if (length < 0 || length > Stream.Remaining()) throw EReadError();
  std::string text(static_cast<std::size_t>(length), '\0');
  Stream.ReadBuffer(text.data(), length);
  S = std::move(text);
}

Integer VersionMajor(Integer V) { return std::abs(V) >> 12; }
Integer VersionMinor(Integer V) { return (std::abs(V) >> 8) & 0xF; }
Integer VersionRelease(Integer V) { return (std::abs(V) >> 4) & 0xF; }
Integer VersionBuild(Integer V) { return std::abs(V) & 0xF; }

void VersionText(Integer V, std::string& S) {
  S = IntToStr(VersionMajor(V)) + "." + IntToStr(VersionMinor(V)) + "." +
      IntToStr(VersionRelease(V)) + "." + IntToStr(VersionBuild(V));
}

std::string VersionText(Integer V) {
  std::string text;
  VersionText(V, text);
  return text;
}

void DevicePixelsPerMetre(HDC DC, TPoint& P) {
  const int horzSize = GetDeviceCaps(DC, HORZSIZE);
  const int vertSize = GetDeviceCaps(DC, VERTSIZE);
  P.X = horzSize > 0 ? Round(static_cast<double>(GetDeviceCaps(DC, HORZRES)) / horzSize * 1000) : 0;
  P.Y = vertSize > 0 ? Round(static_cast<double>(GetDeviceCaps(DC, VERTRES)) / vertSize * 1000) : 0;
}

double Log10(double X) { return X > 0 ? std::log(X) / std::log(10.0) : 0.0; }

void ReportInfo(Integer Code, void* Data) {
  if (ProgressHook != nullptr) ProgressHook->ProgressInfo(Code, Data);
}

void ReportStep(Integer Position) {
  if (ProgressHook != nullptr) ProgressHook->ProgressStep(Position);
}
