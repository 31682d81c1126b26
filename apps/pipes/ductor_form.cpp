#include "apps/pipes/ductor_form.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "apps/pipes/epanet.h"
#include "apps/pipes/export_dialog.h"
#include "apps/pipes/pipe_object.h"
#include "document/drawing_file.h"
#include "geometry/process_state.h"
#include "platform/core/system.h"
#include "surface/box_clipboard.h"
#include "platform/ui/cursors.h"
#include "platform/ui/printers.h"
#include "text/text_object.h"

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form2");
  SetCaption("Ductor3");
  SetColor(clBtnFace);
  TFont font;
  font.SetName("System");
  font.SetHeight(14);
  SetFont(&font);
  SetBounds(0, 0, 576, 531);
  SetPosition(poScreenCenter);
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
  OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
  // Keys reach the drawing from the start.
  OnShow = [this](TObject*) { pwDrawbox1->SetFocus(); };
  LoadComponent(*this, [this] {
    BuildMenu();
    BuildToolBar();
    BuildDrawing();
  });
}

namespace {
// "1 pipe", "2 pipes".
std::string Counted(Int64 N, const char* One, const char* Many) { return std::to_string(N) + " " + (N == 1 ? One : Many); }
}  // namespace

// Every command leaves the title and the other commands up to date.
TMenuItem* TForm2::Item(TMenuItem* Parent, const std::string& Caption, TNotifyEvent OnClick) {
  auto* item = new TMenuItem(this);
  item->SetCaption(Caption);
  if (OnClick)
    item->OnClick = [this, onClick = std::move(OnClick)](TObject* Sender) {
      onClick(Sender);
      PostUpdateCommands();
    };
  Parent->Add(item);
  return item;
}

void TForm2::BuildMenu() {
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  TMenuItem* file = Item(MainMenu1->Items(), "File");
  // A menu that opens shows its commands as they stand.
  file->OnClick = [this](TObject*) { UpdateCommands(); };
  New1 = Item(file, "New", [this](TObject* S) { New1Click(S); });
  New1->SetShortCut(ShortCut('N', {ssCtrl}));
  open1 = Item(file, "open", [this](TObject* S) { open1Click(S); });
  open1->SetShortCut(ShortCut('O', {ssCtrl}));
  save1 = Item(file, "save", [this](TObject* S) { save1Click(S); });
  save1->SetShortCut(ShortCut('S', {ssCtrl}));
  SaveAs1 = Item(file, "Save As...", [this](TObject* S) { SaveAs1Click(S); });
  SaveAs1->SetShortCut(ShortCut('S', {ssCtrl, ssShift}));
  Recent1 = Item(file, "Recent Files");
  Item(file, "-");
  ImportEpanet1 = Item(file, "Import EPANET...", [this](TObject* S) { ImportEpanet1Click(S); });
  ExportEpanet1 = Item(file, "Export EPANET...", [this](TObject* S) { ExportEpanet1Click(S); });
  ExportPdf1 = Item(file, "Export PDF...", [this](TObject* S) { ExportPdf1Click(S); });
  ExportPng1 = Item(file, "Export PNG...", [this](TObject* S) { ExportPng1Click(S); });
  Item(file, "-");
  Quit1 = Item(file, "Quit", [this](TObject* S) { Quit1Click(S); });
  Quit1->SetShortCut(ShortCut('Q', {ssCtrl}));
  TMenuItem* edit = Item(MainMenu1->Items(), "Edit");
  edit->OnClick = file->OnClick;
  Undo1 = Item(edit, "Undo", [this](TObject* S) { Undo1Click(S); });
  Undo1->SetShortCut(ShortCut('Z', {ssCtrl}));
  Redo1 = Item(edit, "Redo", [this](TObject* S) { Redo1Click(S); });
  Redo1->SetShortCut(ShortCut('Y', {ssCtrl}));
  Item(edit, "-");
  Cut1 = Item(edit, "Cut", [this](TObject* S) { Cut1Click(S); });
  Cut1->SetShortCut(ShortCut('X', {ssCtrl}));
  Copy1 = Item(edit, "Copy", [this](TObject* S) { Copy1Click(S); });
  Copy1->SetShortCut(ShortCut('C', {ssCtrl}));
  Paste1 = Item(edit, "Paste", [this](TObject* S) { Paste1Click(S); });
  Paste1->SetShortCut(ShortCut('V', {ssCtrl}));
  Item(edit, "-");
  SelectAll1 = Item(edit, "Select All", [this](TObject* S) { SelectAll1Click(S); });
  SelectAll1->SetShortCut(ShortCut('A', {ssCtrl}));
  Delete1 = Item(edit, "Delete", [this](TObject* S) { Delete1Click(S); });
  Delete1->SetShortCut(ShortCut(VK_DELETE, {}));
  TMenuItem* view = Item(MainMenu1->Items(), "View");
  TMenuItem* scales = Item(view, "Scales");
  auto full = [this](TObject* S) { Full1Click(S); };
  N110001 = Item(scales, "1/1000", full);
  N120001 = Item(scales, "1/2000", full);
  N150001 = Item(scales, "1/5000", full);
  Full1 = Item(scales, "Full Screen", full);
  Full1->SetShortCut(ShortCut('0', {ssCtrl}));
  Layers = Item(view, "Layers");
  TMenuItem* calculation = Item(MainMenu1->Items(), "Calculation");
  Length1 = Item(calculation, "Length", [this](TObject* S) { Length1Click(S); });
  SetMenu(MainMenu1);
}

