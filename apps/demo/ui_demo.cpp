// A small form built from the platform's controls: a main menu, a tool panel with buttons, a
// speed button and combo boxes, a status panel and a scrolling paint area.

#include <string>

#include "platform/core/system.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "surface/scroll_paint.h"

namespace {

// A drawing larger than the window: a millimetre-paper grid with a few shapes on it.
class TDemoArea : public TScrollPaint {
public:
  // The scroll ranges match the 1200 by 900 extent that PaintContents draws.
  explicit TDemoArea(TComponent* AOwner) : TScrollPaint(AOwner) {
    SetColor(clWhite);
    HorzScrollBar()->SetRange(1200);
    VertScrollBar()->SetRange(900);
  }

protected:
  void PaintContents() override {
    TCanvas* canvas = Canvas();
    // Every coordinate below is shifted by the negated scroll positions: with the horizontal bar
    // at 100, the vertex at x 300 is drawn at pixel 200.
    const Integer dx = -HorzScrollBar()->Position();
    const Integer dy = -VertScrollBar()->Position();
    canvas->Pen()->SetColor(0xE0E0E0);
    // Grid lines fall every 20 units with both ends included: 61 vertical lines for 0 to 1200 and
    // 46 horizontal ones for 0 to 900.
    for (Integer x = 0; x <= 1200; x += 20) {
      canvas->MoveTo(x + dx, dy);
      canvas->LineTo(x + dx, 900 + dy);
    }
    for (Integer y = 0; y <= 900; y += 20) {
      canvas->MoveTo(dx, y + dy);
      canvas->LineTo(1200 + dx, y + dy);
    }
    canvas->Pen()->SetColor(clGreen);
    canvas->Pen()->SetWidth(3);
    canvas->MoveTo(60 + dx, 300 + dy);
    canvas->LineTo(300 + dx, 120 + dy);
    canvas->LineTo(560 + dx, 260 + dy);
    // The pen goes back to width 1 before the circles, so only the polyline is thick.
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(clBlack);
    canvas->Brush()->SetColor(clAqua);
    // Each vertex of the polyline gets a 20-unit circle centred on it; for (60, 300) the box runs
    // from (50, 290) to (70, 310).
    for (TPoint p : {TPoint{60, 300}, TPoint{300, 120}, TPoint{560, 260}})
      canvas->Ellipse(p.X - 10 + dx, p.Y - 10 + dy, p.X + 10 + dx, p.Y + 10 + dy);
    canvas->Brush()->SetColor(clPurple);
    canvas->Font()->SetColor(clWhite);
    canvas->TextOut(290 + dx, 135 + dy, " 2 ");
    // The brush is cleared only after the first text, so " 2 " keeps its purple box while the
    // second text is written straight onto the grid.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(clBlack);
    canvas->TextOut(180 + dx, 220 + dy, "PVC DN:100 k:1.0");
  }
};

class TDemoForm : public TForm {
public:
  explicit TDemoForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Plotwerk");
    SetPosition(poScreenCenter);
    // BuildMenu runs before the status label exists; its handlers read FScaleLabel only when
    // clicked, by which time the constructor has set it.
    BuildMenu();
    BuildToolPanel();
    BuildStatusPanel();
    // Made after both panels, so alClient gives it the space left between the top tool panel and
    // the bottom status panel.
    auto* area = new TDemoArea(this);
    area->SetAlign(alClient);
    area->SetParent(this);
    SetClientWidth(600);
    SetClientHeight(420);
  }

private:
  // Returns the new item so it can be the Parent of further items, as the View and Calculation
  // menus nest below.
  TMenuItem* Item(TMenuItem* Parent, const std::string& Caption, TNotifyEvent OnClick = nullptr) {
    auto* item = new TMenuItem(this);
    item->SetCaption(Caption);
    item->OnClick = std::move(OnClick);
    Parent->Add(item);
    return item;
  }

