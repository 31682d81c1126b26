// Ductor3 with a network of about 100,000 nodes and 100,000 pipes, every one with its label, as a
// user meets it: importing it from an EPANET file, opening it as a drawing (load, fit, first
// paint), repainting the whole window side by side with Qt's graphics view drawing the same
// shapes and texts, pressing on a node, one drag step, letting go, and undoing the drag. The
// memory the open drawing takes, undo included, is printed per object.
//
// Every figure is a floor: the fastest of the repetitions. The kit is driven through its menus,
// its dialogs (answered by a script) and injected mouse input; every row ends with the paint the
// user would see.
//
//   cmake --preset bench && cmake --build --preset bench --target ductor_bench
//   QT_QPA_PLATFORM=offscreen build/bench/bench/ductor_bench

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "apps/pipes/ductor_form.h"
#include "apps/pipes/pipe_object.h"
#include "bench/side_by_side.h"
#include "platform/core/device_context.h"
#include "platform/core/system.h"
#include "platform/ui/input.h"
#include "platform/ui/private/qt_window.h"
#include "platform/ui/scripted_dialogs.h"
#include "text/text_object.h"

namespace {

constexpr int Side = 317;  // Side × Side junctions, a little over 100,000
constexpr double Spacing = 25;  // metres between neighbours

std::string TempPath(const char* Name) { return (std::filesystem::temp_directory_path() / Name).string(); }
const std::string NetworkFile = TempPath("plotwerk_ductor_bench.inp");
const std::string DrawingFile = TempPath("plotwerk_ductor_bench.rhr");

// Junction i at (x, y) of the grid; pipe i joins it to its right neighbour, the last of a row to
// the first of the next.
void WriteNetwork() {
  std::ofstream out(NetworkFile);
  out << "[TITLE]\nA grid of " << Side * Side << " junctions\n\n[JUNCTIONS]\n";
  for (int i = 0; i < Side * Side; ++i) out << 'J' << i + 1 << "\t" << 100 + i % 7 << "\t1.5\n";
  out << "\n[PIPES]\n";
  const char* diameters[] = {"100", "150", "200", "300"};
  for (int i = 0; i < Side * Side; ++i) {
    const int next = (i + 1) % (Side * Side);
    const double length = i % Side == Side - 1 ? Spacing * Side : Spacing;
    out << 'P' << i + 1 << "\tJ" << i + 1 << "\tJ" << next + 1 << "\t" << length << "\t" << diameters[i % 4]
        << "\t" << (i % 3 == 0 ? 150 : 120) << "\t0\tOpen\n";
  }
  out << "\n[COORDINATES]\n";
  for (int i = 0; i < Side * Side; ++i) out << 'J' << i + 1 << "\t" << (i % Side) * Spacing << "\t" << (i / Side) * Spacing << "\n";
  out << "\n[OPTIONS]\nUnits\tLPS\nHeadloss\tH-W\n\n[END]\n";
}

// Heap bytes in use, as the allocator counts them.
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// The program's window, its dialogs answered by a script. Built once: the form must go before the
// widget application does, so main frees it.
struct Program {
  ScriptedDialogs dialogs;
  std::unique_ptr<TForm2> form = std::make_unique<TForm2>(nullptr);

  Program() {
    dialogs.MessageAnswer = mrNo;  // "save the changes?" no
    form->AfterConstruction();
    form->SetBounds(0, 0, 1024, 768);
    form->Show();
    ProcessMessages();
  }

