/*
 * Builds a fixed-size dialog with a question, a drop-down list of the given choices, and OK and
 * Cancel buttons whose modal results close it as accepted or cancelled. The first choice is
 * selected from the start, so pressing OK without a change accepts it.
 */
#include "apps/pipes/export_dialog.h"

TExportDialog::TExportDialog(TComponent* AOwner, const std::string& Caption, const std::string& Question,
                             std::initializer_list<std::string> Choices)
    : TForm(AOwner) {
  SetCaption(Caption);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(260);
  SetClientHeight(96);
  QuestionLab = new TLabel(this);
  QuestionLab->SetCaption(Question);
  QuestionLab->SetBounds(12, 12, 236, 16);
  QuestionLab->SetParent(this);
  Choice = new TComboBox(this);
  // With csDropDownList, the user can only pick a listed choice, not type one.
  Choice->SetStyle(csDropDownList);
  Choice->Items()->Assign(Choices);
  Choice->SetItemIndex(0);
  Choice->SetBounds(12, 32, 236, 24);
  Choice->SetParent(this);
  OkBtn = new TButton(this);
  OkBtn->SetCaption("OK");
  OkBtn->SetModalResult(mrOk);
  OkBtn->SetBounds(92, 64, 75, 25);
  OkBtn->SetParent(this);
  CancelBtn = new TButton(this);
  CancelBtn->SetCaption("Cancel");
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetBounds(173, 64, 75, 25);
  CancelBtn->SetParent(this);
}
