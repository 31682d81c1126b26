/*
 * Lays out and paints a scale bar: Layout turns the scale setting into a round length in metres
 * and its pixel width, Paint draws that width as a half-black, half-white bar, and Caption labels
 * it; SetScale reruns Layout before invalidating.
 */
#include "apps/pipes/scale_bar.h"

#include <cmath>
#include <cstdio>

#include "geometry/scale_setting.h"
#include "platform/graphics/canvas.h"

TScaleBar::TScaleBar(TComponent* AOwner) : TCustomControl(AOwner) {}

void TScaleBar::SetScale(TScaleSetting* Value) {
  FScale = Value;
  Layout();
  Invalidate();
}

void TScaleBar::Layout() {
  FMetres = 0;
  FBarPixels = 0;
  if (FScale == nullptr) return;
  // Pixels per metre at this scale, from a length long enough to measure in whole pixels.
  constexpr double Probe = 1000.0;
  const double perMetre = FScale->WorldToPixels(FScale->FromMeasure(Probe)) / Probe;
  // Written negated so that a NaN rate also leaves the bar empty.
  if (!(perMetre > 0)) return;
  const double longest = MaxPixels / perMetre;
  // Example: MaxPixels 80 at 0.5 px/m gives longest 160 and power 100; 500 and 200 exceed 160, so
  // FMetres is 100 and FBarPixels 50.
  double power = std::pow(10.0, std::floor(std::log10(longest)));
  for (double step : {5.0, 2.0, 1.0})
    if (step * power <= longest) {
      FMetres = step * power;
      break;
    }
  if (FMetres == 0) FMetres = power / 2;
  FBarPixels = static_cast<Integer>(std::lround(FMetres * perMetre));
}

std::string TScaleBar::Caption() const {
  char text[32];
  // %g drops trailing zeros, so 2500 shows as "2.5 km".
  if (FMetres >= 1000) std::snprintf(text, sizeof text, "%g km", FMetres / 1000);
  else std::snprintf(text, sizeof text, "%g m", FMetres);
  return text;
}

void TScaleBar::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(client);
  if (FBarPixels <= 0) return;
  // The bar is 6 pixels high, centred vertically, 2 pixels in from the left; the caption starts 6
  // pixels past its end.
  const Integer top = client.Height() / 2 - 3;
  const Integer half = FBarPixels / 2;
  canvas->Brush()->SetColor(clBlack);
  canvas->FillRect({2, top, 2 + half, top + 6});
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect({2 + half, top, 2 + FBarPixels, top + 6});
  canvas->Brush()->SetColor(clBlack);
  canvas->FrameRect({2, top, 2 + FBarPixels, top + 6});
  canvas->Brush()->SetColor(clBtnFace);
  const std::string caption = Caption();
  canvas->TextOut(FBarPixels + 8, (client.Height() - canvas->TextHeight(caption)) / 2, caption);
}
