/*
 * Tests TScaleSetting, which maps world coordinates in a chosen length unit onto device pixels
 * through a scale, a pair of extents kept within MaxCoord, and an origin placed at a corner of the
 * client area. Most tests build a setting through LoadedSetting, which sets unit, reciprocal scale
 * and origin before InitRuntime so that the runtime extents are derived from them at 96 dpi, where
 * PixelsPerMetre comes out as 3750. The tests cover the scale limit and the OnScaleChange event,
 * unit conversions, origin placement and the device mapping. ZoomToFit is driven through
 * TFitTarget doubles whose ScaleChangedAll can ask for further refit passes.
 */
#include "geometry/scale_setting.h"

#include <gtest/gtest.h>

#include "geometry/process_state.h"
#include "geometry/shared_types.h"
#include "platform/core/system.h"
#include "platform/graphics/canvas.h"

#include <memory>

namespace {

// A setting as a drawing box leaves it after loading on a 96-dpi screen.
std::unique_ptr<TScaleSetting> LoadedSetting(TLenUnits unit, Integer rcpScale,
                                             TOrigin origin = LeftTop) {
  auto s = std::make_unique<TScaleSetting>(nullptr);
  s->SetMinUnit(unit);
  s->SetRcp_Scale(rcpScale);
  s->SetOrigin(origin);
  // The setters run first so that InitRuntime derives extents and origin from them; the last two
  // arguments are the client width and height, which is why RightBottom later puts the base origin
  // at (800, 600).
  s->InitRuntime(96, 800, 600);
  return s;
}

TEST(ScaleSetting, CreateHasTheDocumentedDefaults) {
  TScaleSetting s(nullptr);
  EXPECT_EQ(s.MinUnit(), mm_10);
  EXPECT_EQ(s.Measure(), Meter);
  EXPECT_EQ(s.Rcp_Scale(), 1);
  // Scale() reads 0 until something sets it, while GetScale() already reports 1:1.
  EXPECT_EQ(s.Scale(), 0);
  EXPECT_EQ(s.GetScale(), 1.0);
  EXPECT_EQ(s.Origin(), LeftTop);
  EXPECT_EQ(s.Rcp_Limit(), 0);
}

TEST(ScaleSetting, ExtentsKeepTheLargerSideAtMaxCoord) {
  struct Row {
    TLenUnits unit;
    Integer rcpScale;
    Integer viewportExt, windowExt;
  };
  // The pixels-per-unit ratio picks the side that takes MaxCoord. Below one pixel per unit
  // WindowExt is 32767 and ViewportExt is Round(ratio × 32767), e.g. 0.375 × 32767 = 12287.6 →
  // 12288. Above one ViewportExt is 32767 and WindowExt is Round(32767 / ratio), e.g. 32767 / 3.75
  // = 8737.9 → 8738. Pixel maps one to one, so both sides are 32767.
  const Row rows[] = {
      {mm_10, 1, 12288, 32767},   // 0.375 pixels per world unit
      {mm, 1, 32767, 8738},       // 3.75 pixels per world unit
      {mm_10, 1000, 12, 32767},   // Round(0.375 × 0.001 × 32767)
      {Meter, 1000, 32767, 8738}, // 3.75 pixels per metre at 1:1000
      {Pixel, 1, 32767, 32767},
  };
  for (const Row& row : rows) {
    auto sHolder = LoadedSetting(row.unit, row.rcpScale);
  const TScaleSetting& s = *sHolder;
    EXPECT_EQ(s.PixelsPerMetre(), 3750);
    EXPECT_EQ(s.ViewportExt(), row.viewportExt) << row.unit << " 1:" << row.rcpScale;
    EXPECT_EQ(s.WindowExt(), row.windowExt) << row.unit << " 1:" << row.rcpScale;
    EXPECT_EQ(s.FixedViewportExt(), row.viewportExt);
    EXPECT_EQ(s.FixedWindowExt(), row.windowExt);
  }
}

TEST(ScaleSetting, ScalesTooSmallForTheExtentsAreRaised) {
  auto sHolder = LoadedSetting(mm_10, 1);
  TScaleSetting& s = *sHolder;
  // 0.375e-7 pixels per unit: a viewport extent of 1 needs at least 1:10000.
  s.SetScale(1e-7);
  // The raised scale is 1e-4 rather than the bare minimum 1 / (0.375 × 32767) ≈ 8.1e-5, and
  // Rcp_Scale follows it to 10000.
  EXPECT_NEAR(s.Scale(), 1e-4, 1e-12);
  EXPECT_EQ(s.Rcp_Scale(), 10000);
  EXPECT_EQ(s.ViewportExt(), 1);
  EXPECT_EQ(s.WindowExt(), 32767);
}

// A limit that forbids every scale the extents can show gives way to the smallest one they can.
TEST(ScaleSetting, ALimitBelowTheSmallestRepresentableScaleGivesWayOnce) {
  struct Row {
    TLenUnits unit;
    Integer rcpLimit;
    double scale;
  };
  // With mm_10 the smallest scale the extents can show is about 1 / (0.375 × 32767) ≈ 8.1e-5, and
  // with Pixel about 1 / 32767 ≈ 3.1e-5. Limits of 1:50000, 1:1000000 and 1:40000 all lie below
  // these, whether the requested scale is 0.5 or already tiny.
  const Row rows[] = {{mm_10, 50000, 0.5}, {mm_10, 1000000, 1e-9}, {Pixel, 50000, 0.5}, {Pixel, 40000, 1e-6}};
  for (const Row& row : rows) {
    auto sHolder = LoadedSetting(row.unit, 1);
    TScaleSetting& s = *sHolder;
    s.SetRcp_Limit(row.rcpLimit);
    int fired = 0;
    s.OnScaleChange = [&](TObject*) { ++fired; };
    s.SetScale(row.scale);
    SCOPED_TRACE(testing::Message() << row.unit << " limit 1:" << row.rcpLimit);
    EXPECT_GE(fired, 1);
    EXPECT_TRUE(s.HasState(sfScaleChanged));
    // The extents represent the resulting scale: at least one pixel, at most MaxCoord units.
    const double q = row.unit == Pixel ? 1 : 0.0001 * s.PixelsPerMetre();
    EXPECT_GE(s.ViewportExt(), 1);
    EXPECT_EQ(s.WindowExt(), MaxCoord);
    // Half a unit of tolerance covers the rounding of ViewportExt to an integer.
    EXPECT_NEAR(s.ViewportExt(), q * s.Scale() * MaxCoord, 0.5);
    EXPECT_EQ(s.Rcp_Scale(), Round(1 / s.Scale()));
  }
}

TEST(ScaleSetting, SetScaleClampsAndFiresOnScaleChangeOncePerChange) {
  auto sHolder = LoadedSetting(mm_10, 1);
  TScaleSetting& s = *sHolder;
  int fired = 0;
  s.OnScaleChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &s);
    ++fired;
  };
  // 0.5 is 1:2 and lies within the default limit, so exactly one event fires and sfScaleChanged is
  // set.
  s.SetScale(0.5);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(s.Rcp_Scale(), 2);
  EXPECT_TRUE(s.HasState(sfScaleChanged));

  s.SetScale(0.5);
  EXPECT_EQ(fired, 1) << "the same scale again changes nothing";

  // A scale of zero falls back to 1:1, which differs from 0.5 and so fires a second time.
  s.SetScale(0);
  EXPECT_EQ(s.Scale(), 1.0);
  EXPECT_EQ(s.Rcp_Scale(), 1);
  EXPECT_EQ(fired, 2);

  // Under a limit of 1:100 a request of 0.5 is clamped down to 0.01, and the limit reads back
  // unchanged.
  s.SetRcp_Limit(100);
  s.SetScale(0.5);
  EXPECT_EQ(s.Scale(), 0.01);
  EXPECT_EQ(s.Rcp_Scale(), 100);
  EXPECT_EQ(s.Rcp_Limit(), 100);
  // A negative reciprocal limit leaves the limit scale at 0.
  s.SetRcp_Limit(-5);
  EXPECT_EQ(s.ScaleLimit(), 0);
}

