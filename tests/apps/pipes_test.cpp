#include "apps/pipes/ductor_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/pipes/export_dialog.h"
#include "apps/pipes/pipe_object.h"
#include "document/drawing_file.h"
#include "objects/object_records.h"
#include "objects/scene.h"
#include "platform/ui/input.h"
#include "platform/ui/printers.h"
#include "platform/ui/scripted_dialogs.h"
#include "text/label_text.h"
#include "text/text_object.h"

namespace {

// The program's form, shown, with its box at 1:1000 in decimetres.
class DuctorTest : public testing::Test {
protected:
  DuctorTest() {
    form = std::make_unique<TForm2>(nullptr);
    form->AfterConstruction();
    form->Show();
    ProcessMessages();
  }
  ~DuctorTest() override {
    form->BeforeDestruction();
    form.reset();
  }
  HWND Box() const { return form->pwDrawbox1->Handle(); }
  void Move(TPoint p) {
    InjectMouseMove(Box(), p);
    ProcessMessages();
  }
  void Click(TPoint p) {
    Move(p);
    InjectMousePress(Box(), TInjectedButton::Left, p);
    InjectMouseRelease(Box(), TInjectedButton::Left, p);
    ProcessMessages();
  }
  void RightClick(TPoint p) {
    Move(p);
    InjectMousePress(Box(), TInjectedButton::Right, p);
    InjectMouseRelease(Box(), TInjectedButton::Right, p);
    ProcessMessages();
  }
  // A chain of pipes through the given client points, then back to the select tool.
  void DrawChain(std::initializer_list<TPoint> Points) {
    InjectClick(*form->PipesBtn);
    for (TPoint p : Points) Click(p);
    RightClick({5, 5});
    RightClick({5, 5});
  }
  // Selects what lies at From and drags it to To, as the select tool wants it.
  void Drag(TPoint From, TPoint To) {
    Click(From);
    InjectMousePress(Box(), TInjectedButton::Left, From);
    InjectMouseMove(Box(), {From.X + 1, From.Y + 1}, MK_LBUTTON);
    ProcessMessages();
    InjectMouseMove(Box(), To, MK_LBUTTON);
    ProcessMessages();
    InjectMouseRelease(Box(), TInjectedButton::Left, To);
    ProcessMessages();
  }
  // Ctrl and a letter, as the menu's shortcuts take it.
  void CtrlKey(Word Key) {
    InjectKey(Box(), Key, true, MK_CONTROL);
    InjectKey(Box(), Key, false, MK_CONTROL);
    ProcessMessages();
  }
  // The document body as undo and the file hold it.
  std::vector<Byte> Body() {
    TMemoryStream body;
    form->DataMod->SaveToStream(body);
    return body.Bytes();
  }
  bool Menu(std::initializer_list<std::string_view> Path) {
    const bool chosen = InjectMenuChoice(form->Handle(), Path);
    ProcessMessages();
    return chosen;
  }
  std::vector<Byte> Saved(const std::string& Path) {
    dialogs.FileAnswer = Path;
    EXPECT_TRUE(Menu({"File", "save"}));
    TMemoryStream file;
    file.LoadFromFile(Path);
    return file.Bytes();
  }
  std::vector<std::string> LabelTexts() {
    std::vector<std::string> texts;
    for (TTxtLabObj* label : All<TTxtLabObj>()) texts.push_back(label->GetText());
    return texts;
  }
  template <typename T>
  std::vector<T*> All() {
    std::vector<T*> found;
    form->DataMod->SetModuleState(form->DataMod->ModuleState() | msAllLayers);
    form->DataMod->ForEachObject(nullptr, [&](TpwObject* o, void*) {
      if (auto* t = dynamic_cast<T*>(o)) found.push_back(t);
    });
    return found;
  }

  // A fresh Ductor3 in place of the one the test has used.
  void Restart() {
    form->BeforeDestruction();
    form.reset();
    form = std::make_unique<TForm2>(nullptr);
    form->AfterConstruction();
    form->Show();
    ProcessMessages();
  }
  // The holders that outlive user actions and name an object that is not in the drawing.
  std::vector<std::string> HoldersOfGoneObjects() {
    const std::vector<TpwObject*> all = All<TpwObject>();
    const std::set<const TpwObject*> live(all.begin(), all.end());
    std::vector<std::string> holders;
    auto check = [&](const TpwObject* Obj, const std::string& Holder) {
      if (Obj != nullptr && !live.contains(Obj)) holders.push_back(Holder);
    };
    check(form->pwDrawbox1->FoundObject(), "the found object");
    const TCapList* selected = form->DataMod->SelectedList();
    for (Integer i = 0; i < selected->Count(); ++i) check(selected->Objects(i), "the selection");
    check(form->Pipe->StartObject(), "the pipe tool's start");
    check(form->Pipe->EndObject(), "the pipe tool's end");
    for (TpwObject* obj : all) {
      if (obj->HasFlag(ofSlave | ofStartAttached)) check(obj->Master(), "a master link");
      if (auto* line = dynamic_cast<TLineObj*>(obj); line != nullptr && line->HasFlag(ofEndAttached))
        check(line->EndMaster(), "a line end");
    }
    return holders;
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<TForm2> form;
};

TEST_F(DuctorTest, StartsWithThreeLayersTheSelectToolAndTheScale) {
  EXPECT_EQ(form->Caption(), "Ductor3");
  TLayerModule* module = form->DataMod;
  ASSERT_EQ(module->Layers()->Count(), 3);
  EXPECT_EQ(module->LayerName(1), "Pipes");
  EXPECT_EQ(module->LayerName(2), "Nodes");
  EXPECT_EQ(module->LayerName(3), "Text");
  EXPECT_EQ(form->Layers->Count(), 3);
  EXPECT_EQ(form->pwDrawbox1->ActiveTool(), form->MarkMove1);
  EXPECT_TRUE(form->DelBtn->Visible());
  EXPECT_FALSE(form->MaterialCombo->Visible());
  EXPECT_EQ(form->MLab->Caption(), "M 1:1000");
  EXPECT_TRUE(form->pwDrawbox1->Focused()) << "keys reach the drawing from the start";
  form->PipesBtn->Click();
  EXPECT_EQ(form->pwDrawbox1->ActiveTool(), form->Pipe);
  EXPECT_TRUE(form->MaterialCombo->Visible() && form->DNCombo->Visible());
  EXPECT_FALSE(form->DelBtn->Visible());
  form->N150001->Click();
  EXPECT_EQ(form->MLab->Caption(), "M 1:5000");
  // Choosing the scale in force changes nothing but still drops the selection.
  form->N110001->Click();
  TpwObject* node = form->Node->CreateObjectAt({100, 100});
  form->DataMod->SelectObject(node);
  form->N110001->Click();
  EXPECT_EQ(form->MLab->Caption(), "M 1:1000");
  EXPECT_EQ(form->DataMod->SelectedList()->Count(), 0);
}

// A new scale breaks the pipe labels that read alike once for all of them; asking where the
// labels are, moving the mouse over them and painting again measure nothing anew while the
// scale stays, and build no font for each label.
TEST_F(DuctorTest, PipeLabelsAreBrokenOncePerScaleNotPerLabelOrPositionAsked) {
  const std::vector<TPoint> nodes{{100, 100}, {200, 100}, {300, 100}, {400, 100}, {400, 200}, {400, 300}};
  DrawChain({nodes[0], nodes[1], nodes[2], nodes[3], nodes[4], nodes[5]});
  const auto labels = All<TTextWbrkObj>();
  ASSERT_EQ(labels.size(), nodes.size() - 1);

  const std::uint64_t before = TextsBrokenByMeasuring();
  form->N150001->Click();
  ProcessMessages();
  EXPECT_LE(TextsBrokenByMeasuring() - before, 2u) << "one text, two widths (along and across)";

  const std::uint64_t settled = TextsBrokenByMeasuring();
  const std::uint64_t fonts = DeviceFontBuilds();
  for (TTextWbrkObj* label : labels) {
    TRect bounds;
    label->GetBounds(bounds);
  }
  for (TPoint p : nodes) Move(p);
  form->pwDrawbox1->Invalidate();
  ProcessMessages();
  EXPECT_EQ(TextsBrokenByMeasuring(), settled);
  EXPECT_LT(DeviceFontBuilds() - fonts, labels.size());
}

TEST_F(DuctorTest, TypedMaterialAndDiameterGoIntoThePipesAndTheirLabels) {
  InjectClick(*form->PipesBtn);
  InjectTyping(*form->MaterialCombo, "Steel42");
  InjectTyping(*form->DNCombo, "150");
  EXPECT_EQ(form->MaterialCombo->Text(), "Steel42");
  for (TPoint p : {TPoint{100, 100}, TPoint{300, 100}, TPoint{300, 300}}) Click(p);
  RightClick({5, 5});
  const auto pipes = All<TPipeObj>();
  ASSERT_EQ(pipes.size(), 2u);
  EXPECT_EQ(pipes[0]->Material(), "Steel") << "cut to five characters";
  EXPECT_EQ(pipes[0]->DN(), 150);
  EXPECT_TRUE(pipes[0]->HasFlag(ofStartAttached) && pipes[0]->HasFlag(ofEndAttached));
  const auto texts = All<TTextWbrkObj>();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->GetText(), "Steel42 DN:150 k:1.0") << "the label shows the whole text";
  EXPECT_EQ(texts[0]->BreakWidth(), 150) << "a horizontal pipe";
  EXPECT_EQ(texts[1]->BreakWidth(), 100) << "a vertical pipe";
  // A pipe that starts and ends on one node has no length and counts as steep.
  Click({200, 200});
  Click({200, 200});
  RightClick({5, 5});
  ASSERT_EQ(All<TPipeObj>().size(), 3u);
  EXPECT_EQ(All<TPipeObj>()[2]->PipeLength(), 0.0);
  EXPECT_EQ(All<TTextWbrkObj>()[2]->BreakWidth(), 100);
  // A diameter that is no number stops the pipe's data with the platform's message.
  InjectTyping(*form->DNCombo, "DN1");
  Click({100, 250});
  Click({300, 250});
  ASSERT_FALSE(dialogs.Messages.empty());
  EXPECT_EQ(dialogs.Messages.back().Text, "'DN1' ist kein gültiger Integerwert.");
  EXPECT_EQ(All<TPipeObj>().size(), 3u) << "no half-made pipe";
  Move({200, 260});
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0) << "the chain ended with its band";
}

