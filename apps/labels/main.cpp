// Tagboard, the label demo: framed labels of three kinds, two moveable rulers and printing.

#include <cstdio>

#include "apps/labels/tagboard_form.h"

int main() {
  if (!Application()->HasDisplay()) {
    std::fputs("Tagboard needs a display: start it in an X11 or Wayland session (neither DISPLAY nor "
               "WAYLAND_DISPLAY is set).\n",
               stderr);
    return 1;
  }
  Application()->Initialize();
  Application()->SetTitle("Tagboard");
  TForm1* form = nullptr;
  Application()->CreateForm(form);
  Application()->Run();
  return 0;
}
