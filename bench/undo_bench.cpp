// Ductor3's undo on a network of 100,000 nodes and 100,000 pipes, every one with its label: the
// press on a marked node (which ends the step before), a mouse step of the drag, the release and
// the undo of the move, each one separately; beside them, what a copy of the whole drawing costs
// (written, and read back), which is what a step cost when it held the drawing.
//
//   cmake --preset bench && cmake --build --preset bench --target undo_bench
//   QT_QPA_PLATFORM=offscreen build/bench/bench/undo_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "apps/pipes/ductor_form.h"
#include "bench/ductor_grid.h"
#include "apps/pipes/pipe_object.h"
#include "document/change_journal.h"
#include "document/drawing_file.h"
#include "platform/core/system.h"
#include "platform/ui/input.h"
#include "platform/ui/private/qt_window.h"

namespace {

constexpr int Side = 317;  // Side × Side nodes (100,489), each joined to its right neighbour (rows wrap)

struct Network {
  std::unique_ptr<TForm2> form = std::make_unique<TForm2>(nullptr);
  TpwObject* node = nullptr;

  Network() {
    form->AfterConstruction();
    form->Show();
    ProcessMessages();
    const std::vector<TpwObject*> nodes = BuildGrid(*form, Side);
    node = nodes[Side + 1];  // inside the view at 1:1000, away from the edges that scroll
    form->DataMod->RefreshChanged();
    form->N110001->Click();
    ProcessMessages();
    // The network is the drawing opened: the journal starts from it.
    form->DataMod->Journal()->Reset();
  }
  TPoint NodeOnScreen() {
    TPoint at{node->GetX(), node->GetY()};
    LPtoDP(form->pwDrawbox1->Canvas()->Handle(), &at, 1);
    return at;
  }
};

using TClock = std::chrono::steady_clock;
double Ms(TClock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// Each iteration: press on the marked node, one mouse step, release, Ctrl+Z. The press ends the
// step the last iteration's undo left (none) and starts the move; the undo ends the move's step
// and takes it back. The counters are milliseconds per iteration.
void PressDragReleaseUndo(benchmark::State& state) {
  Network net;
  const HWND box = net.form->pwDrawbox1->Handle();
  const TPoint at = net.NodeOnScreen();
  InjectMouseMove(box, at);
  InjectMousePress(box, TInjectedButton::Left, at);
  InjectMouseRelease(box, TInjectedButton::Left, at);
  ProcessMessages();
  double press = 0, drag = 0, release = 0, undo = 0;
  std::size_t stepBytes = 0;
  for (auto _ : state) {
    TClock::time_point t = TClock::now();
    InjectMousePress(box, TInjectedButton::Left, at);
    TClock::time_point u = TClock::now();
    press += Ms(u - t);
    InjectMouseMove(box, {at.X + 1, at.Y + 1}, MK_LBUTTON);
    InjectMouseMove(box, {at.X + 7, at.Y + 5}, MK_LBUTTON);
    t = TClock::now();
    drag += Ms(t - u) / 2;
    InjectMouseRelease(box, TInjectedButton::Left, {at.X + 7, at.Y + 5});
    u = TClock::now();
    release += Ms(u - t);
    InjectKey(box, 'Z', true, MK_CONTROL);
    InjectKey(box, 'Z', false, MK_CONTROL);
    t = TClock::now();
    undo += Ms(t - u);
    stepBytes = net.form->UndoMemoryUsed();
    state.PauseTiming();
    ProcessMessages();  // the repaints, not measured
    InjectMouseMove(box, at);
    state.ResumeTiming();
  }
  const auto avg = benchmark::Counter::kAvgIterations;
  state.counters["press_ms"] = benchmark::Counter(press, avg);
  state.counters["drag_step_ms"] = benchmark::Counter(drag, avg);
  state.counters["release_ms"] = benchmark::Counter(release, avg);
  state.counters["undo_ms"] = benchmark::Counter(undo, avg);
  state.counters["step_bytes"] = double(stepBytes);
  state.counters["journal_MB"] = double(net.form->DataMod->Journal()->MemoryUsed()) / 1e6;
  state.counters["objects"] = net.form->DataMod->GetObjectCount();
}
BENCHMARK(PressDragReleaseUndo)->Unit(benchmark::kMillisecond)->Iterations(20);

// What one step cost when it held the whole drawing: the body written at each press, and read
// back at each undo.
void WholeDrawingCopy(benchmark::State& state) {
  Network net;
  double write = 0, read = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    TClock::time_point t = TClock::now();
    TMemoryStream body;
    net.form->DataMod->SaveToStream(body);
    TClock::time_point u = TClock::now();
    write += Ms(u - t);
    bytes = static_cast<std::size_t>(body.Size());
    body.SetPosition(0);
    ResetFileHeader();
    net.form->DataMod->LoadFromStream(body);
    t = TClock::now();
    read += Ms(t - u);
  }
  const auto avg = benchmark::Counter::kAvgIterations;
  state.counters["write_ms"] = benchmark::Counter(write, avg);
  state.counters["read_ms"] = benchmark::Counter(read, avg);
  state.counters["body_bytes"] = double(bytes);
}
BENCHMARK(WholeDrawingCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

// The journal taking the whole drawing, as after opening a file.
void JournalReset(benchmark::State& state) {
  Network net;
  for (auto _ : state) net.form->DataMod->Journal()->Reset();
}
BENCHMARK(JournalReset)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
