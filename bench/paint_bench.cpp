// Painting a large drawing, side by side with Qt's graphics view and a plain QPainter loop over
// the same shapes: 100,000 point objects (20 × 20 units, black outline, red fill) in a
// 1000 × 800 pixel view at a quarter pixel per unit, so that every object is in view.
//
//   cmake --preset bench && cmake --build --preset bench --target paint_bench
//   QT_QPA_PLATFORM=offscreen build/bench/bench/paint_bench --benchmark_repetitions=7 \
//       --benchmark_enable_random_interleaving=true
//
// Each variant's fastest repetition is kept; the ratios of the kit to the others are printed at
// the end. With --png=FILE the kit's full repaint is also saved as an image.

#include <benchmark/benchmark.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objects/point_object.h"
#include "objects/scene.h"
#include "platform/ui/private/qt_window.h"

namespace {

constexpr int Objects = 100000;
constexpr int ViewWidth = 1000;
constexpr int ViewHeight = 800;
constexpr double PixelsPerUnit = 0.25;
constexpr int ObjectSize = 20;
// The region of the partial repaint, in view pixels.
const QRect Region(450, 350, 100, 100);

// Where object i lies in world units: spread over the whole view, the last ones on top.
QPoint WorldPosition(int i) {
  const int worldWidth = static_cast<int>(ViewWidth / PixelsPerUnit) - ObjectSize;
  const int worldHeight = static_cast<int>(ViewHeight / PixelsPerUnit) - ObjectSize;
  return {static_cast<int>((i * 7919LL) % worldWidth), static_cast<int>((i * 104729LL) % worldHeight)};
}

// The kit: a drawing box of 1000 × 800 client pixels with its data module and a point creator.
struct KitDrawing {
  Scene scene;
  KitDrawing() {
    scene.form->SetBounds(0, 0, ViewWidth, ViewHeight);
    scene.box->SetBounds(0, 0, ViewWidth, ViewHeight);
    for (int i = 0; i < Objects; ++i) {
      const QPoint p = WorldPosition(i);
      scene.points->CreateObjectAt({p.x(), p.y()});
    }
    scene.module->ResetChangedRect();
    scene.box->ScaleSetting()->SetScale(PixelsPerUnit);
    scene.Paint();
  }
  void Repaint(const TRect* R) {
    InvalidateRect(scene.box->Handle(), R, true);
    UpdateWindow(scene.box->Handle());
  }
};

// Built in main and freed there, while the application object still lives.
std::unique_ptr<KitDrawing> TheKit;
KitDrawing& Kit() { return *TheKit; }

// Qt: the same items in a graphics scene with its BSP index, shown in a view of the same size
// and transform, rendered into an image.
struct QtDrawing {
  QGraphicsScene scene;
  QGraphicsView view;
  QImage image{ViewWidth, ViewHeight, QImage::Format_RGB32};
  QtDrawing() {
    scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    scene.setBackgroundBrush(Qt::white);
    scene.setSceneRect(0, 0, ViewWidth / PixelsPerUnit, ViewHeight / PixelsPerUnit);
    const QPen pen(Qt::black, 0);  // one pixel whatever the transform
    const QBrush brush(Qt::red);
    for (int i = 0; i < Objects; ++i) {
      auto* item = scene.addRect(0, 0, ObjectSize - 1.0 / PixelsPerUnit, ObjectSize - 1.0 / PixelsPerUnit, pen, brush);
      item->setPos(WorldPosition(i));
    }
    view.setScene(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setRenderHint(QPainter::Antialiasing, false);
    view.setTransformationAnchor(QGraphicsView::NoAnchor);
    view.resize(ViewWidth, ViewHeight);
    view.setTransform(QTransform::fromScale(PixelsPerUnit, PixelsPerUnit));
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.show();
    // The index is built on first use, not measured.
    Render(QRect(0, 0, ViewWidth, ViewHeight));
  }
  void Render(const QRect& Source) {
    QPainter painter(&image);
    painter.setClipRect(Source);
    view.render(&painter, QRectF(Source), Source);
  }
};

std::unique_ptr<QtDrawing> TheQtScene;
QtDrawing& QtScene() { return *TheQtScene; }

// The floor: device rectangles in an array, drawn by one painter in a loop.
struct PlainDrawing {
  std::vector<QRect> rects;
  QImage image{ViewWidth, ViewHeight, QImage::Format_RGB32};
  PlainDrawing() {
    const int size = static_cast<int>(ObjectSize * PixelsPerUnit);
    for (int i = 0; i < Objects; ++i) {
      const QPoint p = WorldPosition(i);
      rects.emplace_back(static_cast<int>(p.x() * PixelsPerUnit), static_cast<int>(p.y() * PixelsPerUnit), size - 1,
                         size - 1);
    }
  }
  void Render(const QRect& Region) {
    QPainter painter(&image);
    painter.setClipRect(Region);
    painter.fillRect(Region, Qt::white);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::red);
    for (const QRect& r : rects)
      if (r.intersects(Region)) painter.drawRect(r);
  }
};

std::unique_ptr<PlainDrawing> ThePlain;
PlainDrawing& Plain() { return *ThePlain; }

const TRect KitRegion{Region.left(), Region.top(), Region.right() + 1, Region.bottom() + 1};

void Kit_FullRepaint(benchmark::State& state) {
  for (auto _ : state) Kit().Repaint(nullptr);
}
void Qt_FullRepaint(benchmark::State& state) {
  for (auto _ : state) QtScene().Render(QRect(0, 0, ViewWidth, ViewHeight));
}
void Plain_FullRepaint(benchmark::State& state) {
  for (auto _ : state) Plain().Render(QRect(0, 0, ViewWidth, ViewHeight));
}
void Kit_RegionRepaint(benchmark::State& state) {
  for (auto _ : state) Kit().Repaint(&KitRegion);
}
void Qt_RegionRepaint(benchmark::State& state) {
  for (auto _ : state) QtScene().Render(Region);
}
void Plain_RegionRepaint(benchmark::State& state) {
  for (auto _ : state) Plain().Render(Region);
}

BENCHMARK(Kit_FullRepaint)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(Qt_FullRepaint)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(Plain_FullRepaint)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(Kit_RegionRepaint)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(Qt_RegionRepaint)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(Plain_RegionRepaint)->Unit(benchmark::kMillisecond)->MinTime(0.2);

// Keeps the fastest repetition of each benchmark (real and CPU time) while the console shows
// them as usual. On a machine shared with other work the CPU times compare more fairly.
class TMinimumReporter : public benchmark::ConsoleReporter {
public:
  struct TFastest {
    double Real = 0;
    double Cpu = 0;
  };
  std::map<std::string, TFastest> Fastest;
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& run : Runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const std::string name = run.run_name.function_name;
      const double n = static_cast<double>(run.iterations);
      const double real = run.real_accumulated_time * 1000.0 / n;
      const double cpu = run.cpu_accumulated_time * 1000.0 / n;
      auto [it, fresh] = Fastest.try_emplace(name, TFastest{real, cpu});
      if (!fresh) {
        it->second.Real = std::min(it->second.Real, real);
        it->second.Cpu = std::min(it->second.Cpu, cpu);
      }
    }
    ConsoleReporter::ReportRuns(Runs);
  }
};

