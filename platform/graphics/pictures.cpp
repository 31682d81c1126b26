/*
 * Implements the graphic base, bitmaps and the picture that owns one graphic. A bitmap keeps its
 * pixels in a QImage held by its TImpl. Loading takes the rest of a stream, checks the BMP or PNG
 * signature and the claimed sides, then stores the decoded image as RGB32. Each code path that
 * replaces the image first calls EndImagePainting, then ImageReplaced, which updates the canvas
 * context and fires OnChange. Drawing copies the image through a temporary image device context
 * with stretched, keyed or masked blits. TPicture picks a graphic kind by file extension and swaps
 * it in only after a successful load.
 */
#include "platform/graphics/pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/graphics/metafile.h"
#include "platform/graphics/private/qt_graphics.h"

// ---- TGraphic ----------------------------------------------------------------------------

TGraphic::~TGraphic() = default;

// The base graphic cannot be resized. Kinds that can be resized override these; others raise
// EInvalidGraphicOperation on either side.
void TGraphic::SetWidth(Integer) { throw EInvalidGraphicOperation("Cannot change the size of this graphic"); }
void TGraphic::SetHeight(Integer) { throw EInvalidGraphicOperation("Cannot change the size of this graphic"); }

void TGraphic::SetTransparent(bool Value) {
  // Setting the same value again fires no OnChange.
  if (FTransparent == Value) return;
  FTransparent = Value;
  Changed();
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  // The stream closes when it goes out of scope, including when LoadFromStream throws.
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& FileName) const {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(stream);
  stream.Flush();
}

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

// ---- Shared image helpers ----------------------------------------------------------------

QByteArray ReadRest(TStream& Stream, Int64 Limit) {
  // Reads from the current position to the end, so data before the position is skipped. An empty
  // remainder, or one over Limit, raises before any buffer is allocated.
  const Int64 size = Stream.Size() - Stream.Position();
  if (size <= 0) throw EInvalidGraphic("The image data is empty");
  if (size > Limit) throw EInvalidGraphic("The image data is too large");
  QByteArray data(static_cast<qsizetype>(size), '\0');
  Stream.ReadBuffer(data.data(), size);
  return data;
}

void DrawImageStretched(HDC Dest, const TRect& R, const QImage& Image, LongWord Rop) {
  // CreateImageDC takes a non-const image, hence the local copy. The context is released when src
  // goes out of scope. The whole image is stretched into R with the given raster operation.
  QImage source = Image;
  std::unique_ptr<TDeviceContext> src(CreateImageDC(&source));
  StretchBlt(Dest, R.Left, R.Top, R.Width(), R.Height(), src.get(), 0, 0, Image.width(), Image.height(), Rop);
}

void DrawImageMasked(HDC Dest, const TRect& R, const QImage& Image, const QImage& Mask) {
  // The mask technique: AND the mask (white where transparent) clears the opaque area, XOR the
  // image with its transparent pixels made black paints it; transparent pixels stay untouched.
  QImage masked = Image.convertToFormat(QImage::Format_RGB32);
  // Mask must be the size of Image and hold 32-bit pixels, because its lines are read as QRgb. Any
  // non-black mask pixel turns the image pixel black.
  for (int y = 0; y < masked.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
    const auto* maskLine = reinterpret_cast<const QRgb*>(Mask.constScanLine(y));
    for (int x = 0; x < masked.width(); ++x)
      if ((maskLine[x] & 0xFFFFFF) != 0) line[x] = 0xFF000000;
  }
  // Order matters: the AND first blacks out the opaque area, so the XOR then paints exact colours.
  // Black image pixels under white mask leave the destination as it was.
  DrawImageStretched(Dest, R, Mask, SRCAND);
  DrawImageStretched(Dest, R, masked, SRCINVERT);
}

void DrawImageKeyed(HDC Dest, const TRect& R, const QImage& Image, COLORREF Transparent) {
  QImage source = Image;
  std::unique_ptr<TDeviceContext> src(CreateImageDC(&source));
  // TransparentBlt leaves out source pixels equal to Transparent and stretches the rest into R.
  TransparentBlt(Dest, R.Left, R.Top, R.Width(), R.Height(), src.get(), 0, 0, Image.width(), Image.height(),
                 Transparent);
}

QImage MaskOf(const QImage& Image, COLORREF Transparent) {
  // Alpha is ignored on both sides. For example, with key 0xFF0000 a pixel 0x80FF0000 matches and
  // gives a white mask pixel; any other colour gives black. Image must hold 32-bit pixels.
  QImage mask(Image.size(), QImage::Format_RGB32);
  const QRgb key = ToQColor(Transparent).rgb() & 0xFFFFFF;
  for (int y = 0; y < Image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < Image.width(); ++x) out[x] = (line[x] & 0xFFFFFF) == key ? 0xFFFFFFFF : 0xFF000000;
  }
  return mask;
}

