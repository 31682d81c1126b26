/*
 * Number conversion and run-time helpers: saturating rounding, a small printf-like Format that
 * parses each directive and checks its argument's kind, hexadecimal and decimal conversion, and
 * two replaceable hooks, the tick source and the beep handler. Each hook lives in a function-local
 * static, so it exists before first use; the Set functions swap in a new one and return the old.
 */
#include "platform/core/system.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/core/exceptions.h"

Int64 Round64(double value) {
  if (std::isnan(value)) return 0;
  // 9.2e18 lies just below the Int64 maximum, so any value reaching the cast fits, and larger
  // magnitudes saturate. Round(2.5) is 2 and Round(3.5) is 4.
  constexpr double limit = 9.2e18;
  if (value >= limit) return std::numeric_limits<Int64>::max();
  if (value <= -limit) return std::numeric_limits<Int64>::min();
  // nearbyint rounds with the current mode, which is to-nearest-even unless someone changed it.
  return static_cast<Int64>(std::nearbyint(value));
}

Integer Round(double value) {
  const Int64 rounded = Round64(value);
  if (rounded > std::numeric_limits<Integer>::max()) return std::numeric_limits<Integer>::max();
  if (rounded < std::numeric_limits<Integer>::min()) return std::numeric_limits<Integer>::min();
  return static_cast<Integer>(rounded);
}

Integer Trunc(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<Integer>::max();
  if (value <= -2147483648.0) return std::numeric_limits<Integer>::min();
  // The cast truncates toward zero: Trunc(-1.7) is -1.
  return static_cast<Integer>(value);
}

