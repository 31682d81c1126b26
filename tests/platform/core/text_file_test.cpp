/*
 * Tests the text file: written lines end in CR LF, lines read may end in CR LF or LF alone,
 * fixed-width fields stop at the end of a line, integers skip blanks, and failures raise
 * EInOutError with a numeric code. Each test works in a temporary folder named per process, and
 * Write puts the given bytes into t.map and returns its name.
 */
#include "platform/core/text_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/exceptions.h"

namespace {

class TextFileTest : public testing::Test {
protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("plotwerk-text-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Write(const std::string& bytes) {
    const auto name = (dir / "t.map").string();
    // Binary mode writes the bytes as given, so the tests control the line endings exactly.
    std::ofstream(name, std::ios::binary) << bytes;
    return name;
  }
};

TEST_F(TextFileTest, WritesLinesWithCarriageReturnAndLineFeed) {
  TTextFile f;
  const auto name = (dir / "w.map").string();
  f.AssignFile(name);
  f.Rewrite();
  f.WriteLn("map***");
  f.Write("a");
  f.WriteLn();
  f.CloseFile();
  std::ifstream in(name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, "map***\r\na\r\n");
}

TEST_F(TextFileTest, ReadsLinesFieldsAndIntegers) {
  TTextFile f;
  // The second line ends in LF alone and the last has no line end at all.
  f.AssignFile(Write("head\r\n                Node    3    5\nlast"));
  f.Reset();
  EXPECT_EQ(f.ReadLn(), "head");
  // Reads exactly 20 characters: 16 blanks and the label.
  EXPECT_EQ(f.Read(20), "                Node");
  // Each ReadInteger skips the blanks before its number.
  EXPECT_EQ(f.ReadInteger(), 3);
  EXPECT_EQ(f.ReadInteger(), 5);
  // The rest of the line after the numbers is empty; ReadLn returns it and moves past the LF.
  EXPECT_EQ(f.ReadLn(), "");
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.Read(20), "last") << "a field stops at the end of the line";
  EXPECT_TRUE(f.Eof());
  // At the end of the file ReadInteger gives 0 instead of raising.
  EXPECT_EQ(f.ReadInteger(), 0) << "no number left at the end of the file";

  f.Reset();  // again from the start
  EXPECT_EQ(f.ReadLn(), "head");
}

TEST_F(TextFileTest, EndOfFileRightAfterTheLastLine) {
  TTextFile f;
  f.AssignFile(Write("map***\r\n"));
  f.Reset();
  f.ReadLn();
  // After the final CR LF nothing remains, so Eof is true at once rather than after one more empty
  // line.
  EXPECT_TRUE(f.Eof());
}

TEST_F(TextFileTest, ErrorsAreInputOutputErrors) {
  TTextFile f;
  f.AssignFile(Write("   3 Error\r\n"));
  f.Reset();
  EXPECT_EQ(f.ReadInteger(), 3);
  try {
    // 'Error' is not a number, which raises EInOutError with code 106.
    f.ReadInteger();
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 106);
  }

  TTextFile missing;
  missing.AssignFile((dir / "none.map").string());
  try {
    // A missing file fails on Reset with code 2, and reading from the file that never opened
    // raises as well.
    missing.Reset();
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 2);
  }
  EXPECT_THROW(missing.ReadLn(), EInOutError);
}

}  // namespace
