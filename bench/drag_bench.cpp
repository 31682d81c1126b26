// One step of dragging a selection with the select tool: erase the exclusive-or outlines, move
// every selected object, draw the outlines again, driven by mouse moves through the box.

#include <benchmark/benchmark.h>

#include "objects/point_object.h"
#include "objects/scene.h"
#include "platform/ui/input.h"
#include "platform/ui/private/qt_window.h"
#include "tools/mark_move.h"

namespace {

void DragStep(benchmark::State& state) {
  const int selected = static_cast<int>(state.range(0));
  Scene scene;
  scene.points->PtGenerator()->SetWidth(8);
  scene.points->PtGenerator()->SetHeight(8);
  auto* tool = new TMarkMove(scene.form.get());
  tool->SetDrawForm(scene.box);
  tool->BoxLoaded();
  // A thousand objects in the background, the selection on top of them.
  for (int i = 0; i < 1000; ++i) scene.points->CreateObjectAt({(i * 37) % 390, (i * 91) % 290});
  TpwObject* first = nullptr;
  for (int i = 0; i < selected; ++i) {
    TpwObject* obj = scene.points->CreateObjectAt({(i * 13) % 380, (i * 7) % 280});
    scene.module->SelectObject(obj);
    obj->IncludeFlags(ofMarked);
    if (first == nullptr) first = obj;
  }
  scene.module->RefreshChanged();
  scene.Paint();
  const HWND box = scene.box->Handle();
  const TPoint start{first->GetX() + 2, first->GetY() + 2};
  InjectMouseMove(box, start);
  ProcessMessages();
  InjectMousePress(box, TInjectedButton::Left, start);  // a marked object: the drag starts at once
  int step = 0;
  for (auto _ : state) {
    step = 1 - step;
    InjectMouseMove(box, {start.X + step, start.Y + step}, MK_LBUTTON);
  }
  InjectMouseRelease(box, TInjectedButton::Left, start);
  state.counters["selected"] = selected;
}
BENCHMARK(DragStep)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
