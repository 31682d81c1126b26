/*
 * Checks how a data module writes and reads drawing files: exact header, section, counter and
 * layer bytes, progress and aborts, older and wide formats, recovery from damaged files and moved
 * or renamed creators, and the undo backup stream. Form gives its box and module component indices
 * 0 and 1, and Describe adds creators after them. A creator's index serves as its tool ID unless
 * ChangeID sets another. Files saved through one Form are loaded into another, so IDs are resolved
 * by name. DocumentState snapshots a module before a failing load so a test can prove nothing
 * changed.
 */
#include "document/drawing_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/application_identity.h"
#include "document/data_module.h"
#include "document/tool_map.h"
#include "objects/object_records.h"
#include "platform/core/exceptions.h"
#include "platform/ui/window.h"
#include "platform/ui/scripted_dialogs.h"
#include "surface/draw_box.h"
#include "tools/creators.h"

namespace {

using Bytes = std::vector<Byte>;

// A form with a drawing box (component 0) and a standard data module (component 1); whatever
// Describe adds follows from index 2 on. Point creators are bound to the box.
struct Form {
  std::unique_ptr<TWinControl> window;
  TpwDrawbox* box = nullptr;
  TpwDataModule* module = nullptr;

  // The box and module are created inside the callback given to LoadComponent. Describe runs last
  // there, once both exist, so its creators can bind to the box.
  explicit Form(const std::function<void(Form&)>& Describe = {}) {
    window = std::make_unique<TWinControl>(nullptr);
    window->SetName("Form1");
    window->SetBounds(0, 0, 400, 300);
    LoadComponent(*window, [&] {
      box = new TpwDrawbox(window.get());
      box->SetBounds(0, 0, 400, 300);
      box->SetParent(window.get());
      module = new TpwDataModule(window.get());
      module->SetDrawForm(box);
      box->SetDataModule(module);
      if (Describe) Describe(*this);
    });
  }

  // A named creator bound to the box. Since tool IDs follow component indices, the order of Points
  // calls in a Describe fixes the IDs.
  TpwPoints* Points(const std::string& Name) {
    auto* creator = new TpwPoints(window.get());
    creator->SetName(Name);
    creator->SetDrawForm(box);
    return creator;
  }
  // A component that is no creator, to move the creators behind it to other indices.
  void Filler() { new TComponent(window.get()); }

  // nullptr when no component has Name or when that component is not a creator.
  TpwCreator* Creator(const std::string& Name) const {
    return dynamic_cast<TpwCreator*>(window->FindComponent(Name));
  }
  TpwObject* Object(Integer I) const { return module->GetObject(I, 0); }
};

// A node creator (index 2) that gives every node a tag as its slave (index 3).
void NodesWithTags(Form& F) {
  // Node objects get Tag objects as slaves. Node takes index 2 because it is created before
  // Points("Tag") runs.
  TpwPoints* node = F.Points("Node");
  node->SetSlaveObject(F.Points("Tag"));
}

// The same creators behind a component that took index 2.
void NodesWithTagsMoved(Form& F) {
  // With the filler first, Node and Tag move to indices 3 and 4. A file written by NodesWithTags
  // then names IDs that here belong to other components.
  F.Filler();
  NodesWithTags(F);
}

// The bytes SaveToStream writes for a module, the form a backup is compared with.
Bytes Body(TpwDataMod& Module) {
  TMemoryStream stream;
  Module.SaveToStream(stream);
  return stream.Bytes();
}

// What a failed load must leave alone: the very layer and objects, the numbers, the extent
// and the body they would save.
struct DocumentState {
  // Object and layer pointers are kept as well as the saved bytes, so a load that swapped in equal
  // content would still count as a change.
  explicit DocumentState(TpwDataModule& M) : layer(M.Layer()), counters(M.Counters()), body(Body(M)) {
    for (Integer i = 0; i < M.GetObjectCount(); ++i) objects.push_back(M.GetObject(i, 0));
    M.GetExtent(extent);
  }
  bool operator==(const DocumentState&) const = default;
  TpwLayer* layer;
  std::vector<TpwObject*> objects;
  TCounters counters;
  TRect extent{};
  Bytes body;
};

class DrawingFileTest : public testing::Test {
protected:
  // AppID and VersionWord are globals that go into the header; fixing them keeps the expected
  // bytes stable. The destructor restores them and CurrentScale, and removes every file Path
  // handed out.
  DrawingFileTest() {
    savedAppID = AppID;
    savedVersion = VersionWord;
    savedScale = CurrentScale;
    AppID = 0;
    VersionWord = 0x1000;
  }
  ~DrawingFileTest() override {
    AppID = savedAppID;
    VersionWord = savedVersion;
    CurrentScale = savedScale;
    for (const std::string& path : paths) std::remove(path.c_str());
  }

  // Records each path for removal by the destructor; names sit in the test framework's temporary
  // directory.
  std::string Path(const std::string& Name) {
    paths.push_back(testing::TempDir() + "drawing_file_test_" + Name);
    return paths.back();
  }
  static Bytes ReadFile(const std::string& FileName) {
    TMemoryStream stream;
    stream.LoadFromFile(FileName);
    return stream.Bytes();
  }
  static void WriteFile(const std::string& FileName, const Bytes& Content) {
    TMemoryStream stream;
    stream.WriteBuffer(Content.data(), static_cast<Int64>(Content.size()));
    stream.SaveToFile(FileName);
  }
  Bytes Saved(TpwDataMod& Module, const std::string& Name) {
    const std::string path = Path(Name);
    Module.SaveToFile(path);
    return ReadFile(path);
  }