TEST_F(DuctorTest, TheLengthSumAddsTheStraightLengthsInMetres) {
  EXPECT_EQ(form->LengthMessage(), "Sum of the pipe lengths is       0.00 m");
  DrawChain({{100, 100}, {300, 100}});
  const auto pipes = All<TPipeObj>();
  ASSERT_EQ(pipes.size(), 1u);
  // World decimetres, measured in metres.
  const double metres = std::hypot(pipes[0]->GetX2() - pipes[0]->GetX(), pipes[0]->GetY2() - pipes[0]->GetY()) / 10.0;
  EXPECT_NEAR(pipes[0]->PipeLength(), metres, 1e-9);
  char expected[64];
  std::snprintf(expected, sizeof expected, "Sum of the pipe lengths is %10.2f m", metres);
  EXPECT_EQ(form->LengthMessage(), expected);
  form->Length1->Click();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, expected);
  EXPECT_EQ(dialogs.Messages[0].Type, mtInformation);
}

TEST_F(DuctorTest, PipeRecordsAndTheInformationDialog) {
  DrawChain({{100, 100}, {100, 300}});
  TPipeObj* pipe = All<TPipeObj>()[0];
  TMemoryStream s;
  pipe->ReadWrite(&s, smSave);
  const std::vector<Byte> bytes = s.Bytes();
  ASSERT_EQ(bytes.size(), 24u + 6 + 4);
  EXPECT_EQ(std::vector<Byte>(bytes.end() - 10, bytes.end()), (std::vector<Byte>{3, 'P', 'V', 'C', 0, 0, 100, 0, 0, 0}));
  TPipeEditor editor(nullptr);
  editor.ShowPipe(pipe);
  EXPECT_EQ(editor.IDLab->Caption(), std::to_string(pipe->ID()));
  EXPECT_EQ(editor.KN1Lab->Caption(), std::to_string(pipe->Master()->ID()));
  EXPECT_EQ(editor.KN2Lab->Caption(), std::to_string(pipe->EndMaster()->ID()));
  EXPECT_EQ(editor.DNLab->Caption(), "100");
  EXPECT_EQ(editor.MatLab->Caption(), "PVC");
  const auto texts = All<TTextWbrkObj>();
  EXPECT_LE(texts[0]->TextWidth(), 100) << "a vertical pipe wraps its label at 100";
}

// A user's session, through the mouse and the keyboard only.
TEST_F(DuctorTest, AUserDrawsInspectsMeasuresMovesHidesSavesAndOpensANetwork) {
  InjectClick(*form->PipesBtn);
  EXPECT_TRUE(form->MaterialCombo->Visible() && form->DNCombo->Visible());
  EXPECT_FALSE(form->DelBtn->Visible());
  for (TPoint p : {TPoint{100, 100}, TPoint{300, 100}, TPoint{300, 300}}) Click(p);
  RightClick({5, 5});
  RightClick({5, 5});
  EXPECT_EQ(form->pwDrawbox1->ActiveTool(), form->MarkMove1);
  EXPECT_TRUE(form->DelBtn->Visible());
  EXPECT_FALSE(form->MaterialCombo->Visible() || form->DNCombo->Visible() || form->MaterialLab->Visible());
  EXPECT_EQ(LabelTexts(), (std::vector<std::string>{"1", "2", "3"}));
  const auto pipes = All<TPipeObj>();
  const auto texts = All<TTextWbrkObj>();
  ASSERT_EQ(pipes.size(), 2u);
  ASSERT_EQ(texts.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(texts[i]->GetText(), "PVC DN:100 k:1.0");
    EXPECT_EQ(texts[i]->GetMaster(), pipes[i]);
    EXPECT_NEAR(texts[i]->GetX(), (pipes[i]->GetX() + pipes[i]->GetX2()) / 2.0, 0.5);
    EXPECT_NEAR(texts[i]->GetY(), (pipes[i]->GetY() + pipes[i]->GetY2()) / 2.0, 0.5);
  }
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0) << "no band left behind";

  // A double click on the first pipe shows what it is made of.
  std::vector<std::string> shown;
  dialogs.OnForm = [&](TForm& Form) {
    auto& editor = dynamic_cast<TPipeEditor&>(Form);
    shown = {editor.IDLab->Caption(), editor.KN1Lab->Caption(), editor.KN2Lab->Caption(), editor.DNLab->Caption(),
             editor.MatLab->Caption(), editor.Font()->Name() + " " + std::to_string(editor.Font()->Height())};
    return mrOk;
  };
  Click({200, 100});
  InjectMouseDoubleClick(Box(), TInjectedButton::Left, {200, 100});
  InjectMouseRelease(Box(), TInjectedButton::Left, {200, 100});
  ProcessMessages();
  EXPECT_EQ(dialogs.FormsShown, std::vector<std::string>{"Pipe Information"});
  EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(pipes[0]->ID()), std::to_string(pipes[0]->Master()->ID()),
                                             std::to_string(pipes[0]->EndMaster()->ID()), "100", "PVC",
                                             "MS Sans Serif 11"}))
      << "the dialog's font is MS Sans Serif with a cell height of 11";

  // The sum of both lengths, in metres, exactly as the two pipes give it.
  ASSERT_TRUE(Menu({"Calculation", "Length"}));
  char expected[64];
  std::snprintf(expected, sizeof expected, "Sum of the pipe lengths is %10.2f m",
                pipes[0]->PipeLength() + pipes[1]->PipeLength());
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, expected);
  EXPECT_EQ(dialogs.Messages[0].Type, mtInformation);
  EXPECT_NEAR(pipes[0]->PipeLength(), form->pwDrawbox1->ScaleSetting()->PixelsToWorld(200) / 10.0, 0.2)
      << "200 pixels at 1:1000, in metres";

  // Dragging the middle node brings both pipe ends and its number along.
  TpwObject* node = pipes[0]->EndMaster();
  TTxtLabObj* label = All<TTxtLabObj>()[1];
  const TPoint nodeBefore{node->GetX(), node->GetY()};
  const TPoint labelBefore{label->GetX(), label->GetY()};
  Drag({300, 100}, {340, 60});
  EXPECT_GT(node->GetX(), nodeBefore.X);
  EXPECT_EQ((TPoint{pipes[0]->GetX2(), pipes[0]->GetY2()}), (TPoint{node->GetX(), node->GetY()}));
  EXPECT_EQ((TPoint{pipes[1]->GetX(), pipes[1]->GetY()}), (TPoint{node->GetX(), node->GetY()}));
  EXPECT_EQ((TPoint{label->GetX() - labelBefore.X, label->GetY() - labelBefore.Y}),
            (TPoint{node->GetX() - nodeBefore.X, node->GetY() - nodeBefore.Y}));
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0) << "no outline left behind";

  // "Layers" hides the pipe texts and shows them again.
  ASSERT_TRUE(Menu({"View", "Layers", "Text"}));
  EXPECT_FALSE(form->DataMod->GetLayer(3)->Visible());
  EXPECT_FALSE(form->Layers->Items(2)->Checked());
  ASSERT_TRUE(Menu({"View", "Layers", "Text"}));
  EXPECT_TRUE(form->DataMod->GetLayer(3)->Visible());

  // Saved, replaced by "open" and fitted into the window. The texts measure themselves at the
  // new scale; back at the scale they were drawn at, the drawing saves to the same bytes.
  const std::string path = testing::TempDir() + "ductor_e2e.rhr";
  const std::vector<Byte> saved = Saved(path);
  ASSERT_TRUE(Menu({"View", "Scales", "1/5000"}));
  DrawChain({{50, 250}, {80, 280}});
  ASSERT_EQ(All<TPipeObj>().size(), 3u);
  dialogs.FileAnswer = path;
  dialogs.MessageAnswer = mrNo;  // the new chain is not to be kept
  ASSERT_TRUE(Menu({"File", "open"}));
  EXPECT_EQ(dialogs.Messages.back().Text, "The drawing has changed. Save the changes?");
  EXPECT_EQ(All<TPipeObj>().size(), 2u);
  const Integer fitted = form->pwDrawbox1->ScaleSetting()->Rcp_Scale();
  EXPECT_TRUE(fitted >= 500 && fitted < 5000) << fitted;
  EXPECT_EQ(form->MLab->Caption(), "M 1:" + std::to_string(fitted));
  TRect extent;
  form->DataMod->GetExtent(extent);
  TRect client;
  GetClientRect(Box(), &client);
  TScaleSetting* scale = form->pwDrawbox1->ScaleSetting();
  EXPECT_LE(scale->WorldToPixels(extent.Right - extent.Left), client.Right) << "the drawing fits the window";
  EXPECT_LE(scale->WorldToPixels(std::abs(extent.Bottom - extent.Top)), client.Bottom);
  ASSERT_TRUE(Menu({"View", "Scales", "1/1000"}));
  EXPECT_EQ(Saved(path), saved);
  std::remove(path.c_str());
}

TEST_F(DuctorTest, TheHelpButtonShowsTopic700WhichTellsHowToDraw) {
  form->HelpBtn->Click();
  ASSERT_EQ(dialogs.HelpShown.size(), 1u);
  EXPECT_EQ(dialogs.HelpShown[0], (std::pair<std::string, Integer>{"Examples.hlp", 700}));
  const std::string page = HelpTopicPage(DUCTOR3_HELP, 700);
  ASSERT_FALSE(page.empty());
  TMemoryStream html;
  html.LoadFromFile(page);
  const std::string text(html.Bytes().begin(), html.Bytes().end());
  for (const char* topic : {"Pipes", "Del", "Length", "save", "open", "right"})
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
  EXPECT_EQ(HelpTopicPage(DUCTOR3_HELP, 701), "");
}

TEST_F(DuctorTest, AFileOfAnotherApplicationOpensLikeAnyOther) {
  DrawChain({{100, 100}, {300, 100}});
  const std::string path = testing::TempDir() + "ductor_other.rhr";
  TpwApplication* app = form->pwDrawbox1->Application();
  app->SetAppID(7);
  app->SetVersionBuild(99);
  const std::vector<Byte> other = Saved(path);
  app->SetAppID(0);
  app->SetVersionBuild(8);
  DrawChain({{50, 250}, {80, 280}, {120, 250}});
  dialogs.FileAnswer = path;
  dialogs.MessageAnswer = mrNo;
  ASSERT_TRUE(Menu({"File", "open"}));
  ASSERT_EQ(dialogs.Messages.size(), 1u) << "only the question about the drawing on the screen";
  EXPECT_EQ(All<TPipeObj>().size(), 1u);
  EXPECT_EQ(LabelTexts(), (std::vector<std::string>{"1", "2"}));
  std::remove(path.c_str());
}