void TForm2::BuildToolBar() {
  Panel1 = new TPanel(this);
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(33);
  Panel1->SetParent(this);
  Integer x = 6;
  auto place = [&](TControl* Control, Integer Width, Integer Height) {
    Control->SetBounds(x, (33 - Height) / 2, Width, Height);
    Control->SetParent(Panel1);
    x += Width + 6;
  };
  HelpBtn = new TBitBtn(this);
  HelpBtn->SetKind(bkHelp);
  HelpBtn->SetCaption("");
  HelpBtn->OnClick = [this](TObject* S) { HelpBtnClick(S); };
  place(HelpBtn, 20, 20);
  PipesBtn = new TSpeedButton(this);
  PipesBtn->SetCaption("Pipes");
  // Down while the pipe tool is active.
  PipesBtn->SetGroupIndex(1);
  PipesBtn->SetAllowAllUp(true);
  place(PipesBtn, 56, 23);
  DelBtn = new TButton(this);
  DelBtn->SetCaption("Del");
  DelBtn->SetVisible(false);
  DelBtn->OnClick = [this](TObject* S) {
    DelBtnClick(S);
    PostUpdateCommands();
  };
  place(DelBtn, 48, 23);
  auto combo = [&](TLabel*& Label, TComboBox*& Combo, const std::string& Caption,
                   std::initializer_list<std::string> Items, const std::string& Text) {
    Label = new TLabel(this);
    Label->SetCaption(Caption);
    Label->SetVisible(false);
    place(Label, 0, 15);
    x = Label->Left() + Label->Width() + 4;
    Combo = new TComboBox(this);
    Combo->Items()->Assign(Items);
    Combo->SetText(Text);
    Combo->SetDropDownCount(5);
    Combo->SetVisible(false);
    place(Combo, 72, 24);
  };
  combo(MaterialLab, MaterialCombo, "Material:", {"St", "GG", "GGG", "PVC", "AZ"}, "PVC");
  combo(DNLab, DNCombo, "DN:", {"50", "80", "100", "150", "200"}, "100");
  DNCombo->OnExit = [this](TObject* S) { DNComboExit(S); };
  FitBtn = new TButton(this);
  FitBtn->SetCaption("Fit");
  FitBtn->OnClick = [this](TObject*) { Full1Click(Full1); };
  place(FitBtn, 40, 23);

  Panel2 = new TPanel(this);
  Panel2->SetAlign(alBottom);
  Panel2->SetHeight(22);
  Panel2->SetParent(this);
  Label1 = new TLabel(this);
  Label1->SetLeft(120);
  Label1->SetTop(3);
  Label1->SetParent(Panel2);
  MLab = new TLabel(this);
  MLab->SetLeft(8);
  MLab->SetTop(3);
  MLab->SetCaption("M 1:1000");
  MLab->SetParent(Panel2);
  ScaleBar = new TScaleBar(this);
  ScaleBar->SetBounds(270, 1, 120, 20);
  ScaleBar->SetParent(Panel2);
  Progress = new TProgressBar(this);
  Progress->SetBounds(400, 4, 160, 14);
  Progress->SetVisible(false);
  Progress->SetParent(Panel2);
}

void TForm2::BuildDrawing() {
  pwDrawbox1 = new TpwDrawbox(this);
  pwDrawbox1->SetName("pwDrawbox1");
  pwDrawbox1->SetAlign(alClient);
  pwDrawbox1->SetAutoScroll(true);
  pwDrawbox1->SetColor(clWhite);
  pwDrawbox1->Grid()->SetVisible(false);
  pwDrawbox1->Grid()->SetCapture(false);
  pwDrawbox1->Grid()->SetShowEvery(0);
  TScaleSetting* scale = pwDrawbox1->ScaleSetting();
  scale->SetBlankZone(10);
  scale->SetMinUnit(dm);
  scale->SetRcp_Limit(500);
  scale->SetOrigin(LeftTop);
  scale->SetRcp_Scale(1000);
  pwDrawbox1->Shadows()->SetdX(10);
  pwDrawbox1->Shadows()->SetdY(7);
  pwDrawbox1->Shadows()->Brush()->SetColor(clGray);
  pwDrawbox1->OnPredefineObjects = [](TObject*) {};
  pwDrawbox1->OnScaleChange = [this](TObject* S) { pwDrawbox1ScaleChange(S); };
  TpwApplication* app = pwDrawbox1->Application();
  app->SetAppID(0);
  app->SetVersionMajor(1);
  app->SetVersionMinor(0);
  app->SetVersionRelease(0);
  app->SetVersionBuild(8);
  pwDrawbox1->SetScrollAnchor(false);
  pwDrawbox1->SetNavigation(true);
  // The box keeps every key while it has the focus; the menu's shortcuts are passed on here.
  pwDrawbox1->OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) {
    // A shortcut acts when its command can act as the drawing stands now; the shortcuts are
    // Ctrl and a key, and Delete.
    if (Shift.Contains(ssCtrl) || Key == VK_DELETE) UpdateCommands();
    if (MainMenu1->IsShortCut(Key, Shift)) Key = 0;
    // Escape ends a chain and returns to selecting (the select tool's own Escape takes a band back).
    if (Key == VK_ESCAPE && pwDrawbox1->ActiveTool() != MarkMove1) {
      pwDrawbox1->ActivateDefaultTool();
      Key = 0;
    }
  };
  // The title and the commands follow what a press, a drag or a key did, once the tool has
  // finished with it.
  pwDrawbox1->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, Integer, Integer) { PostUpdateCommands(); };
  pwDrawbox1->OnKeyUp = [this](TObject*, Word&, TShiftState) { PostUpdateCommands(); };
  // The box tells mouse positions in world units.
  pwDrawbox1->OnMouseMove = [this](TObject*, TShiftState, Integer X, Integer Y) { ShowCursorPosition({X, Y}); };
  pwDrawbox1->SetParent(this);

  DataMod = new TLayerModule(this);
  DataMod->SetName("DataMod");
  DataMod->SetDrawForm(pwDrawbox1);
  DataMod->SetMenuVisibleLay(Layers);
  DataMod->OnInitLayers = [this](TObject* S) { DataModInitLayers(S); };
  // Undo and redo are built on the module's backups.
  DataMod->SetUndoFunction({unMove, unCreate, unDelete, unPaste});
  DataMod->OnBackup = [this](TObject* S, TBackupMode Mode) { DataModBackup(S, Mode); };
  pwDrawbox1->SetDataModule(DataMod);

  Pipe = new TLineDepends(this);
  Pipe->SetName("Pipe");
  Node = new TpwPoints(this);
  Node->SetName("Node");
  NodeLab = new TpwTagboard(this);
  NodeLab->SetName("NodeLab");
  PipeTxt = new TpwText(this);
  PipeTxt->SetName("PipeTxt");
  MarkMove1 = new TMarkMove(this);
  MarkMove1->SetName("MarkMove1");

  Pipe->SetDrawForm(pwDrawbox1);
  Pipe->SetButton(PipesBtn);
  Pipe->SetMasterObject(Node);
  Pipe->SetSlaveObject(PipeTxt);
  Pipe->SetPolyShape(true);
  TCustomGenerator* g = Pipe->Generator();
  g->SetZOrder(4);
  g->SetCounter(2);
  g->Pen()->SetColor(clGreen);
  g->Font()->SetName("Arial");
  g->Font()->SetHeight(-33);
  g->SetShape(stLine);
  g->SetLayer(1);
  Pipe->OnActivate = [this](TObject* S) { PipeActivate(S); };
  Pipe->OnTerminate = [this](TObject* S) { PipeTerminate(S); };
  Pipe->OnObjectSetClass = [this](TCapClass& C) { PipeObjectSetClass(C); };
  Pipe->OnObjectSetData = [this](TpwObject* O) { PipeObjectSetData(O); };

  Node->SetDrawForm(pwDrawbox1);
  Node->SetCursor(crUpArrow);
  Node->SetSlaveObject(NodeLab);
  g = Node->Generator();
  g->SetZOrder(3);
  g->SetCounter(1);
  g->Brush()->SetColor(clAqua);
  g->Font()->SetName("Arial");
  g->Font()->SetHeight(-33);
  g->SetShape(stCircle);
  g->SetLayer(2);
  g->SetHotspotX(5);
  g->SetHotspotY(5);
  g->SetSlaveX(0);
  g->SetSlaveY(0);
  g->SetWidth(10);
  g->SetHeight(10);

  NodeLab->SetDrawForm(pwDrawbox1);
  auto* labGen = static_cast<TTxtLabGenerator*>(NodeLab->Generator());
  labGen->SetZOrder(0);
  labGen->SetCounter(0);
  labGen->Brush()->SetColor(clPurple);
  labGen->Font()->SetName("Arial");
  labGen->Font()->SetHeight(40);
  labGen->Font()->SetColor(clWhite);
  labGen->SetLayer(2);
  labGen->SetSlaveY(10);
  labGen->TextAlign()->Horz = haCenter;
  labGen->TextAlign()->Vert = vaCenter;
  labGen->SetWordBreak(0);
  NodeLab->OnObjectSetData = [this](TpwObject* O) { NodeLabObjectSetData(O); };

  PipeTxt->SetDrawForm(pwDrawbox1);
  auto* txtGen = static_cast<TTxtGenerator2*>(PipeTxt->Generator());
  txtGen->SetZOrder(0);
  txtGen->SetCounter(0);
  txtGen->Font()->SetName("Arial");
  txtGen->Font()->SetHeight(30);
  txtGen->SetLayer(3);
  txtGen->SetOptions({goNoSizing});
  txtGen->SetWordBreak(10);
  txtGen->SetWhileMoving(DispOutline);
  PipeTxt->OnObjectSetData = [this](TpwObject* O) { PipeLabObjectSetData(O); };
  PipeTxt->OnCalcRefPoint = [this](TpwObject* O, TPoint& P) { PipeLabCalcRefPoint(O, P); };
  // The reference point is the middle of the label's pipe, and the break width its slope.
  PipeTxt->RefPointFromMasters = true;

  MarkMove1->SetDrawForm(pwDrawbox1);
  MarkMove1->SetCursor(crDefault);
  MarkMove1->SetDelay(0);
  MarkMove1->SetFindLines(10);
  MarkMove1->SetBandSelect(true);
  MarkMove1->SetDragFromPress(true);
  MarkMove1->SetPreferMasterLines(true);
  MarkMove1->SetZoomBand(true);
  MarkMove1->OnActivate = [this](TObject* S) { MarkMove1Activate(S); };
  MarkMove1->OnTerminate = [this](TObject* S) { MarkMove1Terminate(S); };
  MarkMove1->OnObjectDblClick = [this](TpwObject* O) { MarkMove1ObjectDblClick(O); };

  ExportPrinter = new TpwPrinter(this);
  ExportPrinter->SetName("ExportPrinter");
  ExportPrinter->SetDrawForm(pwDrawbox1);
  ExportPrinter->SetFontAdjust(100);
  // Pipes drawn one pixel wide on the screen would be hairlines on a page.
  ExportPrinter->SetMinPenWidth(18);
  for (Integer* side : {&ExportPrinter->Margin()->Left, &ExportPrinter->Margin()->Right,
                        &ExportPrinter->Margin()->Top, &ExportPrinter->Margin()->Bottom})
    *side = 100;
  ExportPrinter->SetOptions({poCenterH, poCenterV});

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->DefaultExt = "rhr";
  OpenDialog1->Filter = "Rohre|*.rhr";
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->DefaultExt = "rhr";
  SaveDialog1->Filter = "Rohr|*.rhr";

  // Made last, so that the original creators keep their tool numbers in drawing files, and named
  // in a file's component map only when the drawing holds sources, so that a drawing of nodes
  // and pipes has the map of the original form.
  Source = new TpwPoints(this);
  Source->SetName("Source");
  Source->SetMapWhenUnused(false);
  Source->SetDrawForm(pwDrawbox1);
  Source->SetSlaveObject(NodeLab);
  g = Source->Generator();
  g->SetZOrder(3);
  g->SetCounter(3);
  g->Brush()->SetColor(clBlue);
  g->SetShape(stRectangle);
  g->SetLayer(2);
  g->SetHotspotX(6);
  g->SetHotspotY(6);
  g->SetWidth(12);
  g->SetHeight(12);
}

