#pragma once

// The one question an export asks before the file name: the scale of a PDF page or the
// resolution of a PNG picture, chosen from a list.

#include <initializer_list>
#include <string>

#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"

class TExportDialog : public TForm {
public:
  TExportDialog(TComponent* AOwner, const std::string& Caption, const std::string& Question,
                std::initializer_list<std::string> Choices);

  TLabel* QuestionLab = nullptr;
  TComboBox* Choice = nullptr;
  TButton* OkBtn = nullptr;
  TButton* CancelBtn = nullptr;
};
