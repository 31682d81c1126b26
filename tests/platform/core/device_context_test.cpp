/*
 * Checks how the device context maps logical to device coordinates: text mode as identity,
 * anisotropic and isotropic extents, rounding both ways with large and negative extents, the stack
 * of saved mapping states and the capabilities behind the metric modes. Each test builds its own
 * context from TDeviceCaps::ForPixels at 96 pixels per inch, so no state is shared between them.
 */
#include "platform/core/device_context.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DeviceContext, TextModeIsIdentityAndIgnoresExtents) {
  TDeviceContext dc(TDeviceCaps::ForPixels(800, 600, 96));
  // In the default text mode the call reports success but the extent stays 1 by 1; only origins
  // move points, so (1,1) with viewport origin (5,7) becomes (6,8).
  EXPECT_TRUE(SetWindowExtEx(&dc, 10, 10, nullptr));
  EXPECT_EQ(dc.Mapping().WindowExt, (TSize{1, 1}));
  SetViewportOrgEx(&dc, 5, 7, nullptr);
  EXPECT_EQ(dc.LPtoDP({1, 1}), (TPoint{6, 8}));
}

TEST(DeviceContext, AnisotropicMappingRoundsOnceAndRoundTrips) {
  struct Row {
    TSize windowExt, viewportExt;
  };
  // Extents near the 16-bit limit and with either sign; with x such as -100000 the product of
  // coordinate and extent exceeds 32 bits.
  const Row rows[] = {
      {{32767, 32767}, {12288, 12288}},
      {{32767, 32767}, {-12288, -12288}},
      {{8738, 8738}, {-32767, 32767}},
      {{1000, 1000}, {3, -3}},
  };
  for (const Row& row : rows) {
    TDeviceContext dc(TDeviceCaps::ForPixels(800, 600, 96));
    SetMapMode(&dc, MM_ANISOTROPIC);
    SetWindowExtEx(&dc, row.windowExt.cx, row.windowExt.cy, nullptr);
    SetViewportExtEx(&dc, row.viewportExt.cx, row.viewportExt.cy, nullptr);
    SetViewportOrgEx(&dc, 400, 300, nullptr);
    SetWindowOrgEx(&dc, -250, 90, nullptr);
    for (Integer x : {-100000, -4711, -1, 0, 1, 3, 999, 65535}) {
      // Y is minus half of x, so each axis sees coordinates of opposite sign.
      const TPoint logical{x, -x / 2};
      TPoint p = logical;
      ASSERT_TRUE(LPtoDP(&dc, &p, 1));
      // Shift by the window origin, scale by viewport over window extent, add the viewport origin;
      // for the first row and x = 0 that is 250 * 12288 / 32767 + 400, about 493.75, which must
      // come out as 494.
      const double exactX = (x + 250.0) * row.viewportExt.cx / row.windowExt.cx + 400;
      EXPECT_LE(std::abs(p.X - exactX), 0.5) << x;
      // Back to logical units: within half a device pixel's worth of logical units.
      ASSERT_TRUE(DPtoLP(&dc, &p, 1));
      const double unitsPerPixel = std::abs(double(row.windowExt.cx) / row.viewportExt.cx);
      // Back in logical units the error may reach half a pixel's worth of units plus one for
      // integer rounding: about 167 units for the 1000 to 3 row.
      EXPECT_LE(std::abs(p.X - logical.X), unitsPerPixel / 2 + 1) << x;
      const double unitsPerPixelY = std::abs(double(row.windowExt.cy) / row.viewportExt.cy);
      EXPECT_LE(std::abs(p.Y - logical.Y), unitsPerPixelY / 2 + 1) << x;
    }
  }
}

