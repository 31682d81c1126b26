// Icons in ICO files: a directory of images, each a PNG or a device-independent bitmap of twice
// the icon's height (the colour rows, then a one-bit mask whose set bits are transparent).

#include <QBuffer>
#include <QImageReader>

#include <cstring>

#include "platform/graphics/pictures.h"
#include "platform/graphics/private/qt_graphics.h"

namespace {

// The largest width or height that either decoder accepts.
constexpr int MaxIconSide = 1024;

// Little-endian reads with no bounds check. Each caller first checks that the buffer is long
// enough for the offset.
LongWord U32(const QByteArray& d, qsizetype at) {
  const auto* p = reinterpret_cast<const unsigned char*>(d.constData() + at);
  return LongWord{p[0]} | (LongWord{p[1]} << 8) | (LongWord{p[2]} << 16) | (LongWord{p[3]} << 24);
}
Word U16(const QByteArray& d, qsizetype at) {
  const auto* p = reinterpret_cast<const unsigned char*>(d.constData() + at);
  return static_cast<Word>(p[0] | (p[1] << 8));
}

// Every decoding error throws EInvalidGraphic with the reason appended.
[[noreturn]] void Invalid(const char* why) { throw EInvalidGraphic(std::string("Icon image is not valid: ") + why); }

// Both images have the same size. Where Mask is white, Color is black.
struct TIconImage {
  QImage Color;
  QImage Mask;  // white = transparent
};

TIconImage DecodePng(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "PNG");
  // The same side limit as a bitmap image: an icon is saved as one, and must load again.
  const QSize size = reader.size();
  if (size.width() <= 0 || size.width() > MaxIconSide || size.height() <= 0 || size.height() > MaxIconSide)
    Invalid("bad image size");
  QImage image;
  if (!reader.read(&image)) Invalid("damaged PNG image");
  // Checked again on the decoded image, since its size need not match what the header reported.
  if (image.width() > MaxIconSide || image.height() > MaxIconSide) Invalid("bad image size");
  image = image.convertToFormat(QImage::Format_ARGB32);
  TIconImage result{QImage(image.size(), QImage::Format_RGB32), QImage(image.size(), QImage::Format_RGB32)};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Alpha below 128 counts as transparent. A pixel with alpha 127 is cleared; one with 128
      // stays, with its alpha forced to full.
      const bool clear = qAlpha(p) < 128;
      result.Color.setPixel(x, y, clear ? 0xFF000000 : (p | 0xFF000000));
      result.Mask.setPixel(x, y, clear ? 0xFFFFFFFF : 0xFF000000);
    }
  return result;
}