  // Two nodes, each with its tag, and a free node numbered on: a drawing with links.
  static void Draw(Form& F) {
    auto* node = dynamic_cast<TCustomPoints*>(F.Creator("Node"));
    node->CreateObjectAt({100, 50});
    node->CreateObjectAt({200, 120});
    // Clearing the slave creator after two nodes leaves the third node without a tag. Draw needs a
    // form with a creator named Node.
    node->SetSlaveObject(nullptr);
    node->CreateObjectAt({-30, 300});
  }

  std::vector<std::string> paths;
  Integer savedAppID = 0;
  Word savedVersion = 0;
  TScaleSetting* savedScale = nullptr;
};

// --- The container ------------------------------------------------------------------------------

TEST_F(DrawingFileTest, EmptyOneLayerDrawingIsWrittenByteForByte) {
  Form form;
  // With AppID 0 and VersionWord 0x1000 from the fixture and build 8 set here, the whole file is
  // fixed byte for byte.
  form.box->Application()->SetVersionBuild(8);
  EXPECT_EQ(Saved(*form.module, "empty.pwd"),
            (Bytes{0xFF, 0xBD, 0x00, 0x00, 0x08, 0x10, 0x00, 0x40,  // header
                   0x00, 0x00, 0x00, 0x00,                          // no creators
                   0x00, 0x00,                                      // no counters
                   0x00, 0x00, 0x00, 0x00, 0x01, 0x80}));           // unnamed empty layer
}

TEST_F(DrawingFileTest, VersionFieldsCarryIntoTheNextField) {
  TpwApplication app;
  app.SetVersionBuild(8);
  EXPECT_EQ(app.Version(), "1.0.0.8");
  app.SetVersionBuild(17);  // nine more builds run over into the release
  EXPECT_EQ(app.Version(), "1.0.1.1");
  // Build 17 does not fit the build field: the release rises from 0 to 1 and the build keeps 17 -
  // 16 = 1. VersionWord changes with it, and the fixture restores it.
  EXPECT_EQ(app.VersionBuild(), 1);
  EXPECT_EQ(VersionWord, 0x1011);
  // Setting build 0 afterwards keeps the release that the carry raised.
  app.SetVersionBuild(0);
  EXPECT_EQ(app.Version(), "1.0.1.0");
}

// Records what the file operations report, and sets SaveAborted at a chosen step.
struct FileProgress : TProgressHook {
  std::vector<Integer> codes;
  std::vector<std::string> names;
  std::vector<Integer> counts;
  std::vector<Integer> steps;
  Integer abortAt = -1;  // positions are never negative
  // Codes 200 and 220 carry a name string and 210 a pointer to a count; other codes are only
  // recorded.
  void ProgressInfo(Integer Code, void* Data) override {
    codes.push_back(Code);
    if (Code == 200 || Code == 220) names.emplace_back(static_cast<const char*>(Data));
    if (Code == 210) counts.push_back(*static_cast<Integer*>(Data));
  }
  // SaveAborted is a global, so a test that arms abortAt must reset it afterwards.
  void ProgressStep(Integer Position) override {
    steps.push_back(Position);
    if (Position == abortAt) SaveAborted = true;
  }
};

TEST_F(DrawingFileTest, FilesReportTheirProgressAndSaveAbortedEndsTheLayerEarly) {
  Form writer(NodesWithTags);
  Draw(writer);  // five objects: three nodes, two tags
  writer.module->Layer()->SetName("Pipes");
  const std::string path = Path("progress.pwd");
  FileProgress progress;
  ProgressHook = &progress;
  writer.module->SaveToFile(path);
  // A save reports the file name with 200, the layer name with 220, the object count 5 with 210,
  // one step per object and finally 0.
  EXPECT_EQ(progress.codes, (std::vector<Integer>{200, 220, 210, 0}));
  EXPECT_EQ(progress.names, (std::vector<std::string>{path, "Pipes"}));
  EXPECT_EQ(progress.counts, std::vector<Integer>{5});
  EXPECT_EQ(progress.steps, (std::vector<Integer>{1, 2, 3, 4, 5}));

  progress = FileProgress{};
  Form reader(NodesWithTags);
  reader.module->LoadFromFile(path);
  ASSERT_FALSE(progress.codes.empty());
  EXPECT_EQ(progress.codes.front(), 100);
  EXPECT_EQ(progress.codes.back(), 0);
  EXPECT_GE(progress.steps.size(), 5u);
  EXPECT_EQ(reader.module->GetObjectCount(), 5);

  progress = FileProgress{};
  // Aborting at step 2 stops the layer after its second object. ProgressHook and SaveAborted are
  // globals, so both are reset before the next load.
  progress.abortAt = 2;
  writer.module->SaveToFile(path);
  SaveAborted = false;
  ProgressHook = nullptr;
  EXPECT_EQ(progress.steps, (std::vector<Integer>{1, 2}));
  reader.module->LoadFromFile(path);
  EXPECT_EQ(reader.module->GetObjectCount(), 2) << "the cut-short layer is closed and reads back";
}

// The file is written through a buffer; a file system that takes no byte still fails the save.
TEST_F(DrawingFileTest, AFailedWriteReachesTheCallerOfSaveToFile) {
  // /dev/full can be opened but fails every write for lack of space, which the save must report as
  // EWriteError.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  Form form(NodesWithTags);
  Draw(form);
  EXPECT_THROW(form.module->SaveToFile("/dev/full"), EWriteError);
}

TEST_F(DrawingFileTest, ComponentMapSectionListsEveryCreatorInComponentOrder) {
  Form form([](Form& F) {
    F.Points("Node");
    F.Filler();
    F.Points("Tag")->ChangeID = [](TObject*, TNewID& NewID) { NewID = static_cast<TNewID>(-5); };
  });
  const Bytes file = Saved(*form.module, "section.pwd");
  // The section starts after the 8-byte header: its 4-byte length, then per creator a 4-byte name
  // length, the name and a 4-byte ID. Node takes 4 + 4 + 4 = 12 bytes and Tag 4 + 3 + 4 = 11,
  // giving 23, so the slice ends at 12 + 23. The filler, box and module are not creators and do
  // not appear.
  const Bytes section(file.begin() + 8, file.begin() + 12 + 23);
  EXPECT_EQ(section, (Bytes{23, 0, 0, 0,                                  // section length
                            4, 0, 0, 0, 'N', 'o', 'd', 'e', 2, 0, 0, 0,    // index 2
                            3, 0, 0, 0, 'T', 'a', 'g', 0xFB, 0xFF, 0xFF, 0xFF}));  // -5, sign-extended
}

TEST_F(DrawingFileTest, LayerNameIsWrittenWithItsTerminatorAndReadBack) {
  ResetFileHeader();
  TpwLayer layer("Pipes", 10);
  TMemoryStream stream;
  layer.SaveObjects(stream);
  // The stored length, 5, counts the name only. The zero byte follows it, and the record ends with
  // the two end-marker bytes.
  EXPECT_EQ(stream.Bytes(), (Bytes{5, 0, 0, 0, 'P', 'i', 'p', 'e', 's', 0, 0x01, 0x80}));

  stream.SetPosition(0);
  TpwLayer read("", 10);
  read.LoadObjects(stream, nullptr);
  EXPECT_EQ(read.GetName(), "Pipes");
  // The reader consumes the record exactly, leaving nothing after the end marker.
  EXPECT_EQ(stream.Remaining(), 0);
}

TEST_F(DrawingFileTest, DamagedLayerRecordsEndTheRead) {
  ResetFileHeader();
  struct Row {
    const char* what;
    Bytes record;
    bool silentAbort;  // else a stream read error
  };
  // Lengths that run past the stream, and an empty stream, raise EReadError. A record without the
  // end marker, or with tool ID 7, which no component of this Form holds, ends the read with the
  // silent EAbort. Each time the layer is left empty.
  const std::vector<Row> rows = {
      {"name longer than the stream", {0x10, 0, 0, 0, 'P', 'i', 0x01, 0x80}, false},
      {"huge name length", {0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x80}, false},
      {"no end marker", {0, 0, 0, 0, 2, 0}, true},
      {"tool ID of no creator", {0, 0, 0, 0, 7, 0, 1, 0}, true},
      {"nothing at all", {}, false},
  };
  Form form;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TMemoryStream stream;
    stream.WriteBuffer(row.record.data(), static_cast<Int64>(row.record.size()));
    stream.SetPosition(0);
    TpwLayer layer("", 10);
    if (row.silentAbort)
      EXPECT_THROW(layer.LoadObjects(stream, form.window.get()), EAbort);
    else
      EXPECT_THROW(layer.LoadObjects(stream, form.window.get()), EReadError);
    EXPECT_EQ(layer.Count(), 0);
  }
}

