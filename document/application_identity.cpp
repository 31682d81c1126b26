/*
 * Reads and sets the four nibble fields of the process-wide version word. Each setter adds the new
 * value minus the current one, times the field's unit, to the word.
 */
#include "document/application_identity.h"

#include <cstdlib>

#include "geometry/shared_types.h"

namespace {
// Reads the word as signed 16 bits and takes its magnitude, so a word with its top bit set yields
// fields from its negation; the build alone reads the raw word.
Integer AbsoluteWord() { return std::abs(static_cast<Integer>(static_cast<SmallInt>(VersionWord))); }
}  // namespace

TpwApplication::TpwApplication() { SetVersionMajor(1); }

std::string TpwApplication::Version() const {
  return VersionText(static_cast<SmallInt>(VersionWord));
}

void TpwApplication::AddToWord(Integer Delta, Integer Unit) {
  VersionWord = static_cast<Word>(VersionWord + Delta * Unit);
}

Byte TpwApplication::VersionMajor() const { return static_cast<Byte>(AbsoluteWord() >> 12); }
Byte TpwApplication::VersionMinor() const { return static_cast<Byte>((AbsoluteWord() >> 8) & 15); }
Byte TpwApplication::VersionRelease() const { return static_cast<Byte>((AbsoluteWord() >> 4) & 15); }
SmallInt TpwApplication::VersionBuild() const { return static_cast<SmallInt>(VersionWord & 15); }

// For example, from major 1, SetVersionMajor(2) adds (2 - 1) × 4096.
void TpwApplication::SetVersionMajor(Byte Value) { AddToWord(Integer{Value & 15} - VersionMajor(), 4096); }
void TpwApplication::SetVersionMinor(Byte Value) { AddToWord(Integer{Value & 15} - VersionMinor(), 256); }
void TpwApplication::SetVersionRelease(Byte Value) { AddToWord(Integer{Value & 15} - VersionRelease(), 16); }
void TpwApplication::SetVersionBuild(SmallInt Value) { AddToWord(Integer{Value} - VersionBuild(), 1); }
