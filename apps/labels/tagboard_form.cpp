/*
 * Builds Tagboard's form in code: a tool panel, a maroon drawing box with its data module, three
 * label creators tied to the EL, Rct and Ccl buttons, a printer, the select tool, moveable rulers
 * and a PDF dialog. The constructor sets the form's look and events, then runs BuildToolBar before
 * BuildDrawing, since the label creators are handed Button1 to Button3. Keys on the drawing box
 * drive copy, cut, paste, select-all and delete through MarkMove1 and the data module. Printing
 * turns the white rulers black for the page and back afterwards.
 */
#include "apps/labels/tagboard_form.h"

#include "platform/ui/printers.h"
#include "surface/box_clipboard.h"

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("Tagboard");
  SetColor(clBtnFace);
  TFont font;
  font.SetName("MS Sans Serif");
  font.SetHeight(11);
  SetFont(&font);
  SetBounds(0, 0, 600, 367);
  SetPosition(poScreenCenter);
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
  // pwDrawbox1 is made during construction, before the form is shown, so keys go to the drawing
  // from the start.
  OnShow = [this](TObject*) { pwDrawbox1->SetFocus(); };
  LoadComponent(*this, [this] {
    BuildToolBar();
    BuildDrawing();
  });
}

void TForm1::BuildToolBar() {
  Panel1 = new TPanel(this);
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(41);
  Panel1->SetParent(this);
  Integer x = 8;
  // Controls run left to right from x 8 with 6-pixel gaps, centred in the 41-pixel panel: a
  // 25-high button gets top (41 - 25) / 2 = 8.
  auto place = [&](TControl* Control, Integer Width, Integer Height) {
    Control->SetBounds(x, (41 - Height) / 2, Width, Height);
    Control->SetParent(Panel1);
    x += Width + 6;
  };
  HelpBtn = new TBitBtn(this);
  HelpBtn->SetKind(bkHelp);
  HelpBtn->SetCaption("");
  HelpBtn->OnClick = [this](TObject* S) { HelpBtnClick(S); };
  place(HelpBtn, 25, 25);
  auto button = [&](const std::string& Caption) {
    auto* b = new TButton(this);
    b->SetCaption(Caption);
    place(b, 56, 25);
    return b;
  };
  // These three get no OnClick here: each is given to its label creator through SetButton in
  // BuildDrawing.
  Button1 = button("EL");
  Button2 = button("Rct");
  Button3 = button("Ccl");
  // Widens the gap before Print to 24 pixels, setting Print and Delete apart from the creator
  // buttons.
  x += 18;
  Button4 = button("Print");
  Button4->OnClick = [this](TObject* S) { Button4Click(S); };
  Button5 = button("Delete");
  Button5->OnClick = [this](TObject* S) { Button5Click(S); };

  Panel2 = new TPanel(this);
  Panel2->SetAlign(alBottom);
  Panel2->SetHeight(25);
  Panel2->SetParent(this);
}

