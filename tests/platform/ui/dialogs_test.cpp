/*
 * Tests the dialog layer. The help viewer shows HTML pages from a folder named after the help
 * file. File dialogs and message boxes go through a dialog service, and while a ScriptedDialogs
 * object is in scope each request is recorded in it and answered from its fields. The real help
 * dialog blocks in its own event loop, so that test queues a zero-delay timer before the call; the
 * timer then runs inside the dialog to inspect it and close it.
 */
#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include "platform/ui/private/qt_window.h"
#include "scripted_dialogs.h"

namespace {

// The help file names a folder of pages beside it; a topic is the page of its number.
TEST(Dialogs, HelpShowsTheTopicsPageWithItsTitleAndFollowsLinks) {
  // The folder takes the help file's base name, "Examples" for "Examples.hlp", and sits beside it.
  const QString folder = QString::fromStdString(testing::TempDir()) + "/Examples";
  QDir().mkpath(folder);
  auto write = [&](const QString& Name, const QString& Html) {
    QFile file(folder + "/" + Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Html.toUtf8());
  };
  write("700.html", "<html><head><title>Drawing pipes</title></head><body><h2>Drawing pipes</h2>"
                    "<p>Click <b>Pipes</b>.</p><a href=\"701.html\">More</a></body></html>");
  write("701.html", "<html><head><title>More</title></head><body>More text</body></html>");
  const std::string helpFile = testing::TempDir() + "/Examples.hlp";
  // A topic with a page resolves to the cleaned path of that page; topic 702 has no page, so the
  // result is an empty string.
  EXPECT_EQ(HelpTopicPage(helpFile, 700), QDir::cleanPath(folder + "/700.html").toStdString());
  EXPECT_EQ(HelpTopicPage(helpFile, 702), "");

  QStringList titles;
  QString text;
  QStringList buttons;
  // The timer fires only once ShowHelp's dialog loop is running. Calling reject() ends that dialog
  // so ShowHelp can return and the checks below can run.
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      titles << dialog->windowTitle();
      auto* browser = dialog->findChild<QTextBrowser*>();
      ASSERT_NE(browser, nullptr);
      text = browser->toPlainText();
      for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) buttons << button->text();
      // The relative link resolves against the shown page, and the window title is expected to
      // follow the new page's title, "More".
      browser->setSource(QUrl("701.html"));
      titles << dialog->windowTitle();
      dialog->reject();
    }
  });
  DialogService().ShowHelp(helpFile, 700);
  EXPECT_EQ(titles, (QStringList{"Drawing pipes", "More"}));
  EXPECT_TRUE(text.contains("Click Pipes."));
  // The dialog is expected to have a single button, whose text keeps its mnemonic ampersand.
  EXPECT_EQ(buttons, QStringList{"&Close"});
}

TEST(Dialogs, ScriptedServiceAnswersAnOpenDialog) {
  ScriptedDialogs dialogs;
  // The scripted service hands this path back as the chosen file, so Execute succeeds without a
  // real dialog.
  dialogs.FileAnswer = "/data/net.rhr";
  TOpenDialog open(nullptr);
  open.Filter = "Rohre|*.rhr";
  open.DefaultExt = "rhr";
  open.InitialDir = "/data";

  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName, "/data/net.rhr");
  ASSERT_EQ(dialogs.FileRequests.size(), 1u);
  const TFileDialogRequest& asked = dialogs.FileRequests[0];
  EXPECT_FALSE(asked.Save);
  EXPECT_EQ(asked.Filter, "Rohre|*.rhr");
  EXPECT_EQ(asked.DefaultExt, "rhr");
  EXPECT_EQ(asked.InitialDir, "/data");
}

TEST(Dialogs, CancelledSaveDialogKeepsTheFileName) {
  ScriptedDialogs dialogs;
  TSaveDialog save(nullptr);
  save.FileName = "old.rhr";
  // With no FileAnswer set, the scripted service cancels. Execute returns false and leaves the
  // preset FileName as it was.
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName, "old.rhr");
  ASSERT_EQ(dialogs.FileRequests.size(), 1u);
  EXPECT_TRUE(dialogs.FileRequests[0].Save);
}

TEST(Dialogs, MessageBoxAnswersWhatTheServiceChose) {
  ScriptedDialogs dialogs;
  dialogs.MessageAnswer = mrCancel;
  // The result is the scripted MessageAnswer, and the request is recorded with its text, type and
  // button set.
  EXPECT_EQ(MessageDlg("Speichern?", mtConfirmation, {mbYes, mbCancel}, 0), mrCancel);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Speichern?");
  EXPECT_EQ(dialogs.Messages[0].Type, mtConfirmation);
  EXPECT_EQ(dialogs.Messages[0].Buttons, (TMsgDlgButtons{mbYes, mbCancel}));
}

}  // namespace
