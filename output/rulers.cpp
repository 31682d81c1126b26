#include "output/rulers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "document/data_mod.h"
#include "document/data_module.h"
#include "document/layer_module.h"
#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/object_records.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"
#include "surface/draw_box.h"

namespace {

// Labels longer than this are cut: a ruler's thickness follows its longest label.
constexpr std::size_t MaxLabelLength = 10;

// The decimal exponent of V; where the logarithm is undefined (V = 0) it counts as 0.
Integer TruncLog10(double V) {
  if (!(V > 0)) return 0;
  return static_cast<Integer>(std::trunc(std::log10(V)));
}

TPoint VisibleTopLeftOf(const TScaleSetting* S) {
  TPoint p;
  if (S != nullptr) S->VisibleTopLeft(p);
  return p;
}

TRect NormalizedVisibleRect(const TScaleSetting* S) {
  TRect v = S != nullptr ? S->VisibleRect() : TRect{0, 0, 0, 0};
  NormalizeRect(v);
  return v;
}

}  // namespace

// --- TScaleGenerator ------------------------------------------------------------------------

TScaleGenerator::TScaleGenerator() {
  SetWidth(20);
  SetClassFlags(gfPrePaint);
  SetOptions(TGeneratorOptions{goDontFind});
}

// --- TScaleObj ------------------------------------------------------------------------------

PW_OBJECT_CLASS_IMPL(TScaleObj, TpwObject)

TpwScales* TScaleObj::Scales() const { return dynamic_cast<TpwScales*>(Creator()); }

TScalePosition TScaleObj::Position() const {
  const TpwScales* scales = Scales();
  return scales != nullptr ? scales->Position() : spBorder;
}

Word TScaleObj::NoExtentFlags() const {
  if (Position() == spBorder) return ofNoExtentX | ofNoExtentY;
  return IsHorizontal() ? ofNoExtentX : ofNoExtentY;
}

TCustomDrawBox* TScaleObj::Box() const {
  const TpwScales* scales = Scales();
  return scales != nullptr ? scales->DrawForm() : nullptr;
}

Integer TScaleObj::TickLength() const { return Generator() != nullptr ? Generator()->Width() : 0; }

// Along its length a ruler always starts at the visible area's edge; across it, a border ruler
// follows the edge and a zero ruler keeps its own line.
Integer TScaleObj::GetX() {
  if (IsHorizontal() || Position() == spBorder) return VisibleTopLeftOf(CurrentScale).X;
  return TpwObject::GetX();
}

Integer TScaleObj::GetY() {
  if (!IsHorizontal() || Position() == spBorder) return VisibleTopLeftOf(CurrentScale).Y;
  return TpwObject::GetY();
}

Integer TScaleObj::GetHeight() {
  if (IsHorizontal()) return SaturatedAdd(TickLength(), FLabelSize);
  const TRect v = NormalizedVisibleRect(CurrentScale);
  return SaturatedSub(v.Bottom, v.Top);
}

Integer TScaleObj::GetWidth() {
  if (!IsHorizontal()) return SaturatedAdd(TickLength(), FLabelSize);
  const TRect v = NormalizedVisibleRect(CurrentScale);
  return SaturatedSub(v.Right, v.Left);
}

// A ruler is part of the view, not of the drawing: deleting the selection leaves it in place.
void TScaleObj::Delete() { Select(1); }

void TScaleObj::ReadWrite(TStream* Stream, Byte Mode) {
  TpwObject::ReadWrite(Stream, Mode);
  if (Stream == nullptr) return;
  if (IsWriteMode(Mode)) {
    Stream->WriteByte(FOrientation);
    Stream->WriteInteger(FLabelSize);
  } else if (IsReadMode(Mode)) {
    SetOrientation(Stream->ReadByte());
    // A damaged record must not make the ruler cover the coordinate range.
    FLabelSize = std::clamp(Stream->ReadInteger(), 0, MaxCoord);
  }
}

void TScaleObj::MoveBy(const TPoint& D) {
  if (IsHorizontal()) SetY(SaturatedAdd(GetY(), D.Y));
  else SetX(SaturatedAdd(GetX(), D.X));
  BoundsChanged();
}

// The ruler's area is repainted directly rather than through the document's changed area: a
// box ruler is no part of the document, and a border ruler's area depends on the view.
void TScaleObj::Changed() {
  TCustomDrawBox* box = Box();
  if (box == nullptr || !box->HandleAllocated()) return;
  box->ResetWindowOrigin();
  TRect bounds;
  GetBounds(bounds);
  TPoint corners[2] = {{bounds.Left, bounds.Top}, {bounds.Right, bounds.Bottom}};
  LPtoDP(box->Canvas()->Handle(), corners, 2);
  TRect device{corners[0].X, corners[0].Y, corners[1].X, corners[1].Y};
  NormalizeRect(device);
  device = {device.Left - 1, device.Top - 1, device.Right + 1, device.Bottom + 1};
  InvalidateRect(box->Handle(), &device, true);
}

