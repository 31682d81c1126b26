// A network of 100,000 nodes and 100,000 pipes attached to them, side by side with the same
// scene in Qt's graphics scene: what a user waits for when pressing on a node, at each mouse step
// of dragging it with its pipes, and when letting go.
//
// The kit is driven by injected mouse input on its box with the select tool, as a user drives
// it. Qt does the same work by hand: find the item under the mouse and select it; move the node,
// set its lines again and render the area that changed; render the changed area at the end.
// Both sides are built, painted once and searched once before timing. The scene builds and
// updates its index from the event loop: it is turned before timing, and in the rows that say so.
//
//   cmake --preset bench && cmake --build --preset bench --target network_bench
//   QT_QPA_PLATFORM=offscreen build/bench/bench/network_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "bench/side_by_side.h"
#include "objects/line_object.h"
#include "objects/point_object.h"
#include "objects/scene.h"
#include "platform/ui/input.h"
#include "platform/ui/private/qt_window.h"
#include "tools/line_creators.h"
#include "tools/mark_move.h"

namespace {

constexpr int Side = 317;      // Side × Side nodes, a little over 100,000
constexpr int Spacing = 24;    // world units (pixels at 1:1) between neighbours
constexpr int NodeSize = 8;

// Node (x, y) sits at (20 + x * Spacing, 20 + y * Spacing); pipe i joins node i to its right
// neighbour, the last of a row to the first of the next.
TPoint NodeAt(int i) { return {20 + (i % Side) * Spacing, 20 + (i / Side) * Spacing}; }
int Neighbour(int i) { return (i + 1) % (Side * Side); }

// The node dragged, inside the 400 × 300 box and away from its edges.
constexpr int Dragged = 5 * Side + 7;
// A second node for the presses, so that every press selects anew.
constexpr int Other = 6 * Side + 9;

struct KitNetwork {
  Scene scene;
  std::vector<TpwObject*> nodes;

  KitNetwork() {
    scene.points->PtGenerator()->SetShape(stEllipse);
    scene.points->PtGenerator()->SetWidth(NodeSize);
    scene.points->PtGenerator()->SetHeight(NodeSize);
    scene.points->PtGenerator()->SetHotspotX(NodeSize / 2);
    scene.points->PtGenerator()->SetHotspotY(NodeSize / 2);
    auto* pipes = new TLineDepends(scene.form.get());
    pipes->SetDrawForm(scene.box);
    pipes->SetMasterObject(scene.points);
    auto* tool = new TMarkMove(scene.form.get());
    tool->SetDrawForm(scene.box);
    tool->BoxLoaded();
    nodes.reserve(Side * Side);
    for (int i = 0; i < Side * Side; ++i) nodes.push_back(scene.points->CreateObjectAt(NodeAt(i)));
    for (int i = 0; i < Side * Side; ++i) {
      auto* pipe = static_cast<TLineObj*>(pipes->NewObject());
      pipe->SetMaster(nodes[static_cast<std::size_t>(i)]);
      pipe->SetEndMaster(nodes[static_cast<std::size_t>(Neighbour(i))]);
      pipes->InsertObject(pipe);
    }
    scene.module->RefreshChanged();
    scene.Paint();
    // Warm: the first search builds the index.
    scene.Move(Pixel(Other));
    scene.Move({1, 1});
  }

  TPoint Pixel(int i) const { return NodeAt(i); }
};

struct QtNetwork {
  QGraphicsScene scene;
  std::vector<QGraphicsEllipseItem*> nodes;
  std::vector<QGraphicsLineItem*> pipes;
  QImage target{400, 300, QImage::Format_RGB32};

  QtNetwork() {
    scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    const QPen pen(Qt::black);
    const QBrush brush(Qt::red);
    nodes.reserve(Side * Side);
    for (int i = 0; i < Side * Side; ++i) {
      auto* node = scene.addEllipse(-NodeSize / 2, -NodeSize / 2, NodeSize, NodeSize, pen, brush);
      node->setPos(NodeAt(i).X, NodeAt(i).Y);
      node->setFlag(QGraphicsItem::ItemIsSelectable);
      nodes.push_back(node);
    }
    for (int i = 0; i < Side * Side; ++i)
      pipes.push_back(scene.addLine(QLineF(Position(i), Position(Neighbour(i))), pen));
    Render(QRectF(0, 0, 400, 300));
    // The scene builds its index from the event loop, as it would under a view.
    scene.itemAt(QPointF(NodeAt(Other).X, NodeAt(Other).Y), QTransform());
    QCoreApplication::processEvents();
    scene.itemAt(QPointF(NodeAt(Other).X, NodeAt(Other).Y), QTransform());
  }

  QPointF Position(int i) const { return nodes[static_cast<std::size_t>(i)]->pos(); }

  void Render(const QRectF& area) {
    QPainter painter(&target);
    painter.setClipRect(area);
    painter.fillRect(area, Qt::white);
    scene.render(&painter, area, area);
  }

