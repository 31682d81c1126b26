// Painting a large drawing, side by side with Qt's graphics view and a plain QPainter loop over
// the same shapes: 100,000 point objects (20 × 20 units, black one-pixel outline, coloured fill)
// in a 1000 × 800 pixel view at a quarter pixel per unit, so that every object is in view.
//
// Three drawings: "Mixed" is what users draw, every other object a rectangle and the rest
// ellipses; "Pipes" adds a line from each ellipse to the rectangle before it, attached to both
// (the lines of a pipe network); "RectsOnly" draws rectangles only, the cheapest shape there is,
// and is kept for comparison with earlier figures.
//
//   cmake --preset bench && cmake --build --preset bench --target paint_bench
//   QT_QPA_PLATFORM=offscreen build/bench/bench/paint_bench --benchmark_repetitions=7
//       --benchmark_enable_random_interleaving=true        (one command line)
//
// Every side paints each drawing once before timing (Qt's view also turns its event loop, where
// its scene builds the index). Each variant's fastest repetition is kept; the ratios of the kit to
// the others are printed at the end. With --png=FILE the kit's full repaint of the mixed drawing
// is also saved as an image, and Qt's next to it.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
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

#include "objects/line_object.h"
#include "objects/point_object.h"
#include "objects/scene.h"
#include "platform/ui/private/qt_window.h"
#include "tools/line_creators.h"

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

enum class TDrawingKind { RectsOnly, Mixed, Pipes };

bool IsEllipse(TDrawingKind Kind, int I) { return Kind != TDrawingKind::RectsOnly && I % 2 == 1; }
// Ellipse i is joined to the rectangle before it, about fifty pixels away.
bool HasPipe(TDrawingKind Kind, int I) { return Kind == TDrawingKind::Pipes && I % 2 == 1; }

// The kit: a drawing box of 1000 × 800 client pixels with its data module, a creator for each
// shape and one for the lines.
struct KitDrawing {
  Scene scene;
  explicit KitDrawing(TDrawingKind Kind) {
    scene.form->SetBounds(0, 0, ViewWidth, ViewHeight);
    scene.box->SetBounds(0, 0, ViewWidth, ViewHeight);
    auto* ellipses = new TpwPoints(scene.form.get());
    ellipses->SetDrawForm(scene.box);
    ellipses->Generator()->SetShape(stEllipse);
    ellipses->Generator()->Brush()->SetColor(clAqua);
    auto* pipes = new TLineDepends(scene.form.get());
    pipes->SetDrawForm(scene.box);
    pipes->SetMasterObject(ellipses);
    TpwObject* previous = nullptr;
    for (int i = 0; i < Objects; ++i) {
      const QPoint p = WorldPosition(i);
      TpwPoints* creator = IsEllipse(Kind, i) ? ellipses : scene.points;
      TpwObject* node = creator->CreateObjectAt({p.x(), p.y()});
      if (HasPipe(Kind, i)) {
        auto* pipe = static_cast<TLineObj*>(pipes->NewObject());
        pipe->SetMaster(node);
        pipe->SetEndMaster(previous);
        pipes->InsertObject(pipe);
      }
      previous = node;
    }
    scene.module->ResetChangedRect();
    scene.box->ScaleSetting()->SetScale(PixelsPerUnit);
    scene.Paint();
  }
  // The objects go before their creators do.
  ~KitDrawing() { scene.module->Clear(); }
  void Repaint(const TRect* R) {
    InvalidateRect(scene.box->Handle(), R, true);
    UpdateWindow(scene.box->Handle());
  }
};

