// JPEG images: decoding, drawing, and the bitmap made from them.

#include "fuzz/harness.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::StartPlatform();
  TMemoryStream stream;
  fuzz::Fill(stream, Data, Size);
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromStream(stream);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  // What drawing costs follows from the picture's size, which the reader bounds.
  if (jpeg.Width() > MaxLoadedPictureSide || jpeg.Height() > MaxLoadedPictureSide ||
      Int64{jpeg.Width()} * jpeg.Height() > MaxLoadedPicturePixels)
    fuzz::Violated("a picture beyond the size limit was loaded");
  TBitmap target;
  target.SetSize(32, 32);
  jpeg.Draw(target.Canvas(), {0, 0, 32, 32});
  TBitmap copy;
  copy.Assign(&jpeg);
  return 0;
}
