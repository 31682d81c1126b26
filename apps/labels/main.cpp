// Tagboard, the label demo: framed labels of three kinds, two moveable rulers and printing.

#include "apps/labels/tagboard_form.h"

int main() {
  Application()->Initialize();
  Application()->SetTitle("Tagboard");
  TForm1* form = nullptr;
  Application()->CreateForm(form);
  Application()->Run();
  return 0;
}