// A damaged file gives a message and leaves the drawing on the screen as it was.
TEST_F(DuctorTest, ADamagedFileLeavesTheDrawingAsItWas) {
  DrawChain({{100, 100}, {300, 100}, {300, 300}});
  const std::string good = testing::TempDir() + "ductor_good.rhr";
  const std::vector<Byte> before = Saved(good);
  struct Damage {
    const char* what;
    std::function<std::vector<Byte>(std::vector<Byte>)> apply;
  };
  const std::vector<Damage> damages{
      {"empty", [](std::vector<Byte>) { return std::vector<Byte>{}; }},
      {"header cut", [](std::vector<Byte> b) { return std::vector<Byte>(b.begin(), b.begin() + 10); }},
      {"body cut in half", [](std::vector<Byte> b) { return std::vector<Byte>(b.begin(), b.begin() + b.size() / 2); }},
      {"last bytes missing", [](std::vector<Byte> b) { return std::vector<Byte>(b.begin(), b.end() - 3); }},
      {"body overwritten", [](std::vector<Byte> b) {
         for (std::size_t i = b.size() / 3; i < b.size(); ++i) b[i] = 0xEE;
         return b;
       }},
  };
  const std::string bad = testing::TempDir() + "ductor_bad.rhr";
  for (const Damage& damage : damages) {
    TMemoryStream file;
    const std::vector<Byte> bytes = damage.apply(before);
    file.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    file.SaveToFile(bad);
    dialogs.Messages.clear();
    dialogs.FileAnswer = bad;
    ASSERT_TRUE(Menu({"File", "open"}));
    EXPECT_FALSE(dialogs.Messages.empty()) << damage.what;
    EXPECT_EQ(All<TPipeObj>().size(), 2u) << damage.what;
    ASSERT_TRUE(Menu({"View", "Scales", "1/1000"}));
    EXPECT_EQ(Saved(good), before) << damage.what;
  }
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

// Each step the kit announces can be undone and redone, by menu and by key, to the same bytes.
TEST_F(DuctorTest, UndoAndRedoStepThroughDrawingMovingAndDeleting) {
  const std::string path = testing::TempDir() + "ductor_undo.rhr";
  const std::vector<Byte> empty = Saved(path);
  DrawChain({{100, 100}, {300, 100}, {300, 300}});
  const std::vector<Byte> drawn = Saved(path);
  Drag({300, 100}, {340, 60});
  const std::vector<Byte> moved = Saved(path);
  ASSERT_NE(moved, drawn);
  Click({100, 200});  // nothing there: the selection goes
  Click({160, 90});  // the first pipe, now from (100, 100) to (340, 60)
  InjectClick(*form->DelBtn);
  ASSERT_EQ(All<TPipeObj>().size(), 1u);
  const std::vector<Byte> deleted = Saved(path);

  auto key = [&](Word Key) {
    InjectKey(Box(), Key, true, MK_CONTROL);
    InjectKey(Box(), Key, false, MK_CONTROL);
    ProcessMessages();
  };
  key('Z');
  EXPECT_EQ(Saved(path), moved) << "the deletion undone";
  key('Z');
  EXPECT_EQ(Saved(path), drawn) << "the move undone";
  ASSERT_TRUE(Menu({"Edit", "Undo"}));
  EXPECT_EQ(Saved(path), empty) << "the drawing undone";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
  key('Z');
  EXPECT_EQ(Saved(path), empty) << "nothing more to undo";
  key('Y');
  EXPECT_EQ(Saved(path), drawn);
  ASSERT_TRUE(Menu({"Edit", "Redo"}));
  EXPECT_EQ(Saved(path), moved);
  key('Y');
  EXPECT_EQ(Saved(path), deleted);
  EXPECT_EQ(All<TPipeObj>().size(), 1u);
  // The pipe left is still attached to its nodes, and its end follows a drag of one.
  TPipeObj* pipe = All<TPipeObj>()[0];
  ASSERT_TRUE(pipe->HasFlag(ofStartAttached) && pipe->HasFlag(ofEndAttached));
  TpwObject* start = pipe->GetMaster();
  TpwObject* end = pipe->GetEndMaster();
  ASSERT_TRUE(start != pipe && start->Creator() == form->Node);
  ASSERT_TRUE(end != pipe && end->Creator() == form->Node);
  const TPoint endBefore{end->GetX(), end->GetY()};
  Click({100, 200});  // nothing there: the selection goes
  Drag({300, 300}, {260, 320});
  EXPECT_NE((TPoint{end->GetX(), end->GetY()}), endBefore) << "the node moved";
  EXPECT_EQ((TPoint{pipe->GetX2(), pipe->GetY2()}), (TPoint{end->GetX(), end->GetY()})) << "the pipe's end with it";
  EXPECT_EQ((TPoint{pipe->GetX(), pipe->GetY()}), (TPoint{start->GetX(), start->GetY()}));
  std::remove(path.c_str());
}

// Undo and redo give back each step's drawing byte for byte, whatever the step touched: chains
// drawn from and onto existing nodes, nodes dragged with their pipes and labels, pipes deleted
// with their labels (and a node only the pipe held), a copy pasted and dragged.
TEST_F(DuctorTest, UndoAndRedoGiveBackEveryStepsDrawingByteForByte) {
  struct TStep {
    const char* What;
    std::function<void()> Do;
  };
  auto select = [&](TPoint At) {
    Click({100, 200});  // nothing there: the selection goes
    Click(At);
  };
  const TStep steps[] = {
      {"a chain drawn", [&] { DrawChain({{100, 100}, {300, 100}, {300, 300}}); }},
      {"a chain from one node to another", [&] { DrawChain({{300, 300}, {150, 250}, {100, 100}}); }},
      {"a node dragged with its pipes", [&] { Drag({300, 100}, {340, 60}); }},
      {"a pipe deleted",
       [&] {
         select({125, 175});  // the pipe from (150, 250) to (100, 100)
         InjectClick(*form->DelBtn);
       }},
      {"a pipe copied and pasted",
       [&] {
         select({262, 287});  // the pipe from (300, 300) to (150, 250)
         CtrlKey('C');
         CtrlKey('V');
       }},
      {"another node dragged", [&] { Drag({300, 300}, {260, 330}); }},
      {"the first pipe deleted",
       [&] {
         select({120, 97});  // the first pipe, from (100, 100) to (340, 60)
         InjectClick(*form->DelBtn);
       }},
  };
  std::vector<std::vector<Byte>> bodies{Body()};
  for (const TStep& step : steps) {
    step.Do();
    bodies.push_back(Body());
    ASSERT_NE(bodies.back(), bodies[bodies.size() - 2]) << step.What << " changed nothing";
  }
  for (std::size_t i = std::size(steps); i-- > 0;) {
    CtrlKey('Z');
    EXPECT_EQ(Body(), bodies[i]) << steps[i].What << " undone";
    EXPECT_EQ(HoldersOfGoneObjects(), std::vector<std::string>{}) << steps[i].What << " undone";
  }
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    CtrlKey('Y');
    EXPECT_EQ(Body(), bodies[i + 1]) << steps[i].What << " redone";
    EXPECT_EQ(HoldersOfGoneObjects(), std::vector<std::string>{}) << steps[i].What << " redone";
  }
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
  // The restored links hold: a node dragged now takes its pipes along, and that too is undone.
  Drag({340, 60}, {380, 40});
  EXPECT_NE(Body(), bodies.back());
  for (TPipeObj* pipe : All<TPipeObj>()) {
    ASSERT_TRUE(pipe->HasFlag(ofStartAttached) && pipe->HasFlag(ofEndAttached));
    EXPECT_EQ((TPoint{pipe->GetX(), pipe->GetY()}), (TPoint{pipe->GetMaster()->GetX(), pipe->GetMaster()->GetY()}));
    EXPECT_EQ((TPoint{pipe->GetX2(), pipe->GetY2()}),
              (TPoint{pipe->GetEndMaster()->GetX(), pipe->GetEndMaster()->GetY()}));
  }
  CtrlKey('Z');
  EXPECT_EQ(Body(), bodies.back());
}

// Undo, redo and the clipboard keys wait while a node is dragged, and nothing the drag hides or
// carries reaches the drawing, a copy or a file, whatever the user does in between.
TEST_F(DuctorTest, EditKeysDuringADragLeaveNothingHidden) {
  const std::string path = testing::TempDir() + "ductor_drag_keys.rhr";
  DrawChain({{100, 100}, {300, 100}, {300, 300}});
  const std::vector<Byte> drawn = Saved(path);
  const Integer objects = Integer(All<TpwObject>().size());
  auto allShownAndAtRest = [&] {
    for (TpwObject* obj : All<TpwObject>())
      if (!obj->IsShown() || obj->HasFlag(ofDragState)) return false;
    return true;
  };

  Click({300, 100});  // marks the middle node
  InjectMousePress(Box(), TInjectedButton::Left, {300, 100});
  Move({301, 101});
  InjectMouseMove(Box(), {340, 60}, MK_LBUTTON);
  ProcessMessages();
  ASSERT_TRUE(form->MarkMove1->HasState(tsMoving));
  ASSERT_FALSE(allShownAndAtRest()) << "the node, its label and its pipes are hidden while they move";
  CtrlKey('Z');
  CtrlKey('C');
  CtrlKey('X');
  CtrlKey('V');
  EXPECT_TRUE(form->MarkMove1->HasState(tsMoving)) << "the drag goes on";
  EXPECT_EQ(Integer(All<TpwObject>().size()), objects) << "nothing cut or pasted";
  InjectMouseRelease(Box(), TInjectedButton::Left, {340, 60});
  ProcessMessages();
  CtrlKey('Y');
  EXPECT_TRUE(allShownAndAtRest());
  const std::vector<Byte> moved = Saved(path);
  EXPECT_NE(moved, drawn) << "the move was kept";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
  CtrlKey('Z');
  EXPECT_EQ(Saved(path), drawn) << "the move is one step";
  CtrlKey('Y');
  EXPECT_EQ(Saved(path), moved);
  EXPECT_TRUE(allShownAndAtRest());

  // The file opens shown.
  dialogs.FileAnswer = path;
  ASSERT_TRUE(Menu({"File", "open"}));
  EXPECT_EQ(Integer(All<TpwObject>().size()), objects);
  EXPECT_TRUE(allShownAndAtRest());
  std::remove(path.c_str());
}

