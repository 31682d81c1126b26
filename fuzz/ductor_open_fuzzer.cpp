// A file opened through Ductor3's "File", "open" over a drawing with unsaved changes: a file that
// cannot be opened leaves the drawing, its layers menu, its view and its unsaved state as they
// were; one that opens saves through "save" to a file that opens to the same bytes, and stands
// unchanged until the user changes it.

#include "fuzz/ductor_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::DuctorHarness& d = fuzz::Ductor();
  // An unsaved change: one more node (kept while opens fail).
  if (!d.form->Modified()) {
    d.form->Node->CreateObjectAt({500, 500});
    d.form->DataMod->RefreshChanged();
  }
  const bool modified = d.form->Modified();
  const fuzz::LayeredState before = d.State();
  const std::string& input = fuzz::ScratchFile("in.rhr");
  fuzz::WriteFile(input, Data, Size);
  if (!d.Open(input)) {
    if (!(d.State() == before)) fuzz::Violated("a failed open changed the drawing, its menu or its view");
    if (d.form->Modified() != modified) fuzz::Violated("a failed open changed whether the drawing is saved");
  } else {
    if (d.form->Modified()) fuzz::Violated("a drawing just opened counts as changed");
    // Opening fits the view, and texts that are not drawn at world size keep their size as
    // measured at the view's scale: the saved file is read back by the drawing's module, which
    // leaves the view alone.
    const std::string& output = fuzz::ScratchFile("out.rhr");
    const std::vector<Byte> saved = d.Save(output);
    if (!d.form->DataMod->LoadFromFile(output)) fuzz::Violated("a drawing saved after a successful open does not open");
    d.form->DataMod->SaveToFile(output);
    if (fuzz::FileBytes(output) != saved) fuzz::Violated("a drawing opened again saves to other bytes");
    d.Paint();
    for (Integer i = 0; i < d.form->Layers->Count(); ++i) {
      d.form->Layers->Items(i)->Click();
      d.Paint();
      d.form->Layers->Items(i)->Click();
    }
    d.Reopen();
  }
  return 0;
}
