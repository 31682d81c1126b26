/*
 * Draws a point object's picture turned by its angle. Draw and DrawObject hand metafiles, and
 * objects without a picture, to the base point object. For raster pictures DrawObject clips to the
 * object's region, undoes the mirrored mapping and calls DrawRaster. DrawRaster draws
 * FRotatedBitmap at FRotatedOrigin, and first calls BuildCache when the object is turned and has
 * no cache. The cache lives until EndMove ends a drag of the rotation handle, so the first paint
 * at a new angle rebuilds it. The outline is drawn over the picture after the saved DC state comes
 * back.
 */
#include "objects/rotated_pic.h"

#include <cmath>

#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "geometry/shared_types.h"
#include "objects/generators.h"
#include "platform/graphics/canvas.h"
#include "platform/core/system.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/pictures.h"
#include "objects/object_host.h"
#include "platform/ui/cursors.h"

PW_OBJECT_CLASS_IMPL(TRotatedPic, TPointObj)

TRotatedPic::TRotatedPic(TCreatorHost* ACreator) : TPointObj(ACreator) {}

TRotatedPic::~TRotatedPic() = default;

// The cache is built for one angle; a rotation drag ends at another.
void TRotatedPic::EndMove() {
  if (ActiveHandle == RotationHandleCode) FRotatedBitmap.reset();
  TPointObj::EndMove();
}

void TRotatedPic::Draw() {
  TCustomGenerator* generator = Generator();
  // Metafiles turn as they play; only raster pictures need the cache.
  if (generator == nullptr || !generator->HasPicture() ||
      dynamic_cast<TMetafile*>(generator->Picture()->Graphic()) != nullptr) {
    TPointObj::Draw();
    return;
  }
  if (!IsShown()) return;
  // The origin is moved to the object before DrawObject, because the picture and the cache origin
  // are both placed relative to the object.
  MoveOriginToSelf();
  DrawObject();
}

void TRotatedPic::DrawObject() {
  TCustomGenerator* generator = Generator();
  TCanvas* canvas = ScaleCanvas();
  if (generator == nullptr || canvas == nullptr || !generator->HasPicture() ||
      dynamic_cast<TMetafile*>(generator->Picture()->Graphic()) != nullptr) {
    TPointObj::DrawObject();
    return;
  }
  // The shadow goes first so the picture covers it.
  if (generator->HasOption(goShadows)) DrawShadow();
  HDC dc = canvas->Handle();
  const int saved = SaveDC(dc);
  // The mapping and the clip come back whatever the drawing does.
  struct TRestore {
    HDC DC;
    int Saved;
    ~TRestore() { RestoreDC(DC, Saved); }
  };
  {
    TRestore restore{dc, saved};
    // The region is built in device units because SelectClipRgn takes device coordinates; the DC
    // keeps its own copy of the region, so the handle can be deleted at once.
    if (HRGN region = CreateRegion(rmDevice)) {
      SelectClipRgn(dc, region);
      DeleteObject(region);
    }
    UnmirrorMapping(dc, GetWidth(), GetHeight());
    if (CreatorHost() != nullptr) CreatorHost()->ApplyColors(this);
    DrawRaster();
  }
  canvas->Refresh();
  // The outline is drawn outside the saved state, in the mapping the restore brought back, and
  // only when the pen draws something; the clear brush keeps the outline from painting over the
  // picture.
  if (generator->Pen()->Style() != TPenStyle::psClear) {
    if (CreatorHost() != nullptr) CreatorHost()->ApplyColors(this);
    canvas->Brush()->SetStyle(bsClear);
    MoveOriginToSelf();
    DrawShape();
  }
}

