/*
 * These functions implement a Windows-style GDI interface on top of Qt. Pens, brushes, fonts and
 * regions are heap TGdiObject handles. The free functions look up the drawing context with
 * GraphicsDC, check their arguments and hand off to TGraphicsDC. Objects carry a select count and
 * a delete-pending flag: DeleteObject only marks an object, the last release from a context state
 * frees it, and stock objects are never freed. Each context keeps a current state (selected
 * objects, colours, modes, position, clip in device pixels) and a stack of saved copies, each of
 * which retains its objects. Logical fonts become Qt fonts in CurrentFont, cached per context and
 * numbered so that measurements can be matched.
 */
#include "platform/graphics/gdi.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/core/system.h"
#include "platform/graphics/private/qt_graphics.h"

// ---- Colours, objects --------------------------------------------------------------------

QColor ToQColor(COLORREF Color) { return QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color)); }
// Alpha is dropped; only the three colour channels go into the COLORREF.
COLORREF ToColorRef(QRgb Color) { return RGB(qRed(Color), qGreen(Color), qBlue(Color)); }

// Fonts and painting need a Qt application object, so one is made on first use. If no platform is
// chosen and there is no X11 or Wayland display in the environment, Qt's offscreen platform is
// selected, so runs without a display still work.
void EnsureGuiApplication() {
  if (QGuiApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The application object lives for the rest of the process, as the windowing layer's does.
  static int argc = 1;
  // argc and argv are static because QGuiApplication keeps referring to them for its whole
  // lifetime.
  static char name[] = "plotwerk";
  static char* argv[] = {name, nullptr};
  // The object is never deleted; later calls find it through QGuiApplication::instance().
  new QGuiApplication(argc, argv);
}

// Names match regardless of case and surrounding blanks, and an empty name also maps to Liberation
// Sans. Any other name is returned trimmed, with its case kept.
QString ResolveFaceName(const std::string& Name) {
  const QString name = QString::fromStdString(Name).trimmed();
  const QString key = name.toLower();
  // The fonts programs name by their Windows names map to the metric-compatible free fonts.
  if (key.isEmpty() || key == "arial" || key == "ms sans serif" || key == "helvetica" ||
      key == "default" || key == "system" || key == "tahoma" || key == "ms shell dlg")
    return QStringLiteral("Liberation Sans");
  if (key == "times new roman" || key == "times" || key == "ms serif") return QStringLiteral("Liberation Serif");
  if (key == "courier new" || key == "courier") return QStringLiteral("Liberation Mono");
  return name;
}

namespace {

// The Windows faces that exist only as bitmaps come in a few sizes, the smallest of which (in
// character pixels) a request for less still gets: such text stays readable at any zoom.
Integer SmallestRasterPixels(const std::string& Name) {
  const QString key = QString::fromStdString(Name).trimmed().toLower();
  // For example, an 8-pixel request in MS Serif is drawn at 11 pixels; every face not listed has a
  // floor of 1.
  if (key == "ms sans serif" || key == "ms serif") return 11;
  if (key == "courier") return 13;
  if (key == "system") return 16;
  return 1;
}

TGdiObject* NewObject(TGdiObject::TKind kind) { return new TGdiObject(kind); }

// An object is freed only when all three hold: DeleteObject has marked it, no current or saved
// context state still counts it, and it is not a stock object. Null is ignored.
void FreeIfUnused(HGDIOBJ Object) {
  if (Object != nullptr && Object->DeletePending && Object->SelectCount == 0 && !Object->Stock) delete Object;
}

HGDIOBJ StockObject(int Index) {
  // Stock objects are built once, on the first request, and are marked Stock, so DeleteObject
  // refuses them and FreeIfUnused never frees them. Slots not filled below stay null.
  static const std::array<HGDIOBJ, 18> stock = [] {
    std::array<HGDIOBJ, 18> s{};
    auto brush = [](COLORREF c, Cardinal style) {
      HGDIOBJ b = NewObject(TGdiObject::TKind::Brush);
      b->Brush = {style, c, 0};
      b->Stock = true;
      return b;
    };
    auto pen = [](COLORREF c, Cardinal style) {
      HGDIOBJ p = NewObject(TGdiObject::TKind::Pen);
      p->Pen = {style, {0, 0}, c};
      p->Stock = true;
      return p;
    };
    auto font = [](const char* face, Integer height, Byte pitch) {
      HGDIOBJ f = NewObject(TGdiObject::TKind::Font);
      f->Font.lfFaceName = face;
      f->Font.lfHeight = height;
      f->Font.lfPitchAndFamily = pitch;
      f->Stock = true;
      return f;
    };
    s[WHITE_BRUSH] = brush(0xFFFFFF, BS_SOLID);
    s[LTGRAY_BRUSH] = brush(0xC0C0C0, BS_SOLID);
    s[GRAY_BRUSH] = brush(0x808080, BS_SOLID);
    s[DKGRAY_BRUSH] = brush(0x404040, BS_SOLID);
    s[BLACK_BRUSH] = brush(0, BS_SOLID);
    s[NULL_BRUSH] = brush(0, BS_NULL);
    s[WHITE_PEN] = pen(0xFFFFFF, PS_SOLID);
    s[BLACK_PEN] = pen(0, PS_SOLID);
    s[NULL_PEN] = pen(0, PS_NULL);
    // Positive heights ask for a cell height and negative ones for a character height, as
    // BuildDeviceFont reads them: the GUI font asks for 11 units of character, the others for 13
    // or 16 units of cell.
    s[ANSI_FIXED_FONT] = font("Courier New", 13, FIXED_PITCH);
    s[ANSI_VAR_FONT] = font("MS Sans Serif", 13, VARIABLE_PITCH);
    s[SYSTEM_FONT] = font("MS Sans Serif", 16, VARIABLE_PITCH);
    s[DEFAULT_GUI_FONT] = font("MS Sans Serif", -11, VARIABLE_PITCH);
    return s;
  }();
  // Negative or too large indices give null instead of reading outside the table.
  if (Index < 0 || Index >= static_cast<int>(stock.size())) return nullptr;
  return stock[static_cast<std::size_t>(Index)];
}

bool IsKind(HGDIOBJ Object, TGdiObject::TKind kind) { return Object != nullptr && Object->Kind == kind; }

// A region made of several rectangles counts as complex even when together they form one plain
// shape.
int RegionKind(const QRegion& R) {
  if (R.isEmpty()) return NULLREGION;
  return R.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Pixels of a polygon, sampled at their centres like every filled shape.
QRegion PolygonRegion(const TPoint* Points, int Count, int FillMode) {
  // Fewer than three points enclose no area and give the empty region. A bounding box above 64 Mi
  // pixels (67,108,864, or 256 MiB at four bytes each) also gives the empty region, which bounds
  // the mask image's memory.
  if (Points == nullptr || Count < 3) return {};
  QImage mask(1, 1, QImage::Format_Mono);
  QPolygonF polygon;
  for (int i = 0; i < Count; ++i) polygon << QPointF(Points[i].X, Points[i].Y);
  // toAlignedRect rounds outward to whole pixels, so the image covers every pixel the polygon
  // touches.
  const QRect bounds = polygon.boundingRect().toAlignedRect();
  if (bounds.isEmpty() || Int64{bounds.width()} * bounds.height() > 64LL * 1024 * 1024) return {};
  QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    // Without antialiasing each pixel is either filled or empty, so the alpha test below is a
    // plain yes or no.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Moving by the box's top left puts the polygon's pixels at image coordinates from 0.
    p.translate(-bounds.left(), -bounds.top());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(polygon, FillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  }
  QRegion region;
  // Each row is scanned for runs of filled pixels, and each run becomes a one-pixel-high rectangle
  // moved back to the polygon's coordinates. Example: with the box at (10, 20) and columns 2 to 4
  // of row y filled, QRect(12, 20 + y, 3, 1) is added.
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < image.width()) {
      while (x < image.width() && qAlpha(line[x]) == 0) ++x;
      const int start = x;
      while (x < image.width() && qAlpha(line[x]) != 0) ++x;
      if (x > start) region += QRect(bounds.left() + start, bounds.top() + y, x - start, 1);
    }
  }
  return region;
}

QPolygon RoundRectOutline(const QRect& r, int w, int h) {
  QPainterPath path;
  // Each corner radius is half of the corner size taken without sign and limited to the
  // rectangle's size: w = 30 on a 20-wide rectangle gives a radius of 10. The path is then
  // flattened into an integer polygon.
  path.addRoundedRect(QRectF(r), std::min(std::abs(w), r.width()) / 2.0,
                      std::min(std::abs(h), r.height()) / 2.0);
  return path.toFillPolygon().toPolygon();
}

}  // namespace

