/*
 * Tests forms and the application object on the Qt-backed window layer. They cover aligned panel
 * layout, cursors on client versus non-client widgets, a menu bar that takes its height from the
 * client area, the OnCloseQuery and OnClose sequence, modal loops ended by a modal result, and
 * Run, Terminate and exception display. The tests reach the native widgets through ClientWidget
 * and FrameWidget on a control's handle. Blocking calls such as ShowModal and Run are driven by
 * zero-delay timers queued just before them.
 */
#include "platform/ui/forms.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/menus.h"
#include "platform/ui/private/qt_window.h"
#include "platform/ui/std_controls.h"
#include "scripted_dialogs.h"

namespace {

// The button widget is clicked as a user would click it, so the control's own click path runs,
// including any modal result and OnClick.
QPushButton* NativeButton(TButton& Button) { return ClientWidget(Button.Handle())->findChild<QPushButton*>(); }

TEST(Form, AlignsTopBottomAndClientPanels) {
  TForm form(nullptr);
  auto* top = new TPanel(&form);
  top->SetHeight(33);
  top->SetAlign(alTop);
  top->SetParent(&form);
  auto* bottom = new TPanel(&form);
  bottom->SetHeight(22);
  bottom->SetAlign(alBottom);
  bottom->SetParent(&form);
  auto* client = new TPanel(&form);
  client->SetAlign(alClient);
  client->SetParent(&form);
  form.SetClientWidth(500);
  form.SetClientHeight(400);
  form.Show();

  EXPECT_EQ(form.ClientWidth(), 500);
  EXPECT_EQ(form.ClientHeight(), 400);
  // Top takes 0..33. Bottom takes 400-22=378..400. The client panel fills what is left, 33..378.
  EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 500, 33}));
  EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 378, 500, 400}));
  EXPECT_EQ(client->BoundsRect(), (TRect{0, 33, 500, 378}));

  // Hiding the top panel gives its strip to the client panel.
  top->Hide();
  // Only the top edge moves; the bottom panel still holds 378..400.
  EXPECT_EQ(client->BoundsRect(), (TRect{0, 0, 500, 378}));
}