// ---- TBitmap -----------------------------------------------------------------------------

struct TBitmap::TImpl {
  // A null image means an empty bitmap.
  QImage Image;
};

// Draws into the owner's image through a device context created on first use of the handle.
class TBitmap::TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap& Owner) : FOwner(Owner) {}
  // Clears the handle before FDC is destroyed, so the base canvas never holds a freed context.
  ~TBitmapCanvas() override { SetHandle(nullptr); }
  // An existing context is told the new image's capabilities; with no context yet there is nothing
  // to update.
  void ImageReplaced() {
    if (FDC) FDC->SetCaps(ImageCaps(FOwner.FImpl->Image));
  }

protected:
  void CreateHandle() override {
    // The context targets the image by address. That address stays valid because FImpl is never
    // replaced; only its Image is assigned.
    FDC.reset(CreateImageDC(&FOwner.FImpl->Image));
    SetHandle(FDC.get());
  }

private:
  TBitmap& FOwner;
  std::unique_ptr<TDeviceContext> FDC;
};

// Whoever asks for the image to change it sees the canvas's painting ended first.
QImage& BitmapImage(TBitmap& Bitmap) {
  EndImagePainting(&Bitmap.FImpl->Image);
  return Bitmap.FImpl->Image;
}
// Unlike the non-const overload, this one does not end painting.
const QImage& BitmapImage(const TBitmap& Bitmap) { return Bitmap.FImpl->Image; }

TBitmap::TBitmap() : FImpl(std::make_unique<TImpl>()) {}
TBitmap::~TBitmap() {
  // A context of another owner (a print job's page) may still paint on the image.
  EndImagePainting(&FImpl->Image);
}

// Every replacement of the image passes through here, so the canvas capabilities and OnChange stay
// in step.
void TBitmap::ImageReplaced() {
  if (FCanvas) FCanvas->ImageReplaced();
  Changed();
}

void TBitmap::Assign(const TPersistent* Source) {
  EndImagePainting(&FImpl->Image);
  if (Source == nullptr) {
    FImpl->Image = QImage();
    ImageReplaced();
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
    // copy() detaches the pixels, so painting on either bitmap afterwards leaves the other alone.
    FImpl->Image = bitmap->FImpl->Image.copy();
    FTransparentMode = bitmap->FTransparentMode;
    FTransparentColor = bitmap->FTransparentColor;
    SetTransparent(bitmap->Transparent());
    ImageReplaced();
    return;
  }
  // JPEG and icon sources fill this bitmap through their own methods. Other kinds go to the base
  // Assign.
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(Source)) {
    jpeg->ToBitmap(*this);
    return;
  }
  if (const auto* icon = dynamic_cast<const TIcon*>(Source)) {
    icon->GetColorBitmap(*this);
    return;
  }
  TGraphic::Assign(Source);
}

bool TBitmap::Empty() const { return FImpl->Image.isNull(); }
Integer TBitmap::Width() const { return FImpl->Image.width(); }
Integer TBitmap::Height() const { return FImpl->Image.height(); }
void TBitmap::SetWidth(Integer Value) { SetSize(Value, Height()); }
void TBitmap::SetHeight(Integer Value) { SetSize(Width(), Value); }

void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  // An unchanged size fires no event. A zero or negative side gives a null, empty image. Example:
  // growing 100x50 to 120x50 keeps the 100 old columns and adds 20 white ones.
  if (AWidth == Width() && AHeight == Height()) return;
  EndImagePainting(&FImpl->Image);
  QImage image;
  if (AWidth > 0 && AHeight > 0) {
    image = QImage(AWidth, AHeight, QImage::Format_RGB32);
    // A null image here means the allocation of the requested size failed.
    if (image.isNull()) throw EInvalidGraphicOperation("Bitmap too large");
    image.fill(Qt::white);
    if (!FImpl->Image.isNull()) {
      QPainter p(&image);
      // Source mode copies the old pixels as they are instead of blending them onto the white
      // fill.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, FImpl->Image);
    }
  }
  FImpl->Image = std::move(image);
  ImageReplaced();
}

TCanvas* TBitmap::Canvas() {
  // Created on first request and kept for the bitmap's lifetime.
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(*this);
  return FCanvas.get();
}