// The width goes into the x part of lopnWidth, with y left 0; style and width are stored without
// checks.
HPEN CreatePen(int Style, int Width, COLORREF Color) {
  LOGPEN pen;
  pen.lopnStyle = static_cast<Cardinal>(Style);
  pen.lopnWidth = {Width, 0};
  pen.lopnColor = Color;
  return CreatePenIndirect(pen);
}

// Each call allocates a new object, which only DeleteObject followed by FreeIfUnused frees.
HPEN CreatePenIndirect(const LOGPEN& Pen) {
  HGDIOBJ p = NewObject(TGdiObject::TKind::Pen);
  p->Pen = Pen;
  return p;
}

// A solid brush carries hatch 0; only hatched brushes use that field.
HBRUSH CreateSolidBrush(COLORREF Color) { return CreateBrushIndirect({BS_SOLID, Color, 0}); }
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color) {
  return CreateBrushIndirect({BS_HATCHED, Color, static_cast<Cardinal>(Hatch)});
}
HBRUSH CreateBrushIndirect(const LOGBRUSH& Brush) {
  HGDIOBJ b = NewObject(TGdiObject::TKind::Brush);
  b->Brush = Brush;
  return b;
}

HFONT CreateFontIndirect(const LOGFONT& Font) {
  HGDIOBJ f = NewObject(TGdiObject::TKind::Font);
  f->Font = Font;
  return f;
}

HGDIOBJ GetStockObject(int Index) { return StockObject(Index); }

// The object is only marked here; if a current or saved state still holds it, it survives until
// the last Select or Release lets go of it. Null, stock and already marked objects give false, so
// a second delete changes nothing.
bool DeleteObject(HGDIOBJ Object) {
  if (Object == nullptr || Object->Stock || Object->DeletePending) return false;
  Object->DeletePending = true;
  FreeIfUnused(Object);
  return true;
}

// The type is the object's kind number, or 0 for null.
int GetObjectType(HGDIOBJ Object) { return Object ? static_cast<int>(Object->Kind) : 0; }
// Each overload copies the description only for an object of its own kind; otherwise the output is
// left unchanged and false is returned.
bool GetObject(HGDIOBJ Object, LOGPEN& Pen) {
  if (!IsKind(Object, TGdiObject::TKind::Pen)) return false;
  Pen = Object->Pen;
  return true;
}
bool GetObject(HGDIOBJ Object, LOGBRUSH& Brush) {
  if (!IsKind(Object, TGdiObject::TKind::Brush)) return false;
  Brush = Object->Brush;
  return true;
}
bool GetObject(HGDIOBJ Object, LOGFONT& Font) {
  if (!IsKind(Object, TGdiObject::TKind::Font)) return false;
  Font = Object->Font;
  return true;
}

// ---- The context with drawing state -------------------------------------------------------

namespace {

// The largest pixel size any device font gets, whatever the logical height asks for.
constexpr Integer MaxFontPixels = 2048;

// Counts every device font built, across all contexts; DeviceFontBuilds reports it.
std::uint64_t FontBuildCount = 0;

// What a device font is made from: the parts of a logical font that shape its glyphs and its
// size on the device. Escapement and orientation only turn the glyphs; they measure alike.
struct TDeviceFontKey {
  std::string Face;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  bool FixedPitch = false;
  // Describes and the constructor keep this in step with BuildDeviceFont, which treats positive
  // heights differently.
  bool CellHeight = false;  // a positive height asks for ascent plus descent
  Integer Pixels = 0;