// A length of zero or less stands for no name and no bytes; a name ends at its first zero byte
// or, when a damaged file holds none, after the stored length.
TEST_F(DrawingFileTest, LayerNamesAreReadUpToTheirTerminatorOrLength) {
  ResetFileHeader();
  struct Row {
    const char* what;
    Bytes record;
    std::string name;
  };
  // The reader takes length + 1 bytes, the last meant for the zero. Length 3 consumes a, b, c and
  // d; length 4 consumes a, b, 0, x and 0 but keeps only ab. A length of -1 consumes nothing more.
  // The old name is replaced in every row.
  const std::vector<Row> rows = {
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x80}, ""},
      {"no terminator", {3, 0, 0, 0, 'a', 'b', 'c', 'd', 0x01, 0x80}, "abc"},
      {"zero inside", {4, 0, 0, 0, 'a', 'b', 0, 'x', 0, 0x01, 0x80}, "ab"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TMemoryStream stream;
    stream.WriteBuffer(row.record.data(), static_cast<Int64>(row.record.size()));
    stream.SetPosition(0);
    TpwLayer layer("old", 10);
    layer.LoadObjects(stream, nullptr);
    EXPECT_EQ(layer.GetName(), row.name);
    EXPECT_EQ(stream.Remaining(), 0);
  }
}

// The standard library's refusals while a damaged body is read (a length, an allocation, a
// range) take the same way as the stream read error: recovery, and the drawing as it was.
TEST_F(DrawingFileTest, StandardExceptionsWhileReadingLeaveTheOpenDrawingAsItWas) {
  Form writer(NodesWithTags);
  Draw(writer);
  Saved(*writer.module, "standard.pwd");
  const std::string path = paths.back();

  Form reader(NodesWithTags);
  Draw(reader);
  const DocumentState before(*reader.module);
  ScriptedDialogs dialogs;
  dialogs.MessageAnswer = mrCancel;
  // The Tag creator's class event runs while tag records are read, so throwing there fails the
  // load in mid-body. Any message is answered with Cancel.
  const std::vector<std::function<void()>> refusals = {
      [] { throw std::length_error("basic_string::_M_create"); },
      [] { throw std::bad_alloc(); },
      [] { throw std::out_of_range("vector"); },
  };
  for (std::size_t i = 0; i < refusals.size(); ++i) {
    SCOPED_TRACE(i);
    reader.Creator("Tag")->OnObjectSetClass = [&](TCapClass&) { refusals[i](); };
    EXPECT_NO_THROW(reader.module->LoadFromFile(path));
    EXPECT_EQ(CurrentMapper, nullptr);
    reader.Creator("Tag")->OnObjectSetClass = nullptr;
    EXPECT_EQ(DocumentState(*reader.module), before);
  }
}

