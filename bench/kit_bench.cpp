// Large drawings: hit testing the topmost object under the mouse, painting every object of a
// full view, and the world/device conversions every object makes.

#include <benchmark/benchmark.h>

#include "objects/point_object.h"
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