TEST(ScaleSetting, RcpScaleWriteClampsWithoutTouchingExtentsOrEvent) {
  auto sHolder = LoadedSetting(mm_10, 1);
  TScaleSetting& s = *sHolder;
  int fired = 0;
  s.OnScaleChange = [&](TObject*) { ++fired; };
  // Rcp_Scale is clamped to at least 1. Neither write recomputes the extents, so ViewportExt keeps
  // its 1:1 value of 12288, and OnScaleChange stays silent.
  s.SetRcp_Scale(-3);
  EXPECT_EQ(s.Rcp_Scale(), 1);
  s.SetRcp_Scale(500);
  EXPECT_EQ(s.Scale(), 1.0 / 500);
  EXPECT_EQ(s.ViewportExt(), 12288);
  EXPECT_EQ(fired, 0);
}

TEST(ScaleSetting, MaxWorldStepsToTheFinestUnitThatCovers) {
  // SetMaxWorld picks the finest unit whose MaxCoord units reach the requested distance and then
  // reports that unit's span of 32767 × its size: 5000 m needs Meter at 32767 m, and 3000 m fits
  // dm at 3276.7 m. Pixel is kept whatever the request, and MaxWorld then reports MaxCoord.
  TScaleSetting s(nullptr);
  s.SetMaxWorld(5000);  // dm covers only 3276.7 m
  EXPECT_EQ(s.MinUnit(), Meter);
  EXPECT_DOUBLE_EQ(s.MaxWorld(), 32767);

  TScaleSetting t(nullptr);
  t.SetMaxWorld(3000);
  EXPECT_EQ(t.MinUnit(), dm);
  EXPECT_DOUBLE_EQ(t.MaxWorld(), 3276.7);

  TScaleSetting p(nullptr);
  p.SetMinUnit(Pixel);
  p.SetMaxWorld(1e9);
  EXPECT_EQ(p.MinUnit(), Pixel);
  EXPECT_EQ(p.MaxWorld(), MaxCoord);
}