TEST_F(DrawingFileTest, FindCreatorAndToolIDByName) {
  TpwPoints* node = nullptr;
  TpwPoints* tag = nullptr;
  Form form([&](Form& F) {
    node = F.Points("Node");
    F.Filler();
    tag = F.Points("Tag");
    tag->ChangeID = [](TObject*, TNewID& NewID) { NewID = static_cast<TNewID>(-3); };
  });
  TComponent* owner = form.window.get();
  // Tool IDs are component indices: 2 is Node, 3 the filler and 1 the module, and only creators
  // answer. ChangeID gives Tag -3 in place of its index 4. ToolIDByName ignores case, and an
  // unknown name gives NoToolID.
  EXPECT_EQ(FindCreator(owner, 2), node);
  EXPECT_EQ(FindCreator(owner, 3), nullptr);  // a component, but no creator
  EXPECT_EQ(FindCreator(owner, 1), nullptr);  // the data module
  EXPECT_EQ(FindCreator(owner, 40), nullptr);
  EXPECT_EQ(FindCreator(owner, -3), tag);
  EXPECT_EQ(FindCreator(owner, -4), nullptr);
  EXPECT_EQ(FindCreator(nullptr, 0), nullptr);
  EXPECT_EQ(ToolIDByName(owner, "nODE"), 2);
  EXPECT_EQ(ToolIDByName(owner, "Tag"), -3);
  EXPECT_EQ(ToolIDByName(owner, "Box"), NoToolID);
}

// --- Round trips ----------------------------------------------------------------------------------

TEST_F(DrawingFileTest, RoundTripGivesIdenticalBytesAndSlavesFindTheirMasters) {
  Form original(NodesWithTags);
  Draw(original);
  original.module->Layer()->SetName("Pipes");
  const Bytes tail{'T', 'A', 'I', 'L'};
  // The save handler appends four bytes after everything else, and the load handler must find
  // exactly those four left. OnFileStream is thus the last part of the stream in both directions.
  original.module->OnFileStream = [&](TStream& Stream, bool Loading) {
    if (!Loading) Stream.WriteBuffer(tail.data(), 4);
  };
  const Bytes first = Saved(*original.module, "first.pwd");

  Form copy(NodesWithTags);
  Bytes readTail(4);
  copy.module->OnFileStream = [&](TStream& Stream, bool Loading) {
    ASSERT_TRUE(Loading);
    Stream.ReadBuffer(readTail.data(), 4);
    EXPECT_EQ(Stream.Remaining(), 0);
  };
  copy.module->LoadFromFile(paths.back());
  EXPECT_EQ(readTail, tail);
  ASSERT_EQ(copy.module->GetObjectCount(), 5);
  EXPECT_EQ(copy.module->Counters(), original.module->Counters());
  EXPECT_EQ(copy.module->Layer()->GetName(), "Pipes");

  // With the same handler, the second save repeats the first file byte for byte, tail included.
  copy.module->OnFileStream = original.module->OnFileStream;
  EXPECT_EQ(Saved(*copy.module, "second.pwd"), first);

  // Every tag follows its own node of the new document, not a stale pointer.
  Integer slaves = 0;
  for (Integer i = 0; i < copy.module->GetObjectCount(); ++i) {
    TpwObject* obj = copy.Object(i);
    // After the load no link is left pending, and each tag's master is an object of the new layer,
    // made by Node.
    EXPECT_FALSE(obj->HasFlag(ofLinkPending));
    if (!obj->HasFlag(ofSlave)) continue;
    ++slaves;
    ASSERT_NE(obj->Master(), nullptr);
    EXPECT_GE(copy.module->Layer()->IndexOf(obj->Master()), 0);
    EXPECT_EQ(obj->Master()->Creator(), copy.Creator("Node"));
    EXPECT_EQ(obj->Creator(), copy.Creator("Tag"));
  }
  EXPECT_EQ(slaves, 2);
}

TEST_F(DrawingFileTest, FindObjectByIDSearchesHiddenLayersAndTranslatesThroughTheMap) {
  Form form(NodesWithTags);
  Draw(form);
  // The assertion makes sure object 2 is a node; PackLink builds the ID from its tool ID and
  // number.
  TpwObject* second = form.Object(2);
  ASSERT_FALSE(second->HasFlag(ofSlave));
  const Word tool = second->GetToolID();
  form.module->Layer()->SetVisible(false);
  EXPECT_EQ(form.module->FindObjectByID(static_cast<Integer>(PackLink(tool, second->ID()))), second);

  // A map in force reads stored tool IDs as the old form's: 9 there is this form's Node.
  const std::string mapFile = Path("find.map");
  std::ofstream(mapFile) << "map***\r\n\r\n                Node    9    " << tool << "\r\n";
  CurrentMapper = new TMapper(mapFile);
  ASSERT_TRUE(CurrentMapper->Valid());
  EXPECT_EQ(form.module->FindObjectByID(static_cast<Integer>(PackLink(9, second->ID()))), second);
  delete CurrentMapper;
  // Without the mapper the stored 9 names no component of this form, so nothing is found.
  EXPECT_EQ(form.module->FindObjectByID(static_cast<Integer>(PackLink(9, second->ID()))), nullptr);
}

