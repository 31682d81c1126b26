// A whole drawing file (header, component-name section, body) opened by a layer module that
// holds a drawing of every kind of object and lists its layers in two menus: a failed open
// leaves the drawing, the menus and the view as they were; a successful one saves to a file that
// opens to the same bytes, paints, fits, and leaves menus that name only living layers.

#include "fuzz/layered_form.h"
#include "platform/core/exceptions.h"

namespace {

bool Open(fuzz::LayeredForm& F, const std::string& Path) {
  TLayerList* before = F.module->Layers();
  try {
    F.module->LoadFromFile(Path);
  } catch (const Exception&) {
    // the platform's read errors before the body are the format's own error path
  }
  return F.module->Layers() != before;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::LayeredForm& form = fuzz::SampleLayeredForm();
  const std::string& input = fuzz::ScratchFile("in");
  const std::string& output = fuzz::ScratchFile("out");
  fuzz::WriteFile(input, Data, Size);
  fuzz::ReadChecked(
      form, [&] { return Open(form, input); },
      [&] {
        form.module->SaveToFile(output);
        return fuzz::FileBytes(output);
      },
      [&](const std::vector<Byte>&) { return Open(form, output); });
  return 0;
}
