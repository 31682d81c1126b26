#pragma once

// A small form for object and box tests: a shown drawing box of 400 × 300 client pixels with
// one world unit per pixel, a standard data module and a point creator bound to the box.

#include <functional>
#include <memory>
#include <vector>

#include "document/data_module.h"
#include "document/drawing_file.h"
#include "geometry/process_state.h"
#include "platform/core/system.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "surface/draw_box.h"
#include "tools/creators.h"

// Sets the format version that readers see, for the length of a test.
struct FormatVersion {
  TpwFileHeader saved = CurrentFileHeader;
  explicit FormatVersion(Integer version) { CurrentFileHeader.FileVersion = static_cast<SmallInt>(-version); }
  ~FormatVersion() { CurrentFileHeader = saved; }
};

struct Scene {
  std::unique_ptr<TWinControl> form;
  TpwDrawbox* box = nullptr;
  TpwDataModule* module = nullptr;
  TpwPoints* points = nullptr;

  // More adds components to the form description after the scene's own.
  explicit Scene(TOrigin origin = LeftTop, TLenUnits unit = Pixel, const std::function<void(Scene&)>& More = {}) {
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
      if (More) More(*this);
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

  // Injected input in client pixels. Each move is followed by a turn of the message loop, as
  // between two real moves: a search drops the moves queued until the loop turns.
  void Move(TPoint p, WPARAM keys = 0) {
    InjectMouseMove(box->Handle(), p, keys);
    ProcessMessages();
  }
  void Press(TPoint p, WPARAM keys = 0) {
    Move(p, keys);
    InjectMousePress(box->Handle(), TInjectedButton::Left, p, keys);
  }
  void Release(TPoint p, WPARAM keys = 0) { InjectMouseRelease(box->Handle(), TInjectedButton::Left, p, keys); }
  void Click(TPoint p, WPARAM keys = 0) {
    Press(p, keys);
    Release(p, keys);
  }
  void RightClick(TPoint p) {
    Move(p);
    InjectMousePress(box->Handle(), TInjectedButton::Right, p);
    InjectMouseRelease(box->Handle(), TInjectedButton::Right, p);
  }

  // Shift and the wheel, notch by notch, until the view stops at the left or right end of the
  // scroll range; the lines are made as long as a scroll bar allows, so that few notches do.
  void ScrollSidewaysToTheEnd(bool Right) {
    box->HorzScrollBar()->SetIncrement(32767);
    for (Integer i = 0; i < 1000; ++i) {
      const Integer before = box->HorzScrollBar()->Position();
      InjectMouseWheel(box->Handle(), {200, 150}, Right ? -120 : 120, MK_SHIFT);
      ProcessMessages();
      if (box->HorzScrollBar()->Position() == before) return;
    }
  }

  Integer PixelsUnlikeAFreshPaint() const;
};

// The box image as it stands against a fresh paint of the same document: what differs is residue
// of drawing in exclusive-or or not-xor.
inline Integer PixelsUnlikeAFreshPaint(TWinControl& Box) {
  ProcessMessages();
  TRect client;
  GetClientRect(Box.Handle(), &client);
  std::vector<LongWord> shown;
  for (Integer y = 0; y < client.Bottom; ++y)
    for (Integer x = 0; x < client.Right; ++x) shown.push_back(GetClientPixel(Box.Handle(), x, y));
  Box.Invalidate();
  ProcessMessages();
  UpdateWindow(Box.Handle());
  Integer differing = 0;
  std::size_t i = 0;
  for (Integer y = 0; y < client.Bottom; ++y)
    for (Integer x = 0; x < client.Right; ++x) differing += shown[i++] != GetClientPixel(Box.Handle(), x, y);
  return differing;
}

inline Integer Scene::PixelsUnlikeAFreshPaint() const { return ::PixelsUnlikeAFreshPaint(*box); }

inline constexpr LongWord RedPixel = 0x0000FF;
inline constexpr LongWord WhitePixel = 0xFFFFFF;
inline constexpr LongWord BlackPixel = 0x000000;
