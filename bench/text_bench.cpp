// Opening a Ductor3 network of 10,000 nodes, 10,000 pipes and their labels the way File → Open
// does: reading the file, the extent of the drawing, fitting it into the window and the first
// paint. Word-broken pipe labels and text measurement dominate these steps.
//
//   cmake --preset bench && cmake --build --preset bench --target text_bench
//   QT_QPA_PLATFORM=offscreen build/bench/bench/text_bench

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/pipes/ductor_form.h"
#include "bench/ductor_grid.h"
#include "apps/pipes/pipe_object.h"
#include "document/drawing_file.h"
#include "platform/core/system.h"
#include "platform/ui/input.h"
#include "platform/ui/private/qt_window.h"

namespace {

constexpr int Side = 100;  // Side × Side nodes, each joined to its right neighbour (the last column wraps)

struct Network {
  std::unique_ptr<TForm2> form = std::make_unique<TForm2>(nullptr);
  std::string fileName = "/tmp/text_bench_" + std::to_string(getpid()) + ".rhr";

  Network() {
    form->AfterConstruction();
    form->Show();
    ProcessMessages();
    BuildGrid(*form, Side);
    form->DataMod->SaveToFile(fileName);
    ProcessMessages();
  }
  ~Network() { std::remove(fileName.c_str()); }

  void Paint() {
    InvalidateRect(form->pwDrawbox1->Handle(), nullptr, true);
    UpdateWindow(form->pwDrawbox1->Handle());
  }
};

// What File → Open does after the dialog: load (with the extent), fit, paint.
void OpenNetwork(benchmark::State& state) {
  Network net;
  for (auto _ : state) {
    net.form->DataMod->LoadFromFile(net.fileName);
    net.form->pwDrawbox1->SetZoom(0);
    net.Paint();
  }
  state.counters["objects"] = net.form->DataMod->GetObjectCount();
}
BENCHMARK(OpenNetwork)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same steps timed one by one.
void LoadNetwork(benchmark::State& state) {
  Network net;
  for (auto _ : state) net.form->DataMod->LoadFromFile(net.fileName);
}
BENCHMARK(LoadNetwork)->Unit(benchmark::kMillisecond)->MinTime(2);

void FitNetwork(benchmark::State& state) {
  Network net;
  net.form->DataMod->LoadFromFile(net.fileName);
  int zoom = 0;
  for (auto _ : state) {
    // Alternating between two views, so that every fit is a change of scale.
    net.form->pwDrawbox1->SetZoom(zoom);
    zoom = zoom == 0 ? 100 : 0;
  }
}
BENCHMARK(FitNetwork)->Unit(benchmark::kMillisecond)->MinTime(2);

void FirstPaint(benchmark::State& state) {
  Network net;
  for (auto _ : state) {
    state.PauseTiming();
    net.form->DataMod->LoadFromFile(net.fileName);
    net.form->pwDrawbox1->SetZoom(0);
    state.ResumeTiming();
    net.Paint();
  }
}
BENCHMARK(FirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