// Qt: the same items in a graphics scene with its BSP index, shown in a view of the same size
// and transform, rendered into an image.
struct QtDrawing {
  QGraphicsScene scene;
  QGraphicsView view;
  QImage image{ViewWidth, ViewHeight, QImage::Format_RGB32};
  explicit QtDrawing(TDrawingKind Kind) {
    scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    scene.setBackgroundBrush(Qt::white);
    scene.setSceneRect(0, 0, ViewWidth / PixelsPerUnit, ViewHeight / PixelsPerUnit);
    const QPen pen(Qt::black, 0);  // one pixel whatever the transform
    const double size = ObjectSize - 1.0 / PixelsPerUnit;
    for (int i = 0; i < Objects; ++i) {
      QAbstractGraphicsShapeItem* item = nullptr;
      if (IsEllipse(Kind, i)) item = scene.addEllipse(0, 0, size, size, pen, QBrush(Qt::cyan));
      else item = scene.addRect(0, 0, size, size, pen, QBrush(Qt::red));
      item->setPos(WorldPosition(i));
      if (HasPipe(Kind, i)) scene.addLine(QLineF(WorldPosition(i), WorldPosition(i - 1)), pen);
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
    // The scene builds its index from the event loop after the first look at it; warm, like the
    // kit's, before anything is measured.
    Render(QRect(0, 0, ViewWidth, ViewHeight));
    QCoreApplication::processEvents();
    Render(QRect(0, 0, ViewWidth, ViewHeight));
  }
  void Render(const QRect& Source) {
    QPainter painter(&image);
    painter.setClipRect(Source);
    view.render(&painter, QRectF(Source), Source);
  }
};

// The floor: device shapes in arrays, drawn by one painter in a loop.
struct PlainDrawing {
  std::vector<QRect> rects;
  std::vector<QRect> ellipses;
  std::vector<QLine> lines;
  QImage image{ViewWidth, ViewHeight, QImage::Format_RGB32};
  explicit PlainDrawing(TDrawingKind Kind) {
    const int size = static_cast<int>(ObjectSize * PixelsPerUnit);
    auto device = [](QPoint P) {
      return QPoint(static_cast<int>(P.x() * PixelsPerUnit), static_cast<int>(P.y() * PixelsPerUnit));
    };
    for (int i = 0; i < Objects; ++i) {
      const QRect r(device(WorldPosition(i)), QSize(size - 1, size - 1));
      (IsEllipse(Kind, i) ? ellipses : rects).push_back(r);
      if (HasPipe(Kind, i)) lines.emplace_back(device(WorldPosition(i)), device(WorldPosition(i - 1)));
    }
    Render(QRect(0, 0, ViewWidth, ViewHeight));
  }
  void Render(const QRect& Region) {
    QPainter painter(&image);
    painter.setClipRect(Region);
    painter.fillRect(Region, Qt::white);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::red);
    for (const QRect& r : rects)
      if (r.intersects(Region)) painter.drawRect(r);
    painter.setBrush(Qt::cyan);
    for (const QRect& r : ellipses)
      if (r.intersects(Region)) painter.drawEllipse(r);
    for (const QLine& l : lines)
      if (QRect(l.p1(), l.p2()).normalized().adjusted(0, 0, 1, 1).intersects(Region)) painter.drawLine(l);
  }
};

// Each drawing is built by the first benchmark that needs it, before that one measures, and kept
// to the end while the application object still lives: repetitions of different drawings may
// interleave.
struct TDrawings {
  std::unique_ptr<KitDrawing> Kit;
  std::unique_ptr<QtDrawing> Qt;
  std::unique_ptr<PlainDrawing> Plain;
};
std::map<TDrawingKind, TDrawings> TheDrawings;

template <typename T>
T& Built(std::unique_ptr<T>& Drawing, TDrawingKind Kind) {
  if (!Drawing) Drawing = std::make_unique<T>(Kind);
  return *Drawing;
}
KitDrawing& Kit(TDrawingKind Kind) { return Built(TheDrawings[Kind].Kit, Kind); }
QtDrawing& QtScene(TDrawingKind Kind) { return Built(TheDrawings[Kind].Qt, Kind); }
PlainDrawing& Plain(TDrawingKind Kind) { return Built(TheDrawings[Kind].Plain, Kind); }

const TRect KitRegion{Region.left(), Region.top(), Region.right() + 1, Region.bottom() + 1};