  TCustomDrawBox* Box() const { return form->pwDrawbox1; }
  void Paint() {
    UpdateWindow(Box()->Handle());
    ProcessMessages();
  }
  void Import() {
    dialogs.FileAnswer = NetworkFile;
    form->ImportEpanet1Click(nullptr);
    Paint();
  }
  void Open() {
    dialogs.FileAnswer = DrawingFile;
    form->open1Click(nullptr);
    Paint();
  }
  TPoint PixelOf(TpwObject* Obj) const {
    TPoint p{Obj->GetX(), Obj->GetY()};
    LPtoDP(Box()->Canvas()->Handle(), &p, 1);
    return p;
  }
};

void Click(HWND Box, TPoint At) {
  InjectMouseMove(Box, At);
  InjectMousePress(Box, TInjectedButton::Left, At);
  InjectMouseRelease(Box, TInjectedButton::Left, At);
}

std::unique_ptr<Program> program;
double heapBeforeDrawing = 0;

Program& TheProgram() {
  if (!program) {
    WriteNetwork();
    malloc_trim(0);
    heapBeforeDrawing = HeapInUse();
    program = std::make_unique<Program>();
    program->Import();
    program->dialogs.FileAnswer = DrawingFile;
    program->form->save1Click(nullptr);
  }
  return *program;
}

// A node near the middle of the view at 1:1000, away from the edges that scroll.
TpwObject* NodeInView(Program& P) {
  P.form->Full1Click(P.form->N110001);
  P.Paint();
  TRect client;
  GetClientRect(P.Box()->Handle(), &client);
  TpwObject* found = nullptr;
  P.form->DataMod->ForEachObject(nullptr, [&](TpwObject* obj, void*) {
    if (found != nullptr || obj->Creator() != P.form->Node) return;
    const TPoint pixel = P.PixelOf(obj);
    if (pixel.X > client.Width() / 3 && pixel.X < client.Width() * 2 / 3 && pixel.Y > client.Height() / 3 &&
        pixel.Y < client.Height() * 2 / 3)
      found = obj;
  });
  return found;
}

// With the select tool, a click on a node in view marks it; where it is on the screen.
TPoint MarkedNodeInView(Program& P) {
  const TPoint at = P.PixelOf(NodeInView(P));
  P.Box()->ActivateDefaultTool();
  Click(P.Box()->Handle(), at);
  return at;
}

void Import(benchmark::State& state) {
  Program& p = TheProgram();
  for (auto _ : state) p.Import();
  state.counters["objects"] = p.form->DataMod->GetObjectCount();
}
BENCHMARK(Import)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void Open(benchmark::State& state) {
  Program& p = TheProgram();
  for (auto _ : state) p.Open();
  state.counters["objects"] = p.form->DataMod->GetObjectCount();
}
BENCHMARK(Open)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The whole network in view: the box repaints its window.
void Kit_Repaint(benchmark::State& state) {
  Program& p = TheProgram();
  p.form->Full1Click(p.form->Full1);
  p.Paint();
  for (auto _ : state) {
    InvalidateRect(p.Box()->Handle(), nullptr, true);
    UpdateWindow(p.Box()->Handle());
  }
}
BENCHMARK(Kit_Repaint)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The same shapes and texts in Qt's graphics scene, rendered by a view of the same size and
// transform: circles with their outline and fill, lines, and each label's text in a font as high
// as the label.
struct QtDrawing {
  QGraphicsScene scene;
  QImage image;
  QRectF world;

  explicit QtDrawing(Program& P) {
    scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    P.form->Full1Click(P.form->Full1);
    P.Paint();
    TRect client;
    GetClientRect(P.Box()->Handle(), &client);
    image = QImage(client.Width(), client.Height(), QImage::Format_RGB32);
    TPoint corners[2] = {{0, 0}, {client.Width(), client.Height()}};
    DPtoLP(P.Box()->Canvas()->Handle(), corners, 2);
    world = QRectF(QPointF(corners[0].X, corners[0].Y), QPointF(corners[1].X, corners[1].Y)).normalized();
    const QPen outline(Qt::black), pipe(Qt::darkGreen);
    const QBrush fill(Qt::cyan);
    P.form->DataMod->ForEachObject(nullptr, [&](TpwObject* obj, void*) {
      TRect r;
      obj->GetBounds(r);
      const QRectF bounds = QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized();
      if (auto* line = dynamic_cast<TLineObj*>(obj)) {
        scene.addLine(QLineF(obj->GetX(), obj->GetY(), line->GetX2(), line->GetY2()), pipe);
      } else if (dynamic_cast<TTextObj*>(obj) != nullptr) {
        auto* text = scene.addSimpleText(QString::fromStdString(obj->GetText()));
        QFont font("Arial");
        font.setPixelSize(std::max(1, static_cast<int>(bounds.height())));
        text->setFont(font);
        text->setPos(bounds.topLeft());
      } else {
        scene.addEllipse(bounds, outline, fill);
      }
    });
    Render();
    QCoreApplication::processEvents();
  }

