/*
 * Wraps a top-level Qt window as TForm and runs the program's event loop as TApplication. A form
 * fires OnCreate once on first show or creation, places itself once, and reacts to close requests
 * through CloseQuery, OnClose and a close action. ShowModal spins Qt's event loop itself until
 * FModalResult is set and CloseModal agrees; Close on a modal form only sets that result.
 * TApplication picks the first created form as main form, ends the loop when that form closes or
 * Terminate is called, and destroys its forms in two passes. Exceptions from windows reach
 * HandleException through the handler Application() installs.
 */
#include "platform/ui/forms.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/private/qt_controls.h"
#include "platform/ui/private/qt_window.h"

namespace {

// The application a form belongs to: its owner when that is one, the program's otherwise.
TApplication* ApplicationOf(const TForm& Form) {
  // A form owned by a TApplication belongs to it; any other form belongs to the global one.
  if (auto* app = dynamic_cast<TApplication*>(Form.Owner())) return app;
  return Application();
}

}  // namespace

// --- TForm ----------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), FFont(std::make_unique<TFont>()) {
  // Lets other controls be placed on the form.
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  // Forms start hidden; Show, ShowModal or the application's Run makes them visible.
  TControl::SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(100, 100, 400, 300);
  // The form owns FFont, so the captured this lives as long as the handler; each font change
  // reaches the native frame.
  FFont->OnChange = [this](TObject*) { ApplyFont(); };
}

// BeforeDestruction is guarded, so OnDestroy fires once even when TApplication::DestroyForms
// already called it.
TForm::~TForm() {
  BeforeDestruction();
  // The components may still reach the form's font and menu while they go.
  DestroyComponents();
}

// Called from FormCreated, SetVisible and ShowModal; the flag makes OnCreate fire only on the
// first of these.
void TForm::AfterConstruction() {
  if (FCreated) return;
  FCreated = true;
  if (OnCreate) OnCreate(this);
}

void TForm::BeforeDestruction() {
  if (FDestroyFired) return;
  FDestroyFired = true;
  Destroying();
  if (OnDestroy) OnDestroy(this);
}

// Clearing WS_CHILD makes the form a top-level window rather than a child of its parent.
void TForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style &= ~WS_CHILD;
}

// Border style, font and menu need the native frame, so they are applied only after the base class
// created it.
void TForm::CreateWnd() {
  TWinControl::CreateWnd();
  ApplyBorderStyle();
  ApplyFont();
  if (FMenu != nullptr) FMenu->BindWindow(Handle());
}

void TForm::ApplyFont() {
  if (QWidget* frame = Native().Widget) {
    frame->setFont(NativeFont(*FFont));
    QPalette palette = frame->palette();
    // The font's colour becomes the palette's WindowText, the colour labels on the form draw with.
    palette.setColor(QPalette::WindowText, NativeColor(FFont->Color()));
    frame->setPalette(palette);
  }
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  ApplyBorderStyle();
}

void TForm::ApplyBorderStyle() {
  QWidget* frame = Native().Widget;
  if (frame == nullptr) return;
  const bool shown = frame->isVisible();
  // bsSingle and bsSizeable both keep a plain Qt::Window and differ only by the fixed size below;
  // bsNone stays sizeable.
  Qt::WindowFlags flags = Qt::Window;
  switch (FBorderStyle) {
    case TFormBorderStyle::bsNone: flags |= Qt::FramelessWindowHint; break;
    case TFormBorderStyle::bsDialog:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
              Qt::WindowCloseButtonHint;
      break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool; break;
    case TFormBorderStyle::bsSingle:
    case bsSizeable: break;
  }
  frame->setWindowFlags(flags);
  // A fixed form pins minimum and maximum to its current Width and Height; a sizeable one lifts
  // limits left by an earlier fixed style.
  const bool fixed = !Sizeable();
  if (fixed) {
    frame->setFixedSize(Width(), Height());
  } else {
    frame->setMinimumSize(0, 0);
    frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  // Changing the flags hides a window; it comes back as it was.
  if (shown) frame->show();
}

void TForm::SetClientWidth(Integer Value) {
  HandleNeeded();
  // Width minus ClientWidth is the frame's border: Width 400, ClientWidth 384 and Value 500 give
  // SetWidth(516).
  SetWidth(Width() - ClientWidth() + Value);
}

void TForm::SetClientHeight(Integer Value) {
  HandleNeeded();
  SetHeight(Height() - ClientHeight() + Value);
}

// A menu belongs to at most one form: the form that held it releases it before this one claims it,
// and binding waits for CreateWnd when no handle exists yet.
void TForm::SetMenu(TMainMenu* Value) {
  if (Value == FMenu) return;
  if (FMenu != nullptr) {
    if (HandleAllocated()) FMenu->UnbindWindow(Handle());
    FMenu->FForm = nullptr;
  }
  FMenu = Value;
  if (FMenu != nullptr) {
    if (FMenu->FForm != nullptr && FMenu->FForm != this) FMenu->FForm->SetMenu(nullptr);
    FMenu->FForm = this;
    if (HandleAllocated()) FMenu->BindWindow(Handle());
  }
}

void TForm::SetVisible(bool Value) {
  if (Value == Visible()) return;
  // OnCreate, the handle, placement and OnShow all come before the window appears; OnHide comes
  // while it is still visible.
  if (Value) {
    AfterConstruction();
    HandleNeeded();
    PlaceOnScreen();
    if (OnShow) OnShow(this);
  } else if (OnHide) {
    OnHide(this);
  }
  TWinControl::SetVisible(Value);
}

bool TForm::Sizeable() const {
  return FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin ||
         FBorderStyle == TFormBorderStyle::bsNone;
}

void TForm::BoundsChanged() {
  // A window of fixed size refuses any other geometry, so its fixed size moves first.
  if (!Sizeable())
    if (QWidget* frame = Native().Widget) frame->setFixedSize(Width(), Height());
  TWinControl::BoundsChanged();
}

void TForm::Show() {
  SetVisible(true);
  if (QWidget* frame = Native().Widget) {
    frame->raise();
    frame->activateWindow();
  }
}

// Only the first show places the form; other positions keep the bounds as set. A 1920x1040 screen
// area at 0,0 and a 400x300 form give left 760, top 370; a main form at 100,100 sized 800x600
// gives 300,250.
void TForm::PlaceOnScreen() {
  if (FPlaced) return;
  FPlaced = true;
  QRect area;
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
      if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
      break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TForm* main = ApplicationOf(*this)->MainForm();
      // The main form itself, or a missing one, centres on the screen instead.
      if (main != nullptr && main != this) area = QRect(main->Left(), main->Top(), main->Width(), main->Height());
      else if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
      break;
    }
    default:
      return;
  }
  // Without a primary screen the area stays invalid and the bounds are left alone.
  if (area.isValid())
    SetBounds(area.left() + (area.width() - Width()) / 2, area.top() + (area.height() - Height()) / 2,
              Width(), Height());
}

