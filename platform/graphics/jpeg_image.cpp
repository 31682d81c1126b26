// JPEG images through libjpeg. The compressed bytes are kept as loaded (saving writes them back
// unchanged); decoding happens on load so that a damaged file is refused at once.

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/graphics/pictures.h"
#include "platform/graphics/private/qt_graphics.h"

namespace {

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->Message);
  std::longjmp(error->Jump, 1);
}

// Warnings stay silent, except the end of the data before the image is complete: libjpeg would
// fill the missing rows with grey, and a few hundred bytes could stand for any image size.
void Message(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) cinfo->err->error_exit(cinfo);
}

// Huffman coding spends at least one bit on every unit of eight-by-eight blocks (an MCU) of the
// first scan, so data shorter than one bit per unit cannot hold the image the header claims.
bool DataCanHoldImage(const jpeg_decompress_struct& cinfo, unsigned long size) {
  if (cinfo.arith_code) return true;
  const Int64 unitWidth = 8 * Int64{std::max(1, cinfo.max_h_samp_factor)};
  const Int64 unitHeight = 8 * Int64{std::max(1, cinfo.max_v_samp_factor)};
  const Int64 units = ((cinfo.image_width + unitWidth - 1) / unitWidth) * ((cinfo.image_height + unitHeight - 1) / unitHeight);
  return units <= static_cast<Int64>(size) * 8;
}

// Decodes into Image; false with Error set on failure. Nothing with a destructor lives in this
// frame, because libjpeg reports errors by jumping back to the setjmp.
bool Decode(const unsigned char* data, unsigned long size, QImage& image, char* error) {
  jpeg_decompress_struct cinfo;
  TJpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.Manager);
  jerr.Manager.error_exit = ErrorExit;
  jerr.Manager.emit_message = Message;
  if (setjmp(jerr.Jump)) {
    std::snprintf(error, JMSG_LENGTH_MAX, "%s", jerr.Message);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  if (Int64{cinfo.image_width} * cinfo.image_height > MaxLoadedPicturePixels ||
      cinfo.image_width > static_cast<unsigned>(MaxLoadedPictureSide) || cinfo.image_height > static_cast<unsigned>(MaxLoadedPictureSide)) {
    std::snprintf(error, JMSG_LENGTH_MAX, "image too large (%ux%u)", cinfo.image_width, cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (!DataCanHoldImage(cinfo, size)) {
    std::snprintf(error, JMSG_LENGTH_MAX, "%lu bytes cannot hold an image of %ux%u", size, cinfo.image_width,
                  cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  image = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), QImage::Format_RGB32);
  if (image.isNull() || cinfo.output_components != 3) {
    std::snprintf(error, JMSG_LENGTH_MAX, "cannot decode this image");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               cinfo.output_width * 3, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, row, 1);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (unsigned x = 0; x < cinfo.output_width; ++x) out[x] = qRgb(row[0][3 * x], row[0][3 * x + 1], row[0][3 * x + 2]);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool Encode(const QImage& image, int quality, unsigned char** out, unsigned long* outSize, unsigned char* row) {
  jpeg_compress_struct cinfo;
  TJpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.Manager);
  jerr.Manager.error_exit = ErrorExit;
  if (setjmp(jerr.Jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, outSize);
  cinfo.image_width = static_cast<JDIMENSION>(image.width());
  cinfo.image_height = static_cast<JDIMENSION>(image.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(cinfo.next_scanline)));
    for (int x = 0; x < image.width(); ++x) {
      row[3 * x] = static_cast<unsigned char>(qRed(in[x]));
      row[3 * x + 1] = static_cast<unsigned char>(qGreen(in[x]));
      row[3 * x + 2] = static_cast<unsigned char>(qBlue(in[x]));
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

struct TJPEGImage::TImpl {
  QByteArray Data;
  QImage Image;
};

TJPEGImage::TJPEGImage() : FImpl(std::make_unique<TImpl>()) {}
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(const TPersistent* Source) {
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(Source)) {
    *FImpl = *jpeg->FImpl;
    FQuality = jpeg->FQuality;
    Changed();
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
    const QImage image = BitmapImage(*bitmap).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
      *FImpl = TImpl();
      Changed();
      return;
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(image.width()) * 3);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok = Encode(image, FQuality, &out, &size, row.data());
    if (ok) FImpl->Data = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    if (!ok) throw EInvalidGraphicOperation("Cannot compress the bitmap as JPEG");
    FImpl->Image = image;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

bool TJPEGImage::Empty() const { return FImpl->Image.isNull(); }
Integer TJPEGImage::Width() const { return FImpl->Image.width(); }
Integer TJPEGImage::Height() const { return FImpl->Image.height(); }

void TJPEGImage::LoadFromStream(TStream& Stream) {
  QByteArray data = ReadRest(Stream, Int64{256} * 1024 * 1024);
  QImage image;
  char error[JMSG_LENGTH_MAX] = {};
  if (!Decode(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()),
              image, error))
    throw EInvalidGraphic(std::string("JPEG error: ") + error);
  FImpl->Data = std::move(data);
  FImpl->Image = std::move(image);
  Changed();
}

void TJPEGImage::SaveToStream(TStream& Stream) const {
  Stream.WriteBuffer(FImpl->Data.constData(), FImpl->Data.size());
}

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
  auto copy = std::make_unique<TJPEGImage>();
  copy->Assign(this);
  return copy;
}

void TJPEGImage::ToBitmap(TBitmap& Bitmap) const {
  // Sizing first lets the bitmap's canvas follow; the pixels then replace the blank ones.
  Bitmap.SetSize(Width(), Height());
  if (!Empty()) BitmapImage(Bitmap) = FImpl->Image.copy();
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& R) {
  if (Empty() || ACanvas == nullptr) return;
  DrawImageStretched(ACanvas->Handle(), R, FImpl->Image, SRCCOPY);
}
