// The body of a drawing (counters and layer record) read into a data module that already holds a
// drawing. A failed read must leave that drawing exactly as it was; a successful one must paint,
// hit-test, move and save without fault.

#include <optional>

#include "fuzz/harness.h"

namespace {

fuzz::DrawingForm& Form() { return fuzz::SampleForm(); }

void Exercise(fuzz::DrawingForm& F, bool Paint) {
  TpwDataModule& module = *F.module;
  for (const TRect probe : {TRect{0, 0, 1, 1}, TRect{100, 50, 101, 51}, TRect{-2147483647, -2147483647, 2147483647, 2147483647}}) {
    module.FindObjectBack(nullptr, [&](TpwObject* Obj, void*) { return Obj->HitRect(probe); });
  }
  for (Integer i = 0; i < module.GetObjectCount(); ++i) {
    TpwObject* obj = module.GetObject(i, 0);
    obj->BeginMove();
    obj->MoveBy({7, -3});
    obj->EndMove();
  }
  module.RefreshChanged();
  if (Paint) F.Paint();
  fuzz::Body(module);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzz::DrawingForm& form = Form();
  // The open drawing is the sample until a load replaces it; its state is taken once per sample.
  static std::optional<fuzz::DocumentState> before;
  if (!before || before->layer != form.module->Layer()) before.emplace(*form.module);
  ResetFileHeader();
  TMemoryStream stream;
  fuzz::Fill(stream, Data, Size);
  form.module->LoadFromStream(stream);
  if (form.module->Layer() == before->layer) {
    if (!(fuzz::DocumentState(*form.module) == *before)) fuzz::Violated("a failed load changed the open drawing");
    return 0;
  }
  // Painting goes through the platform's windows and costs most; one loaded drawing in four
  // (chosen by its bytes, so a run repeats) is painted, the others only walked.
  unsigned sum = 0;
  for (std::size_t i = 0; i < Size; ++i) sum += Data[i];
  Exercise(form, sum % 4 == 0);
  form.DrawSample();
  before.emplace(*form.module);
  return 0;
}
