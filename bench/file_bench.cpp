// Saving and loading a drawing of one million point objects through the data module's file
// operations, against one plain fwrite and fread of the same bytes; and the memory a loaded
// object costs, its object index included.
//
//   cmake --preset bench && cmake --build --preset bench --target file_bench
//   build/bench/bench/file_bench
//
// The file lives in the system's temporary directory, so both sides mostly meet the page cache:
// the comparison is of the work around the bytes, not of the disk.

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "objects/point_object.h"
#include "objects/scene.h"
#include "platform/ui/private/qt_window.h"
#include "side_by_side.h"

namespace {

constexpr int Objects = 1000000;

std::string DrawingPath() { return (std::filesystem::temp_directory_path() / "plotwerk_file_bench.pwd").string(); }
std::string PlainPath() { return (std::filesystem::temp_directory_path() / "plotwerk_file_bench.raw").string(); }

// Left for the process to end with: the form must not outlive the widget application.
Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void FillDrawing() {
  Scene& scene = TheScene();
  scene.module->Clear();
  std::mt19937 random(1);
  std::uniform_int_distribution<int> coordinate(0, 30000);
  for (int i = 0; i < Objects; ++i) scene.points->CreateObjectAt({coordinate(random), coordinate(random)});
  scene.module->ResetChangedRect();
}

std::vector<char> FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void KitSave(benchmark::State& state) {
  Scene& scene = TheScene();
  if (scene.module->GetObjectCount() != Objects) FillDrawing();
  for (auto _ : state) scene.module->SaveToFile(DrawingPath());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(DrawingPath()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(DrawingPath())));
}

void PlainWrite(benchmark::State& state) {
  if (!std::filesystem::exists(DrawingPath())) TheScene().module->SaveToFile(DrawingPath());
  const std::vector<char> bytes = FileBytes(DrawingPath());
  for (auto _ : state) {
    std::FILE* f = std::fopen(PlainPath().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The drawing being replaced is cleared outside the timing: freeing it belongs to no load.
void KitLoad(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!std::filesystem::exists(DrawingPath())) {
    FillDrawing();
    scene.module->SaveToFile(DrawingPath());
  }
  for (auto _ : state) {
    state.PauseTiming();
    scene.module->Clear();
    state.ResumeTiming();
    scene.module->LoadFromFile(DrawingPath());
  }
  if (scene.module->GetObjectCount() != Objects) state.SkipWithError("the drawing did not load");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(DrawingPath())));
}

void PlainRead(benchmark::State& state) {
  const auto size = std::filesystem::file_size(DrawingPath());
  std::vector<char> bytes(size);
  for (auto _ : state) {
    std::FILE* f = std::fopen(DrawingPath().c_str(), "rb");
    const std::size_t got = std::fread(bytes.data(), 1, size, f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// Heap bytes in use, as the allocator counts them (freed blocks it keeps are not in use).
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

double ResidentBytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Memory of a loaded drawing: from an empty document to one loaded and searched once (which
// builds the object index), per object.
void KitMemoryPerObject(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!std::filesystem::exists(DrawingPath())) {
    FillDrawing();
    scene.module->SaveToFile(DrawingPath());
  }
  double heap = 0, resident = 0, index = 0;
  for (auto _ : state) {
    scene.module->Clear();
    malloc_trim(0);
    const double heapBefore = HeapInUse();
    const double residentBefore = ResidentBytes();
    scene.module->LoadFromFile(DrawingPath());
    const TRect probe{100, 100, 101, 101};
    benchmark::DoNotOptimize(scene.module->FindObjectBackIn(
        probe, nullptr, [&probe](TpwObject* obj, void*) { return obj->HitRect(probe); }));
    heap = (HeapInUse() - heapBefore) / Objects;
    resident = (ResidentBytes() - residentBefore) / Objects;
    index = static_cast<double>(scene.module->Layer()->IndexMemoryUsed()) / Objects;
  }
  state.counters["heap_bytes_per_object"] = heap;
  state.counters["resident_bytes_per_object"] = resident;
  state.counters["index_bytes_per_object"] = index;
  std::printf("memory per loaded object: %.1f bytes of heap (%.1f resident), of which %.1f the object index"
              " (sizeof TPointObj %zu)\n",
              heap, resident, index, sizeof(TPointObj));
}

}  // namespace

// One operation per repetition; the ratios take the fastest repetition of each side.
BENCHMARK(KitSave)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrite)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(KitLoad)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRead)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(KitMemoryPerObject)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  EnsureWidgetApplication();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"KitSave", "PlainWrite", "save 1M point objects vs one fwrite"},
                          {"KitLoad", "PlainRead", "load 1M point objects vs one fread"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove(DrawingPath());
  std::filesystem::remove(PlainPath());
  return 0;
}
