// One step of dragging a selection with the select tool: erase the exclusive-or outlines, move
// every selected object, draw the outlines again, driven by mouse moves through the box.

#include <benchmark/benchmark.h>

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

#include "bench/box_drag.h"
#include "objects/line_object.h"
#include "objects/point_object.h"
#include "objects/scene.h"
#include "platform/ui/input.h"
#include "platform/ui/private/qt_window.h"
#include "tools/line_creators.h"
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
  DragToAndFro(state, box, start);  // a marked object: the drag starts at once
  state.counters["selected"] = selected;
}
BENCHMARK(DragStep)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A node in the middle of the box with N pipes to N nodes around it: dragging the middle node
// redraws the outlines of the node and of every pipe that follows it.
struct Star {
  Scene scene;
  TLineDepends* pipes = nullptr;
  TpwObject* hub = nullptr;
  explicit Star(int n) {
    scene.points->PtGenerator()->SetWidth(8);
    scene.points->PtGenerator()->SetHeight(8);
    scene.points->PtGenerator()->SetHotspotX(4);
    scene.points->PtGenerator()->SetHotspotY(4);
    pipes = new TLineDepends(scene.form.get());
    pipes->SetDrawForm(scene.box);
    pipes->SetMasterObject(scene.points);
    auto* tool = new TMarkMove(scene.form.get());
    tool->SetDrawForm(scene.box);
    tool->BoxLoaded();
    hub = scene.points->CreateObjectAt({200, 150});
    for (int i = 0; i < n; ++i) {
      const double a = 2 * 3.14159265358979 * i / n;
      TpwObject* node = scene.points->CreateObjectAt(
          {200 + static_cast<Integer>(140 * std::cos(a)), 150 + static_cast<Integer>(140 * std::sin(a))});
      auto* line = static_cast<TLineObj*>(pipes->NewObject());
      line->SetMaster(hub);
      line->SetEndMaster(node);
      pipes->InsertObject(line);
    }
    scene.module->RefreshChanged();
    scene.Paint();
  }
};

void DragNodeWithLines(benchmark::State& state) {
  Star star(static_cast<int>(state.range(0)));
  star.scene.module->SelectObject(star.hub);
  star.hub->IncludeFlags(ofMarked);
  const HWND box = star.scene.box->Handle();
  const TPoint start{201, 151};
  DragToAndFro(state, box, start);
  state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(DragNodeWithLines)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The repaint when the drag ends: the whole box with the node and its pipes.
void RepaintStar(benchmark::State& state) {
  Star star(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    InvalidateRect(star.scene.box->Handle(), nullptr, true);
    UpdateWindow(star.scene.box->Handle());
  }
}
BENCHMARK(RepaintStar)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same work in Qt's graphics scene: move the hub, set every line again, render the view.
void Qt_DragNodeWithLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  QGraphicsScene scene(0, 0, 400, 300);
  auto* hub = scene.addEllipse(-4, -4, 8, 8, QPen(Qt::black), QBrush(Qt::red));
  hub->setPos(200, 150);
  std::vector<QGraphicsLineItem*> lines;
  std::vector<QPointF> ends;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979 * i / n;
    const QPointF end(200 + static_cast<int>(140 * std::cos(a)), 150 + static_cast<int>(140 * std::sin(a)));
    scene.addEllipse(end.x() - 4, end.y() - 4, 8, 8, QPen(Qt::black), QBrush(Qt::red));
    lines.push_back(scene.addLine(QLineF(QPointF(200, 150), end)));
    ends.push_back(end);
  }
  QImage target(400, 300, QImage::Format_RGB32);
  int step = 0;
  for (auto _ : state) {
    step = 1 - step;
    const QPointF p(200 + step, 150 + step);
    hub->setPos(p);
    for (int i = 0; i < n; ++i) lines[static_cast<size_t>(i)]->setLine(QLineF(p, ends[static_cast<size_t>(i)]));
    target.fill(Qt::white);
    QPainter painter(&target);
    scene.render(&painter, QRectF(0, 0, 400, 300), QRectF(0, 0, 400, 300));
  }
}
BENCHMARK(Qt_DragNodeWithLines)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
