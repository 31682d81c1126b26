// The body of a drawing (counters and layers) read into a layer module that holds a drawing of
// every kind of object and lists its layers in two menus: a failed read leaves the drawing, the
// menus and the view as they were; a successful one saves to bytes that read back to the same
// bytes, paints, fits, and leaves menus that name only living layers.

#include "fuzz/layered_form.h"

namespace {

bool ReadBody(fuzz::LayeredForm& F, const Byte* Data, std::size_t Size) {
  TLayerList* before = F.module->Layers();
  ResetFileHeader();
  TMemoryStream stream;
  fuzz::Fill(stream, Data, Size);
  F.module->LoadFromStream(stream);
  return F.module->Layers() != before;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::LayeredForm& form = fuzz::SampleLayeredForm();
  fuzz::ReadChecked(
      form, [&] { return ReadBody(form, Data, Size); }, [&] { return fuzz::Body(*form.module); },
      [&](const std::vector<Byte>& Saved) { return ReadBody(form, Saved.data(), Saved.size()); });
  return 0;
}
