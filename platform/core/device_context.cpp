/*
 * Carries out the device context's mapping. Points go from logical coordinates through the window
 * origin and extent into viewport terms, then through the device transform, and come back the same
 * way in reverse order. Map-mode changes derive the extents from the device's capabilities, and in
 * isotropic mode the viewport extent is balanced again after each mode or extent change. The whole
 * mapping is one value, so SaveDC pushes it whole and RestoreDC pops it back, with origins,
 * extents and transform kept together. The free functions wrap these methods in the platform's
 * call style and answer a nil context with false or zero.
 */
#include "platform/core/device_context.h"

#include <cstdlib>

#include "platform/core/system.h"

namespace {

// Round(Numerator / Denominator) to the nearest integer, ties to even, computed exactly.
Int64 RoundDivide(Int64 numerator, Int64 denominator) {
  // Negating both operands keeps the quotient and makes the divisor positive, which the floor step
  // and the tie test below rely on.
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  Int64 quotient = numerator / denominator;
  Int64 remainder = numerator % denominator;
  // C++ division truncates toward zero, and this turns it into floor division so that the
  // remainder lies in [0, denominator). For example, -7 / 2 gives quotient -3 and remainder -1,
  // which become -4 and 1.
  if (remainder < 0) {
    remainder += denominator;
    --quotient;  // floor division
  }
  const Int64 twice = 2 * remainder;
  // Rounds up when the remainder is more than half the divisor, or exactly half with an odd
  // floored quotient. So 7/2 gives 3 r 1, a tie on odd 3, and becomes 4. 5/2 gives 2 r 1, a tie on
  // even 2, and stays 2. -7/2 gives -4 r 1, a tie on even -4, and stays -4.
  if (twice > denominator || (twice == denominator && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

// Clamps to [-MaxInt-1, MaxInt], so a far-off point ends at the edge instead of wrapping around.
Integer Saturate(Int64 value) {
  if (value > MaxInt) return MaxInt;
  if (value < -Int64{MaxInt} - 1) return -MaxInt - 1;
  return static_cast<Integer>(value);
}

// One axis of the mapping: device = Round((l - wo) * ve / we) + vo.
Integer ToDevice(Integer logical, Integer windowOrg, Integer windowExt, Integer viewportOrg,
                 Integer viewportExt) {
  // The difference and the product are formed in 64 bits so that neither overflows before the
  // division. For example, l = 250, wo = 0, we = 2540, ve = 960, vo = 0 gives 240000 / 2540 =
  // 94.49, which rounds to 94.
  return Saturate(RoundDivide((Int64{logical} - windowOrg) * viewportExt, windowExt) + viewportOrg);
}

// And back: logical = Round((d - vo) * we / ve) + wo.
Integer ToLogical(Integer device, Integer windowOrg, Integer windowExt, Integer viewportOrg,
                  Integer viewportExt) {
  // With the numbers above, device 94 gives 238760 / 960 = 248.7, which rounds to 249, so a round
  // trip can land a unit away from where it started.
  return Saturate(RoundDivide((Int64{device} - viewportOrg) * windowExt, viewportExt) + windowOrg);
}

}  // namespace

// The millimetre size is the pixel count at Dpi: 1920 pixels at 96 dpi gives Round(508.0) = 508.
TDeviceCaps TDeviceCaps::ForPixels(Integer Width, Integer Height, Integer Dpi) {
  TDeviceCaps caps;
  caps.HorzRes = Width;
  caps.VertRes = Height;
  caps.LogPixelsX = caps.LogPixelsY = Dpi;
  caps.HorzSize = Round(Width * 25.4 / Dpi);
  caps.VertSize = Round(Height * 25.4 / Dpi);
  return caps;
}

TDeviceContext::TDeviceContext(const TDeviceCaps& Caps) : FCaps(Caps) {}
TDeviceContext::~TDeviceContext() = default;

// The physical size adds the same offset on both sides of the drawable area. An index not listed
// here yields 0.
int TDeviceContext::GetDeviceCaps(int Index) const {
  switch (Index) {
    case HORZSIZE: return FCaps.HorzSize;
    case VERTSIZE: return FCaps.VertSize;
    case HORZRES: return FCaps.HorzRes;
    case VERTRES: return FCaps.VertRes;
    case BITSPIXEL: return FCaps.BitsPixel;
    case LOGPIXELSX: return FCaps.LogPixelsX;
    case LOGPIXELSY: return FCaps.LogPixelsY;
    case PHYSICALWIDTH: return FCaps.HorzRes + 2 * FCaps.PhysicalOffsetX;
    case PHYSICALHEIGHT: return FCaps.VertRes + 2 * FCaps.PhysicalOffsetY;
    case PHYSICALOFFSETX: return FCaps.PhysicalOffsetX;
    case PHYSICALOFFSETY: return FCaps.PhysicalOffsetY;
    default: return 0;
  }
}

// A size or resolution of zero or less counts as 1, so no extent becomes zero. The window extent
// is the device's size in logical units, and the viewport extent is its size in pixels, negated
// vertically. For example, HIMETRIC on a 508 mm, 1920 pixel wide device gives 50800 against 1920.
void TDeviceContext::SetMetricExtents(double UnitsPerMillimetre) {
  // Metric modes: y grows upwards, and one logical unit is a fixed physical length.
  const Integer sizeX = FCaps.HorzSize > 0 ? FCaps.HorzSize : 1;
  const Integer sizeY = FCaps.VertSize > 0 ? FCaps.VertSize : 1;
  FMapping.WindowExt = {Round(sizeX * UnitsPerMillimetre), Round(sizeY * UnitsPerMillimetre)};
  FMapping.ViewportExt = {FCaps.HorzRes > 0 ? FCaps.HorzRes : 1,
                          -(FCaps.VertRes > 0 ? FCaps.VertRes : 1)};
}

int TDeviceContext::SetMapMode(int Mode) {
  const int old = FMapping.MapMode;
  switch (Mode) {
    case MM_TEXT:
      FMapping.WindowExt = FMapping.ViewportExt = {1, 1};
      break;
    case MM_LOMETRIC: SetMetricExtents(10.0); break;
    case MM_HIMETRIC: SetMetricExtents(100.0); break;
    // The English modes and twips give their units per inch (100, 1000, 1440) as units per
    // millimetre.
    case MM_LOENGLISH: SetMetricExtents(100.0 / 25.4); break;
    case MM_HIENGLISH: SetMetricExtents(1000.0 / 25.4); break;
    case MM_TWIPS: SetMetricExtents(1440.0 / 25.4); break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      // Switching from a fixed mode keeps its extents as the starting point.
      break;
    default:
      return 0;
  }
  FMapping.MapMode = Mode;
  if (Mode == MM_ISOTROPIC) AdjustIsotropic();
  return old;
}

bool TDeviceContext::SetWindowExt(TSize Ext) {
  // In the fixed modes the extents come from the mode, so the request is ignored yet still
  // reported as success.
  if (FMapping.MapMode != MM_ISOTROPIC && FMapping.MapMode != MM_ANISOTROPIC) return true;
  if (Ext.cx == 0 || Ext.cy == 0) return false;
  FMapping.WindowExt = Ext;
  // The viewport extent read back afterwards can differ from the one just set, because isotropic
  // mode balances it again.
  if (FMapping.MapMode == MM_ISOTROPIC) AdjustIsotropic();
  return true;
}

bool TDeviceContext::SetViewportExt(TSize Ext) {
  if (FMapping.MapMode != MM_ISOTROPIC && FMapping.MapMode != MM_ANISOTROPIC) return true;
  if (Ext.cx == 0 || Ext.cy == 0) return false;
  FMapping.ViewportExt = Ext;
  if (FMapping.MapMode == MM_ISOTROPIC) AdjustIsotropic();
  return true;
}

void TDeviceContext::AdjustIsotropic() {
  TMappingState& m = FMapping;
  // Guards the divisions below.
  if (m.WindowExt.cx == 0 || m.WindowExt.cy == 0) return;
  // Pixels per unit on each axis, corrected for non-square device pixels.
  const double aspect = static_cast<double>(FCaps.LogPixelsY) / FCaps.LogPixelsX;
  const double xScale = std::abs(static_cast<double>(m.ViewportExt.cx) / m.WindowExt.cx);
  const double yScale = std::abs(static_cast<double>(m.ViewportExt.cy) / m.WindowExt.cy) / aspect;
  // The stretched axis takes the other axis's scale, keeps its sign and never reaches zero. For
  // example, at aspect 1 with window 100x100 and viewport 400x200, xScale is 4 and yScale is 2, so
  // viewport cx becomes 200.
  if (xScale > yScale) {
    const Integer cx = Round(std::abs(static_cast<double>(m.WindowExt.cx)) * yScale);
    m.ViewportExt.cx = (m.ViewportExt.cx < 0 ? -1 : 1) * (cx == 0 ? 1 : cx);
  } else if (yScale > xScale) {
    // Multiplying by aspect undoes the correction that was divided into yScale.
    const Integer cy = Round(std::abs(static_cast<double>(m.WindowExt.cy)) * xScale * aspect);
    m.ViewportExt.cy = (m.ViewportExt.cy < 0 ? -1 : 1) * (cy == 0 ? 1 : cy);
  }
}

TPoint TDeviceContext::LPtoDP(TPoint P) const {
  const TMappingState& m = FMapping;
  const TPoint d{ToDevice(P.X, m.WindowOrg.X, m.WindowExt.cx, m.ViewportOrg.X, m.ViewportExt.cx),
                 ToDevice(P.Y, m.WindowOrg.Y, m.WindowExt.cy, m.ViewportOrg.Y, m.ViewportExt.cy)};
  // The transform is applied after the integer mapping and rounds once more: device x 100 with
  // ScaleX 0.5 and DX 10 becomes 60.
  if (m.Transform.IsIdentity()) return d;
  return {Round(d.X * m.Transform.ScaleX + m.Transform.DX),
          Round(d.Y * m.Transform.ScaleY + m.Transform.DY)};
}

TPoint TDeviceContext::DPtoLP(TPoint P) const {
  const TMappingState& m = FMapping;
  // The transform is undone first, the reverse of LPtoDP. A zero scale cannot be inverted, so the
  // point then passes through unchanged.
  if (!m.Transform.IsIdentity() && m.Transform.ScaleX != 0.0 && m.Transform.ScaleY != 0.0) {
    P = {Round((P.X - m.Transform.DX) / m.Transform.ScaleX),
         Round((P.Y - m.Transform.DY) / m.Transform.ScaleY)};
  }
  return {ToLogical(P.X, m.WindowOrg.X, m.WindowExt.cx, m.ViewportOrg.X, m.ViewportExt.cx),
          ToLogical(P.Y, m.WindowOrg.Y, m.WindowExt.cy, m.ViewportOrg.Y, m.ViewportExt.cy)};
}

Integer TDeviceContext::LengthLPtoDP(Integer Length, bool Vertical) const {
  const TMappingState& m = FMapping;
  const Integer we = Vertical ? m.WindowExt.cy : m.WindowExt.cx;
  const Integer ve = Vertical ? m.ViewportExt.cy : m.ViewportExt.cx;
  // The origins cancel for a length, and abs drops the negative y extent of the metric modes. For
  // example, 100 units vertically with window 2540 and viewport -960 gives Round(-37.8) = -38,
  // then 38.
  const Integer length = Saturate(std::abs(RoundDivide(Int64{Length} * ve, we)));
  if (m.Transform.IsIdentity()) return length;
  // The length is taken whole before rounding: the most negative int has no positive twin.
  return Round(std::min(std::abs(length * (Vertical ? m.Transform.ScaleY : m.Transform.ScaleX)), double{MaxInt}));
}

// The first save returns 1, and RestoreDC counts levels from 1 the same way.
int TDeviceContext::SaveDC() {
  FSaved.push_back(FMapping);
  return SavedDepth();
}

bool TDeviceContext::RestoreDC(int SavedDC) {
  const int depth = SavedDepth();
  // A negative value counts back from the newest: at depth 3, -1 means level 3 and -3 means level
  // 1.
  const int level = SavedDC < 0 ? depth + SavedDC + 1 : SavedDC;
  if (SavedDC == 0 || level < 1 || level > depth) return false;
  FMapping = FSaved[level - 1];
  // Cutting the stack to level - 1 drops the restored state along with every newer one.
  FSaved.resize(level - 1);
  return true;
}

// --- the platform's calls ------------------------------------------------------------------

int SetMapMode(HDC DC, int Mode) { return DC ? DC->SetMapMode(Mode) : 0; }
int GetMapMode(HDC DC) { return DC ? DC->Mapping().MapMode : 0; }

bool SetWindowOrgEx(HDC DC, Integer X, Integer Y, TPoint* Old) {
  if (!DC) return false;
  // The origin is read before it changes, so Old holds the previous value.
  if (Old) *Old = DC->Mapping().WindowOrg;
  DC->SetWindowOrg({X, Y});
  return true;
}

bool SetViewportOrgEx(HDC DC, Integer X, Integer Y, TPoint* Old) {
  if (!DC) return false;
  if (Old) *Old = DC->Mapping().ViewportOrg;
  DC->SetViewportOrg({X, Y});
  return true;
}

bool OffsetWindowOrgEx(HDC DC, Integer DX, Integer DY, TPoint* Old) {
  if (!DC) return false;
  const TPoint org = DC->Mapping().WindowOrg;
  // An offset adds to the current origin and reuses the setter, which fills Old with the origin
  // from before the offset.
  return SetWindowOrgEx(DC, org.X + DX, org.Y + DY, Old);
}

bool OffsetViewportOrgEx(HDC DC, Integer DX, Integer DY, TPoint* Old) {
  if (!DC) return false;
  const TPoint org = DC->Mapping().ViewportOrg;
  return SetViewportOrgEx(DC, org.X + DX, org.Y + DY, Old);
}

bool SetWindowExtEx(HDC DC, Integer X, Integer Y, TSize* Old) {
  if (!DC) return false;
  if (Old) *Old = DC->Mapping().WindowExt;
  // Old receives the extent from before the call even when the context then refuses or ignores the
  // new one.
  return DC->SetWindowExt({X, Y});
}

bool SetViewportExtEx(HDC DC, Integer X, Integer Y, TSize* Old) {
  if (!DC) return false;
  if (Old) *Old = DC->Mapping().ViewportExt;
  return DC->SetViewportExt({X, Y});
}

bool GetWindowOrgEx(HDC DC, TPoint* P) {
  if (!DC || !P) return false;
  *P = DC->Mapping().WindowOrg;
  return true;
}

bool GetViewportOrgEx(HDC DC, TPoint* P) {
  if (!DC || !P) return false;
  *P = DC->Mapping().ViewportOrg;
  return true;
}

bool GetWindowExtEx(HDC DC, TSize* S) {
  if (!DC || !S) return false;
  *S = DC->Mapping().WindowExt;
  return true;
}

bool GetViewportExtEx(HDC DC, TSize* S) {
  if (!DC || !S) return false;
  *S = DC->Mapping().ViewportExt;
  return true;
}

bool LPtoDP(HDC DC, TPoint* Points, int Count) {
  if (!DC) return false;
  // Points must hold Count entries. A Count of zero or less converts nothing and still succeeds.
  for (int i = 0; i < Count; ++i) Points[i] = DC->LPtoDP(Points[i]);
  return true;
}

bool DPtoLP(HDC DC, TPoint* Points, int Count) {
  if (!DC) return false;
  for (int i = 0; i < Count; ++i) Points[i] = DC->DPtoLP(Points[i]);
  return true;
}

int SaveDC(HDC DC) { return DC ? DC->SaveDC() : 0; }
// False both for a nil context and for a level that does not exist.
bool RestoreDC(HDC DC, int SavedDC) { return DC && DC->RestoreDC(SavedDC); }
int GetDeviceCaps(HDC DC, int Index) { return DC ? DC->GetDeviceCaps(Index) : 0; }
