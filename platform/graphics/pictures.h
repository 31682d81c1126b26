#pragma once

// Pictures: the graphic base, bitmaps (BMP and PNG files), icons (ICO files), JPEG images
// (decoded with libjpeg) and the picture that holds one graphic of any of these kinds or an
// enhanced metafile. Files that cannot be read raise EInvalidGraphic.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/streams.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics.h"

class QImage;

class TGraphic : public TPersistent {
public:
  ~TGraphic() override;

  virtual bool Empty() const = 0;
  // In pixels, which a canvas draws as logical units.
  virtual Integer Width() const = 0;
  virtual Integer Height() const = 0;
  virtual void SetWidth(Integer Value);
  virtual void SetHeight(Integer Value);
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);

  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) const = 0;
  virtual void LoadFromFile(const std::string& FileName);
  virtual void SaveToFile(const std::string& FileName) const;
  // A copy of this graphic of the same kind.
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  // Draws the graphic stretched into R (logical units of the canvas).
  virtual void Draw(TCanvas* ACanvas, const TRect& R) = 0;

  TNotifyEvent OnChange;

protected:
  void Changed();

private:
  bool FTransparent = false;
};

enum class TTransparentMode { tmAuto, tmFixed };
inline constexpr TTransparentMode tmAuto = TTransparentMode::tmAuto;
inline constexpr TTransparentMode tmFixed = TTransparentMode::tmFixed;

// The largest picture a reader takes: more pixels, or a longer side, and the picture is refused
// before its pixels are allocated. Drawings hold maps and symbols, not gigapixel scans.
inline constexpr Int64 MaxLoadedPicturePixels = Int64{64} * 1024 * 1024;
inline constexpr Integer MaxLoadedPictureSide = 32767;

class TBitmap : public TGraphic {
public:
  TBitmap();
  ~TBitmap() override;
  void Assign(const TPersistent* Source) override;

  bool Empty() const override;
  Integer Width() const override;
  Integer Height() const override;
  void SetWidth(Integer Value) override;
  void SetHeight(Integer Value) override;
  // Keeps the pixels that stay inside; new pixels are white.
  void SetSize(Integer AWidth, Integer AHeight);

  // Draws into the bitmap; its logical units are the bitmap's pixels until a mapping is set.
  TCanvas* Canvas();

  // The colour that drawing with Transparent leaves out: with tmAuto the bottom-left pixel,
  // with tmFixed the colour set.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor Value);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);

  // Reads BMP and PNG data (recognised by their signatures); writes BMP.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;
  // Writes PNG for a name ending in ".png", BMP otherwise.
  void SaveToFile(const std::string& FileName) const override;
  std::unique_ptr<TGraphic> Clone() const override;
  void Draw(TCanvas* ACanvas, const TRect& R) override;

private:
  friend void DrawTransparent(TCanvas* ACanvas, const TRect& R, const TBitmap& Bitmap, TColor Transparent);
  friend QImage& BitmapImage(TBitmap& Bitmap);
  friend const QImage& BitmapImage(const TBitmap& Bitmap);
  class TBitmapCanvas;
  struct TImpl;
  void ImageReplaced();

  std::unique_ptr<TImpl> FImpl;
  std::unique_ptr<TBitmapCanvas> FCanvas;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clDefault;
};

// Draws Bitmap into R leaving out its pixels of the colour Transparent, whatever the bitmap's
// own transparency settings are.
void DrawTransparent(TCanvas* ACanvas, const TRect& R, const TBitmap& Bitmap, TColor Transparent);

// An icon: a colour image and a mask that marks the transparent pixels. Always drawn with its
// mask.
class TIcon : public TGraphic {
public:
  TIcon();
  ~TIcon() override;
  void Assign(const TPersistent* Source) override;

  bool Empty() const override;
  Integer Width() const override;
  Integer Height() const override;
  // The colour image, and the mask as a bitmap that is white where the icon is transparent.
  void GetColorBitmap(TBitmap& Bitmap) const;
  void GetMaskBitmap(TBitmap& Bitmap) const;
  // Makes the icon from a bitmap whose pixels of TransparentColor become transparent.
  void SetFromBitmap(const TBitmap& Bitmap, TColor TransparentColor);

  // ICO files: the largest image of the file is used. Writes one 32-bit image with its mask.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;
  void Draw(TCanvas* ACanvas, const TRect& R) override;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

class TJPEGImage : public TGraphic {
public:
  TJPEGImage();
  ~TJPEGImage() override;
  // From another JPEG image (copies the data) or from a bitmap (compresses it).
  void Assign(const TPersistent* Source) override;

  bool Empty() const override;
  Integer Width() const override;
  Integer Height() const override;
  Integer CompressionQuality() const { return FQuality; }
  void SetCompressionQuality(Integer Value) { FQuality = Value; }

  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;
  std::unique_ptr<TGraphic> Clone() const override;
  void Draw(TCanvas* ACanvas, const TRect& R) override;
  // The decoded image.
  void ToBitmap(TBitmap& Bitmap) const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  Integer FQuality = 90;
};

class TMetafile;

// Holds one graphic and knows which kind it is.
class TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;
  // From a picture or a graphic (copied); nil empties the picture.
  void Assign(const TPersistent* Source) override;

  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(const TGraphic* Value) { Assign(Value); }
  // The graphic as that kind; one of these replaces the graphic with an empty one of its kind
  // when it is of another kind.
  TBitmap* Bitmap();
  TIcon* Icon();
  TMetafile* Metafile();
  Integer Width() const;
  Integer Height() const;

  // By extension: .bmp, .png, .ico, .jpg, .jpeg, .emf. An unknown extension raises
  // EInvalidGraphic; a damaged file leaves the picture unchanged.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

  TNotifyEvent OnChange;

private:
  template <typename T> T* As();
  void Changed();
  std::unique_ptr<TGraphic> FGraphic;
};
