#pragma once

// Ductor3's main form: a tool bar with the help button, the pipe tool's button and the material
// and diameter of the next pipes, the drawing box with its layer module, creators and select
// tool, a status bar with the scale, and the menu (files, scales, layers, the length sum).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "apps/pipes/scale_bar.h"
#include "document/change_journal.h"
#include "document/layer_module.h"
#include "output/printing.h"
#include "platform/core/ini_file.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "surface/draw_box.h"
#include "text/text_tools.h"
#include "tools/line_creators.h"
#include "tools/mark_move.h"

// Shows long file and export work in the status panel: the bar appears once the work has taken
// DelayMs milliseconds, and the window repaints meanwhile (the user's input waits).
class TProgressDisplay : public TProgressHook {
public:
  explicit TProgressDisplay(TProgressBar& Bar, std::function<Integer()> ObjectCount);
  void ProgressInfo(Integer Code, void* Data) override;
  void ProgressStep(Integer Position) override;

  // The code an import starts with; its data is the number of steps to come.
  static constexpr Integer ImportCode = 400;

  Integer DelayMs = 500;
  Integer PumpMs = 50;
  // Whether the bar showed during the last piece of work, and how far it got (per mille).
  bool Shown() const { return FShown; }
  Integer Reached() const { return FReached; }

private:
  using TClock = std::chrono::steady_clock;
  void Update(bool Force);

  TProgressBar& FBar;
  std::function<Integer()> FObjectCount;
  bool FActive = false;
  bool FByPosition = false;  // a load counts stream bytes, the rest counts objects
  Int64 FTotal = 0;
  Int64 FDone = 0;
  TClock::time_point FStart;
  TClock::time_point FLastPump;
  bool FShown = false;
  Integer FReached = 0;
};

class TForm2 : public TForm {
public:
  explicit TForm2(TComponent* AOwner);
  ~TForm2() override;

  TPanel* Panel1 = nullptr;
  TBitBtn* HelpBtn = nullptr;
  TSpeedButton* PipesBtn = nullptr;
  TButton* DelBtn = nullptr;
  TLabel* MaterialLab = nullptr;
  TComboBox* MaterialCombo = nullptr;
  TLabel* DNLab = nullptr;
  TComboBox* DNCombo = nullptr;
  TPanel* Panel2 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* MLab = nullptr;
  // Beyond the original form: the progress of long file work, in the status panel.
  TProgressBar* Progress = nullptr;
  // Beyond the original form: a button that fits the drawing into the window, a scale bar in
  // the status panel, and the cursor's position in metres in Label1.
  TButton* FitBtn = nullptr;
  TScaleBar* ScaleBar = nullptr;
  std::unique_ptr<TProgressDisplay> ProgressDisplay;
  TpwDrawbox* pwDrawbox1 = nullptr;
  TLayerModule* DataMod = nullptr;
  TLineDepends* Pipe = nullptr;
  TpwPoints* Node = nullptr;
  TpwTagboard* NodeLab = nullptr;
  TpwText* PipeTxt = nullptr;
  TMarkMove* MarkMove1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* open1 = nullptr;
  TMenuItem* save1 = nullptr;
  // Beyond the original menu: the usual file commands around "open" and "save".
  TMenuItem* New1 = nullptr;
  TMenuItem* SaveAs1 = nullptr;
  TMenuItem* Recent1 = nullptr;
  TMenuItem* Quit1 = nullptr;
  TMenuItem* N110001 = nullptr;
  TMenuItem* N120001 = nullptr;
  TMenuItem* N150001 = nullptr;
  TMenuItem* Full1 = nullptr;
  TMenuItem* Layers = nullptr;
  TMenuItem* Length1 = nullptr;
  // Beyond the original menu: exports under "File", and "Edit" with undo and redo.
  TMenuItem* ExportPdf1 = nullptr;
  TMenuItem* ExportPng1 = nullptr;
  TMenuItem* ExportEpanet1 = nullptr;
  TMenuItem* ImportEpanet1 = nullptr;
  // Reservoirs and tanks of imported EPANET networks: blue squares with their labels.
  TpwPoints* Source = nullptr;
  TMenuItem* Undo1 = nullptr;
  TMenuItem* SelectAll1 = nullptr;
  TMenuItem* Delete1 = nullptr;
  TMenuItem* Redo1 = nullptr;
  TMenuItem* Cut1 = nullptr;
  TMenuItem* Copy1 = nullptr;
  TMenuItem* Paste1 = nullptr;
  // Prints the exports: the whole drawing, fonts as on the screen, centred within 10 mm.
  TpwPrinter* ExportPrinter = nullptr;
  // The largest PNG picture: a larger drawing is exported at a lower resolution.
  static constexpr Integer MaxPictureSide = 16384;
  static constexpr Int64 MaxPicturePixels = Int64{1} << 27;