void PrintRatios(const std::map<std::string, TMinimumReporter::TFastest>& Fastest) {
  auto ratio = [&](const char* kit, const char* other) {
    const auto a = Fastest.find(kit);
    const auto b = Fastest.find(other);
    if (a == Fastest.end() || b == Fastest.end() || b->second.Real <= 0 || b->second.Cpu <= 0) return;
    std::printf("  %-18s / %-20s real %8.2f / %8.2f ms = %.2f   cpu %8.2f / %8.2f ms = %.2f\n", kit, other,
                a->second.Real, b->second.Real, a->second.Real / b->second.Real, a->second.Cpu, b->second.Cpu,
                a->second.Cpu / b->second.Cpu);
  };
  std::printf("\nFastest repetition of each, the kit against the others:\n");
  ratio("Kit_FullRepaint", "Qt_FullRepaint");
  ratio("Kit_FullRepaint", "Plain_FullRepaint");
  ratio("Kit_RegionRepaint", "Qt_RegionRepaint");
  ratio("Kit_RegionRepaint", "Plain_RegionRepaint");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  std::string png;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--png=", 6) == 0) png = argv[i] + 6;
    else args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // Everything is built before the first measurement.
  TheKit = std::make_unique<KitDrawing>();
  TheQtScene = std::make_unique<QtDrawing>();
  ThePlain = std::make_unique<PlainDrawing>();
  if (!png.empty()) {
    Kit().Repaint(nullptr);
    TWindow* window = Kit().scene.box->Handle();
    window->Backing.save(QString::fromStdString(png));
    QtScene().Render(QRect(0, 0, ViewWidth, ViewHeight));
    QtScene().image.save(QString::fromStdString(png + ".qt.png"));
  }
  TMinimumReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter.Fastest);
  benchmark::Shutdown();
  ThePlain.reset();
  TheQtScene.reset();
  TheKit.reset();
  return 0;
}