namespace {
// The first button under Parent, in the order of its controls, that takes Key.
TButton* ButtonForKey(const TWinControl& Parent, Word Key) {
  // Depth-first in control order; a hidden or disabled container is skipped with all of its
  // children.
  for (Integer i = 0; i < Parent.ControlCount(); ++i) {
    TControl* control = Parent.Controls(i);
    if (!control->Visible() || !control->Enabled()) continue;
    if (auto* button = dynamic_cast<TButton*>(control))
      if ((Key == VK_RETURN && button->Default()) || (Key == VK_ESCAPE && button->Cancel())) return button;
    if (auto* inner = dynamic_cast<TWinControl*>(control))
      if (TButton* button = ButtonForKey(*inner, Key)) return button;
  }
  return nullptr;
}
}  // namespace

bool TForm::DialogKey(Word Key) {
  // Return presses the Default button, Escape the Cancel button; false tells the caller the key
  // was not used.
  if (Key != VK_RETURN && Key != VK_ESCAPE) return false;
  TButton* button = ButtonForKey(*this, Key);
  if (button == nullptr) return false;
  button->Click();
  return true;
}

void TForm::Dispatch(TMessage& Message) {
  // WM_CLOSE goes through Close, so the close query and OnClose apply.
  if (Message.Msg == WM_CLOSE) {
    Close();
    return;
  }
  TWinControl::Dispatch(Message);
}

void TForm::WMSize(TMessage& Message) {
  TWinControl::WMSize(Message);
  // No OnResize while the form is still loading.
  if (!ComponentState().Contains(csLoading)) Resize();
}

void TForm::Resize() {
  if (OnResize) OnResize(this);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

// On a modal form only the result is set; the loop in ShowModal then runs CloseModal.
void TForm::Close() {
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  // caNone keeps the form open; closing the main form ends the program whatever other action
  // OnClose chose.
  if (action == caNone) return;
  TApplication* app = ApplicationOf(*this);
  if (app->MainForm() == this) {
    app->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize:
      if (QWidget* frame = Native().Widget) frame->showMinimized();
      break;
    case caFree: Release(); break;
    case caNone: break;
  }
}

// A refused query or an OnClose answer of caNone resets the result to mrNone, so ShowModal's loop
// keeps running; caFree deletes the form only once events are processed again.
void TForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) FModalResult = mrNone;
  else if (action == caFree) Release();
}

