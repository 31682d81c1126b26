#include "apps/pipes/epanet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/pipes/ductor_form.h"
#include "apps/pipes/pipe_object.h"
#include "platform/ui/input.h"
#include "platform/ui/scripted_dialogs.h"

namespace {

// What the EPANET engine read from a file: its counts, and length and diameter per pipe.
struct EngineView {
  std::map<std::string, Integer> Counts;
  std::map<std::string, std::pair<double, double>> Pipes;  // by ID
  std::vector<std::string> Ends;                          // "ID NODE1 NODE2"
  bool Solved = false;
  std::string Output;
};

bool EngineAvailable() {
  return std::system("node --version >/dev/null 2>&1") == 0 &&
         std::system(("test -d " + std::string(EPANET_CHECK_DIR) + "/node_modules/epanet-js").c_str()) == 0;
}

// CI sets CI=true; there the engine is part of what is tested, and its absence is a failure.
bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

constexpr const char* EngineMissing =
    "the EPANET engine is missing: it needs Node.js and epanet-js (run scripts/bootstrap.sh, or "
    "`cd tests/epanet && npm ci` with Node.js installed)";

EngineView ReadWithEngine(const std::string& Path, bool Solve, const char* Option = "--solve") {
  EngineView view;
  const std::string command = "cd " + std::string(EPANET_CHECK_DIR) + " && node check.mjs " + Path +
                              (Solve ? std::string(" ") + Option : std::string()) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  char line[512];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    view.Output += line;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "pipe") {
      std::string id, n1, n2;
      double length = 0, diameter = 0;
      words >> id >> n1 >> n2 >> length >> diameter;
      view.Pipes[id] = {length, diameter};
      view.Ends.push_back(id + " " + n1 + " " + n2);
    } else if (word == "solved") {
      view.Solved = true;
    } else {
      Integer n = 0;
      words >> n;
      view.Counts[word] = n;
    }
  }
  if (pipe != nullptr) pclose(pipe);
  return view;
}

// Ends a test that needs the engine: skipped where it is not installed, failed under CI.
#define REQUIRE_ENGINE()                                       \
  do {                                                         \
    if (!EngineAvailable()) {                                  \
      if (UnderCi()) FAIL() << EngineMissing;                  \
      GTEST_SKIP() << EngineMissing;                           \
    }                                                          \
  } while (false)

class EpanetTest : public testing::Test {
protected:
  EpanetTest() {
    form = std::make_unique<TForm2>(nullptr);
    form->AfterConstruction();
    form->Show();
    ProcessMessages();
  }
  ~EpanetTest() override {
    form->BeforeDestruction();
    form.reset();
  }
  void Click(TPoint p, TInjectedButton Button = TInjectedButton::Left) {
    HWND box = form->pwDrawbox1->Handle();
    InjectMouseMove(box, p);
    ProcessMessages();
    InjectMousePress(box, Button, p);
    InjectMouseRelease(box, Button, p);
    ProcessMessages();
  }
  void DrawChain(std::initializer_list<TPoint> Points) {
    InjectClick(*form->PipesBtn);
    for (TPoint p : Points) Click(p);
    Click({5, 5}, TInjectedButton::Right);
    Click({5, 5}, TInjectedButton::Right);
  }
  std::vector<TPipeObj*> Pipes() {
    std::vector<TPipeObj*> found;
    form->DataMod->SetModuleState(form->DataMod->ModuleState() | msAllLayers);
    form->DataMod->ForEachObject(nullptr, [&](TpwObject* o, void*) {
      if (auto* p = dynamic_cast<TPipeObj*>(o)) found.push_back(p);
    });
    return found;
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<TForm2> form;
};

// A network drawn with the mouse goes to EPANET whole: the engine reads the same junctions and
// pipes, lengths and diameters, and solves it once a reservoir feeds it.
TEST_F(EpanetTest, ADrawnNetworkIsReadAndSolvedByTheEngine) {
  DrawChain({{100, 100}, {300, 100}, {300, 250}});
  InjectClick(*form->PipesBtn);
  InjectTyping(*form->DNCombo, "150");
  InjectTyping(*form->MaterialCombo, "GG");
  Click({300, 250});
  Click({120, 260});
  Click({5, 5}, TInjectedButton::Right);
  Click({5, 5}, TInjectedButton::Right);
  const auto pipes = Pipes();
  ASSERT_EQ(pipes.size(), 3u);

  const std::string path = testing::TempDir() + "ductor_network.inp";
  dialogs.FileAnswer = path;
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"File", "Export EPANET..."}));
  ProcessMessages();
  ASSERT_FALSE(dialogs.Messages.empty());
  EXPECT_EQ(dialogs.Messages.back().Text, "Exported 4 junctions and 3 pipes.");

  REQUIRE_ENGINE();
  const EngineView view = ReadWithEngine(path, true);
  EXPECT_EQ(view.Counts.at("junctions"), 4) << view.Output;
  EXPECT_EQ(view.Counts.at("pipes"), 3);
  for (TPipeObj* pipe : pipes) {
    const std::string id = std::to_string(pipe->ID());
    ASSERT_TRUE(view.Pipes.contains(id)) << id;
    EXPECT_NEAR(view.Pipes.at(id).first, pipe->PipeLength(), 0.01) << id;
    EXPECT_NEAR(view.Pipes.at(id).second, pipe->DN(), 1e-9) << id;
  }
  EXPECT_EQ(view.Ends[0], "1 " + std::to_string(pipes[0]->Master()->ID()) + " " +
                              std::to_string(pipes[0]->EndMaster()->ID()));
  EXPECT_TRUE(view.Solved) << view.Output;
  std::remove(path.c_str());
}