// Headerless and pre-section files: the format version decides the width of tool IDs and
// numbers, the counter count, the layer name and the trailing bytes of old records.
TEST_F(DrawingFileTest, OlderFormatsAreReadByTheirVersion) {
  struct Row {
    const char* what;
    Bytes file;
    TCounters counters;
  };
  // Each row loads into a fresh NodesWithTags form, where tool ID 2 is Node. It must give the one
  // node, numbered 3, at (100, 50), and the listed counters.
  const std::vector<Row> rows = {
      {"no header: first bytes 05 00, six counters, 32-bit IDs, 4 skipped bytes",
       {5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,            // six counters
        2, 0, 0, 0,                                    // tool ID, 32 bits
        3, 0, 0, 0, 1, 0,                              // number (32 bits), flags
        100, 0, 0, 0, 50, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA,  // X, Y, skipped
        0x01, 0x80, 0xFF, 0xFF},                       // end marker, 32 bits
       {5, 1, 0, 0, 0, 0}},
      {"0x3001: header, no section, six counters, layer name",
       {0xFF, 0xCF, 0, 0, 0x08, 0x10, 0, 0x40,          // header
        5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,             // six counters, no count
        0, 0, 0, 0,                                     // no name
        2, 0, 3, 0, 1, 0,                               // tool ID, number, flags
        100, 0, 0, 0, 50, 0, 0, 0, 0, 0,                // X, Y, angle
        0x01, 0x80},
       {5, 1, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Form form(NodesWithTags);
    const std::string path = Path("old.pwd");
    WriteFile(path, row.file);
    form.module->LoadFromFile(path);
    EXPECT_EQ(form.module->Counters(), row.counters);
    ASSERT_EQ(form.module->GetObjectCount(), 1);
    TpwObject* obj = form.Object(0);
    EXPECT_EQ(obj->Creator(), form.Creator("Node"));
    EXPECT_EQ(obj->ID(), 3);
    EXPECT_EQ(obj->X(), 100);
    EXPECT_EQ(obj->Y(), 50);
  }
}

// --- Recovery ---------------------------------------------------------------------------------------

TEST_F(DrawingFileTest, MovedCreatorsAreFoundThroughTheFilesOwnSection) {
  Form writer(NodesWithTags);
  Draw(writer);
  const std::string path = Path("moved.pwd");
  writer.module->SaveToFile(path);

  ScriptedDialogs dialogs;
  // The reader's filler pushes Node and Tag to 3 and 4. The load matches the names in the file's
  // own section, with no message and no mapper left behind.
  Form reader(NodesWithTagsMoved);
  reader.module->LoadFromFile(path);
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(CurrentMapper, nullptr);
  ASSERT_EQ(reader.module->GetObjectCount(), 5);
  Integer tags = 0;
  for (Integer i = 0; i < 5; ++i) {
    TpwObject* obj = reader.Object(i);
    if (obj->HasFlag(ofSlave)) {
      ++tags;
      EXPECT_EQ(obj->Creator(), reader.Creator("Tag"));
      ASSERT_NE(obj->Master(), nullptr);  // the stored master reference was translated too
      EXPECT_EQ(obj->Master()->Creator(), reader.Creator("Node"));
    } else {
      EXPECT_EQ(obj->Creator(), reader.Creator("Node"));
    }
  }
  EXPECT_EQ(tags, 2);
}

TEST_F(DrawingFileTest, UnknownCreatorNameAsksForAMapFile) {
  Form writer(NodesWithTags);
  Draw(writer);
  const std::string path = Path("renamed.pwd");
  writer.module->SaveToFile(path);

  // The reader has Knot where the file has Node, so the file's own section cannot place Node.
  Form reader([](Form& F) {
    F.Filler();
    F.Points("Knot")->SetSlaveObject(F.Points("Tag"));
  });
  // Counters set beforehand make any reset by the failed load show in the snapshot.
  reader.module->Counters() = {4, 4};
  const DocumentState before(*reader.module);

  ScriptedDialogs dialogs;
  dialogs.MessageAnswer = mrCancel;
  // Cancel at the question leaves the drawing as it was and asks for no file.
  reader.module->LoadFromFile(path);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "wrong file version - load map file?");
  EXPECT_EQ(dialogs.Messages[0].Type, mtError);
  EXPECT_EQ(dialogs.Messages[0].Buttons, (TMsgDlgButtons{mbYes, mbCancel}));
  EXPECT_TRUE(dialogs.FileRequests.empty());
  EXPECT_EQ(DocumentState(*reader.module), before);
  EXPECT_EQ(CurrentMapper, nullptr);

  // Yes, and a map file that names the new IDs: the drawing loads through it.
  const std::string mapFile = Path("renamed.map");
  // The map rows send stored Node 2 to 3, Knot's index here behind the filler, and Tag 3 to 4.
  std::ofstream(mapFile) << "map*******************from**to******************************\r\n\r\n"
                         << "                Node    2    3\r\n"
                         << "                 Tag    3    4\r\n";
  dialogs.MessageAnswer = mrYes;
  dialogs.FileAnswer = mapFile;
  reader.module->LoadFromFile(path);
  ASSERT_EQ(dialogs.FileRequests.size(), 1u);
  EXPECT_EQ(dialogs.FileRequests[0].Title, "Load Map File");
  ASSERT_EQ(reader.module->GetObjectCount(), 5);
  EXPECT_EQ(reader.Object(0)->Creator(), reader.Creator("Knot"));
  // The mapper set up for this load is gone once the load returns.
  EXPECT_EQ(CurrentMapper, nullptr);
}

TEST_F(DrawingFileTest, CheckFileVersionAbortChangesNothing) {
  Form writer(NodesWithTags);
  Draw(writer);
  const std::string path = Path("abort.pwd");
  writer.module->SaveToFile(path);

  Form reader(NodesWithTags);
  Draw(reader);
  reader.module->Counters()[0] = 77;
  const DocumentState before(*reader.module);
  SmallInt seenVersion = 0;
  bool fileStreamCalled = false;
  // The handler records the header version and aborts. The load stops there, so OnFileStream never
  // runs and the drawing stays as it was.
  reader.module->OnCheckFileVersion = [&](const TpwFileHeader& Header, bool& Abort) {
    seenVersion = Header.FileVersion;
    Abort = true;
  };
  reader.module->OnFileStream = [&](TStream&, bool) { fileStreamCalled = true; };
  reader.module->LoadFromFile(path);
  EXPECT_EQ(seenVersion, -0x4201);
  EXPECT_FALSE(fileStreamCalled);
  EXPECT_EQ(DocumentState(*reader.module), before);
}

TEST_F(DrawingFileTest, MissingFileIsOfferedToBeFound) {
  Form writer(NodesWithTags);
  Draw(writer);
  const std::string real = Path("found.pwd");
  writer.module->SaveToFile(real);
  const std::string missing = Path("missing.pwd");

  ScriptedDialogs dialogs;
  Form reader(NodesWithTags);
  // The file dialog opens titled with the missing path. When it is cancelled, the load returns
  // false and the module stays empty; answered with the real path, it loads that file and returns
  // true.
  EXPECT_FALSE(reader.module->LoadFromFile(missing));  // cancelled
  ASSERT_EQ(dialogs.FileRequests.size(), 1u);
  EXPECT_EQ(dialogs.FileRequests[0].Title, "File " + missing + " not found");
  EXPECT_EQ(reader.module->GetObjectCount(), 0);

  dialogs.FileAnswer = real;
  EXPECT_TRUE(reader.module->LoadFromFile(missing));
  EXPECT_EQ(reader.module->GetObjectCount(), 5);
}

// Every prefix of a good file, and files damaged where a reader trusts a number: the open
// drawing stays exactly as it was, the file's own map is tried at most once, and only a broken
// header or section reaches the caller, as a read error.
TEST_F(DrawingFileTest, DamagedFilesLeaveTheOpenDrawingAsItWas) {
  Form writer(NodesWithTags);
  Draw(writer);
  writer.module->Layer()->SetName("Pipes");
  const Bytes good = Saved(*writer.module, "good.pwd");
  // The body starts after the 8-byte header, the 4-byte section length and the section, whose
  // length is read from bytes 8 and 9. For this form's Node and Tag section, that is 12 + 23 = 35.
  const std::size_t body = 12 + good[8] + (good[9] << 8);
  // The counters are a 16-bit count followed by 2 bytes each, and the layer name's 4-byte length
  // follows them.
  const std::size_t nameAt = body + 2 + 2 * (good[body] + (good[body + 1] << 8));

  Form reader(NodesWithTags);
  Draw(reader);
  reader.module->Counters()[0] = 77;
  const DocumentState before(*reader.module);

  struct Case {
    std::string what;
    Bytes file;
  };
  std::vector<Case> cases;
  for (std::size_t length = 0; length < good.size(); ++length)
    cases.push_back({"cut at " + std::to_string(length), Bytes(good.begin(), good.begin() + length)});
  auto patched = [&](const char* What, std::size_t At, Bytes With) {
    Bytes file = good;
    std::copy(With.begin(), With.end(), file.begin() + static_cast<std::ptrdiff_t>(At));
    cases.push_back({What, file});
  };
  patched("section beyond the file", 8, {0xF0, 0xFF, 0xFF, 0x7F});
  patched("negative section length", 8, {0xFF, 0xFF, 0xFF, 0xFF});
  patched("counter count beyond the file", body, {0xFF, 0xFF});
  patched("negative layer name length", nameAt, {0xFE, 0xFF, 0xFF, 0xFF});
  patched("layer name beyond the file", nameAt, {0x00, 0x00, 0x00, 0x40});
  // At nameAt come the 4-byte length and the six bytes of Pipes with its zero, so the first
  // record's tool ID sits at nameAt + 10. The value 1 is the module's component index.
  patched("first tool ID names the data module", nameAt + 4 + 6, {1, 0});
  patched("end marker missing", good.size() - 2, {2, 0});

  ScriptedDialogs dialogs;
  dialogs.MessageAnswer = mrCancel;
  const std::string path = Path("damaged.pwd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.file);
    dialogs.Messages.clear();
    // A file shorter than the body start, the empty prefix included, or one with a patched section
    // fails in the container and throws. Anything damaged later fails in the body and shows only
    // in the false return.
    const bool containerBroken = c.file.size() < body || c.what.find("section") != std::string::npos;
    if (containerBroken) {
      EXPECT_THROW(reader.module->LoadFromFile(path), EReadError);
      EXPECT_TRUE(dialogs.Messages.empty());
    } else {
      EXPECT_FALSE(reader.module->LoadFromFile(path)) << "the caller learns that the drawing stayed";
      EXPECT_EQ(dialogs.Messages.size(), 1u);  // the section's map once, then the question
    }
    EXPECT_EQ(CurrentMapper, nullptr);
    EXPECT_EQ(DocumentState(*reader.module), before);
  }
}

// Numbers beyond 16 bits: the file names the wide format, reads back to the same bytes with
// every tag on its node, and any cut or a counter count beyond the file leaves the open drawing.
TEST_F(DrawingFileTest, WideNumbersRoundTripAndDamagedWideFilesLeaveTheOpenDrawingAsItWas) {
  Form writer(NodesWithTags);
  // Four counters of 0x10000 make every number Draw gives exceed 16 bits, so the save uses the
  // wide format.
  writer.module->Counters().assign(4, 0x10000);
  Draw(writer);
  const Bytes good = Saved(*writer.module, "wide.pwd");
  // The first header word names the wide format, and the word where the counter count stood holds
  // WideCountersMark.
  EXPECT_EQ(good[0] | (good[1] << 8), 0x10000 - WideNumbersFileFormat);
  const std::size_t body = 12 + good[8] + (good[9] << 8);
  EXPECT_EQ(good[body] | (good[body + 1] << 8), WideCountersMark);

  Form copy(NodesWithTags);
  // Path yields the same file name as the save above, so the copy loads the file just written.
  ASSERT_TRUE(copy.module->LoadFromFile(Path("wide.pwd")));
  EXPECT_EQ(Saved(*copy.module, "again.pwd"), good);
  Integer tagged = 0;
  copy.module->ForEachObject(nullptr, [&](TpwObject* Obj, void*) {
    if (!Obj->HasFlag(ofSlave)) return;
    EXPECT_NE(Obj->Master(), nullptr);
    EXPECT_GT(Obj->ID(), 0xFFFFu);
    EXPECT_EQ(Obj->Master()->ID() + 1, Obj->ID()) << "a tag is numbered right after its node";
    ++tagged;
  });
  EXPECT_EQ(tagged, 2);

  Form reader(NodesWithTags);
  Draw(reader);
  const DocumentState before(*reader.module);
  std::vector<std::pair<std::string, Bytes>> cases;
  // Cuts start at the body, since shorter files fail in the container and throw, which this loop
  // does not expect.
  for (std::size_t length = body; length < good.size(); ++length)
    cases.push_back({"cut at " + std::to_string(length), Bytes(good.begin(), good.begin() + length)});
  Bytes huge = good;
  // The four bytes after the mark form the count 0x7FFFFFFF, far more counters than the file
  // holds.
  huge[body + 2] = huge[body + 3] = huge[body + 4] = 0xFF;
  huge[body + 5] = 0x7F;
  cases.push_back({"counter count beyond the file", huge});
  ScriptedDialogs dialogs;
  dialogs.MessageAnswer = mrCancel;
  const std::string path = Path("damaged_wide.pwd");
  for (const auto& [what, file] : cases) {
    SCOPED_TRACE(what);
    WriteFile(path, file);
    EXPECT_FALSE(reader.module->LoadFromFile(path));
    EXPECT_EQ(DocumentState(*reader.module), before);
  }
}

// --- The undo backup --------------------------------------------------------------------------------

class BackupTest : public DrawingFileTest {
protected:
  BackupTest() : form(NodesWithTags) {
    // Each backup event records its mode and the stream size at that moment, or -1 when there is
    // no stream, so tests see the previous backup before it is replaced.
    form.module->OnBackup = [this](TObject*, TBackupMode Mode) {
      events.push_back("backup " + std::to_string(Mode));
      sizeAtEvent.push_back(form.module->BackupStream() ? form.module->BackupStream()->Size() : -1);
    };
    form.module->OnDeleteObjects = [this](TObject*) { events.push_back("delete"); };
  }
  Form form;
  std::vector<std::string> events;
  std::vector<Int64> sizeAtEvent;
};

TEST_F(BackupTest, DeleteBacksUpTheWholeDocumentBeforeOnDeleteObjects) {
  auto* node = dynamic_cast<TCustomPoints*>(form.Creator("Node"));
  node->SetSlaveObject(nullptr);
  TpwObject* a = node->CreateObjectAt({10, 10});
  TpwObject* b = node->CreateObjectAt({50, 60});
  form.module->SetUndoFunction(TUndo{unDelete});
  form.module->SelectObject(a);
  form.module->SelectObject(b);
  form.module->DeleteSelected();
  // Mode 3 is bmDelete, as LastBackupMode confirms, and the backup comes before OnDeleteObjects.
  EXPECT_EQ(events, (std::vector<std::string>{"backup 3", "delete"}));
  EXPECT_EQ(form.module->LastBackupMode(), bmDelete);
  EXPECT_EQ(form.module->GetObjectCount(), 0);

  // The backup is a document body: another module reads both objects back, undeleted.
  Form restored(NodesWithTags);
  TMemoryStream* backup = form.module->BackupStream();
  backup->SetPosition(0);
  // The backup is rewound and then read like a document body through LoadFromStream.
  restored.module->LoadFromStream(*backup);
  ASSERT_EQ(restored.module->GetObjectCount(), 2);
  for (Integer i = 0; i < 2; ++i) {
    EXPECT_FALSE(restored.Object(i)->HasFlag(ofDeleted | ofSelected));
    EXPECT_TRUE(restored.Object(i)->HasFlag(ofVisible));
  }
}

// A deletion whose backup fails leaves its objects flagged in the document; a file saved then
// holds only the objects that stay, while a backup still holds all of them.
TEST_F(BackupTest, ObjectsLeftFlaggedByAFailedDeletionAreNotSavedInAFile) {
  auto* node = dynamic_cast<TCustomPoints*>(form.Creator("Node"));
  node->SetSlaveObject(nullptr);
  node->CreateObjectAt({10, 10});
  TpwObject* doomed = node->CreateObjectAt({50, 60});
  form.module->SetUndoFunction(TUndo{unDelete});
  form.module->SelectObject(doomed);
  // A throwing OnBackup makes DeleteSelected throw after the object was flagged ofDeleted, leaving
  // it in the layer.
  form.module->OnBackup = [](TObject*, TBackupMode) { throw EReadError(); };
  EXPECT_THROW(form.module->DeleteSelected(), EReadError);
  ASSERT_TRUE(doomed->HasFlag(ofDeleted));
  form.module->OnBackup = nullptr;

  // The saved file leaves the flagged object out, so the reader gets only the node at x 10.
  Saved(*form.module, "failed_delete.pwd");
  Form reader(NodesWithTags);
  reader.module->LoadFromFile(paths.back());
  ASSERT_EQ(reader.module->GetObjectCount(), 1);
  EXPECT_EQ(reader.Object(0)->GetX(), 10);

  // A backup taken now still writes both objects.
  form.module->Backup(bmDelete);
  Form restored(NodesWithTags);
  form.module->BackupStream()->SetPosition(0);
  restored.module->LoadFromStream(*form.module->BackupStream());
  EXPECT_EQ(restored.module->GetObjectCount(), 2) << "the backup keeps what an undo brings back";
}

TEST_F(BackupTest, NoUndoFunctionTakesNoBackup) {
  TpwObject* a = dynamic_cast<TCustomPoints*>(form.Creator("Node"))->CreateObjectAt({10, 10});
  form.module->SelectObject(a);
  form.module->DeleteSelected();
  // Without an undo set, DeleteSelected fires only OnDeleteObjects, and no stream is created.
  EXPECT_EQ(events, std::vector<std::string>{"delete"});
  EXPECT_EQ(form.module->BackupStream(), nullptr);
}

TEST_F(BackupTest, MoveBackupHoldsTheSelectedRecordsAndTheChangedRect) {
  auto* node = dynamic_cast<TCustomPoints*>(form.Creator("Node"));
  node->SetSlaveObject(nullptr);
  TpwObject* a = node->CreateObjectAt({10, 10});
  TpwObject* b = node->CreateObjectAt({50, 60});
  form.module->SetUndoFunction(TUndo{unMove});
  form.module->SelectObject(a);
  form.module->SelectObject(b);
  form.module->ChangedRect() = TRect{-1, 2, 300, 0x01020304};
  form.module->Backup(bmMove);

  const Bytes& bytes = form.module->BackupStream()->Bytes();
  // Each of the two selected objects takes 16 bytes, starting with its tool ID and number as
  // 16-bit words, and 16 bytes of rectangle close the backup.
  ASSERT_EQ(bytes.size(), 2u * 16 + 16);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{2, 0, 1, 0}));  // tool ID, number
  EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 20), (Bytes{2, 0, 2, 0}));
  // The rectangle's four Integers are little-endian: -1 gives FF FF FF FF, 300 = 0x12C gives 44 1
  // 0 0, and 0x01020304 gives 4 3 2 1.
  EXPECT_EQ(Bytes(bytes.end() - 16, bytes.end()),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 44, 1, 0, 0, 4, 3, 2, 1}));

  // The rectangle closes move backups only.
  form.module->Backup(bmCreate);
  const Int64 size = form.module->BackupStream()->Size();
  form.module->AppendChangedRect();
  EXPECT_EQ(form.module->BackupStream()->Size(), size);
}

