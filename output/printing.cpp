/*
 * Prints the drawing box's document on one page. Print opens the printer job, calls PrintPage and
 * the OnPrintSlave handler, then ends or aborts the job and makes the screen's scale setting
 * current again. PrintPage builds a page scale setting from the box's and makes it current. It
 * fits and places the box rectangle between the margins and scales the creators' fonts. It then
 * draws the grid, the objects and the frame through the objects' own drawing code. A scope guard
 * puts back the fonts, clip, DC state and current scale however the page ends. PageRect and
 * BoxRect are filled when empty and cleared after each page.
 */
#include "output/printing.h"

#include <algorithm>
#include <functional>

#include "document/data_mod.h"
#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/object_base.h"
#include "platform/graphics/canvas.h"
#include "platform/core/system.h"
#include "platform/graphics/gdi.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/printers.h"
#include "surface/draw_box.h"
#include "surface/grid.h"
#include "tools/creators.h"

namespace {

// Only the left and right edges are compared: the default {} is empty, and so is any rectangle of
// zero width.
bool IsEmptyRect(const TRect& R) { return R.Left == R.Right; }

TRect Intersection(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  // No overlap gives the empty {}.
  if (r.Left >= r.Right || r.Top >= r.Bottom) return {};
  return r;
}

// Every creator bound to the box, for what printing does to their fonts.
template <typename Action>
void ForEachCreator(TCustomDrawBox* Box, Action&& Do) {
  Box->ForEachTool(
      [&](TMouseTool* Tool, bool&) {
        // Tools of other kinds are passed over; the second lambda lets every tool through.
        if (auto* creator = dynamic_cast<TpwCreator*>(Tool)) Do(*creator);
      },
      [](TMouseTool*) { return true; });
}

}  // namespace

TpwPrinter::TpwPrinter(TComponent* AOwner) : TEnvironment(AOwner), FMargin(std::make_unique<TMargin>()) {}

TpwPrinter::~TpwPrinter() = default;

void TpwPrinter::SetScaling(TPrintScaling Value) {
  if (FScaling == Value) return;
  FScaling = Value;
  // Choosing psSetScale starts from 1.0; setting the scaling it already has keeps the current
  // scale.
  if (Value == psSetScale) FPrintScale = 1.0;
}

void TpwPrinter::SetBoxRect(const TRect& R) {
  FBoxRect = R;
  NormalizeRect(FBoxRect);
}

bool TpwPrinter::IsLandscape() {
  if (FScaling == psSetScale) return FLandscape;
  TpwDataMod* module = DrawForm() != nullptr ? DrawForm()->DataModule() : nullptr;
  if (module == nullptr) return false;
  // The extents are widened to 64 bits so a span from -2e9 to 2e9 cannot overflow. A drawing wider
  // than it is high prints landscape; a square one prints portrait.
  return Int64{module->GetMaxX()} - module->GetMinX() > Int64{module->GetMaxY()} - module->GetMinY();
}

void TpwPrinter::Print() {
  TPrinter* printer = Printer();
  printer->SetOrientation(IsLandscape() ? poLandscape : poPortrait);
  printer->BeginDoc();
  // The job ends, or is abandoned, however the page went; an error travels on afterwards.
  auto finish = [&] {
    // SaveAborted, which PrintPage also checks, abandons the job instead of ending it.
    if (SaveAborted) printer->Abort();
    else printer->EndDoc();
    if (TCustomDrawBox* box = DrawForm()) {
      CurrentScale = box->ScaleSetting();
      // Texts measured for the page are measured for the screen again by the box's next paint;
      // asking for that paint now brings it with the next turn of the message loop, whatever
      // the box shows.
      box->Invalidate();
    }
  };
  try {
    PrintPage(printer->Canvas());
    if (OnPrintSlave) OnPrintSlave(printer->Canvas());
  } catch (...) {
    // Only a job that is still open is finished; an error from finishing is dropped so the page's
    // own error is the one rethrown.
    if (printer->Printing()) {
      try {
        finish();
      } catch (...) {
      }
    }
    throw;
  }
  finish();
}

