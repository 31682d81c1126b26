#pragma once

// Point objects for raster pictures that may turn: the device cannot draw a bitmap turned, so
// the object turns it pixel by pixel into a cached bitmap the first time it is painted at an
// angle, and draws the cache from then on.

#include <memory>

#include "objects/point_object.h"

class TBitmap;

class TRotatedPic : public TPointObj {
  PW_OBJECT_CLASS(TRotatedPic)

public:
  explicit TRotatedPic(TCreatorHost* ACreator);
  ~TRotatedPic() override;

  void EndMove() override;
  void Draw() override;
  void DrawObject() override;

  TBitmap* RotatedBitmap() const { return FRotatedBitmap.get(); }
  TPoint RotatedOrigin() const { return FRotatedOrigin; }

private:
  // The picture into the clipped, unmirrored local mapping: the cache, a new cache, or the
  // picture itself when it is not turned.
  void DrawRaster();
  void BuildCache();

  std::unique_ptr<TBitmap> FRotatedBitmap;
  TPoint FRotatedOrigin;
};