// --- handlers -------------------------------------------------------------------------------

TForm2::~TForm2() {
  if (ProgressHook == ProgressDisplay.get()) ProgressHook = nullptr;
}

void TForm2::FormCreate(TObject*) {
  ::Application()->SetHelpFile("Examples.hlp");
  ProgressDisplay = std::make_unique<TProgressDisplay>(*Progress, [this] { return DataMod->GetObjectCount(); });
  ProgressHook = ProgressDisplay.get();
  DataMod->SetJournaling(true);
  FSettings = std::make_unique<TIniFile>(UserConfigDir() + "/Ductor3.ini");
  ScaleBar->SetScale(pwDrawbox1->ScaleSetting());
  BuildRecentMenu();
  DrawingSaved();
  UpdateCommands();
}
void TForm2::FormDestroy(TObject*) { ::Application()->HelpCommand(HELP_QUIT, 0); }
void TForm2::HelpBtnClick(TObject*) { ::Application()->HelpContext(700); }

void TForm2::PipeActivate(TObject*) {
  PipesBtn->SetDown(true);
  for (TControl* c : std::initializer_list<TControl*>{MaterialLab, MaterialCombo, DNLab, DNCombo}) c->SetVisible(true);
}

void TForm2::PipeTerminate(TObject*) {
  PipesBtn->SetDown(false);
  for (TControl* c : std::initializer_list<TControl*>{MaterialLab, MaterialCombo, DNLab, DNCombo}) c->SetVisible(false);
}

void TForm2::MarkMove1Activate(TObject*) { DelBtn->SetVisible(true); }
void TForm2::MarkMove1Terminate(TObject*) { DelBtn->SetVisible(false); }
void TForm2::DelBtnClick(TObject*) { pwDrawbox1->DataModule()->DeleteSelected(); }

void TForm2::SelectAll1Click(TObject*) {
  if (RefusedWhileDragging()) return;
  pwDrawbox1->ActivateDefaultTool();
  MarkMove1->SelectAll();
}

// As the Del button does, whichever tool is active.
void TForm2::Delete1Click(TObject* Sender) {
  if (RefusedWhileDragging()) return;
  DelBtnClick(Sender);
}

