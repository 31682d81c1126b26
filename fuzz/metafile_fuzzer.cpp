// Enhanced metafiles: loading, the sizes derived from the header, and playback into rectangles
// from ordinary to the ends of the coordinate range.

#include "fuzz/harness.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::StartPlatform();
  TMemoryStream stream;
  fuzz::Fill(stream, Data, Size);
  TMetafile metafile;
  try {
    metafile.LoadFromStream(stream);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  metafile.Width();
  metafile.Height();
  metafile.MMWidth();
  metafile.MMHeight();
  static TBitmap* target = [] {
    auto* b = new TBitmap;
    b->SetSize(64, 48);
    return b;
  }();
  for (const TRect r : {TRect{0, 0, 64, 48}, TRect{10, 40, 50, 5}, TRect{-2147483647, -2147483647, 2147483647, 2147483647},
                        TRect{2147483000, 0, -2147483000, 30}}) {
    metafile.Draw(target->Canvas(), r);
  }
  return 0;
}