TModalResult TForm::ShowModal() {
  // A form already shown or already modal cannot start another modal run.
  if (Visible() || FModal)
    throw EInvalidOperation("Cannot make a visible window modal");
  AfterConstruction();
  HandleNeeded();
  QWidget* frame = FrameWidget(Handle());
  frame->setWindowModality(Qt::ApplicationModal);
  FModal = true;
  FModalResult = mrNone;
  // Its destructor runs on return and on an exception alike, restoring a hidden non-modal form.
  struct TEndModal {
    TForm& Form;
    ~TEndModal() {
      Form.FModal = false;
      // Qt keeps a list of modal windows that only a hidden window may leave.
      Form.Hide();
      if (QWidget* frame = Form.Native().Widget) frame->setWindowModality(Qt::NonModal);
    }
  } endModal{*this};
  Show();
  TApplication* app = ApplicationOf(*this);
  for (;;) {
    // Terminate during a modal run ends it with mrCancel, which still goes through CloseModal.
    if (FModalResult == mrNone && app->Terminated()) FModalResult = mrCancel;
    if (FModalResult != mrNone) {
      CloseModal();
      if (FModalResult != mrNone) break;
    }
    // Blocks until an event arrives instead of spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return FModalResult;
}

void TForm::Release() {
  HandleNeeded();
  // The frame is the timer's context: if the form goes before the timer fires, nothing happens.
  QTimer::singleShot(0, FrameWidget(Handle()), [this] { delete this; });
}

// Walks to the topmost parent; null when that control is not a TForm.
TForm* GetParentForm(TControl* Control) {
  while (Control != nullptr && Control->Parent() != nullptr) Control = Control->Parent();
  return dynamic_cast<TForm*>(Control);
}

// --- TApplication ---------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() { DestroyForms(); }

bool TApplication::HasDisplay() const { return DisplayConfigured(); }

void TApplication::Initialize() {
  EnsureWidgetApplication();
  // The program ends when the main form closes, not when Qt sees no window left.
  QApplication::setQuitOnLastWindowClosed(false);
}

// The first form created becomes the main form.
void TApplication::FormCreated(TForm* Form) {
  if (FMainForm == nullptr) FMainForm = Form;
  Form->AfterConstruction();
}

// A deleted main form is forgotten, so Close and Run never reach it.
void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

// Terminate before Run skips the event loop, but the forms are still destroyed.
void TApplication::Run() {
  Initialize();
  if (FMainForm != nullptr && !FTerminated) FMainForm->Show();
  if (!FTerminated) {
    FRunning = true;
    QApplication::exec();
    FRunning = false;
  }
  DestroyForms();
}

void TApplication::Terminate() {
  // FRunning tells whether exec() is running; otherwise the flag alone stops Run from entering it.
  FTerminated = true;
  // Not quit(): that first asks every window to close, and ours leave closing to their forms.
  if (FRunning) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { ::ProcessMessages(); }

void TApplication::DestroyForms() {
  // Every form gets OnDestroy first, while all forms still exist; then components go from the
  // last, the loop relying on each deletion taking one out of the list.
  for (Integer i = ComponentCount() - 1; i >= 0; --i)
    if (auto* form = dynamic_cast<TForm*>(Components(i))) form->BeforeDestruction();
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

const std::string& TApplication::Title() const {
  // Without a title set, "/usr/bin/mapper.bin" gives "mapper".
  if (FTitle.empty()) FTitle = QFileInfo(QString::fromStdString(ExeName())).completeBaseName().toStdString();
  return FTitle;
}

void TApplication::SetTitle(const std::string& Value) {
  // Also sets Qt's application name, which mtCustom message boxes use as caption.
  FTitle = Value;
  EnsureWidgetApplication();
  QCoreApplication::setApplicationName(QString::fromStdString(Value));
}

std::string TApplication::ExeName() const {
  EnsureWidgetApplication();
  return QCoreApplication::applicationFilePath().toStdString();
}

bool TApplication::HelpContext(Integer Context) { return HelpCommand(HELP_CONTEXT, Context); }

bool TApplication::HelpCommand(unsigned Command, Integer Data) {
  // No help file means every command fails.
  if (FHelpFile.empty()) return false;
  switch (Command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP: DialogService().ShowHelp(FHelpFile, Data); return true;
    case HELP_CONTENTS: DialogService().ShowHelp(FHelpFile, 0); return true;
    // The help window is modal, so none is open by the time a program asks it to quit.
    case HELP_QUIT: return true;
    default: return false;
  }
}

// Must run inside a catch handler; without a current exception nothing happens. EAbort is
// swallowed silently.
void TApplication::HandleException(TObject* Sender) {
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    if (OnException) OnException(Sender, e);
    else ShowException(e);
  } catch (...) {
    ShowException(Exception("Unbekannte Ausnahme"));
  }
}

// "File not found" is shown as "File not found."; "Done!" and an empty message stay as they are.
void TApplication::ShowException(const std::exception& E) {
  std::string message = E.what();
  // The display ends every message as a sentence.
  if (!message.empty() && std::string_view(".!?:").find(message.back()) == std::string_view::npos)
    message += '.';
  MessageDlg(message, mtError, {mbOK}, 0);
}

TApplication* Application() {
  // Created on first call and never deleted; the installed handler sends exceptions raised by
  // windows to HandleException.
  static TApplication* application = [] {
    auto* created = new TApplication(nullptr);
    SetWindowExceptionHandler([](TObject* Sender) { Application()->HandleException(Sender); });
    return created;
  }();
  return application;
}