  // Weights of 600 and above count as bold; 599 and below count as regular.
  static bool IsBold(const LOGFONT& lf) { return lf.lfWeight >= 600; }
  // The low two bits of lfPitchAndFamily hold the pitch.
  static bool IsFixed(const LOGFONT& lf) { return (lf.lfPitchAndFamily & 3) == FIXED_PITCH; }
  static TDeviceFontKey Of(const LOGFONT& lf, Integer Pixels) {
    return {lf.lfFaceName, IsBold(lf), lf.lfItalic != 0, lf.lfUnderline != 0, lf.lfStrikeOut != 0,
            IsFixed(lf),   lf.lfHeight > 0, Pixels};
  }
  // Compared field by field, so that the question costs no copy of the face name.
  bool Describes(const LOGFONT& lf, Integer P) const {
    // The cheap comparisons come first and the face name last, so most mismatches end before any
    // string comparison.
    return Pixels == P && CellHeight == (lf.lfHeight > 0) && Bold == IsBold(lf) && Italic == (lf.lfItalic != 0) &&
           Underline == (lf.lfUnderline != 0) && StrikeOut == (lf.lfStrikeOut != 0) && FixedPitch == IsFixed(lf) &&
           Face == lf.lfFaceName;
  }
  // The ordering lets the key index the std::map in TIdentities.
  auto operator<=>(const TDeviceFontKey&) const = default;
};

// A font's number together with the parts of the mapping that scale its measurements: window and
// viewport extents and the transform's scale.
struct TMeasuringKey {
  std::uint64_t Font = 0;
  Integer WindowX = 0, WindowY = 0, ViewportX = 0, ViewportY = 0;
  double ScaleX = 1, ScaleY = 1;
  auto operator<=>(const TMeasuringKey&) const = default;
};

// Numbers handed out once each for the fonts and measuring states met so far. A number is never
// given to anything else later, so one kept from long ago can only fail to match. Zooming to ever
// new scales would grow the table without end; forgetting it costs no more than a new number.
template <typename Key>
class TIdentities {
public:
  // Answers the number kept for K, or hands out the next one. The counter is a function static,
  // one per key type, starting at 0 so the first number is 1. It keeps counting when the table is
  // cleared at 4096 entries, so a forgotten key gets a new, higher number.
  std::uint64_t Of(const Key& K) {
    static std::uint64_t last = 0;
    const auto found = FKnown.find(K);
    if (found != FKnown.end()) return found->second;
    if (FKnown.size() >= 4096) FKnown.clear();
    return FKnown.emplace(K, ++last).first->second;
  }

private:
  std::map<Key, std::uint64_t> FKnown;
};

TIdentities<TDeviceFontKey>& FontIdentities() {
  static TIdentities<TDeviceFontKey> identities;
  return identities;
}

TIdentities<TMeasuringKey>& MeasuringIdentities() {
  static TIdentities<TMeasuringKey> identities;
  return identities;
}

// Builds a Qt font for the logical font at Pixels device pixels, with kerning, antialiasing and
// hinting turned off and the weight, slant, underline, strike-out and pitch taken from the logical
// font.
QFont BuildDeviceFont(const LOGFONT& lf, Integer Pixels) {
  EnsureGuiApplication();
  ++FontBuildCount;
  QFont font(ResolveFaceName(lf.lfFaceName));
  font.setKerning(false);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setBold(TDeviceFontKey::IsBold(lf));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  if (TDeviceFontKey::IsFixed(lf)) font.setFixedPitch(true);
  if (lf.lfHeight > 0) {
    // A positive height asks for the cell (ascent plus descent); find the character size that
    // gives it.
    font.setPixelSize(100);
    // Cells grow in proportion to the pixel size, so one measurement at 100 pixels is enough.
    // Example: a cell of 115 at 100 and a request for a 23-pixel cell give Round(23 * 100 / 115) =
    // 20 pixels, which is then kept between the face's floor and 2048.
    const QFontMetricsF reference(font);
    const double cell = reference.ascent() + reference.descent();
    font.setPixelSize(std::clamp(Round(Pixels * 100.0 / cell), SmallestRasterPixels(lf.lfFaceName), MaxFontPixels));
  } else {
    // A negative or zero height asks for the character size directly; it is limited in the same
    // way.
    font.setPixelSize(std::clamp(Pixels, SmallestRasterPixels(lf.lfFaceName), MaxFontPixels));
  }
  return font;
}

}  // namespace

// The last device font built and what it was built from.
struct TGraphicsDC::TFontCache {
  TDeviceFontKey Key;
  QFont Font;
  // Rebuilt from Font every time the font is rebuilt, so the metrics always describe it.
  std::optional<QFontMetricsF> Metrics;
  std::uint64_t Identity = 0;
  // The mapping that MeasuringIdentity was last worked out for.
  TMeasuringKey Measuring;
  std::uint64_t MeasuringIdentity = 0;  // 0: not asked since the font was built
};

std::uint64_t DeviceFontBuilds() { return FontBuildCount; }

// A new context starts with the stock black pen, white brush and system font selected.
TGraphicsDC::TGraphicsDC(const TDeviceCaps& Caps) : TDeviceContext(Caps) {
  SetCanDraw();
  FState.Pen = StockObject(BLACK_PEN);
  FState.Brush = StockObject(WHITE_BRUSH);
  FState.Font = StockObject(SYSTEM_FONT);
}

// Every saved state and the current one hold a count on each of their objects; releasing them here
// may free objects that are already marked deleted.
TGraphicsDC::~TGraphicsDC() {
  for (const TState& s : FSaved) Release(s);
  Release(FState);
}

// Retain and Release pair up per copy of a state: a copy pushed onto FSaved is retained, and one
// dropped is released.
void TGraphicsDC::Retain(const TState& S) {
  for (HGDIOBJ o : {S.Pen, S.Brush, S.Font})
    if (o) ++o->SelectCount;
}

void TGraphicsDC::Release(const TState& S) {
  for (HGDIOBJ o : {S.Pen, S.Brush, S.Font}) {
    if (o == nullptr) continue;
    --o->SelectCount;
    FreeIfUnused(o);
  }
}

// Object must not be null (SelectObject checks this). Regions are never selected here, and
// SelectObject routes them to SelectClipRgn first. Selecting the object that is already in its
// slot answers it with no count change.
HGDIOBJ TGraphicsDC::Select(HGDIOBJ Object) {
  HGDIOBJ* slot = nullptr;
  switch (Object->Kind) {
    case TGdiObject::TKind::Pen: slot = &FState.Pen; break;
    case TGdiObject::TKind::Brush: slot = &FState.Brush; break;
    case TGdiObject::TKind::Font: slot = &FState.Font; break;
    case TGdiObject::TKind::Region: return nullptr;
  }
  HGDIOBJ old = *slot;
  if (old == Object) return old;
  // The new object is counted before the old one is released.
  ++Object->SelectCount;
  *slot = Object;
  // The previous object goes back to its owner; if it was deleted meanwhile it is freed now, so
  // the handle answered here must not be used again in that case.
  --old->SelectCount;
  FreeIfUnused(old);
  return old;
}