// A press on a marked node that does not move it changes nothing, so it is no undo step: the next
// Ctrl+Z undoes the last real change, and what was undone can still be redone.
TEST_F(DuctorTest, AClickWithoutAMoveIsNoUndoStep) {
  const std::string path = testing::TempDir() + "ductor_click_step.rhr";
  DrawChain({{100, 100}, {300, 100}, {300, 300}});
  const std::vector<Byte> drawn = Saved(path);
  Drag({300, 100}, {340, 60});
  const std::vector<Byte> moved = Saved(path);
  ASSERT_NE(moved, drawn);
  Click({340, 60});  // the node is still marked: the press starts a move that goes nowhere
  Click({340, 60});
  EXPECT_EQ(Saved(path), moved);
  CtrlKey('Z');
  EXPECT_EQ(Saved(path), drawn) << "the move undone at the first Ctrl+Z";
  Click({300, 100});
  Click({300, 100});
  CtrlKey('Y');
  EXPECT_EQ(Saved(path), moved) << "the move can still be redone";
  std::remove(path.c_str());
}

// A file that cannot be opened leaves the drawing, its scale, its scroll position and its unsaved
// changes exactly as they were: the view is not fitted to the old drawing.
TEST_F(DuctorTest, AFailedOpenChangesNeitherTheDrawingNorTheView) {
  const std::string good = testing::TempDir() + "ductor_open_good.rhr";
  DrawChain({{100, 100}, {300, 100}, {300, 300}});
  const std::vector<Byte> file = Saved(good);
  DrawChain({{150, 250}, {250, 250}});  // not saved
  ASSERT_TRUE(Menu({"View", "Scales", "1/5000"}));
  const std::vector<Byte> body = Body();
  const Integer scale = form->pwDrawbox1->ScaleSetting()->Rcp_Scale();
  const TPoint scrolled{GetScrollPos(Box(), SB_HORZ), GetScrollPos(Box(), SB_VERT)};
  ASSERT_TRUE(form->Modified());

  const std::vector<std::pair<const char*, std::vector<Byte>>> damages{
      {"empty", {}},
      {"body cut in half", std::vector<Byte>(file.begin(), file.begin() + Integer(file.size()) / 2)},
  };
  const std::string bad = testing::TempDir() + "ductor_open_bad.rhr";
  for (const auto& [what, bytes] : damages) {
    TMemoryStream damaged;
    damaged.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    damaged.SaveToFile(bad);
    dialogs.Messages.clear();
    dialogs.MessageAnswer = mrNo;  // neither save the changes first nor look for a map file
    dialogs.FileAnswer = bad;
    ASSERT_TRUE(Menu({"File", "open"}));
    EXPECT_GE(dialogs.Messages.size(), 2u) << what << ": the question and the failure";
    EXPECT_EQ(Body(), body) << what;
    EXPECT_EQ(form->pwDrawbox1->ScaleSetting()->Rcp_Scale(), scale) << what;
    EXPECT_EQ((TPoint{GetScrollPos(Box(), SB_HORZ), GetScrollPos(Box(), SB_VERT)}), scrolled) << what;
    EXPECT_TRUE(form->Modified()) << what << ": the changes are still unsaved";
  }
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

// The question comes exactly when the drawing differs from the one saved or opened.
TEST_F(DuctorTest, UnsavedChangesAreAskedForBeforeTheyAreLost) {
  const std::string path = testing::TempDir() + "ductor_unsaved.rhr";
  bool canClose = false;
  form->OnCloseQuery(form.get(), canClose);
  EXPECT_TRUE(canClose);
  ASSERT_TRUE(Menu({"File", "open"}));  // cancelled at the file dialog
  EXPECT_TRUE(dialogs.Messages.empty()) << "an untouched drawing";

  DrawChain({{100, 100}, {300, 100}});
  dialogs.MessageAnswer = mrCancel;
  form->OnCloseQuery(form.get(), canClose);
  EXPECT_FALSE(canClose) << "Cancel keeps the window";
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel}));

  dialogs.MessageAnswer = mrYes;  // Yes saves first
  dialogs.FileAnswer = path;
  form->OnCloseQuery(form.get(), canClose);
  EXPECT_TRUE(canClose);
  TMemoryStream file;
  file.LoadFromFile(path);
  EXPECT_GT(file.Size(), 0);
  dialogs.Messages.clear();
  form->OnCloseQuery(form.get(), canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(dialogs.Messages.empty()) << "saved: nothing to ask";

  InjectKey(Box(), 'Z', true, MK_CONTROL);  // the drawing undone differs from the file
  ProcessMessages();
  dialogs.MessageAnswer = mrNo;
  form->OnCloseQuery(form.get(), canClose);
  EXPECT_TRUE(canClose) << "No discards";
  EXPECT_EQ(dialogs.Messages.size(), 1u);
  std::remove(path.c_str());
}

// The whole drawing goes to a PNG picture at the screen's scale or a finer resolution, and to a
// one-page PDF.
TEST_F(DuctorTest, ExportsAPngPictureAndAPdfPageOfTheWholeDrawing) {
  ASSERT_TRUE(Menu({"File", "Export PNG..."}));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "The drawing is empty: there is nothing to export.");
  EXPECT_TRUE(dialogs.FormsShown.empty());

  DrawChain({{100, 100}, {300, 100}, {300, 250}});
  Integer answer = 0;
  dialogs.OnForm = [&](TForm& Form) {
    dynamic_cast<TExportDialog&>(Form).Choice->SetItemIndex(answer);
    return mrOk;
  };
  auto exportPng = [&](Integer Choice) {
    answer = Choice;
    dialogs.FileAnswer = testing::TempDir() + "ductor_export.png";
    EXPECT_TRUE(Menu({"File", "Export PNG..."}));
    auto picture = std::make_unique<TPicture>();
    picture->LoadFromFile(dialogs.FileAnswer);
    std::remove(dialogs.FileAnswer.c_str());
    return picture;
  };
  const auto screen = exportPng(0);
  const auto fine = exportPng(2);
  EXPECT_EQ(dialogs.FormsShown, (std::vector<std::string>{"Export PNG", "Export PNG"}));
  // At the screen's scale the picture is the drawing's size on the screen and 10 mm on each side.
  TRect extent;
  form->DataMod->GetExtent(extent);
  TScaleSetting* scale = form->pwDrawbox1->ScaleSetting();
  const Integer margins = 2 * scale->MillimetresToPixels(10);
  EXPECT_NEAR(screen->Width(), scale->WorldToPixels(extent.Right - extent.Left) + margins, 8);
  EXPECT_NEAR(screen->Height(), scale->WorldToPixels(std::abs(extent.Bottom - extent.Top)) + margins, 8);
  EXPECT_NEAR(double(fine->Width()) / screen->Width(), 300.0 / Screen()->PixelsPerInch(), 0.03);
  for (TPicture* picture : {screen.get(), fine.get()}) {
    Integer green = 0, purple = 0;
    TBitmap& bitmap = *picture->Bitmap();
    for (Integer y = 0; y < bitmap.Height(); ++y)
      for (Integer x = 0; x < bitmap.Width(); ++x) {
        const TColor c = bitmap.Canvas()->Pixels(x, y);
        green += c == clGreen;
        purple += c == clPurple;
      }
    EXPECT_GT(green, 100) << "the pipes";
    EXPECT_GT(purple, 50) << "the node numbers";
  }
  // The horizontal pipe is as thick as most columns of green say: no hairline at 300 dpi.
  std::map<Integer, Integer> thickness;
  TBitmap& bitmap = *fine->Bitmap();
  for (Integer x = 0; x < bitmap.Width(); ++x) {
    Integer green = 0;
    for (Integer y = 0; y < bitmap.Height(); ++y) green += bitmap.Canvas()->Pixels(x, y) == clGreen;
    if (green > 0) ++thickness[green];
  }
  ASSERT_FALSE(thickness.empty());
  const auto most = std::max_element(thickness.begin(), thickness.end(),
                                     [](const auto& A, const auto& B) { return A.second < B.second; });
  EXPECT_GE(most->first, 2) << "0.18 mm at 300 dpi";

  if (std::system("pdftoppm -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  answer = 0;  // fitted to the page
  dialogs.FileAnswer = testing::TempDir() + "ductor_export.pdf";
  ASSERT_TRUE(Menu({"File", "Export PDF..."}));
  const std::string ppm = testing::TempDir() + "ductor_export_page";
  ASSERT_EQ(std::system(("pdftoppm -r 60 " + dialogs.FileAnswer + " " + ppm).c_str()), 0);
  EXPECT_FALSE(std::ifstream(ppm + "-2.ppm").good()) << "one page";
  std::ifstream page(ppm + "-1.ppm", std::ios::binary);
  std::string magic;
  Integer w = 0, h = 0, maxValue = 0;
  page >> magic >> w >> h >> maxValue;
  page.get();
  std::string pixels(static_cast<std::size_t>(w * h * 3), '\0');
  page.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  Integer green = 0;
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
    green += Byte(pixels[i + 1]) > Byte(pixels[i]) + 40 && Byte(pixels[i + 1]) > Byte(pixels[i + 2]) + 40;
  EXPECT_GT(green, 50) << "the pipes, fitted to the page";
  // At 600 dpi a hairline would be one pixel; the pipes are at least 0.18 mm (4 pixels) wide.
  ASSERT_EQ(std::system(("pdftoppm -r 600 -f 1 -l 1 " + dialogs.FileAnswer + " " + ppm + "_fine").c_str()), 0);
  {
    std::ifstream fine(ppm + "_fine-1.ppm", std::ios::binary);
    fine >> magic >> w >> h >> maxValue;
    fine.get();
    std::string rgb(static_cast<std::size_t>(w * h * 3), '\0');
    fine.read(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    std::map<Integer, Integer> thickness;
    for (Integer x = 0; x < w; ++x) {
      Integer run = 0;
      for (Integer y = 0; y < h; ++y) {
        const std::size_t i = static_cast<std::size_t>((y * w + x) * 3);
        run += Byte(rgb[i + 1]) > Byte(rgb[i]) + 40 && Byte(rgb[i + 1]) > Byte(rgb[i + 2]) + 40;
      }
      if (run > 0) ++thickness[run];
    }
    ASSERT_FALSE(thickness.empty());
    const auto most = std::max_element(thickness.begin(), thickness.end(),
                                       [](const auto& A, const auto& B) { return A.second < B.second; });
    EXPECT_GE(most->first, 3) << "no hairlines in the PDF";
  }
  std::remove((ppm + "_fine-1.ppm").c_str());
  EXPECT_FALSE(Printer()->PrintToFile()) << "printing goes to the printer again";
  std::remove(dialogs.FileAnswer.c_str());
  std::remove((ppm + "-1.ppm").c_str());
}

// A network kilometres wide would need a page of gigabytes at 300 dpi: the picture keeps to
// 16384 pixels a side at a lower resolution, says so, and the drawing stays as it was.
TEST_F(DuctorTest, APngOfALargeNetworkIsExportedAtALowerResolution) {
  // Two nodes 5 km apart at 1:1000: 5 m of paper, some 59,000 pixels at 300 dpi.
  TpwObject* west = form->Node->CreateObjectAt({0, 100});
  TpwObject* east = form->Node->CreateObjectAt({50000, 100});
  ASSERT_TRUE(west != nullptr && east != nullptr);
  const std::vector<Byte> body = Body();
  const Integer scale = form->pwDrawbox1->ScaleSetting()->Rcp_Scale();
  dialogs.OnForm = [](TForm& Form) {
    dynamic_cast<TExportDialog&>(Form).Choice->SetItemIndex(2);  // 300 dpi
    return mrOk;
  };
  dialogs.FileAnswer = testing::TempDir() + "ductor_large.png";
  std::remove(dialogs.FileAnswer.c_str());
  ASSERT_TRUE(Menu({"File", "Export PNG..."}));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Type, mtInformation);
  EXPECT_EQ(dialogs.Messages[0].Text.rfind("The drawing is too large for a picture at 300 dpi: it is exported at ", 0), 0u)
      << dialogs.Messages[0].Text;
  TPicture picture;
  picture.LoadFromFile(dialogs.FileAnswer);
  EXPECT_LE(picture.Width(), 16384);
  EXPECT_GT(picture.Width(), 16000) << "as fine as the bound allows";
  EXPECT_EQ(Body(), body);
  EXPECT_EQ(form->pwDrawbox1->ScaleSetting()->Rcp_Scale(), scale);
  std::remove(dialogs.FileAnswer.c_str());
}

// Nodes read from a file may lie at both ends of the coordinate range. Such a network is wider
// than any picture: the PNG export says so and writes nothing, and a PDF at a set scale turns
// the page for a drawing wider than high.
TEST_F(DuctorTest, ExportsOfANetworkSpanningTheWholeRangeMeasureItsTrueSize) {
  TpwObject* west = form->Node->CreateObjectAt({-MaxInt + 1000, 100});
  TpwObject* east = form->Node->CreateObjectAt({MaxInt - 1000, 100});
  ASSERT_TRUE(west != nullptr && east != nullptr);
  const std::vector<Byte> body = Body();
  Integer answer = 2;  // 300 dpi
  dialogs.OnForm = [&](TForm& Form) {
    dynamic_cast<TExportDialog&>(Form).Choice->SetItemIndex(answer);
    return mrOk;
  };
  dialogs.FileAnswer = testing::TempDir() + "ductor_range.png";
  std::remove(dialogs.FileAnswer.c_str());
  ASSERT_TRUE(Menu({"File", "Export PNG..."}));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text,
            "The drawing is too large for a picture, even at 1 dpi. Export it as PDF at a smaller scale.");
  EXPECT_FALSE(std::ifstream(dialogs.FileAnswer).good()) << "no picture of a part of it";

  answer = 4;  // 1:5000
  dialogs.FileAnswer = testing::TempDir() + "ductor_range.pdf";
  ASSERT_TRUE(Menu({"File", "Export PDF..."}));
  EXPECT_TRUE(form->ExportPrinter->Landscape());
  EXPECT_EQ(Body(), body);
  std::remove(dialogs.FileAnswer.c_str());
}

