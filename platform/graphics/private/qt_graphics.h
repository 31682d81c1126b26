#pragma once

// The native side of the graphics layer, for the platform's own .cpp files only (it includes Qt).
//
// What other platform code may use:
// - CreateImageDC(QImage*): a device context that draws straight onto an image the caller owns,
//   such as a window's backing image. The image must outlive the context; free the context with
//   DeleteDC (or delete). Its device caps are the image's size at the screen resolution unless
//   given.
// - CreatePainterDC(QPainter*, caps): a device context that draws through a painter the caller
//   has begun on any paint device, a printer or PDF page included. The context sets the
//   painter's state as it needs it and keeps it between calls; a caller that changes the painter
//   in between (or starts a new page) calls EndPainting on the context so that everything is
//   applied again.
// - CreatePaintDeviceDC(QPaintDevice*, caps): the same with a painter the context begins on the
//   device itself and ends when it is deleted (a QPdfWriter or QPrinter page, an off-screen
//   pixmap).
// - BitmapImage(TBitmap&): the bitmap's own image (Format_RGB32), for blitting it to a window.
// - ToQColor / ToColorRef: colour conversion.
// Everything else here is the machinery behind the public calls of gdi.h.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/streams.h"
#include "platform/graphics/gdi.h"

class TBitmap;

struct TGdiObject {
  enum class TKind { Pen = OBJ_PEN, Brush = OBJ_BRUSH, Font = OBJ_FONT, Region = OBJ_REGION };
  explicit TGdiObject(TKind kind) : Kind(kind) {}
  TKind Kind;
  bool Stock = false;
  bool DeletePending = false;
  int SelectCount = 0;  // contexts and saved states that hold it
  LOGPEN Pen;
  LOGBRUSH Brush;
  LOGFONT Font;
  QRegion Region;
};

QColor ToQColor(COLORREF Color);
COLORREF ToColorRef(QRgb Color);
// The face a font name resolves to on this system (Arial → Liberation Sans and so on).
QString ResolveFaceName(const std::string& Name);

// A device context with drawing state. Descendants either paint (TPaintDC) or record a metafile;
// the public calls of gdi.h land in the virtual operations below, in logical coordinates.
class TGraphicsDC : public TDeviceContext {
public:
  explicit TGraphicsDC(const TDeviceCaps& Caps);
  ~TGraphicsDC() override;

  int SaveDC() override;
  bool RestoreDC(int SavedDC) override;

  struct TState {
    HGDIOBJ Pen = nullptr;
    HGDIOBJ Brush = nullptr;
    HGDIOBJ Font = nullptr;
    int Rop2 = R2_COPYPEN;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0xFFFFFF;
    int BkMode = OPAQUE;
    int PolyFillMode = ALTERNATE;
    unsigned TextAlign = TA_LEFT | TA_TOP;
    int MinPenWidth = 0;  // device pixels; 0 leaves pens as they are
    TPoint Position;
    std::optional<QRegion> Clip;  // device pixels
  };
  TState& State() { return FState; }
  const TState& State() const { return FState; }
  HGDIOBJ Select(HGDIOBJ Object);

  // Lengths between logical units and device pixels (signs dropped).
  Integer LengthToDevice(Integer Length, bool Vertical) const { return LengthLPtoDP(Length, Vertical); }
  Integer LengthToLogical(double DeviceLength, bool Vertical) const;
  // A logical rectangle in device pixels, normalised.
  QRect DeviceRect(const TRect& R) const;
  QRegion DeviceRegion(const QRegion& Logical) const;
  // The selected font at the size the mapping gives it, and its metrics. They are built again
  // only when the font's description or its size on the device changes, not on every call.
  const QFont& DeviceFont() const;
  const QFontMetricsF& DeviceFontMetrics() const;
  // Names the device font among every font the process has built: equal numbers measure alike.
  std::uint64_t DeviceFontIdentity() const;
  // Equal while text measures alike here in logical units: the same device font and the same
  // lengths from logical units to pixels and back.
  std::uint64_t MeasuringIdentity() const;
  // The whole device in device pixels.
  virtual QRect DeviceBounds() const;