TEST(Form, OnlyTheClientAreaOfAWindowedControlShowsItsCursor) {
  TForm form(nullptr);
  auto* early = new TPanel(&form);
  early->SetCursor(crCross);  // before the control has a window
  early->SetBounds(0, 0, 200, 150);
  early->SetParent(&form);
  auto* late = new TPanel(&form);
  late->SetBounds(200, 0, 200, 150);
  late->SetParent(&form);
  form.Show();
  late->SetCursor(crCross);  // after
  // Both panels must end up with the same result, whether the cursor was set before the window
  // existed (early) or after (late).
  for (TPanel* panel : {early, late}) {
    TWindow* window = panel->Handle();
    // The bars are shown so that bar widgets exist whose cursors can be checked.
    ShowScrollBar(window, SB_VERT, true);
    ShowScrollBar(window, SB_HORZ, true);
    // Only the client widget takes the control's cursor; the scroll bars and frame keep the arrow.
    EXPECT_EQ(window->Client->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(window->Bars[SB_VERT]->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(window->Bars[SB_HORZ]->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(window->Frame->cursor().shape(), Qt::ArrowCursor);
  }
}

TEST(Form, MenuBarTakesItsHeightFromTheClientArea) {
  TForm form(nullptr);
  form.SetClientHeight(300);
  const Integer height = form.Height();
  auto* menu = new TMainMenu(&form);
  for (const char* caption : {"&File", "&View"}) {
    auto* item = new TMenuItem(&form);
    item->SetCaption(caption);
    menu->Items()->Add(item);
  }
  form.SetMenu(menu);

  auto* bar = FrameWidget(form.Handle())->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[0]->text(), "&File");
  // The outer height stays the same, so the bar's height comes out of the client area: with a
  // 20-pixel bar, the client height would be 280.
  EXPECT_EQ(form.Height(), height);
  EXPECT_EQ(form.ClientHeight(), 300 - bar->sizeHint().height());

  // Freeing the menu takes the bar away again.
  delete menu;
  EXPECT_EQ(form.Menu(), nullptr);
  EXPECT_EQ(form.ClientHeight(), 300);
}

TEST(Form, CloseAsksTheHandlersAndHides) {
  struct Case {
    bool canClose;
    TCloseAction action;
    bool visibleAfter;
  };
  // Cases: close allowed and caHide hides the form; a refused query keeps it visible; caNone keeps
  // it visible even when allowed.
  for (const Case& c : {Case{true, caHide, false}, Case{false, caHide, true}, Case{true, caNone, true}}) {
    TForm form(nullptr);
    form.OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = c.canClose; };
    form.OnClose = [&](TObject*, TCloseAction& Action) { Action = c.action; };
    form.Show();
    form.Close();
    EXPECT_EQ(form.Visible(), c.visibleAfter) << c.canClose << " " << c.action;
  }
}

TEST(Form, TheWindowsCloseBoxClosesTheForm) {
  TForm form(nullptr);
  int closes = 0;
  form.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  form.Show();
  // Closing the frame widget, as the window manager's close box does, runs OnClose once and hides
  // the form.
  FrameWidget(form.Handle())->close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(form.Visible());
}

TEST(Form, ShowModalEndsWithTheModalResultOfTheClickedButton) {
  TForm form(nullptr);
  auto* ok = new TButton(&form);
  ok->SetModalResult(mrOk);
  ok->SetParent(&form);
  int closes = 0;
  form.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  // Queued before ShowModal, the click lands inside the modal loop, and the button's mrOk ends
  // that loop through the normal close, so OnClose runs once.
  QTimer::singleShot(0, [&] { NativeButton(*ok)->click(); });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(closes, 1);

  // The close box ends it with mrCancel; a visible form cannot become modal.
  QTimer::singleShot(0, [&] { FrameWidget(form.Handle())->close(); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  form.Show();
  // The form was shown non-modally first, so ShowModal must throw instead of running a loop.
  EXPECT_THROW(form.ShowModal(), EInvalidOperation);
}

TEST(Form, OnCloseWithCaNoneKeepsAModalFormOpen) {
  TForm form(nullptr);
  int asked = 0;
  form.OnClose = [&](TObject*, TCloseAction& Action) {
    if (++asked > 1) return;
    Action = caNone;
    // The second answer comes only after the first was refused, however slow the machine.
    QTimer::singleShot(0, [&] { form.SetModalResult(mrNo); });
  };
  // mrYes starts a close that OnClose refuses with caNone while queueing mrNo. On the second close
  // OnClose leaves the action alone, so the loop ends with mrNo after two calls.
  QTimer::singleShot(0, [&] { form.SetModalResult(mrYes); });
  EXPECT_EQ(form.ShowModal(), mrNo);
  EXPECT_EQ(asked, 2);
}

TEST(Application, RunShowsTheMainFormAndEndsWhenItCloses) {
  std::vector<std::string> events;
  TApplication app(nullptr);
  TForm* main = nullptr;
  TForm* second = nullptr;
  // The first form created becomes MainForm; later ones are only owned by the application.
  app.CreateForm(main);
  app.CreateForm(second);
  EXPECT_EQ(app.MainForm(), main);
  for (TForm* form : {main, second}) {
    const std::string name = form == main ? "main" : "second";
    form->OnShow = [&events, name](TObject*) { events.push_back(name + " shown"); };
    form->OnDestroy = [&events, name](TObject*) { events.push_back(name + " destroyed"); };
  }
  QTimer::singleShot(0, [&] {
    events.push_back(main->Visible() ? "running, main visible" : "running, main hidden");
    main->Close();
  });
  // Run shows the main form and returns once the timer closes it. After that the application owns
  // no components and has no MainForm, and the second form is destroyed before the main one.
  app.Run();

  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(app.ComponentCount(), 0);
  EXPECT_EQ(app.MainForm(), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"main shown", "running, main visible", "second destroyed",
                                              "main destroyed"}));
}

TEST(Application, TerminateBeforeRunReturnsAtOnce) {
  TApplication app(nullptr);
  TForm* form = nullptr;
  app.CreateForm(form);
  bool shown = false;
  form->OnShow = [&](TObject*) { shown = true; };
  // A Run that starts already terminated returns without showing the main form.
  app.Terminate();
  app.Run();
  EXPECT_FALSE(shown);
}

TEST(Application, CreateFormFiresOnCreateAfterTheConstructor) {
  struct Created : TForm {
    explicit Created(TComponent* AOwner) : TForm(AOwner) {
      // The caption is set after this handler is assigned, so label reads "loaded" only if
      // OnCreate fires after the constructor has finished.
      OnCreate = [this](TObject*) { label = Caption(); };
      SetCaption("loaded");
    }
    std::string label;
  };
  TApplication app(nullptr);
  Created* form = nullptr;
  app.CreateForm(form);
  EXPECT_EQ(form->label, "loaded");
}

TEST(Application, ExceptionFromAHandlerShowsAsAnErrorMessageBox) {
  ScriptedDialogs dialogs;
  TApplication* app = Application();
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  form.Show();

  button->OnClick = [](TObject*) { throw EConvertError("'x' ist kein gültiger Integerwert"); };
  NativeButton(*button)->click();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  // The displayed text gains a trailing period and is shown as an error box with OK only.
  EXPECT_EQ(dialogs.Messages[0].Text, "'x' ist kein gültiger Integerwert.");
  EXPECT_EQ(dialogs.Messages[0].Type, mtError);
  EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgDlgButtons{mbOK});

  // The silent exception stays silent; OnException replaces the display.
  button->OnClick = [](TObject*) { Abort(); };
  NativeButton(*button)->click();
  EXPECT_EQ(dialogs.Messages.size(), 1u);
  std::string seen;
  // Once OnException is set, it receives the sender and the exception in place of the message box,
  // which is why the message count stays at 1.
  app->OnException = [&](TObject* Sender, const std::exception& E) {
    seen = std::string(E.what()) + (Sender == button ? " from the button" : "");
  };
  button->OnClick = [](TObject*) { throw Exception("kaputt"); };
  NativeButton(*button)->click();
  app->OnException = nullptr;
  EXPECT_EQ(seen, "kaputt from the button");
  EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST(Application, HelpContextShowsTheTopicOfTheHelpFile) {
  ScriptedDialogs dialogs;
  TApplication app(nullptr);
  // Without a help file, HelpContext fails. With one, the topic goes to the dialog service, while
  // HELP_QUIT succeeds without adding an entry.
  EXPECT_FALSE(app.HelpContext(700));
  app.SetHelpFile("Examples.hlp");
  EXPECT_TRUE(app.HelpContext(700));
  EXPECT_TRUE(app.HelpCommand(HELP_QUIT, 0));
  EXPECT_EQ(dialogs.HelpShown, (std::vector<std::pair<std::string, Integer>>{{"Examples.hlp", 700}}));
}

}  // namespace
