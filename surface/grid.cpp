#include "surface/grid.h"

#include <algorithm>
#include <cmath>

#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "platform/core/system.h"
#include "platform/graphics/canvas.h"
#include "surface/draw_box.h"

TpwGrid::TpwGrid(TCustomDrawBox* ABox) : FPen(std::make_unique<TPen>()), FBox(ABox) {
  FPen->OnChange = [this](TObject*) { Changed(); };
}

TpwGrid::~TpwGrid() = default;

void TpwGrid::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (Value && FShowEvery <= 0) FShowEvery = 1;
  Changed();
}

void TpwGrid::SetShowEvery(Integer Value) {
  if (Value == FShowEvery) return;
  FShowEvery = Value;
  FVisible = Value > 0;
  Changed();
}

void TpwGrid::SetIncHorz(Integer Value) {
  if (Value == FIncHorz) return;
  FIncHorz = Value;
  Changed();
}

void TpwGrid::SetIncVert(Integer Value) {
  if (Value == FIncVert) return;
  FIncVert = Value;
  Changed();
}

void TpwGrid::Changed() {
  if (FBox != nullptr) FBox->Invalidate();
}

void TpwGrid::SnapToGrid(TPoint& P) const {
  // Ties go to the even neighbour, as every rounding of the kit does. The grid line nearest to a
  // point at an end of the range may lie beyond it; the point then stays at that end.
  if (FIncHorz > 0) P.X = SaturatedInt(Int64{FIncHorz} * Round(static_cast<double>(P.X) / FIncHorz));
  if (FIncVert > 0) P.Y = SaturatedInt(Int64{FIncVert} * Round(static_cast<double>(P.Y) / FIncVert));
}

namespace {
// Lines closer than this many pixels would only fill the view with the grid's colour.
constexpr Integer MinGridSpacing = 3;

Integer ToCoordinate(Int64 V) { return static_cast<Integer>(std::clamp<Int64>(V, -MaxInt, MaxInt)); }

// The distance between drawn lines of one direction in world units, 0 when none are drawn:
// steps times ShowEvery may exceed an Integer, and steps below a few pixels are left out.
Int64 DrawnStep(Integer Increment, Integer ShowEvery) {
  const Int64 step = Int64{Increment} * ShowEvery;
  if (step <= 0) return 0;
  if (step < MaxInt && CurrentScale->WorldToPixels(static_cast<Integer>(step)) < MinGridSpacing) return 0;
  return step;
}
}  // namespace

void TpwGrid::Draw(const TRect& R) const {
  if (CurrentScale == nullptr || CurrentScale->Canvas() == nullptr) return;
  TCanvas* canvas = CurrentScale->Canvas();
  // One pixel in world units: lines reach one pixel beyond the repainted area on both ends.
  const Integer a = CurrentScale->PixelsToWorld(1);
  canvas->SetPen(FPen.get());

  if (const Int64 h = DrawnStep(FIncHorz, FShowEvery); h > 0) {
    Int64 x = h * ((Int64{R.Left} - a) / h);
    if (x < R.Left) x += h;
    for (; x < Int64{R.Right} + a; x += h) {
      canvas->MoveTo(ToCoordinate(x), ToCoordinate(Int64{R.Top} - a));
      canvas->LineTo(ToCoordinate(x), ToCoordinate(Int64{R.Bottom} + a));
    }
  }
  const Int64 v = DrawnStep(FIncVert, FShowEvery);
  if (v <= 0) return;
  Int64 y = v * ((Int64{R.Top} - a) / v);
  if (y < R.Top) y += v;
  for (; y < Int64{R.Bottom} + a; y += v) {
    canvas->MoveTo(ToCoordinate(Int64{R.Left} - a), ToCoordinate(y));
    canvas->LineTo(ToCoordinate(Int64{R.Right} + a), ToCoordinate(y));
  }
}
