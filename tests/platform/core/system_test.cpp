/*
 * Checks helpers of the system layer: rounding half to even with saturation at the 32-bit limits,
 * a printf-like Format, integer parsing that accepts $ and 0x hex prefixes and reports failures
 * with a German message, a replaceable beep handler and a millisecond tick count.
 */
#include "platform/core/system.h"

#include <gtest/gtest.h>

#include <thread>

#include <chrono>

#include "platform/core/exceptions.h"

namespace {

TEST(System, RoundGoesToEvenOnTiesAndSaturates) {
  struct Row {
    double value;
    Integer rounded;
  };
  // Ties go to the even neighbour; 12287.625 is no tie and rounds up; values beyond the 32-bit
  // range clamp to MaxInt and -MaxInt - 1.
  const Row rows[] = {{0.5, 0},   {1.5, 2},         {2.5, 2},          {-0.5, 0},
                      {-1.5, -2}, {12287.625, 12288}, {2.4999, 2},     {1e300, MaxInt},
                      {-1e300, -MaxInt - 1}};
  for (const Row& row : rows) EXPECT_EQ(Round(row.value), row.rounded) << row.value;
  // Trunc cuts toward zero, so -2.7 becomes -2.
  EXPECT_EQ(Trunc(-2.7), -2);
}

TEST(System, FormatSupportsTheDirectivesTheKitUses) {
  EXPECT_EQ(Format("Der Index (%d)", {-3}), "Der Index (-3)");
  EXPECT_EQ(Format("'%s' ist kein", {"x1"}), "'x1' ist kein");
  // Width 10 with two decimals pads 1234.57 on the left; a leading minus in the next case pads on
  // the right instead.
  EXPECT_EQ(Format("[%10.2f]", {1234.567}), "[   1234.57]");
  EXPECT_EQ(Format("[%-5d|%5s]", {42, "ab"}), "[42   |   ab]");
  // %x prints upper case, a precision of 4 pads with zeros and %% gives a single percent sign.
  EXPECT_EQ(Format("%x %.4x 100%%", {255, 10}), "FF 000A 100%");
  // A missing argument or a string for %d raises EConvertError instead of printing.
  EXPECT_THROW(Format("%d", {}), EConvertError);
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
}

TEST(System, IntegerConversion) {
  EXPECT_EQ(StrToInt("  -42 "), -42);
  // Spaces around the number are ignored and both hex prefixes are read.
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("0x10"), 16);
  EXPECT_EQ(StrToInt("2147483647"), 2147483647);
  EXPECT_EQ(StrToIntDef("Error", 7), 7);
  try {
    StrToInt("DN 100");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'DN 100' ist kein gültiger Integerwert");
  }
  // Empty text, a lone sign, one past the 32-bit maximum, a fraction and trailing letters each
  // raise.
  for (const char* bad : {"", "-", "2147483648", "1.5", "12a"}) EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  EXPECT_EQ(IntToStr(-7), "-7");
  EXPECT_EQ(IntToHex(0x4201, 8), "00004201");
}

TEST(System, BeepGoesToTheInstalledHandler) {
  std::vector<unsigned> beeps;
  // SetBeepHandler returns the handler it replaces, which is put back so later tests beep as
  // before.
  auto previous = SetBeepHandler([&](unsigned type) { beeps.push_back(type); });
  MessageBeep(1);
  SetBeepHandler(previous);
  EXPECT_EQ(beeps, std::vector<unsigned>{1});
}

TEST(System, TickCountCountsMilliseconds) {
  const auto clockStart = std::chrono::steady_clock::now();
  const LongWord start = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Unsigned subtraction gives the elapsed ticks even if the counter wrapped between the two
  // reads.
  const LongWord ticks = GetTickCount() - start;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clockStart).count();
  // At least the time slept (less one for a tick that began just before the start), at most what
  // the clock saw.
  EXPECT_GE(ticks, 29u);
  EXPECT_LE(ticks, static_cast<LongWord>(elapsed) + 1);
}

}  // namespace