// Reads the fixed 40-byte header fields: width at 4, doubled height at 8, bit depth at 14,
// compression at 16 and palette count at 32. It then reads the bottom-up colour rows and the
// one-bit mask that follows them.
TIconImage DecodeDib(const QByteArray& d) {
  if (d.size() < 40) Invalid("truncated bitmap header");
  const LongWord headerSize = U32(d, 0);
  const Integer width = static_cast<Integer>(U32(d, 4));
  const Integer doubleHeight = static_cast<Integer>(U32(d, 8));
  const Word bits = U16(d, 14);
  const LongWord compression = U32(d, 16);
  LongWord colours = U32(d, 32);
  if (headerSize < 40 || headerSize > static_cast<LongWord>(d.size())) Invalid("bad bitmap header size");
  // The stored height counts the colour rows plus the mask rows, so it must be at least 2 and its
  // half at most MaxIconSide.
  if (width <= 0 || width > MaxIconSide || doubleHeight <= 0 || doubleHeight / 2 > MaxIconSide || doubleHeight < 2)
    Invalid("bad image size");
  if (compression != 0) Invalid("compressed bitmaps are not supported");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) Invalid("bad colour depth");
  const int height = doubleHeight / 2;
  // A palette count of 0, or one beyond what the depth allows, means a full palette: a 4-bit image
  // gets 16 entries, which is 64 bytes.
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  if (bits > 8) colours = 0;
  const qsizetype paletteAt = headerSize;
  const qsizetype pixelsAt = paletteAt + 4 * static_cast<qsizetype>(colours);
  // Rows are padded to four bytes. For example, 10 pixels at 4 bits is 40 bits, rounded up to 8
  // bytes, and the mask row for 10 pixels takes 4 bytes.
  const qsizetype colourStride = ((static_cast<qsizetype>(width) * bits + 31) / 32) * 4;
  const qsizetype maskStride = ((static_cast<qsizetype>(width) + 31) / 32) * 4;
  const qsizetype maskAt = pixelsAt + colourStride * height;
  // A 32-bit image may end before its mask and then takes its transparency from the alpha byte.
  // Other depths need the whole mask, and the colour rows must lie inside the data.
  const bool hasMask = maskAt + maskStride * height <= d.size();
  if (maskAt > d.size() || (!hasMask && bits != 32)) Invalid("truncated pixel data");

  TIconImage result{QImage(width, height, QImage::Format_RGB32), QImage(width, height, QImage::Format_RGB32)};
  const auto* bytes = reinterpret_cast<const unsigned char*>(d.constData());
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;  // rows are stored bottom-up
    const unsigned char* line = bytes + pixelsAt + colourStride * row;
    const unsigned char* maskLine = bytes + maskAt + maskStride * row;
    for (int x = 0; x < width; ++x) {
      QRgb colour = 0;
      bool clear = false;
      if (bits <= 8) {
        // Pixels pack from the high bits. At 4 bits, x=0 uses shift 4 and x=1 uses shift 0.
        const int perByte = 8 / bits;
        const unsigned byte = line[x / perByte];
        const unsigned shift = static_cast<unsigned>(8 - bits * (x % perByte + 1));
        const unsigned index = (byte >> shift) & ((1u << bits) - 1);
        // An index past the palette falls back to entry 0. Both palette entries and pixels are
        // stored blue, green, red.
        const unsigned char* entry = bytes + paletteAt + 4 * static_cast<qsizetype>(index < colours ? index : 0);
        colour = qRgb(entry[2], entry[1], entry[0]);
      } else {
        const unsigned char* px = line + static_cast<qsizetype>(x) * (bits / 8);
        colour = qRgb(px[2], px[1], px[0]);
        if (bits == 32 && !hasMask) clear = px[3] < 128;
      }
      // A mask, when present, overrides alpha. A set bit means transparent, read from the most
      // significant bit first.
      if (hasMask) clear = (maskLine[x / 8] >> (7 - x % 8)) & 1;
      result.Color.setPixel(x, y, clear ? 0xFF000000 : colour);
      result.Mask.setPixel(x, y, clear ? 0xFFFFFFFF : 0xFF000000);
    }
  }
  return result;
}

