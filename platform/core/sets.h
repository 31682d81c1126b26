#pragma once

// A set over an enumeration, stored as a bit field whose bit n is element n. The stored width is
// part of the type because files and records keep sets in a fixed number of bytes.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

template <typename E, std::size_t Bytes>
  requires std::is_enum_v<E> && (Bytes >= 1 && Bytes <= 8)
class TSet {
public:
  using Bits = std::conditional_t<Bytes == 1, std::uint8_t,
               std::conditional_t<Bytes == 2, std::uint16_t,
               std::conditional_t<Bytes <= 4, std::uint32_t, std::uint64_t>>>;
  static constexpr std::size_t StoredSize = Bytes;

  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> elements) {
    for (E e : elements) Include(e);
  }
  static constexpr TSet FromBits(Bits bits) {
    TSet s;
    s.FBits = bits & Mask();
    return s;
  }

  constexpr Bits ToBits() const { return FBits; }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E e) {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    FBits &= static_cast<Bits>(~Bit(e));
    return *this;
  }

  constexpr TSet operator+(TSet other) const { return FromBits(FBits | other.FBits); }
  constexpr TSet operator-(TSet other) const { return FromBits(FBits & ~other.FBits); }
  constexpr TSet operator*(TSet other) const { return FromBits(FBits & other.FBits); }
  constexpr TSet& operator+=(TSet other) { return *this = *this + other; }
  constexpr TSet& operator-=(TSet other) { return *this = *this - other; }
  friend constexpr bool operator==(TSet, TSet) = default;

  // The set's bytes in storage order (little-endian), as files hold them.
  void ToBytes(std::uint8_t (&bytes)[Bytes]) const {
    for (std::size_t i = 0; i < Bytes; ++i) bytes[i] = static_cast<std::uint8_t>(FBits >> (8 * i));
  }
  static TSet FromBytes(const std::uint8_t (&bytes)[Bytes]) {
    Bits bits = 0;
    for (std::size_t i = 0; i < Bytes; ++i) bits |= static_cast<Bits>(Bits{bytes[i]} << (8 * i));
    return FromBits(bits);
  }

private:
  static constexpr Bits Mask() {
    return Bytes == sizeof(Bits) ? static_cast<Bits>(~Bits{0})
                                 : static_cast<Bits>((Bits{1} << (8 * Bytes)) - 1);
  }
  static constexpr Bits Bit(E e) {
    const auto n = static_cast<std::size_t>(e);
    return n < 8 * Bytes ? static_cast<Bits>(Bits{1} << n) : Bits{0};
  }

  Bits FBits = 0;
};