// A diameter is checked as the field is left, before the click that left it places a node: that
// click is dropped, and the field shows the last good diameter again.
void TForm2::DNComboExit(TObject*) {
  Integer dn = 0;
  if (TryStrToInt(DNCombo->Text(), dn) && dn >= MinDN && dn <= MaxDN) {
    FGoodDN = DNCombo->Text();
    return;
  }
  const std::string typed = DNCombo->Text();
  DNCombo->SetText(FGoodDN);
  MessageDlg("The diameter DN must be a whole number of millimetres from " + std::to_string(MinDN) + " to " +
                 std::to_string(MaxDN) + "; \"" + typed + "\" is not. It is set back to " + FGoodDN + ".",
             mtError, TMsgDlgButtons{mbOK}, 0);
  if (DNCombo->Visible()) DNCombo->SetFocus();
}

void TForm2::PipeObjectSetClass(TCapClass& NewObjectClass) { NewObjectClass = TPipeObj::StaticClass(); }

void TForm2::PipeObjectSetData(TpwObject* CurrentObject) {
  auto* pipe = dynamic_cast<TPipeObj*>(CurrentObject);
  if (pipe == nullptr) return;
  pipe->SetDN(StrToInt(DNCombo->Text()));
  pipe->SetMaterial(MaterialCombo->Text());
}

void TForm2::PipeLabObjectSetData(TpwObject* CurrentObject) {
  CurrentObject->SetText(MaterialCombo->Text() + " DN:" + DNCombo->Text() + " k:1.0");
}

void TForm2::PipeLabCalcRefPoint(TpwObject* CurrentObject, TPoint& RefPoint) {
  auto* pipe = dynamic_cast<TLineObj*>(CurrentObject->Master());
  if (pipe == nullptr) return;
  RefPoint = {Round((Int64{pipe->GetX2()} + pipe->GetX()) / 2.0), Round((Int64{pipe->GetY2()} + pipe->GetY()) / 2.0)};
  const double t = std::abs(std::tan(pipe->GetAngle()));
  CurrentObject->SetBreakWidth(t > 1 ? 100 : 150);
}

void TForm2::NodeLabObjectSetData(TpwObject* CurrentObject) {
  // An imported node keeps the name the file gave it; the export writes it back under it.
  if (FImportedID != nullptr) {
    CurrentObject->SetText(*FImportedID);
    return;
  }
  TpwObject* node = CurrentObject->GetMaster();
  // Sources (reservoirs and tanks) are numbered on their own.
  CurrentObject->SetText((Source != nullptr && node->Creator() == Source ? "S" : "") + std::to_string(node->ID()));
}

void TForm2::MarkMove1ObjectDblClick(TpwObject* CurrentObject) {
  if (auto* pipe = dynamic_cast<TPipeObj*>(CurrentObject)) pipe->ShowInfo();
}

void TForm2::pwDrawbox1ScaleChange(TObject*) {
  MLab->SetCaption("M 1:" + std::to_string(pwDrawbox1->ScaleSetting()->Rcp_Scale()));
  if (ScaleBar != nullptr) ScaleBar->SetScale(pwDrawbox1->ScaleSetting());
}

void TForm2::ShowCursorPosition(const TPoint& World) {
  TScaleSetting* scale = pwDrawbox1->ScaleSetting();
  const double north = scale->FlippedY() ? 1.0 : -1.0;
  char text[96];
  std::snprintf(text, sizeof text, "x %.2f m   y %.2f m", scale->ToMeasure(World.X), north * scale->ToMeasure(World.Y));
  Label1->SetCaption(text);
}

void TForm2::DataModInitLayers(TObject*) {
  for (const char* name : {"Pipes", "Nodes", "Text"}) DataMod->AddLayer(name, 100);
}

std::string TForm2::StartFolder() const {
  auto folderOf = [](const std::string& Path) { return std::filesystem::path(Path).parent_path().string(); };
  std::error_code ignored;
  if (!FFileName.empty() && std::filesystem::is_directory(folderOf(FFileName), ignored)) return folderOf(FFileName);
  const std::string last = FSettings ? FSettings->ReadString("Files", "LastFolder", "") : "";
  if (!last.empty() && std::filesystem::is_directory(last, ignored)) return last;
  return DocumentsFolder();
}

void TForm2::RememberFolder(const std::string& FileName) {
  const std::string folder = std::filesystem::path(FileName).parent_path().string();
  if (FSettings && !folder.empty()) FSettings->WriteString("Files", "LastFolder", folder);
}

std::vector<std::string> TForm2::RecentFiles() const {
  std::vector<std::string> files;
  for (Integer i = 1; FSettings && i <= MaxRecentFiles; ++i) {
    std::string file = FSettings->ReadString("Recent", "File" + std::to_string(i), "");
    if (!file.empty()) files.push_back(std::move(file));
  }
  return files;
}

void TForm2::RememberRecent(const std::string& FileName) {
  if (!FSettings) return;
  const std::string path = std::filesystem::absolute(FileName).lexically_normal().string();
  std::vector<std::string> files = RecentFiles();
  std::erase(files, path);
  files.insert(files.begin(), path);
  files.resize(std::min<std::size_t>(files.size(), MaxRecentFiles));
  FSettings->EraseSection("Recent");
  for (std::size_t i = 0; i < files.size(); ++i) FSettings->WriteString("Recent", "File" + std::to_string(i + 1), files[i]);
  // The menu is built anew once the command at hand has ended: it may be one of its items.
  FRecentChanged = true;
  PostUpdateCommands();
}

void TForm2::BuildRecentMenu() {
  FRecentChanged = false;
  Recent1->Clear();
  const std::vector<std::string> files = RecentFiles();
  for (std::size_t i = 0; i < files.size(); ++i) {
    // "&&" shows an ampersand of a file name instead of making it an accelerator.
    std::string caption = "&" + std::to_string(i + 1) + " ";
    for (char c : files[i]) caption += c == '&' ? std::string("&&") : std::string(1, c);
    // The item names its file by value: the list may be rebuilt while a menu is open.
    Item(Recent1, caption, [this, file = files[i]](TObject*) {
      if (RefusedWhileDragging() || !ConfirmDiscard()) return;
      std::error_code ignored;
      if (!std::filesystem::is_regular_file(file, ignored)) {
        MessageDlg("\"" + file + "\" no longer exists.", mtError, TMsgDlgButtons{mbOK}, 0);
        return;
      }
      OpenDrawing(file);
    });
  }
  Recent1->SetEnabled(!files.empty());
}

