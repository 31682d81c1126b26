// The painting device context: logical coordinates go through the mapping to device pixels, and
// QPainter paints there without antialiasing, so that shapes cover whole pixels and raster modes
// such as not-xor undo themselves exactly.

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/system.h"
#include "platform/graphics/private/qt_graphics.h"

namespace {

// Dash patterns of one-pixel pens, in pixels.
QList<qreal> DashPattern(Cardinal style) {
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

Qt::BrushStyle HatchStyle(Cardinal hatch) {
  switch (hatch) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::FDiagPattern;
    case HS_BDIAGONAL: return Qt::BDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
  }
}

// The parametric angle (degrees) on an ellipse of radii rx, ry of the ray towards (dx, dy),
// with the screen's Y axis pointing down.
double EllipseAngle(double dx, double dy, double rx, double ry) {
  if (dx == 0 && dy == 0) return 0;
  return std::atan2(-dy * rx, dx * ry) * 180.0 / std::numbers::pi;
}

}  // namespace

// Opens (or borrows) a painter for one call and sets it up from the context's state.
class TPaintDC::TPainterScope {
public:
  TPainterScope(TPaintDC& dc, bool applyRop) {
    if (dc.FPainter != nullptr) {
      FPainter = dc.FPainter;
      FPainter->save();
      FPainter->setWorldTransform(QTransform());
    } else if (dc.FImage != nullptr && !dc.FImage->isNull()) {
      FOwn.emplace(dc.FImage);
      FPainter = &*FOwn;
    } else {
      return;
    }
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setRenderHint(QPainter::TextAntialiasing, false);
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (dc.State().Clip) FPainter->setClipRegion(*dc.State().Clip);
    else FPainter->setClipping(false);
    FPainter->setBackground(ToQColor(dc.State().BkColor));
    FPainter->setBackgroundMode(dc.State().BkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (applyRop) ApplyRop(dc.State().Rop2);
  }
  ~TPainterScope() {
    if (FPainter != nullptr && !FOwn) FPainter->restore();
  }
  TPainterScope(const TPainterScope&) = delete;
  TPainterScope& operator=(const TPainterScope&) = delete;

  QPainter* Painter() const { return FSkip ? nullptr : FPainter; }
  // A raster mode that ignores the pen colour paints with this one instead.
  std::optional<QColor> ForcedColor;

private:
  void ApplyRop(int rop) {
    switch (rop) {
      case R2_NOTXORPEN: FPainter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
      case R2_XORPEN: FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
      case R2_NOT:
        FPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
      case R2_MASKPEN: FPainter->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
      case R2_MERGEPEN: FPainter->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
      case R2_BLACK: ForcedColor = QColor(Qt::black); break;
      case R2_WHITE: ForcedColor = QColor(Qt::white); break;
      case R2_NOP: FSkip = true; break;
      default: break;
    }
  }

  QPainter* FPainter = nullptr;
  std::optional<QPainter> FOwn;
  bool FSkip = false;
};

TPaintDC::TPaintDC(QImage* Image, const TDeviceCaps& Caps) : TGraphicsDC(Caps), FImage(Image) {}
TPaintDC::TPaintDC(QPainter* Painter, const TDeviceCaps& Caps) : TGraphicsDC(Caps), FPainter(Painter) {}
TPaintDC::~TPaintDC() = default;

void TPaintDC::SetOwnedImage(QImage Image) {
  FOwnedImage = std::move(Image);
  FImage = &*FOwnedImage;
  TDeviceCaps caps = Caps();
  caps.HorzRes = FImage->width();
  caps.VertRes = FImage->height();
  SetCaps(caps);
}

QRect TPaintDC::DeviceBounds() const {
  if (FImage != nullptr) return FImage->rect();
  return TGraphicsDC::DeviceBounds();
}

QPointF TPaintDC::DevicePoint(TPoint P) const {
  const TPoint d = LPtoDP(P);
  return QPointF(d.X, d.Y);
}

bool TPaintDC::PenVisible() const { return State().Pen->Pen.lopnStyle != PS_NULL; }

QPen TPaintDC::DevicePen() const {
  const LOGPEN& lp = State().Pen->Pen;
  if (lp.lopnStyle == PS_NULL) return QPen(Qt::NoPen);
  // Widths 0 and 1 are one pixel whatever the mapping; wider pens scale with the X axis.
  const int width = lp.lopnWidth.X <= 1 ? 1 : std::max(1, LengthToDevice(lp.lopnWidth.X, false));
  QPen pen(ToQColor(lp.lopnColor));
  pen.setWidth(width);
  if (width == 1) {
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    const QList<qreal> dashes = DashPattern(lp.lopnStyle);
    if (!dashes.isEmpty()) pen.setDashPattern(dashes);
  } else {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  return pen;
}

QBrush TPaintDC::DeviceBrush(HGDIOBJ Brush) const {
  const LOGBRUSH& lb = Brush->Brush;
  switch (lb.lbStyle) {
    case BS_NULL: return QBrush(Qt::NoBrush);
    case BS_HATCHED: return QBrush(ToQColor(lb.lbColor), HatchStyle(lb.lbHatch));
    default: return QBrush(ToQColor(lb.lbColor));
  }
}

void TPaintDC::StrokeAndFill(TPainterScope& Scope, const QPainterPath& Outline, const QPainterPath& Fill) {
  QPainter* p = Scope.Painter();
  if (p == nullptr) return;
  QBrush brush = DeviceBrush(State().Brush);
  if (Scope.ForcedColor && brush.style() != Qt::NoBrush) brush.setColor(*Scope.ForcedColor);
  if (!Fill.isEmpty() && brush.style() != Qt::NoBrush) {
    p->setPen(Qt::NoPen);
    p->setBrush(brush);
    p->drawPath(Fill);
  }
  QPen pen = DevicePen();
  if (Scope.ForcedColor) pen.setColor(*Scope.ForcedColor);
  if (!Outline.isEmpty() && pen.style() != Qt::NoPen) {
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawPath(Outline);
  }
}

bool TPaintDC::DrawPolyPolyline(const TPoint* Points, const LongWord* Counts, int Lines) {
  TPainterScope scope(*this, true);
  QPainterPath outline;
  std::size_t k = 0;
  for (int i = 0; i < Lines; ++i) {
    for (LongWord j = 0; j < Counts[i]; ++j, ++k) {
      const QPointF p = DevicePoint(Points[k]);
      if (j == 0) outline.moveTo(p);
      else outline.lineTo(p);
    }
  }
  StrokeAndFill(scope, outline, {});
  return scope.Painter() != nullptr || State().Rop2 == R2_NOP;
}

bool TPaintDC::DrawLineTo(TPoint To) {
  const TPoint points[2] = {State().Position, To};
  return DrawPolyline(points, 2);
}

bool TPaintDC::DrawPolyPolygon(const TPoint* Points, const Integer* Counts, int Polygons) {
  TPainterScope scope(*this, true);
  QPainterPath outline;
  QPainterPath fill;
  fill.setFillRule(State().PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  std::size_t k = 0;
  for (int i = 0; i < Polygons; ++i) {
    QPolygonF polygon;
    for (Integer j = 0; j < Counts[i]; ++j, ++k) polygon << DevicePoint(Points[k]);
    fill.addPolygon(polygon);
    fill.closeSubpath();
    outline.addPolygon(polygon);
    outline.closeSubpath();
  }
  StrokeAndFill(scope, outline, fill);
  return true;
}

namespace {
// How far the fill of a shape stays inside its outline for a pen of the given width.
int FillInset(int penWidth) { return penWidth <= 0 ? 0 : (penWidth + 1) / 2; }
}  // namespace

bool TPaintDC::DrawRectangle(const TRect& R) {
  const QRect d = DeviceRect(R);
  if (d.isEmpty()) return true;
  TPainterScope scope(*this, true);
  const int inset = PenVisible() ? FillInset(DevicePen().width()) : 0;
  QPainterPath fill;
  fill.addRect(QRectF(d).adjusted(inset, inset, -inset, -inset));
  QPainterPath outline;
  outline.addRect(QRectF(d.left(), d.top(), d.width() - 1, d.height() - 1));
  StrokeAndFill(scope, outline, fill);
  return true;
}

bool TPaintDC::DrawEllipse(const TRect& R) {
  const QRect d = DeviceRect(R);
  if (d.isEmpty()) return true;
  TPainterScope scope(*this, true);
  const int inset = PenVisible() ? FillInset(DevicePen().width()) : 0;
  QPainterPath fill;
  fill.addEllipse(QRectF(d).adjusted(inset, inset, -inset, -inset));
  QPainterPath outline;
  // Qt's aliased ellipse covers its rectangle's edges only when they pass through pixel centres.
  outline.addEllipse(QRectF(d.left() + 0.5, d.top() + 0.5, d.width() - 1, d.height() - 1));
  StrokeAndFill(scope, outline, fill);
  return true;
}

bool TPaintDC::DrawRoundRect(const TRect& R, Integer Width, Integer Height) {
  const QRect d = DeviceRect(R);
  if (d.isEmpty()) return true;
  TPainterScope scope(*this, true);
  const double rx = std::min(LengthToDevice(Width, false), d.width()) / 2.0;
  const double ry = std::min(LengthToDevice(Height, true), d.height()) / 2.0;
  const int inset = PenVisible() ? FillInset(DevicePen().width()) : 0;
  QPainterPath fill;
  fill.addRoundedRect(QRectF(d).adjusted(inset, inset, -inset, -inset), rx, ry);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(d.left(), d.top(), d.width() - 1, d.height() - 1), rx, ry);
  StrokeAndFill(scope, outline, fill);
  return true;
}

bool TPaintDC::DrawArc(TArcKind Kind, const TRect& Box, TPoint Start, TPoint End) {
  const QRect d = DeviceRect(Box);
  if (d.isEmpty()) return true;
  TPainterScope scope(*this, true);
  const QRectF rect(d.left(), d.top(), d.width() - 1, d.height() - 1);
  const QPointF centre = rect.center();
  const double rx = std::max(rect.width() / 2, 0.5);
  const double ry = std::max(rect.height() / 2, 0.5);
  const QPointF s = DevicePoint(Start) - centre;
  const QPointF e = DevicePoint(End) - centre;
  const double a1 = EllipseAngle(s.x(), s.y(), rx, ry);
  double sweep = EllipseAngle(e.x(), e.y(), rx, ry) - a1;
  while (sweep <= 0) sweep += 360;  // counter-clockwise; equal directions give the whole ellipse
  QPainterPath path;
  if (Kind == TArcKind::Pie) path.moveTo(centre);
  else path.arcMoveTo(rect, a1);
  path.arcTo(rect, a1, sweep);
  if (Kind != TArcKind::Arc) path.closeSubpath();
  StrokeAndFill(scope, path, Kind == TArcKind::Arc ? QPainterPath() : path);
  return true;
}

bool TPaintDC::FillRegion(const QRegion& Logical, HBRUSH Brush) {
  // Region fills copy the brush whatever the pen's raster mode, like rectangle fills.
  TPainterScope scope(*this, false);
  QPainter* p = scope.Painter();
  if (p == nullptr) return false;
  p->setPen(Qt::NoPen);
  p->setBrush(DeviceBrush(Brush));
  for (const QRect& r : DeviceRegion(Logical)) p->drawRect(QRectF(r));
  return true;
}

bool TPaintDC::DrawTextOut(TPoint P, unsigned Options, const TRect* R, std::string_view Text) {
  TPainterScope scope(*this, false);
  QPainter* p = scope.Painter();
  if (p == nullptr) return false;
  const QFont font = DeviceFont();
  const QFontMetricsF fm(font);
  const QString text = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
  const double ascent = Round(fm.ascent());
  const double height = ascent + Round(fm.descent());
  const double width = Round(fm.horizontalAdvance(text));
  if (R != nullptr && (Options & (ETO_CLIPPED | ETO_OPAQUE))) {
    const QRect box = DeviceRect(*R);
    if (Options & ETO_OPAQUE) p->fillRect(box, ToQColor(State().BkColor));
    if (Options & ETO_CLIPPED) p->setClipRect(box, Qt::IntersectClip);
  }
  // The reference point is where the alignment flags put it on the unrotated text.
  const unsigned align = State().TextAlign;
  double dx = 0;
  if ((align & TA_CENTER) == TA_CENTER) dx = -width / 2;
  else if (align & TA_RIGHT) dx = -width;
  double dy = 0;
  if ((align & TA_BASELINE) == TA_BASELINE) dy = -ascent;
  else if (align & TA_BOTTOM) dy = -height;
  const QPointF origin = DevicePoint(P);
  p->translate(origin);
  p->rotate(-(State().Font->Font.lfEscapement / 10.0));  // the most negative escapement has no negation
  if (State().BkMode == OPAQUE) p->fillRect(QRectF(dx, dy, width, height), ToQColor(State().BkColor));
  p->setFont(font);
  p->setPen(ToQColor(State().TextColor));
  p->drawText(QPointF(dx, dy + ascent), text);
  if (!FPainter) p->resetTransform();
  return true;
}

bool TPaintDC::SetPixelAt(TPoint P, COLORREF Color) {
  const TPoint d = LPtoDP(P);
  if (State().Clip && !State().Clip->contains(QPoint(d.X, d.Y))) return false;
  if (FImage != nullptr) {
    if (!FImage->valid(d.X, d.Y)) return false;
    FImage->setPixel(d.X, d.Y, ToQColor(Color).rgb());
    return true;
  }
  TPainterScope scope(*this, false);
  if (scope.Painter() == nullptr) return false;
  scope.Painter()->fillRect(QRect(d.X, d.Y, 1, 1), ToQColor(Color));
  return true;
}

COLORREF TPaintDC::GetPixelAt(TPoint P) {
  const TPoint d = LPtoDP(P);
  if (FImage == nullptr || !FImage->valid(d.X, d.Y)) return CLR_INVALID;
  if (State().Clip && !State().Clip->contains(QPoint(d.X, d.Y))) return CLR_INVALID;
  return ToColorRef(FImage->pixel(d.X, d.Y));
}

bool TPaintDC::PatternBlt(const TRect& R, LongWord Rop) {
  const QRect d = DeviceRect(R);
  if (d.isEmpty()) return true;
  TPainterScope scope(*this, false);
  QPainter* p = scope.Painter();
  if (p == nullptr) return false;
  switch (Rop) {
    case BLACKNESS: p->fillRect(d, Qt::black); return true;
    case WHITENESS: p->fillRect(d, Qt::white); return true;
    case DSTINVERT:
      p->setCompositionMode(QPainter::RasterOp_NotDestination);
      p->fillRect(d, Qt::black);
      return true;
    case PATCOPY:
      p->setPen(Qt::NoPen);
      p->setBrush(DeviceBrush(State().Brush));
      p->drawRect(QRectF(d));
      return true;
    default: return false;
  }
}

bool TPaintDC::Blt(const TRect& Dest, TGraphicsDC& Src, const TRect& SrcRect, LongWord Rop) {
  QImage* source = Src.TargetImage();
  if (source == nullptr) return false;
  const QRect to = DeviceRect(Dest);
  const QRect from = Src.DeviceRect(SrcRect);
  if (to.isEmpty() || from.isEmpty()) return true;
  // Nearest-neighbour stretching keeps the colours exact, which the mask technique needs.
  QImage part = source->copy(from).convertToFormat(QImage::Format_RGB32);
  if (part.size() != to.size()) part = part.scaled(to.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  TPainterScope scope(*this, false);
  QPainter* p = scope.Painter();
  if (p == nullptr) return false;
  switch (Rop) {
    case SRCCOPY: p->setCompositionMode(QPainter::CompositionMode_Source); break;
    case SRCAND: p->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case SRCPAINT: p->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case SRCINVERT: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case SRCERASE: p->setCompositionMode(QPainter::RasterOp_SourceAndNotDestination); break;
    case NOTSRCCOPY:
      part.invertPixels();
      p->setCompositionMode(QPainter::CompositionMode_Source);
      break;
    case MERGEPAINT:
      part.invertPixels();
      p->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
      break;
    default: return false;
  }
  p->drawImage(to.topLeft(), part);
  return true;
}