// What EPANET cannot take is left out and said, never written half.
TEST_F(EpanetTest, PipesWithoutTwoNodesAndUnknownMaterialsAreReported) {
  InjectClick(*form->PipesBtn);
  InjectTyping(*form->MaterialCombo, "Clay");
  Click({100, 100});
  Click({300, 100});
  Click({300, 100});  // a pipe from a node to itself
  Click({5, 5}, TInjectedButton::Right);
  Click({5, 5}, TInjectedButton::Right);
  const auto pipes = Pipes();
  ASSERT_EQ(pipes.size(), 2u);
  std::ostringstream text;
  const TEpanetExport result = WriteEpanet(*form->DataMod, form->Node, false, text);
  EXPECT_EQ(result.Junctions, 2);
  EXPECT_EQ(result.Pipes, 1);
  EXPECT_EQ(result.Warnings,
            (std::vector<std::string>{"pipe 1: material \"Clay\" is not known, roughness 130 is used",
                                      "pipe 2 starts and ends at node 2 and is left out"}));
  EXPECT_NE(text.str().find(" 1\t1\t2\t"), std::string::npos);
  EXPECT_NE(text.str().find("\t100\t130\t0\tOpen\n"), std::string::npos) << "DN 100, the default roughness";
  EXPECT_EQ(text.str().find(" 2\t2\t2\t"), std::string::npos);
  bool known = false;
  EXPECT_EQ(Roughness("GGG", known), 140);
  EXPECT_TRUE(known);
}

// A network the engine built and saved itself comes into the drawing and goes back out whole.
TEST_F(EpanetTest, ANetworkTheEngineSavedImportsAndExportsAgain) {
  REQUIRE_ENGINE();
  const std::string built = testing::TempDir() + "engine_built.inp";
  ASSERT_NE(ReadWithEngine("--build", true, built.c_str()).Output.find("built"), std::string::npos);
  dialogs.FileAnswer = built;
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"File", "Import EPANET..."}));
  ProcessMessages();
  ASSERT_FALSE(dialogs.Messages.empty());
  EXPECT_EQ(dialogs.Messages.back().Text, "Imported 4 junctions, 1 reservoir and 5 links.");
  const auto pipes = Pipes();
  ASSERT_EQ(pipes.size(), 5u);
  std::vector<std::string> looks;
  for (TPipeObj* pipe : pipes) looks.push_back(pipe->Material() + " " + std::to_string(pipe->DN()));
  EXPECT_EQ(looks, (std::vector<std::string>{"GGG 200", "St 150", "PVC 100", "GG 100", "GGG 80"}))
      << "diameters and the materials of the nearest roughness";
  EXPECT_EQ(pipes[0]->Master()->Creator(), form->Source) << "the reservoir is a source";
  EXPECT_LT(form->pwDrawbox1->ScaleSetting()->Rcp_Scale(), 5000) << "fitted into the window";

  const std::string again = testing::TempDir() + "ductor_again.inp";
  dialogs.FileAnswer = again;
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"File", "Export EPANET..."}));
  ProcessMessages();
  const EngineView original = ReadWithEngine(built, false);
  const EngineView view = ReadWithEngine(again, true);
  EXPECT_EQ(view.Counts.at("junctions"), 4) << view.Output;
  EXPECT_EQ(view.Counts.at("reservoirs"), 1);
  EXPECT_EQ(view.Ends, (std::vector<std::string>{"1 R1 J1", "2 J1 J2", "3 J2 J3", "4 J3 J4", "5 J4 J1"}))
      << "the topology, under the nodes' own IDs";
  const std::vector<std::string> names{"P1", "P2", "P3", "P4", "P5"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& was = original.Pipes.at(names[i]);
    const auto& is = view.Pipes.at(std::to_string(i + 1));
    EXPECT_NEAR(is.first, was.first, 0.01) << names[i];
    EXPECT_NEAR(is.second, was.second, 1e-9) << names[i];
  }
  EXPECT_TRUE(view.Solved);
  std::remove(built.c_str());
  std::remove(again.c_str());
}

