// Bitmaps (BMP and PNG): loading within the size limit, drawing plain and transparent, and saving.

#include "fuzz/harness.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::StartPlatform();
  TMemoryStream stream;
  fuzz::Fill(stream, Data, Size);
  TBitmap bitmap;
  try {
    bitmap.LoadFromStream(stream);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  // What drawing costs follows from the picture's size, which the reader bounds.
  if (bitmap.Width() > MaxLoadedPictureSide || bitmap.Height() > MaxLoadedPictureSide ||
      Int64{bitmap.Width()} * bitmap.Height() > MaxLoadedPicturePixels)
    fuzz::Violated("a picture beyond the size limit was loaded");
  TBitmap target;
  target.SetSize(32, 32);
  bitmap.Draw(target.Canvas(), {0, 0, 32, 32});
  bitmap.SetTransparent(true);
  bitmap.Draw(target.Canvas(), {0, 0, 32, 32});
  TMemoryStream saved;
  bitmap.SaveToStream(saved);
  return 0;
}
