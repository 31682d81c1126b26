// Icons: loading, drawing, and the property that an icon that loaded saves to a file that loads.

#include "fuzz/harness.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::StartPlatform();
  TMemoryStream stream;
  fuzz::Fill(stream, Data, Size);
  TIcon icon;
  try {
    icon.LoadFromStream(stream);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  TBitmap target;
  target.SetSize(32, 32);
  icon.Draw(target.Canvas(), {0, 0, 32, 32});
  TMemoryStream saved;
  icon.SaveToStream(saved);
  saved.SetPosition(0);
  TIcon again;
  try {
    again.LoadFromStream(saved);
  } catch (const EInvalidGraphic&) {
    fuzz::Violated("a loaded icon saved to a file that does not load");
  }
  if (again.Width() != icon.Width() || again.Height() != icon.Height()) fuzz::Violated("an icon changed size on saving");
  return 0;
}
