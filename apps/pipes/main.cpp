// Ductor3, the pipe-network editor: nodes, pipes between them with their material and diameter,
// labels, layers, scales, the length sum and drawing files.

#include <cstdio>

#include "apps/pipes/ductor_form.h"

int main() {
  if (!Application()->HasDisplay()) {
    std::fputs("Ductor3 needs a display: start it in an X11 or Wayland session (neither DISPLAY nor "
               "WAYLAND_DISPLAY is set).\n",
               stderr);
    return 1;
  }
  Application()->Initialize();
  Application()->SetTitle("Ductor3");
  TForm2* form = nullptr;
  Application()->CreateForm(form);
  Application()->Run();
  return 0;
}
