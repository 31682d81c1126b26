/*
 * Checks the two Qt-backed device contexts. One draws on a caller-owned QImage, the other on a
 * QPdfWriter that writes into an in-memory buffer. Each test draws through the GDI-style free
 * functions and then checks the pixels or the PDF bytes that result.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>

#include <memory>

#include "platform/graphics/private/qt_graphics.h"

namespace {

TEST(NativeTargetsTest, ImageContextDrawsOnTheCallersImage) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  std::unique_ptr<TDeviceContext> dc(CreateImageDC(&image));
  SelectObject(dc.get(), GetStockObject(BLACK_BRUSH));
  // The right and bottom edges are exclusive, so (10, 10) stays white while (5, 5) inside is
  // black.
  Rectangle(dc.get(), 2, 2, 10, 10);
  EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
}

TEST(NativeTargetsTest, PaintDeviceContextWritesAPdfPage) {
  QByteArray pdf;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    // The unique_ptr is declared last, so the device context is destroyed before the writer and
    // the buffer when the block ends. The PDF bytes are checked only after all three are gone.
    std::unique_ptr<TDeviceContext> dc(CreatePaintDeviceDC(&writer, TDeviceCaps::ForPixels(2480, 3508, 300)));
    Rectangle(dc.get(), 100, 100, 1000, 600);
    TextOut(dc.get(), 120, 120, "Page");
  }
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  EXPECT_GT(pdf.size(), 500);
}

}  // namespace
