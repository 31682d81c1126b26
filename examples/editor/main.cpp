// A small drawing editor from the Plotwerk kit: a form with a drawing box at 1:100 in
// centimetres, a point creator, a line creator that joins points, the select tool, and a menu to
// open and save drawings.
//
//   editor                 shows the editor
//   editor --check FILE    draws two points and a line, saves them to FILE, reads them back and
//                          exits with 0 when the drawing came back whole

#include <cstring>
#include <iostream>
#include <string>

#include "document/data_module.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "surface/draw_box.h"
#include "tools/creators.h"
#include "tools/line_creators.h"
#include "tools/mark_move.h"

class TEditorForm : public TForm {
public:
  explicit TEditorForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("EditorForm");
    SetCaption("Plotwerk editor");
    SetBounds(0, 0, 640, 480);
    // Components are made inside LoadComponent: when it returns, every one of them has been
    // told that the form is complete (Loaded), and the drawing box has set up its scale,
    // mapping and data module. A box made outside it is not ready to draw.
    LoadComponent(*this, [this] {
      auto* menu = new TMainMenu(this);
      auto* file = Item(menu->Items(), "File");
      Item(file, "Open...", [this](TObject*) { Open(); });
      Item(file, "Save...", [this](TObject*) { Save(); });
      SetMenu(menu);

      auto* bar = new TPanel(this);
      bar->SetAlign(alTop);
      bar->SetHeight(32);
      bar->SetParent(this);
      auto* pointsButton = Button(bar, "Points", 6);
      LinesButton = Button(bar, "Lines", 72);

      Box = new TpwDrawbox(this);
      Box->SetName("Box");
      Box->SetAlign(alClient);
      Box->SetColor(clWhite);
      Box->ScaleSetting()->SetMinUnit(cm);
      Box->ScaleSetting()->SetRcp_Scale(100);
      Box->SetParent(this);

      Document = new TpwDataModule(this);
      Document->SetName("Document");
      Document->SetDrawForm(Box);
      Box->SetDataModule(Document);

      Points = new TpwPoints(this);
      Points->SetName("Points");
      Points->SetDrawForm(Box);
      Points->SetButton(pointsButton);
      Points->Generator()->SetShape(stCircle);
      Points->Generator()->SetWidth(50);
      Points->Generator()->SetHeight(50);
      Points->Generator()->SetHotspotX(25);
      Points->Generator()->SetHotspotY(25);
      Points->Generator()->Brush()->SetColor(clAqua);

      Lines = new TLineDepends(this);
      Lines->SetName("Lines");
      Lines->SetDrawForm(Box);
      Lines->SetButton(LinesButton);
      Lines->SetMasterObject(Points);
      Lines->SetPolyShape(true);
      Lines->Generator()->Pen()->SetColor(clBlue);

      Select = new TMarkMove(this);
      Select->SetName("Select");
      Select->SetDrawForm(Box);
    });
  }

  TpwDrawbox* Box = nullptr;
  TpwDataModule* Document = nullptr;
  TpwPoints* Points = nullptr;
  TLineDepends* Lines = nullptr;
  TMarkMove* Select = nullptr;
  TButton* LinesButton = nullptr;

private:
  TMenuItem* Item(TMenuItem* Parent, const std::string& Caption, TNotifyEvent OnClick = nullptr) {
    auto* item = new TMenuItem(this);
    item->SetCaption(Caption);
    item->OnClick = std::move(OnClick);
    Parent->Add(item);
    return item;
  }
  TButton* Button(TWinControl* Parent, const std::string& Caption, Integer Left) {
    auto* button = new TButton(this);
    button->SetCaption(Caption);
    button->SetBounds(Left, 4, 60, 24);
    button->SetParent(Parent);
    return button;
  }
  void Open() {
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Drawings|*.pwd";
    if (dialog.Execute()) Document->LoadFromFile(dialog.FileName);
  }
  void Save() {
    TSaveDialog dialog(nullptr);
    dialog.Filter = "Drawings|*.pwd";
    dialog.DefaultExt = "pwd";
    if (dialog.Execute()) Document->SaveToFile(dialog.FileName);
  }
};

// Draws a line between two new points with the mouse, as a person would, then saves and reads
// back: what the package test runs.
int Check(TEditorForm& Form, const std::string& FileName) {
  Form.Show();
  ProcessMessages();
  Form.LinesButton->Click();
  HWND box = Form.Box->Handle();
  auto click = [box](TInjectedButton Button, TPoint P) {
    InjectMouseMove(box, P);
    ProcessMessages();
    InjectMousePress(box, Button, P);
    InjectMouseRelease(box, Button, P);
    ProcessMessages();
  };
  click(TInjectedButton::Left, {100, 100});
  click(TInjectedButton::Left, {300, 200});
  click(TInjectedButton::Right, {5, 5});
  click(TInjectedButton::Right, {5, 5});
  Form.Document->SaveToFile(FileName);
  Form.Document->Clear();
  Form.Document->LoadFromFile(FileName);
  const Integer count = Form.Document->GetObjectCount();
  std::cout << "objects read back: " << count << "\n";
  return count == 3 ? 0 : 1;
}

int main(int argc, char** argv) {
  Application()->Initialize();
  Application()->SetTitle("Plotwerk editor");
  TEditorForm* form = nullptr;
  Application()->CreateForm(form);
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return Check(*form, argv[2]);
  Application()->Run();
  return 0;
}
