// The system clipboard pasted into Tagboard's form, over a few labels and a ruler: a paste that
// cannot be read leaves the drawing and the view as they were; pasted labels are alive, and the
// drawing saves to bytes that read back to the same bytes.

#include "apps/labels/tagboard_form.h"
#include "fuzz/harness.h"
#include "surface/box_clipboard.h"

namespace {

struct Tagboard {
  std::unique_ptr<TForm1> form;
  std::vector<Byte> sample;
  Tagboard() {
    fuzz::StartPlatform();
    form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    form->Show();
    ProcessMessages();
    form->pwLabels1->CreateObjectAt({100, 100});
    form->pwLabels2->CreateObjectAt({-300, 200});
    form->pwLabels3->CreateObjectAt({250, -150});
    form->pwScales1->CreateObjectAt({0, 0});
    form->tpwDataModule1->RefreshChanged();
    sample = fuzz::Body(*form->tpwDataModule1);
  }
  bool Read(const std::vector<Byte>& Bytes) {
    TpwLayer* before = form->tpwDataModule1->Layer();
    ResetFileHeader();
    TMemoryStream stream;
    fuzz::Fill(stream, Bytes.data(), Bytes.size());
    form->tpwDataModule1->LoadFromStream(stream);
    return form->tpwDataModule1->Layer() != before;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static Tagboard* t = new Tagboard;
  TpwDataModule& module = *t->form->tpwDataModule1;
  TpwDrawbox& box = *t->form->pwDrawbox1;
  const fuzz::DocumentState before(module);
  const fuzz::ViewState view(box);
  SetClipboardData(box.ClipboardFormat(), std::vector<Byte>(Data, Data + Size));
  const std::vector<TpwObject*> pasted = PasteObjects(box);
  if (pasted.empty()) {
    if (!(fuzz::DocumentState(module) == before)) fuzz::Violated("a paste that was refused changed the drawing");
    if (!(fuzz::ViewState(box) == view)) fuzz::Violated("a paste that was refused changed the view");
    return 0;
  }
  for (TpwObject* obj : pasted)
    if (module.Layer()->IndexOf(obj) < 0 || obj->HasFlag(ofDeleted)) fuzz::Violated("a pasted label is not a living part of the drawing");
  InvalidateRect(box.Handle(), nullptr, true);
  ProcessMessages();
  UpdateWindow(box.Handle());
  const std::vector<Byte> saved = fuzz::Body(module);
  if (!t->Read(saved)) fuzz::Violated("a drawing saved after a paste cannot be read back");
  if (fuzz::Body(module) != saved) fuzz::Violated("a drawing read back saves to other bytes");
  if (!t->Read(t->sample)) fuzz::Violated("the sample drawing cannot be read");
  return 0;
}
