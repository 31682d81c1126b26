#pragma once

// The platform's plain value types: fixed-width integers under their familiar names, points,
// sizes and rectangles. Everything here is a value; nothing allocates.

#include <cstdint>
#include <limits>

using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongWord = std::uint32_t;
using SmallInt = std::int16_t;
using Word = std::uint16_t;
using Byte = std::uint8_t;
using ShortInt = std::int8_t;
using Int64 = std::int64_t;

inline constexpr Integer MaxInt = std::numeric_limits<Integer>::max();

// Coordinates read from files may lie anywhere in the 32-bit range. Sums that would leave it,
// such as a corner plus a size or a margin, stop at its ends instead of wrapping.
constexpr Integer SaturatedInt(Int64 V) {
  return V > MaxInt ? MaxInt : (V < -Int64{MaxInt} - 1 ? static_cast<Integer>(-Int64{MaxInt} - 1) : static_cast<Integer>(V));
}
constexpr Integer SaturatedAdd(Integer A, Int64 B) { return SaturatedInt(Int64{A} + B); }
constexpr Integer SaturatedSub(Integer A, Int64 B) { return SaturatedInt(Int64{A} - B); }

struct TPoint {
  Integer X = 0;
  Integer Y = 0;

  // The point moved by (DX, DY), each coordinate stopping at the end of the range it would leave.
  constexpr TPoint OffsetSaturated(Int64 DX, Int64 DY) const { return {SaturatedAdd(X, DX), SaturatedAdd(Y, DY)}; }
  // This point less From: the step from one to the other, each part stopping at the end of the
  // range, since two points at opposite ends lie further apart than 32 bits can say.
  constexpr TPoint MinusSaturated(const TPoint& From) const { return {SaturatedSub(X, From.X), SaturatedSub(Y, From.Y)}; }
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  Integer cx = 0;
  Integer cy = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;

  // Wraps like the platform's 32-bit arithmetic when the sides lie further apart than 2^31 - 1;
  // callers that must see such sizes compute in 64 bits.
  constexpr Integer Width() const { return static_cast<Integer>(static_cast<LongWord>(Right) - static_cast<LongWord>(Left)); }
  constexpr Integer Height() const { return static_cast<Integer>(static_cast<LongWord>(Bottom) - static_cast<LongWord>(Top)); }
  // The true sizes, negative for a reversed rectangle; any two sides fit in 64 bits.
  constexpr Int64 Width64() const { return Int64{Right} - Left; }
  constexpr Int64 Height64() const { return Int64{Bottom} - Top; }
  // Every side moved by (DX, DY), stopping at the ends of the range: a rectangle pushed against
  // an end gets thinner rather than turning inside out.
  constexpr TRect OffsetSaturated(Int64 DX, Int64 DY) const {
    return {SaturatedAdd(Left, DX), SaturatedAdd(Top, DY), SaturatedAdd(Right, DX), SaturatedAdd(Bottom, DY)};
  }
  // Left and Top moved out by (DX, DY), Right and Bottom by the same the other way: a margin
  // round a normalised rectangle, stopping at the ends of the range.
  constexpr TRect InflatedSaturated(Int64 DX, Int64 DY) const {
    return {SaturatedSub(Left, DX), SaturatedSub(Top, DY), SaturatedAdd(Right, DX), SaturatedAdd(Bottom, DY)};
  }
  // The smallest Left and Top and the largest Right and Bottom of both; only compares, so it
  // cannot leave the range.
  constexpr TRect Union(const TRect& Other) const {
    return {Other.Left < Left ? Other.Left : Left, Other.Top < Top ? Other.Top : Top,
            Other.Right > Right ? Other.Right : Right, Other.Bottom > Bottom ? Other.Bottom : Bottom};
  }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// Stored in files and handed to the platform as four (two) 32-bit fields, in this order.
static_assert(sizeof(TPoint) == 2 * sizeof(Integer) && sizeof(TRect) == 4 * sizeof(Integer));

constexpr TPoint Point(Integer x, Integer y) { return {x, y}; }
constexpr TRect Rect(Integer left, Integer top, Integer right, Integer bottom) {
  return {left, top, right, bottom};
}