// EPANET reads each node and pipe name once. Imported nodes keep the IDs of their file (their
// labels show them); drawn ones are written under their numbers, which go on past 65,535.
TEST_F(EpanetTest, EveryNodeAndPipeIsWrittenOnceUnderItsOwnName) {
  auto exported = [&](const std::string& Path) {
    dialogs.FileAnswer = Path;
    dialogs.Messages.clear();
    EXPECT_TRUE(InjectMenuChoice(form->Handle(), {"File", "Export EPANET..."}));
    ProcessMessages();
    std::ifstream in(Path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  auto section = [](const std::string& Text, const std::string& Name) {
    std::vector<std::string> firstWords;
    std::istringstream lines(Text.substr(Text.find(Name) + Name.size()));
    std::string line;
    while (std::getline(lines, line) && !line.empty())
      if (line[0] != ';') firstWords.push_back(line.substr(1, line.find('\t') - 1));
    return firstWords;
  };

  const std::string input = testing::TempDir() + "named.inp";
  {
    std::ofstream out(input);
    out << "[JUNCTIONS]\nA7 0 0\nB9 0 0\n[RESERVOIRS]\nTop 50\n[PIPES]\nP1 Top A7 100 100 130\nP2 A7 B9 100 100 130\n"
           "[COORDINATES]\nA7 0 0\nB9 100 0\nTop -100 0\n";
  }
  dialogs.FileAnswer = input;
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"File", "Import EPANET..."}));
  ProcessMessages();
  const std::string path = testing::TempDir() + "named_out.inp";
  std::string text = exported(path);
  EXPECT_EQ(section(text, "[JUNCTIONS]\n"), (std::vector<std::string>{"A7", "B9"}));
  EXPECT_EQ(section(text, "[RESERVOIRS]\n"), (std::vector<std::string>{"Top"}));

  // Drawn nodes 1 and 2, then numbers past 16 bits: 65535, 65536 and 65537, each its own.
  auto setNodeCounter = [&](LongWord Value) {
    TCounters& counters = form->DataMod->Counters();
    const std::size_t index = form->Node->Generator()->Counter();
    counters.resize(std::max(counters.size(), index + 1));
    counters[index] = Value;
  };
  form->DataMod->Clear();
  setNodeCounter(0);
  DrawChain({{100, 100}, {200, 100}});
  setNodeCounter(65534);
  DrawChain({{200, 100}, {200, 200}, {300, 200}, {300, 300}});
  text = exported(path);
  const std::vector<std::string> junctions = section(text, "[JUNCTIONS]\n");
  EXPECT_EQ(junctions, (std::vector<std::string>{"1", "2", "65535", "65536", "65537"})) << text;
  for (const auto& message : dialogs.Messages)
    EXPECT_EQ(message.Text.find("shares its name"), std::string::npos) << message.Text;
  REQUIRE_ENGINE();
  const EngineView view = ReadWithEngine(path, true);
  EXPECT_EQ(view.Counts.at("junctions"), 5) << view.Output;
  EXPECT_TRUE(view.Solved) << view.Output;
  std::remove(input.c_str());
  std::remove(path.c_str());
}

