#pragma once

// Forms and the application. A form is a top-level window that owns the components placed on
// it; the application creates the forms, runs the message loop until the main form closes, shows
// help topics and is the last stop of an exception that a message handler lets escape.

#include <exception>
#include <memory>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

class TMainMenu;

// An operation that the state of a form or control does not allow (a visible form made modal).
class EInvalidOperation : public Exception { using Exception::Exception; };

enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Plain bsNone/bsSingle are the scrolling controls' border styles; the form's two of the same
// name are reached through the enumeration.
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
inline constexpr TFormBorderStyle bsSizeable = TFormBorderStyle::bsSizeable;
inline constexpr TFormBorderStyle bsDialog = TFormBorderStyle::bsDialog;
inline constexpr TFormBorderStyle bsToolWindow = TFormBorderStyle::bsToolWindow;
inline constexpr TFormBorderStyle bsSizeToolWin = TFormBorderStyle::bsSizeToolWin;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TForm : public TWinControl {
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Fires OnCreate once. The application calls it when CreateForm has constructed the form, so
  // that the handler sees every component loaded; Show and ShowModal call it for forms created
  // otherwise.
  void AfterConstruction();
  // Fires OnDestroy once, while the whole form still exists. The application calls it before it
  // frees a form; a form deleted directly fires it from ~TForm, when the members of a derived
  // class are already gone.
  void BeforeDestruction();

  void SetClientWidth(Integer Value);
  void SetClientHeight(Integer Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* Value) { FFont->Assign(Value); }

  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* Value);

  void SetVisible(bool Value) override;
  void Show();
  // Asks OnCloseQuery and OnClose; closing the main form ends the application.
  void Close();
  // Shows the form and handles messages until ModalResult is set (a button with a modal result,
  // Close, or the program); then hides it and answers the result.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool Modal() const { return FModal; }
  // Return clicks the form's visible, enabled Default button and Escape its Cancel button; true
  // when a button took the key.
  bool DialogKey(Word Key);
  // Frees the form once the message that is being handled is done.
  void Release();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnResize;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void Resize() override;
  void BoundsChanged() override;
  virtual bool CloseQuery();
  virtual void DoClose(TCloseAction& Action);

private:
  void ApplyFont();
  void ApplyBorderStyle();
  bool Sizeable() const;
  void PlaceOnScreen();
  void CloseModal();

  TPosition FPosition = poDesigned;
  TFormBorderStyle FBorderStyle = bsSizeable;
  std::unique_ptr<TFont> FFont;
  TMainMenu* FMenu = nullptr;
  TModalResult FModalResult = mrNone;
  bool FModal = false;
  bool FCreated = false;
  bool FDestroyFired = false;
  bool FPlaced = false;
};

// The form a control sits on, nil when it is on none.
TForm* GetParentForm(TControl* Control);

// Commands of the help system.
inline constexpr unsigned HELP_CONTEXT = 0x0001;
inline constexpr unsigned HELP_QUIT = 0x0002;
inline constexpr unsigned HELP_INDEX = 0x0003;
inline constexpr unsigned HELP_CONTENTS = 0x0003;
inline constexpr unsigned HELP_CONTEXTPOPUP = 0x0008;

class TApplication : public TComponent {
public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize();
  // Whether windows will be seen: the environment names a display (X11, Wayland) or a window
  // platform. Without one, Initialize chooses the offscreen platform (and names it), which suits
  // tests but leaves a program invisible; programs ask first and refuse to start.
  bool HasDisplay() const;
  // Constructs a form owned by the application; the first one becomes the main form.
  template <typename T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    FormCreated(Reference);
  }
  // Shows the main form and handles messages until the application terminates (the main form
  // closed or Terminate); then frees the forms it owns.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  void ProcessMessages();

  TForm* MainForm() const { return FMainForm; }
  const std::string& Title() const;
  void SetTitle(const std::string& Value);
  // The full path of the running program.
  std::string ExeName() const;

  const std::string& HelpFile() const { return FHelpFile; }
  void SetHelpFile(const std::string& Value) { FHelpFile = Value; }
  // Shows a topic of HelpFile by number; false when there is no help file.
  bool HelpContext(Integer Context);
  // HELP_CONTEXT shows topic Data; HELP_QUIT ends the help session.
  bool HelpCommand(unsigned Command, Integer Data);

  // The default handling of an exception a message handler let escape; call it from inside a
  // catch block. EAbort is silent; otherwise OnException, or ShowException when there is none.
  void HandleException(TObject* Sender);
  // The platform's display of an exception: an error message box with an OK button.
  void ShowException(const std::exception& E);
  TExceptionEvent OnException;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void FormCreated(TForm* Form);
  void DestroyForms();

  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FRunning = false;
  mutable std::string FTitle;
  std::string FHelpFile;
};

TApplication* Application();