namespace {

// A width or precision of -1 means the directive gave none.
struct Directive {
  bool leftAlign = false;
  int width = -1;
  int precision = -1;
  char kind = 0;
};

// Pads with spaces only and never shortens text that is longer than the width.
std::string Pad(std::string text, const Directive& d) {
  if (d.width > 0 && static_cast<int>(text.size()) < d.width) {
    const std::string fill(d.width - text.size(), ' ');
    text = d.leftAlign ? text + fill : fill + text;
  }
  return text;
}

[[noreturn]] void FormatError(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

// Negates through unsigned so the magnitude of the Int64 minimum fits; precision zero-fills the
// digits before the sign is added, so %.4d of -7 gives -0007.
std::string FormatInteger(Int64 value, const Directive& d) {
  std::string digits = std::to_string(value < 0 ? -static_cast<unsigned long long>(value)
                                                : static_cast<unsigned long long>(value));
  if (d.precision > static_cast<int>(digits.size()))
    digits.insert(0, d.precision - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

std::string FormatFloat(double value, const Directive& d) {
  char spec[8] = {'%', '.', '*', d.kind, 0};
  // Without a precision, %g prints 15 significant digits and the others print 2 decimals, so %f of
  // 3.14159 gives 3.14.
  const int precision = d.precision >= 0 ? d.precision : (d.kind == 'g' ? 15 : 2);
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, spec, precision, value);
  return buffer;
}

std::string FormatOne(const TVarRec& arg, const Directive& d, std::string_view format) {
  const auto& v = arg.Value();
  switch (d.kind) {
    case 'd':
    case 'u':
      if (!std::holds_alternative<Int64>(v)) FormatError(format);
      // %u prints the value signed, exactly like %d.
      return FormatInteger(std::get<Int64>(v), d);
    case 'x': {
      if (!std::holds_alternative<Int64>(v)) FormatError(format);
      // Precision is the minimum number of hex digits; negative values show 64-bit two's
      // complement.
      return IntToHex(std::get<Int64>(v), d.precision > 0 ? d.precision : 1);
    }
    case 's':
      if (!std::holds_alternative<std::string>(v)) FormatError(format);
      return d.precision >= 0 ? std::get<std::string>(v).substr(0, d.precision)
                              : std::get<std::string>(v);
    case 'f':
    case 'e':
    case 'g':
    // Only a double argument is accepted here; an integer raises just as a string does. %n prints
    // as %f.
    case 'n': {
      double value = 0;
      if (std::holds_alternative<double>(v)) value = std::get<double>(v);
      else if (std::holds_alternative<Int64>(v)) FormatError(format);
      else FormatError(format);
      Directive fixed = d;
      if (d.kind == 'n') fixed.kind = 'f';
      return FormatFloat(value, fixed);
    }
  }
  FormatError(format);
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<TVarRec> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // A '%' that ends the format raises.
    if (++i >= format.size()) FormatError(format);
    if (format[i] == '%') {
      out += '%';
      continue;
    }
    Directive d;
    if (format[i] == '-') {
      d.leftAlign = true;
      ++i;
    }
    auto readNumber = [&](int& target) {
      if (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
        target = 0;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
          target = target * 10 + (format[i++] - '0');
      }
    };
    readNumber(d.width);
    // A '.' without digits sets the precision to 0, not to absent.
    if (i < format.size() && format[i] == '.') {
      ++i;
      d.precision = 0;
      readNumber(d.precision);
    }
    if (i >= format.size()) FormatError(format);
    // The kind is lower-cased, so %D equals %d; extra arguments are ignored. Example: "%-5d|" with
    // 42 gives "42   |".
    d.kind = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    if (next == args.end()) FormatError(format);
    out += Pad(FormatOne(*next++, d, format), d);
  }
  return out;
}

std::string IntToStr(Int64 value) { return std::to_string(value); }

std::string IntToHex(Int64 value, int digits) {
  static constexpr char hex[] = "0123456789ABCDEF";
  auto bits = static_cast<unsigned long long>(value);
  std::string text;
  do {
    // Always produces at least one digit; IntToHex(-1, 1) gives sixteen F's and IntToHex(10, 4)
    // gives 000A.
    text.insert(text.begin(), hex[bits & 0xF]);
    bits >>= 4;
  } while (bits != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

bool TryStrToInt(std::string_view text, Integer& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < end && text[i] == '$') {
    base = 16;
    ++i;
  } else if (end - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= end) return false;
  Int64 result = 0;
  for (; i < end; ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    int digit;
    if (std::isdigit(ch)) digit = ch - '0';
    else if (base == 16 && std::isxdigit(ch)) digit = std::tolower(ch) - 'a' + 10;
    else return false;
    result = result * base + digit;
    // Stopping above 2^32 keeps the result far from Int64 overflow while still admitting
    // $FFFFFFFF.
    if (result > Int64{1} << 32) return false;
  }
  if (negative) result = -result;
  // Hexadecimal text may spell a negative number through its top bit, as 32-bit values do.
  if (base == 16 && result > std::numeric_limits<Integer>::max() && result <= 0xFFFFFFFFLL)
    result -= Int64{1} << 32;
  // Example: $FFFFFFFF reaches 4294967295 and becomes -1, while -$FFFFFFFF stays below the minimum
  // and fails. On failure, value is left untouched.
  if (result < std::numeric_limits<Integer>::min() || result > std::numeric_limits<Integer>::max())
    return false;
  value = static_cast<Integer>(result);
  return true;
}

Integer StrToInt(std::string_view text) {
  Integer value = 0;
  if (!TryStrToInt(text, value))
    throw EConvertError(Format(PlatformText::InvalidInteger, {std::string(text)}));
  return value;
}

Integer StrToIntDef(std::string_view text, Integer fallback) {
  Integer value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

namespace {
TTickSource& TickSource() {
  static TTickSource source;
  return source;
}
}  // namespace

LongWord GetTickCount() {
  // An empty source converts to false, so the steady clock is used instead.
  if (const TTickSource& source = TickSource()) return source();
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<LongWord>(ms);
}

TTickSource SetTickSource(TTickSource Source) { return std::exchange(TickSource(), std::move(Source)); }

namespace {
TBeepHandler& BeepHandler() {
  // The default rings by writing BEL to stderr and flushing it.
  static TBeepHandler handler = [](unsigned) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  };
  return handler;
}
}  // namespace

void MessageBeep(unsigned type) {
  // An empty handler makes MessageBeep do nothing.
  if (BeepHandler()) BeepHandler()(type);
}

TBeepHandler SetBeepHandler(TBeepHandler handler) {
  return std::exchange(BeepHandler(), std::move(handler));
}