// Long file work shows its progress in the status panel; short work shows nothing.
TEST_F(DuctorTest, LongFileWorkShowsItsProgressInTheStatusPanel) {
  DrawChain({{100, 100}, {300, 100}, {300, 250}, {100, 250}});
  const std::string path = testing::TempDir() + "ductor_progress.rhr";
  TProgressDisplay& display = *form->ProgressDisplay;
  Saved(path);
  EXPECT_FALSE(display.Shown()) << "a small drawing saves in far less than half a second";

  // As if every step took longer than the delay.
  display.DelayMs = 0;
  display.PumpMs = 0;
  Saved(path);
  EXPECT_TRUE(display.Shown());
  EXPECT_EQ(display.Reached(), 1000) << "every object saved";
  EXPECT_FALSE(form->Progress->Visible()) << "gone when the work is done";

  dialogs.FileAnswer = path;
  ASSERT_TRUE(Menu({"File", "open"}));
  EXPECT_TRUE(display.Shown());
  EXPECT_GT(display.Reached(), 900) << "nearly all bytes read before the links are made";
  EXPECT_FALSE(form->Progress->Visible());

  dialogs.OnForm = [](TForm&) { return mrOk; };
  dialogs.FileAnswer = testing::TempDir() + "ductor_progress.png";
  ASSERT_TRUE(Menu({"File", "Export PNG..."}));
  EXPECT_TRUE(display.Shown());
  EXPECT_EQ(display.Reached(), 1000);
  EXPECT_FALSE(form->Progress->Visible());
  std::remove(path.c_str());
  std::remove(dialogs.FileAnswer.c_str());
}

// Copies keep nodes, pipes and labels together and get new numbers, here and in a second Ductor3.
TEST_F(DuctorTest, CopiedNodesPipesAndLabelsPasteWithNewNumbersHereAndInASecondDuctor3) {
  DrawChain({{100, 100}, {300, 100}});
  const std::string path = testing::TempDir() + "ductor_clip.rhr";
  auto key = [](HWND Box, Word Key) {
    InjectKey(Box, Key, true, MK_CONTROL);
    InjectKey(Box, Key, false, MK_CONTROL);
    ProcessMessages();
  };
  Click({150, 100});  // the pipe alone: its nodes and all labels go with it
  key(Box(), 'C');
  const std::vector<Byte> before = Saved(path);
  Move({400, 300});  // the paste lands where the mouse points
  key(Box(), 'V');
  const auto pipes = All<TPipeObj>();
  ASSERT_EQ(pipes.size(), 2u);
  TPipeObj* copy = pipes[1];
  EXPECT_EQ(copy->ID(), pipes[0]->ID() + 1);
  EXPECT_EQ(LabelTexts(), (std::vector<std::string>{"1", "2", "3", "4"})) << "the copied nodes' numbers";
  ASSERT_NE(copy->Master(), pipes[0]->Master());
  EXPECT_EQ(copy->Master()->ID(), 3);
  EXPECT_EQ(copy->EndMaster()->ID(), 4);
  const TPoint shift{copy->GetX() - pipes[0]->GetX(), copy->GetY() - pipes[0]->GetY()};
  EXPECT_EQ((TPoint{copy->GetX2() - pipes[0]->GetX2(), copy->GetY2() - pipes[0]->GetY2()}), shift);
  const TPoint mouse = form->pwDrawbox1->ClientToWorldPoint({400, 300});
  const Integer slack = form->pwDrawbox1->ScaleSetting()->PixelsToWorld(20);
  EXPECT_NEAR((copy->GetX() + copy->GetX2()) / 2, mouse.X, slack) << "the copy lies about the mouse";
  EXPECT_NEAR((copy->GetY() + copy->GetY2()) / 2, mouse.Y, slack);
  ASSERT_EQ(All<TTextWbrkObj>().size(), 2u);
  EXPECT_EQ(All<TTextWbrkObj>()[1]->GetMaster(), copy) << "the pipe's label with its pipe";
  EXPECT_EQ(form->DataMod->SelectedList()->Count(), 3) << "the pasted pipe and nodes are selected";
  EXPECT_TRUE(copy->HasFlag(ofMarked) && copy->Master()->HasFlag(ofMarked)) << "and drawn as selected";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
  // A drag on one pasted node carries the whole copy.
  const TPoint pipeBefore{copy->GetX(), copy->GetY()};
  TPoint node{copy->GetX2(), copy->GetY2()};
  LPtoDP(form->pwDrawbox1->Canvas()->Handle(), &node, 1);
  Move(node);
  InjectMousePress(Box(), TInjectedButton::Left, node);
  ProcessMessages();
  for (TPoint p : {TPoint{node.X + 20, node.Y + 10}, TPoint{node.X + 40, node.Y + 20}}) {
    InjectMouseMove(Box(), p, MK_LBUTTON);
    ProcessMessages();
  }
  InjectMouseRelease(Box(), TInjectedButton::Left, {node.X + 40, node.Y + 20});
  ProcessMessages();
  EXPECT_NEAR(copy->GetX() - pipeBefore.X, form->pwDrawbox1->ScaleSetting()->PixelsToWorld(40), 1) << "the pipe's start came along";
  key(Box(), 'Z');
  key(Box(), 'Z');
  EXPECT_EQ(Saved(path), before) << "a paste is undone like any step";

  // A second Ductor3 pastes the same objects under its own numbers.
  auto second = std::make_unique<TForm2>(nullptr);
  second->AfterConstruction();
  second->Show();
  ProcessMessages();
  key(second->pwDrawbox1->Handle(), 'V');
  std::vector<TPipeObj*> theirs;
  std::vector<std::string> numbers;
  second->DataMod->SetModuleState(second->DataMod->ModuleState() | msAllLayers);
  second->DataMod->ForEachObject(nullptr, [&](TpwObject* o, void*) {
    if (auto* p = dynamic_cast<TPipeObj*>(o)) theirs.push_back(p);
    if (auto* l = dynamic_cast<TTxtLabObj*>(o)) numbers.push_back(l->GetText());
  });
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0]->ID(), 1);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(theirs[0]->Material(), "PVC");
  EXPECT_NE(theirs[0]->Master(), theirs[0]);
  second->BeforeDestruction();
  second.reset();

  // Cut takes the selection away and leaves it on the clipboard.
  Click({150, 100});
  key(Box(), 'X');
  EXPECT_TRUE(All<TPipeObj>().empty());
  key(Box(), 'V');
  EXPECT_EQ(All<TPipeObj>().size(), 1u);
  std::remove(path.c_str());
}

