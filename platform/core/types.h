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

struct TPoint {
  Integer X = 0;
  Integer Y = 0;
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
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(Integer x, Integer y) { return {x, y}; }
constexpr TRect Rect(Integer left, Integer top, Integer right, Integer bottom) {
  return {left, top, right, bottom};
}
