#pragma once

// Value helpers the whole kit shares: rectangles in world units, angles and point rotation, the
// segment-against-rectangle test of line hit tests, length-prefixed strings, version words, and
// the progress hook that long stream operations report to.

#include <span>
#include <string>

#include "platform/core/device_context.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

// Bounds that any point widens: minima start at MaxInt, maxima at -MaxInt.
inline constexpr TRect EmptyBounds{MaxInt, MaxInt, -MaxInt, -MaxInt};

// A pixels-per-inch value times this is pixels per metre. It is 1 / 0.0256, not 39.37: the
// screen metre of the platform is 39.0625 logical inches.
inline constexpr double InchesPerMetre = 39.0625;

// Wraps at the ends of the 32-bit range the way stored coordinates do, without the undefined
// behaviour of a signed overflow.
constexpr Integer Wrapped(Int64 V) { return static_cast<Integer>(static_cast<LongWord>(static_cast<std::uint64_t>(V))); }

void MakeRect(Integer Left, Integer Top, Integer Right, Integer Bottom, TRect& R);
void NormalizeRect(TRect& R);
// R := the last rectangle, widened by all of them. A single rectangle comes back unchanged, even
// when it is not normalised.
void UnionRects(std::span<const TRect> Rects, TRect& R);
// R := the bounds of the first Count points (EmptyBounds for none).
void PointsBounds(std::span<const TPoint> Points, Integer Count, TRect& R);
void SwapInts(Integer& A, Integer& B);

// The direction of (DX, DY) in (-pi/2, 3pi/2); straight up or down for DX = 0.
double PointAngle(Integer DX, Integer DY);
// PointAngle for real vectors, with a horizontal component below 0.01 counted as none.
double VectorAngle(double DX, double DY);
// Turns P about Center; with the Y axis pointing down a positive angle turns clockwise.
void RotatePoint(TPoint& P, const TPoint& Center, double Angle);
void RotatePoints(std::span<TPoint> Points, Integer Count, const TPoint& Center, double Angle);

// Whether the segment P1-P2 meets the inside of R; the border of R counts as outside.
bool SegmentHitsRect(const TPoint& P1, const TPoint& P2, const TRect& R);

// Strings in streams: an Int32 length, then the bytes, no terminator.
void WriteString(TStream& Stream, const std::string& S);
// Reads what WriteString wrote. A length that is negative or larger than what the stream still
// holds raises EReadError before anything is allocated.
void ReadString(TStream& Stream, std::string& S);

// Version words: four 4-bit fields of |V|, major.minor.release.build.
Integer VersionMajor(Integer V);
Integer VersionMinor(Integer V);
Integer VersionRelease(Integer V);
Integer VersionBuild(Integer V);
void VersionText(Integer V, std::string& S);
std::string VersionText(Integer V);

// Pixels per metre of a device, from its resolution and physical size.
void DevicePixelsPerMetre(HDC DC, TPoint& P);
// ln X / ln 10; 0 for X <= 0.
double Log10(double X);

// The observer of long stream operations. The kit reports but never installs one itself.
class TProgressHook {
public:
  virtual ~TProgressHook() = default;
  virtual void ProgressInfo(Integer Code, void* Data) = 0;
  virtual void ProgressStep(Integer Position) = 0;
};

void ReportInfo(Integer Code, void* Data);
void ReportStep(Integer Position);