TColor TBitmap::TransparentColor() const {
  // tmFixed with clDefault falls back to the automatic colour. Example: on a 10x10 bitmap the
  // automatic colour is pixel (0, 9), the bottom-left.
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (Empty()) return clDefault;
  return static_cast<TColor>(ToColorRef(FImpl->Image.pixel(0, Height() - 1)));
}

void TBitmap::SetTransparentColor(TColor Value) {
  FTransparentColor = Value;
  // Passing clDefault returns to tmAuto. OnChange fires even when nothing changed.
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (FTransparentMode == Value) return;
  FTransparentMode = Value;
  if (Value == tmAuto) FTransparentColor = clDefault;
  else FTransparentColor = TransparentColor();
  Changed();
}

namespace {

LongWord LittleEndian32(const QByteArray& d, qsizetype at) {
  // Little-endian read of four bytes at at; callers make sure at + 4 fits in d. Example: bytes 36
  // 00 00 00 give 54.
  const auto* p = reinterpret_cast<const unsigned char*>(d.constData() + at);
  return LongWord{p[0]} | (LongWord{p[1]} << 8) | (LongWord{p[2]} << 16) | (LongWord{p[3]} << 24);
}

// An uncompressed BMP must hold every row it claims: a header alone would otherwise make the
// reader allocate and fill any size it names. Compressed and unusual headers are left to it.
void CheckBmpRows(const QByteArray& d) {
  // Thirty bytes cover every offset read before the header size is known, up to the 16-bit depth
  // at 28.
  if (d.size() < 30) throw EInvalidGraphic("Bitmap image is not valid");
  const LongWord pixelsAt = LittleEndian32(d, 10);
  const LongWord headerSize = LittleEndian32(d, 14);
  auto u16 = [&d](qsizetype at) { return Int64{static_cast<unsigned char>(d[at])} | (Int64{static_cast<unsigned char>(d[at + 1])} << 8); };
  Int64 width = 0, height = 0, bits = 0;
  LongWord compression = 0;
  // The header must be one of the known sizes and be there in full; the image reader fills
  // what a cut header lacks with zeros and reads the sides from wherever they fall.
  const LongWord known[] = {12, 16, 40, 52, 56, 64, 108, 124};
  if (std::find(std::begin(known), std::end(known), headerSize) == std::end(known) || d.size() < 14 + Int64{headerSize})
    throw EInvalidGraphic("Bitmap image is not valid");
  if (headerSize == 12) {  // the old core header: sides of 16 bits, never compressed
    width = u16(18);
    height = u16(20);
    bits = u16(24);
  } else {
    // Of the known sizes, only 16 falls here.
    if (headerSize < 40) return;  // OS/2 headers: left to the reader
    // The cast to signed makes a negative height, for top-down rows, negative, and std::abs takes
    // its size below.
    width = static_cast<Integer>(LittleEndian32(d, 18));
    height = static_cast<Integer>(LittleEndian32(d, 22));
    bits = u16(28);
    compression = LittleEndian32(d, 30);
  }
  if (compression != 0 && compression != 3 && compression != 6) return;  // RGB and bit fields
  if (bits == 0 || bits > 64) return;  // no such depth: the reader refuses it
  // Rows compared by division: sides and depth from a damaged header multiply beyond 64 bits.
  const Int64 stride = ((std::abs(width) * bits + 31) / 32) * 4;
  const Int64 room = d.size() - Int64{pixelsAt};
  // Example: 1000 bytes of room and a 12-byte stride allow 83 rows, so a height of 100 is refused.
  // A pixel offset past the end gives negative room and is refused. A zero stride passes.
  if (room < 0 || (stride > 0 && std::abs(height) > room / stride)) throw EInvalidGraphic("Bitmap image is not valid");
}

}  // namespace