void TForm2::open1Click(TObject*) {
  if (RefusedWhileDragging() || !ConfirmDiscard()) return;
  OpenDialog1->InitialDir = StartFolder();
  OpenDialog1->FileName.clear();
  if (!OpenDialog1->Execute()) return;
  RememberFolder(OpenDialog1->FileName);
  OpenDrawing(OpenDialog1->FileName);
}

namespace {
// A drawing starts with the kit's header; a file without one (text, a picture, a file cut
// before its eighth byte) would only be read as a drawing of a format too old to have one.
bool HasDrawingHeader(const std::string& FileName) {
  try {
    TFileStream stream(FileName, fmOpenRead);
    TpwFileHeader header;
    ReadFileHeader(stream, header);
    return header.FileVersion <= -0x2004;
  } catch (const std::exception&) {
    return false;
  }
}
}  // namespace

bool TForm2::OpenDrawing(const std::string& FileName) {
  std::error_code ignored;
  if (std::filesystem::is_regular_file(FileName, ignored) && !HasDrawingHeader(FileName)) {
    MessageDlg("\"" + std::filesystem::path(FileName).filename().string() + "\" is not a Ductor3 drawing.", mtError,
               TMsgDlgButtons{mbOK}, 0);
    return false;
  }
  pwDrawbox1->ActivateDefaultTool();
  // The load replaces the drawing only once the file has been read whole; a damaged file leaves
  // the drawing on the screen as it was instead of an empty one. Then nothing else may change
  // either: fitting the view would measure its texts anew, and the drawing would no longer be
  // the one the user has (nor the one last saved).
  if (!pwDrawbox1->DataModule()->LoadFromFile(FileName)) return false;
  pwDrawbox1->SetZoom(0);
  FFileName = FileName;
  DrawingSaved();
  RememberRecent(FileName);
  UpdateCommands();
  return true;
}

void TForm2::save1Click(TObject*) {
  if (!RefusedWhileDragging()) SaveDrawing();
}

void TForm2::SaveAs1Click(TObject*) {
  if (!RefusedWhileDragging()) SaveDrawingAs();
}

bool TForm2::SaveDrawing() {
  if (FFileName.empty()) return SaveDrawingAs();
  SaveDrawingTo(FFileName);
  return true;
}

bool TForm2::SaveDrawingAs() {
  SaveDialog1->InitialDir = StartFolder();
  SaveDialog1->FileName = FFileName.empty() ? std::string() : std::filesystem::path(FFileName).filename().string();
  if (!SaveDialog1->Execute()) return false;
  RememberFolder(SaveDialog1->FileName);
  SaveDrawingTo(SaveDialog1->FileName);
  return true;
}

// A file that cannot be written raises the platform's error, and the drawing keeps its name and
// stays changed.
void TForm2::SaveDrawingTo(const std::string& FileName) {
  pwDrawbox1->DataModule()->SaveToFile(FileName);
  FFileName = FileName;
  DrawingSaved();
  RememberRecent(FileName);
  UpdateCommands();
}

void TForm2::New1Click(TObject*) {
  if (RefusedWhileDragging() || !ConfirmDiscard()) return;
  pwDrawbox1->ActivateDefaultTool();
  DataMod->Clear();
  // A new drawing has no steps to go back to: they belong to the one it replaced.
  DataMod->Journal()->Invalidate();
  pwDrawbox1->SetZoom(0.001);
  FFileName.clear();
  DrawingSaved();
  UpdateCommands();
}

void TForm2::Quit1Click(TObject*) {
  if (!RefusedWhileDragging()) Close();
}

// A new scale keeps what was in the middle of the window there, or shows the whole drawing in
// the middle when it fits.
void TForm2::Full1Click(TObject* Sender) {
  if (Sender == Full1) {
    pwDrawbox1->SetZoom(0);
    return;
  }
  const double zoom = Sender == N110001 ? 0.001 : Sender == N120001 ? 0.0005 : Sender == N150001 ? 0.0002 : 0;
  if (zoom == 0) return;
  const TRect client = pwDrawbox1->ClientRect();
  const TPoint middle = pwDrawbox1->ClientToWorldPoint({client.Width() / 2, client.Height() / 2});
  pwDrawbox1->SetZoom(zoom);
  TRect extent;
  DataMod->GetExtent(extent);
  TScaleSetting* scale = pwDrawbox1->ScaleSetting();
  const bool fits = !DataMod->IsEmpty() && extent.Width64() < MaxInt && std::abs(extent.Height64()) < MaxInt &&
                    scale->WorldToPixels(static_cast<Integer>(extent.Width64())) < client.Width() &&
                    scale->WorldToPixels(static_cast<Integer>(std::abs(extent.Height64()))) < client.Height();
  pwDrawbox1->CentreOn(fits ? TPoint{static_cast<Integer>((Int64{extent.Left} + extent.Right) / 2),
                                     static_cast<Integer>((Int64{extent.Top} + extent.Bottom) / 2)}
                            : middle);
}

std::string TForm2::LengthMessage() {
  double sum = 0;
  DataMod->ForEachObject(nullptr, [&](TpwObject* Obj, void*) {
    if (auto* pipe = dynamic_cast<TPipeObj*>(Obj)) sum += pipe->PipeLength();
  });
  char number[64];
  std::snprintf(number, sizeof number, "%10.2f", sum);
  return std::string("Sum of the pipe lengths is ") + number + " m";
}

void TForm2::Length1Click(TObject*) { MessageDlg(LengthMessage(), mtInformation, TMsgDlgButtons{mbOK}, 0); }

// --- undo, redo and unsaved changes -----------------------------------------------------------

// The kit announces every step that can be undone (a move, a pipe tool about to draw, a
// deletion) before it changes anything: what changed since the last announcement is the step
// before it. Whether a step changes anything shows only later (a press on a marked node starts a
// move that may end where it began), so a step that changed nothing neither becomes an undo step
// nor throws away what could be redone.
void TForm2::DataModBackup(TObject*, TBackupMode) { CommitPendingStep(); }

void TForm2::CommitPendingStep() {
  constexpr std::size_t MaxUndoSteps = 100;
  bool lost = false;
  TChangeJournal::TStep changes = DataMod->Journal()->Commit(&lost);
  if (lost) {
    // Another drawing was opened: the steps belong to the one it replaced.
    FUndoSteps.clear();
    FRedoSteps.clear();
    FState = ++FLastState;
    return;
  }
  if (changes.Empty()) return;
  FUndoSteps.push_back({std::move(changes), FState, ++FLastState});
  FState = FLastState;
  if (FUndoSteps.size() > MaxUndoSteps) FUndoSteps.erase(FUndoSteps.begin());
  FRedoSteps.clear();
}

void TForm2::DrawingSaved() {
  CommitPendingStep();
  FSavedState = FState;
}