TEST(ScaleSetting, MinUnitHasDesignTimeSideEffectsOnlyInTheDesigner) {
  TScaleSetting runtime(nullptr);
  // Without sfDesigning the unit change leaves the limit at 0.
  runtime.SetMinUnit(cm);
  EXPECT_EQ(runtime.Rcp_Limit(), 0);

  TScaleSetting design(nullptr);
  design.SetRcp_Scale(1);
  // In the designer, cm brings a limit of 1:100, which pushes the 1:1 scale to 1:100; Pixel also
  // switches Measure to Pixel.
  design.IncludeState(sfDesigning);
  design.SetMinUnit(cm);
  EXPECT_EQ(design.Rcp_Limit(), 100);
  EXPECT_EQ(design.Rcp_Scale(), 100) << "scale 1:1 exceeded the new limit";
  design.SetMinUnit(Pixel);
  EXPECT_EQ(design.Measure(), Pixel);
}

TEST(ScaleSetting, MeasureConversionsRoundTripEveryWorldValue) {
  TScaleSetting s(nullptr);
  // Every world value in ±32767 must survive ToMeasure followed by FromMeasure, so no rounding in
  // the conversion may lose a unit.
  for (Integer v = -32767; v <= 32767; ++v) {
    ASSERT_EQ(s.FromMeasure(s.ToMeasure(v)), v) << v;
  }
  // The default mm_10 shown in metres needs four decimals (0.0001 m), while in Pixel the measure
  // is the world value itself.
  EXPECT_EQ(s.MeasureDecimals(), 4);
  s.SetMinUnit(Pixel);
  EXPECT_EQ(s.MeasureDecimals(), 0);
  EXPECT_EQ(s.ToMeasure(17), 17);
}

TEST(ScaleSetting, LengthsUseTheExactRatio) {
  auto sHolder = LoadedSetting(mm_10, 1);
  TScaleSetting& s = *sHolder;
  EXPECT_EQ(s.WorldToPixels(0), 0);
  // At 0.375 pixels per unit: 100 → 37.5 → 38, −3 → −1.125 → −1, and 3 pixels → 8 units.
  EXPECT_EQ(s.WorldToPixels(100), 38);
  EXPECT_EQ(s.WorldToPixels(-3), -1);
  EXPECT_EQ(s.PixelsToWorld(3), 8);
  EXPECT_EQ(s.MinMarkSize(), 8);
  EXPECT_EQ(s.MillimetresToPixels(10), 38);  // 37.5, ties to even

  // In Pixel units at 1:2, one pixel covers two world units in each direction.
  auto pHolder = LoadedSetting(Pixel, 2);
  TScaleSetting& p = *pHolder;
  EXPECT_EQ(p.WorldToPixels(10), 5);
  EXPECT_EQ(p.PixelsToWorld(5), 10);
}