// Little-endian writers that match U16 and U32.
void PutU16(QByteArray& d, Word v) { d.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); }
void PutU32(QByteArray& d, LongWord v) {
  for (int i = 0; i < 4; ++i) d.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

struct TIcon::TImpl {
  TIconImage Image;
};

TIcon::TIcon() : FImpl(std::make_unique<TImpl>()) {}
TIcon::~TIcon() = default;

// Copies the other icon's images and always notifies, even when the images are equal.
void TIcon::Assign(const TPersistent* Source) {
  if (const auto* icon = dynamic_cast<const TIcon*>(Source)) {
    *FImpl = *icon->FImpl;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

bool TIcon::Empty() const { return FImpl->Image.Color.isNull(); }
Integer TIcon::Width() const { return FImpl->Image.Color.width(); }
Integer TIcon::Height() const { return FImpl->Image.Color.height(); }

void TIcon::GetColorBitmap(TBitmap& Bitmap) const {
  Bitmap.SetSize(Width(), Height());
  // An empty icon leaves the bitmap sized 0 by 0.
  if (!Empty()) BitmapImage(Bitmap) = FImpl->Image.Color.copy();
}

void TIcon::GetMaskBitmap(TBitmap& Bitmap) const {
  Bitmap.SetSize(Width(), Height());
  if (!Empty()) BitmapImage(Bitmap) = FImpl->Image.Mask.copy();
}

void TIcon::SetFromBitmap(const TBitmap& Bitmap, TColor TransparentColor) {
  const QImage& image = BitmapImage(Bitmap);
  FImpl->Image.Mask = MaskOf(image, ColorToRGB(TransparentColor));
  FImpl->Image.Color = image.copy();
  // Every pixel the mask marks (any non-black RGB) is painted black, which matches the decoders'
  // convention for clear pixels.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (FImpl->Image.Mask.pixel(x, y) & 0xFFFFFF) FImpl->Image.Color.setPixel(x, y, 0xFF000000);
  Changed();
}

void TIcon::LoadFromStream(TStream& Stream) {
  const QByteArray d = ReadRest(Stream, Int64{64} * 1024 * 1024);
  // The header must be reserved 0 and type 1, followed by an image count. Each directory entry
  // takes 16 bytes after the header.
  if (d.size() < 6 || U16(d, 0) != 0 || U16(d, 2) != 1) Invalid("not an icon file");
  const Word count = U16(d, 4);
  if (count == 0 || 6 + 16 * static_cast<qsizetype>(count) > d.size()) Invalid("bad directory");
  // The largest image, and of those the deepest, represents the icon.
  int best = -1;
  Int64 bestScore = -1;
  for (int i = 0; i < count; ++i) {
    const qsizetype at = 6 + 16 * i;
    // A width or height byte of 0 means 256.
    const int w = static_cast<unsigned char>(d[at]) == 0 ? 256 : static_cast<unsigned char>(d[at]);
    const int h = static_cast<unsigned char>(d[at + 1]) == 0 ? 256 : static_cast<unsigned char>(d[at + 1]);
    // The score is area times 64 plus bit count. For example, 32x32 at 32 bits scores 65568 and
    // 48x48 at 8 bits scores 147464, so the larger image wins. Among equal scores, the first one
    // is kept.
    const Int64 score = Int64{w} * h * 64 + U16(d, at + 6);
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  const qsizetype entry = 6 + 16 * best;
  const LongWord size = U32(d, entry + 8);
  const LongWord offset = U32(d, entry + 12);
  // Offset is checked first, so size can be compared with the bytes after it without overflow.
  // Data shorter than 8 bytes is rejected.
  if (offset > static_cast<LongWord>(d.size()) || size > static_cast<LongWord>(d.size()) - offset || size < 8)
    Invalid("image data outside the file");
  const QByteArray image = d.mid(offset, size);
  // Data that starts with the PNG signature goes to DecodePng; all other data is read as a bitmap.
  FImpl->Image = image.startsWith("\x89PNG") ? DecodePng(image) : DecodeDib(image);
  Changed();
}

void TIcon::SaveToStream(TStream& Stream) const {
  // Writes one 32-bit bitmap image. It holds a 40-byte header, then the colour rows bottom-up with
  // alpha 0 on clear pixels and 255 elsewhere, then the padded mask rows.
  if (Empty()) throw EInvalidGraphicOperation("Cannot save an empty icon");
  const int w = Width();
  const int h = Height();
  const qsizetype maskStride = ((w + 31) / 32) * 4;
  QByteArray dib;
  PutU32(dib, 40);
  PutU32(dib, static_cast<LongWord>(w));
  // The height is doubled to count the mask rows, as DecodeDib expects.
  PutU32(dib, static_cast<LongWord>(2 * h));
  PutU16(dib, 1);
  PutU16(dib, 32);
  // Six zero fields complete the 40-byte header: no compression and no palette.
  for (int i = 0; i < 6; ++i) PutU32(dib, 0);
  for (int row = h - 1; row >= 0; --row)
    for (int x = 0; x < w; ++x) {
      const QRgb p = FImpl->Image.Color.pixel(x, row);
      const bool clear = FImpl->Image.Mask.pixel(x, row) & 0xFFFFFF;
      dib.append(static_cast<char>(qBlue(p))).append(static_cast<char>(qGreen(p))).append(static_cast<char>(qRed(p)));
      dib.append(static_cast<char>(clear ? 0 : 255));
    }
  for (int row = h - 1; row >= 0; --row) {
    QByteArray line(maskStride, '\0');
    for (int x = 0; x < w; ++x)
      if (FImpl->Image.Mask.pixel(x, row) & 0xFFFFFF) line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
    dib.append(line);
  }
  QByteArray file;
  PutU16(file, 0);
  PutU16(file, 1);
  PutU16(file, 1);
  // Sides of 256 or more are written as 0 in the directory.
  file.append(static_cast<char>(w >= 256 ? 0 : w)).append(static_cast<char>(h >= 256 ? 0 : h));
  file.append('\0').append('\0');
  PutU16(file, 1);
  PutU16(file, 32);
  PutU32(file, static_cast<LongWord>(dib.size()));
  // The image starts after the 6-byte header and one 16-byte entry.
  PutU32(file, 22);
  file.append(dib);
  Stream.WriteBuffer(file.constData(), file.size());
}

std::unique_ptr<TGraphic> TIcon::Clone() const {
  auto copy = std::make_unique<TIcon>();
  copy->Assign(this);
  return copy;
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& R) {
  // Nothing is drawn for an empty icon or a null canvas.
  if (Empty() || ACanvas == nullptr) return;
  DrawImageMasked(ACanvas->Handle(), R, FImpl->Image.Color, FImpl->Image.Mask);
}