void TForm1::BuildDrawing() {
  pwDrawbox1 = new TpwDrawbox(this);
  pwDrawbox1->SetName("pwDrawbox1");
  pwDrawbox1->SetAlign(alClient);
  pwDrawbox1->SetAutoScroll(true);
  pwDrawbox1->SetColor(clMaroon);
  pwDrawbox1->Grid()->SetVisible(false);
  pwDrawbox1->Grid()->SetCapture(false);
  pwDrawbox1->Grid()->SetShowEvery(0);
  TScaleSetting* scale = pwDrawbox1->ScaleSetting();
  scale->SetBlankZone(10);
  scale->SetRcp_Limit(0);
  scale->SetOrigin(RightBottom);
  pwDrawbox1->Shadows()->SetdX(10);
  pwDrawbox1->Shadows()->SetdY(7);
  pwDrawbox1->Shadows()->Brush()->SetColor(clGray);
  TpwApplication* app = pwDrawbox1->Application();
  app->SetAppID(0);
  app->SetVersionMajor(1);
  app->SetVersionMinor(0);
  app->SetVersionRelease(0);
  app->SetVersionBuild(8);
  pwDrawbox1->SetScrollAnchor(false);
  pwDrawbox1->SetNavigation(true);
  // Labels go through the clipboard with the usual keys (the program has no menu for them);
  // Ctrl+A selects them all and Delete deletes the selection.
  pwDrawbox1->OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) {
    // Escape returns from a label tool to selecting.
    if (Key == VK_ESCAPE && Shift == TShiftState{} && pwDrawbox1->ActiveTool() != MarkMove1) {
      pwDrawbox1->ActivateDefaultTool();
      Key = 0;
      return;
    }
    // This means exactly Ctrl, with no Shift or Alt; a key such as Ctrl+Shift+C returns at the
    // next line with Key untouched.
    const bool ctrl = Shift == TShiftState{ssCtrl} && (Key == 'C' || Key == 'X' || Key == 'V' || Key == 'A');
    if (!ctrl && !(Shift == TShiftState{} && Key == VK_DELETE)) return;
    // While the select tool drags, the labels it carries are hidden until the button goes up.
    if (MarkMove1->HasState(tsMoving)) {
      MessageBeep(0);
      Key = 0;
      return;
    }
    if (Key == 'C') CopySelected(*pwDrawbox1);
    else if (Key == 'X') CutSelected(*pwDrawbox1);
    else if (Key == 'V') {
      // What is pasted lands where the mouse points and is selected, to be dragged as one.
      pwDrawbox1->ActivateDefaultTool();
      const std::optional<TPoint> at = pwDrawbox1->CursorWorldPoint();
      // With no cursor point, PasteObjects places the objects without a target point; either way
      // the pasted objects become MarkMove1's selection.
      MarkMove1->Select(at ? PasteObjectsAt(*pwDrawbox1, *at) : PasteObjects(*pwDrawbox1));
    }
    else if (Key == 'A') {
      // The select tool is made active before selecting all, as for paste.
      pwDrawbox1->ActivateDefaultTool();
      MarkMove1->SelectAll();
    } else if (Key == VK_DELETE) pwDrawbox1->DataModule()->DeleteSelected();
    else return;
    // Clearing Key marks each of the five handled commands as consumed.
    Key = 0;
  };
  pwDrawbox1->SetParent(this);

  tpwDataModule1 = new TpwDataModule(this);
  tpwDataModule1->SetName("tpwDataModule1");
  tpwDataModule1->SetDrawForm(pwDrawbox1);
  tpwDataModule1->SetCapacity(50);
  pwDrawbox1->SetDataModule(tpwDataModule1);

  // The three label creators differ in their button, order, numbers, colours and frame.
  struct TLook {
    // A reference to the form's member pointer, so writing look.Creator fills pwLabels1 to
    // pwLabels3 even though the loop walks const entries.
    TpwLabels*& Creator;
    const char* Name;
    TButton* Button;
    Integer ZOrder;
    Integer Counter;
    TColor Brush;
    TShapetype Shape;
  };
  for (const TLook& look : {TLook{pwLabels1, "pwLabels1", Button1, 3, 1, clLime, stEllipse},
                            TLook{pwLabels2, "pwLabels2", Button2, 2, 2, clYellow, stRoundRect},
                            TLook{pwLabels3, "pwLabels3", Button3, 1, 3, clAqua, stCircle}}) {
    auto* creator = new TpwLabels(this);
    look.Creator = creator;
    creator->SetName(look.Name);
    creator->SetDrawForm(pwDrawbox1);
    creator->SetButton(look.Button);
    // The generator is cast to TTxtGenerator without a check; the text settings below rely on
    // TpwLabels supplying that kind.
    auto* g = static_cast<TTxtGenerator*>(creator->Generator());
    g->SetZOrder(look.ZOrder);
    g->SetCounter(look.Counter);
    g->Brush()->SetColor(look.Brush);
    g->Font()->SetName("Arial");
    g->Font()->SetHeight(30);
    g->SetShape(look.Shape);
    g->SetLayer(0);
    g->SetHotspotX(0);
    g->SetHotspotY(0);
    g->SetSlaveX(0);
    g->SetSlaveY(0);
    g->TextAlign()->Horz = haCenter;
    g->TextAlign()->Vert = vaCenter;
    g->SetFrameDX(10);
    g->SetFrameDY(10);
    g->SetWordBreak(0);
  }
  // Labels 1 and 2 share one handler that names each new label by its ID; pwLabels3 gets no
  // OnObjectSetData here.
  pwLabels1->OnObjectSetData = [this](TpwObject* O) { pwLabels1ObjectSetData(O); };
  pwLabels2->OnObjectSetData = [this](TpwObject* O) { pwLabels1ObjectSetData(O); };
  TCustomGenerator* circles = pwLabels3->Generator();
  // Set after the loop, these override only the third creator: a hatched brush and bold yellow
  // text.
  circles->Brush()->SetStyle(bsDiagCross);
  circles->Font()->SetStyle({fsBold});
  circles->Font()->SetColor(clYellow);

  pwPrinter1 = new TpwPrinter(this);
  pwPrinter1->SetName("pwPrinter1");
  pwPrinter1->SetDrawForm(pwDrawbox1);
  pwPrinter1->Margin()->Left = 20;
  pwPrinter1->Margin()->Right = 0;
  pwPrinter1->Margin()->Top = 20;
  pwPrinter1->Margin()->Bottom = 40;
  pwPrinter1->SetOptions({poFrame});
  pwPrinter1->SetScaling(psScaleToFit);

  // The key handler reads MarkMove1 only when a key arrives, so making it here, after that handler
  // was assigned, is enough.
  MarkMove1 = new TMarkMove(this);
  MarkMove1->SetName("MarkMove1");
  MarkMove1->SetDrawForm(pwDrawbox1);
  MarkMove1->SetCursor(crDefault);
  MarkMove1->SetDelay(0);
  MarkMove1->SetFindLines(10);
  MarkMove1->SetBandSelect(true);
  MarkMove1->SetDragFromPress(true);
  // Red marks would vanish on the maroon drawing.
  MarkMove1->SetMarkColor(clWhite);

  pwScales1 = new TpwScales(this);
  pwScales1->SetName("pwScales1");
  pwScales1->SetDrawForm(pwDrawbox1);
  TCustomGenerator* rulers = pwScales1->Generator();
  rulers->SetZOrder(8);
  rulers->SetCounter(0);
  // White rulers suit the maroon box; Button4Click turns them black while printing.
  rulers->Pen()->SetColor(clWhite);
  rulers->Font()->SetName("MS Sans Serif");
  rulers->Font()->SetHeight(-13);
  rulers->Font()->SetColor(clWhite);
  rulers->SetLayer(0);
  rulers->SetOptions({});
  pwScales1->SetCreateBoxObjects(false);
  pwScales1->SetDirection(both);
  pwScales1->SetPosition(spZero);
  pwScales1->SetRuler(rMinUnit);
  pwScales1->SetMoveable(true);

  PdfDialog = new TSaveDialog(this);
  PdfDialog->DefaultExt = "pdf";
  PdfDialog->Filter = "PDF|*.pdf";
  PdfDialog->Title = "Print to PDF";
}