// Layer names come from files. One with "&" (which a caption shows as an accelerator mark) gets
// exactly one entry in "Layers" after every open, and each entry shows and hides its own layer.
TEST_F(DuctorTest, EveryOpenLeavesOneLayerEntryPerLayerAlsoForNamesWithAnAmpersand) {
  DrawChain({{100, 100}, {300, 100}});
  const std::string path = testing::TempDir() + "ductor_ampersand.rhr";
  std::vector<Byte> bytes = Saved(path);
  // The layer "Nodes" renamed "N&ode": a name of the same length, after its length.
  const std::string from{"\x05\x00\x00\x00Nodes", 9};
  auto name = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(name, bytes.end());
  const std::string renamed = "N&ode";
  std::copy(renamed.begin(), renamed.end(), name + 4);
  TMemoryStream file;
  file.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  file.SaveToFile(path);
  dialogs.FileAnswer = path;
  for (int open = 0; open < 2; ++open) ASSERT_TRUE(Menu({"File", "open"}));
  ASSERT_EQ(form->DataMod->LayerName(2), "N&ode");
  std::vector<std::string> captions;
  for (Integer i = 0; i < form->Layers->Count(); ++i) captions.push_back(form->Layers->Items(i)->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Pipes", "N&ode", "Text"}));
  for (Integer n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(Menu({"View", "Layers", form->DataMod->LayerName(n)}));
    for (Integer other = 1; other <= 3; ++other)
      EXPECT_EQ(form->DataMod->GetLayer(other)->Visible(), other != n) << other;
    EXPECT_FALSE(form->Layers->Items(n - 1)->Checked());
    ASSERT_TRUE(Menu({"View", "Layers", form->DataMod->LayerName(n)}));
    EXPECT_TRUE(form->DataMod->GetLayer(n)->Visible());
  }
  std::remove(path.c_str());
}

// Clipboard data of another program (or an older one) may hold a node's label without the
// node. Such a label is not pasted, and nothing of it reaches a file.
TEST_F(DuctorTest, AClipboardLabelWithoutItsNodeIsNotPasted) {
  DrawChain({{100, 100}, {300, 100}});
  TTxtLabObj* label = All<TTxtLabObj>()[0];
  ResetFileHeader();
  TMemoryStream clip;
  clip.WriteLongWord(0x4C435750);  // "PWCL", the format version, the records, the end marker
  clip.WriteWord(static_cast<Word>(CurrentFileHeader.FileVersion));
  label->ReadWrite(&clip, smCopy);
  clip.WriteWord(static_cast<Word>(-32767));
  SetClipboardData(form->pwDrawbox1->ClipboardFormat(), clip.Bytes());
  InjectKey(Box(), 'V', true, MK_CONTROL);
  InjectKey(Box(), 'V', false, MK_CONTROL);
  ProcessMessages();
  EXPECT_EQ(All<TTxtLabObj>().size(), 2u);
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);

  const std::string path = testing::TempDir() + "ductor_orphan.rhr";
  Saved(path);
  dialogs.FileAnswer = path;
  ASSERT_TRUE(Menu({"File", "open"}));
  const auto labels = All<TTxtLabObj>();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_NE(labels[0]->Master(), labels[1]->Master()) << "one label per node";
  std::remove(path.c_str());
}

// However a node goes, by the user or by a kit user, nothing that lives on names it: not the
// box's found object, the selection, the pipe tool, a pipe's end nor the node's label. The pipe
// tool then goes on, the drawing paints and saves.
TEST_F(DuctorTest, NothingKeepsANodeThatWentWhicheverWayItWent) {
  struct TWay {
    const char* Name;
    std::function<void(TpwObject* Node)> Free;
  };
  const TWay ways[] = {
      {"freed directly",
       [&](TpwObject* Node) {
         form->DataMod->RemoveObject(Node);
         delete Node;
       }},
      {"its layer cleared",
       [&](TpwObject*) {
         TpwLayer* nodes = form->DataMod->GetLayer(2);
         nodes->FreeObjects();
         nodes->Clear();
       }},
      {"purged",
       [&](TpwObject* Node) {
         Node->IncludeFlags(ofDeleted);
         form->DataMod->GetLayer(2)->PurgeDeleted();
       }},
      {"undone", [&](TpwObject*) { CtrlKey('Z'); }},
  };
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.Name);
    Restart();
    DrawChain({{100, 100}, {300, 100}, {300, 300}});
    InjectClick(*form->PipesBtn);
    Click({300, 300});  // a new band starts on the last node
    Move({300, 300});
    TpwObject* node = form->pwDrawbox1->FoundObject();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->Creator(), form->Node);
    ASSERT_EQ(form->Pipe->EndObject(), node);
    form->DataMod->SelectObject(node);
    auto nodes = [&] {
      const auto all = All<TpwObject>();
      return std::count_if(all.begin(), all.end(), [&](TpwObject* Obj) { return Obj->Creator() == form->Node; });
    };
    const auto nodesBefore = nodes();

    way.Free(node);
    ASSERT_LT(nodes(), nodesBefore);
    EXPECT_EQ(HoldersOfGoneObjects(), std::vector<std::string>{});

    Move({300, 300});
    Click({300, 300});
    Click({200, 300});
    RightClick({5, 5});
    RightClick({5, 5});
    Click({300, 100});
    form->pwDrawbox1->Invalidate();
    ProcessMessages();
    EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
    EXPECT_FALSE(Body().empty());
    EXPECT_EQ(HoldersOfGoneObjects(), std::vector<std::string>{});
  }
}

// A kit user may take a layer out of the module and free it. Its menu items then stand for
// nothing: a click on one does nothing, they leave the menu as the next layer comes, and a new
// layer (perhaps where the freed one lay in memory) never answers to them.
TEST_F(DuctorTest, TheItemsOfAFreedLayerNeverReachAnotherLayer) {
  DrawChain({{100, 100}, {300, 100}});
  TLayerModule* module = form->DataMod;
  TpwLayer* text = module->GetLayer(3);
  module->Layers()->Remove(text);
  delete text;
  EXPECT_TRUE(Menu({"View", "Layers", "Text"}));
  TpwLayer* notes = module->AddLayer("Notes", 100);
  EXPECT_FALSE(Menu({"View", "Layers", "Text"}));
  EXPECT_TRUE(notes->Visible());
  std::vector<std::string> captions;
  for (Integer i = 0; i < form->Layers->Count(); ++i) captions.push_back(form->Layers->Items(i)->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Pipes", "Nodes", "Notes"}));
  ASSERT_TRUE(Menu({"View", "Layers", "Notes"}));
  EXPECT_FALSE(notes->Visible());
  EXPECT_TRUE(module->GetLayer(1)->Visible() && module->GetLayer(2)->Visible());
}

}  // namespace

// A new scale measures the labels anew, but that is not the user's change: it is no undo step,
// and the step of a drag after it holds what the drag moved, not every label of the drawing.
TEST_F(DuctorTest, AChangeOfScaleIsNoUndoStepNorPartOfTheNext) {
  const std::string path = testing::TempDir() + "ductor_scale_step.rhr";
  DrawChain({{100, 100}, {300, 100}, {300, 300}});
  DrawChain({{100, 300}, {200, 350}});
  Saved(path);  // every step so far is taken
  ASSERT_TRUE(Menu({"View", "Scales", "1/2000"}));
  ProcessMessages();
  const std::vector<Byte> zoomed = Body();
  const std::size_t before = form->UndoMemoryUsed();
  TpwObject* node = All<TPipeObj>()[0]->GetMaster();
  TPoint at{node->GetX(), node->GetY()};
  LPtoDP(form->pwDrawbox1->Canvas()->Handle(), &at, 1);
  Drag(at, {at.X + 20, at.Y + 10});
  Saved(path);
  const std::vector<Byte> moved = Body();
  const std::size_t first = form->UndoMemoryUsed() - before;
  Click({5, 5});
  Drag({at.X + 20, at.Y + 10}, {at.X + 40, at.Y + 20});
  Saved(path);
  const std::size_t second = form->UndoMemoryUsed() - before - first;
  EXPECT_EQ(first, second) << "the first drag's step holds what the second's holds";
  CtrlKey('Z');
  EXPECT_EQ(Body(), moved);
  CtrlKey('Z');
  EXPECT_EQ(Body(), zoomed) << "the first drag undone";
  CtrlKey('Z');
  EXPECT_EQ(All<TPipeObj>().size(), 2u) << "the second chain undone, with no step for the zoom before it";
  std::remove(path.c_str());
}

// Viewing is not changing: after an open, zooming by the wheel and the scale menu, fitting and
// exporting leave the drawing unchanged in the user's eyes, and the next open asks nothing.
TEST_F(DuctorTest, ViewingAnOpenedDrawingLeavesItUnchanged) {
  const std::string path = testing::TempDir() + "ductor_viewing.rhr";
  DrawChain({{100, 100}, {300, 100}, {300, 250}});
  Saved(path);
  dialogs.FileAnswer = path;
  ASSERT_TRUE(Menu({"File", "open"}));
  ASSERT_FALSE(form->Modified());
  dialogs.OnForm = [](TForm&) { return mrOk; };
  const struct {
    const char* What;
    std::function<void()> View;
  } views[] = {
      {"two wheel steps",
       [&] {
         InjectMouseWheel(Box(), {200, 150}, 120);
         ProcessMessages();
         InjectMouseWheel(Box(), {200, 150}, 120);
         ProcessMessages();
       }},
      {"a scale from the menu", [&] { Menu({"View", "Scales", "1/5000"}); }},
      {"Full Screen", [&] { Menu({"View", "Scales", "Full Screen"}); }},
      {"a PNG export",
       [&] {
         dialogs.FileAnswer = testing::TempDir() + "ductor_viewing.png";
         Menu({"File", "Export PNG..."});
       }},
      {"a PDF export",
       [&] {
         dialogs.FileAnswer = testing::TempDir() + "ductor_viewing.pdf";
         Menu({"File", "Export PDF..."});
       }},
  };
  for (const auto& view : views) {
    view.View();
    ProcessMessages();
    EXPECT_FALSE(form->Modified()) << view.What;
  }
  dialogs.Messages.clear();
  dialogs.FileAnswer = path;
  ASSERT_TRUE(Menu({"File", "open"}));
  EXPECT_TRUE(dialogs.Messages.empty()) << "nothing to save before the open";
  std::remove(path.c_str());
  std::remove((testing::TempDir() + "ductor_viewing.png").c_str());
  std::remove((testing::TempDir() + "ductor_viewing.pdf").c_str());
}