const QRect Everything(0, 0, ViewWidth, ViewHeight);

void Kit_FullRepaint(benchmark::State& state, TDrawingKind Kind) {
  KitDrawing& kit = Kit(Kind);
  for (auto _ : state) kit.Repaint(nullptr);
}
void Qt_FullRepaint(benchmark::State& state, TDrawingKind Kind) {
  QtDrawing& qt = QtScene(Kind);
  for (auto _ : state) qt.Render(Everything);
}
void Plain_FullRepaint(benchmark::State& state, TDrawingKind Kind) {
  PlainDrawing& plain = Plain(Kind);
  for (auto _ : state) plain.Render(Everything);
}
void Kit_RegionRepaint(benchmark::State& state, TDrawingKind Kind) {
  KitDrawing& kit = Kit(Kind);
  for (auto _ : state) kit.Repaint(&KitRegion);
}
void Qt_RegionRepaint(benchmark::State& state, TDrawingKind Kind) {
  QtDrawing& qt = QtScene(Kind);
  for (auto _ : state) qt.Render(Region);
}
void Plain_RegionRepaint(benchmark::State& state, TDrawingKind Kind) {
  PlainDrawing& plain = Plain(Kind);
  for (auto _ : state) plain.Render(Region);
}

const struct {
  TDrawingKind Kind;
  const char* Name;
} Kinds[] = {{TDrawingKind::Mixed, "Mixed"}, {TDrawingKind::Pipes, "Pipes"}, {TDrawingKind::RectsOnly, "RectsOnly"}};

// Benchmarks are named Side_What/Drawing.
void Register() {
  for (const auto& k : Kinds) {
    const std::string suffix = std::string("/") + k.Name;
    const TDrawingKind kind = k.Kind;
    for (const auto& [name, fn] :
         {std::pair{"Kit_FullRepaint", &Kit_FullRepaint}, std::pair{"Qt_FullRepaint", &Qt_FullRepaint},
          std::pair{"Plain_FullRepaint", &Plain_FullRepaint}})
      benchmark::RegisterBenchmark((name + suffix).c_str(), fn, kind)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    if (kind == TDrawingKind::RectsOnly) continue;
    for (const auto& [name, fn] :
         {std::pair{"Kit_RegionRepaint", &Kit_RegionRepaint}, std::pair{"Qt_RegionRepaint", &Qt_RegionRepaint},
          std::pair{"Plain_RegionRepaint", &Plain_RegionRepaint}})
      benchmark::RegisterBenchmark((name + suffix).c_str(), fn, kind)->Unit(benchmark::kMillisecond)->MinTime(0.2);
  }
}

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
    std::printf("  %-26s / %-28s real %8.2f / %8.2f ms = %.2f   cpu %8.2f / %8.2f ms = %.2f\n", kit, other,
                a->second.Real, b->second.Real, a->second.Real / b->second.Real, a->second.Cpu, b->second.Cpu,
                a->second.Cpu / b->second.Cpu);
  };
  std::printf("\nFastest repetition of each, the kit against the others:\n");
  for (const auto& k : Kinds) {
    const std::string drawing = std::string("/") + k.Name;
    for (const char* what : {"FullRepaint", "RegionRepaint"}) {
      const std::string kit = std::string("Kit_") + what + drawing;
      ratio(kit.c_str(), (std::string("Qt_") + what + drawing).c_str());
      ratio(kit.c_str(), (std::string("Plain_") + what + drawing).c_str());
    }
  }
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
  Register();
  if (!png.empty()) {
    KitDrawing& kit = Kit(TDrawingKind::Mixed);
    kit.Repaint(nullptr);
    kit.scene.box->Handle()->Backing.save(QString::fromStdString(png));
    QtDrawing& qt = QtScene(TDrawingKind::Mixed);
    qt.Render(Everything);
    qt.image.save(QString::fromStdString(png + ".qt.png"));
  }
  TMinimumReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter.Fastest);
  benchmark::Shutdown();
  TheDrawings.clear();
  return 0;
}
