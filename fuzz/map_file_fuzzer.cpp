// Tool-ID map files (text) and the component-name section of a drawing file.

#include <unistd.h>

#include "document/tool_map.h"
#include "fuzz/harness.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::StartPlatform();
  static fuzz::DrawingForm* form = new fuzz::DrawingForm;
  static const std::string path = "/tmp/plotwerk_fuzz_" + std::to_string(getpid()) + ".map";
  {
    TMemoryStream file;
    fuzz::Fill(file, Data, Size);
    file.SaveToFile(path);
  }
  {
    TMapper mapper(path);
    for (Integer id = -3; id < 8; ++id) mapper.Translate(id);
  }
  TMemoryStream section;
  fuzz::Fill(section, Data, Size);
  CurrentFileHeader.FileVersion = static_cast<SmallInt>(-CurrentFileFormat);
  try {
    TMapper fromSection(form->window.get(), section);
    for (Integer id = -3; id < 8; ++id) fromSection.Translate(id);
  } catch (const EReadError&) {
    // a section that claims more than the stream holds
  }
  return 0;
}