TEST(ScaleSetting, PlaceOriginPutsTheExtentAtTheOriginCorner) {
  const TRect client{10, 20, 410, 320};
  const TRect extent{1000, 2000, 5000, 4000};  // mm_10 at 1:1: 375 × 75 pixels
  struct Row {
    TOrigin origin;
    Integer x, y;
  };
  // Each expected origin is the client corner shifted by one of the extent's edges in pixels at
  // 0.375: left 375, top 750, right 1875, bottom 1500. Center places the origin as LeftTop does.
  const Row rows[] = {
      {LeftTop, 10 - 375, 20 - 750},
      {RightBottom, 10 + 1875, 20 + 1500},
      {LeftBottom, 10 - 375, 20 + 1500},
      {Center, 10 - 375, 20 - 750},
  };
  for (const Row& row : rows) {
    auto sHolder = LoadedSetting(mm_10, 1, row.origin);
  TScaleSetting& s = *sHolder;
    s.PlaceOrigin(client, extent);
    EXPECT_EQ(s.BaseOriginX(), row.x) << row.origin;
    EXPECT_EQ(s.BaseOriginY(), row.y) << row.origin;
  }

  auto centredHolder = LoadedSetting(mm_10, 1);
  TScaleSetting& centred = *centredHolder;
  // Centring adds half of the client space left over by the extent's 1500 × 750 pixels: (400 −
  // 1500) / 2 = −550 and (300 − 750) / 2 = −225, both negative, so the extent overhangs equally on
  // each side.
  centred.IncludeState(sfCenterX | sfCenterY);
  centred.PlaceOrigin(client, extent);
  EXPECT_EQ(centred.BaseOriginX(), 10 - 375 + (400 - 1500) / 2);
  EXPECT_EQ(centred.BaseOriginY(), 20 - 750 + (300 - 750) / 2);
}

TEST(ScaleSetting, ApplyMappingSignsTheViewportOnFlippedAxes) {
  auto sHolder = LoadedSetting(mm_10, 1, RightBottom);
  TScaleSetting& s = *sHolder;
  EXPECT_EQ(s.BaseOriginX(), 800);
  EXPECT_EQ(s.BaseOriginY(), 600);
  TDeviceContext dc(TDeviceCaps::ForPixels(800, 600, 96));
  s.IncludeState(sfMappingDirty);
  // ApplyMapping writes an anisotropic mapping and clears sfMappingDirty. Both viewport extents
  // are negated, so world values grow leftwards and upwards from (800, 600): 1000 units × 0.375 =
  // 375 pixels.
  s.ApplyMapping(&dc);
  EXPECT_FALSE(s.HasState(sfMappingDirty));
  EXPECT_EQ(dc.Mapping().MapMode, MM_ANISOTROPIC);
  EXPECT_EQ(dc.Mapping().ViewportExt, (TSize{-12288, -12288}));
  EXPECT_EQ(dc.Mapping().WindowExt, (TSize{32767, 32767}));
  EXPECT_EQ(dc.Mapping().ViewportOrg, (TPoint{800, 600}));
  // 1000 world units (10 cm) left of and above the corner.
  EXPECT_EQ(dc.LPtoDP({1000, 1000}), (TPoint{800 - 375, 600 - 375}));

  // Under sfFixedExtents the viewport extent is written without the flip sign.
  s.IncludeState(sfFixedExtents);
  s.ApplyMapping(&dc);
  EXPECT_EQ(dc.Mapping().ViewportExt, (TSize{12288, 12288}));
}

