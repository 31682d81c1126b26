#include "geometry/scale_setting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/process_state.h"
#include "geometry/shared_types.h"
#include "platform/core/system.h"
#include "platform/graphics/canvas.h"

double UnitLength(TLenUnits Unit) {
  switch (Unit) {
    case Meter: return 1;
    case dm: return 0.1;
    case cm: return 0.01;
    case mm: return 0.001;
    case mm_10: return 0.0001;
    case Pixel: return 1;
  }
  return 1;
}

double UnitsPerMetre(TLenUnits Unit) {
  switch (Unit) {
    case Meter: return 1;
    case dm: return 10;
    case cm: return 100;
    case mm: return 1000;
    case mm_10: return 10000;
    case Pixel: return 1;
  }
  return 1;
}

TScaleSetting::TScaleSetting(TCanvas* Canvas) : FCanvas(Canvas) {}

// --- published properties ------------------------------------------------------------------

void TScaleSetting::SetRcp_Scale(Integer Value) {
  // The extents and OnScaleChange are left alone: the box recomputes them when it has loaded.
  FRcp_Scale = Value > 0 ? Value : 1;
  FScale = 1.0 / FRcp_Scale;
}

Integer TScaleSetting::Rcp_Limit() const { return FScaleLimit == 0 ? 0 : Round(1 / FScaleLimit); }

void TScaleSetting::SetRcp_Limit(Integer Value) { FScaleLimit = Value > 0 ? 1.0 / Value : 0; }

void TScaleSetting::SetMinUnit(TLenUnits Value) {
  if (Value == FMinUnit) return;
  FMinUnit = Value;
  if (!HasState(sfDesigning)) return;
  // In the designer a new unit brings sensible companions: pixels are shown as pixels, and a
  // length unit limits the scale to 1:1 of a tenth of a millimetre per unit step.
  if (Value == Pixel) {
    FMeasure = Pixel;
    return;
  }
  FScaleLimit = 1 / (U() * 10000);
  if (FScaleLimit < FScale) SetRcp_Scale(Round(U() * 10000));
}

double TScaleSetting::MaxWorld() const {
  if (FMinUnit == Pixel) return MaxCoord;
  return U() * MaxCoord * M();
}

void TScaleSetting::SetMaxWorld(double D) {
  if (FMinUnit == Pixel) return;
  // The finest unit whose MaxCoord steps still cover D.
  while (U() < D / MaxCoord / M() && FMinUnit != Meter)
    SetMinUnit(static_cast<TLenUnits>(FMinUnit - 1));
}

// --- scale ---------------------------------------------------------------------------------

double TScaleSetting::GetScale() const { return FScale > 0 ? FScale : 1.0; }

void TScaleSetting::SetScale(double D) {
  if (D == FScale) return;
  if (D <= 0) FScale = 1.0;
  else if (FScaleLimit != 0 && D > FScaleLimit) FScale = FScaleLimit;
  else FScale = D;
  FRcp_Scale = Round(1 / FScale);
  FitExtents();
  ScaleChangeDone();
}

double TScaleSetting::ZoomOutLimit() const {
  const double limit = FRcp_OutLimit > 0 ? 1.0 / FRcp_OutLimit : 0;
  // The extents show a scale as long as one window extent maps to at least a whole device unit.
  if (FMinUnit == Pixel) return std::max(limit, 1.0 / MaxCoord);
  const double q = U() * FPixelsPerMetre;
  if (q <= 0) return limit;
  return std::max(limit, 1 / (q * MaxCoord));
}

void TScaleSetting::ScaleChangeDone() {
  if (OnScaleChange) OnScaleChange(this);
  IncludeState(sfScaleChanged);
}

// --- units ---------------------------------------------------------------------------------

double TScaleSetting::ToMeasure(Integer V) const {
  if (FMinUnit == Pixel) return V;
  return V * U() * M();
}

Integer TScaleSetting::FromMeasure(double D) const {
  if (FMinUnit == Pixel) return Round(D);
  return Round(D / U() / M());
}

Integer TScaleSetting::WorldToPixels(Integer V) const {
  if (V == 0) return 0;
  if (FMinUnit == Pixel) return Round(GetScale() * V);
  return Round(V * U() * FPixelsPerMetre * GetScale());
}

Integer TScaleSetting::PixelsToWorld(Integer V) const {
  if (V == 0) return 0;
  if (FMinUnit == Pixel) return Round(V / GetScale());
  // Before the box has loaded there is no resolution, and a pixel has no length in the world.
  if (FPixelsPerMetre <= 0) return 0;
  return Round(V / (U() * FPixelsPerMetre * GetScale()));
}

Integer TScaleSetting::MillimetresToPixels(double D) const {
  if (D == 0) return 0;
  return Round(D * FPixelsPerMetre / 1000);
}

Integer TScaleSetting::MinMarkSize() const { return PixelsToWorld(3); }

Integer TScaleSetting::MeasureDecimals() const {
  // The unit factors are decimal fractions that binary floating point holds only nearly; the
  // tolerance keeps 0.0001 × 10^4 from counting as just below 1.
  double v = ToMeasure(1);
  Integer n = 0;
  while (v < 1 - 1e-9 && n < 32) {
    v *= 10;
    ++n;
  }
  return n;
}