  void BuildMenu() {
    auto* menu = new TMainMenu(this);
    TMenuItem* file = Item(menu->Items(), "&File");
    Item(file, "&open", [this](TObject*) {
      TOpenDialog dialog(nullptr);
      dialog.Filter = "Rohre|*.rhr";
      dialog.DefaultExt = "rhr";
      // A cancelled dialog leaves the status label unchanged; a chosen file's name replaces the
      // scale text.
      if (dialog.Execute()) FScaleLabel->SetCaption(dialog.FileName);
    });
    Item(file, "-");
    Item(file, "E&xit", [this](TObject*) { Close(); });
    TMenuItem* scales = Item(Item(menu->Items(), "&View"), "&Scales");
    // The three items share group 1 as radio items; only the 1/1000 item starts checked, matching
    // the status label's initial "M 1:1000".
    for (Integer rcp : {1000, 2000, 5000}) {
      TMenuItem* scale = Item(scales, "1/" + IntToStr(rcp));
      scale->SetRadioItem(true);
      scale->SetGroupIndex(1);
      scale->SetChecked(rcp == 1000);
      // OnClick is set here rather than through Item because the lambda needs the item pointer,
      // which exists only after Item returns; each item captures its own scale and rcp.
      scale->OnClick = [this, scale, rcp](TObject*) {
        scale->SetChecked(true);
        FScaleLabel->SetCaption("M 1:" + IntToStr(rcp));
      };
    }
    Item(Item(menu->Items(), "&Calculation"), "&Length", [](TObject*) {
      // The message is fixed text: nothing is summed.
      MessageDlg("Sum of the pipe lengths is       0.00 m", mtInformation, {mbOK}, 0);
    });
    SetMenu(menu);
  }

  void BuildToolPanel() {
    auto* panel = new TPanel(this);
    panel->SetAlign(alTop);
    panel->SetHeight(33);
    panel->SetParent(this);
    Integer x = 6;
    // Lays controls out left to right with 6-pixel gaps, centred in the 33-pixel panel: a 23-high
    // button gets top (33 - 23) / 2 = 5.
    auto place = [&](TControl* control, Integer width, Integer height) {
      control->SetBounds(x, (33 - height) / 2, width, height);
      control->SetParent(panel);
      x += width + 6;
    };
    auto* help = new TBitBtn(this);
    help->SetKind(bkHelp);
    help->SetCaption("");
    help->OnClick = [](TObject*) { Application()->HelpContext(700); };
    place(help, 22, 22);
    auto* pipes = new TSpeedButton(this);
    pipes->SetCaption("Pipes");
    pipes->SetGroupIndex(1);
    pipes->SetAllowAllUp(true);
    place(pipes, 56, 23);
    auto* del = new TButton(this);
    del->SetCaption("Del");
    place(del, 48, 23);
    auto addCombo = [&](const std::string& caption, std::initializer_list<std::string> items,
                        const std::string& text) {
      auto* label = new TLabel(this);
      label->SetCaption(caption);
      place(label, 0, 15);
      // place advanced x by 0 + 6; x is instead recomputed from the label's reported position and
      // width, so the combo starts 4 pixels after it.
      x = label->Left() + label->Width() + 4;
      auto* combo = new TComboBox(this);
      combo->Items()->Assign(items);
      combo->SetText(text);
      combo->SetDropDownCount(5);
      place(combo, 72, 24);
    };
    addCombo("Material:", {"St", "GG", "GGG", "PVC", "AZ"}, "PVC");
    addCombo("DN:", {"50", "80", "100", "150", "200"}, "100");
  }

  void BuildStatusPanel() {
    auto* panel = new TPanel(this);
    panel->SetAlign(alBottom);
    panel->SetHeight(22);
    panel->SetBevelOuter(bvLowered);
    panel->SetParent(this);
    FScaleLabel = new TLabel(this);
    FScaleLabel->SetLeft(8);
    FScaleLabel->SetTop(3);
    FScaleLabel->SetCaption("M 1:1000");
    FScaleLabel->SetParent(panel);
  }

  TLabel* FScaleLabel = nullptr;
};

}  // namespace

int main() {
  Application()->Initialize();
  Application()->SetTitle("Plotwerk");
  Application()->SetHelpFile("Examples.hlp");
  TDemoForm* form = nullptr;
  Application()->CreateForm(form);
  Application()->Run();
  return 0;
}