bool TForm2::RefusedWhileDragging() {
  TMouseTool* tool = pwDrawbox1->ActiveTool();
  if (tool == nullptr || !tool->HasState(tsMoving)) return false;
  MessageBeep(0);
  return true;
}

// No tool may hold on to objects that a step takes away; a tool that lets go may change the
// drawing, and that change is a step of its own.
void TForm2::Undo1Click(TObject*) {
  if (RefusedWhileDragging()) return;
  CommitPendingStep();
  if (FUndoSteps.empty()) return;
  pwDrawbox1->ActivateDefaultTool();
  CommitPendingStep();
  TUndoStep step = std::move(FUndoSteps.back());
  FUndoSteps.pop_back();
  DataMod->Journal()->Undo(step.Changes);
  FState = step.Before;
  FRedoSteps.push_back(std::move(step));
  KeepDrawingInView();
}

void TForm2::Redo1Click(TObject*) {
  if (RefusedWhileDragging()) return;
  CommitPendingStep();
  if (FRedoSteps.empty()) return;
  pwDrawbox1->ActivateDefaultTool();
  CommitPendingStep();
  if (FRedoSteps.empty()) return;
  TUndoStep step = std::move(FRedoSteps.back());
  FRedoSteps.pop_back();
  DataMod->Journal()->Redo(step.Changes);
  FState = step.After;
  FUndoSteps.push_back(std::move(step));
  KeepDrawingInView();
}

// A step undone or redone may bring back a drawing that lies elsewhere (the one an import
// replaced): the view goes to it when nothing of it would show.
void TForm2::KeepDrawingInView() {
  if (DataMod->IsEmpty() || !pwDrawbox1->HandleAllocated()) return;
  TRect extent, view;
  DataMod->GetExtent(extent);
  pwDrawbox1->ClientToWorld(view);
  NormalizeRect(extent);
  NormalizeRect(view);
  const bool apart = extent.Right < view.Left || extent.Left > view.Right || extent.Bottom < view.Top ||
                     extent.Top > view.Bottom;
  if (apart) pwDrawbox1->SetZoom(0);
}

std::size_t TForm2::UndoMemoryUsed() const {
  std::size_t bytes = 0;
  for (const auto* steps : {&FUndoSteps, &FRedoSteps})
    for (const TUndoStep& step : *steps) bytes += step.Changes.MemoryUsed();
  return bytes;
}

void TForm2::UpdateCommands(bool AskClipboard) {
  FUpdatePosted = false;
  // Whether the objects touched since the last step differ from what they were takes a
  // comparison of their records: it is made only when nothing else answers the question.
  const bool stepped = FState != FSavedState;
  const bool pending = (!stepped || FUndoSteps.empty()) && DataMod->Journal()->Changed();
  const bool modified = stepped || pending;
  SetCaption((modified ? "*" : "") +
             (FFileName.empty() ? std::string() : std::filesystem::path(FFileName).filename().string() + " - ") +
             "Ductor3");
  TMouseTool* tool = pwDrawbox1->ActiveTool();
  const bool selected = DataMod->SelectedList()->Count() > 0;
  // A command that waits for a drag to end stays enabled: its key gives the beep that says so.
  Undo1->SetEnabled(!FUndoSteps.empty() || pending);
  Redo1->SetEnabled(!FRedoSteps.empty());
  Cut1->SetEnabled(selected);
  Copy1->SetEnabled(selected);
  Delete1->SetEnabled(selected);
  if (AskClipboard) Paste1->SetEnabled(CanPaste(*pwDrawbox1));
  SelectAll1->SetEnabled(!DataMod->IsEmpty());
  PipesBtn->SetDown(tool == Pipe);
}

void TForm2::PostUpdateCommands() {
  if (FUpdatePosted || !HandleAllocated()) return;
  FUpdatePosted = PostMessage(Handle(), UpdateCommandsMessage, 0, 0);
}

void TForm2::Dispatch(TMessage& Message) {
  if (Message.Msg == UpdateCommandsMessage) {
    if (FRecentChanged) BuildRecentMenu();
    UpdateCommands(false);
    return;
  }
  TForm::Dispatch(Message);
}

bool TForm2::Modified() { return FState != FSavedState || DataMod->Journal()->Changed(); }

bool TForm2::ConfirmDiscard() {
  if (!Modified()) return true;
  switch (MessageDlg("The drawing has changed. Save the changes?", mtConfirmation,
                     TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0)) {
    case mrYes: return SaveDrawing();
    case mrNo: return true;
    default: return false;
  }
}

void TForm2::FormCloseQuery(TObject*, bool& CanClose) { CanClose = ConfirmDiscard(); }

// --- exports ----------------------------------------------------------------------------------

bool TForm2::AskExport(const std::string& Caption, const std::string& Question,
                       std::initializer_list<std::string> Choices, const std::string& Extension, Integer& Choice,
                       std::string& FileName) {
  if (DataMod->IsEmpty()) {
    MessageDlg("The drawing is empty: there is nothing to export.", mtInformation, TMsgDlgButtons{mbOK}, 0);
    return false;
  }
  TExportDialog dialog(nullptr, Caption, Question, Choices);
  if (ShowModalForm(dialog) != mrOk) return false;
  Choice = std::max<Integer>(dialog.Choice->ItemIndex(), 0);
  TSaveDialog file(nullptr);
  file.InitialDir = StartFolder();
  file.DefaultExt = Extension;
  file.Filter = Caption.substr(Caption.rfind(' ') + 1) + "|*." + Extension;
  if (!file.Execute()) return false;
  RememberFolder(file.FileName);
  FileName = file.FileName;
  return true;
}

void TForm2::ExportPdf1Click(TObject*) {
  static constexpr Integer Scales[] = {500, 1000, 2000, 5000};
  Integer choice = 0;
  std::string fileName;
  if (!AskExport("Export PDF", "Scale of the page:", {"Fit to page", "1:500", "1:1000", "1:2000", "1:5000"}, "pdf",
                 choice, fileName))
    return;
  if (choice == 0) {
    ExportPrinter->SetScaling(psScaleToFit);
  } else {
    ExportPrinter->SetScaling(psSetScale);
    ExportPrinter->SetPrintScale(1.0 / Scales[std::min<Integer>(choice, 4) - 1]);
    TRect extent;
    DataMod->GetExtent(extent);
    ExportPrinter->SetLandscape(extent.Width64() > extent.Height64());
  }
  // The platform printer writes the file, whatever printer the system has; it prints to the
  // printer again afterwards.
  TPrinter* printer = Printer();
  struct TRestore {
    TPrinter* Printer;
    bool ToFile;
    std::string Name;
    ~TRestore() {
      Printer->SetPrintToFile(ToFile);
      Printer->SetOutputFileName(Name);
    }
  } restore{printer, printer->PrintToFile(), printer->OutputFileName()};
  printer->SetPrintToFile(true);
  printer->SetOutputFileName(fileName);
  ExportPrinter->Print();
}

