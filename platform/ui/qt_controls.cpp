/*
 * Converts the control library's fonts, colours, captions and glyph bitmaps into their Qt
 * counterparts, and attaches a native widget to a windowless control. ParentClientWidget gives the
 * widget to create in, or null while the parent has no handle. AdoptNativeWidget stores the widget
 * in the control, then copies the control's geometry, enabled state, cursor and visibility onto
 * it.
 */
#include "platform/ui/private/qt_controls.h"

#include <algorithm>

#include <QBitmap>
#include <QPixmap>

#include "platform/graphics/pictures.h"
#include "platform/graphics/private/qt_graphics.h"
#include "platform/ui/private/qt_window.h"

QFont NativeFont(const TFont& Font) {
  QFont font(ResolveFaceName(Font.Name()));
  // Widgets lay out by pixels; a positive height counts the cell, whose character part is
  // about four fifths of it.
  const Integer height = Font.Height() < 0 ? -Font.Height() : (Font.Height() * 4 + 2) / 5;
  // std::max keeps the size at least one pixel. For example, Height 20 gives (80 + 2) / 5 = 16
  // pixels, Height -12 gives 12, and Height 0 gives 0, raised to 1.
  font.setPixelSize(std::max(1, height));
  font.setBold(Font.Style().Contains(fsBold));
  font.setItalic(Font.Style().Contains(fsItalic));
  font.setUnderline(Font.Style().Contains(fsUnderline));
  font.setStrikeOut(Font.Style().Contains(fsStrikeOut));
  return font;
}

QColor NativeColor(TColor Color) { return ToQColor(ColorToRGB(Color)); }

QString CaptionText(const std::string& Caption) { return QString::fromStdString(Caption); }

// Removes each accelerator mark. "&Save" gives "Save", "A && B" gives "A & B", and a lone trailing
// "&" disappears.
QString PlainCaptionText(const std::string& Caption) {
  const QString source = QString::fromStdString(Caption);
  QString text;
  for (qsizetype i = 0; i < source.size(); ++i) {
    if (source[i] == '&') {
      // The mark itself goes; the character after it stays, a second "&" included.
      if (++i < source.size()) text += source[i];
      continue;
    }
    text += source[i];
  }
  return text;
}

QWidget* ParentClientWidget(TControl& Control) {
  TWinControl* parent = Control.Parent();
  if (parent == nullptr || !parent->HandleAllocated()) return nullptr;
  return ClientWidget(parent->Handle());
}

void AdoptNativeWidget(TControl& Control, QWidget* Widget) {
  Control.Native().Widget = Widget;
  Widget->setGeometry(Control.Left(), Control.Top(), Control.Width(), Control.Height());
  Widget->setEnabled(Control.Enabled());
  Widget->setCursor(NativeCursor(Screen()->Cursors(Control.Cursor())));
  Widget->setVisible(Control.Visible());
}

// Takes the leftmost of NumGlyphs equal-width images laid side by side; a strip 64 pixels wide
// holding 4 glyphs gives its first 16 pixels. NumGlyphs below 1 counts as 1. The colour of the
// strip's bottom-left pixel becomes transparent.
QIcon GlyphIcon(TBitmap& Glyph, Integer NumGlyphs) {
  if (Glyph.Empty()) return QIcon();
  const QImage& image = BitmapImage(Glyph);
  const int width = image.width() / std::max(1, NumGlyphs);
  QPixmap pixmap = QPixmap::fromImage(image.copy(0, 0, std::max(1, width), image.height()));
  const QColor transparent = image.pixelColor(0, image.height() - 1);
  pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
  return QIcon(pixmap);
}
