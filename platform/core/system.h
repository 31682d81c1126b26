#pragma once

// Run-time library helpers: rounding, number formatting and conversion, the tick count and the
// system beep.

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/types.h"

// Round to the nearest integer, ties to even, as every world/device conversion does. Values
// beyond the 32-bit range saturate instead of wrapping.
Integer Round(double value);
Int64 Round64(double value);
// Truncation toward zero, saturating like Round.
Integer Trunc(double value);

// One argument of Format: an integer, a floating-point number or a string.
class TVarRec {
public:
  template <typename T>
    requires std::is_integral_v<T>
  TVarRec(T value) : FValue(static_cast<Int64>(value)) {}
  TVarRec(double value) : FValue(value) {}
  TVarRec(const char* value) : FValue(std::string(value)) {}
  TVarRec(std::string value) : FValue(std::move(value)) {}
  TVarRec(std::string_view value) : FValue(std::string(value)) {}

  const std::variant<Int64, double, std::string>& Value() const { return FValue; }

private:
  std::variant<Int64, double, std::string> FValue;
};

// printf-like formatting with the run-time library's directives: %d, %u, %x, %s, %f, %e, %g, %n
// and %%, each with optional "-", width and ".precision". A directive whose argument is missing
// or of the wrong kind raises EConvertError.
std::string Format(std::string_view format, std::initializer_list<TVarRec> args);

std::string IntToStr(Int64 value);
std::string IntToHex(Int64 value, int digits);
// Converts decimal (or "$"/"0x" hexadecimal) text with optional sign and surrounding blanks;
// anything else raises EConvertError "'<text>' ist kein gültiger Integerwert".
Integer StrToInt(std::string_view text);
Integer StrToIntDef(std::string_view text, Integer fallback);
bool TryStrToInt(std::string_view text, Integer& value);

// Milliseconds since an arbitrary start, wrapping at 2^32 like the platform's tick count.
LongWord GetTickCount();
// Where GetTickCount reads the time; tests install a clock of their own. An empty source
// restores the system clock. Returns the source in force before.
using TTickSource = std::function<LongWord()>;
TTickSource SetTickSource(TTickSource Source);

// The system beep. The windowing layer installs the audible one; tests may install a counter.
void MessageBeep(unsigned type);
using TBeepHandler = std::function<void(unsigned type)>;
TBeepHandler SetBeepHandler(TBeepHandler handler);