  // The handlers.
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void HelpBtnClick(TObject* Sender);
  void PipeActivate(TObject* Sender);
  void PipeTerminate(TObject* Sender);
  void MarkMove1Activate(TObject* Sender);
  void MarkMove1Terminate(TObject* Sender);
  void DelBtnClick(TObject* Sender);
  void DNComboExit(TObject* Sender);
  static constexpr Integer MinDN = 1;
  static constexpr Integer MaxDN = 4000;
  void PipeObjectSetClass(TCapClass& NewObjectClass);
  void PipeObjectSetData(TpwObject* CurrentObject);
  void PipeLabObjectSetData(TpwObject* CurrentObject);
  void PipeLabCalcRefPoint(TpwObject* CurrentObject, TPoint& RefPoint);
  void NodeLabObjectSetData(TpwObject* CurrentObject);
  void MarkMove1ObjectDblClick(TpwObject* CurrentObject);
  void pwDrawbox1ScaleChange(TObject* Sender);
  // Label1 shows where the cursor is, in metres with north up, as an EPANET export writes it.
  void ShowCursorPosition(const TPoint& World);
  void DataModInitLayers(TObject* Sender);
  void open1Click(TObject* Sender);
  void save1Click(TObject* Sender);
  void New1Click(TObject* Sender);
  void SaveAs1Click(TObject* Sender);
  void Quit1Click(TObject* Sender);
  // Replaces the drawing with the one in FileName and fits it into the window; false (and a
  // message) when the file is no drawing or cannot be read, and the drawing stays.
  bool OpenDrawing(const std::string& FileName);
  // The file the drawing was last opened from or saved to; empty for a new drawing.
  const std::string& FileName() const { return FFileName; }
  // The recent drawings, the last one first.
  std::vector<std::string> RecentFiles() const;
  static constexpr Integer MaxRecentFiles = 6;
  // The window title and which commands can act now, as the drawing stands. Asking the system's
  // clipboard may wait on another program: it is asked as a menu opens or a key goes down, and
  // left alone after each mouse button.
  void UpdateCommands(bool AskClipboard = true);
  void Full1Click(TObject* Sender);
  void Length1Click(TObject* Sender);

  void ExportPdf1Click(TObject* Sender);
  void ExportPng1Click(TObject* Sender);
  void ExportEpanet1Click(TObject* Sender);
  void ImportEpanet1Click(TObject* Sender);
  // Replaces the drawing with the network of an EPANET file; false (and a message) when the
  // file cannot be read, and the drawing stays.
  bool ImportEpanet(const std::string& FileName);
  void Undo1Click(TObject* Sender);
  void SelectAll1Click(TObject* Sender);
  void Delete1Click(TObject* Sender);
  void Cut1Click(TObject* Sender);
  void Copy1Click(TObject* Sender);
  void Paste1Click(TObject* Sender);
  void Redo1Click(TObject* Sender);
  void DataModBackup(TObject* Sender, TBackupMode Mode);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  // The text the length sum shows.
  std::string LengthMessage();
  // Whether the drawing differs from the one last saved or opened.
  bool Modified();
  // Bytes the undo and redo steps hold.
  std::size_t UndoMemoryUsed() const;
  // Asks whether to save a changed drawing before it is replaced or closed: true to go on.
  bool ConfirmDiscard();

private:
  void BuildMenu();
  TMenuItem* Item(TMenuItem* Parent, const std::string& Caption, TNotifyEvent OnClick = nullptr);
  void BuildToolBar();
  void BuildDrawing();
  // Where a file dialog starts: the folder of the drawing's file, else the folder of the last
  // file chosen, else the user's documents folder.
  std::string StartFolder() const;
  // A file chosen in a dialog: its folder is where the next dialog starts.
  void RememberFolder(const std::string& FileName);
  void RememberRecent(const std::string& FileName);
  void BuildRecentMenu();
  // The title and the commands are brought up to date once the input at hand is handled.
  void PostUpdateCommands();
  static constexpr unsigned UpdateCommandsMessage = WM_USER + 1;
  void Dispatch(TMessage& Message) override;
  // Makes what changed since the last step an undo step, when it changed anything.
  void CommitPendingStep();
  // The drawing as it stands is the one saved or opened.
  void DrawingSaved();
  // Undo, redo and the clipboard wait while the select tool drags: the objects it carries are
  // hidden and marked as moving until the button goes up. True (with a beep) when refused.
  bool RefusedWhileDragging();
  // Saves under the drawing's file name, or through the save dialog when it has none; false when
  // the user cancelled the dialog.
  bool SaveDrawing();
  // Saves through the save dialog; false when the user cancelled it.
  bool SaveDrawingAs();
  void SaveDrawingTo(const std::string& FileName);
  void KeepDrawingInView();
  // The highest resolution up to Dpi at which a page of the given size stays within the largest
  // picture; 0 when not even 1 dpi does.
  static Integer PictureDpi(Integer Dpi, Integer WidthMM, Integer HeightMM);
  // Asks an export's question and its file name; false when the user cancelled either, or when
  // there is nothing to export.
  bool AskExport(const std::string& Caption, const std::string& Question, std::initializer_list<std::string> Choices,
                 const std::string& Extension, Integer& Choice, std::string& FileName);

  // The steps that can be undone, the last step last, and the steps undone, the last undone last:
  // what each changed, and the states before and after it.
  struct TUndoStep {
    TChangeJournal::TStep Changes;
    Integer Before = 0;
    Integer After = 0;
  };
  std::vector<TUndoStep> FUndoSteps;
  std::vector<TUndoStep> FRedoSteps;
  // Every state a step leaves has a number of its own: the drawing differs from the one saved or
  // opened when it stands at another state, or has changed since its last step.
  Integer FState = 0;
  Integer FLastState = 0;
  Integer FSavedState = 0;
  std::string FFileName;
  std::unique_ptr<TIniFile> FSettings;
  bool FUpdatePosted = false;
  // The diameter the field held when it was last left with a good one.
  std::string FGoodDN = "100";
  bool FRecentChanged = false;
  // While an import places a node: the ID the file gave it, which its label shows.
  const std::string* FImportedID = nullptr;
};