// A document of fixed extent that counts what ZoomToFit asks of it.
struct FakeDocument : TFitTarget {
  TRect client{0, 0, 400, 300};
  TRect extent{0, 0, 0, 0};
  // These count calls to InvalidateExtents and ScaleChangedAll.
  int invalidations = 0;
  int rescales = 0;
  // When set, the first ScaleChangedAll asks for one more fit pass through sfRefit and then clears
  // this pointer, so exactly one extra pass is expected.
  TScaleSetting* refitOnce = nullptr;
  TRect FitClientRect() override { return client; }
  void GetExtent(TRect& R) override { R = extent; }
  void InvalidateExtents() override { ++invalidations; }
  void ScaleChangedAll() override {
    ++rescales;
    if (refitOnce) {
      refitOnce->IncludeState(sfRefit);
      refitOnce = nullptr;
    }
  }
};

TEST(ScaleSetting, ZoomToFitFitsCentresAndRefits) {
  auto sHolder = LoadedSetting(mm_10, 1);
  TScaleSetting& s = *sHolder;
  FakeDocument doc;
  doc.extent = {0, 0, 100000, 50000};  // 10 m × 5 m
  doc.refitOnce = &s;
  // The refit asked for in the first callback brings a second pass, hence two rescales and two
  // invalidations.
  s.ZoomToFit(doc);
  // 400 px across 10 m, 300 px across 5 m: the width decides.
  EXPECT_DOUBLE_EQ(s.Scale(), 400 / (0.0001 * 100000 * 3750));
  EXPECT_EQ(doc.rescales, 2) << "one refit pass was asked for";
  EXPECT_EQ(doc.invalidations, 2);
  // All transient flags are cleared once the fit ends, and the scroll origin equals the base
  // origin.
  EXPECT_FALSE(s.HasState(sfScaleChanged | sfRefit | sfCenterX | sfCenterY));
  EXPECT_EQ(s.OriginX(), s.BaseOriginX());
  EXPECT_EQ(s.BaseOriginX(), 0);
  // At the chosen scale 50000 units span 0.375 × 50000 × 400 / 37500 = 200 pixels, so the extent
  // sits (300 − 200) / 2 = 50 pixels down; horizontally it fills the width, so X is 0.
  EXPECT_EQ(s.BaseOriginY(), (300 - s.WorldToPixels(50000)) / 2);
}

// A drawing whose texts make it twice as wide in the world below 1:200 as above: the fit of
// the wide drawing lies below 1:200 and that of the narrow one above, so every pass asks for the
// other scale. The fit settles after a few passes on the scale at which the drawing fits, the
// same one from wherever it starts, with the texts measured for it.
struct SwingingDocument : TFitTarget {
  TScaleSetting* scale = nullptr;
  TRect extent{0, 0, 200000, 1000};
  int rescales = 0;
  // Set once more than 100 callbacks arrive, so that the test can report a fit that does not end.
  bool runaway = false;
  TRect FitClientRect() override { return {0, 0, 400, 300}; }
  void GetExtent(TRect& R) override { R = extent; }
  void InvalidateExtents() override {}
  void ScaleChangedAll() override {
    // A fit that does not end is cut off here, so that it fails instead of hanging.
    if (++rescales > 100) {
      runaway = true;
      return;
    }
    // The wide extent applies from 1:200 upward. A refit is asked for only when the width changes,
    // so the fit can stop once the extent agrees with the scale.
    const Integer width = scale->Scale() >= 1.0 / 200 ? 400000 : 200000;
    if (width != extent.Right) scale->IncludeState(sfRefit);
    extent.Right = width;
  }
};

TEST(ScaleSetting, ZoomToFitOfADrawingThatSwingsSettlesWhereItFits) {
  // A large and a tiny starting scale must reach the same fit, each starting with the extent that
  // matches that scale.
  for (const double start : {1.0, 1.0 / 100000}) {
    SCOPED_TRACE(start);
    auto sHolder = LoadedSetting(mm_10, 1);
    TScaleSetting& s = *sHolder;
    s.SetScale(start);
    SwingingDocument doc;
    doc.scale = &s;
    doc.extent.Right = start >= 1.0 / 200 ? 400000 : 200000;
    s.ZoomToFit(doc);
    EXPECT_FALSE(doc.runaway);
    EXPECT_LE(doc.rescales, 12);
    // The wide drawing's fit: 40 m across 400 px, at 0.375 px per unit at 1:1.
    EXPECT_DOUBLE_EQ(s.Scale(), 400 / (0.375 * 400000)) << "the wide drawing's fit, where the narrow one fits";
    // That scale, about 1:375, lies below 1:200, so the narrow 200000-unit extent applies and
    // spans 0.375 × 200000 / 375 = 200 pixels.
    EXPECT_EQ(doc.extent.Right, 200000) << "texts measured for the scale the fit settled on";
    EXPECT_LE(s.WorldToPixels(doc.extent.Right), 400);
    EXPECT_FALSE(s.HasState(sfScaleChanged | sfRefit | sfCenterX | sfCenterY));
  }
}