void TBitmap::LoadFromStream(TStream& Stream) {
  // Raw data is capped at 512 MiB before any decoding.
  const QByteArray data = ReadRest(Stream, Int64{512} * 1024 * 1024);
  const char* format = nullptr;
  if (data.startsWith("BM")) CheckBmpRows(data);
  if (data.startsWith("BM")) format = "BMP";
  else if (data.startsWith("\x89PNG")) format = "PNG";
  else throw EInvalidGraphic("Bitmap image is not valid");
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  // The format comes from the signature, so the reader does not guess it.
  QImageReader reader(&buffer, format);
  // The header's sides are known before anything is decoded: a few bytes may claim any size.
  const QSize sides = reader.size();
  if (sides.isValid() && (sides.width() > MaxLoadedPictureSide || sides.height() > MaxLoadedPictureSide ||
                          Int64{sides.width()} * sides.height() > MaxLoadedPicturePixels))
    throw EInvalidGraphic("Bitmap image is too large");
  QImage image;
  // A failed read leaves the current image and canvas untouched, because the image is replaced
  // only after success.
  if (!reader.read(&image) || image.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  EndImagePainting(&FImpl->Image);
  // Stored as RGB32 like the images SetSize makes, which the mask helpers read as QRgb.
  FImpl->Image = image.convertToFormat(QImage::Format_RGB32);
  ImageReplaced();
}

void TBitmap::SaveToStream(TStream& Stream) const {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // Saving fails on a null image.
  if (!FImpl->Image.save(&buffer, "BMP")) throw EInvalidGraphicOperation("Cannot save an empty bitmap");
  Stream.WriteBuffer(data.constData(), data.size());
}

void TBitmap::SaveToFile(const std::string& FileName) const {
  std::string lower = FileName;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Lowercasing lets ".PNG" match. Every other name is written as BMP through SaveToStream.
  if (!lower.ends_with(".png")) {
    TGraphic::SaveToFile(FileName);
    return;
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // The PNG is encoded in memory before the file is created, so an empty bitmap raises without
  // creating or truncating the file.
  if (!FImpl->Image.save(&buffer, "PNG")) throw EInvalidGraphicOperation("Cannot save an empty bitmap");
  TFileStream stream(FileName, fmCreate);
  stream.WriteBuffer(data.constData(), data.size());
  stream.Flush();
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(this);
  return copy;
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& R) {
  if (Empty() || ACanvas == nullptr) return;
  // Transparent drawing ignores the canvas CopyMode.
  if (Transparent()) DrawImageKeyed(ACanvas->Handle(), R, FImpl->Image, ColorToRGB(TransparentColor()));
  else DrawImageStretched(ACanvas->Handle(), R, FImpl->Image, ACanvas->CopyMode());
}

void DrawTransparent(TCanvas* ACanvas, const TRect& R, const TBitmap& Bitmap, TColor Transparent) {
  if (Bitmap.Empty() || ACanvas == nullptr) return;
  // Reads the image directly, as a friend of TBitmap.
  DrawImageKeyed(ACanvas->Handle(), R, Bitmap.FImpl->Image, ColorToRGB(Transparent));
}

// ---- TPicture ----------------------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

void TPicture::Assign(const TPersistent* Source) {
  // Nil empties the picture and fires OnChange. Assigning the picture itself, or the graphic it
  // already holds, returns with no event. Other sources go to TPersistent::Assign without Changed.
  if (Source == nullptr) {
    FGraphic.reset();
  } else if (const auto* picture = dynamic_cast<const TPicture*>(Source)) {
    if (picture == this) return;
    FGraphic = picture->FGraphic ? picture->FGraphic->Clone() : nullptr;
  } else if (const auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
    if (graphic == FGraphic.get()) return;
    FGraphic = graphic->Clone();
  } else {
    TPersistent::Assign(Source);
    return;
  }
  Changed();
}

template <typename T>
T* TPicture::As() {
  // A graphic of kind T, or of a kind derived from it, is returned as it is. Otherwise the current
  // graphic is discarded for an empty T, and OnChange fires.
  if (auto* g = dynamic_cast<T*>(FGraphic.get())) return g;
  FGraphic = std::make_unique<T>();
  Changed();
  return static_cast<T*>(FGraphic.get());
}

TBitmap* TPicture::Bitmap() { return As<TBitmap>(); }
TIcon* TPicture::Icon() { return As<TIcon>(); }
TMetafile* TPicture::Metafile() { return As<TMetafile>(); }
Integer TPicture::Width() const { return FGraphic ? FGraphic->Width() : 0; }
Integer TPicture::Height() const { return FGraphic ? FGraphic->Height() : 0; }

void TPicture::LoadFromFile(const std::string& FileName) {
  // The extension is what follows the last dot. Example: "Map.Backup.PNG" gives "png"; a name with
  // no dot gives an empty extension, which raises.
  const auto dot = FileName.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : FileName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  std::unique_ptr<TGraphic> graphic;
  if (ext == "bmp" || ext == "png") graphic = std::make_unique<TBitmap>();
  else if (ext == "ico") graphic = std::make_unique<TIcon>();
  else if (ext == "jpg" || ext == "jpeg") graphic = std::make_unique<TJPEGImage>();
  else if (ext == "emf") graphic = std::make_unique<TMetafile>();
  else throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  // Loading into a fresh graphic first means a throw leaves FGraphic as it was.
  graphic->LoadFromFile(FileName);
  FGraphic = std::move(graphic);
  Changed();
}

void TPicture::SaveToFile(const std::string& FileName) const {
  // An empty picture writes nothing and raises nothing.
  if (FGraphic) FGraphic->SaveToFile(FileName);
}