void TpwPrinter::PrintPage(TCanvas* Canvas) {
  TCustomDrawBox* box = DrawForm();
  TpwDataMod* module = box != nullptr ? box->DataModule() : nullptr;
  // Nothing is drawn for an aborted save or an empty document, but Print still ends the job.
  if (SaveAborted || module == nullptr || module->IsEmpty()) return;
  HDC dc = Canvas->Handle();
  const int savedDC = SaveDC(dc);

  // The page setting dies with this call; the guard, declared after it, is destroyed first and
  // makes the box's setting current again before then.
  auto page = std::make_unique<TScaleSetting>(nullptr);
  TScaleSetting* p = page.get();
  // Whatever happens on the page, the screen gets its own scale setting, the creators their
  // fonts and the canvas its state back.
  bool fontsAdjusted = false;
  HRGN clip = nullptr;
  struct TPageScope {
    std::function<void()> Leave;
    ~TPageScope() { Leave(); }
  } scope{[&] {
    if (fontsAdjusted) RestoreFonts();
    SelectClipRgn(dc, nullptr);
    if (clip != nullptr) DeleteObject(clip);
    FPageRect = {};
    FBoxRect = {};
    RestoreDC(dc, savedDC);
    CurrentScale = box->ScaleSetting();
  }};

  CurrentScale = p;
  p->Assign(box->ScaleSetting());
  p->SetCanvas(Canvas);
  TPoint perMetre;
  DevicePixelsPerMetre(dc, perMetre);
  p->SetPixelsPerMetre(perMetre.X);
  p->IncludeState(sfPrinting);
  // Hundredths of a millimetre become device pixels: 25 (0.25 mm) at 23622 pixels per metre gives
  // 5.9, so 6, and never less than one pixel.
  if (FMinPenWidth > 0) ::SetMinPenWidth(dc, std::max(1, Round(perMetre.X * (FMinPenWidth / 100000.0))));

  if (IsEmptyRect(FPageRect)) GetClipBox(dc, &FPageRect);
  if (IsEmptyRect(FBoxRect)) {
    TRect r;
    if (FOptions.Contains(poPrintBox)) box->ClientToWorld(r);
    else module->GetExtent(r);
    SetBoxRect(r);
  }
  // The margins are in tenths of a millimetre, hence the division by 10.
  const TRect margins{FPageRect.Left + p->MillimetresToPixels(FMargin->Left / 10.0),
                      FPageRect.Top + p->MillimetresToPixels(FMargin->Top / 10.0),
                      FPageRect.Right - p->MillimetresToPixels(FMargin->Right / 10.0),
                      FPageRect.Bottom - p->MillimetresToPixels(FMargin->Bottom / 10.0)};
  switch (FScaling) {
    case psScaleToFit: p->FitScale(margins, FBoxRect); break;
    case psBoxScale: break;
    case psSetScale: p->SetScale(FPrintScale); break;
  }
  if (FOptions.Contains(poCenterH)) p->IncludeState(sfCenterX);
  else p->ExcludeState(sfCenterX);
  if (FOptions.Contains(poCenterV)) p->IncludeState(sfCenterY);
  else p->ExcludeState(sfCenterY);
  p->PlaceOrigin(margins, FBoxRect);
  // Fonts are given for the screen; the mapping scales them to the page.
  Canvas->Font()->SetPixelsPerInch(Screen()->PixelsPerInch());
  // The origin starts from the base origin PlaceOrigin worked out, not from the box's origin that
  // Assign copied.
  p->SetOriginX(p->BaseOriginX());
  p->SetOriginY(p->BaseOriginY());
  p->ApplyMapping(dc);
  p->SetVisibleRect(FBoxRect);
  // Every object recomputes what it derives from the scale, which is now the page's.
  module->ForEachObject(nullptr, [](TpwObject* Obj, void*) { Obj->ScaleChanged(); });

  TPoint corners[2] = {{FBoxRect.Left, FBoxRect.Top}, {FBoxRect.Right, FBoxRect.Bottom}};
  // The box's corners in device pixels, cut to the margins, bound the clip used for the objects.
  LPtoDP(dc, corners, 2);
  TRect drawn{corners[0].X, corners[0].Y, corners[1].X, corners[1].Y};
  NormalizeRect(drawn);
  drawn = Intersection(drawn, margins);

  if (FOptions.Contains(poPrintGrid) && box->Grid()->Visible()) box->Grid()->Draw(FBoxRect);
  // fontsAdjusted tells the guard whether RestoreFonts still has to run.
  AdjustFonts();
  fontsAdjusted = true;
  if (BeforePrint) BeforePrint(this);

  clip = CreateRectRgnIndirect(drawn);
  SelectClipRgn(dc, clip);
  // The mapping is applied again so the objects start from the page mapping, whatever the grid and
  // BeforePrint left.
  p->ApplyMapping(dc);
  if (FOptions.Contains(poBoxObjects))
    box->ForEachBoxObject(FBoxRect, [this](void*, TpwObject* Obj, const TRect&) { PrintObject(Obj); }, nullptr);
  Integer count = module->GetObjectCount();
  ReportInfo(300, &count);
  try {
    module->ForEachObject(&FBoxRect, [this](TpwObject* Obj, void*) { PrintObject(Obj); });
  } catch (const std::exception&) {
    MessageDlg("Print error", mtError, TMsgDlgButtons{mbOK}, 0);
  }
  ReportInfo(0, nullptr);
  p->ApplyMapping(dc);
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);

  // The frame may lie on the margins, so it gets the whole page as its clip.
  clip = CreateRectRgnIndirect(FPageRect);
  SelectClipRgn(dc, clip);
  if (FOptions.Contains(poFrame)) DrawFrame();

  if (AfterPrint) AfterPrint(this);
  RestoreFonts();
  fontsAdjusted = false;
  // Flags the box's own setting as changed, since every object recomputed itself for the page
  // scale.
  box->ScaleSetting()->IncludeState(sfScaleChanged);
}

