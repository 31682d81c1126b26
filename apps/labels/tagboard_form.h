#pragma once

// Tagboard's main form: a tool bar with the help button, three label creators' buttons, "Print"
// and "Delete", and the maroon drawing box with its two moveable rulers, the select tool and the
// printer.

#include "document/data_module.h"
#include "output/printing.h"
#include "output/rulers.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "surface/draw_box.h"
#include "text/labels.h"
#include "tools/mark_move.h"

class TForm1 : public TForm {
public:
  explicit TForm1(TComponent* AOwner);

  TPanel* Panel1 = nullptr;
  TBitBtn* HelpBtn = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TButton* Button3 = nullptr;
  TButton* Button4 = nullptr;
  TButton* Button5 = nullptr;
  TPanel* Panel2 = nullptr;
  TpwDrawbox* pwDrawbox1 = nullptr;
  TpwDataModule* tpwDataModule1 = nullptr;
  TpwLabels* pwLabels1 = nullptr;
  TpwLabels* pwLabels2 = nullptr;
  TpwLabels* pwLabels3 = nullptr;
  TpwPrinter* pwPrinter1 = nullptr;
  TMarkMove* MarkMove1 = nullptr;
  TpwScales* pwScales1 = nullptr;
  // Asks for the PDF file when the system has no printer to print on.
  TSaveDialog* PdfDialog = nullptr;

  // The handlers.
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void HelpBtnClick(TObject* Sender);
  void pwLabels1ObjectSetData(TpwObject* CurrentObject);
  void Button4Click(TObject* Sender);
  void Button5Click(TObject* Sender);

private:
  void BuildToolBar();
  void BuildDrawing();
};
