#pragma once

// The mapping core of a device context: how logical coordinates become device pixels (map mode,
// window and viewport origins and extents), the stack of saved states, and what the device is
// (its resolution and physical size). Drawing onto a device is added by the graphics layer, which
// derives its device contexts from this class.

#include <vector>

#include "platform/core/types.h"

// Map modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Device capability indices.
inline constexpr int HORZSIZE = 4;      // width in millimetres
inline constexpr int VERTSIZE = 6;      // height in millimetres
inline constexpr int HORZRES = 8;       // width in pixels
inline constexpr int VERTRES = 10;      // height in pixels
inline constexpr int BITSPIXEL = 12;
inline constexpr int LOGPIXELSX = 88;   // pixels per logical inch
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

// What a device is: its drawable area in pixels and millimetres and its logical resolution.
struct TDeviceCaps {
  Integer HorzRes = 0;
  Integer VertRes = 0;
  Integer HorzSize = 0;  // millimetres
  Integer VertSize = 0;  // millimetres
  Integer LogPixelsX = 96;
  Integer LogPixelsY = 96;
  Integer BitsPixel = 32;
  Integer PhysicalOffsetX = 0;
  Integer PhysicalOffsetY = 0;

  // A screen-like device of Width × Height pixels at Dpi dots per inch.
  static TDeviceCaps ForPixels(Integer Width, Integer Height, Integer Dpi);
};

// A scale and offset applied to device points after the mapping. Metafile playback uses it to
// place the picture's own device space inside the destination rectangle while the picture's
// records set map modes, origins and extents of their own.
struct TDeviceTransform {
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  double DX = 0.0;
  double DY = 0.0;
  bool IsIdentity() const { return ScaleX == 1.0 && ScaleY == 1.0 && DX == 0.0 && DY == 0.0; }
  friend bool operator==(const TDeviceTransform&, const TDeviceTransform&) = default;
};

struct TMappingState {
  int MapMode = MM_TEXT;
  TPoint WindowOrg;
  TPoint ViewportOrg;
  TSize WindowExt{1, 1};
  TSize ViewportExt{1, 1};
  TDeviceTransform Transform;
  friend bool operator==(const TMappingState&, const TMappingState&) = default;
};

class TDeviceContext {
public:
  explicit TDeviceContext(const TDeviceCaps& Caps);
  virtual ~TDeviceContext();
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;

  const TDeviceCaps& Caps() const { return FCaps; }
  void SetCaps(const TDeviceCaps& Caps) { FCaps = Caps; }
  int GetDeviceCaps(int Index) const;

  const TMappingState& Mapping() const { return FMapping; }
  // The previous map mode; 0 for an unknown mode, which leaves the mapping unchanged.
  int SetMapMode(int Mode);
  void SetWindowOrg(TPoint Org) { FMapping.WindowOrg = Org; }
  void SetViewportOrg(TPoint Org) { FMapping.ViewportOrg = Org; }
  // Extents take effect in the isotropic and anisotropic modes only; a zero extent is refused.
  bool SetWindowExt(TSize Ext);
  bool SetViewportExt(TSize Ext);
  // Saved and restored with the rest of the mapping; identity keeps the exact integer arithmetic.
  void SetDeviceTransform(const TDeviceTransform& Transform) { FMapping.Transform = Transform; }

  TPoint LPtoDP(TPoint P) const;
  TPoint DPtoLP(TPoint P) const;
  // A logical length along each axis in device pixels, without the origins (signs dropped).
  Integer LengthLPtoDP(Integer Length, bool Vertical) const;

  // Pushes the whole state; the new depth of the stack.
  virtual int SaveDC();
  // Restores the state saved at level SavedDC (a negative value counts back from the newest);
  // that state and every newer one leave the stack. False when the level does not exist.
  virtual bool RestoreDC(int SavedDC);
  int SavedDepth() const { return static_cast<int>(FSaved.size()); }
  // Whether the context has drawing state (the graphics layer's contexts do); every drawing call
  // asks, so it is a flag rather than a cast.
  bool CanDraw() const { return FCanDraw; }

protected:
  void SetCanDraw() { FCanDraw = true; }
  // Isotropic mode keeps one unit the same length on both axes by shrinking the viewport extent
  // on the axis that would stretch more.
  void AdjustIsotropic();
  void SetMetricExtents(double UnitsPerMillimetre);

private:
  TDeviceCaps FCaps;
  TMappingState FMapping;
  std::vector<TMappingState> FSaved;
  bool FCanDraw = false;
};

using HDC = TDeviceContext*;

// The platform's calls on a device context; each returns false (or 0) for a nil context.
int SetMapMode(HDC DC, int Mode);
int GetMapMode(HDC DC);
bool SetWindowOrgEx(HDC DC, Integer X, Integer Y, TPoint* Old);
bool SetViewportOrgEx(HDC DC, Integer X, Integer Y, TPoint* Old);
bool OffsetWindowOrgEx(HDC DC, Integer DX, Integer DY, TPoint* Old);
bool OffsetViewportOrgEx(HDC DC, Integer DX, Integer DY, TPoint* Old);
bool SetWindowExtEx(HDC DC, Integer X, Integer Y, TSize* Old);
bool SetViewportExtEx(HDC DC, Integer X, Integer Y, TSize* Old);
bool GetWindowOrgEx(HDC DC, TPoint* P);
bool GetViewportOrgEx(HDC DC, TPoint* P);
bool GetWindowExtEx(HDC DC, TSize* S);
bool GetViewportExtEx(HDC DC, TSize* S);
bool LPtoDP(HDC DC, TPoint* Points, int Count);
bool DPtoLP(HDC DC, TPoint* Points, int Count);
int SaveDC(HDC DC);
bool RestoreDC(HDC DC, int SavedDC);
int GetDeviceCaps(HDC DC, int Index);
