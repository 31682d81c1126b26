// The system clipboard in a drawing box's format, pasted into a drawing of every kind of object:
// a paste that cannot be read leaves the drawing, the menus and the view as they were; what is
// pasted is alive, its masters are in the drawing, and the drawing saves to bytes that read back
// to the same bytes.

#include <algorithm>

#include "fuzz/layered_form.h"
#include "surface/box_clipboard.h"

namespace {

bool ReadBody(fuzz::LayeredForm& F, const std::vector<Byte>& Bytes) {
  TLayerList* before = F.module->Layers();
  ResetFileHeader();
  TMemoryStream stream;
  fuzz::Fill(stream, Bytes.data(), Bytes.size());
  F.module->LoadFromStream(stream);
  return F.module->Layers() != before;
}

bool InDrawing(TLayerModule& M, TpwObject* Obj) {
  for (Integer i = 0; i < M.Layers()->Count(); ++i)
    if (M.Layers()->Layer(i)->IndexOf(Obj) >= 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::LayeredForm& form = fuzz::SampleLayeredForm();
  fuzz::ReadChecked(
      form,
      [&] {
        SetClipboardData(form.box->ClipboardFormat(), std::vector<Byte>(Data, Data + Size));
        const std::vector<TpwObject*> pasted = PasteObjects(*form.box);
        for (TpwObject* obj : pasted) {
          if (!InDrawing(*form.module, obj) || obj->HasFlag(ofDeleted)) fuzz::Violated("a pasted object is not a living part of the drawing");
          const bool slave = obj->HasFlag(ofSlave);
          if (slave && (obj->Master() == nullptr || !InDrawing(*form.module, obj->Master()) || obj->Master()->HasFlag(ofDeleted)))
            fuzz::Violated("a pasted slave has no master in the drawing");
        }
        return !pasted.empty();
      },
      [&] { return fuzz::Body(*form.module); }, [&](const std::vector<Byte>& Saved) { return ReadBody(form, Saved); });
  return 0;
}
