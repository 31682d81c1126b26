// Ductor3 with a network of 10,000 nodes and 10,000 pipes, every one with its label: loading the
// drawing, repainting the whole window, and one mouse step of dragging a node that its pipes
// and labels follow.
//
//   cmake --preset bench && cmake --build --preset bench --target ductor_bench
//   QT_QPA_PLATFORM=offscreen build/bench/bench/ductor_bench

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/box_drag.h"
#include "apps/pipes/ductor_form.h"
#include "apps/pipes/pipe_object.h"
#include "document/drawing_file.h"
#include "platform/core/system.h"
#include "platform/ui/input.h"
#include "platform/ui/private/qt_window.h"

namespace {

constexpr int Side = 100;  // Side × Side nodes, each joined to its right neighbour (the last column wraps)

struct Network {
  std::unique_ptr<TForm2> form = std::make_unique<TForm2>(nullptr);
  TMemoryStream file;
  TpwObject* firstNode = nullptr;

  Network() {
    form->AfterConstruction();
    form->Show();
    ProcessMessages();
    std::vector<TpwObject*> nodes;
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x) nodes.push_back(form->Node->CreateObjectAt({x * 400, y * 300}));
    for (int i = 0; i < Side * Side; ++i) {
      auto* pipe = static_cast<TLineObj*>(form->Pipe->NewObject());
      pipe->SetMaster(nodes[static_cast<size_t>(i)]);
      pipe->SetEndMaster(nodes[static_cast<size_t>(i % Side == Side - 1 ? i - (Side - 1) : i + 1)]);
      form->Pipe->InsertObject(pipe);
    }
    firstNode = nodes[Side + 1];  // inside the view at 1:1000, away from the edges that scroll
    form->DataMod->SaveToStream(file);
    form->DataMod->RefreshChanged();
    ProcessMessages();
  }
};

void LoadNetwork(benchmark::State& state) {
  Network net;
  CurrentFileHeader.FileVersion = static_cast<SmallInt>(-CurrentFileFormat);
  for (auto _ : state) {
    net.file.SetPosition(0);
    net.form->DataMod->LoadFromStream(net.file);
  }
  state.counters["objects"] = net.form->DataMod->GetObjectCount();
}
BENCHMARK(LoadNetwork)->Unit(benchmark::kMillisecond)->MinTime(2);

void RepaintNetwork(benchmark::State& state) {
  Network net;
  net.form->pwDrawbox1->SetZoom(0);  // the whole network in view
  ProcessMessages();
  for (auto _ : state) {
    InvalidateRect(net.form->pwDrawbox1->Handle(), nullptr, true);
    UpdateWindow(net.form->pwDrawbox1->Handle());
  }
}
BENCHMARK(RepaintNetwork)->Unit(benchmark::kMillisecond)->MinTime(2);

void DragNodeStep(benchmark::State& state) {
  Network net;
  net.form->N110001->Click();
  ProcessMessages();
  TCustomDrawBox* box = net.form->pwDrawbox1;
  net.form->DataMod->SelectObject(net.firstNode);
  net.firstNode->IncludeFlags(ofMarked);
  TPoint start{net.firstNode->GetX(), net.firstNode->GetY()};
  LPtoDP(box->Canvas()->Handle(), &start, 1);
  const HWND h = box->Handle();
  DragToAndFro(state, h, start);
}
BENCHMARK(DragNodeStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
