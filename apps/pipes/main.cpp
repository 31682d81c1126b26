// Ductor3, the pipe-network editor: nodes, pipes between them with their material and diameter,
// labels, layers, scales, the length sum and drawing files.

#include "apps/pipes/ductor_form.h"

int main() {
  Application()->Initialize();
  Application()->SetTitle("Ductor3");
  TForm2* form = nullptr;
  Application()->CreateForm(form);
  Application()->Run();
  return 0;
}