void TForm2::ExportPng1Click(TObject*) {
  Integer choice = 0;
  std::string fileName;
  const Integer screenDpi = Screen()->PixelsPerInch();
  if (!AskExport("Export PNG", "Resolution of the picture:",
                 {"As on the screen (" + std::to_string(screenDpi) + " dpi)", "150 dpi", "300 dpi"}, "png", choice,
                 fileName))
    return;
  const Integer chosenDpi = choice == 1 ? 150 : choice == 2 ? 300 : screenDpi;
  // The drawing at the box's scale on a page just large enough for it and the margins.
  TRect extent;
  DataMod->GetExtent(extent);
  TScaleSetting* scale = pwDrawbox1->ScaleSetting();
  // A drawing may span more than 32 bits hold; such a span is measured in two halves.
  auto millimetres = [&](Int64 World) {
    World = std::abs(World);
    const Int64 half = World / 2;
    const double pixels = World <= MaxInt ? scale->WorldToPixels(static_cast<Integer>(World))
                                          : double(scale->WorldToPixels(static_cast<Integer>(half))) +
                                                scale->WorldToPixels(static_cast<Integer>(World - half));
    return SaturatedInt(static_cast<Int64>(std::ceil(pixels * 25.4 / screenDpi)) + 20 + 1);
  };
  const Integer width = millimetres(extent.Width64());
  const Integer height = millimetres(extent.Height64());
  const Integer dpi = PictureDpi(chosenDpi, width, height);
  if (dpi < 1) {
    MessageDlg("The drawing is too large for a picture, even at 1 dpi. Export it as PDF at a smaller scale.", mtError,
               TMsgDlgButtons{mbOK}, 0);
    return;
  }
  if (dpi < chosenDpi)
    MessageDlg("The drawing is too large for a picture at " + std::to_string(chosenDpi) + " dpi: it is exported at " +
                   std::to_string(dpi) + " dpi.",
               mtInformation, TMsgDlgButtons{mbOK}, 0);
  // Paper turns to landscape for a drawing wider than high: the shorter side is the paper's width.
  TBitmapPrintService picture(dpi, std::min(width, height), std::max(width, height));
  TPrintService* previous = SetPrintService(&picture);
  struct TRestore {
    TPrintService* Previous;
    ~TRestore() { SetPrintService(Previous); }
  } restore{previous};
  ExportPrinter->SetScaling(psBoxScale);
  ExportPrinter->Print();
  if (picture.PageCount() > 0) picture.Pages(0)->SaveToFile(fileName);
}

// The page's pixels at Dpi must stay within MaxPictureSide a side and MaxPicturePixels in all:
// a network of a few kilometres at 300 dpi would otherwise ask for gigabytes.
Integer TForm2::PictureDpi(Integer Dpi, Integer WidthMM, Integer HeightMM) {
  const double inchesWide = std::max(WidthMM, 1) / 25.4;
  const double inchesHigh = std::max(HeightMM, 1) / 25.4;
  const double bySide = MaxPictureSide / std::max(inchesWide, inchesHigh);
  const double byArea = std::sqrt(static_cast<double>(MaxPicturePixels) / (inchesWide * inchesHigh));
  return static_cast<Integer>(std::min<double>(Dpi, std::floor(std::min(bySide, byArea))));
}

// --- progress -----------------------------------------------------------------------------------

TProgressDisplay::TProgressDisplay(TProgressBar& Bar, std::function<Integer()> ObjectCount)
    : FBar(Bar), FObjectCount(std::move(ObjectCount)) {}

void TProgressDisplay::ProgressInfo(Integer Code, void* Data) {
  switch (Code) {
    case 100:  // a load of a file of that many bytes
    case 200:  // a save
    case 300:  // a page printed or exported
    case ImportCode:
      if (FActive) return;  // the parts of one piece of work
      FActive = true;
      FByPosition = Code == 100;
      FTotal = Code == 100 || Code == ImportCode ? *static_cast<Int64*>(Data) : FObjectCount();
      FDone = 0;
      FStart = FLastPump = TClock::now();
      FShown = false;
      FReached = 0;
      return;
    case 0:
      if (!FActive) return;
      FActive = false;
      FBar.SetVisible(false);
      return;
    default:
      return;
  }
}

void TProgressDisplay::ProgressStep(Integer Position) {
  if (!FActive) return;
  // After the bytes of a load, its link pass reports 0 for each object.
  if (FByPosition) FDone = std::max<Int64>(FDone, Position);
  else ++FDone;
  Update(false);
}

void TProgressDisplay::Update(bool Force) {
  const TClock::time_point now = TClock::now();
  if (!Force && now - FLastPump < std::chrono::milliseconds(PumpMs)) return;
  FLastPump = now;
  if (!FBar.Visible()) {
    if (now - FStart < std::chrono::milliseconds(DelayMs)) return;
    FBar.SetRange(0, 1000);
    FBar.SetVisible(true);
    FShown = true;
  }
  FReached = FTotal > 0 ? static_cast<Integer>(std::min<Int64>(FDone * 1000 / FTotal, 1000)) : 0;
  FBar.SetPosition(FReached);
  ProcessPaintMessages();
}

// --- clipboard --------------------------------------------------------------------------------

void TForm2::Cut1Click(TObject*) {
  if (!RefusedWhileDragging() && CutSelected(*pwDrawbox1)) Paste1->SetEnabled(true);
}

void TForm2::Copy1Click(TObject*) {
  if (!RefusedWhileDragging() && CopySelected(*pwDrawbox1)) Paste1->SetEnabled(true);
}

// What is pasted lands where the mouse points (beside the originals when the mouse is not over
// the drawing) and is selected, so that a drag on any of it moves it all.
void TForm2::Paste1Click(TObject*) {
  if (RefusedWhileDragging()) return;
  pwDrawbox1->ActivateDefaultTool();
  const std::optional<TPoint> at = pwDrawbox1->CursorWorldPoint();
  const std::vector<TpwObject*> pasted = at ? PasteObjectsAt(*pwDrawbox1, *at) : PasteObjects(*pwDrawbox1);
  // Pasted nodes have new numbers; their labels say so.
  for (TpwObject* obj : pasted)
    if (obj->Creator() == NodeLab) NodeLabObjectSetData(obj);
  MarkMove1->Select(pasted);
}

// --- EPANET -----------------------------------------------------------------------------------