void TScaleObj::DrawShape() {
  TCanvas* canvas = ScaleCanvas();
  if (canvas == nullptr) return;
  canvas->MoveTo(0, 0);
  if (IsHorizontal()) canvas->LineTo(GetWidth(), 0);
  else canvas->LineTo(0, GetHeight());
}

void TScaleObj::DrawObject() {
  if (TpwCreator* creator = Creator()) creator->ApplyColors(this);
  DrawShape();
  if (IsHorizontal()) DrawHorizontalTicks();
  else DrawVerticalTicks();
}

void TScaleObj::Hide() {
  if (Position() == spBorder) {
    if (TCustomDrawBox* box = Box()) {
      if (IsHorizontal()) box->RemoveFixedRectV();
      else box->RemoveFixedRectH();
    }
  }
  TpwObject::Hide();
}

// A border ruler stays in place while the drawing scrolls across it, so after such a scroll
// its own area holds what was painted before the scroll: it must be painted anew.
void TScaleObj::PrepareOutput(TOutputInfo& Info) {
  IncludeFlags(NoExtentFlags());
  if (Info.Code != 200 || Position() != spBorder) return;
  const TCustomDrawBox* box = Box();
  if (box == nullptr) return;
  const Word scrolledAcross = IsHorizontal() ? ssScrolledY : ssScrolledX;
  if ((box->ScrollState() & scrolledAcross) != 0) Changed();
}

std::string TScaleObj::LabelText(Integer V, Integer Step, TScaleNums Ruler) {
  if (Ruler == rMinUnit || CurrentScale == nullptr) return std::to_string(V);
  const Integer decimals = std::max(CurrentScale->MeasureDecimals() - TruncLog10(Step), 0);
  const Integer width = V == 0 ? 1 : TruncLog10(std::abs(static_cast<double>(V))) + 1;
  char text[512];
  std::snprintf(text, sizeof text, "%*.*f", width, std::min(decimals, 300), CurrentScale->ToMeasure(V));
  return text;
}

void TScaleObj::DrawLabel(Integer V, Integer Step, Integer X, Integer Y) {
  TCanvas* canvas = ScaleCanvas();
  const TpwScales* scales = Scales();
  if (canvas == nullptr || scales == nullptr) return;
  canvas->Brush()->SetStyle(bsClear);
  std::string text = LabelText(V, Step, scales->Ruler());
  if (text.size() > MaxLabelLength) text.resize(MaxLabelLength);
  if (IsHorizontal()) {
    FLabelSize = std::max(FLabelSize, canvas->TextHeight(text));
    const Integer y = CurrentScale != nullptr && CurrentScale->FlippedY() ? FLabelSize : 0;
    canvas->TextOut(X, y, text);
  } else {
    const Integer tw = canvas->TextWidth(text);
    FLabelSize = std::max(FLabelSize, tw);
    const Integer x = CurrentScale != nullptr && CurrentScale->FlippedX() ? SaturatedAdd(X, tw) : X;
    canvas->TextOut(x, Y, text);
  }
}

namespace {

// Ticks closer than this many pixels are left out, as the grid leaves out its lines.
constexpr Integer MinTickSpacing = 3;
// Pixels kept free between one number and the next.
constexpr Integer MinLabelGap = 4;
// A step this long reaches past every coordinate; no search for a wider one goes beyond it.
constexpr Int64 MaxRulerStep = Int64{1} << 33;

// Whether Length world units show as at least Pixels pixels at the current scale. A setting
// without a resolution (its box has not loaded) gives a length no pixels: nothing is left out.
bool ShowsAtLeast(Int64 Length, Integer Pixels) {
  const TScaleSetting& s = *CurrentScale;
  if (s.MinUnit() != Pixel && s.PixelsPerMetre() <= 0) return true;
  return Length >= MaxInt || s.WorldToPixels(static_cast<Integer>(Length)) >= Pixels;
}

// The factor after F in the series 1, 2, 5, 10, 20, 50, ...
Int64 Next125(Int64 F) {
  Int64 decade = 1;
  while (F / decade >= 10) decade *= 10;
  return F / decade == 2 ? 5 * decade : 2 * F;
}

// Every tick whose distance from world 0 is a multiple of Tick is drawn; every one that is a
// multiple of Label (0: none) carries a number.
struct TRulerSteps {
  Int64 Tick;
  Int64 Label;
};

// While the grid's steps lie a few pixels apart, ticks follow the grid and every Every-th one is
// numbered. Closer ones thin out to a 1-2-5 multiple of the grid step, and the numbers step in
// 1-2-5 multiples as well: on drawn ticks, at least Every ticks apart and no closer than
// LabelRoom world units. A paint then draws a number of ticks and numbers bounded by the pixels
// of the view, whatever the scale.
TRulerSteps RulerSteps(Int64 GridStep, Integer Every, const std::function<Int64()>& LabelRoom) {
  Int64 factor = 1;
  while (!ShowsAtLeast(GridStep * factor, MinTickSpacing) && GridStep * factor < MaxRulerStep)
    factor = Next125(factor);
  TRulerSteps steps{GridStep * factor, 0};
  if (Every <= 0) return steps;
  if (factor == 1) {
    steps.Label = Every * GridStep;
    return steps;
  }
  const Int64 room = LabelRoom();
  const Int64 fewest = Every > MaxRulerStep / factor ? MaxRulerStep : Every * factor;
  Int64 numbered = factor;
  while ((numbered < fewest || numbered % factor != 0 || numbered * GridStep < room) &&
         numbered * GridStep < MaxRulerStep)
    numbered = Next125(numbered);
  steps.Label = numbered * GridStep;
  return steps;
}

bool Labelled(Int64 V, const TRulerSteps& Steps) { return Steps.Label > 0 && V % Steps.Label == 0; }

// The first tick drawn lies a step before the visible area.
Int64 FirstTick(Integer VisibleStart, Int64 Tick) { return (VisibleStart / Tick - 1) * Tick; }

}  // namespace