// --- orientation ---------------------------------------------------------------------------

bool TScaleSetting::FlippedX() const { return FOrigin == RightTop || FOrigin == RightBottom; }
bool TScaleSetting::FlippedY() const { return FOrigin == LeftBottom || FOrigin == RightBottom; }

// --- mapping -------------------------------------------------------------------------------

void TScaleSetting::ComputeExtents() {
  if (FitExtents()) ScaleChangeDone();
}

bool TScaleSetting::FitExtents() {
  const double s = GetScale();
  // A scale too small for 16-bit extents is raised to the smallest one they represent, e /
  // MaxCoord, with the window extent at MaxCoord. The scale limit bounds zooming in and cannot
  // forbid this: the raised scale is the only one the mapping can show.
  auto raiseTo = [this](double e, double pixelsPerUnit) {
    FScale = e / MaxCoord;
    FRcp_Scale = Round(1 / FScale);
    FViewportExt = Round(pixelsPerUnit * e);
    FWindowExt = MaxCoord;
    return true;
  };
  if (FMinUnit == Pixel) {
    double e = s * MaxCoord;
    while (e < 1) e *= 10;
    if (s < e / MaxCoord) return raiseTo(e, 1);
    FViewportExt = Round(e);
    FWindowExt = Round(e / s);
    return false;
  }
  const double q = U() * FPixelsPerMetre;  // pixels per world unit at 1:1
  // Without a resolution there is nothing to map yet; the box sets one when it has loaded.
  if (q <= 0) return false;
  double e = q >= 1 / s ? MaxCoord / q : s * MaxCoord;
  if (Round(q * e) == 0) {
    do e *= 10; while (Round(q * e) == 0);
    if (s < e / MaxCoord) return raiseTo(e, q);
  }
  FViewportExt = Round(q * e);
  FWindowExt = Round(e / s);
  return false;
}

void TScaleSetting::ApplyMapping(HDC DC) {
  SetMapMode(DC, MM_ANISOTROPIC);
  SetViewportOrgEx(DC, FOriginX, FOriginY, nullptr);
  SetWindowOrgEx(DC, 0, 0, nullptr);
  if (HasState(sfFixedExtents)) {
    SetWindowExtEx(DC, FFixedWindowExt, FFixedWindowExt, nullptr);
    SetViewportExtEx(DC, FFixedViewportExt, FFixedViewportExt, nullptr);
  } else {
    SetWindowExtEx(DC, FWindowExt, FWindowExt, nullptr);
    SetViewportExtEx(DC, SignX() * FViewportExt, SignY() * FViewportExt, nullptr);
  }
  ExcludeState(sfMappingDirty);
}

void TScaleSetting::SetFixedExtents(Integer ViewportExt, Integer WindowExt) {
  FFixedViewportExt = ViewportExt;
  FFixedWindowExt = WindowExt;
}

void TScaleSetting::FitScale(const TRect& Client, const TRect& Extent) {
  // Sides in 64 bits: a world extent may span more than an Integer holds.
  const double width = static_cast<double>(Extent.Width64());
  const double height = static_cast<double>(Extent.Height64());
  if (width == 0 || height == 0) return;
  double sx, sy;
  if (FMinUnit == Pixel) {
    sx = Client.Width() / width;
    sy = Client.Height() / height;
  } else {
    sx = Client.Width() / (U() * width * FPixelsPerMetre);
    sy = Client.Height() / (U() * height * FPixelsPerMetre);
  }
  SetScale(std::min(sx, sy));
}

void TScaleSetting::PlaceOrigin(const TRect& Client, const TRect& Extent) {
  FBaseOriginX = FlippedX() ? Client.Left + WorldToPixels(Extent.Right)
                            : Client.Left - WorldToPixels(Extent.Left);
  FBaseOriginY = FlippedY() ? Client.Top + WorldToPixels(Extent.Bottom)
                            : Client.Top - WorldToPixels(Extent.Top);
  if (HasState(sfCenterX)) FBaseOriginX += (Client.Width() - WorldToPixels(Extent.Width())) / 2;
  if (HasState(sfCenterY)) FBaseOriginY += (Client.Height() - WorldToPixels(Extent.Height())) / 2;
}

namespace {

// An empty document has the empty bounds as its extent; it is fitted as a single point at the
// world origin, which keeps the scale and centres the origin.
TRect FitExtent(TFitTarget& Target) {
  TRect extent;
  Target.GetExtent(extent);
  if (extent.Left > extent.Right || extent.Top > extent.Bottom) extent = {0, 0, 0, 0};
  return extent;
}

// Passes a fit takes after its first one before it settles on a scale of its own choosing.
constexpr std::size_t MaxRefitPasses = 8;

}  // namespace

