#include "apps/pipes/ductor_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/pipes/pipe_object.h"
#include "objects/object_records.h"
#include "objects/scene.h"
#include "platform/ui/input.h"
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
    form->PipesBtn->Click();
    for (TPoint p : Points) Click(p);
    RightClick({5, 5});
    RightClick({5, 5});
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

TEST_F(DuctorTest, PipesCarryMaterialAndDiameterAndTheirLabelsSitInTheMiddle) {
  form->MaterialCombo->SetText("Steel42");
  form->DNCombo->SetText("150");
  DrawChain({{100, 100}, {300, 100}, {300, 300}});
  const auto pipes = All<TPipeObj>();
  ASSERT_EQ(pipes.size(), 2u);
  EXPECT_EQ(pipes[0]->Material(), "Steel") << "cut to five characters";
  EXPECT_EQ(pipes[0]->DN(), 150);
  EXPECT_TRUE(pipes[0]->HasFlag(ofStartAttached) && pipes[0]->HasFlag(ofEndAttached));
  const auto texts = All<TTextWbrkObj>();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->GetText(), "Steel42 DN:150 k:1.0") << "the label shows the whole text";
  for (std::size_t i = 0; i < 2; ++i) {
    TPipeObj* p = pipes[i];
    EXPECT_NEAR(texts[i]->GetX(), (p->GetX() + p->GetX2()) / 2.0, 0.5);
    EXPECT_NEAR(texts[i]->GetY(), (p->GetY() + p->GetY2()) / 2.0, 0.5);
  }
  EXPECT_EQ(texts[0]->TextWidth() <= 150, true) << "a horizontal pipe wraps its label at 150";
  // Three nodes, each with its number label.
  EXPECT_EQ(All<TTxtLabObj>().size(), 3u);
  EXPECT_EQ(All<TTxtLabObj>()[1]->GetText(), std::to_string(pipes[0]->EndMaster()->ID()));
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

TEST_F(DuctorTest, ADrawingSavedAndOpenedComesBackWhole) {
  DrawChain({{100, 100}, {300, 100}, {300, 300}});
  const std::string path = testing::TempDir() + "ductor_test.rhr";
  dialogs.FileAnswer = path;
  form->save1->Click();
  TMemoryStream saved;
  saved.LoadFromFile(path);
  // Read back at the same scale, the drawing saves to the same bytes.
  form->DataMod->LoadFromFile(path);
  form->DataMod->SaveToFile(path);
  TMemoryStream again;
  again.LoadFromFile(path);
  EXPECT_EQ(again.Bytes(), saved.Bytes());
  // "open" replaces the drawing and fits it into the window.
  DrawChain({{50, 250}, {80, 280}});
  ASSERT_EQ(All<TPipeObj>().size(), 3u);
  form->open1->Click();
  EXPECT_EQ(All<TPipeObj>().size(), 2u);
  for (TPipeObj* p : All<TPipeObj>()) EXPECT_NE(p->EndMaster(), nullptr);
  EXPECT_LT(form->pwDrawbox1->ScaleSetting()->Rcp_Scale(), 1000) << "fitted";
  std::remove(path.c_str());
  dialogs.FileAnswer.clear();
  form->open1->Click();  // cancelled: nothing changes
  EXPECT_EQ(All<TPipeObj>().size(), 2u);
}

TEST_F(DuctorTest, ADoubleClickOnAPipeShowsItsInformation) {
  DrawChain({{100, 100}, {300, 100}});
  TPipeObj* pipe = All<TPipeObj>()[0];
  std::vector<std::string> shown;
  dialogs.OnForm = [&](TForm& Form) {
    auto& editor = dynamic_cast<TPipeEditor&>(Form);
    shown = {editor.IDLab->Caption(), editor.KN1Lab->Caption(), editor.KN2Lab->Caption(), editor.DNLab->Caption(),
             editor.MatLab->Caption()};
    return mrOk;
  };
  Click({200, 100});
  InjectMouseDoubleClick(Box(), TInjectedButton::Left, {200, 100});
  InjectMouseRelease(Box(), TInjectedButton::Left, {200, 100});
  ProcessMessages();
  EXPECT_EQ(dialogs.FormsShown, std::vector<std::string>{"Pipe Information"});
  EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(pipe->ID()), std::to_string(pipe->Master()->ID()),
                                             std::to_string(pipe->EndMaster()->ID()), "100", "PVC"}));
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

TEST_F(DuctorTest, LayersHideAndShowAndANodeDragBringsItsPipesAndLabel) {
  DrawChain({{100, 100}, {300, 100}});
  ASSERT_EQ(form->Layers->Items(2)->Caption(), "Text");
  form->Layers->Items(2)->Click();
  EXPECT_FALSE(form->DataMod->GetLayer(3)->Visible());
  EXPECT_EQ(form->DataMod->GetObjectCount(), 1 + 4) << "the pipe, two nodes and their labels";
  form->Layers->Items(2)->Click();
  EXPECT_TRUE(form->DataMod->GetLayer(3)->Visible());

  TPipeObj* pipe = All<TPipeObj>()[0];
  TpwObject* node = pipe->Master();
  TTxtLabObj* label = All<TTxtLabObj>()[0];
  const TPoint labelBefore{label->GetX(), label->GetY()};
  const TPoint nodeBefore{node->GetX(), node->GetY()};
  Click({100, 100});
  Move({100, 100});
  InjectMousePress(Box(), TInjectedButton::Left, {100, 100});
  InjectMouseMove(Box(), {101, 101}, MK_LBUTTON);
  ProcessMessages();
  InjectMouseMove(Box(), {100, 160}, MK_LBUTTON);
  ProcessMessages();
  InjectMouseRelease(Box(), TInjectedButton::Left, {100, 160});
  ProcessMessages();
  EXPECT_GT(node->GetY(), nodeBefore.Y);
  EXPECT_EQ((TPoint{pipe->GetX(), pipe->GetY()}), (TPoint{node->GetX(), node->GetY()}));
  EXPECT_EQ(label->GetY() - labelBefore.Y, node->GetY() - nodeBefore.Y);
}

}  // namespace
