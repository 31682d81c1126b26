#pragma once

// Message dialogs, file dialogs and help all go through one replaceable service, so that a test
// answers them in place of a person. The default service shows real Qt dialogs.

#include <memory>
#include <string>

#include "platform/core/classes.h"
#include "platform/core/sets.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn, 2>;
inline constexpr TMsgDlgBtn mbYes = TMsgDlgBtn::mbYes;
inline constexpr TMsgDlgBtn mbNo = TMsgDlgBtn::mbNo;
inline constexpr TMsgDlgBtn mbOK = TMsgDlgBtn::mbOK;
inline constexpr TMsgDlgBtn mbCancel = TMsgDlgBtn::mbCancel;
inline constexpr TMsgDlgBtn mbAbort = TMsgDlgBtn::mbAbort;
inline constexpr TMsgDlgBtn mbRetry = TMsgDlgBtn::mbRetry;
inline constexpr TMsgDlgBtn mbIgnore = TMsgDlgBtn::mbIgnore;
inline constexpr TMsgDlgBtn mbHelp = TMsgDlgBtn::mbHelp;

// Modal results.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;

// What a file dialog asks and, once confirmed, answers in FileName.
struct TFileDialogRequest {
  bool Save = false;
  std::string Title;
  std::string Filter;  // "description|pattern|description|pattern…"
  Integer FilterIndex = 1;
  std::string DefaultExt;
  std::string InitialDir;
  std::string FileName;
};

class TForm;

class TDialogService {
public:
  virtual ~TDialogService() = default;
  virtual TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                  Integer HelpCtx);
  // True when the user confirmed a file; Request.FileName then holds it.
  virtual bool ExecuteFileDialog(TFileDialogRequest& Request);
  // Shows the help topic Context of HelpFile in the platform's help window: the page
  // "<Context>.html" (0: "index.html") of the folder named like HelpFile without its
  // extension, found beside the program when the name is relative.
  virtual void ShowHelp(const std::string& HelpFile, Integer Context);
  // Shows a dialog form of the program modally.
  virtual TModalResult ShowModalForm(TForm& Form);
};

// The page of a help topic, as ShowHelp finds it; empty when there is none.
std::string HelpTopicPage(const std::string& HelpFile, Integer Context);

TDialogService& DialogService();
// Installs a service (nil restores the default) and answers the previous one.
TDialogService* SetDialogService(TDialogService* Service);

TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        Integer HelpCtx);
void ShowMessage(const std::string& Msg);
// Shows Form modally through the dialog service.
TModalResult ShowModalForm(TForm& Form);
// The caption a message dialog of this kind carries.
std::string MessageDlgCaption(TMsgDlgType DlgType);
// Where file dialogs start when no file has been chosen yet: the user's documents folder, or the
// home folder when there is none.
std::string DocumentsFolder();

// The common file dialogs as components.
class TOpenDialog : public TComponent {
public:
  explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // True when the user confirmed; FileName then holds the choice.
  virtual bool Execute();

  std::string Title;
  std::string Filter;
  Integer FilterIndex = 1;
  std::string DefaultExt;
  std::string InitialDir;
  std::string FileName;

protected:
  virtual bool IsSave() const { return false; }
};

class TSaveDialog : public TOpenDialog {
public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

protected:
  bool IsSave() const override { return true; }
};
