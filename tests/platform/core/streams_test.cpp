/*
 * Tests the stream classes: little-endian typed reads and writes, read errors past the end,
 * seeking and resizing of memory streams, and buffered file streams whose writes, seeks and reads
 * must agree with each other and with what reaches the file. The file tests work in a temporary
 * folder named per process, made in SetUp and removed in TearDown.
 */
#include "platform/core/streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/core/exceptions.h"

namespace {

TEST(Streams, ValuesAreLittleEndian) {
  TMemoryStream s;
  // A word, a 16-bit signed value, a 32-bit signed value, a byte and an 8-byte double are appended
  // in turn, 17 bytes in all.
  s.WriteWord(0x1234);
  s.WriteSmallInt(-2);
  s.WriteInteger(-0x4201);
  s.WriteByte(0xAB);
  s.WriteDouble(1.0);
  EXPECT_EQ(s.Bytes(), (std::vector<Byte>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xBD, 0xFF, 0xFF, 0xAB,
                                          0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  s.SetPosition(0);
  EXPECT_EQ(s.ReadWord(), 0x1234);
  EXPECT_EQ(s.ReadSmallInt(), -2);
  EXPECT_EQ(s.ReadInteger(), -0x4201);
  EXPECT_EQ(s.ReadByte(), 0xAB);
  EXPECT_EQ(s.ReadDouble(), 1.0);
  EXPECT_EQ(s.Remaining(), 0);
}

TEST(Streams, ReadingPastTheEndRaisesTheReadError) {
  TMemoryStream s;
  s.WriteWord(7);
  s.SetPosition(0);
  // ReadInteger needs four bytes but only two are there; typed reads fail as a whole while plain
  // Read returns the count it got.
  EXPECT_THROW(s.ReadInteger(), EReadError);
  try {
    // From position 1 only one byte is left for a two-byte word.
    s.SetPosition(1);
    s.ReadWord();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  char buffer[4];
  s.SetPosition(0);
  EXPECT_EQ(s.Read(buffer, 4), 2) << "a plain Read reports how much it got";
}

TEST(Streams, MemoryStreamSeeksAndResizes) {
  TMemoryStream s;
  s.SetSize(10);
  // A size of 10 and four back from the end lands at 6; writing four bytes ends at 10 without
  // growing, the next four grow the stream to 14.
  EXPECT_EQ(s.Seek(-4, soEnd), 6);
  s.WriteInteger(1);
  EXPECT_EQ(s.Size(), 10);
  s.WriteInteger(2);
  EXPECT_EQ(s.Size(), 14);
  // Shrinking to 3 pulls the position back to 3, and a seek ten bytes before it stops at the
  // start.
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.Seek(-10, soCurrent), 0);
}

class FileStreamTest : public testing::Test {
protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("plotwerk-streams-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(FileStreamTest, WritesReadsAndCopies) {
  const std::string name = (dir / "a.bin").string();
  {
    // Written and closed in its own scope so the bytes are in the file before it is opened for
    // reading.
    TFileStream f(name, fmCreate);
    f.WriteInteger(0x01020304);
    f.WriteWord(5);
  }
  TFileStream f(name, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(f.Size(), 6);
  TMemoryStream copy;
  // A count of 0 copies the whole source; the integer arrives low byte first, followed by the word
  // 5.
  copy.CopyFrom(f, 0);
  EXPECT_EQ(copy.Bytes(), (std::vector<Byte>{4, 3, 2, 1, 5, 0}));
  f.SetPosition(4);
  EXPECT_EQ(f.ReadWord(), 5);
  // The word ended at byte 6, the end of the file, so nothing is left for a byte.
  EXPECT_THROW(f.ReadByte(), EReadError);

  TMemoryStream loaded;
  loaded.LoadFromFile(name);
  EXPECT_EQ(loaded.Bytes(), copy.Bytes());
}

TEST_F(FileStreamTest, OpenAndCreateErrorsNameTheFile) {
  const std::string missing = (dir / "missing.rhr").string();
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + missing);
  }
  EXPECT_THROW(TFileStream(dir.string(), fmOpenRead), EFOpenError) << "a folder is no file";
  const std::string uncreatable = (dir / "no" / "such" / "x.rhr").string();
  EXPECT_THROW(TFileStream(uncreatable, fmCreate), EFCreateError);
}

// Small fields, a block larger than the buffer, seeks back into bytes still waiting in the buffer
// and a write beyond the end: what is read back and what reaches the file are the bytes written.
TEST_F(FileStreamTest, BufferedWritesSeeksAndReadsAgree) {
  const std::string name = (dir / "b.bin").string();
  std::vector<Byte> expected(200000);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<Byte>(i * 7);
  {
    TFileStream f(name, fmCreate);
    // One block write of 200000 bytes, then 1000 words low byte first, 2000 bytes more, making
    // 202000.
    f.WriteBuffer(expected.data(), static_cast<Int64>(expected.size()));
    for (Word i = 0; i < 1000; ++i) {
      f.WriteWord(i);
      expected.push_back(static_cast<Byte>(i & 0xFF));
      expected.push_back(static_cast<Byte>(i >> 8));
    }
    EXPECT_EQ(f.Size(), 202000);
    EXPECT_EQ(f.Remaining(), 0);
    // Overwrites four bytes inside the word area; the expected copy gets the same 0xFF bytes.
    f.SetPosition(200010);
    f.WriteInteger(-1);
    std::fill(expected.begin() + 200010, expected.begin() + 200014, Byte{0xFF});
    f.SetPosition(200008);
    // Byte 200008 holds word number 4, untouched by the overwrite two bytes later, which then
    // reads back as -1.
    EXPECT_EQ(f.ReadWord(), 4);
    EXPECT_EQ(f.ReadInteger(), -1);
    EXPECT_EQ(f.Remaining(), 202000 - 200014);
    f.Seek(-2, soEnd);
    // The last word written was 999.
    EXPECT_EQ(f.ReadWord(), 999);
    f.SetPosition(5);
    // A seek far back into the first block must read the byte from there, not from buffered data.
    EXPECT_EQ(f.ReadByte(), expected[5]);
    f.SetPosition(202004);
    // Writing at 202004 leaves four bytes between the old end and the new byte; the expected file
    // has zeros there and a size of 202005.
    f.WriteByte(0x5A);
    expected.resize(202005, 0);
    expected.back() = 0x5A;
    EXPECT_EQ(f.Size(), 202005);
  }
  TMemoryStream file;
  // Loading the closed file checks that every buffered write reached it at its place.
  file.LoadFromFile(name);
  EXPECT_EQ(file.Bytes(), expected);
}

// Written bytes wait in the buffer; a device that takes none must still be reported.
TEST_F(FileStreamTest, AWriteTheFileRefusesIsReportedByFlush) {
  // Every write to /dev/full fails; WriteInteger only fills the buffer, so the failure must
  // surface when Flush writes it out.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TFileStream f("/dev/full", fmOpenWrite);
  f.WriteInteger(1);
  EXPECT_THROW(f.Flush(), EWriteError);
}

}  // namespace