void TpwPrinter::PrintObject(TpwObject* Obj) {
  const TCustomGenerator* generator = Obj->Generator();
  if (generator != nullptr && (generator->ClassFlags() & gfPrePaint) != 0) {
    TOutputInfo info;
    info.Code = 300;
    Obj->PrepareOutput(info);
  }
  Obj->Draw();
  ReportStep(0);
}

void TpwPrinter::AdjustFonts() {
  ForEachCreator(DrawForm(), [this](TpwCreator& Creator) {
    TFont* font = Creator.Generator()->Font();
    // A size of 10 at the default 90 % becomes 9.
    font->SetSize(Round(font->Size() * FFontAdjust / 100.0));
  });
}

void TpwPrinter::RestoreFonts() {
  ForEachCreator(DrawForm(), [](TpwCreator& Creator) {
    TCustomGenerator* generator = Creator.Generator();
    // The size comes back from the design height rather than by undoing the percentage, so
    // rounding cannot make it drift over many prints.
    generator->Font()->SetHeight(generator->DesignFontHeight());
  });
}

void TpwPrinter::PageRectToWorld(TRect& R) {
  TCanvas* canvas = CurrentScale->Canvas();
  TPoint corners[2] = {{FPageRect.Left, FPageRect.Top}, {FPageRect.Right, FPageRect.Bottom}};
  // Converted with the canvas's current mapping, so the result is in world units only while the
  // page mapping is selected.
  DPtoLP(canvas->Handle(), corners, 2);
  R = {corners[0].X, corners[0].Y, corners[1].X, corners[1].Y};
  NormalizeRect(R);
}

void TpwPrinter::DrawFrame() {
  TCanvas* canvas = CurrentScale->Canvas();
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(clBlack);
  canvas->Pen()->SetStyle(psSolid);
  if (FOptions.Contains(poPrintBox)) {
    canvas->Rectangle(FBoxRect.Left, FBoxRect.Top, FBoxRect.Right, FBoxRect.Bottom);
    return;
  }
  TRect r;
  PageRectToWorld(r);
  canvas->Rectangle(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
}