// A band drawn from open ground selects what lies wholly inside it (Shift adds), Escape takes the
// band back, Ctrl+A selects everything and the Delete key deletes the selection as Del does; the
// band leaves no trace in the box, even where a paint came between its steps.
TEST_F(DuctorTest, ABandCtrlAAndTheDeleteKeySelectAndDelete) {
  DrawChain({{100, 100}, {300, 100}, {300, 250}});
  auto selected = [&] {
    std::set<TpwObject*> objects;
    const TCapList* list = form->DataMod->SelectedList();
    for (Integer i = 0; i < list->Count(); ++i)
      if (TpwObject* obj = list->Objects(i); obj->Creator() == form->Node || obj->Creator() == form->Pipe)
        objects.insert(obj);
    return objects;
  };
  TPipeObj* first = nullptr;
  TPipeObj* second = nullptr;
  for (TPipeObj* pipe : All<TPipeObj>()) (pipe->GetEndMaster()->GetY() == pipe->GetMaster()->GetY() ? first : second) = pipe;
  ASSERT_TRUE(first != nullptr && second != nullptr);
  auto band = [&](TPoint From, TPoint To, WPARAM Keys) {
    Move(From);
    InjectMousePress(Box(), TInjectedButton::Left, From, Keys);
    ProcessMessages();
    InjectMouseMove(Box(), {(From.X + To.X) / 2, (From.Y + To.Y) / 2}, MK_LBUTTON | Keys);
    ProcessMessages();
    InjectMouseMove(Box(), To, MK_LBUTTON | Keys);
    ProcessMessages();
  };
  auto release = [&](TPoint At, WPARAM Keys) {
    InjectMouseRelease(Box(), TInjectedButton::Left, At, Keys);
    ProcessMessages();
  };

  band({280, 230}, {320, 270}, 0);
  EXPECT_GT(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0) << "the band shows (and is painted over)";
  InjectMouseMove(Box(), {330, 280}, MK_LBUTTON);
  ProcessMessages();
  release({330, 280}, 0);
  EXPECT_EQ(selected(), std::set<TpwObject*>{second->GetEndMaster()});
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);

  band({80, 70}, {330, 140}, 0);
  release({330, 140}, 0);
  EXPECT_EQ(selected(), (std::set<TpwObject*>{first, first->GetMaster(), first->GetEndMaster()}))
      << "the press let the last node go";
  band({280, 230}, {330, 280}, MK_SHIFT);
  release({330, 280}, MK_SHIFT);
  EXPECT_EQ(selected(), (std::set<TpwObject*>{first, first->GetMaster(), first->GetEndMaster(), second->GetEndMaster()}))
      << "Shift adds the last node";

  band({80, 70}, {330, 280}, 0);
  InjectKey(Box(), VK_ESCAPE, true);
  InjectKey(Box(), VK_ESCAPE, false);
  ProcessMessages();
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0) << "Escape takes the band back";
  release({330, 280}, 0);
  EXPECT_EQ(selected(), std::set<TpwObject*>{}) << "the press let the selection go, and the band selects nothing";

  band({80, 70}, {330, 140}, 0);
  release({330, 140}, 0);
  const std::vector<Byte> drawn = Body();
  InjectKey(Box(), VK_DELETE, true);
  InjectKey(Box(), VK_DELETE, false);
  ProcessMessages();
  ASSERT_EQ(All<TPipeObj>(), std::vector<TPipeObj*>{second}) << "the first pipe deleted; its nodes stay with the second";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
  CtrlKey('Z');
  EXPECT_EQ(Body(), drawn) << "the deletion is a step";

  CtrlKey('A');
  EXPECT_EQ(selected().size(), 5u) << "two pipes and three nodes";
  InjectKey(Box(), VK_DELETE, true);
  InjectKey(Box(), VK_DELETE, false);
  ProcessMessages();
  EXPECT_TRUE(All<TpwObject>().empty());
}

// Escape ends a chain where it stands, takes the rubber band away and returns to selecting.
TEST_F(DuctorTest, EscapeEndsAChainAndReturnsToSelecting) {
  InjectClick(*form->PipesBtn);
  Click({100, 100});
  Click({300, 100});
  Move({300, 250});
  ASSERT_NE(form->pwDrawbox1->ActiveTool(), form->MarkMove1);
  InjectKey(Box(), VK_ESCAPE, true);
  InjectKey(Box(), VK_ESCAPE, false);
  ProcessMessages();
  EXPECT_EQ(form->pwDrawbox1->ActiveTool(), form->MarkMove1);
  EXPECT_EQ(All<TPipeObj>().size(), 1u) << "the pipe drawn stays, no other is begun";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
}

// The title names the file and marks a change; Ctrl+S asks for a name only once, Ctrl+N starts
// afresh, the recent list opens what was saved, and dialogs start in the documents folder and
// then where the last file was.
TEST_F(DuctorTest, TheTitleTheRecentListAndTheUsualFileKeys) {
  const std::string config = testing::TempDir() + "ductor_files_config";
  std::filesystem::remove_all(config);
  // The settings go to a folder of their own, and the one in force comes back afterwards.
  const char* before = std::getenv("XDG_CONFIG_HOME");
  struct TRestore {
    std::optional<std::string> Value;
    ~TRestore() { Value ? setenv("XDG_CONFIG_HOME", Value->c_str(), 1) : unsetenv("XDG_CONFIG_HOME"); }
  } restore{before != nullptr ? std::optional<std::string>(before) : std::nullopt};
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", config.c_str(), 1), 0);
  Restart();
  const std::string path = testing::TempDir() + "ductor_files.rhr";
  std::remove(path.c_str());

  EXPECT_EQ(form->Caption(), "Ductor3");
  EXPECT_FALSE(form->Recent1->Enabled());
  DrawChain({{100, 100}, {300, 100}});
  EXPECT_EQ(form->Caption(), "*Ductor3");
  dialogs.FileAnswer = path;
  CtrlKey('S');
  ASSERT_EQ(dialogs.FileRequests.size(), 1u) << "a new drawing is saved under a name the user gives";
  EXPECT_EQ(dialogs.FileRequests[0].InitialDir, DocumentsFolder());
  EXPECT_EQ(form->Caption(), "ductor_files.rhr - Ductor3");
  Drag({300, 100}, {320, 140});
  EXPECT_EQ(form->Caption(), "*ductor_files.rhr - Ductor3");
  dialogs.FileAnswer.clear();
  CtrlKey('S');
  EXPECT_EQ(dialogs.FileRequests.size(), 1u) << "a named drawing is saved in place";
  EXPECT_EQ(form->Caption(), "ductor_files.rhr - Ductor3");
  const std::vector<Byte> moved = Body();
  TMemoryStream file;
  file.LoadFromFile(path);
  EXPECT_GT(file.Size(), 0);

  CtrlKey('N');
  EXPECT_TRUE(All<TpwObject>().empty());
  EXPECT_EQ(form->Caption(), "Ductor3");
  EXPECT_FALSE(form->Undo1->Enabled()) << "the steps belonged to the drawing that went";
  ASSERT_EQ(form->RecentFiles(), std::vector<std::string>{path});
  EXPECT_TRUE(form->Recent1->Enabled());
  ASSERT_TRUE(Menu({"File", "Recent Files", "&1 " + path}));
  ASSERT_TRUE(Menu({"View", "Scales", "1/1000"}));
  EXPECT_EQ(Body(), moved);
  EXPECT_EQ(form->Caption(), "ductor_files.rhr - Ductor3");

  dialogs.FileAnswer = path;
  ASSERT_TRUE(Menu({"File", "Save As..."}));
  ASSERT_EQ(dialogs.FileRequests.size(), 2u);
  EXPECT_EQ(dialogs.FileRequests[1].InitialDir, std::filesystem::path(path).parent_path().string());
  EXPECT_EQ(dialogs.FileRequests[1].FileName, "ductor_files.rhr");

  // The recent list and the last folder outlive the program.
  Restart();
  EXPECT_EQ(form->RecentFiles(), std::vector<std::string>{path});
  dialogs.FileAnswer.clear();
  ASSERT_TRUE(Menu({"File", "open"}));
  EXPECT_EQ(dialogs.FileRequests.back().InitialDir, std::filesystem::path(path).parent_path().string());

  // Ctrl+Q closes the window, after the question about a change.
  DrawChain({{50, 50}, {80, 50}});
  dialogs.MessageAnswer = mrCancel;
  CtrlKey('Q');
  EXPECT_EQ(dialogs.Messages.back().Text, "The drawing has changed. Save the changes?");
  EXPECT_TRUE(form->Visible()) << "Cancel keeps the program open";
  dialogs.MessageAnswer = mrNo;
  CtrlKey('Q');
  EXPECT_FALSE(form->Visible());
  std::remove(path.c_str());
  std::filesystem::remove_all(config);
}

// A file that is no drawing at all is named as such; a drawing of another version still leads
// to the question about a map file.
TEST_F(DuctorTest, AFileThatIsNoDrawingIsNamedSuch) {
  DrawChain({{100, 100}, {300, 100}});
  const std::vector<Byte> drawn = Body();
  const std::string path = testing::TempDir() + "notes.rhr";
  for (const std::string& content : {std::string("Pipes to lay next week:\nDN 100 along the river\n"),
                                     std::string("PK\x03\x04", 4), std::string()}) {
    std::ofstream(path, std::ios::binary) << content;
    dialogs.Messages.clear();
    dialogs.FileAnswer = path;
    dialogs.MessageAnswer = mrNo;
    ASSERT_TRUE(Menu({"File", "open"}));
    ASSERT_FALSE(dialogs.Messages.empty());
    EXPECT_EQ(dialogs.Messages.back().Text, "\"notes.rhr\" is not a Ductor3 drawing.") << content;
    EXPECT_EQ(dialogs.Messages.back().Type, mtError);
    EXPECT_EQ(Body(), drawn);
  }
  std::remove(path.c_str());
}

// Commands that cannot act are greyed, and the pipe tool's button is down while the tool draws.
TEST_F(DuctorTest, CommandsThatCannotActAreGreyed) {
  auto enabled = [&] {
    std::string states;
    for (TMenuItem* item : {form->Undo1, form->Redo1, form->Cut1, form->Copy1, form->Paste1, form->Delete1, form->SelectAll1})
      states += item->Enabled() ? '1' : '0';
    return states;
  };
  EXPECT_EQ(enabled(), "0000000") << "undo redo cut copy paste delete select-all";
  InjectClick(*form->PipesBtn);
  EXPECT_TRUE(form->PipesBtn->Down());
  Click({100, 100});
  Click({300, 100});
  RightClick({5, 5});
  RightClick({5, 5});
  EXPECT_FALSE(form->PipesBtn->Down());
  EXPECT_EQ(enabled(), "1000001");
  CtrlKey('Z');
  EXPECT_EQ(enabled(), "0100000");
  CtrlKey('Y');
  Click({300, 100});
  EXPECT_EQ(enabled(), "1011011") << "a node is selected";
  CtrlKey('C');
  EXPECT_EQ(enabled(), "1011111");
  ASSERT_TRUE(Menu({"Edit", "Undo"}));
  EXPECT_EQ(enabled(), "0100100") << "nothing is left to undo; the clipboard still holds the node";
  EXPECT_FALSE(Menu({"Edit", "Undo"})) << "a greyed item cannot be chosen";
}

