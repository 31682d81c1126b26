#pragma once

// A dialog service that answers in place of a person and remembers what it was asked.

#include <string>
#include <vector>

#include <functional>

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"

struct ScriptedDialogs : TDialogService {
  struct Message {
    std::string Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
  };
  std::vector<Message> Messages;
  TModalResult MessageAnswer = mrOk;

  std::vector<TFileDialogRequest> FileRequests;
  std::string FileAnswer;  // empty cancels

  std::vector<std::pair<std::string, Integer>> HelpShown;

  ScriptedDialogs() { Previous = SetDialogService(this); }
  ~ScriptedDialogs() override { SetDialogService(Previous); }

  TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer) override {
    Messages.push_back({Msg, DlgType, Buttons});
    return MessageAnswer;
  }
  bool ExecuteFileDialog(TFileDialogRequest& Request) override {
    FileRequests.push_back(Request);
    if (FileAnswer.empty()) return false;
    Request.FileName = FileAnswer;
    return true;
  }
  void ShowHelp(const std::string& HelpFile, Integer Context) override { HelpShown.emplace_back(HelpFile, Context); }

  // Forms shown modally: the test looks at each one (it is fully set up) and answers for it.
  std::function<TModalResult(TForm& Form)> OnForm;
  std::vector<std::string> FormsShown;
  TModalResult ShowModalForm(TForm& Form) override {
    FormsShown.push_back(Form.Caption());
    return OnForm ? OnForm(Form) : mrCancel;
  }

private:
  TDialogService* Previous = nullptr;
};
