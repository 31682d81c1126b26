// The painting device context: logical coordinates go through the mapping to device pixels, and
// QPainter paints there without antialiasing, so that shapes cover whole pixels and raster modes
// such as not-xor undo themselves exactly.

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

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

namespace {

// The context that keeps a painter open on each image.
std::unordered_map<const QImage*, TPaintDC*>& OpenPainters() {
  static std::unordered_map<const QImage*, TPaintDC*> open;
  return open;
}

bool& PersistentFlag() {
  static bool on = true;
  return on;
}

bool& DirectShapesFlag() {
  static bool on = true;
  return on;
}

// The pixels of Within that a path's outline covers with Pen, as drawn by an aliased painter.
// Only Within is rendered: a shape far larger than the device costs no more than what shows.
QRegion StrokedPixels(const QPainterPath& Path, const QPen& Pen, const QRect& Within) {
  if (Within.isEmpty()) return {};
  QImage mask(Within.size(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-Within.left(), -Within.top());
    QPen pen = Pen;
    pen.setColor(Qt::black);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(Path);
  }
  QRegion region;
  for (int y = 0; y < mask.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    int x = 0;
    while (x < mask.width()) {
      while (x < mask.width() && qAlpha(line[x]) == 0) ++x;
      const int start = x;
      while (x < mask.width() && qAlpha(line[x]) != 0) ++x;
      if (x > start) region += QRect(Within.left() + start, Within.top() + y, x - start, 1);
    }
  }
  return region;
}

}  // namespace

void EndImagePainting(const QImage* Image) {
  auto& open = OpenPainters();
  const auto it = open.find(Image);
  if (it != open.end()) it->second->EndPainting();
}

void SetPersistentPainting(bool On) { PersistentFlag() = On; }
bool PersistentPainting() { return PersistentFlag(); }

// The painter of one drawing call, set up from the context's state. A raster mode of the pen
// applies to calls that draw with the pen or the brush; fills of regions, text and block
// transfers copy.
class TPaintDC::TCall {
public:
  TCall(TPaintDC& dc, bool applyRop) : FDC(dc) {
    FPainter = dc.OpenPainter();
    if (FPainter == nullptr) return;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (applyRop) {
      switch (dc.State().Rop2) {
        case R2_NOTXORPEN: mode = QPainter::RasterOp_NotSourceXorDestination; break;
        case R2_XORPEN: mode = QPainter::RasterOp_SourceXorDestination; break;
        case R2_NOT: mode = QPainter::RasterOp_NotDestination; break;
        case R2_MASKPEN: mode = QPainter::RasterOp_SourceAndDestination; break;
        case R2_MERGEPEN: mode = QPainter::RasterOp_SourceOrDestination; break;
        case R2_BLACK: Forced = QColor(Qt::black); break;
        case R2_WHITE: Forced = QColor(Qt::white); break;
        case R2_NOP: FSkip = true; break;
        default: break;
      }
    }
    FCopies = mode == QPainter::CompositionMode_SourceOver;
    FMode = mode;
    dc.SetMode(FPainter, mode);
  }
  ~TCall() {
    FDC.Damaged(FTouched);
    if (!PersistentPainting()) FDC.EndPainting();
  }
  // The device pixels the call draws into lie in R (before the pen's reach); calls that do not
  // say so may have changed any pixel.
  void Touches(const QRect& R) { FTouched = R; }
  TCall(const TCall&) = delete;
  TCall& operator=(const TCall&) = delete;

  QPainter* Painter() const { return FSkip ? nullptr : FPainter; }
  // Whether a pixel painted twice in this call ends as if painted once (the pen's colours are
  // opaque), so that fill and outline may overlap.
  bool Copies() const { return FCopies; }
  // Another painter had to paint meanwhile: the context's painter is begun and set up again.
  // (A painter that stays active while a second one paints elsewhere can lose pixels of its
  // next raster-mode fill.)
  QPainter* Reopen() {
    FDC.EndPainting();
    FPainter = FDC.OpenPainter();
    if (FPainter != nullptr) FDC.SetMode(FPainter, FMode);
    return Painter();
  }
  // A raster mode that ignores the pen colour paints with this one instead.
  std::optional<QColor> Forced;

private:
  TPaintDC& FDC;
  std::optional<QRect> FTouched;
  QPainter* FPainter = nullptr;
  bool FSkip = false;
  bool FCopies = true;
  QPainter::CompositionMode FMode = QPainter::CompositionMode_SourceOver;
};