void TScaleSetting::ZoomToFit(TFitTarget& Target) {
  TRect client = Target.FitClientRect();
  if (FBlankZone > 0) {
    const Integer blank = MillimetresToPixels(FBlankZone);
    client = {client.Left + blank, client.Top + blank, client.Right - blank, client.Bottom - blank};
  }
  IncludeState(sfCenterX | sfCenterY);

  FitScale(client, FitExtent(Target));
  if (HasState(sfScaleChanged)) {
    RescaleFor(Target);
    Refit(Target, client);
    ExcludeState(sfScaleChanged);
  }

  const TRect extent = FitExtent(Target);
  PlaceOrigin(client, extent);
  FOriginX = FBaseOriginX;
  FOriginY = FBaseOriginY;
  ExcludeState(sfCenterX | sfCenterY);
}

void TScaleSetting::RescaleFor(TFitTarget& Target) {
  Target.InvalidateExtents();
  if (FCanvas != nullptr) ApplyMapping(FCanvas->Handle());
  Target.ScaleChangedAll();
}

// Texts keep their size in pixels, so their size in the world - and the extent with it - follows
// the scale: each pass fits the extent measured at the scale of the pass before. Most drawings
// settle at once. Some never do: at one scale their texts measure too narrow for the next, and
// at that one too wide for the first. Such a fit ends after a bounded number of passes on the
// largest scale among the repeating ones (or all when none repeated) at which the drawing fits
// its window, so that the same drawing always settles on the same scale and nothing sticks out.
void TScaleSetting::Refit(TFitTarget& Target, const TRect& Client) {
  struct TPass {
    double Scale;  // the scale the extent was measured at
    bool Fits;     // the fit of that extent asked for this scale or a larger one
  };
  std::vector<TPass> passes;
  std::size_t cycleStart = 0;
  bool settled = true;
  while (HasState(sfRefit)) {
    if (passes.size() == MaxRefitPasses) {
      settled = false;
      break;
    }
    ExcludeState(sfRefit);
    const double measuredAt = FScale;
    FitScale(Client, FitExtent(Target));
    passes.push_back({measuredAt, FScale >= measuredAt});
    if (FScale != measuredAt) {
      const auto seen = std::find_if(passes.begin(), passes.end(), [&](const TPass& p) { return p.Scale == FScale; });
      if (seen != passes.end()) {
        cycleStart = static_cast<std::size_t>(seen - passes.begin());
        settled = false;
        break;
      }
    }
    RescaleFor(Target);
  }
  if (settled) return;

  const TPass* choice = nullptr;
  for (std::size_t i = cycleStart; i < passes.size(); ++i) {
    const TPass& p = passes[i];
    const bool better = choice == nullptr || (p.Fits && (!choice->Fits || p.Scale > choice->Scale)) ||
                        (!p.Fits && !choice->Fits && p.Scale < choice->Scale);
    if (better) choice = &p;
  }
  SetScale(choice->Scale);
  RescaleFor(Target);
  // The texts have their size for the chosen scale; that they would like another is known.
  ExcludeState(sfRefit);
}

void TScaleSetting::SetPixelsPerMetre(Integer V) {
  if (V == FPixelsPerMetre) return;
  if (V < 1) {
    TPoint devicePixels;
    DevicePixelsPerMetre(FCanvas != nullptr ? FCanvas->Handle() : nullptr, devicePixels);
    FPixelsPerMetre = devicePixels.X;
  } else {
    FPixelsPerMetre = V;
  }
  ComputeExtents();
}

void TScaleSetting::InitRuntime(Integer ScreenPixelsPerInch, Integer ClientWidth,
                                Integer ClientHeight) {
  FScale = 1.0 / FRcp_Scale;
  FPixelsPerMetre = Round(InchesPerMetre * ScreenPixelsPerInch);
  ComputeExtents();
  FFixedViewportExt = FViewportExt;
  FFixedWindowExt = FWindowExt;
  if (FlippedX()) FBaseOriginX = ClientWidth;
  if (FlippedY()) FBaseOriginY = ClientHeight;
  FOriginX = FBaseOriginX;
  FOriginY = FBaseOriginY;
  CurrentScale = this;
}

void TScaleSetting::VisibleTopLeft(TPoint& P) const {
  P = {std::min(FVisibleRect.Left, FVisibleRect.Right), std::min(FVisibleRect.Top, FVisibleRect.Bottom)};
}

void TScaleSetting::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TScaleSetting*>(Source);
  if (source == nullptr) return;
  if (FCanvas == nullptr) FCanvas = source->FCanvas;
  FBaseOriginX = source->FBaseOriginX;
  FBaseOriginY = source->FBaseOriginY;
  FOriginX = source->FOriginX;
  FOriginY = source->FOriginY;
  FViewportExt = source->FViewportExt;
  FWindowExt = source->FWindowExt;
  FMinUnit = source->FMinUnit;
  FScale = source->FScale;
  FScaleLimit = source->FScaleLimit;
  FMeasure = source->FMeasure;
  FPixelsPerMetre = source->FPixelsPerMetre;
  FBlankZone = source->FBlankZone;
  FOrigin = source->FOrigin;
  FRcp_OutLimit = source->FRcp_OutLimit;
  FScaleState = source->FScaleState | sfScaleChanged;
}
