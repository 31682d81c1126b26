// A whole drawing file (header, component-name section, body) opened by a data module that holds
// a drawing. Errors the file format defines may end the open; anything else is a fault, and a
// failed open leaves the drawing exactly as it was.

#include <unistd.h>

#include "fuzz/harness.h"
#include "platform/core/exceptions.h"

namespace {

fuzz::DrawingForm& Form() { return fuzz::SampleForm(); }

const std::string& FilePath() {
  static const std::string path = "/tmp/plotwerk_fuzz_" + std::to_string(getpid()) + ".pwd";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::DrawingForm& form = Form();
  {
    TMemoryStream file;
    fuzz::Fill(file, Data, Size);
    file.SaveToFile(FilePath());
  }
  const fuzz::DocumentState before(*form.module);
  try {
    form.module->LoadFromFile(FilePath());
  } catch (const Exception&) {
    // the platform's read errors before the body are the format's own error path
  }
  if (form.module->Layer() == before.layer) {
    if (!(fuzz::DocumentState(*form.module) == before)) fuzz::Violated("a failed open changed the open drawing");
    return 0;
  }
  form.Paint();
  form.module->SaveToFile(FilePath());
  form.DrawSample();
  return 0;
}
