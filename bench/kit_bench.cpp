// Large drawings: hit testing the topmost object under the mouse, painting every object of a
// full view, and the world/device conversions every object makes.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "objects/point_object.h"
#include "platform/graphics/private/qt_graphics.h"
#include "objects/scene.h"
#include "platform/ui/private/qt_window.h"

namespace {

// A drawing of N point objects spread over the box.
struct LargeDrawing {
  Scene scene;
  explicit LargeDrawing(int n) {
    for (int i = 0; i < n; ++i) scene.points->CreateObjectAt({(i * 37) % 4000, (i * 91) % 3000});
    scene.module->ResetChangedRect();
  }
};

void HitTestTopmost(benchmark::State& state) {
  LargeDrawing drawing(static_cast<int>(state.range(0)));
  TpwDataModule& module = *drawing.scene.module;
  int x = 0;
  for (auto _ : state) {
    x = (x + 13) % 4000;
    const TRect probe{x, 1500, x + 1, 1501};
    TpwObject* found = module.FindObjectBack(nullptr, [&](TpwObject* obj, void*) { return obj->HitRect(probe); });
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(HitTestTopmost)->Arg(1000)->Arg(10000);

void PaintWholeView(benchmark::State& state) {
  LargeDrawing drawing(static_cast<int>(state.range(0)));
  drawing.scene.box->ScaleSetting()->SetScale(0.1);  // everything in view
  for (auto _ : state) {
    InvalidateRect(drawing.scene.box->Handle(), nullptr, true);
    UpdateWindow(drawing.scene.box->Handle());
  }
}
BENCHMARK(PaintWholeView)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A 4000 × 3000 picture (48 MB) stretched into the 400 × 300 box, opaque (arg 0) and with its
// transparent colour left out (arg 1); beside it Qt drawing the same image into the same rect.
QImage LargePicture() {
  QImage image(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
  }
  return image;
}

void PaintLargePicture(benchmark::State& state) {
  Scene scene;
  TCustomGenerator* generator = scene.points->Generator();
  generator->SetOptions({goStretchPicture});
  generator->SetWidth(400);
  generator->SetHeight(300);
  generator->SetHotspotX(0);
  generator->SetHotspotY(0);
  generator->Pen()->SetStyle(TPenStyle::psClear);
  if (state.range(0) != 0) generator->Brush()->SetStyle(bsClear);
  {
    TBitmap bitmap;
    BitmapImage(bitmap) = LargePicture();
    TPicture picture;
    picture.Assign(&bitmap);
    generator->SetPicture(&picture);
  }
  scene.Place({0, 0});
  for (auto _ : state) {
    InvalidateRect(scene.box->Handle(), nullptr, true);
    UpdateWindow(scene.box->Handle());
  }
}
BENCHMARK(PaintLargePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Qt_PaintLargePicture(benchmark::State& state) {
  const QImage picture = LargePicture();
  QImage target(400, 300, QImage::Format_RGB32);
  for (auto _ : state) {
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.drawImage(QRect(0, 0, 400, 300), picture);
  }
}
BENCHMARK(Qt_PaintLargePicture)->Unit(benchmark::kMillisecond);

void WorldToDevice(benchmark::State& state) {
  TDeviceContext dc(TDeviceCaps::ForPixels(800, 600, 96));
  TScaleSetting setting(nullptr);
  setting.InitRuntime(96, 800, 600);
  setting.ApplyMapping(&dc);
  Integer x = 0;
  for (auto _ : state) {
    x = (x + 7919) % 100000;
    benchmark::DoNotOptimize(dc.LPtoDP({x, -x}));
  }
}
BENCHMARK(WorldToDevice);

}  // namespace

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