// --- handlers -------------------------------------------------------------------------------

void TForm1::FormCreate(TObject*) { ::Application()->SetHelpFile("Examples.hlp"); }
void TForm1::FormDestroy(TObject*) { ::Application()->HelpCommand(HELP_QUIT, 0); }
void TForm1::HelpBtnClick(TObject*) { ::Application()->HelpContext(600); }

void TForm1::pwLabels1ObjectSetData(TpwObject* CurrentObject) {
  // ID 7 gives the text "Label 7".
  CurrentObject->SetText("Label " + std::to_string(CurrentObject->ID()));
}

void TForm1::Button4Click(TObject*) {
  // Without a printer the page goes to a PDF file of the user's choice.
  TPrintJobSettings settings;
  // When the print service reports output to a file, cancelling the PDF dialog cancels the whole
  // print.
  if (PrintService().PrintsToFile(settings)) {
    if (!PdfDialog->Execute()) return;
    Printer()->SetOutputFileName(PdfDialog->FileName);
  }
  // The rulers are white on the maroon drawing; on white paper they print black, and white again
  // on the screen afterwards, however the printing ended.
  TCustomGenerator* rulers = pwScales1->Generator();
  // Default member initializers run in declaration order, so Rulers is set before Pen and Font
  // read the current colours through it; the destructor restores them when Print returns or
  // throws.
  struct TInk {
    TCustomGenerator* Rulers;
    TColor Pen = Rulers->Pen()->Color();
    TColor Font = Rulers->Font()->Color();
    ~TInk() {
      Rulers->Pen()->SetColor(Pen);
      Rulers->Font()->SetColor(Font);
    }
  } ink{rulers};
  rulers->Pen()->SetColor(clBlack);
  rulers->Font()->SetColor(clBlack);
  pwPrinter1->Print();
}

// Same action as the Delete key on the drawing box.
void TForm1::Button5Click(TObject*) { pwDrawbox1->DataModule()->DeleteSelected(); }