// Answers the new depth, 1 for the first save. The saved copy takes its own count on each object,
// so an object deleted while it is saved lives until that copy is dropped.
int TGraphicsDC::SaveDC() {
  TDeviceContext::SaveDC();
  FSaved.push_back(FState);
  Retain(FState);
  return static_cast<int>(FSaved.size());
}

bool TGraphicsDC::RestoreDC(int SavedDC) {
  const int depth = static_cast<int>(FSaved.size());
  // A negative SavedDC counts back from the top: with depth 3, -1 means level 3 and -3 means level
  // 1. The state at that level becomes current, and it and every later save are dropped.
  const int level = SavedDC < 0 ? depth + 1 + SavedDC : SavedDC;
  if (level < 1 || level > depth) return false;
  if (!TDeviceContext::RestoreDC(SavedDC)) return false;
  TState restored = FSaved[static_cast<std::size_t>(level - 1)];
  // The restored copy is retained before the saves are released, so objects held only by the
  // dropped states are not freed while they are still needed.
  Retain(restored);
  while (static_cast<int>(FSaved.size()) >= level) {
    Release(FSaved.back());
    FSaved.pop_back();
  }
  // The old current state is released last; its objects may be freed here if they are deleted and
  // held nowhere else.
  Release(FState);
  FState = std::move(restored);
  return true;
}

// Maps a device length back through the window-to-viewport ratio and the transform scale, ignoring
// signs. Example: window 1000, viewport 500 and scale 1 turn 10 device pixels into 20 logical
// units. A zero scale counts as 1.
Integer TGraphicsDC::LengthToLogical(double DeviceLength, bool Vertical) const {
  const TMappingState& m = Mapping();
  const double we = std::abs(static_cast<double>(Vertical ? m.WindowExt.cy : m.WindowExt.cx));
  const double ve = std::abs(static_cast<double>(Vertical ? m.ViewportExt.cy : m.ViewportExt.cx));
  double scale = std::abs(Vertical ? m.Transform.ScaleY : m.Transform.ScaleX);
  if (scale == 0.0) scale = 1.0;
  return Round(DeviceLength * we / ve / scale);
}

namespace {
// No device shows pixels this far out; clamping there keeps every width and height of a device
// rectangle, and what the painter derives from it, well inside 32 bits.
constexpr Integer DeviceReach = 1 << 24;
// Keeps a device coordinate within ±16,777,216 pixels.
Integer OnDevice(Integer V) { return std::clamp(V, -DeviceReach, DeviceReach); }
}  // namespace

// Both corners are mapped and then ordered, so a mirrored mapping still gives a normal rectangle.
// TRect's right and bottom are exclusive and QRect's are inclusive, hence the -1: logical (0, 0,
// 10, 10) under an identity mapping becomes (0, 0) to (9, 9).
QRect TGraphicsDC::DeviceRect(const TRect& R) const {
  const TPoint a = LPtoDP({R.Left, R.Top});
  const TPoint b = LPtoDP({R.Right, R.Bottom});
  return QRect(QPoint(OnDevice(std::min(a.X, b.X)), OnDevice(std::min(a.Y, b.Y))),
               QPoint(OnDevice(std::max(a.X, b.X)) - 1, OnDevice(std::max(a.Y, b.Y)) - 1));
}

QRegion TGraphicsDC::DeviceRegion(const QRegion& Logical) const {
  QRegion result;
  for (const QRect& r : Logical) {
    // Each rectangle's inclusive right and bottom become exclusive again before DeviceRect maps
    // it.
    result += DeviceRect({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  }
  return result;
}

QRect TGraphicsDC::DeviceBounds() const { return QRect(0, 0, Caps().HorzRes, Caps().VertRes); }

// Each of these first rebuilds the font if the cache no longer matches the selected one.
const QFont& TGraphicsDC::DeviceFont() const { return CurrentFont().Font; }
const QFontMetricsF& TGraphicsDC::DeviceFontMetrics() const { return *CurrentFont().Metrics; }
std::uint64_t TGraphicsDC::DeviceFontIdentity() const { return CurrentFont().Identity; }

// Joins the current font's number with the mapping. A new number is looked up only when none has
// been asked for since the font was built or when the mapping changed, so equal fonts and mappings
// get equal numbers across contexts for as long as the table keeps them.
std::uint64_t TGraphicsDC::MeasuringIdentity() const {
  const TFontCache& cache = CurrentFont();
  const TMappingState& m = Mapping();
  const TMeasuringKey key{cache.Identity, m.WindowExt.cx, m.WindowExt.cy, m.ViewportExt.cx, m.ViewportExt.cy,
                          m.Transform.ScaleX, m.Transform.ScaleY};
  if (cache.MeasuringIdentity == 0 || !(cache.Measuring == key)) {
    FFontCache->Measuring = key;
    FFontCache->MeasuringIdentity = MeasuringIdentities().Of(key);
  }
  return FFontCache->MeasuringIdentity;
}

// The pixel size is the absolute logical height mapped to the device, at most 2048, and a zero
// height stands for 12 pixels. The font is rebuilt only when the key no longer describes the
// selected font at that size, for example after a zoom or a new selection.
const TGraphicsDC::TFontCache& TGraphicsDC::CurrentFont() const {
  const LOGFONT& lf = FState.Font->Font;
  // Glyphs taller than any device shows only fill the glyph cache: a damaged metafile may ask for
  // any height, the most negative one included.
  const Integer height = lf.lfHeight == -MaxInt - 1 ? MaxInt : std::abs(lf.lfHeight);
  const Integer pixels = lf.lfHeight == 0 ? 12 : std::min(MaxFontPixels, LengthToDevice(height, true));
  if (FFontCache != nullptr && FFontCache->Key.Describes(lf, pixels)) return *FFontCache;
  if (FFontCache == nullptr) FFontCache = std::make_unique<TFontCache>();
  TFontCache& cache = *FFontCache;
  cache.Key = TDeviceFontKey::Of(lf, pixels);
  cache.Font = BuildDeviceFont(lf, pixels);
  cache.Metrics.emplace(cache.Font);
  cache.Identity = FontIdentities().Of(cache.Key);
  // The measuring number belonged to the old font; 0 makes MeasuringIdentity look it up again.
  cache.MeasuringIdentity = 0;
  return cache;
}

// A single polyline goes to DrawPolyPolyline as a group of one.
bool TGraphicsDC::DrawPolyline(const TPoint* Points, int Count) {
  const LongWord count = static_cast<LongWord>(Count);
  return DrawPolyPolyline(Points, &count, 1);
}

// Here reading a pixel answers CLR_INVALID and the block transfers answer false.
COLORREF TGraphicsDC::GetPixelAt(TPoint) { return CLR_INVALID; }
bool TGraphicsDC::PatternBlt(const TRect&, LongWord) { return false; }
bool TGraphicsDC::Blt(const TRect&, TGraphicsDC&, const TRect&, LongWord) { return false; }
bool TGraphicsDC::KeyedBlt(const TRect&, TGraphicsDC&, const TRect&, COLORREF) { return false; }

// Only contexts that report CanDraw are treated as TGraphicsDC; null and other contexts give null,
// which every function below turns into failure.
TGraphicsDC* GraphicsDC(HDC DC) { return DC != nullptr && DC->CanDraw() ? static_cast<TGraphicsDC*>(DC) : nullptr; }

// ---- Selection and state -----------------------------------------------------------------

HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object) {
  TGraphicsDC* dc = GraphicsDC(DC);
  // Objects already marked deleted cannot be selected.
  if (dc == nullptr || Object == nullptr || Object->DeletePending) return nullptr;
  if (Object->Kind == TGdiObject::TKind::Region) {
    const int kind = SelectClipRgn(DC, Object);
    // A region is set as the clip rather than held by the context, and its kind is answered in
    // place of a previous handle.
    return kind == RGN_ERROR ? nullptr : reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(kind));
  }
  return dc->Select(Object);
}