  // What moving node i to p changes: the node and the two pipes at it.
  QRectF Move(int i, QPointF p) {
    const int before = (i + Side * Side - 1) % (Side * Side);
    QGraphicsLineItem* in = pipes[static_cast<std::size_t>(before)];
    QGraphicsLineItem* out = pipes[static_cast<std::size_t>(i)];
    QGraphicsEllipseItem* node = nodes[static_cast<std::size_t>(i)];
    QRectF changed = node->sceneBoundingRect() | in->sceneBoundingRect() | out->sceneBoundingRect();
    node->setPos(p);
    in->setLine(QLineF(Position(before), p));
    out->setLine(QLineF(p, Position(Neighbour(i))));
    return changed | node->sceneBoundingRect() | in->sceneBoundingRect() | out->sceneBoundingRect();
  }
};

std::unique_ptr<KitNetwork> kit;
std::unique_ptr<QtNetwork> qt;

KitNetwork& Kit() {
  if (!kit) kit = std::make_unique<KitNetwork>();
  return *kit;
}
QtNetwork& Qt() {
  if (!qt) qt = std::make_unique<QtNetwork>();
  return *qt;
}

// A press on a node and its release: the node is selected and shows its marks.
void Kit_Press(benchmark::State& state) {
  KitNetwork& net = Kit();
  int step = 0;
  for (auto _ : state) {
    const TPoint p = net.Pixel(step++ % 2 == 0 ? Dragged : Other);
    net.scene.Press(p);
    net.scene.Release(p);
    net.scene.Paint();
  }
}
BENCHMARK(Kit_Press)->Unit(benchmark::kMillisecond);

void Qt_Press(benchmark::State& state) {
  QtNetwork& net = Qt();
  int step = 0;
  for (auto _ : state) {
    const int i = step++ % 2 == 0 ? Dragged : Other;
    const QPointF p = net.Position(i);
    QGraphicsItem* item = net.scene.itemAt(p, QTransform());
    net.scene.clearSelection();
    if (item != nullptr) item->setSelected(true);
    net.Render(item != nullptr ? item->sceneBoundingRect().adjusted(-2, -2, 2, 2) : QRectF());
    QCoreApplication::processEvents();
  }
}
BENCHMARK(Qt_Press)->Unit(benchmark::kMillisecond);

// One mouse step of dragging the node, to and fro by a pixel.
void Kit_DragStep(benchmark::State& state) {
  KitNetwork& net = Kit();
  const TPoint start = net.Pixel(Dragged);
  net.scene.Click(start);  // marked: the next press drags at once
  net.scene.Press(start);
  int step = 0;
  for (auto _ : state) {
    step = 1 - step;
    net.scene.Move({start.X + step, start.Y + step}, MK_LBUTTON);
  }
  net.scene.Release(start);
  net.scene.Paint();
}
BENCHMARK(Kit_DragStep)->Unit(benchmark::kMicrosecond);

// With FileAgain the event loop turns after each step, as under a view: the scene files the
// moved items in its index again. Without, they stay out of it and are searched one by one.
void QtDrag(benchmark::State& state, bool FileAgain) {
  QtNetwork& net = Qt();
  const QPointF start = net.Position(Dragged);
  int step = 0;
  for (auto _ : state) {
    step = 1 - step;
    net.Render(net.Move(Dragged, start + QPointF(step, step)));
    if (FileAgain) QCoreApplication::processEvents();
  }
  net.Render(net.Move(Dragged, start));
  QCoreApplication::processEvents();
}

void Qt_DragStep(benchmark::State& state) { QtDrag(state, false); }
BENCHMARK(Qt_DragStep)->Unit(benchmark::kMicrosecond);

void Qt_DragStepIndexed(benchmark::State& state) { QtDrag(state, true); }
BENCHMARK(Qt_DragStepIndexed)->Unit(benchmark::kMicrosecond);

// A whole drag as the user makes it: press on the marked node, one step, release; the box
// repaints what changed.
void Kit_DragAndRelease(benchmark::State& state) {
  KitNetwork& net = Kit();
  const TPoint start = net.Pixel(Dragged);
  net.scene.Click(start);
  int step = 0;
  for (auto _ : state) {
    step = 1 - step;
    const TPoint to{start.X + step, start.Y + step};
    const TPoint from{start.X + 1 - step, start.Y + 1 - step};
    net.scene.Press(from);
    net.scene.Move(to, MK_LBUTTON);
    net.scene.Release(to);
    net.scene.Paint();
  }
}
BENCHMARK(Kit_DragAndRelease)->Unit(benchmark::kMillisecond);

void Qt_DragAndRelease(benchmark::State& state) {
  QtNetwork& net = Qt();
  const QPointF start = net.Position(Dragged);
  int step = 0;
  for (auto _ : state) {
    step = 1 - step;
    QGraphicsItem* item = net.scene.itemAt(net.Position(Dragged), QTransform());
    if (item != nullptr) item->setSelected(true);
    const QRectF changed = net.Move(Dragged, start + QPointF(step, step));
    net.Render(changed);
    QCoreApplication::processEvents();
    net.Render(changed);
  }
}
BENCHMARK(Qt_DragAndRelease)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"Kit_Press", "Qt_Press", "press on a node"},
                          {"Kit_DragStep", "Qt_DragStep", "drag step of a node with its pipes"},
                          {"Kit_DragStep", "Qt_DragStepIndexed", "drag step, Qt filing the moved items"},
                          {"Kit_DragAndRelease", "Qt_DragAndRelease", "press, step, release"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  kit.reset();
  qt.reset();
  benchmark::Shutdown();
  return 0;
}