void TRotatedPic::DrawRaster() {
  TCanvas* canvas = ScaleCanvas();
  TCustomGenerator* generator = Generator();
  const bool transparent = generator->Brush()->Style() == bsClear;
  // If BuildCache makes nothing (a graphic kind it does not copy, or an empty picture), the code
  // below draws the picture unturned. An existing cache is drawn whatever the current angle; only
  // EndMove after a rotation drag empties it.
  if (!FRotatedBitmap && IsRotated()) BuildCache();
  if (FRotatedBitmap) {
    // Transparency follows the brush on each paint, so a brush change needs no rebuild.
    FRotatedBitmap->SetTransparent(transparent);
    canvas->Draw(FRotatedOrigin.X, FRotatedOrigin.Y, FRotatedBitmap.get());
    return;
  }
  TGraphic* graphic = generator->Picture()->Graphic();
  if (generator->HasOption(goStretchPicture)) canvas->StretchDraw({0, 0, GetWidth(), GetHeight()}, graphic);
  else canvas->Draw(0, 0, graphic);
}

// One picture pixel is one world unit. Each pixel of the turned bounds looks up the source pixel
// that the turn brings there; pixels from outside the picture take the transparent colour.
void TRotatedPic::BuildCache() {
  TGraphic* graphic = Generator()->Picture()->Graphic();
  TBitmap source;
  // Only bitmaps, JPEG images and icons are copied into a bitmap; any other graphic kind leaves
  // the cache empty.
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) source.Assign(bitmap);
  else if (dynamic_cast<TJPEGImage*>(graphic) != nullptr || dynamic_cast<TIcon*>(graphic) != nullptr)
    source.Assign(graphic);
  else return;
  const Integer w = source.Width(), h = source.Height();
  if (w <= 0 || h <= 0) return;

  // The hourglass covers the per-pixel loop, and the guard puts the old cursor back even if the
  // loop throws.
  const TCursor cursor = Screen()->Cursor();
  Screen()->SetCursor(crHourGlass);
  struct TRestoreCursor {
    TCursor Cursor;
    ~TRestoreCursor() { Screen()->SetCursor(Cursor); }
  } restoreCursor{cursor};

  const TPoint hotspot{Generator()->HotspotX(), Generator()->HotspotY()};
  // Turned the other way when exactly one axis is flipped, so the picture turns as its shape.
  const double angle = (CurrentScale != nullptr ? CurrentScale->SignX() * CurrentScale->SignY() : 1) * GetAngle();
  // The picture's four corners turned about the hotspot give the cache's size: a 100 × 50 picture
  // turned a quarter turn needs a bitmap of about 50 × 100.
  TPoint corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  RotatePoints(corners, 4, hotspot, angle);
  TRect bounds;
  PointsBounds(corners, 4, bounds);
  // The cache's top-left corner relative to the unturned picture's origin, which is where
  // DrawRaster draws it.
  FRotatedOrigin = {bounds.Left, bounds.Top};

  auto cache = std::make_unique<TBitmap>();
  cache->SetSize(bounds.Width(), bounds.Height());
  TCanvas* sourceCanvas = source.Canvas();
  // The source's top-left pixel is taken as the transparent colour, so it also fills the cache's
  // corners outside the turned picture.
  const TColor transparentColor = sourceCanvas->Pixels(0, 0);
  cache->SetTransparentMode(TTransparentMode::tmFixed);
  cache->SetTransparentColor(transparentColor);
  TCanvas* cacheCanvas = cache->Canvas();
  // Each cache pixel is mapped back to the source: its polar angle about the hotspot, less the
  // turn, at the same radius gives the source pixel. Mapping back rather than forward leaves no
  // holes in the cache.
  for (Integer y = bounds.Top; y < bounds.Bottom; ++y) {
    for (Integer i = bounds.Left; i < bounds.Right; ++i) {
      const double dx = i - hotspot.X, dy = y - hotspot.Y;
      const double a = PointAngle(static_cast<Integer>(dx), static_cast<Integer>(dy)) - angle;
      const double r = std::sqrt(dx * dx + dy * dy);
      const Integer sx = Round(std::cos(a) * r) + hotspot.X;
      const Integer sy = Round(std::sin(a) * r) + hotspot.Y;
      const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
      cacheCanvas->SetPixels(i - bounds.Left, y - bounds.Top, inside ? sourceCanvas->Pixels(sx, sy) : transparentColor);
    }
  }
  // The cache is stored only once every pixel is filled.
  FRotatedBitmap = std::move(cache);
}
