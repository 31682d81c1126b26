#pragma once

// Ductor3's own form as a user runs it, for the harnesses that open drawings and import networks
// through its menus: shown, with a small network of nodes, a source and pipes drawn and saved as
// the sample every input is read over.

#include "apps/pipes/ductor_form.h"
#include "platform/core/exceptions.h"
#include "fuzz/layered_form.h"

namespace fuzz {

struct DuctorHarness {
  std::unique_ptr<TForm2> form;
  AnsweringDialogs dialogs;
  TDialogService* previous = nullptr;
  std::string sample = ScratchFile("sample.rhr");

  DuctorHarness() {
    StartPlatform();
    previous = SetDialogService(&dialogs);
    // Questions ("save the changes?", "look for a map file?") are answered "No".
    dialogs.Answer = mrNo;
    form = std::make_unique<TForm2>(nullptr);
    form->AfterConstruction();
    // Painting costs by the pixel: a small window paints quickly.
    form->SetBounds(0, 0, 240, 200);
    form->Show();
    ProcessMessages();
    TpwObject* a = form->Node->CreateObjectAt({100, 100});
    TpwObject* b = form->Node->CreateObjectAt({900, 300});
    TpwObject* c = form->Source->CreateObjectAt({-400, 700});
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, c}}) {
      auto* line = dynamic_cast<TLineObj*>(form->Pipe->NewObject());
      line->SetMaster(from);
      line->SetEndMaster(to);
      form->Pipe->InsertObject(line);
    }
    form->DataMod->RefreshChanged();
    dialogs.FileAnswer = sample;
    form->save1->Click();
    Reopen();
  }

  ~DuctorHarness() {
    form->BeforeDestruction();
    form.reset();
    SetDialogService(previous);
  }

  // Opens a file through "File", "open"; true when it replaced the drawing.
  bool Open(const std::string& Path) {
    TLayerList* before = form->DataMod->Layers();
    dialogs.FileAnswer = Path;
    try {
      form->open1->Click();
    } catch (const Exception&) {
      // what the program's exception handler shows the user: a file cut before its body
    }
    return form->DataMod->Layers() != before;
  }
  std::vector<Byte> Save(const std::string& Path) {
    dialogs.FileAnswer = Path;
    form->save1->Click();
    return FileBytes(Path);
  }
  // Back to the sample, unchanged and with nothing to undo, its texts measured at its scale.
  void Reopen() {
    if (!Open(sample)) Violated("the sample drawing does not open");
    MeasureAt(form->pwDrawbox1->ScaleSetting()->Scale());
  }

  // Measures the texts that keep their size at the view's scale anew at the given scale (they are
  // measured when the view is painted at a new scale; one of the two steps away may be clamped at
  // a limit of zooming).
  void MeasureAt(double Scale) {
    for (double step : {Scale * 2, Scale / 2, Scale}) {
      form->pwDrawbox1->SetZoom(step);
      Paint();
    }
  }

  LayeredState State() { return LayeredState(*form->DataMod, *form->pwDrawbox1, {form->Layers}); }
  void Paint() {
    InvalidateRect(form->pwDrawbox1->Handle(), nullptr, true);
    ProcessMessages();
    UpdateWindow(form->pwDrawbox1->Handle());
  }
};

inline DuctorHarness& Ductor() {
  static DuctorHarness* harness = new DuctorHarness;
  return *harness;
}

}  // namespace fuzz
