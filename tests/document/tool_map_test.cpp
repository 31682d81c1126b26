#include "document/tool_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/data_module.h"
#include "document/document_fixture.h"
#include "document/drawing_file.h"
#include "platform/core/exceptions.h"
#include "platform/ui/scripted_dialogs.h"

#include <unistd.h>

// Found by argument-dependent lookup, so they live beside TMapEntry.
static bool operator==(const TMapEntry& A, const TMapEntry& B) { return A.FromID == B.FromID && A.ToID == B.ToID; }
static void PrintTo(const TMapEntry& E, std::ostream* Os) { *Os << E.FromID << "->" << E.ToID; }

namespace {

namespace fs = std::filesystem;

// The lines of a map table as a person or the writer leaves them, up to the table's start.
const std::vector<std::string> MapHeader = {
    "Component Map for files Created with: Ductor3.exe",
    "On Formwerk form: MainForm",
    "",
    "map*******************from**to******************************",
    "",
};

std::vector<std::string> WithHeader(std::vector<std::string> Lines) {
  Lines.insert(Lines.begin(), MapHeader.begin(), MapHeader.end());
  return Lines;
}

struct SectionEntry {
  std::string Name;
  Integer ToolID;
};

void PutInteger(std::vector<Byte>& Bytes, Integer Value) {
  for (int i = 0; i < 4; ++i) Bytes.push_back(static_cast<Byte>(static_cast<LongWord>(Value) >> (8 * i)));
}

// A drawing's beginning as it lies on disk: the header of format 4.2.0.1 written by the given
// application version, then the component map section, then (for the position check) a body byte.
std::vector<Byte> DrawingBytes(Word AppVersion, const std::vector<SectionEntry>& Entries) {
  std::vector<Byte> entries;
  for (const SectionEntry& e : Entries) {
    PutInteger(entries, static_cast<Integer>(e.Name.size()));
    entries.insert(entries.end(), e.Name.begin(), e.Name.end());
    PutInteger(entries, e.ToolID);
  }
  std::vector<Byte> bytes = {0xFF, 0xBD, 0x00, 0x00, static_cast<Byte>(AppVersion), static_cast<Byte>(AppVersion >> 8),
                             0x00, 0x40};
  PutInteger(bytes, static_cast<Integer>(entries.size()));
  bytes.insert(bytes.end(), entries.begin(), entries.end());
  bytes.push_back(0x06);
  return bytes;
}

void Fill(TMemoryStream& Stream, const std::vector<Byte>& Bytes) {
  Stream.Clear();
  Stream.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
}

// A form "MainForm" holding, in component order, a button-like plain component, the creators
// Node and Pipe (tool IDs 1 and 2) and its data module; map files go to a directory of their own.
class ToolMapTest : public DocumentTest {
protected:
  ToolMapTest() {
    owner->SetName("MainForm");
    new TComponent(owner.get());
    node = Creator();
    node->SetName("Node");
    pipe = Creator();
    pipe->SetName("Pipe");
    module = new TpwDataModule(owner.get());
    dir = fs::temp_directory_path() / ("tool_map_test_" + std::to_string(::getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    savedVersion = VersionWord;
    savedMapper = CurrentMapper;
    CurrentMapper = nullptr;
  }
  ~ToolMapTest() override {
    delete CurrentMapper;
    CurrentMapper = savedMapper;
    VersionWord = savedVersion;
    delete module;
    fs::remove_all(dir);
  }

  std::string PathOf(const std::string& Name) const { return (dir / Name).string(); }

  std::string WriteMapFile(const std::string& Name, const std::vector<std::string>& Lines) {
    std::ofstream out(PathOf(Name), std::ios::binary);
    for (const std::string& line : Lines) out << line << "\r\n";
    return PathOf(Name);
  }

  static std::string Contents(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static std::string Joined(const std::vector<std::string>& Lines) {
    std::string text;
    for (const std::string& line : Lines) text += line + "\r\n";
    return text;
  }

  // Runs CreateMapFile on a drawing whose bytes are given, answering the save dialog with Name.
  std::string CreateMapFileFor(const std::vector<Byte>& Drawing, const std::string& Name) {
    TMemoryStream stream;
    Fill(stream, Drawing);
    dialogs.FileAnswer = Name.empty() ? std::string() : PathOf(Name);
    std::string mapFileName = "unchanged";
    module->CreateMapFile(stream, mapFileName);
    return mapFileName;
  }

  TpwPoints* node = nullptr;
  TpwPoints* pipe = nullptr;
  TpwDataModule* module = nullptr;
  fs::path dir;
  ScriptedDialogs dialogs;
  Word savedVersion = 0;
  TMapper* savedMapper = nullptr;
};

// Reading map files: what counts as the table, where it ends, and which texts leave the map
// invalid (keeping the entries read before the fault).
TEST_F(ToolMapTest, ReadsMapFiles) {
  struct Row {
    const char* Case;
    std::vector<std::string> Lines;
    bool Valid;
    std::vector<TMapEntry> Entries;
  };
  const std::vector<Row> rows = {
      {"no table", {"Component Map", "nothing here"}, false, {}},
      {"table start is the last line", {"header", "map*******************from**to****"}, false, {}},
      {"one entry", WithHeader({"                Node    3    5"}), true, {{3, 5}}},
      {"entries end at the end marker",
       WithHeader({"                Node    3    5", "                Pipe    4    2",
                   "end*********************************************************", "", "junk line"}),
       true, {{3, 5}, {4, 2}}},
      {"the end marker as the last line",
       WithHeader({"                Node    3    5", "end*********************************************************"}),
       true, {{3, 5}}},
      {"entries end at an empty line", WithHeader({"                Node    3    5", "", "                Pipe  x"}), true,
       {{3, 5}}},
      {"an edited header and a negative ID", {"my own notes", "map***", "skipped", "                Node   -2    7"}, true, {{-2, 7}}},
      {"an unedited error line keeps what came before",
       WithHeader({"                Node    3    5", "               Valve    5   Error", "                Pipe    4    2"}),
       false, {{3, 5}}},
      {"a name longer than its field", WithHeader({"AVeryLongCreatorNameHereX    3    5"}), false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    TMapper mapper(WriteMapFile("case.map", row.Lines));
    EXPECT_EQ(mapper.Valid(), row.Valid);
    EXPECT_EQ(mapper.Entries(), row.Entries);
  }
  TMapper missing(PathOf("missing.map"));
  EXPECT_FALSE(missing.Valid());
}

TEST_F(ToolMapTest, TranslateTakesTheFirstEntryAndPassesUnknownIDs) {
  TMapper mapper(WriteMapFile("dup.map", WithHeader({"                Node    3    5", "                Pipe    3    7",
                                                      "                Pipe    6    3"})));
  ASSERT_TRUE(mapper.Valid());
  EXPECT_EQ(mapper.Translate(3), 5);
  EXPECT_EQ(mapper.Translate(6), 3);
  EXPECT_EQ(mapper.Translate(4), 4);
  EXPECT_EQ(mapper.Translate(5), 5);
}

TEST_F(ToolMapTest, FromStreamMatchesNamesAndStopsAtTheBody) {
  TMemoryStream stream;
  Fill(stream, DrawingBytes(0x1008, {{"Node", 3}, {"PIPE", 4}}));
  CurrentFileHeader = TpwFileHeader{};
  TMapper mapper(owner.get(), stream);
  ASSERT_TRUE(mapper.Valid());
  EXPECT_EQ(mapper.Entries(), (std::vector<TMapEntry>{{3, 1}, {4, 2}}));
  EXPECT_EQ(mapper.Translate(3), 1);
  EXPECT_EQ(stream.Position(), stream.Size() - 1);
  EXPECT_EQ(CurrentFileHeader.FileVersion, -0x4201);
  EXPECT_EQ(CurrentFileHeader.AppVersion, 0x1008);

  Fill(stream, DrawingBytes(0x1008, {{"Node", 3}, {"Valve", 5}}));
  EXPECT_FALSE(TMapper(owner.get(), stream).Valid());

  Fill(stream, DrawingBytes(0x1008, {}));
  TMapper empty(owner.get(), stream);
  EXPECT_TRUE(empty.Valid());
  EXPECT_EQ(empty.Translate(3), 3);
}

// Sections are outside input: no length may make the reader allocate what the stream cannot
// hold or read past the section, and every damage leaves the map invalid. The map writer reads
// the same section and reports the damage as the stream read error.
TEST_F(ToolMapTest, DamagedSectionsLeaveTheMapInvalid) {
  const std::vector<Byte> good = DrawingBytes(0x1008, {{"Node", 3}});
  auto patched = [&](std::size_t Offset, Integer Value) {
    std::vector<Byte> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(Offset));
    PutInteger(bytes, Value);
    bytes.insert(bytes.end(), good.begin() + static_cast<std::ptrdiff_t>(Offset + 4), good.end());
    return bytes;
  };
  const std::size_t sectionLength = 8;
  const std::size_t nameLength = 12;
  struct Row {
    const char* Case;
    std::vector<Byte> Bytes;
  };
  const std::vector<Row> rows = {
      {"negative section length", patched(sectionLength, -1)},
      {"section length beyond the stream", patched(sectionLength, 0x7FFFFFFF)},
      {"section ends inside an entry", patched(sectionLength, 9)},
      {"section one byte longer than its entries", patched(sectionLength, 13)},
      {"negative name length", patched(nameLength, -5)},
      {"name length beyond the section", patched(nameLength, 6)},
      {"huge name length", patched(nameLength, 0x7FFFFFF0)},
      {"stream ends inside the section", std::vector<Byte>(good.begin(), good.begin() + 18)},
      {"short header", {0xFF, 0xBD, 0x00}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    TMemoryStream stream;
    Fill(stream, row.Bytes);
    EXPECT_FALSE(TMapper(owner.get(), stream).Valid());
    EXPECT_THROW(CreateMapFileFor(row.Bytes, "damaged.map"), EReadError);
  }

  // A file of 0x3001 has no section to build from.
  std::vector<Byte> old = good;
  old[0] = 0xFF;
  old[1] = 0xCF;
  TMemoryStream stream;
  Fill(stream, old);
  EXPECT_FALSE(TMapper(owner.get(), stream).Valid());
}

TEST_F(ToolMapTest, WritesAMapThatReadsBack) {
  VersionWord = 0x1009;
  const std::string written =
      CreateMapFileFor(DrawingBytes(0x1008, {{"Node", 3}, {"Pipe", 4}}), "Ductor308_09.map");
  EXPECT_EQ(written, PathOf("Ductor308_09.map"));
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(VersionWord, 0x1009);

  ASSERT_EQ(dialogs.FileRequests.size(), 1u);
  const TFileDialogRequest& request = dialogs.FileRequests[0];
  EXPECT_TRUE(request.Save);
  EXPECT_EQ(request.Title, "Create Map File");
  EXPECT_EQ(request.Filter, "Map files (*.map)|*.MAP");
  EXPECT_EQ(request.DefaultExt, "*.map");
  // The running program is this test; its name has no extension to drop.
  EXPECT_EQ(request.FileName, "tool_map_tests08_09.map");

  EXPECT_EQ(Contents(written), Joined({
                                   "Component Map for files Created with: tool_map_tests",
                                   "On Formwerk form: MainForm",
                                   "  From version: 1.0.0.8",
                                   "    To version: 1.0.0.9",
                                   "        Formwerk: 4.0",
                                   "      Plotwerk: 4.2.0.1",
                                   "",
                                   "map*******************from**to******************************",
                                   "",
                                   "                Node    3    1",
                                   "                Pipe    4    2",
                               }));
  TMapper mapper(written);
  ASSERT_TRUE(mapper.Valid());
  EXPECT_EQ(mapper.Entries(), (std::vector<TMapEntry>{{3, 1}, {4, 2}}));
}

TEST_F(ToolMapTest, UnresolvedNamesBecomeErrorLinesToEditByHand) {
  VersionWord = 0x1009;
  const std::string written =
      CreateMapFileFor(DrawingBytes(0x1008, {{"Node", 3}, {"Valve", 5}, {"Pipe", 4}}), "conv.map");
  EXPECT_EQ(written, "");
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Automatic creation of conv.map with Errors! Edit manually.");
  EXPECT_EQ(dialogs.Messages[0].Type, mtError);
  EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgDlgButtons{mbOK});

  const std::string path = PathOf("conv.map");
  const std::string table = Joined({
      "                Node    3    1",
      "               Valve    5   Error",
      "                Pipe    4    2",
      "",
      "end*********************************************************",
      "",
      "Replace the Error marks with Tool IDs from Version 1.0.0.9",
      "                Node    1",
      "                Pipe    2",
  });
  const std::string text = Contents(path);
  ASSERT_GE(text.size(), table.size());
  EXPECT_EQ(text.substr(text.size() - table.size()), table);

  EXPECT_FALSE(TMapper(path).Valid());
  std::string edited = text;
  edited.replace(edited.find("Error"), 5, "    2");
  std::ofstream(path, std::ios::binary) << edited;
  TMapper mapper(path);
  ASSERT_TRUE(mapper.Valid());
  EXPECT_EQ(mapper.Entries(), (std::vector<TMapEntry>{{3, 1}, {5, 2}, {4, 2}}));
}

// A name longer than its field is written whole, which pushes the numbers out of place: the
// reader then finds text where it expects the stored ID.
TEST_F(ToolMapTest, LongNamesAreWrittenWholeAndDoNotReadBack) {
  node->SetName("AVeryLongCreatorNameHereX");
  VersionWord = 0x1009;
  const std::string written = CreateMapFileFor(DrawingBytes(0x1008, {{"AVeryLongCreatorNameHereX", 3}}), "long.map");
  ASSERT_EQ(written, PathOf("long.map"));
  const std::string text = Contents(written);
  EXPECT_NE(text.find("\r\n\r\nAVeryLongCreatorNameHereX    3    1\r\n"), std::string::npos) << text;
  EXPECT_FALSE(TMapper(written).Valid());
}

// The map's two versions must differ, so the running build goes up before the name is asked
// for, and stays up when the dialog is cancelled.
TEST_F(ToolMapTest, SameVersionRaisesTheBuildBeforeTheDialog) {
  VersionWord = 0x1008;
  EXPECT_EQ(CreateMapFileFor(DrawingBytes(0x1008, {{"Node", 3}}), ""), "");
  EXPECT_EQ(VersionWord, 0x1009);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Changing current version to 1.0.0.9");
  EXPECT_EQ(dialogs.Messages[0].Type, mtConfirmation);
  EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgDlgButtons{mbOK});
  ASSERT_EQ(dialogs.FileRequests.size(), 1u);
  EXPECT_EQ(dialogs.FileRequests[0].FileName, "tool_map_tests08_09.map");
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ToolMapTest, DrawingsWithoutAComponentMapAreRefusedWithAMessage) {
  VersionWord = 0x1008;
  std::vector<Byte> old = DrawingBytes(0x1008, {{"Node", 3}});
  old[0] = 0xFF;  // format 3.0.0.1, one before the component map: -0x3001
  old[1] = 0xCF;
  EXPECT_EQ(CreateMapFileFor(old, "old.map"), "");
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Type, mtError);
  EXPECT_NE(dialogs.Messages[0].Text.find("3.0.0.1"), std::string::npos) << dialogs.Messages[0].Text;
  EXPECT_TRUE(dialogs.FileRequests.empty()) << "no file is asked for";
  EXPECT_EQ(VersionWord, 0x1008) << "nor is the version raised";
  EXPECT_TRUE(fs::is_empty(dir));
}

// Tells when it goes, so the test sees the dialog free the mapper it replaces.
struct WatchedMapper : TMapper {
  WatchedMapper(const std::string& FileName, bool& AFreed) : TMapper(FileName), Freed(AFreed) {}
  ~WatchedMapper() override { Freed = true; }
  bool& Freed;
};

TEST_F(ToolMapTest, LoadMapFileDialogReplacesTheMapperInForce) {
  const std::string good = WriteMapFile("good.map", WithHeader({"                Node    3    5"}));
  const std::string bad = WriteMapFile("bad.map", WithHeader({"                Node    3   Error"}));
  bool firstFreed = false;
  auto* first = new WatchedMapper(good, firstFreed);
  CurrentMapper = first;

  EXPECT_FALSE(LoadMapFileDialog());
  EXPECT_EQ(CurrentMapper, first);
  EXPECT_FALSE(firstFreed);
  ASSERT_EQ(dialogs.FileRequests.size(), 1u);
  EXPECT_FALSE(dialogs.FileRequests[0].Save);
  EXPECT_EQ(dialogs.FileRequests[0].Title, "Load Map File");
  EXPECT_EQ(dialogs.FileRequests[0].Filter, "Map files (*.map)|*.MAP");

  // An invalid map is still taken; the load that asked decides what to do with it.
  dialogs.FileAnswer = bad;
  EXPECT_TRUE(LoadMapFileDialog());
  EXPECT_TRUE(firstFreed);
  ASSERT_NE(CurrentMapper, nullptr);
  EXPECT_FALSE(CurrentMapper->Valid());
  EXPECT_EQ(CurrentMapper->Entries(), (std::vector<TMapEntry>{}));

  // A mapper that is not in force leaves the current one alone; the one in force clears it.
  { TMapper other(good); }
  ASSERT_NE(CurrentMapper, nullptr);
  delete CurrentMapper;
  EXPECT_EQ(CurrentMapper, nullptr);
}

}  // namespace