// Answers the object in the current state without counting it.
HGDIOBJ GetCurrentObject(HDC DC, int Kind) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr) return nullptr;
  switch (Kind) {
    case OBJ_PEN: return dc->State().Pen;
    case OBJ_BRUSH: return dc->State().Brush;
    case OBJ_FONT: return dc->State().Font;
    default: return nullptr;
  }
}

namespace {
template <typename T, typename F>
T Exchange(HDC DC, T fallback, F&& field, T value) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr) return fallback;
  T& slot = field(dc->State());
  const T old = slot;
  slot = value;
  return old;
}
template <typename T, typename F>
T Query(HDC DC, T fallback, F&& field) {
  TGraphicsDC* dc = GraphicsDC(DC);
  return dc == nullptr ? fallback : field(dc->State());
}
}  // namespace

int SetROP2(HDC DC, int Mode) {
  // Modes outside R2_BLACK to R2_WHITE give 0 and leave the state as it was.
  if (Mode < R2_BLACK || Mode > R2_WHITE) return 0;
  return Exchange<int>(DC, 0, [](auto& s) -> int& { return s.Rop2; }, Mode);
}
int SetMinPenWidth(HDC DC, int Pixels) {
  // Negative widths are stored as 0.
  return Exchange<int>(DC, 0, [](auto& s) -> int& { return s.MinPenWidth; }, std::max(Pixels, 0));
}
int GetROP2(HDC DC) { return Query<int>(DC, 0, [](auto& s) { return s.Rop2; }); }
COLORREF SetTextColor(HDC DC, COLORREF Color) {
  // Only the low 24 bits are stored, so the bits above the colour bytes never reach drawing:
  // 0x01123456 is kept as 0x123456.
  return Exchange<COLORREF>(DC, CLR_INVALID, [](auto& s) -> COLORREF& { return s.TextColor; }, Color & 0xFFFFFF);
}
COLORREF GetTextColor(HDC DC) { return Query<COLORREF>(DC, CLR_INVALID, [](auto& s) { return s.TextColor; }); }
COLORREF SetBkColor(HDC DC, COLORREF Color) {
  return Exchange<COLORREF>(DC, CLR_INVALID, [](auto& s) -> COLORREF& { return s.BkColor; }, Color & 0xFFFFFF);
}
COLORREF GetBkColor(HDC DC) { return Query<COLORREF>(DC, CLR_INVALID, [](auto& s) { return s.BkColor; }); }
int SetBkMode(HDC DC, int Mode) {
  // Only TRANSPARENT and OPAQUE are accepted; anything else gives 0 and changes nothing.
  if (Mode != TRANSPARENT && Mode != OPAQUE) return 0;
  return Exchange<int>(DC, 0, [](auto& s) -> int& { return s.BkMode; }, Mode);
}
int GetBkMode(HDC DC) { return Query<int>(DC, 0, [](auto& s) { return s.BkMode; }); }
int SetPolyFillMode(HDC DC, int Mode) {
  // Only ALTERNATE and WINDING are accepted.
  if (Mode != ALTERNATE && Mode != WINDING) return 0;
  return Exchange<int>(DC, 0, [](auto& s) -> int& { return s.PolyFillMode; }, Mode);
}
int GetPolyFillMode(HDC DC) { return Query<int>(DC, 0, [](auto& s) { return s.PolyFillMode; }); }
unsigned SetTextAlign(HDC DC, unsigned Align) {
  // Alignment flags are stored as given, without checks.
  return Exchange<unsigned>(DC, 0, [](auto& s) -> unsigned& { return s.TextAlign; }, Align);
}
unsigned GetTextAlign(HDC DC) { return Query<unsigned>(DC, 0, [](auto& s) { return s.TextAlign; }); }

// ---- Primitives --------------------------------------------------------------------------

bool MoveToEx(HDC DC, Integer X, Integer Y, TPoint* Old) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr) return false;
  // The old position is reported before it is overwritten; nothing is drawn.
  if (Old) *Old = dc->State().Position;
  dc->State().Position = {X, Y};
  return true;
}

bool LineTo(HDC DC, Integer X, Integer Y) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr) return false;
  const bool ok = dc->DrawLineTo({X, Y});
  // The position moves to the end point even when drawing fails.
  dc->State().Position = {X, Y};
  return ok;
}

bool GetCurrentPositionEx(HDC DC, TPoint* P) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || P == nullptr) return false;
  *P = dc->State().Position;
  return true;
}

bool Polyline(HDC DC, const TPoint* Points, int Count) {
  TGraphicsDC* dc = GraphicsDC(DC);
  // A polyline needs at least two points; with fewer, the call fails without drawing.
  if (dc == nullptr || Points == nullptr || Count < 2) return false;
  return dc->DrawPolyline(Points, Count);
}

bool PolyPolyline(HDC DC, const TPoint* Points, const LongWord* Counts, int Polylines) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || Points == nullptr || Counts == nullptr || Polylines <= 0) return false;
  // Every group needs two points; one short group fails the whole call before anything is drawn.
  for (int i = 0; i < Polylines; ++i)
    if (Counts[i] < 2) return false;
  return dc->DrawPolyPolyline(Points, Counts, Polylines);
}