  void Render() {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    scene.render(&painter, QRectF(image.rect()), world, Qt::IgnoreAspectRatio);
  }
};

void Qt_Repaint(benchmark::State& state) {
  static QtDrawing* qt = new QtDrawing(TheProgram());
  for (auto _ : state) qt->Render();
  state.counters["items"] = static_cast<double>(qt->scene.items().size());
}
BENCHMARK(Qt_Repaint)->Unit(benchmark::kMillisecond)->Repetitions(5);

// A press on a node that is not selected yet, and its release: the node is selected and marked.
void Press(benchmark::State& state) {
  Program& p = TheProgram();
  TpwObject* node = NodeInView(p);
  const TPoint at = p.PixelOf(node);
  const TPoint aside{at.X + 60, at.Y + 60};
  const HWND box = p.Box()->Handle();
  p.Box()->ActivateDefaultTool();
  for (auto _ : state) {
    state.PauseTiming();
    Click(box, aside);  // on open ground: nothing stays selected
    p.Paint();
    state.ResumeTiming();
    InjectMousePress(box, TInjectedButton::Left, at);
    p.Paint();
    state.PauseTiming();
    InjectMouseRelease(box, TInjectedButton::Left, at);
    p.Paint();
    state.ResumeTiming();
  }
}
// Fixed iterations: the untimed part of each costs more than the timed one.
BENCHMARK(Press)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// A press on the marked node at From and a drag to To, the window system's messages handled
// after each as the event loop would (a press that takes the mouse drops the moves sent before).
void PressAndDrag(Program& P, TPoint From, TPoint To) {
  const HWND box = P.Box()->Handle();
  InjectMousePress(box, TInjectedButton::Left, From);
  ProcessMessages();
  InjectMouseMove(box, {From.X + (To.X - From.X) / 2, From.Y + (To.Y - From.Y) / 2}, MK_LBUTTON);
  ProcessMessages();
  InjectMouseMove(box, To, MK_LBUTTON);
  P.Paint();
}

// A press on the marked node, which starts a drag: the node, its pipes and labels are taken
// up and drawn as outlines.
void DragStart(benchmark::State& state) {
  Program& p = TheProgram();
  const TPoint at = MarkedNodeInView(p);
  const HWND box = p.Box()->Handle();
  p.Paint();
  for (auto _ : state) {
    InjectMousePress(box, TInjectedButton::Left, at);
    p.Paint();
    state.PauseTiming();
    if (!p.form->MarkMove1->HasState(tsMoving)) state.SkipWithError("no drag started");
    InjectMouseRelease(box, TInjectedButton::Left, at);
    p.Paint();
    state.ResumeTiming();
  }
}
BENCHMARK(DragStart)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// One mouse step of dragging the marked node and what follows it, to and fro by three pixels.
void DragStep(benchmark::State& state) {
  Program& p = TheProgram();
  TpwObject* node = NodeInView(p);
  const TPoint at = MarkedNodeInView(p);
  const TPoint was{node->GetX(), node->GetY()};
  const HWND box = p.Box()->Handle();
  p.Paint();
  PressAndDrag(p, at, at);
  int step = 0;
  for (auto _ : state) {
    step = 1 - step;
    InjectMouseMove(box, {at.X + 3 * step, at.Y + 3 * step}, MK_LBUTTON);
    p.Paint();
  }
  if ((TPoint{node->GetX(), node->GetY()}) == was) state.SkipWithError("the node did not move");
  InjectMouseRelease(box, TInjectedButton::Left, at);
  p.Paint();
}
BENCHMARK(DragStep)->Unit(benchmark::kMillisecond)->Iterations(201)->Repetitions(3);

// Letting go of a dragged node: the node and its pipes and labels are put down and repainted.
void Release(benchmark::State& state) {
  Program& p = TheProgram();
  TpwObject* node = NodeInView(p);
  const TPoint at = MarkedNodeInView(p);
  const HWND box = p.Box()->Handle();
  p.Paint();
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const TPoint from{at.X + 4 * step, at.Y};
    step = 1 - step;
    const TPoint to{at.X + 4 * step, at.Y};
    const Integer x = node->GetX();
    PressAndDrag(p, from, to);
    if (node->GetX() == x) state.SkipWithError("the node did not move");
    state.ResumeTiming();
    InjectMouseRelease(box, TInjectedButton::Left, to);
    p.Paint();
  }
}
BENCHMARK(Release)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// Undoing a drag of a node (and redoing it, untimed, so that every undo has a drag to undo).
void UndoStep(benchmark::State& state) {
  Program& p = TheProgram();
  TpwObject* node = NodeInView(p);
  const TPoint at = MarkedNodeInView(p);
  const TPoint was{node->GetX(), node->GetY()};
  PressAndDrag(p, at, {at.X + 5, at.Y + 5});
  InjectMouseRelease(p.Box()->Handle(), TInjectedButton::Left, {at.X + 5, at.Y + 5});
  p.Paint();
  const TPoint moved{node->GetX(), node->GetY()};
  if (moved == was) state.SkipWithError("the node did not move");
  for (auto _ : state) {
    p.form->Undo1Click(nullptr);
    p.Paint();
    state.PauseTiming();
    // Undo and redo keep the node's object: it must stand where the step left it.
    if ((TPoint{node->GetX(), node->GetY()}) != was) state.SkipWithError("the undo did not take the drag back");
    p.form->Redo1Click(nullptr);
    p.Paint();
    state.ResumeTiming();
  }
}
BENCHMARK(UndoStep)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// What the open drawing costs per object, its labels, indexes and undo steps included: the heap
// the program holds after everything above, from before it was made.
void MemoryPerObject(benchmark::State& state) {
  Program& p = TheProgram();
  for (auto _ : state) benchmark::DoNotOptimize(p.form->DataMod->GetObjectCount());
  const double objects = p.form->DataMod->GetObjectCount();
  state.counters["bytes_per_object"] = (HeapInUse() - heapBeforeDrawing) / objects;
  // Of those, the journal's records of the drawing and the undo and redo steps.
  state.counters["journal"] = static_cast<double>(p.form->DataMod->Journal()->MemoryUsed()) / objects;
  state.counters["steps"] = static_cast<double>(p.form->UndoMemoryUsed()) / objects;
  state.counters["objects"] = objects;
}
BENCHMARK(MemoryPerObject)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"Kit_Repaint", "Qt_Repaint", "full repaint, shapes and texts"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  program.reset();
  benchmark::Shutdown();
  std::filesystem::remove(NetworkFile);
  std::filesystem::remove(DrawingFile);
  return 0;
}