Integer TScaleObj::LabelExtent(Int64 V, Integer Step) {
  TCanvas* canvas = ScaleCanvas();
  const TpwScales* scales = Scales();
  if (canvas == nullptr || scales == nullptr) return 0;
  std::string text = LabelText(SaturatedInt(V), Step, scales->Ruler());
  if (text.size() > MaxLabelLength) text.resize(MaxLabelLength);
  return IsHorizontal() ? canvas->TextWidth(text) : canvas->TextHeight(text);
}

// Ticks run one step beyond the visible area on both sides, so that a label that begins outside
// still shows its visible part.
void TScaleObj::DrawHorizontalTicks() {
  const TCustomDrawBox* box = Box();
  TCanvas* canvas = ScaleCanvas();
  if (box == nullptr || canvas == nullptr) return;
  const Int64 gridStep = box->Grid()->IncHorz();
  if (gridStep > 0) {
    const TRect v = NormalizedVisibleRect(CurrentScale);
    const Integer left = GetLeft();
    const Integer sign = CurrentScale->SignX();
    const TRulerSteps steps =
        RulerSteps(gridStep, Scales()->NumberEvery(), [&] { return LabelRoom(gridStep, v.Left, v.Right); });
    const Integer tick = static_cast<Integer>(std::min<Int64>(steps.Tick, MaxInt));
    for (Int64 x = FirstTick(v.Left, steps.Tick); x < v.Right + steps.Tick; x += steps.Tick) {
      const Integer xl = SaturatedInt(x - left);
      canvas->MoveTo(xl, 0);
      canvas->LineTo(xl, TickLength());
      if (Labelled(x, steps)) DrawLabel(static_cast<Integer>(x), tick, SaturatedAdd(xl, 5 * sign), 0);
    }
  }
  FixStrip();
}

void TScaleObj::DrawVerticalTicks() {
  const TCustomDrawBox* box = Box();
  TCanvas* canvas = ScaleCanvas();
  if (box == nullptr || canvas == nullptr) return;
  const Int64 gridStep = box->Grid()->IncVert();
  if (gridStep > 0) {
    const TRect v = NormalizedVisibleRect(CurrentScale);
    const Integer top = GetTop();
    const TRulerSteps steps =
        RulerSteps(gridStep, Scales()->NumberEvery(), [&] { return LabelRoom(gridStep, v.Top, v.Bottom); });
    const Integer tick = static_cast<Integer>(std::min<Int64>(steps.Tick, MaxInt));
    for (Int64 y = FirstTick(v.Top, steps.Tick); y < v.Bottom + steps.Tick; y += steps.Tick) {
      const Integer yl = SaturatedInt(y - top);
      canvas->MoveTo(0, yl);
      canvas->LineTo(TickLength(), yl);
      // The horizontal ruler already numbers the corner where both meet.
      if (y != 0 && Labelled(y, steps)) DrawLabel(static_cast<Integer>(y), tick, TickLength(), yl);
    }
  }
  FixStrip();
}