void TForm2::ExportEpanet1Click(TObject*) {
  TSaveDialog file(nullptr);
  file.InitialDir = StartFolder();
  file.DefaultExt = "inp";
  file.Filter = "EPANET|*.inp";
  if (!file.Execute()) return;
  RememberFolder(file.FileName);
  std::ostringstream text;
  const TEpanetExport result = WriteEpanet(*DataMod, Node, pwDrawbox1->ScaleSetting()->FlippedY(), text, Source);
  const std::string bytes = text.str();
  TFileStream out(file.FileName, fmCreate);
  out.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  out.Flush();
  std::string message =
      "Exported " + Counted(result.Junctions, "junction", "junctions") + " and " + Counted(result.Pipes, "pipe", "pipes") + ".";
  for (const std::string& warning : result.Warnings) message += "\n" + warning;
  MessageDlg(message, result.Warnings.empty() ? mtInformation : mtWarning, TMsgDlgButtons{mbOK}, 0);
}

void TForm2::ImportEpanet1Click(TObject*) {
  if (!ConfirmDiscard()) return;
  TOpenDialog file(nullptr);
  file.InitialDir = StartFolder();
  file.DefaultExt = "inp";
  file.Filter = "EPANET|*.inp";
  if (!file.Execute()) return;
  RememberFolder(file.FileName);
  ImportEpanet(file.FileName);
}

bool TForm2::ImportEpanet(const std::string& FileName) {
  const std::string shortName = FileName.substr(FileName.find_last_of('/') + 1);
  TEpanetNetwork network;
  try {
    TFileStream in(FileName, fmOpenRead);
    if (in.Size() > MaxEpanetBytes) throw EEpanetError(0, "the file is larger than 64 MB");
    std::string text(static_cast<std::size_t>(in.Size()), '\0');
    in.ReadBuffer(text.data(), static_cast<Integer>(text.size()));
    network = ReadEpanet(text);
  } catch (const std::exception& e) {
    MessageDlg("\"" + shortName + "\" cannot be imported: " + e.what() + ".", mtError, TMsgDlgButtons{mbOK}, 0);
    return false;
  }

  // The drawing before the import is a step to go back to.
  DataModBackup(this, bmCreate);
  DataMod->Clear();
  TScaleSetting* scale = pwDrawbox1->ScaleSetting();
  const double down = scale->FlippedY() ? 1.0 : -1.0;
  std::vector<TpwObject*> nodes;
  Integer sources = 0, unplaced = 0;
  Integer others = 0, longer = 0;
  {
    // The status panel shows how far the import has come, one step per node and link.
    Int64 items = static_cast<Int64>(network.Nodes.size() + network.Links.size());
    ReportInfo(TProgressDisplay::ImportCode, &items);
    struct TEndReport {
      ~TEndReport() { ReportInfo(0, nullptr); }
    } endReport;
    // Nodes go in front of the labels in their layer: added one by one, each would shift them all.
    const TpwDataMod::TBulkInsert bulk(DataMod);
    for (const TEpanetNode& node : network.Nodes) {
      ReportStep(0);
      // Nodes without coordinates wait in a row below the origin.
      const TPoint at = node.Placed ? TPoint{scale->FromMeasure(node.X), scale->FromMeasure(down * node.Y)}
                                    : TPoint{scale->FromMeasure(10.0 * unplaced), scale->FromMeasure(10.0)};
      unplaced += node.Placed ? 0 : 1;
      const bool source = node.Kind != TEpanetNodeKind::Junction;
      sources += source ? 1 : 0;
      FImportedID = &node.ID;
      struct TForget {
        const std::string*& ID;
        ~TForget() { ID = nullptr; }
      } forget{FImportedID};
      nodes.push_back((source ? Source : Node)->CreateObjectAt(at));
    }
    for (const TEpanetLink& link : network.Links) {
      ReportStep(0);
      auto* pipe = static_cast<TPipeObj*>(TPipeObj::StaticClass()->Construct(Pipe));
      pipe->SetMaster(nodes[static_cast<std::size_t>(link.Node1)]);
      pipe->SetEndMaster(nodes[static_cast<std::size_t>(link.Node2)]);
      pipe->NewID();
      pipe->SetDN(static_cast<Integer>(std::lround(std::min(link.Diameter, 1e9))));
      pipe->SetMaterial(link.Kind == TEpanetLinkKind::Pipe ? MaterialOf(link.Roughness)
                        : link.Kind == TEpanetLinkKind::Pump ? "Pump" : "Valve");
      DataMod->AddObject(pipe, Pipe->Generator()->Layer());
      pipe->SetVisible(true);
      pipe->Changed();
      if (TpwObject* label = PipeTxt->CreateSlave(pipe))
        label->SetText(pipe->Material() + " DN:" + std::to_string(pipe->DN()) + " k:1.0");
      others += link.Kind == TEpanetLinkKind::Pipe ? 0 : 1;
      if (link.Kind == TEpanetLinkKind::Pipe && std::abs(pipe->PipeLength() - link.Length) > 0.05) ++longer;
    }
  }
  pwDrawbox1->SetZoom(0);
  DataMod->RefreshChanged();
  // The network is a drawing of its own: "save" must not write it over the drawing it replaced.
  FFileName.clear();
  UpdateCommands();

  Int64 reservoirs = 0;
  for (const TEpanetNode& node : network.Nodes) reservoirs += node.Kind == TEpanetNodeKind::Reservoir ? 1 : 0;
  std::vector<std::string> parts{Counted(Int64(network.Nodes.size()) - sources, "junction", "junctions")};
  if (reservoirs > 0) parts.push_back(Counted(reservoirs, "reservoir", "reservoirs"));
  if (sources > reservoirs) parts.push_back(Counted(sources - reservoirs, "tank", "tanks"));
  parts.push_back(Counted(Int64(network.Links.size()), "link", "links"));
  std::string message = "Imported ";
  for (std::size_t i = 0; i < parts.size(); ++i)
    message += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  message += ".";
  if (others > 0)
    message += "\n" + (others == 1 ? std::string("1 pump or valve is drawn as a pipe.")
                                    : std::to_string(others) + " pumps and valves are drawn as pipes.");
  if (unplaced > 0)
    message += "\n" + Counted(unplaced, "node", "nodes") + " without coordinates " + (unplaced == 1 ? "is" : "are") +
               " placed in a row.";
  if (longer > 0)
    message += "\n" + Counted(longer, "pipe", "pipes") + (longer == 1 ? " is" : " are") +
               " drawn shorter or longer than the file says: a drawn pipe is as long as it is drawn.";
  MessageDlg(message, others + unplaced + longer > 0 ? mtWarning : mtInformation, TMsgDlgButtons{mbOK}, 0);
  return true;
}