// Sources came after the original form's creators; a drawing of nodes and pipes has the original
// form's component map, and one with sources names their creator too and opens again.
TEST_F(EpanetTest, TheSourceCreatorIsNamedInDrawingFilesOnlyWhenTheyHoldSources) {
  const std::string path = testing::TempDir() + "sources.rhr";
  auto savedMap = [&] {
    dialogs.FileAnswer = path;
    EXPECT_TRUE(InjectMenuChoice(form->Handle(), {"File", "save"}));
    ProcessMessages();
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto int32 = [&](std::size_t At) {
      std::uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(At + static_cast<std::size_t>(i)));
      return static_cast<std::int32_t>(v);
    };
    std::vector<std::string> names;
    const std::size_t end = 12 + static_cast<std::size_t>(int32(8));
    for (std::size_t at = 12; at < end;) {
      const auto length = static_cast<std::size_t>(int32(at));
      names.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
      at += 4 + length + 4;
    }
    return names;
  };
  auto count = [&](TpwCreator* Creator) {
    Integer n = 0;
    form->DataMod->SetModuleState(form->DataMod->ModuleState() | msAllLayers);
    form->DataMod->ForEachObject(nullptr, [&](TpwObject* o, void*) { n += o->Creator() == Creator ? 1 : 0; });
    return n;
  };

  DrawChain({{100, 100}, {300, 100}});
  EXPECT_EQ(savedMap(), (std::vector<std::string>{"Pipe", "Node", "NodeLab", "PipeTxt"}));

  const std::string input = testing::TempDir() + "fed.inp";
  {
    std::ofstream out(input);
    out << "[JUNCTIONS]\nJ1 0 0\n[TANKS]\nT1 50 0 1 2 10 0\n[PIPES]\nP1 T1 J1 100 100 130\n"
           "[COORDINATES]\nJ1 0 0\nT1 100 0\n";
  }
  dialogs.MessageAnswer = mrNo;  // the drawn chain need not be saved
  dialogs.FileAnswer = input;
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"File", "Import EPANET..."}));
  ProcessMessages();
  ASSERT_EQ(count(form->Source), 1);
  EXPECT_EQ(savedMap(), (std::vector<std::string>{"Pipe", "Node", "NodeLab", "PipeTxt", "Source"}));

  form->DataMod->Clear();
  dialogs.FileAnswer = path;
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"File", "open"}));
  ProcessMessages();
  EXPECT_EQ(count(form->Source), 1) << "the tank came back";
  EXPECT_EQ(count(form->Node), 1);
  EXPECT_EQ(Pipes().size(), 1u);
  std::remove(input.c_str());
  std::remove(path.c_str());
}

// A file that is not a network EPANET would read says where, and the drawing stays.
TEST_F(EpanetTest, DamagedFilesSayWhereAndLeaveTheDrawing) {
  DrawChain({{100, 100}, {300, 100}});
  auto body = [&] {
    TMemoryStream s;
    form->DataMod->SaveToStream(s);
    return s.Bytes();
  };
  const std::vector<Byte> drawing = body();
  const std::string path = testing::TempDir() + "damaged.inp";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases{
      {"[PIPES]\n P1 A B 10 100 130\n", "line 2: link P1 names node A, which is not defined"},
      {"[JUNCTIONS]\n J1\n J1\n", "line 3: node J1 is defined twice"},
      {"[PIPES]\n P1 J1\n", "line 2: a link needs an ID and two nodes"},
      {"[JUNCTIONS]\nJ1\nJ2\n[PIPES]\nP1 J1 J2 ten 100 130\n", "line 5: the length \"ten\" is not a number"},
      {"[JUNCTIONS]\nJ1\nJ2\n[PIPES]\nP1 J1 J2 -5 100 130\n", "line 5: pipe P1 needs a length and a diameter above 0"},
      {"[JUNCTIONS]\nJ1\n[COORDINATES]\nJ9 1 2\n", "line 4: the coordinates name node J9, which is not defined"},
      {"[JUNCTIONS]\n" + std::string(40, 'J') + "\n", "line 2: the ID \"" + std::string(31, 'J') + "…\" is longer than 31 characters"},
      // 32 bytes: the message cuts before the "Ü", not inside it.
      {"[JUNCTIONS]\n" + std::string(30, 'J') + "\xC3\x9C\n", "line 2: the ID \"" + std::string(30, 'J') + "…\" is longer than 31 characters"},
      {"[JUNCTIONS]\n J1\n\"J2\t0\n", "line 3: the ID \"J2\t0\" holds a blank, a quote, a semicolon or a control character, or starts with \"[\""},
      {"[RESERVOIRS]\n\x1d 40\n", "line 2: the ID \"\x1d\" holds a blank, a quote, a semicolon or a control character, or starts with \"[\""},
      {"[JUNCTIONS]\nJ1\n[COORDINATES]\nJ1 nan 2\n", "line 4: the X coordinate \"nan\" is not a number"},
      {"[OPTIONS]\nUnits GPM\n[JUNCTIONS]\nJ1\nJ2\n[PIPES]\nP1 J1 J2 10 1e307 130\n",
       "line 7: the length or diameter of link P1 is out of range"},
      {"", "the file holds no junction, reservoir or tank"},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), "the file holds no junction, reservoir or tank"},
      {"[TITLE]\nno network\n[OPTIONS]\nUnits LPS\n", "the file holds no junction, reservoir or tank"},
  };
  for (const Case& c : cases) {
    {
      TMemoryStream file;
      file.WriteBuffer(c.text.data(), static_cast<Integer>(c.text.size()));
      file.SaveToFile(path);
    }
    dialogs.Messages.clear();
    EXPECT_FALSE(form->ImportEpanet(path)) << c.message;
    ASSERT_EQ(dialogs.Messages.size(), 1u) << c.message;
    EXPECT_EQ(dialogs.Messages[0].Text, "\"damaged.inp\" cannot be imported: " + c.message + ".");
    EXPECT_EQ(dialogs.Messages[0].Type, mtError);
    EXPECT_EQ(body(), drawing) << c.message;
  }
  std::remove(path.c_str());
}

// IDs in double quotes are read as EPANET reads them: the quotes are not part of the ID.
TEST_F(EpanetTest, QuotedIDsAreReadWithoutTheirQuotes) {
  const TEpanetNetwork network =
      ReadEpanet("[JUNCTIONS]\n \"J1\"\t0\n J2\n[PIPES]\n \"P1\" \"J1\" J2 10 100 130 ; \"comment\"\n[COORDINATES]\n\"J1\" 1 2\n");
  ASSERT_EQ(network.Nodes.size(), 2u);
  EXPECT_EQ(network.Nodes[0].ID, "J1");
  EXPECT_TRUE(network.Nodes[0].Placed);
  ASSERT_EQ(network.Links.size(), 1u);
  EXPECT_EQ(network.Links[0].ID, "P1");
  EXPECT_EQ(network.Links[0].Node1, 0);
  EXPECT_EQ(network.Links[0].Node2, 1);
}

// An import adds nodes and labels to one layer one after the other, and each node goes in front
// of all the labels. The layers end as adding each object at its place leaves them (larger
// z-orders first, the nodes in the order of the file), and the import shows its progress.
TEST_F(EpanetTest, AnImportedNetworkStandsInPaintOrderAndShowsItsProgress) {
  const std::string path = testing::TempDir() + "order.inp";
  {
    std::ofstream out(path);
    out << "[JUNCTIONS]\n";
    for (int i = 1; i <= 6; ++i) out << "J" << i << " 0 0\n";
    out << "[PIPES]\n";
    for (int i = 1; i < 6; ++i) out << "P" << i << " J" << i << " J" << i + 1 << " 10 100 120\n";
    out << "[COORDINATES]\n";
    for (int i = 1; i <= 6; ++i) out << "J" << i << " " << 10 * i << " 0\n";
  }
  // As if every step took longer than the delay.
  form->ProgressDisplay->DelayMs = 0;
  form->ProgressDisplay->PumpMs = 0;
  dialogs.FileAnswer = path;
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"File", "Import EPANET..."}));
  ProcessMessages();
  EXPECT_TRUE(form->ProgressDisplay->Shown());
  EXPECT_EQ(form->ProgressDisplay->Reached(), 1000) << "every node and link";
  EXPECT_FALSE(form->Progress->Visible()) << "gone when the import is done";

  std::vector<Integer> nodes;  // their x, which grows with their place in the file
  TLayerList* layers = form->DataMod->Layers();
  for (Integer l = 0; l < layers->Count(); ++l) {
    TpwLayer* layer = layers->Layer(l);
    for (Integer i = 0; i < layer->Count(); ++i) {
      TpwObject* obj = layer->Objects(i);
      if (i > 0) {
        EXPECT_GE(ObjectZOrder(layer->Objects(i - 1)), ObjectZOrder(obj)) << "layer " << l << " at " << i;
      }
      if (obj->Creator() == form->Node) nodes.push_back(obj->GetX());
    }
  }
  ASSERT_EQ(nodes.size(), 6u);
  EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end())) << "the nodes in the order of the file";
}

// Nodes without coordinates stand in a row below the origin. Their labels keep their size on
// the screen, so the row is wider in the world the smaller the scale; for this row a fit once
// swung between two scales for ever. It takes a few passes and settles on one scale, the same
// one whenever the drawing is fitted again, with every node inside the window.
TEST_F(EpanetTest, ARowOfNodesWithoutCoordinatesIsFittedOnceAndAlike) {
  const std::string path = testing::TempDir() + "row.inp";
  {
    const std::string text = "[JUNCTIONS]\nJ1\nJ2\nJ3\nJ4\n[TANKS]\nT1\nT2\nT3\nT4\n";
    TMemoryStream file;
    file.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
    file.SaveToFile(path);
  }
  Integer scaleChanges = 0;
  const TNotifyEvent shown = form->pwDrawbox1->OnScaleChange;
  form->pwDrawbox1->OnScaleChange = [&](TObject* Sender) {
    ++scaleChanges;
    if (shown) shown(Sender);
  };
  dialogs.FileAnswer = path;
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"File", "Import EPANET..."}));
  ProcessMessages();
  ASSERT_FALSE(dialogs.Messages.empty());
  EXPECT_EQ(dialogs.Messages.back().Text,
            "Imported 4 junctions, 4 tanks and 0 links.\n8 nodes without coordinates are placed in a row.");
  EXPECT_LE(scaleChanges, 12) << "a bounded number of fit passes";
  TScaleSetting* scale = form->pwDrawbox1->ScaleSetting();
  const double fitted = scale->Scale();

  TRect extent;
  form->DataMod->GetExtent(extent);
  TPoint corners[2] = {{extent.Left, extent.Top}, {extent.Right, extent.Bottom}};
  LPtoDP(form->pwDrawbox1->Canvas()->Handle(), corners, 2);
  const TRect client = form->pwDrawbox1->ClientRect();
  for (const TPoint& corner : corners) {
    EXPECT_GE(corner.X, client.Left - 1);
    EXPECT_LE(corner.X, client.Right + 1);
  }

  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"View", "Scales", "1/1000"}));
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"View", "Scales", "Full Screen"}));
  ProcessMessages();
  EXPECT_EQ(scale->Scale(), fitted) << "the same drawing settles on the same scale";
  form->pwDrawbox1->OnScaleChange = shown;
  std::remove(path.c_str());
}

}  // namespace

// Undoing an import brings back the drawing it replaced, and the view goes back to it.
TEST_F(EpanetTest, UndoingAnImportShowsTheDrawingItReplaced) {
  const std::string path = testing::TempDir() + "far.inp";
  {
    std::ofstream out(path);
    out << "[JUNCTIONS]\nJ1 0 0\nJ2 0 0\n[RESERVOIRS]\nR1 50\n[PIPES]\nP1 R1 J1 300 100 120\nP2 J1 J2 300 100 120\n"
           "[COORDINATES]\nR1 90000 90000\nJ1 90300 90000\nJ2 90600 90000\n";
  }
  DrawChain({{100, 100}, {300, 100}});
  ASSERT_EQ(form->DataMod->GetObjectCount(), 6) << "two nodes, a pipe and their labels";
  dialogs.FileAnswer = path;
  dialogs.MessageAnswer = mrNo;  // the chain need not be saved first
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"File", "Import EPANET..."}));
  ProcessMessages();
  ASSERT_EQ(Pipes().size(), 2u) << "the imported network";
  // The view goes further away with the middle button.
  HWND box = form->pwDrawbox1->Handle();
  for (int i = 0; i < 6; ++i) {
    InjectMouseMove(box, {450, 200});
    ProcessMessages();
    InjectMousePress(box, TInjectedButton::Middle, {450, 200});
    ProcessMessages();
    InjectMouseMove(box, {50, 200}, MK_MBUTTON);
    ProcessMessages();
    InjectMouseRelease(box, TInjectedButton::Middle, {50, 200});
    ProcessMessages();
  }
  ASSERT_TRUE(InjectMenuChoice(form->Handle(), {"Edit", "Undo"}));
  ProcessMessages();
  TRect extent, view;
  form->DataMod->GetExtent(extent);
  form->pwDrawbox1->ClientToWorld(view);
  NormalizeRect(extent);
  NormalizeRect(view);
  EXPECT_TRUE(extent.Left >= view.Left && extent.Right <= view.Right && extent.Top >= view.Top &&
              extent.Bottom <= view.Bottom)
      << "the chain drawn before the import is in view again";
  EXPECT_EQ(Pipes().size(), 1u);
}