bool Polygon(HDC DC, const TPoint* Points, int Count) {
  TGraphicsDC* dc = GraphicsDC(DC);
  // Two points are enough here, whereas PolygonRegion needs three before it has any area.
  if (dc == nullptr || Points == nullptr || Count < 2) return false;
  const Integer count = Count;
  return dc->DrawPolyPolygon(Points, &count, 1);
}

bool PolyPolygon(HDC DC, const TPoint* Points, const Integer* Counts, int Polygons) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || Points == nullptr || Counts == nullptr || Polygons <= 0) return false;
  for (int i = 0; i < Polygons; ++i)
    if (Counts[i] < 2) return false;
  return dc->DrawPolyPolygon(Points, Counts, Polygons);
}

bool Rectangle(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom) {
  TGraphicsDC* dc = GraphicsDC(DC);
  return dc != nullptr && dc->DrawRectangle({Left, Top, Right, Bottom});
}

bool Ellipse(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom) {
  TGraphicsDC* dc = GraphicsDC(DC);
  return dc != nullptr && dc->DrawEllipse({Left, Top, Right, Bottom});
}

bool RoundRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom, Integer Width,
               Integer Height) {
  TGraphicsDC* dc = GraphicsDC(DC);
  return dc != nullptr && dc->DrawRoundRect({Left, Top, Right, Bottom}, Width, Height);
}

bool Arc(HDC DC, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3,
         Integer X4, Integer Y4) {
  TGraphicsDC* dc = GraphicsDC(DC);
  return dc != nullptr && dc->DrawArc(TGraphicsDC::TArcKind::Arc, {X1, Y1, X2, Y2}, {X3, Y3}, {X4, Y4});
}

bool Chord(HDC DC, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3,
           Integer X4, Integer Y4) {
  TGraphicsDC* dc = GraphicsDC(DC);
  return dc != nullptr && dc->DrawArc(TGraphicsDC::TArcKind::Chord, {X1, Y1, X2, Y2}, {X3, Y3}, {X4, Y4});
}

bool Pie(HDC DC, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3,
         Integer X4, Integer Y4) {
  TGraphicsDC* dc = GraphicsDC(DC);
  return dc != nullptr && dc->DrawArc(TGraphicsDC::TArcKind::Pie, {X1, Y1, X2, Y2}, {X3, Y3}, {X4, Y4});
}

bool FillRect(HDC DC, const TRect& R, HBRUSH Brush) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || !IsKind(Brush, TGdiObject::TKind::Brush)) return false;
  // An empty or reversed rectangle fills nothing and still counts as success. Right and bottom are
  // excluded: (0, 0, 10, 5) fills 10 by 5 units.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return true;
  return dc->FillRegion(QRegion(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top), Brush);
}

bool FrameRect(HDC DC, const TRect& R, HBRUSH Brush) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || !IsKind(Brush, TGdiObject::TKind::Brush)) return false;
  if (R.Right <= R.Left || R.Bottom <= R.Top) return true;
  // One logical unit wide, like the platform's frame: the rectangle less its inside.
  const QRegion outer(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  // For a 5 by 3 rectangle the inside is 3 by 1, one unit in; for sizes of 2 or less the inside is
  // empty and the frame is the whole rectangle.
  const QRegion inner(R.Left + 1, R.Top + 1, std::max(0, R.Right - R.Left - 2),
                      std::max(0, R.Bottom - R.Top - 2));
  return dc->FillRegion(outer.subtracted(inner), Brush);
}

bool InvertRect(HDC DC, const TRect& R) {
  TGraphicsDC* dc = GraphicsDC(DC);
  // The inversion goes through PatternBlt, which in this class answers false.
  return dc != nullptr && dc->PatternBlt(R, DSTINVERT);
}

bool PatBlt(HDC DC, Integer X, Integer Y, Integer Width, Integer Height, LongWord Rop) {
  TGraphicsDC* dc = GraphicsDC(DC);
  return dc != nullptr && dc->PatternBlt({X, Y, X + Width, Y + Height}, Rop);
}

COLORREF SetPixel(HDC DC, Integer X, Integer Y, COLORREF Color) {
  TGraphicsDC* dc = GraphicsDC(DC);
  // Answers the colour set, as its low 24 bits, or CLR_INVALID when there is no drawing context or
  // SetPixelAt fails.
  if (dc == nullptr || !dc->SetPixelAt({X, Y}, Color & 0xFFFFFF)) return CLR_INVALID;
  return Color & 0xFFFFFF;
}

COLORREF GetPixel(HDC DC, Integer X, Integer Y) {
  TGraphicsDC* dc = GraphicsDC(DC);
  return dc == nullptr ? CLR_INVALID : dc->GetPixelAt({X, Y});
}

// ---- Regions -----------------------------------------------------------------------------

namespace {
HRGN NewRegion(QRegion region) {
  HGDIOBJ r = NewObject(TGdiObject::TKind::Region);
  r->Region = std::move(region);
  return r;
}
// Orders the corners and turns the exclusive right and bottom into QRect's inclusive edges, so
// equal sides give an empty QRect. Example: (10, 0, 0, 5) gives x from 0 to 9 and y from 0 to 4.
QRect NormalRect(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  return QRect(QPoint(std::min(Left, Right), std::min(Top, Bottom)),
               QPoint(std::max(Left, Right) - 1, std::max(Top, Bottom) - 1));
}
bool IsRegion(HGDIOBJ o) { return IsKind(o, TGdiObject::TKind::Region); }
}  // namespace

HRGN CreateRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  return NewRegion(QRegion(NormalRect(Left, Top, Right, Bottom)));
}
HRGN CreateRectRgnIndirect(const TRect& R) { return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom); }

HRGN CreateEllipticRgn(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  const QRect r = NormalRect(Left, Top, Right, Bottom);
  // A degenerate rectangle gives an empty region rather than an ellipse of no size.
  return NewRegion(r.isEmpty() ? QRegion() : QRegion(r, QRegion::Ellipse));
}
HRGN CreateEllipticRgnIndirect(const TRect& R) {
  return CreateEllipticRgn(R.Left, R.Top, R.Right, R.Bottom);
}