TEST_F(BackupTest, BackupStreamLivesWhileSomeUndoFunctionIsWanted) {
  form.module->SetUndoFunction(TUndo{unMove});
  EXPECT_NE(form.module->BackupStream(), nullptr);
  form.module->SetUndoFunction(TUndo{});
  EXPECT_EQ(form.module->BackupStream(), nullptr);

  // In the form designer the set is only a property.
  form.module->SetDesigning(true);
  form.module->SetUndoFunction(TUndo{unDelete});
  EXPECT_EQ(form.module->BackupStream(), nullptr);
}

TEST_F(BackupTest, BackupOfAnEmptyDocumentEmptiesTheStream) {
  TpwObject* a = dynamic_cast<TCustomPoints*>(form.Creator("Node"))->CreateObjectAt({10, 10});
  form.module->SetUndoFunction(TUndo{unCreate, unDelete});
  form.module->Backup(bmCreate);
  const Int64 full = form.module->BackupStream()->Size();
  ASSERT_GT(full, 0);
  form.module->SelectObject(a);
  form.module->DeleteSelected();  // a delete backup of the same document
  form.module->Backup(bmDelete);  // now the document is empty
  // DeleteSelected gives a delete backup and then the delete event, and the explicit bmDelete
  // backup follows. The sizes seen are 0 before the first create backup, then that backup's size
  // twice, since the delete backup held the same one object.
  EXPECT_EQ(events, (std::vector<std::string>{"backup 2", "backup 3", "delete", "backup 3"}));
  // The application sees each previous backup before it is replaced.
  EXPECT_EQ(sizeAtEvent, (std::vector<Int64>{0, full, full}));
  // The last backup, taken of an empty document, leaves the stream at size 0.
  EXPECT_EQ(form.module->BackupStream()->Size(), 0);
}