TEST(DeviceContext, ExactValuesWithNegativeExtents) {
  TDeviceContext dc(TDeviceCaps::ForPixels(800, 600, 96));
  SetMapMode(&dc, MM_ANISOTROPIC);
  SetWindowExtEx(&dc, 4, 4, nullptr);
  SetViewportExtEx(&dc, -2, -6, nullptr);
  SetViewportOrgEx(&dc, 100, 100, nullptr);
  // x: -2/4 per unit; y: -6/4 per unit. Ties go to even.
  TPoint points[] = {{1, 1}, {3, 3}, {-5, -5}};
  LPtoDP(&dc, points, 3);
  EXPECT_EQ(points[0], (TPoint{100 + 0, 100 - 2}));   // -0.5 → 0, -1.5 → -2
  EXPECT_EQ(points[1], (TPoint{100 - 2, 100 - 4}));   // -1.5 → -2, -4.5 → -4
  EXPECT_EQ(points[2], (TPoint{100 + 2, 100 + 8}));   // 2.5 → 2, 7.5 → 8
  // (98,96) is where (3,3) went; x comes back as 4, because one device pixel spans two units and
  // the rounding on the way out is not undone.
  TPoint back{98, 96};
  DPtoLP(&dc, &back, 1);
  EXPECT_EQ(back, (TPoint{4, 3}));  // (-2) * 4 / -2 = 4; (-4) * 4 / -6 = 2.67 → 3
}

// SaveDC returns the new depth; RestoreDC(-1) restores the newest level, a positive level restores
// that one and discards those above it, and with nothing saved both -1 and 0 fail.
TEST(DeviceContext, SaveAndRestoreTheMapping) {
  TDeviceContext dc(TDeviceCaps::ForPixels(800, 600, 96));
  SetMapMode(&dc, MM_ANISOTROPIC);
  SetWindowExtEx(&dc, 10, 10, nullptr);
  // Whole mapping states are captured at each save so the restores can be compared field by field.
  const TMappingState first = dc.Mapping();
  EXPECT_EQ(SaveDC(&dc), 1);
  SetWindowOrgEx(&dc, 50, 50, nullptr);
  const TMappingState second = dc.Mapping();
  EXPECT_EQ(SaveDC(&dc), 2);
  SetMapMode(&dc, MM_TEXT);

  EXPECT_TRUE(RestoreDC(&dc, -1));
  EXPECT_EQ(dc.Mapping(), second);
  // After restoring -1 the depth is back to 1, so the next save is level 2 again.
  EXPECT_EQ(SaveDC(&dc), 2);
  EXPECT_TRUE(RestoreDC(&dc, 1)) << "restoring an older level drops the newer ones";
  EXPECT_EQ(dc.Mapping(), first);
  EXPECT_EQ(dc.SavedDepth(), 0);
  EXPECT_FALSE(RestoreDC(&dc, -1));
  EXPECT_FALSE(RestoreDC(&dc, 0));
}

TEST(DeviceContext, CapabilitiesAndMetricModes) {
  TDeviceCaps caps = TDeviceCaps::ForPixels(960, 480, 96);
  TDeviceContext dc(caps);
  EXPECT_EQ(GetDeviceCaps(&dc, HORZRES), 960);
  // 960 pixels at 96 per inch are 10 inches, reported as 254 millimetres.
  EXPECT_EQ(GetDeviceCaps(&dc, HORZSIZE), 254);
  EXPECT_EQ(GetDeviceCaps(&dc, LOGPIXELSY), 96);
  // A null context gives 0 rather than failing.
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);

  // 254 tenths of a millimetre are one inch, 96 pixels, which come out negative because y grows
  // upwards in this mode.
  SetMapMode(&dc, MM_LOMETRIC);
  // 254 mm = 2540 tenths across 960 pixels, y upwards.
  EXPECT_EQ(dc.LPtoDP({2540, 254}), (TPoint{960, -96}));

  // Isotropic mode shrinks the larger viewport extent so both axes scale alike: 400 across and 200
  // down over a window of 100 by 100 becomes 200 by -200, keeping the sign.
  SetMapMode(&dc, MM_ISOTROPIC);
  SetWindowExtEx(&dc, 100, 100, nullptr);
  SetViewportExtEx(&dc, 400, -200, nullptr);
  EXPECT_EQ(dc.Mapping().ViewportExt, (TSize{200, -200})) << "isotropic keeps units square";
  // An unknown mode is refused with 0 and the isotropic mode stays in place.
  EXPECT_EQ(SetMapMode(&dc, 99), 0);
  EXPECT_EQ(GetMapMode(&dc), MM_ISOTROPIC);
}

}  // namespace