  virtual bool DrawPolyline(const TPoint* Points, int Count);
  virtual bool DrawPolyPolyline(const TPoint* Points, const LongWord* Counts, int Lines) = 0;
  virtual bool DrawPolyPolygon(const TPoint* Points, const Integer* Counts, int Polygons) = 0;
  virtual bool DrawLineTo(TPoint To) = 0;
  virtual bool DrawRectangle(const TRect& R) = 0;
  virtual bool DrawEllipse(const TRect& R) = 0;
  virtual bool DrawRoundRect(const TRect& R, Integer Width, Integer Height) = 0;
  enum class TArcKind { Arc, Chord, Pie };
  virtual bool DrawArc(TArcKind Kind, const TRect& Box, TPoint Start, TPoint End) = 0;
  virtual bool FillRegion(const QRegion& Logical, HBRUSH Brush) = 0;
  virtual bool DrawTextOut(TPoint P, unsigned Options, const TRect* R, std::string_view Text) = 0;
  virtual bool SetPixelAt(TPoint P, COLORREF Color) = 0;
  virtual COLORREF GetPixelAt(TPoint P);
  virtual bool PatternBlt(const TRect& R, LongWord Rop);
  virtual bool Blt(const TRect& Dest, TGraphicsDC& Src, const TRect& SrcRect, LongWord Rop);
  // Copies Src without its pixels of the colour Transparent.
  virtual bool KeyedBlt(const TRect& Dest, TGraphicsDC& Src, const TRect& SrcRect, COLORREF Transparent);
  // The image the context draws into, nil when it draws elsewhere.
  virtual QImage* TargetImage() { return nullptr; }

private:
  void Retain(const TState& S);
  void Release(const TState& S);

  TState FState;
  std::vector<TState> FSaved;
  struct TFontCache;
  const TFontCache& CurrentFont() const;
  mutable std::unique_ptr<TFontCache> FFontCache;
};

// A context that paints with QPainter, either on an image or through a caller's painter.
//
// One painter serves every call: on an image it is begun by the first drawing call and stays
// open until EndPainting (or the context goes); only the state that changed since the previous
// call (clip, raster mode, background) is applied again, and the device pen, brush and font are
// kept while their description does not change. The raster engine writes straight into the image,
// so its pixels can be read at any time; anything else that writes to the image, replaces it or
// begins another painter on it must end the painting first (EndImagePainting). A second context
// on the same image does that by itself when it starts to draw.
// What the drawing calls of the contexts on a window's pixels changed since the window last
// showed them: a rectangle, or everything when a call could not tell.
struct TDamage {
  QRect Rect;
  bool All = false;
  void Add(const QRect& R) { Rect |= R; }
};

class TPaintDC : public TGraphicsDC {
public:
  TPaintDC(QImage* Image, const TDeviceCaps& Caps);
  TPaintDC(QPainter* Painter, const TDeviceCaps& Caps);
  ~TPaintDC() override;

  QRect DeviceBounds() const override;
  QImage* TargetImage() override { return FImage; }
  // A context that owns its image (CreateCompatibleDC, bitmaps) may swap it for another size.
  void SetOwnedImage(QImage Image);
  // Ends the painter on the image (a caller's painter stays active, its state is applied again
  // before the next call). The next drawing call begins a new one.
  void EndPainting();
  // Where the context reports the device pixels each drawing call may have changed.
  void SetDamage(std::shared_ptr<TDamage> Damage) { FDamage = std::move(Damage); }

