// Finding the topmost object under the mouse: the kit's area search through its object index
// against Qt's graphics scene (itemAt with its BSP index) on the same rectangles, and against the
// kit's own walk over the whole list. 10,000 mouse positions per iteration, for 1k to 1M objects.
// Also the repaint of a small region of a large drawing, where the index finds what to paint.
//
//   cmake --preset bench && cmake --build --preset bench --target index_bench
//   build/bench/bench/index_bench
//
// The drawing keeps its density as it grows (one 20 x 20 rectangle per 30 x 30 units), so that
// the answer per position stays alike and only the number of objects changes.

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <map>
#include <memory>
#include <random>

#include "objects/point_object.h"
#include "objects/scene.h"
#include "platform/ui/private/qt_window.h"
#include "side_by_side.h"

namespace {

constexpr int Probes = 10000;
constexpr int Size = 20;

struct TPlacement {
  std::vector<TPoint> Corners;
  std::vector<TPoint> Mouse;
  int Side = 0;
};

const TPlacement& PlacementFor(int N) {
  static std::map<int, TPlacement> cache;
  auto [it, fresh] = cache.try_emplace(N);
  if (!fresh) return it->second;
  TPlacement& p = it->second;
  p.Side = static_cast<int>(std::sqrt(static_cast<double>(N)) * 30);
  std::mt19937 random(static_cast<unsigned>(N));
  std::uniform_int_distribution<int> coordinate(0, p.Side);
  for (int i = 0; i < N; ++i) p.Corners.push_back({coordinate(random), coordinate(random)});
  for (int i = 0; i < Probes; ++i) p.Mouse.push_back({coordinate(random), coordinate(random)});
  return p;
}

// One kit drawing at a time: a million objects are worth keeping between the two kit variants.
struct KitDrawing {
  Scene scene;
  int N = 0;
  explicit KitDrawing(int AN) : N(AN) {
    TCustomGenerator* g = scene.points->Generator();
    g->SetWidth(Size);
    g->SetHeight(Size);
    g->Pen()->SetWidth(0);
    for (const TPoint& p : PlacementFor(N).Corners) scene.points->CreateObjectAt(p);
    scene.module->ResetChangedRect();
  }
  // The objects go before their creator does.
  ~KitDrawing() { scene.module->Clear(); }
};

std::unique_ptr<KitDrawing> drawing;

KitDrawing& DrawingFor(int N) {
  if (!drawing || drawing->N != N) {
    drawing.reset();
    drawing = std::make_unique<KitDrawing>(N);
  }
  return *drawing;
}

long ObjectsAsked = 0;

TpwObject* Topmost(TpwDataModule& Module, const TPoint& Mouse) {
  const TRect probe{Mouse.X, Mouse.Y, Mouse.X + 1, Mouse.Y + 1};
  return Module.FindObjectBackIn(probe, nullptr, [&probe](TpwObject* obj, void*) {
    ++ObjectsAsked;
    return obj->HitRect(probe);
  });
}

void KitTopmost(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  KitDrawing& drawing = DrawingFor(n);
  TpwDataModule& module = *drawing.scene.module;
  module.SetIndexed(true);
  const TPlacement& placement = PlacementFor(n);
  Topmost(module, placement.Mouse[0]);  // builds the index, as Qt's first itemAt builds its tree
  long found = 0;
  ObjectsAsked = 0;
  for (auto _ : state)
    for (const TPoint& mouse : placement.Mouse) found += Topmost(module, mouse) != nullptr ? 1 : 0;
  state.counters["hits"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.counters["asked_per_position"] =
      static_cast<double>(ObjectsAsked) / static_cast<double>(state.iterations() * Probes);
  state.counters["index_bytes_per_object"] =
      static_cast<double>(module.Layer()->IndexMemoryUsed()) / static_cast<double>(n);
}

void KitTopmostPlainWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  KitDrawing& drawing = DrawingFor(n);
  TpwDataModule& module = *drawing.scene.module;
  module.SetIndexed(false);
  const TPlacement& placement = PlacementFor(n);
  long found = 0;
  for (auto _ : state)
    for (const TPoint& mouse : placement.Mouse) found += Topmost(module, mouse) != nullptr ? 1 : 0;
  module.SetIndexed(true);
  state.counters["hits"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void QtItemAt(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TPlacement& placement = PlacementFor(n);
  QGraphicsScene scene;
  scene.setSceneRect(0, 0, placement.Side + Size, placement.Side + Size);
  for (const TPoint& p : placement.Corners) scene.addRect(p.X, p.Y, Size, Size, QPen(Qt::NoPen), QBrush(Qt::red));
  scene.itemAt(QPointF(placement.Mouse[0].X, placement.Mouse[0].Y), QTransform());
  long found = 0;
  for (auto _ : state)
    for (const TPoint& mouse : placement.Mouse)
      found += scene.itemAt(QPointF(mouse.X + 0.5, mouse.Y + 0.5), QTransform()) != nullptr ? 1 : 0;
  state.counters["hits"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

// Repainting a 100 x 100 pixel region of the view, one world unit per pixel: the kit's paint
// message with the region's objects found through the index (or by asking every object), and
// Qt's scene rendering the same source rectangle into an image of that size. Both indexes are
// built before timing.
constexpr int Region = 100;

void KitRegionRepaint(benchmark::State& state, bool Indexed) {
  const int n = static_cast<int>(state.range(0));
  KitDrawing& drawing = DrawingFor(n);
  drawing.scene.module->SetIndexed(Indexed);
  HWND window = drawing.scene.box->Handle();
  drawing.scene.Paint();
  const TRect region{150, 100, 150 + Region, 100 + Region};
  for (auto _ : state) {
    InvalidateRect(window, &region, true);
    UpdateWindow(window);
  }
  drawing.scene.module->SetIndexed(true);
}

void KitRegionRepaintIndexed(benchmark::State& state) { KitRegionRepaint(state, true); }
void KitRegionRepaintPlainWalk(benchmark::State& state) { KitRegionRepaint(state, false); }

void QtRegionRender(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TPlacement& placement = PlacementFor(n);
  QGraphicsScene scene;
  scene.setSceneRect(0, 0, placement.Side + Size, placement.Side + Size);
  for (const TPoint& p : placement.Corners) scene.addRect(p.X, p.Y, Size, Size, QPen(Qt::black), QBrush(Qt::red));
  QImage image(Region, Region, QImage::Format_RGB32);
  auto render = [&] {
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, Region, Region), QRectF(150, 100, Region, Region));
  };
  // The kit's box has painted once before timing and its index is built; the scene builds its
  // index from the event loop after the first look at it, so it gets the same start.
  render();
  QCoreApplication::processEvents();
  render();
  for (auto _ : state) render();
}

// The kit and Qt run one after the other for each size, so both see the same machine load.
void Register() {
  for (const int n : {1000, 10000, 100000, 1000000}) {
    const int iterations = n >= 1000000 ? 3 : 10;
    benchmark::RegisterBenchmark("KitTopmost", KitTopmost)->Arg(n)->Iterations(iterations)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("QtItemAt", QtItemAt)->Arg(n)->Iterations(iterations)->Unit(benchmark::kMillisecond);
    if (n == 100000) {
      benchmark::RegisterBenchmark("KitRegionRepaint", KitRegionRepaintIndexed)->Arg(n)->Iterations(200)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("QtRegionRender", QtRegionRender)->Arg(n)->Iterations(200)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("KitRegionRepaintPlainWalk", KitRegionRepaintPlainWalk)
          ->Arg(n)
          ->Iterations(20)
          ->Unit(benchmark::kMillisecond);
    }
    // The walk over every object grows with N; beyond 10k it takes minutes.
    if (n <= 10000)
      benchmark::RegisterBenchmark("KitTopmostPlainWalk", KitTopmostPlainWalk)
          ->Arg(n)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  Register();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"KitTopmost", "QtItemAt", "topmost under 10,000 positions vs itemAt"},
                          {"KitTopmost", "KitTopmostPlainWalk", "topmost: index vs plain walk"},
                          {"KitRegionRepaint", "QtRegionRender", "100 x 100 px region repaint vs Qt render"},
                          {"KitRegionRepaint", "KitRegionRepaintPlainWalk", "region repaint: index vs plain walk"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  drawing.reset();
  return 0;
}