TEST_F(BackupTest, AFailedLoadOfABackupKeepsTheFileHeaderInForce) {
  auto* node = dynamic_cast<TCustomPoints*>(form.Creator("Node"));
  node->CreateObjectAt({10, 10});
  form.module->SetUndoFunction(TUndo{unCreate});
  form.module->Backup(bmCreate);
  TMemoryStream* backup = form.module->BackupStream();
  // A body cut short in its last record: the load fails and looks for the file's own section.
  backup->SetSize(backup->Size() - 3);
  backup->SetPosition(0);
  // CurrentFileHeader is a global; after the failed load, its four fields must be as they were
  // before it.
  const TpwFileHeader header = CurrentFileHeader;
  ScriptedDialogs dialogs;
  dialogs.MessageAnswer = mrCancel;
  Form restored(NodesWithTags);
  restored.module->LoadFromStream(*backup);
  EXPECT_EQ(restored.module->GetObjectCount(), 0);
  EXPECT_EQ(CurrentFileHeader.FileVersion, header.FileVersion);
  EXPECT_EQ(CurrentFileHeader.AppID, header.AppID);
  EXPECT_EQ(CurrentFileHeader.AppVersion, header.AppVersion);
  EXPECT_EQ(CurrentFileHeader.FormatTag, header.FormatTag);
}

TEST_F(BackupTest, ActivatingACreatorBacksUpForCreation) {
  TpwCreator* node = form.Creator("Node");
  dynamic_cast<TCustomPoints*>(node)->CreateObjectAt({10, 10});
  form.module->SetUndoFunction(TUndo{unCreate});
  // Activating the creator with unCreate in the set takes a create backup, mode 2. The stream then
  // equals what SaveToStream writes for the module.
  node->Activate(nullptr);
  EXPECT_EQ(events, std::vector<std::string>{"backup 2"});
  EXPECT_EQ(form.module->BackupStream()->Bytes(), Body(*form.module));
}

}  // namespace
