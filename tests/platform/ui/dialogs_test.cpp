#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include "platform/ui/private/qt_window.h"
#include "scripted_dialogs.h"

namespace {

TEST(Dialogs, HelpWindowSpeaksOneLanguage) {
  QString title;
  QStringList texts;
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      title = dialog->windowTitle();
      for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
      for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) texts << button->text();
      dialog->reject();
    }
  });
  DialogService().ShowHelp("Examples.hlp", 700);
  EXPECT_EQ(title, "Help");
  EXPECT_EQ(texts, (QStringList{"Help file: Examples.hlp\nTopic no. 700", "&Close"}));
}

TEST(Dialogs, ScriptedServiceAnswersAnOpenDialog) {
  ScriptedDialogs dialogs;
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
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName, "old.rhr");
  ASSERT_EQ(dialogs.FileRequests.size(), 1u);
  EXPECT_TRUE(dialogs.FileRequests[0].Save);
}

TEST(Dialogs, MessageBoxAnswersWhatTheServiceChose) {
  ScriptedDialogs dialogs;
  dialogs.MessageAnswer = mrCancel;
  EXPECT_EQ(MessageDlg("Speichern?", mtConfirmation, {mbYes, mbCancel}, 0), mrCancel);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Speichern?");
  EXPECT_EQ(dialogs.Messages[0].Type, mtConfirmation);
  EXPECT_EQ(dialogs.Messages[0].Buttons, (TMsgDlgButtons{mbYes, mbCancel}));
}

}  // namespace