  bool DrawPolyPolyline(const TPoint* Points, const LongWord* Counts, int Lines) override;
  bool DrawPolyPolygon(const TPoint* Points, const Integer* Counts, int Polygons) override;
  bool DrawLineTo(TPoint To) override;
  bool DrawRectangle(const TRect& R) override;
  bool DrawEllipse(const TRect& R) override;
  bool DrawRoundRect(const TRect& R, Integer Width, Integer Height) override;
  bool DrawArc(TArcKind Kind, const TRect& Box, TPoint Start, TPoint End) override;
  bool FillRegion(const QRegion& Logical, HBRUSH Brush) override;
  bool DrawTextOut(TPoint P, unsigned Options, const TRect* R, std::string_view Text) override;
  bool SetPixelAt(TPoint P, COLORREF Color) override;
  COLORREF GetPixelAt(TPoint P) override;
  bool PatternBlt(const TRect& R, LongWord Rop) override;
  bool Blt(const TRect& Dest, TGraphicsDC& Src, const TRect& SrcRect, LongWord Rop) override;
  bool KeyedBlt(const TRect& Dest, TGraphicsDC& Src, const TRect& SrcRect, COLORREF Transparent) override;

private:
  QImage VisiblePart(const QImage& Source, const QRect& From, QRect& To) const;
  bool PlotThinLines(const TPoint* Points, const LongWord* Counts, int Lines);
  class TCall;
  // What the painter was last given, so that a call changes only what differs.
  struct TApplied {
    bool Valid = false;
    bool ClipValid = false;
    std::optional<QRegion> Clip;
    QPainter::CompositionMode Mode = QPainter::CompositionMode_SourceOver;
    COLORREF BkColor = 0;
    int BkMode = 0;
  };
  QPainter* OpenPainter();
  void SetMode(QPainter* P, QPainter::CompositionMode Mode);
  QPointF DevicePoint(TPoint P) const;
  const QPen& DevicePen();
  const QBrush& DeviceBrush(HGDIOBJ Brush);
  bool PenVisible() const;
  void StrokeAndFill(TCall& Call, const QPainterPath& Outline, const QPainterPath& Fill);
  // Writes a plain ellipse of device box Device straight into the image when that gives the
  // path's pixels; false when the path must draw it.
  bool StampEllipse(TCall& Call, const QRect& Device);
  // Strokes a short plain polyline from its points when that gives the path's pixels; false when
  // the path must draw it.
  bool PlainPolyline(TCall& Call, const TPoint* Points, LongWord Count);

  // Reports Device (grown by the pen's reach), or everything when nothing is known.
  void Damaged(const std::optional<QRect>& Device);

  QImage* FImage = nullptr;
  std::shared_ptr<TDamage> FDamage;
  QPainter* FCallerPainter = nullptr;
  std::optional<QPainter> FOwnPainter;
  std::optional<QImage> FOwnedImage;
  TApplied FApplied;
  // The device tools of the last description seen.
  LOGPEN FPenKey;
  Integer FPenKeyWidth = -1;
  QPen FPen;
  QBrush FPenFill;  // the pen's colour, for outlines drawn as block fills
  LOGBRUSH FBrushKey{~0u, 0, 0};
  QBrush FBrush;
};

// Plain ellipses are written from pixels worked out once per size and pen, and short thin lines
// go to the painter as points. Off, both are drawn as paths: the plain way, whose pixels must be
// the same.
void SetDirectShapes(bool On);

// Ends the painting of whichever context keeps a painter open on Image; nothing when none does.
void EndImagePainting(const QImage* Image);

// Caps of a screen-like device for an image: its size at 96 dots per inch.
TDeviceCaps ImageCaps(const QImage& Image);
HDC CreateImageDC(QImage* Image);
HDC CreateImageDC(QImage* Image, const TDeviceCaps& Caps);
HDC CreatePainterDC(QPainter* Painter, const TDeviceCaps& Caps);
HDC CreatePaintDeviceDC(QPaintDevice* Device, const TDeviceCaps& Caps);
TGraphicsDC* GraphicsDC(HDC DC);
QImage& BitmapImage(TBitmap& Bitmap);
const QImage& BitmapImage(const TBitmap& Bitmap);
// Makes sure a QGuiApplication exists before fonts are used (tests and tools without windows).
void EnsureGuiApplication();

// Helpers the picture classes share.
// The rest of Stream as bytes; EInvalidGraphic when empty or larger than Limit.
QByteArray ReadRest(TStream& Stream, Int64 Limit);
void DrawImageStretched(HDC Dest, const TRect& R, const QImage& Image, LongWord Rop);
// Mask: white where the image is transparent, black where it is opaque.
void DrawImageMasked(HDC Dest, const TRect& R, const QImage& Image, const QImage& Mask);
QImage MaskOf(const QImage& Image, COLORREF Transparent);
// Draws Image without its pixels of the colour Transparent (the mask technique).
void DrawImageKeyed(HDC Dest, const TRect& R, const QImage& Image, COLORREF Transparent);
