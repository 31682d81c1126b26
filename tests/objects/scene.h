#pragma once

// A small form for object and box tests: a shown drawing box of 400 × 300 client pixels with
// one world unit per pixel, a standard data module and a point creator bound to the box.

#include <memory>

#include "document/data_module.h"
#include "geometry/process_state.h"
#include "platform/ui/window.h"
#include "surface/draw_box.h"
#include "tools/creators.h"

struct Scene {
  std::unique_ptr<TWinControl> form;
  TpwDrawbox* box = nullptr;
  TpwDataModule* module = nullptr;
  TpwPoints* points = nullptr;

  explicit Scene(TOrigin origin = LeftTop, TLenUnits unit = Pixel) {
    form = std::make_unique<TWinControl>(nullptr);
    form->SetName("Form1");
    form->SetBounds(0, 0, 400, 300);
    LoadComponent(*form, [&] {
      box = new TpwDrawbox(form.get());
      box->SetName("Box");
      box->SetBorderStyle(bsNone);
      box->SetBounds(0, 0, 400, 300);
      box->SetColor(clWhite);
      box->ScaleSetting()->SetMinUnit(unit);
      box->ScaleSetting()->SetOrigin(origin);
      box->SetParent(form.get());
      module = new TpwDataModule(form.get());
      module->SetDrawForm(box);
      box->SetDataModule(module);
      points = new TpwPoints(form.get());
      points->SetName("Points");
      points->SetDrawForm(box);
      points->Generator()->Brush()->SetColor(clRed);
    });
    Paint();
  }

  // Lets pending paint messages run.
  void Paint() {
    ProcessMessages();
    UpdateWindow(box->Handle());
  }

  TpwObject* Place(TPoint p, TpwCreator* creator = nullptr) {
    auto* c = dynamic_cast<TCustomPoints*>(creator != nullptr ? creator : points);
    TpwObject* obj = c->CreateObjectAt(p);
    module->RefreshChanged();
    Paint();
    return obj;
  }

  LongWord At(Integer x, Integer y) const { return GetClientPixel(box->Handle(), x, y); }
};

inline constexpr LongWord RedPixel = 0x0000FF;
inline constexpr LongWord WhitePixel = 0xFFFFFF;
inline constexpr LongWord BlackPixel = 0x000000;
