/*
 * Exercises the picture classes: bitmap drawing with and without a transparent colour, BMP, PNG,
 * JPEG and icon round trips, palette icons, and the rejection of damaged or oversized input.
 * PaintSprite builds a 6 × 4 sprite with a magenta border, and PaintBackground fills a 30 × 20
 * gradient, so each output pixel can be traced to a known source pixel. The damaged-file test
 * builds valid streams first, then truncates or patches copies of them. Every case must throw
 * EInvalidGraphic and leave its graphic empty.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/streams.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/pictures.h"
#include "pixel_helpers.h"

namespace {

// Reads the second long word of the stream, which in an EMF is the size of the header record.
// Adding it gives the offset of the next record.
std::size_t HeaderSizeOf(TMemoryStream& Stream) {
  LongWord size;
  std::memcpy(&size, Stream.Memory() + 4, 4);
  return size;
}

// A 6 × 4 picture: a magenta frame (the transparent colour) around coloured inner pixels.
void PaintSprite(TBitmap& Sprite) {
  Sprite.SetSize(6, 4);
  TCanvas* c = Sprite.Canvas();
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 6; ++x) {
      // The outer ring of pixels is magenta. Inner pixel (x, y) gets red 40·x and blue 60·y, so
      // (2, 1) is RGB(80, 100, 60).
      const bool border = x == 0 || y == 0 || x == 5 || y == 3;
      c->SetPixels(x, y, border ? clFuchsia : static_cast<TColor>(RGB(static_cast<Byte>(40 * x), 100, static_cast<Byte>(60 * y))));
    }
}

void PaintBackground(TBitmap& Target) {
  Target.SetSize(30, 20);
  for (Integer y = 0; y < 20; ++y)
    for (Integer x = 0; x < 30; ++x) Target.Canvas()->SetPixels(x, y, static_cast<TColor>(RGB(static_cast<Byte>(7 * x), static_cast<Byte>(11 * y), 33)));
}

TEST(PicturesTest, TransparentBitmapLeavesTransparentPixelsUntouched) {
  TBitmap sprite;
  PaintSprite(sprite);
  sprite.SetTransparent(true);
  sprite.SetTransparentColor(clFuchsia);
  TBitmap target;
  PaintBackground(target);
  const auto before = Snapshot(target);
  // The 6 × 4 sprite fills 12 × 8 pixels starting at (3, 2), so the inner sprite pixels 1–4 and
  // 1–2 land on x 5–12 and y 4–7.
  target.Canvas()->StretchDraw({3, 2, 15, 10}, &sprite);  // twice the size
  const auto after = Snapshot(target);
  for (Integer y = 0; y < 20; ++y)
    for (Integer x = 0; x < 30; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 30 + x);
      const bool inner = x >= 5 && x < 13 && y >= 4 && y < 8;
      if (inner) {
        // Undoes the doubling. Target (7, 5) maps back to sprite (2, 1), which is RGB(80, 100,
        // 60).
        const Integer sx = (x - 3) / 2, sy = (y - 2) / 2;
        EXPECT_EQ(after[i], RGB(static_cast<Byte>(40 * sx), 100, static_cast<Byte>(60 * sy))) << x << "," << y;
      } else {
        EXPECT_EQ(after[i], before[i]) << x << "," << y;
      }
    }
}

TEST(PicturesTest, OpaqueBitmapCopiesEveryPixelAndAutoTransparentColourIsBottomLeft) {
  TBitmap sprite;
  PaintSprite(sprite);
  // The sprite's bottom-left pixel (0, 3) is a border pixel, so the colour picked automatically is
  // magenta.
  EXPECT_EQ(sprite.TransparentColor(), clFuchsia);
  TBitmap target;
  PaintBackground(target);
  target.Canvas()->Draw(1, 1, &sprite);
  // The sprite is not marked transparent, so even the magenta border pixel at sprite (0, 0) is
  // copied over the background.
  EXPECT_EQ(target.Canvas()->Pixels(1, 1), clFuchsia);
  EXPECT_EQ(target.Canvas()->Pixels(3, 2), static_cast<TColor>(RGB(80, 100, 60)));
}

TEST(PicturesTest, BitmapFilesRoundTripAsBmpAndPng) {
  TBitmap sprite;
  PaintSprite(sprite);
  const auto dir = std::filesystem::temp_directory_path();
  for (const char* name : {"plotwerk_sprite.bmp", "plotwerk_sprite.png"}) {
    const std::string path = (dir / name).string();
    sprite.SaveToFile(path);
    TPicture picture;
    picture.LoadFromFile(path);
    // The check for a TBitmap shows that both the BMP and the PNG extension load as a bitmap
    // graphic.
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(picture.Height(), 4);
    EXPECT_EQ(Snapshot(*picture.Bitmap()), Snapshot(sprite)) << name;
    std::filesystem::remove(path);
  }
}

TEST(PicturesTest, JpegMadeHereDecodesThroughLibjpeg) {
  TBitmap source;
  source.SetSize(32, 16);
  HBRUSH red = CreateSolidBrush(RGB(220, 20, 20));
  HBRUSH blue = CreateSolidBrush(RGB(20, 20, 220));
  FillRect(source.Canvas()->Handle(), {0, 0, 16, 16}, red);
  FillRect(source.Canvas()->Handle(), {16, 0, 32, 16}, blue);
  DeleteObject(red);
  DeleteObject(blue);
  TJPEGImage jpeg;
  jpeg.Assign(&source);
  TMemoryStream stream;
  jpeg.SaveToStream(stream);
  ASSERT_GT(stream.Size(), 100);
  // 0xFF 0xD8 is the JPEG start-of-image marker, so the stream begins as a JPEG should.
  EXPECT_EQ(stream.Memory()[0], 0xFF);
  EXPECT_EQ(stream.Memory()[1], 0xD8);
  stream.SetPosition(0);
  TJPEGImage loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.Width(), 32);
  EXPECT_EQ(loaded.Height(), 16);
  TBitmap decoded;
  decoded.Assign(&loaded);
  const COLORREF left = GetPixel(decoded.Canvas()->Handle(), 4, 8);
  const COLORREF right = GetPixel(decoded.Canvas()->Handle(), 28, 8);
  // The tolerance of 12 allows for lossy compression. Sampling at x 4 and x 28 keeps clear of the
  // blurred red/blue edge at x 16.
  EXPECT_NEAR(GetRValue(left), 220, 12);
  EXPECT_NEAR(GetBValue(left), 20, 12);
  EXPECT_NEAR(GetBValue(right), 220, 12);
  EXPECT_NEAR(GetRValue(right), 20, 12);
}

TEST(PicturesTest, IconKeepsItsMaskThroughAFileAndDrawsTransparent) {
  TBitmap sprite;
  PaintSprite(sprite);
  TIcon icon;
  icon.SetFromBitmap(sprite, clFuchsia);
  TMemoryStream stream;
  icon.SaveToStream(stream);
  stream.SetPosition(0);
  TIcon loaded;
  loaded.LoadFromStream(stream);
  ASSERT_EQ(loaded.Width(), 6);
  TBitmap mask;
  loaded.GetMaskBitmap(mask);
  // In the mask, white marks a transparent pixel (the magenta border) and black marks an opaque
  // one.
  EXPECT_EQ(mask.Canvas()->Pixels(0, 0), clWhite);
  EXPECT_EQ(mask.Canvas()->Pixels(2, 2), clBlack);
  TBitmap target;
  PaintBackground(target);
  const auto before = Snapshot(target);
  target.Canvas()->Draw(10, 10, &loaded);
  // Target (10, 10) is sprite (0, 0), which is masked, so the background shows through. Target
  // (12, 12) is sprite (2, 2), which is RGB(80, 100, 120).
  EXPECT_EQ(target.Canvas()->Pixels(10, 10), static_cast<TColor>(before[10 * 30 + 10]));
  EXPECT_EQ(target.Canvas()->Pixels(12, 12), static_cast<TColor>(RGB(80, 100, 120)));
}

TEST(PicturesTest, IconFilesWithPalettesDecode) {
  // A 2 × 2 icon, 1 bit per pixel: palette black/white, pixels (row top) W B / B W, mask
  // marking the top-left pixel transparent.
  const Byte ico[] = {
      0, 0, 1, 0, 1, 0,                                      // directory
      2, 2, 2, 0, 1, 0, 1, 0, 64, 0, 0, 0, 22, 0, 0, 0,      // entry: 64 bytes at 22
      40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0,       // header: 2 × (2·2), 1 bit
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 255, 255, 255, 0,                          // palette
      0x40, 0, 0, 0, 0x80, 0, 0, 0,                          // rows bottom-up: B W, W B
      0, 0, 0, 0, 0x80, 0, 0, 0};                            // mask bottom-up: top-left clear
  TMemoryStream stream;
  stream.WriteBuffer(ico, sizeof(ico));
  stream.SetPosition(0);
  TIcon icon;
  icon.LoadFromStream(stream);
  TBitmap colour, mask;
  icon.GetColorBitmap(colour);
  icon.GetMaskBitmap(mask);
  EXPECT_EQ(colour.Canvas()->Pixels(1, 0), clBlack);
  EXPECT_EQ(colour.Canvas()->Pixels(0, 1), clBlack);
  EXPECT_EQ(colour.Canvas()->Pixels(1, 1), clWhite);
  EXPECT_EQ(mask.Canvas()->Pixels(0, 0), clWhite);
  EXPECT_EQ(mask.Canvas()->Pixels(1, 1), clBlack);
}

TEST(PicturesTest, DamagedFilesFailCleanly) {
  TBitmap sprite;
  PaintSprite(sprite);
  TMemoryStream bmp;
  sprite.SaveToStream(bmp);
  TJPEGImage jpeg;
  jpeg.Assign(&sprite);
  TMemoryStream jpg;
  jpeg.SaveToStream(jpg);
  TIcon icon;
  icon.SetFromBitmap(sprite, clFuchsia);
  TMemoryStream ico;
  icon.SaveToStream(ico);
  TMetafile metafile;
  { TMetafileCanvas canvas(&metafile, nullptr); canvas.Rectangle(0, 0, 5, 5); }
  TMemoryStream emf;
  metafile.SaveToStream(emf);

  // Keeps only the first keep bytes of the stream.
  auto truncated = [](TMemoryStream& s, Int64 keep) {
    std::vector<Byte> bytes(s.Memory(), s.Memory() + keep);
    return bytes;
  };
  // Copies the whole stream and overwrites one little-endian long word at the given offset.
  auto patched = [](TMemoryStream& s, std::size_t at, LongWord value) {
    std::vector<Byte> bytes(s.Memory(), s.Memory() + s.Size());
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  struct Case {
    const char* name;
    std::unique_ptr<TGraphic> graphic;
    std::vector<Byte> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"truncated bmp", std::make_unique<TBitmap>(), truncated(bmp, 40)});
  cases.push_back({"not an image", std::make_unique<TBitmap>(), {'h', 'e', 'l', 'l', 'o'}});
  cases.push_back({"truncated jpeg", std::make_unique<TJPEGImage>(), truncated(jpg, jpg.Size() / 3)});
  cases.push_back({"jpeg of huge size", std::make_unique<TJPEGImage>(), {}});
  // Offset 18 is the image-offset field of the first icon directory entry, moved far past the end
  // of the file.
  cases.push_back({"icon image outside the file", std::make_unique<TIcon>(), patched(ico, 18, 0x7FFFFFF0)});
  // Offset 26 is the width inside the image header, which starts at 22, so the width claims 65536
  // pixels.
  cases.push_back({"icon of huge size", std::make_unique<TIcon>(), patched(ico, 26, 0x10000)});
  // Rewrites the size field of the first record after the header, so that record reaches past the
  // end of the stream.
  cases.push_back({"emf record beyond the end", std::make_unique<TMetafile>(), patched(emf, HeaderSizeOf(emf) + 4, 0x100000)});
  // Offset 48 is where the standard EMF header keeps the file's total byte count.
  cases.push_back({"emf header count", std::make_unique<TMetafile>(), patched(emf, 48, 0x7FFFFFFF)});
  cases.push_back({"emf truncated", std::make_unique<TMetafile>(), truncated(emf, emf.Size() - 20)});
  // A premature end of the scan data is an error, not a picture with grey rows.
  cases.push_back({"jpeg scan cut short", std::make_unique<TJPEGImage>(), truncated(jpg, jpg.Size() - 12)});
  // A 66-byte header of 32-bit pixels with colour masks and no rows behind it, claiming
  // 4096 × 4096: the image reader would allocate and fill all of them.
  {
    // The first 54 bytes are the file and info headers. The three masks added below bring the data
    // to exactly 66 bytes, where the pixel offset points, so the rows start at the very end of the
    // data.
    std::vector<Byte> rowless = truncated(bmp, 54);
    const LongWord fields[] = {66, 4096, 4096, 32 << 16 | 1, 3};  // pixels at, sides, planes and depth, bit fields
    std::memcpy(rowless.data() + 10, &fields[0], 4);
    std::memcpy(rowless.data() + 18, &fields[1], 12);
    std::memcpy(rowless.data() + 30, &fields[4], 4);
    for (const LongWord mask : {0xFF0000u, 0xFF00u, 0xFFu})
      for (int i = 0; i < 4; ++i) rowless.push_back(static_cast<Byte>(mask >> (8 * i)));
    cases.push_back({"bmp without its rows", std::make_unique<TBitmap>(), rowless});
  }
  // A JPEG whose frame header claims 60000 × 60000 pixels.
  {
    std::vector<Byte> huge(jpg.Memory(), jpg.Memory() + jpg.Size());
    // 0xFF 0xC0 is the baseline frame marker. Bytes 5–8 after it hold the height and width,
    // big-endian, and are overwritten with the claimed size.
    for (std::size_t i = 0; i + 8 < huge.size(); ++i)
      if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
        huge[i + 5] = huge[i + 7] = 0xEA;
        huge[i + 6] = huge[i + 8] = 0x60;
        break;
      }
    // The empty "jpeg of huge size" entry is cases[3], so its position in the list must not
    // change.
    cases[3].bytes = huge;
  }
  // A few hundred bytes claiming 8192 × 8192 pixels: within the size limit, but no data for them.
  {
    std::vector<Byte> claim(jpg.Memory(), jpg.Memory() + jpg.Size());
    for (std::size_t i = 0; i + 8 < claim.size(); ++i)
      if (claim[i] == 0xFF && claim[i + 1] == 0xC0) {
        claim[i + 5] = claim[i + 7] = 0x20;
        claim[i + 6] = claim[i + 8] = 0x00;
        break;
      }
    cases.push_back({"jpeg claiming more than its data", std::make_unique<TJPEGImage>(), claim});
  }
  // Each case loads from a fresh stream that is rewound to 0, so a failure cannot come from an
  // earlier case's stream position.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream;
    stream.WriteBuffer(c.bytes.data(), static_cast<Int64>(c.bytes.size()));
    stream.SetPosition(0);
    EXPECT_THROW(c.graphic->LoadFromStream(stream), EInvalidGraphic);
    // After the throw the graphic must hold no partial image.
    EXPECT_TRUE(c.graphic->Empty());
  }
}

// An icon is saved as a bitmap image, whose reader takes sides up to 1024; a PNG image inside an
// icon file is held to the same limit, so every icon that loads saves to a file that loads.
TEST(PicturesTest, IconSidesHaveOneLimitWhateverTheImageFormat) {
  const std::string path = testing::TempDir() + "pictures_test_icon_side.png";
  // 1024 is the largest side the bitmap reader takes. 1025 is the first side the icon loader must
  // refuse.
  for (const Integer side : {1024, 1025}) {
    SCOPED_TRACE(side);
    TBitmap wide;
    wide.SetSize(side, 2);
    wide.SaveToFile(path);
    TMemoryStream png;
    png.LoadFromFile(path);
    TMemoryStream ico;
    // Writes the icon directory header: a reserved zero, type 1 and an image count of 1.
    ico.WriteWord(0);
    ico.WriteWord(1);
    ico.WriteWord(1);
    const Byte entry[8] = {0, 2, 0, 0, 1, 0, 32, 0};  // width 0 stands for 256 or more
    ico.WriteBuffer(entry, 8);
    ico.WriteLongWord(static_cast<LongWord>(png.Size()));
    // The image starts at byte 22, right after the 6-byte directory header and the single 16-byte
    // entry.
    ico.WriteLongWord(22);
    ico.WriteBuffer(png.Memory(), png.Size());
    ico.SetPosition(0);
    TIcon icon;
    if (side > 1024) {
      EXPECT_THROW(icon.LoadFromStream(ico), EInvalidGraphic);
      continue;
    }
    icon.LoadFromStream(ico);
    TMemoryStream saved;
    icon.SaveToStream(saved);
    saved.SetPosition(0);
    TIcon again;
    // Loading the saved icon again shows that an accepted side also survives being saved as a
    // bitmap image.
    again.LoadFromStream(saved);
    EXPECT_EQ(again.Width(), side);
  }
  std::filesystem::remove(path);
}

TEST(PicturesTest, PictureRefusesUnknownExtensionsAndKeepsItsGraphic) {
  TPicture picture;
  TBitmap sprite;
  PaintSprite(sprite);
  picture.Assign(&sprite);
  // The refused load must leave the picture's 6 × 4 bitmap in place.
  EXPECT_THROW(picture.LoadFromFile("drawing.xyz"), EInvalidGraphic);
  EXPECT_EQ(picture.Width(), 6);
  TPicture copy;
  copy.Assign(&picture);
  EXPECT_EQ(copy.Height(), 4);
  // Assign gives the copy its own graphic object instead of sharing the source's.
  EXPECT_NE(copy.Graphic(), picture.Graphic());
}

}  // namespace