// The room a number needs along the ruler: the longest of the numbers at both ends of the
// visible range (the widest, having the most digits) and a gap. Measured with the decimals of
// the grid step, the widest a thinned ruler shows.
Int64 TScaleObj::LabelRoom(Int64 GridStep, Integer VisibleStart, Integer VisibleEnd) {
  const Int64 first = FirstTick(VisibleStart, GridStep);
  const Int64 last = Int64{VisibleEnd} + GridStep;
  const Integer step = static_cast<Integer>(std::min<Int64>(GridStep, MaxInt));
  const Integer widest = std::max(LabelExtent(first, step), LabelExtent(last, step));
  return Int64{widest} + CurrentScale->PixelsToWorld(MinLabelGap);
}

// The canvas origin sits at the ruler's corner while it draws, so the strip is given in local
// coordinates: the same device rectangle as the ruler's world bounds with the origin at rest.
void TScaleObj::FixStrip() {
  TCustomDrawBox* box = Box();
  if (box == nullptr || Position() != spBorder) return;
  if (CurrentScale != nullptr && CurrentScale->HasState(sfPrinting)) return;
  const TRect strip{0, 0, GetWidth(), GetHeight()};
  if (IsHorizontal()) box->SetFixedRectV(strip);
  else box->SetFixedRectH(strip);
}

// --- TpwScales ------------------------------------------------------------------------------

TpwScales::TpwScales(TComponent* AOwner) : TpwPoints(AOwner) { TpwScales::CreateGenerator(); }

void TpwScales::CreateGenerator() { SetGenerator(std::make_unique<TScaleGenerator>()); }

TCapClass TpwScales::DefaultObjectClass() { return TScaleObj::StaticClass(); }

void TpwScales::SetPosition(TScalePosition Value) {
  if (Value == FPosition) return;
  FPosition = Value;
  if (Value == spZero) {
    // Rulers on a world line scroll with the drawing: no strip stays behind.
    if (TCustomDrawBox* box = DrawForm()) {
      box->RemoveFixedRectH();
      box->RemoveFixedRectV();
    }
  } else {
    SetMoveable(false);
  }
}

// Only a ruler on a world line can be dragged; a border ruler cannot even be hit.
void TpwScales::SetMoveable(bool Value) {
  if (Value == FMoveable) return;
  FMoveable = Value;
  TGeneratorOptions options = Generator()->Options();
  if (!Value) {
    options.Include(goDontFind);
    Generator()->SetOptions(options);
    return;
  }
  options.Exclude(goDontFind);
  Generator()->SetOptions(options);
  SetPosition(spZero);
}

// With both directions the first ruler made is the horizontal one: the generator counts the
// rulers alive, the new one included.
void TpwScales::SetObjectData(TpwObject* Obj) {
  if (auto* ruler = dynamic_cast<TScaleObj*>(Obj)) {
    Byte orientation = FDirection == vertical ? 1 : 0;
    if (FDirection == both) orientation = Generator()->ObjectCount() > 1 ? 1 : 0;
    ruler->SetOrientation(orientation);
    if (FPosition == spBorder) ruler->IncludeFlags(ofNoExtentX | ofNoExtentY);
    else ruler->IncludeFlags(orientation == 0 ? ofNoExtentX : ofNoExtentY);
  }
  TpwPoints::SetObjectData(Obj);
}

void TpwScales::Loaded() {
  TpwPoints::Loaded();
  if (ComponentState().Contains(csDesigning)) return;
  try {
    CreateRulers();
  } catch (const EListError&) {
    MessageDlg(ScalesCreationOrderText, mtError, TMsgDlgButtons{mbOK}, 0);
  }
}

void TpwScales::CreateRulers() {
  TCustomDrawBox* box = DrawForm();
  if (box == nullptr) return;
  const TPoint at{2, 2};
  if (!CreateBoxObjects()) {
    CreateDocumentRuler();
    if (FDirection == both) CreateDocumentRuler();
    return;
  }
  if (FDirection != vertical) box->SetBoxObject(0, CreateObjectAt(at));
  if (FDirection != horizontal) box->SetBoxObject(1, CreateObjectAt(at));
  SetCreateBoxObjects(false);
}

namespace {

// Whether Module has a layer to take a ruler now. A standard module has its one layer from its
// construction on, loaded or not; a layer module makes its layers only when it has loaded. Of
// other modules only a loaded one is trusted to have made its storage.
bool CanTakeObjects(TpwDataMod* Module) {
  if (Module == nullptr) return false;
  if (const auto* standard = dynamic_cast<const TpwDataModule*>(Module)) return standard->Layer() != nullptr;
  if (const auto* layered = dynamic_cast<const TLayerModule*>(Module)) return layered->Layers()->Count() > 0;
  return !Module->ComponentState().Contains(csLoading);
}

}  // namespace

// A ruler added to a module without a layer would land in a layer of its own making, or
// nowhere. That is the platform's list index error.
void TpwScales::CreateDocumentRuler() {
  if (!CanTakeObjects(DataModule())) throw EListError(Format(PlatformText::ListIndexError, {0}));
  CreateObjectAt({2, 2});
}