TPaintDC::TPaintDC(QImage* Image, const TDeviceCaps& Caps) : TGraphicsDC(Caps), FImage(Image) {}
TPaintDC::TPaintDC(QPainter* Painter, const TDeviceCaps& Caps)
    : TGraphicsDC(Caps), FCallerPainter(Painter) {}
TPaintDC::~TPaintDC() { EndPainting(); }

void TPaintDC::Damaged(const std::optional<QRect>& Device) {
  if (!FDamage) return;
  if (!Device) {
    FDamage->All = true;
    return;
  }
  const int reach = DevicePen().width() + 2;
  FDamage->Add(Device->normalized().adjusted(-reach, -reach, reach, reach));
}

void TPaintDC::EndPainting() {
  FApplied = {};
  if (!FOwnPainter) return;
  FOwnPainter->end();
  FOwnPainter.reset();
  auto& open = OpenPainters();
  const auto it = open.find(FImage);
  if (it != open.end() && it->second == this) open.erase(it);
}

QPainter* TPaintDC::OpenPainter() {
  QPainter* p = FCallerPainter;
  if (p == nullptr) {
    if (!FOwnPainter) {
      if (FImage == nullptr || FImage->isNull()) return nullptr;
      // One painter at a time on an image: another context's goes first.
      EndImagePainting(FImage);
      FOwnPainter.emplace(FImage);
      OpenPainters()[FImage] = this;
      FApplied = {};
    }
    p = &*FOwnPainter;
  }
  if (!p->isActive()) return nullptr;
  if (!FApplied.Valid) {
    p->setWorldTransform(QTransform());
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::TextAntialiasing, false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FApplied = {};
    FApplied.Valid = true;
  }
  const std::optional<QRegion>& clip = State().Clip;
  if (!FApplied.ClipValid || FApplied.Clip.has_value() != clip.has_value() ||
      (clip && *FApplied.Clip != *clip)) {
    if (clip) p->setClipRegion(*clip);
    else p->setClipping(false);
    FApplied.Clip = clip;
    FApplied.ClipValid = true;
  }
  if (FApplied.BkMode != State().BkMode || FApplied.BkColor != State().BkColor) {
    p->setBackground(ToQColor(State().BkColor));
    p->setBackgroundMode(State().BkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    FApplied.BkMode = State().BkMode;
    FApplied.BkColor = State().BkColor;
  }
  return p;
}

void TPaintDC::SetMode(QPainter* P, QPainter::CompositionMode Mode) {
  if (FApplied.Mode == Mode) return;
  P->setCompositionMode(Mode);
  FApplied.Mode = Mode;
}

void TPaintDC::SetOwnedImage(QImage Image) {
  EndPainting();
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

const QPen& TPaintDC::DevicePen() {
  const LOGPEN& lp = State().Pen->Pen;
  // Widths 0 and 1 are one pixel whatever the mapping; wider pens scale with the X axis.
  const int width = std::max(State().MinPenWidth,
                             lp.lopnWidth.X <= 1 ? 1 : std::max(1, LengthToDevice(lp.lopnWidth.X, false)));
  if (width == FPenKeyWidth && lp.lopnStyle == FPenKey.lopnStyle && lp.lopnColor == FPenKey.lopnColor)
    return FPen;
  FPenKey = lp;
  FPenKeyWidth = width;
  if (lp.lopnStyle == PS_NULL) {
    FPen = QPen(Qt::NoPen);
    return FPen;
  }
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
  FPen = pen;
  FPenFill = QBrush(pen.color());
  return FPen;
}

const QBrush& TPaintDC::DeviceBrush(HGDIOBJ Brush) {
  const LOGBRUSH& lb = Brush->Brush;
  if (lb.lbStyle == FBrushKey.lbStyle && lb.lbColor == FBrushKey.lbColor && lb.lbHatch == FBrushKey.lbHatch)
    return FBrush;
  FBrushKey = lb;
  switch (lb.lbStyle) {
    case BS_NULL: FBrush = QBrush(Qt::NoBrush); break;
    case BS_HATCHED: FBrush = QBrush(ToQColor(lb.lbColor), HatchStyle(lb.lbHatch)); break;
    default: FBrush = QBrush(ToQColor(lb.lbColor)); break;
  }
  return FBrush;
}

void TPaintDC::StrokeAndFill(TCall& Call, const QPainterPath& Outline, const QPainterPath& Fill) {
  QPainter* p = Call.Painter();
  if (p == nullptr) return;
  QBrush brush = DeviceBrush(State().Brush);
  if (Call.Forced && brush.style() != Qt::NoBrush) brush.setColor(*Call.Forced);
  QPen pen = DevicePen();
  if (Call.Forced) pen.setColor(*Call.Forced);
  const bool fill = !Fill.isEmpty() && brush.style() != Qt::NoBrush;
  const bool stroke = !Outline.isEmpty() && pen.style() != Qt::NoPen;
  const bool sameShape = &Outline == &Fill;
  if (fill && stroke && sameShape && Call.Copies() && PersistentPainting()) {
    // Filling and then outlining the same shape is what one call does.
    p->setPen(pen);
    p->setBrush(brush);
    p->drawPath(Outline);
    return;
  }
  if (fill) {
    p->setPen(Qt::NoPen);
    p->setBrush(brush);
    if (stroke && sameShape && !Call.Copies()) {
      // A raster mode combines each pixel once: the fill leaves out what the outline paints.
      // Only the pixels on the device can be painted, so only they are worked out.
      QRect within = Fill.boundingRect().toAlignedRect() & DeviceBounds();
      if (State().Clip) within &= State().Clip->boundingRect();
      QRegion inside = QRegion(within).subtracted(StrokedPixels(Outline, pen, within));
      if (State().Clip) inside &= *State().Clip;
      p = Call.Reopen();
      if (p == nullptr) return;
      p->setPen(Qt::NoPen);
      p->setBrush(brush);
      p->setClipRegion(inside);
      FApplied.ClipValid = false;
    }
    p->drawPath(Fill);
  }
  if (stroke) {
    if (!FApplied.ClipValid) p = OpenPainter();
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawPath(Outline);
  }
}

// Rounds N / D to the nearest integer, halves away from the start; D > 0.
static Int64 NearestQuotient(__int128 N, Int64 D) {
  const __int128 twice = 2 * N + D;
  __int128 q = twice / (2 * __int128{D});
  if (twice % (2 * __int128{D}) != 0 && twice < 0) --q;
  return static_cast<Int64>(q);
}

// Thin solid lines in a raster mode are plotted into the image pixel by pixel. As paths they
// would be scan-converted into one span per row, and the painter hands the spans of a long line
// to worker threads in a raster mode: a drag that redraws a thousand outlines would spend its
// time waking threads. Each segment leaves out its last pixel, so a polyline sets every pixel
// once and the raster mode undoes itself exactly when the same call is made again. Only the
// columns (or rows) in the image are visited, whatever the coordinates.
bool TPaintDC::PlotThinLines(const TPoint* Points, const LongWord* Counts, int Lines) {
  if (FImage == nullptr || FCallerPainter != nullptr || FImage->format() != QImage::Format_RGB32) return false;
  const LOGPEN& lp = State().Pen->Pen;
  if (lp.lopnStyle != PS_SOLID || lp.lopnWidth.X > 1) return false;
  const int rop = State().Rop2;
  if (rop != R2_NOTXORPEN && rop != R2_XORPEN && rop != R2_NOT && rop != R2_MASKPEN && rop != R2_MERGEPEN) return false;
  const std::optional<QRegion>& clip = State().Clip;
  if (clip && clip->rectCount() > 1) return false;
  QRect area = FImage->rect();
  if (clip) area &= clip->boundingRect();
  EndImagePainting(FImage);
  const QRgb pen = ToQColor(lp.lopnColor).rgb() & 0xFFFFFF;
  auto apply = [&](int X, int Y) {
    QRgb& d = reinterpret_cast<QRgb*>(FImage->scanLine(Y))[X];
    switch (rop) {
      case R2_NOTXORPEN: d = 0xFF000000 | (~(pen ^ d) & 0xFFFFFF); break;
      case R2_XORPEN: d = 0xFF000000 | ((pen ^ d) & 0xFFFFFF); break;
      case R2_NOT: d = 0xFF000000 | (~d & 0xFFFFFF); break;
      case R2_MASKPEN: d = 0xFF000000 | (pen & d); break;
      default: d = 0xFF000000 | ((pen | d) & 0xFFFFFF); break;
    }
  };
  auto segment = [&](TPoint A, TPoint B) {
    const Int64 dx = Int64{B.X} - A.X;
    const Int64 dy = Int64{B.Y} - A.Y;
    if (dx == 0 && dy == 0) return;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const Int64 steps = xMajor ? std::abs(dx) : std::abs(dy);
    const Int64 start = xMajor ? A.X : A.Y;
    const Int64 sign = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const Int64 minor = xMajor ? dy : dx;
    const Int64 minorStart = xMajor ? A.Y : A.X;
    const Int64 low = xMajor ? area.left() : area.top();
    const Int64 high = xMajor ? area.right() : area.bottom();
    // The steps i in [0, steps) whose major coordinate start + sign * i lies in [low, high].
    Int64 first = sign > 0 ? low - start : start - high;
    Int64 last = sign > 0 ? high - start : start - low;
    first = std::max<Int64>(first, 0);
    last = std::min<Int64>(last, steps - 1);
    for (Int64 i = first; i <= last; ++i) {
      const Int64 major = start + sign * i;
      const Int64 other = minorStart + NearestQuotient(__int128{i} * minor, steps);
      const Int64 x = xMajor ? major : other;
      const Int64 y = xMajor ? other : major;
      if (x >= area.left() && x <= area.right() && y >= area.top() && y <= area.bottom())
        apply(static_cast<int>(x), static_cast<int>(y));
    }
  };
  std::size_t k = 0;
  QRect touched;
  for (int i = 0; i < Lines; ++i) {
    TPoint previous{};
    for (LongWord j = 0; j < Counts[i]; ++j, ++k) {
      const TPoint p = LPtoDP(Points[k]);
      if (j > 0) {
        segment(previous, p);
        touched |= (QRect(QPoint(previous.X, previous.Y), QPoint(p.X, p.Y)).normalized() & area);
      }
      previous = p;
    }
  }
  if (!touched.isEmpty()) Damaged(touched);
  return true;
}

// A short thin solid polyline in plain colours goes to the painter as its points: the painter
// strokes them as it strokes the path of the same points, without a path built for every line.
bool TPaintDC::PlainPolyline(TCall& Call, const TPoint* Points, LongWord Count) {
  constexpr LongWord MaxPoints = 16;
  if (!DirectShapesFlag() || Count < 2 || Count > MaxPoints || !Call.Copies()) return false;
  QPainter* p = Call.Painter();
  if (p == nullptr) return false;
  const QPen& pen = DevicePen();
  if (pen.style() != Qt::SolidLine || pen.width() != 1) return false;
  QPointF points[MaxPoints];
  for (LongWord i = 0; i < Count; ++i) points[i] = DevicePoint(Points[i]);
  QRectF bounds(points[0], points[0]);
  for (LongWord i = 1; i < Count; ++i)
    bounds = bounds.united(QRectF(points[i], points[i]));
  Call.Touches(bounds.toAlignedRect());
  if (Call.Forced) {
    QPen forced = pen;
    forced.setColor(*Call.Forced);
    p->setPen(forced);
  } else {
    p->setPen(pen);
  }
  p->drawPolyline(points, static_cast<int>(Count));
  return true;
}

bool TPaintDC::DrawPolyPolyline(const TPoint* Points, const LongWord* Counts, int Lines) {
  if (PlotThinLines(Points, Counts, Lines)) return true;
  TCall call(*this, true);
  if (Lines == 1 && PlainPolyline(call, Points, Counts[0])) return true;
  QPainterPath outline;
  std::size_t k = 0;
  for (int i = 0; i < Lines; ++i) {
    for (LongWord j = 0; j < Counts[i]; ++j, ++k) {
      const QPointF p = DevicePoint(Points[k]);
      if (j == 0) outline.moveTo(p);
      else outline.lineTo(p);
    }
  }
  call.Touches(outline.boundingRect().toAlignedRect());
  StrokeAndFill(call, outline, {});
  return call.Painter() != nullptr || State().Rop2 == R2_NOP;
}

bool TPaintDC::DrawLineTo(TPoint To) {
  const TPoint points[2] = {State().Position, To};
  return DrawPolyline(points, 2);
}

bool TPaintDC::DrawPolyPolygon(const TPoint* Points, const Integer* Counts, int Polygons) {
  TCall call(*this, true);
  QPainterPath path;
  path.setFillRule(State().PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  std::size_t k = 0;
  for (int i = 0; i < Polygons; ++i) {
    QPolygonF polygon;
    for (Integer j = 0; j < Counts[i]; ++j, ++k) polygon << DevicePoint(Points[k]);
    path.addPolygon(polygon);
    path.closeSubpath();
  }
  // Under a raster mode the outline is combined over the fill, as it always was.
  StrokeAndFill(call, path, call.Copies() ? path : QPainterPath(path));
  return true;
}

namespace {
// How far the fill of a shape stays inside its outline for a pen of the given width.
int FillInset(int penWidth) { return penWidth <= 0 ? 0 : (penWidth + 1) / 2; }
}  // namespace

bool TPaintDC::DrawRectangle(const TRect& R) {
  const QRect d = DeviceRect(R);
  if (d.isEmpty()) return true;
  TCall call(*this, true);
  call.Touches(d);
  QPainter* p = call.Painter();
  if (p == nullptr) return true;
  const QPen& pen = DevicePen();
  const QBrush& brush = DeviceBrush(State().Brush);
  if (PersistentPainting() && call.Copies() && !call.Forced) {
    // In plain colours a rectangle is block fills: a one-pixel solid outline covers exactly the
    // rectangle's edge pixels, and its fill the pixels inside.
    const bool solidBrush = brush.style() == Qt::SolidPattern;
    if (pen.style() == Qt::NoPen && (solidBrush || brush.style() == Qt::NoBrush)) {
      if (solidBrush) p->fillRect(d, brush);
      return true;
    }
    const Cardinal style = State().Pen->Pen.lopnStyle;
    if (solidBrush && (style == PS_SOLID || style == PS_INSIDEFRAME) && pen.width() == 1 &&
        d.width() > 1 && d.height() > 1) {
      p->fillRect(d, FPenFill);
      if (d.width() > 2 && d.height() > 2) p->fillRect(d.adjusted(1, 1, -1, -1), brush);
      return true;
    }
  }
  const int inset = PenVisible() ? FillInset(pen.width()) : 0;
  QPainterPath fill;
  fill.addRect(QRectF(d).adjusted(inset, inset, -inset, -inset));
  QPainterPath outline;
  outline.addRect(QRectF(d.left(), d.top(), d.width() - 1, d.height() - 1));
  StrokeAndFill(call, outline, fill);
  return true;
}

namespace {

// The pixels an ellipse of one size covers as the path drawing paints it: per row, runs of
// outline and of fill, relative to the top left of the ellipse's box. An aliased painter turns
// a shape moved by whole pixels into the same pixels moved alike, so one rendering serves every
// ellipse of that size, pen and fill.
struct TEllipseStamp {
  struct TRun {
    int Y;
    int X;
    int Width;
    bool Outline;
  };
  std::vector<TRun> Runs;
  QRect Bounds;  // every pixel of the runs
};

struct TEllipseKey {
  int Width;
  int Height;
  int PenWidth;  // 0: no outline; the outline is solid
  bool Fill;
  bool operator==(const TEllipseKey&) const = default;
};

struct TEllipseKeyHash {
  std::size_t operator()(const TEllipseKey& K) const {
    std::size_t h = std::hash<int>()(K.Width);
    for (const int v : {K.Height, K.PenWidth, K.Fill ? 1 : 0}) h = h * 1000003u ^ std::hash<int>()(v);
    return h;
  }
};

// Larger ellipses are few in a drawing and cost their path little beside their pixels.
constexpr int MaxStampSize = 256;
constexpr std::size_t MaxStamps = 512;

// Paints the ellipse the way the path drawing does, in two marker colours on a transparent image
// with room for the pen on every side, and reads the runs back.
TEllipseStamp RenderEllipseStamp(const TEllipseKey& Key, const QPen& Pen) {
  const int margin = Key.PenWidth + 2;
  QImage mask(Key.Width + 2 * margin, Key.Height + 2 * margin, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath path;
    if (Key.PenWidth > 0) {
      QPen pen = Pen;
      pen.setColor(Qt::black);
      p.setPen(pen);
      path.addEllipse(QRectF(margin + 0.5, margin + 0.5, Key.Width - 1, Key.Height - 1));
    } else {
      p.setPen(Qt::NoPen);
      path.addEllipse(QRectF(margin, margin, Key.Width, Key.Height));
    }
    p.setBrush(Key.Fill ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
    p.drawPath(path);
  }
  TEllipseStamp stamp;
  for (int y = 0; y < mask.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    int x = 0;
    while (x < mask.width()) {
      while (x < mask.width() && qAlpha(line[x]) == 0) ++x;
      if (x == mask.width()) break;
      const QRgb kind = line[x];
      const int start = x;
      while (x < mask.width() && line[x] == kind) ++x;
      stamp.Runs.push_back({y - margin, start - margin, x - start, qRed(kind) == 0});
      stamp.Bounds |= QRect(start - margin, y - margin, x - start, 1);
    }
  }
  return stamp;
}

const TEllipseStamp& EllipseStamp(const TEllipseKey& Key, const QPen& Pen) {
  static std::unordered_map<TEllipseKey, TEllipseStamp, TEllipseKeyHash> stamps;
  const auto it = stamps.find(Key);
  if (it != stamps.end()) return it->second;
  // A zoom brings new sizes; the old ones go rather than grow without end.
  if (stamps.size() >= MaxStamps) stamps.clear();
  return stamps.emplace(Key, RenderEllipseStamp(Key, Pen)).first->second;
}

}  // namespace

void SetDirectShapes(bool On) { DirectShapesFlag() = On; }

// An ellipse in opaque plain colours, whole on an image of 32-bit pixels, is written into the
// image from its stamp: the same pixels the path drawing gives, without flattening its curves
// each time. The painter stays open and writes into the same pixels, so the calls before and
// after keep their order. Anything else (raster modes, patterns, other targets, an ellipse the
// device cuts) goes the path's way.
bool TPaintDC::StampEllipse(TCall& Call, const QRect& Device) {
  if (!DirectShapesFlag() || FImage == nullptr || FCallerPainter != nullptr || !Call.Copies()) return false;
  if (Call.Painter() == nullptr) return false;
  const QImage::Format format = FImage->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return false;
  if (Device.width() > MaxStampSize || Device.height() > MaxStampSize) return false;
  const std::optional<QRegion>& clip = State().Clip;
  if (clip && clip->rectCount() > 16) return false;
  const QBrush& brush = DeviceBrush(State().Brush);
  const QPen& pen = DevicePen();
  const bool fill = brush.style() != Qt::NoBrush;
  const bool outline = pen.style() != Qt::NoPen;
  if (fill && brush.style() != Qt::SolidPattern) return false;
  // A cosmetic dash pattern does not move with the ellipse pixel for pixel.
  if (outline && pen.style() != Qt::SolidLine) return false;
  const QColor penColour = Call.Forced ? *Call.Forced : pen.color();
  const QColor brushColour = Call.Forced ? *Call.Forced : brush.color();
  if ((fill && brushColour.alpha() != 255) || (outline && penColour.alpha() != 255)) return false;
  if (!fill && !outline) return true;
  // The stamp is rendered with room for the pen on every side; a pen as wide as a damaged file
  // may ask for would make that image huge, and the stamp could not lie on the device anyway.
  const int reach = (outline ? pen.width() : 0) + 2;
  if (reach > MaxStampSize || !DeviceBounds().contains(Device.adjusted(-reach, -reach, reach, reach))) return false;
  const TEllipseKey key{Device.width(), Device.height(), outline ? pen.width() : 0, fill};
  const TEllipseStamp& stamp = EllipseStamp(key, pen);
  if (!DeviceBounds().contains(stamp.Bounds.translated(Device.topLeft()))) return false;
  const QRgb penRgb = penColour.rgba();
  const QRgb brushRgb = brushColour.rgba();
  uchar* bits = const_cast<uchar*>(FImage->constBits());
  const qsizetype stride = FImage->bytesPerLine();
  auto put = [&](int Y, int Left, int Right, QRgb Colour) {
    if (Left >= Right) return;
    auto* line = reinterpret_cast<QRgb*>(bits + Y * stride);
    std::fill(line + Left, line + Right, Colour);
  };
  for (const TEllipseStamp::TRun& run : stamp.Runs) {
    const int y = Device.top() + run.Y;
    const int left = Device.left() + run.X;
    const int right = left + run.Width;
    const QRgb colour = run.Outline ? penRgb : brushRgb;
    if (!clip) {
      put(y, left, right, colour);
      continue;
    }
    for (const QRect& r : *clip)
      if (y >= r.top() && y <= r.bottom()) put(y, std::max(left, r.left()), std::min(right, r.right() + 1), colour);
  }
  return true;
}

bool TPaintDC::DrawEllipse(const TRect& R) {
  const QRect d = DeviceRect(R);
  if (d.isEmpty()) return true;
  TCall call(*this, true);
  call.Touches(d);
  if (StampEllipse(call, d)) return true;
  QPainterPath path;
  if (PenVisible()) {
    // Fill and outline are one shape, so nothing shows between them. Qt's aliased ellipse
    // covers its rectangle's edges only when they pass through pixel centres.
    path.addEllipse(QRectF(d.left() + 0.5, d.top() + 0.5, d.width() - 1, d.height() - 1));
    StrokeAndFill(call, path, path);
  } else {
    path.addEllipse(QRectF(d));
    StrokeAndFill(call, {}, path);
  }
  return true;
}

bool TPaintDC::DrawRoundRect(const TRect& R, Integer Width, Integer Height) {
  const QRect d = DeviceRect(R);
  if (d.isEmpty()) return true;
  TCall call(*this, true);
  call.Touches(d);
  const double rx = std::min(LengthToDevice(Width, false), d.width()) / 2.0;
  const double ry = std::min(LengthToDevice(Height, true), d.height()) / 2.0;
  const int inset = PenVisible() ? FillInset(DevicePen().width()) : 0;
  QPainterPath fill;
  fill.addRoundedRect(QRectF(d).adjusted(inset, inset, -inset, -inset), rx, ry);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(d.left(), d.top(), d.width() - 1, d.height() - 1), rx, ry);
  StrokeAndFill(call, outline, fill);
  return true;
}

bool TPaintDC::DrawArc(TArcKind Kind, const TRect& Box, TPoint Start, TPoint End) {
  const QRect d = DeviceRect(Box);
  if (d.isEmpty()) return true;
  TCall call(*this, true);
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
  if (Kind == TArcKind::Arc) StrokeAndFill(call, path, QPainterPath());
  else StrokeAndFill(call, path, call.Copies() ? path : QPainterPath(path));
  return true;
}

bool TPaintDC::FillRegion(const QRegion& Logical, HBRUSH Brush) {
  // Region fills copy the brush whatever the pen's raster mode, like rectangle fills.
  TCall call(*this, false);
  QPainter* p = call.Painter();
  if (p == nullptr) return false;
  p->setPen(Qt::NoPen);
  p->setBrush(DeviceBrush(Brush));
  for (const QRect& r : DeviceRegion(Logical)) p->drawRect(QRectF(r));
  return true;
}

bool TPaintDC::DrawTextOut(TPoint P, unsigned Options, const TRect* R, std::string_view Text) {
  TCall call(*this, false);
  QPainter* p = call.Painter();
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
    if (Options & ETO_CLIPPED) {
      p->setClipRect(box, Qt::IntersectClip);
      FApplied.ClipValid = false;
    }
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
  p->resetTransform();
  return true;
}

bool TPaintDC::SetPixelAt(TPoint P, COLORREF Color) {
  const TPoint d = LPtoDP(P);
  if (State().Clip && !State().Clip->contains(QPoint(d.X, d.Y))) return false;
  if (FImage != nullptr) {
    if (!FImage->valid(d.X, d.Y)) return false;
    EndPainting();
    FImage->setPixel(d.X, d.Y, ToQColor(Color).rgb());
    if (FDamage) FDamage->Add(QRect(d.X, d.Y, 1, 1));
    return true;
  }
  TCall call(*this, false);
  if (call.Painter() == nullptr) return false;
  call.Painter()->fillRect(QRect(d.X, d.Y, 1, 1), ToQColor(Color));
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
  TCall call(*this, false);
  QPainter* p = call.Painter();
  if (p == nullptr) return false;
  switch (Rop) {
    case BLACKNESS: p->fillRect(d, Qt::black); return true;
    case WHITENESS: p->fillRect(d, Qt::white); return true;
    case DSTINVERT:
      SetMode(p, QPainter::RasterOp_NotDestination);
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

// The pixels of From that land on the visible part of To (the device and the clip region),
// stretched nearest-neighbour, which keeps the colours exact as the mask technique needs. Only
// what shows is sampled: a big picture costs its visible part, and a small one zoomed far in
// never becomes an image of its full device size. A source drawn whole and unstretched is
// shared, not copied; a part of it is copied once.
QImage TPaintDC::VisiblePart(const QImage& Source, const QRect& From, QRect& To) const {
  QRect visible = To & DeviceBounds();
  if (State().Clip) visible &= State().Clip->boundingRect();
  if (visible.isEmpty()) return {};
  const QImage source = Source.convertToFormat(QImage::Format_RGB32);
  const QRect within = From & source.rect();
  if (From.size() == To.size()) {
    const QRect wanted = visible.translated(From.topLeft() - To.topLeft()) & within;
    if (wanted.isEmpty()) return {};
    To = wanted.translated(To.topLeft() - From.topLeft());
    if (wanted == source.rect() && &Source != FImage) return source;
    return source.copy(wanted);
  }
  // Device pixel d samples the source pixel From.left + (d - To.left) * From.width / To.width.
  auto sample = [](int D, int ToStart, int ToSize, int FromStart, int FromSize) {
    return FromStart + static_cast<int>(Int64{D - ToStart} * FromSize / ToSize);
  };
  std::vector<int> columns(static_cast<size_t>(visible.width()));
  for (int x = 0; x < visible.width(); ++x)
    columns[static_cast<size_t>(x)] = sample(visible.left() + x, To.left(), To.width(), From.left(), From.width());
  QImage part(visible.size(), QImage::Format_RGB32);
  if (part.isNull()) return {};
  part.fill(Qt::black);
  for (int y = 0; y < visible.height(); ++y) {
    const int sy = sample(visible.top() + y, To.top(), To.height(), From.top(), From.height());
    if (sy < within.top() || sy > within.bottom()) continue;
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
    auto* out = reinterpret_cast<QRgb*>(part.scanLine(y));
    for (int x = 0; x < visible.width(); ++x) {
      const int sx = columns[static_cast<size_t>(x)];
      if (sx >= within.left() && sx <= within.right()) out[x] = in[sx];
    }
  }
  To = visible;
  return part;
}

bool TPaintDC::Blt(const TRect& Dest, TGraphicsDC& Src, const TRect& SrcRect, LongWord Rop) {
  QImage* source = Src.TargetImage();
  if (source == nullptr) return false;
  QRect to = DeviceRect(Dest);
  const QRect from = Src.DeviceRect(SrcRect);
  if (to.isEmpty() || from.isEmpty()) return true;
  QImage part = VisiblePart(*source, from, to);
  if (part.isNull()) return true;
  TCall call(*this, false);
  QPainter* p = call.Painter();
  if (p == nullptr) return false;
  switch (Rop) {
    case SRCCOPY: SetMode(p, QPainter::CompositionMode_Source); break;
    case SRCAND: SetMode(p, QPainter::RasterOp_SourceAndDestination); break;
    case SRCPAINT: SetMode(p, QPainter::RasterOp_SourceOrDestination); break;
    case SRCINVERT: SetMode(p, QPainter::RasterOp_SourceXorDestination); break;
    case SRCERASE: SetMode(p, QPainter::RasterOp_SourceAndNotDestination); break;
    case NOTSRCCOPY:
      part.invertPixels();
      SetMode(p, QPainter::CompositionMode_Source);
      break;
    case MERGEPAINT:
      part.invertPixels();
      SetMode(p, QPainter::RasterOp_SourceOrDestination);
      break;
    default: return false;
  }
  p->drawImage(to.topLeft(), part);
  return true;
}

bool TPaintDC::KeyedBlt(const TRect& Dest, TGraphicsDC& Src, const TRect& SrcRect, COLORREF Transparent) {
  QImage* source = Src.TargetImage();
  if (source == nullptr) return false;
  QRect to = DeviceRect(Dest);
  const QRect from = Src.DeviceRect(SrcRect);
  if (to.isEmpty() || from.isEmpty()) return true;
  // The mask technique on the visible part only: AND the mask (white where transparent) clears
  // the opaque area, XOR the part with its transparent pixels made black paints it.
  QImage part = VisiblePart(*source, from, to);
  if (part.isNull()) return true;
  QImage mask(part.size(), QImage::Format_RGB32);
  if (mask.isNull()) return true;
  const QRgb key = ToQColor(Transparent).rgb() & 0xFFFFFF;
  for (int y = 0; y < part.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
    auto* maskLine = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < part.width(); ++x) {
      const bool clear = (line[x] & 0xFFFFFF) == key;
      maskLine[x] = clear ? 0xFFFFFFFF : 0xFF000000;
      if (clear) line[x] = 0xFF000000;
    }
  }
  TCall call(*this, false);
  QPainter* p = call.Painter();
  if (p == nullptr) return false;
  SetMode(p, QPainter::RasterOp_SourceAndDestination);
  p->drawImage(to.topLeft(), mask);
  SetMode(p, QPainter::RasterOp_SourceXorDestination);
  p->drawImage(to.topLeft(), part);
  return true;
}