// Letters typed into DN are refused as the field is left, before the click that left it places
// a node; the field shows the last good diameter again. "Pipe Information" closes with Escape,
// Return and its Close button.
TEST_F(DuctorTest, ABadDiameterIsRefusedAsTheFieldIsLeftAndPipeInformationClosesByKey) {
  InjectClick(*form->PipesBtn);
  form->DNCombo->SetFocus();
  InjectTyping(*form->DNCombo, "15O");
  Click({100, 100});
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text,
            "The diameter DN must be a whole number of millimetres from 1 to 4000; \"15O\" is not. It is set back to 100.");
  EXPECT_EQ(form->DNCombo->Text(), "100");
  EXPECT_TRUE(All<TpwObject>().empty()) << "the click that left the field placed nothing";
  InjectTyping(*form->DNCombo, "150");
  Click({100, 100});
  Click({300, 100});
  RightClick({5, 5});
  RightClick({5, 5});
  EXPECT_EQ(dialogs.Messages.size(), 1u);
  ASSERT_EQ(All<TPipeObj>().size(), 1u);
  EXPECT_EQ(All<TPipeObj>()[0]->DN(), 150);

  for (Word key : {Word(VK_ESCAPE), Word(VK_RETURN), Word(0)}) {
    TModalResult result = mrNone;
    dialogs.OnForm = [&](TForm& Form) {
      auto& editor = dynamic_cast<TPipeEditor&>(Form);
      Form.Show();
      ProcessMessages();
      if (key != 0) {
        InjectKey(Form.Handle(), key, true);
        InjectKey(Form.Handle(), key, false);
      } else {
        InjectClick(*editor.CloseBtn);
      }
      ProcessMessages();
      result = Form.ModalResult();
      Form.Hide();
      return result;
    };
    Click({200, 100});
    InjectMouseDoubleClick(Box(), TInjectedButton::Left, {200, 100});
    InjectMouseRelease(Box(), TInjectedButton::Left, {200, 100});
    ProcessMessages();
    EXPECT_EQ(result, mrOk) << key;
  }
  EXPECT_EQ(dialogs.FormsShown.size(), 3u);
}

// A press on a node and a quick move that leaves the node at once drag it the whole way; a
// tremble within the dead zone neither moves it nor makes a step.
TEST_F(DuctorTest, AQuickFirstMoveDragsTheNodeFromThePress) {
  DrawChain({{100, 100}, {300, 100}});
  TPipeObj* pipe = All<TPipeObj>()[0];
  TpwObject* node = pipe->GetEndMaster();
  const TPoint before{node->GetX(), node->GetY()};
  TScaleSetting* scale = form->pwDrawbox1->ScaleSetting();
  const std::vector<Byte> drawn = Body();

  Move({300, 100});
  InjectMousePress(Box(), TInjectedButton::Left, {300, 100});
  ProcessMessages();
  InjectMouseMove(Box(), {302, 101}, MK_LBUTTON);
  ProcessMessages();
  InjectMouseRelease(Box(), TInjectedButton::Left, {302, 101});
  ProcessMessages();
  EXPECT_EQ((TPoint{node->GetX(), node->GetY()}), before) << "two pixels are a tremble";
  EXPECT_EQ(Body(), drawn);

  Click({200, 300});
  ASSERT_EQ(form->DataMod->SelectedList()->Count(), 0) << "a press on a marked node drags at once";
  Move({300, 100});
  InjectMousePress(Box(), TInjectedButton::Left, {300, 100});
  ProcessMessages();
  for (TPoint p : {TPoint{340, 130}, TPoint{360, 160}}) {
    InjectMouseMove(Box(), p, MK_LBUTTON);
    ProcessMessages();
  }
  InjectMouseRelease(Box(), TInjectedButton::Left, {360, 160});
  ProcessMessages();
  EXPECT_EQ(node->GetX() - before.X, scale->PixelsToWorld(60));
  EXPECT_EQ(std::abs(node->GetY() - before.Y), scale->PixelsToWorld(60));
  EXPECT_EQ((TPoint{pipe->GetX2(), pipe->GetY2()}), (TPoint{node->GetX(), node->GetY()}));
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
  CtrlKey('Z');
  EXPECT_EQ(Body(), drawn) << "the drag is one step";
}

// The label lies over its pipe's middle; a double click on the pipe there still opens the pipe,
// a drag there moves the pipe with its label, and the label is still found off the pipe.
TEST_F(DuctorTest, APipeIsHitThroughItsLabel) {
  DrawChain({{100, 100}, {300, 100}});
  TPipeObj* pipe = All<TPipeObj>()[0];
  TTextWbrkObj* label = All<TTextWbrkObj>()[0];
  TRect bounds;
  label->MarginBounds(bounds);
  TScaleSetting* scale = form->pwDrawbox1->ScaleSetting();
  const TPoint onBoth{230, 100};
  const TPoint world = form->pwDrawbox1->ClientToWorldPoint(onBoth);
  ASSERT_TRUE(world.X > bounds.Left && world.X < bounds.Right && world.Y >= std::min(bounds.Top, bounds.Bottom) &&
              world.Y <= std::max(bounds.Top, bounds.Bottom))
      << "the point lies on the label";

  dialogs.OnForm = [](TForm&) { return mrOk; };
  Click(onBoth);
  InjectMouseDoubleClick(Box(), TInjectedButton::Left, onBoth);
  InjectMouseRelease(Box(), TInjectedButton::Left, onBoth);
  ProcessMessages();
  EXPECT_EQ(dialogs.FormsShown, std::vector<std::string>{"Pipe Information"});

  const TPoint labelBefore{label->GetX(), label->GetY()};
  const Integer y1 = pipe->GetY(), y2 = pipe->GetY2();
  Drag(onBoth, {230, 140});
  EXPECT_NEAR(std::abs(pipe->GetY() - y1), scale->PixelsToWorld(40), 1) << "the pipe moved as a whole";
  EXPECT_NEAR(std::abs(pipe->GetY2() - y2), scale->PixelsToWorld(40), 1);
  EXPECT_EQ(label->GetMaster(), pipe) << "the label stays on its pipe";
  EXPECT_NEAR(std::abs(label->GetY() - labelBefore.Y), scale->PixelsToWorld(40), 1);
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*form->pwDrawbox1), 0);
}

// A band drawn with Ctrl zooms to it, the middle button drags the drawing, a scale from the menu
// keeps the middle of the window (or centres a drawing that fits), and the status panel tells the
// cursor's position in metres and shows a scale bar.
TEST_F(DuctorTest, ViewsZoomToABandPanAndKeepTheMiddle) {
  TCustomDrawBox* box = form->pwDrawbox1;
  TScaleSetting* scale = box->ScaleSetting();
  // The window's middle as it stands: scroll bars that come or go move it by half their width,
  // which the checks allow.
  auto middle = [&] {
    const TRect client = box->ClientRect();
    return box->ClientToWorldPoint({client.Width() / 2, client.Height() / 2});
  };
  const Integer bar = GetSystemMetrics(SM_CXVSCROLL);
  auto near = [](TPoint A, TPoint B, Integer Tolerance) {
    return std::abs(A.X - B.X) <= Tolerance && std::abs(A.Y - B.Y) <= Tolerance;
  };
  auto pan = [&](TPoint From, TPoint To) {
    Move(From);
    InjectMousePress(Box(), TInjectedButton::Middle, From);
    ProcessMessages();
    InjectMouseMove(Box(), To, MK_MBUTTON);
    ProcessMessages();
    InjectMouseRelease(Box(), TInjectedButton::Middle, To);
    ProcessMessages();
  };
  DrawChain({{100, 100}, {300, 100}, {300, 300}});
  Move({300, 100});
  const TPoint nodeWorld = box->ClientToWorldPoint({300, 100});
  EXPECT_EQ(form->Label1->Caption(), Format("x %.2f m   y %.2f m", {scale->ToMeasure(nodeWorld.X), -scale->ToMeasure(nodeWorld.Y)}));
  EXPECT_EQ(form->ScaleBar->Caption(), "20 m");

  // The middle button drags the drawing along; a second chain beyond the first window makes a
  // drawing wider than the window.
  pan({300, 100}, {260, 140});
  EXPECT_TRUE(near(box->ClientToWorldPoint({260, 140}), nodeWorld, 1)) << "the node came along with the hand";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*box), 0);
  pan({500, 140}, {60, 140});
  DrawChain({{300, 200}, {500, 200}});
  const std::vector<Byte> drawn = Body();
  pan({60, 140}, {500, 140});
  ASSERT_TRUE(near(box->ClientToWorldPoint({260, 140}), nodeWorld, 1));

  // A band with Ctrl around the node zooms in on it.
  const Integer before = scale->Rcp_Scale();
  Move({230, 110});
  InjectMousePress(Box(), TInjectedButton::Left, {230, 110}, MK_CONTROL);
  ProcessMessages();
  for (TPoint p : {TPoint{260, 140}, TPoint{290, 170}}) {
    InjectMouseMove(Box(), p, MK_LBUTTON | MK_CONTROL);
    ProcessMessages();
  }
  InjectMouseRelease(Box(), TInjectedButton::Left, {290, 170}, MK_CONTROL);
  ProcessMessages();
  EXPECT_LT(scale->Rcp_Scale(), before);
  EXPECT_TRUE(near(middle(), nodeWorld, scale->PixelsToWorld(bar))) << "the band's middle is the window's";
  EXPECT_EQ(form->DataMod->SelectedList()->Count(), 0) << "a zoom band selects nothing";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*box), 0);

  // A scale from the menu keeps the middle of a drawing wider than the window, and centres one
  // that fits.
  ASSERT_TRUE(Menu({"View", "Scales", "1/1000"}));
  EXPECT_TRUE(near(middle(), nodeWorld, scale->PixelsToWorld(bar)));
  ASSERT_TRUE(Menu({"View", "Scales", "1/5000"}));
  TRect extent;
  form->DataMod->GetExtent(extent);
  EXPECT_TRUE(near(middle(), {(extent.Left + extent.Right) / 2, (extent.Top + extent.Bottom) / 2}, scale->PixelsToWorld(bar)))
      << middle().X << "," << middle().Y << " vs " << (extent.Left + extent.Right) / 2 << "," << (extent.Top + extent.Bottom) / 2;
  EXPECT_EQ(form->ScaleBar->Caption(), "100 m");
  InjectClick(*form->FitBtn);
  EXPECT_NE(scale->Rcp_Scale(), 5000) << "Fit fits the drawing into the window";
  EXPECT_EQ(PixelsUnlikeAFreshPaint(*box), 0);
  ASSERT_TRUE(Menu({"View", "Scales", "1/1000"}));
  EXPECT_EQ(Body(), drawn) << "viewing changes nothing";
}