HRGN CreateRoundRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom, Integer Width,
                        Integer Height) {
  const QRect r = NormalRect(Left, Top, Right, Bottom);
  if (r.isEmpty()) return NewRegion({});
  const QPolygon outline = RoundRectOutline(QRect(r.left(), r.top(), r.width(), r.height()), Width, Height);
  std::vector<TPoint> points;
  for (const QPoint& p : outline) points.push_back({p.x(), p.y()});
  // The outline's pixels are found as for any polygon, sampled at their centres.
  return NewRegion(PolygonRegion(points.data(), static_cast<int>(points.size()), WINDING));
}

HRGN CreatePolygonRgn(const TPoint* Points, int Count, int FillMode) {
  return NewRegion(PolygonRegion(Points, Count, FillMode));
}

// Src2 is needed for every mode except RGN_COPY. Dest may be one of the sources, since each result
// is built before it is assigned. Answers the kind of the new Dest region.
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
  if (!IsRegion(Dest) || !IsRegion(Src1)) return RGN_ERROR;
  if (Mode != RGN_COPY && !IsRegion(Src2)) return RGN_ERROR;
  switch (Mode) {
    case RGN_AND: Dest->Region = Src1->Region.intersected(Src2->Region); break;
    case RGN_OR: Dest->Region = Src1->Region.united(Src2->Region); break;
    case RGN_XOR: Dest->Region = Src1->Region.xored(Src2->Region); break;
    case RGN_DIFF: Dest->Region = Src1->Region.subtracted(Src2->Region); break;
    case RGN_COPY: Dest->Region = Src1->Region; break;
    default: return RGN_ERROR;
  }
  return RegionKind(Dest->Region);
}

int OffsetRgn(HRGN Region, Integer DX, Integer DY) {
  if (!IsRegion(Region)) return RGN_ERROR;
  // Moves the region in place; a move never changes its kind.
  Region->Region.translate(DX, DY);
  return RegionKind(Region->Region);
}

bool PtInRegion(HRGN Region, Integer X, Integer Y) {
  return IsRegion(Region) && Region->Region.contains(QPoint(X, Y));
}

bool RectInRegion(HRGN Region, const TRect& R) {
  if (!IsRegion(Region)) return false;
  const QRect r = NormalRect(R.Left, R.Top, R.Right, R.Bottom);
  // A degenerate rectangle never intersects anything.
  return !r.isEmpty() && Region->Region.intersects(r);
}

int GetRgnBox(HRGN Region, TRect* R) {
  if (!IsRegion(Region) || R == nullptr) return RGN_ERROR;
  const QRect b = Region->Region.boundingRect();
  *R = b.isEmpty() ? TRect{} : TRect{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return RegionKind(Region->Region);
}

// Two handles are equal when their QRegions compare equal, whatever rectangles built them.
bool EqualRgn(HRGN A, HRGN B) { return IsRegion(A) && IsRegion(B) && A->Region == B->Region; }

bool FillRgn(HDC DC, HRGN Region, HBRUSH Brush) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || !IsRegion(Region) || !IsKind(Brush, TGdiObject::TKind::Brush)) return false;
  return dc->FillRegion(Region->Region, Brush);
}

bool PaintRgn(HDC DC, HRGN Region) {
  TGraphicsDC* dc = GraphicsDC(DC);
  // Fills with the brush currently selected into the context.
  return dc != nullptr && FillRgn(DC, Region, dc->State().Brush);
}

bool FrameRgn(HDC DC, HRGN Region, HBRUSH Brush, Integer Width, Integer Height) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || !IsRegion(Region) || !IsKind(Brush, TGdiObject::TKind::Brush)) return false;
  // Zero or negative frame sizes fail.
  if (Width <= 0 || Height <= 0) return false;
  // The border is what the region loses when it shrinks by the frame size on every side.
  const QRegion& r = Region->Region;
  QRegion inner = r;
  // A pixel stays inner only if the region also holds every pixel up to Width away horizontally
  // and Height away vertically. Example: a 10 by 10 square with Width 2 and Height 1 keeps an
  // inner 6 by 8 block, so the frame is 2 wide at the sides and 1 at top and bottom.
  for (int d = 1; d <= Width; ++d) inner &= r.translated(d, 0) & r.translated(-d, 0);
  for (int d = 1; d <= Height; ++d) inner &= r.translated(0, d) & r.translated(0, -d);
  return dc->FillRegion(r.subtracted(inner), Brush);
}

int SelectClipRgn(HDC DC, HRGN Region) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr) return RGN_ERROR;
  // A null region removes the clip and reports SIMPLEREGION.
  if (Region == nullptr) {
    dc->State().Clip.reset();
    return SIMPLEREGION;
  }
  if (!IsRegion(Region)) return RGN_ERROR;
  // The region's pixels are copied in as the clip, in device pixels, so later changes to the
  // handle do not reach the clip.
  dc->State().Clip = Region->Region;
  return RegionKind(Region->Region);
}

// Answers -1 on error, 0 when there is no clip (Region unchanged), and 1 after copying the clip
// into Region.
int GetClipRgn(HDC DC, HRGN Region) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || !IsRegion(Region)) return -1;
  if (!dc->State().Clip) return 0;
  Region->Region = *dc->State().Clip;
  return 1;
}

int GetClipBox(HDC DC, TRect* R) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr || R == nullptr) return RGN_ERROR;
  // The visible area is the clip within the device bounds, or the bounds alone when no clip is
  // set; its bounding box is mapped back to logical units.
  const QRegion visible = dc->State().Clip ? dc->State().Clip->intersected(dc->DeviceBounds())
                                           : QRegion(dc->DeviceBounds());
  const QRect b = visible.boundingRect();
  if (b.isEmpty()) {
    *R = {};
    return NULLREGION;
  }
  const TPoint a = dc->DPtoLP({b.left(), b.top()});
  const TPoint c = dc->DPtoLP({b.right() + 1, b.bottom() + 1});
  *R = {std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y)};
  // Rounding the corners to logical units can cut off the outermost device pixels; a side that
  // no longer reaches its pixel grows until drawing to the box's edges covers the whole clip.
  for (int step = 0; step < 4; ++step) {
    TPoint p = dc->LPtoDP({R->Left, R->Top});
    TPoint q = dc->LPtoDP({R->Right, R->Bottom});
    const QRect covered = QRect(QPoint(std::min(p.X, q.X), std::min(p.Y, q.Y)),
                                QPoint(std::max(p.X, q.X) - 1, std::max(p.Y, q.Y) - 1));
    if (covered.contains(b)) break;
    // On a mirrored axis the logical side that reaches the device's left or top is Right or
    // Bottom, so the other side grows, in the other direction.
    const bool xMirrored = (dc->LPtoDP({1, 0}).X < dc->LPtoDP({0, 0}).X);
    const bool yMirrored = (dc->LPtoDP({0, 1}).Y < dc->LPtoDP({0, 0}).Y);
    // A box showing the end of the logical range cannot grow past it.
    auto grow = [](Integer& Side, Integer By) { Side = SaturatedAdd(Side, By); };
    if (covered.left() > b.left()) grow(xMirrored ? R->Right : R->Left, xMirrored ? 1 : -1);
    if (covered.right() < b.right()) grow(xMirrored ? R->Left : R->Right, xMirrored ? -1 : 1);
    if (covered.top() > b.top()) grow(yMirrored ? R->Bottom : R->Top, yMirrored ? 1 : -1);
    if (covered.bottom() < b.bottom()) grow(yMirrored ? R->Top : R->Bottom, yMirrored ? -1 : 1);
  }
  // Answers the kind of the visible area, not of the rectangle written to R.
  return RegionKind(visible);
}

int IntersectClipRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr) return RGN_ERROR;
  // The rectangle is in logical units and is mapped to device pixels before it meets the clip;
  // with no clip yet, it becomes the clip.
  const QRegion r(dc->DeviceRect({Left, Top, Right, Bottom}));
  auto& clip = dc->State().Clip;
  clip = clip ? clip->intersected(r) : r;
  return RegionKind(*clip);
}

int ExcludeClipRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom) {
  TGraphicsDC* dc = GraphicsDC(DC);
  if (dc == nullptr) return RGN_ERROR;
  const QRegion r(dc->DeviceRect({Left, Top, Right, Bottom}));
  auto& clip = dc->State().Clip;
  // With no clip yet, the rectangle is taken out of the whole device area.
  clip = (clip ? *clip : QRegion(dc->DeviceBounds())).subtracted(r);
  return RegionKind(*clip);
}

// ---- Block transfers ---------------------------------------------------------------------

bool BitBlt(HDC Dest, Integer X, Integer Y, Integer Width, Integer Height, HDC Src, Integer XSrc,
            Integer YSrc, LongWord Rop) {
  // A block transfer is a StretchBlt whose source has the same size as its destination.
  return StretchBlt(Dest, X, Y, Width, Height, Src, XSrc, YSrc, Width, Height, Rop);
}

bool StretchBlt(HDC Dest, Integer X, Integer Y, Integer Width, Integer Height, HDC Src,
                Integer XSrc, Integer YSrc, Integer WidthSrc, Integer HeightSrc, LongWord Rop) {
  TGraphicsDC* dest = GraphicsDC(Dest);
  if (dest == nullptr) return false;
  // A corner near the end of the range plus a size stops at the end rather than wrapping.
  const TRect to{X, Y, SaturatedAdd(X, Width), SaturatedAdd(Y, Height)};
  // These raster operations use no source, so they go ahead whatever Src is, null included.
  if (Rop == BLACKNESS || Rop == WHITENESS || Rop == DSTINVERT || Rop == PATCOPY) return dest->PatternBlt(to, Rop);
  TGraphicsDC* src = GraphicsDC(Src);
  if (src == nullptr) return false;
  return dest->Blt(to, *src, {XSrc, YSrc, SaturatedAdd(XSrc, WidthSrc), SaturatedAdd(YSrc, HeightSrc)}, Rop);
}

bool TransparentBlt(HDC Dest, Integer X, Integer Y, Integer Width, Integer Height, HDC Src, Integer XSrc,
                    Integer YSrc, Integer WidthSrc, Integer HeightSrc, COLORREF Transparent) {
  TGraphicsDC* dest = GraphicsDC(Dest);
  TGraphicsDC* src = GraphicsDC(Src);
  // Both contexts must be drawing contexts, or nothing happens.
  if (dest == nullptr || src == nullptr) return false;
  return dest->KeyedBlt({X, Y, SaturatedAdd(X, Width), SaturatedAdd(Y, Height)}, *src,
                        {XSrc, YSrc, SaturatedAdd(XSrc, WidthSrc), SaturatedAdd(YSrc, HeightSrc)}, Transparent);
}

HDC CreateCompatibleDC(HDC DC) {
  // Makes a context on a white 1 by 1 image that the context owns. When DC is given, its
  // capabilities are copied, but the resolution stays 1 by 1 to match the image.
  auto* dc = new TPaintDC(static_cast<QImage*>(nullptr), TDeviceCaps::ForPixels(1, 1, 96));
  QImage image(1, 1, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (DC != nullptr) {
    TDeviceCaps caps = DC->Caps();
    caps.HorzRes = caps.VertRes = 1;
    dc->SetCaps(caps);
  }
  dc->SetOwnedImage(std::move(image));
  return dc;
}

bool DeleteDC(HDC DC) {
  // Null gives false; any other context is deleted.
  if (DC == nullptr) return false;
  delete DC;
  return true;
}

HDC CreateImageDC(QImage* Image) { return CreateImageDC(Image, ImageCaps(*Image)); }
HDC CreateImageDC(QImage* Image, const TDeviceCaps& Caps) { return new TPaintDC(Image, Caps); }
HDC CreatePainterDC(QPainter* Painter, const TDeviceCaps& Caps) { return new TPaintDC(Painter, Caps); }

namespace {
// Paints through a painter of its own that stays active for the context's lifetime, which paged
// devices need: ending the painter of a PDF writer ends the document.
class TDevicePainterDC : public TPaintDC {
public:
  // Base classes are built before members, so TPaintDC receives FOwnPainter's address before the
  // painter is opened on Device.
  TDevicePainterDC(QPaintDevice* Device, const TDeviceCaps& Caps) : TPaintDC(&FOwnPainter, Caps), FOwnPainter(Device) {}

private:
  QPainter FOwnPainter;
};
}  // namespace

// The painter ends when the context is deleted, so the device must outlive the context.
HDC CreatePaintDeviceDC(QPaintDevice* Device, const TDeviceCaps& Caps) { return new TDevicePainterDC(Device, Caps); }

// Images are described at their pixel size and 96 dots per inch.
TDeviceCaps ImageCaps(const QImage& Image) {
  return TDeviceCaps::ForPixels(Image.width(), Image.height(), 96);
}

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration for the life of the process, as the font database that uses
// it does; leak checks in sanitizer builds are about our own allocations.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif
