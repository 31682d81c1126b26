#include "apps/pipes/epanet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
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

EngineView ReadWithEngine(const std::string& Path, bool Solve) {
  EngineView view;
  const std::string command = "cd " + std::string(EPANET_CHECK_DIR) + " && node check.mjs " + Path +
                              (Solve ? " --solve" : "") + " 2>/dev/null";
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

  if (!EngineAvailable()) GTEST_SKIP() << "Node.js with epanet-js is not installed (scripts/bootstrap.sh installs it)";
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

}  // namespace