TEST(ScaleSetting, AssignCopiesTheMappingButNotTheReciprocalOrEvent) {
  // The source uses mm at 1:250 with origin RightTop, so its base origin X lies at the client's
  // right edge, 800.
  auto sourceHolder = LoadedSetting(mm, 250, RightTop);
  TScaleSetting& source = *sourceHolder;
  source.SetBlankZone(7);
  source.SetVisibleRect({1, 2, 3, 4});
  TScaleSetting copy(nullptr);
  copy.Assign(&source);
  EXPECT_EQ(copy.MinUnit(), mm);
  EXPECT_EQ(copy.Scale(), source.Scale());
  EXPECT_EQ(copy.ViewportExt(), source.ViewportExt());
  EXPECT_EQ(copy.Origin(), RightTop);
  EXPECT_EQ(copy.BlankZone(), 7);
  EXPECT_EQ(copy.BaseOriginX(), 800);
  // The reciprocal, the fixed extents and the visible rectangle stay at the copy's own defaults,
  // while sfScaleChanged is set on the copy.
  EXPECT_EQ(copy.Rcp_Scale(), 1);
  EXPECT_EQ(copy.FixedViewportExt(), 0);
  EXPECT_EQ(copy.VisibleRect(), TRect{});
  EXPECT_TRUE(copy.HasState(sfScaleChanged));
}

TEST(ScaleSetting, InitRuntimeMakesTheSettingCurrent) {
  TScaleSetting s(nullptr);
  s.InitRuntime(96, 10, 10);
  EXPECT_EQ(CurrentScale, &s);
  // CurrentScale is global, so it is cleared before s goes out of scope; no later test can then
  // see a pointer to a destroyed setting.
  CurrentScale = nullptr;
}

TEST(ScaleSetting, VisibleTopLeftTakesTheMinimaOfAReversedRect) {
  TScaleSetting s(nullptr);
  // Left 500 and right −20 are reversed while Y is ordered; VisibleTopLeft takes the smaller X and
  // the smaller Y.
  s.SetVisibleRect({500, 80, -20, 300});
  TPoint p;
  s.VisibleTopLeft(p);
  EXPECT_EQ(p, (TPoint{-20, 80}));
}

TEST(ScaleSetting, PixelsPerMetreComesFromTheDeviceWhenBelowOne) {
  // A 600-dpi page: 4961 pixels across 210 mm.
  TDeviceCaps caps;
  caps.HorzRes = 4961;
  caps.HorzSize = 210;
  TDeviceContext dc(caps);
  TCanvas canvas;
  canvas.SetHandle(&dc);
  TScaleSetting s(&canvas);
  // An explicit 5000 pixels per metre gives 0.5 pixels per mm_10 unit, and 0.5 × 32767 = 16383.5
  // rounds to 16384.
  s.SetPixelsPerMetre(5000);
  EXPECT_EQ(s.PixelsPerMetre(), 5000);
  EXPECT_EQ(s.ViewportExt(), Round(0.5 * 32767));
  // Zero hands the value to the device: 4961 pixels over 210 mm gives 23623.8 → 23624 per metre,
  // or 2.36 pixels per unit, so the window side now shrinks to about 32767 / 2.3624 ≈ 13870.
  s.SetPixelsPerMetre(0);
  EXPECT_EQ(s.PixelsPerMetre(), Round(4961.0 / 210 * 1000));
  EXPECT_EQ(s.ViewportExt(), 32767);  // now more than one pixel per world unit
  EXPECT_EQ(s.WindowExt(), Round(32767 / (0.0001 * s.PixelsPerMetre())));
}

}  // namespace
