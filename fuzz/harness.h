#pragma once

// What every harness shares: the platform's application, a dialog service that never waits for a
// person, and a small drawing form whose creators cover the object kinds a drawing file holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "document/data_module.h"
#include "document/drawing_file.h"
#include "geometry/process_state.h"
#include "platform/core/streams.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/private/qt_window.h"
#include "platform/ui/window.h"
#include "objects/line_object.h"
#include "surface/draw_box.h"
#include "tools/creators.h"
#include "tools/line_creators.h"

namespace fuzz {

// Every question is answered "Cancel": a harness must never block on a modal dialog.
struct CancellingDialogs : TDialogService {
  TModalResult MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons, Integer) override { return mrCancel; }
  bool ExecuteFileDialog(TFileDialogRequest&) override { return false; }
  void ShowHelp(const std::string&, Integer) override {}
};

// Answers every file dialog with FileAnswer and every question with Answer.
struct AnsweringDialogs : TDialogService {
  std::string FileAnswer;
  TModalResult Answer = mrOk;
  Integer Asked = 0;
  TModalResult MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons, Integer) override {
    ++Asked;
    return Answer;
  }
  bool ExecuteFileDialog(TFileDialogRequest& Request) override {
    Request.FileName = FileAnswer;
    return true;
  }
  void ShowHelp(const std::string&, Integer) override {}
};

inline void StartPlatform() {
  static bool started = false;
  if (started) return;
  started = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureWidgetApplication();
  static CancellingDialogs dialogs;
  SetDialogService(&dialogs);
}

// A small shown box (painting costs by the pixel, and every object still meets the paint walk), a standard data module and four point creators:
// Node (index 2) with Tag (3) as its slave, Shadowed (4) with shadows and marks, Round (5); then
// Pipe (6), lines between nodes. New creators go last: a creator's place is its tool ID in the
// saved inputs.
struct DrawingForm {
  std::unique_ptr<TWinControl> window;
  TpwDrawbox* box = nullptr;
  TpwDataModule* module = nullptr;
  TpwPoints* node = nullptr;
  TpwPoints* tag = nullptr;
  TLineDepends* pipe = nullptr;

  DrawingForm() {
    window = std::make_unique<TWinControl>(nullptr);
    window->SetName("Form1");
    window->SetBounds(0, 0, 48, 36);
    LoadComponent(*window, [&] {
      box = new TpwDrawbox(window.get());
      box->SetName("Box");
      box->SetBounds(0, 0, 48, 36);
      box->SetParent(window.get());
      module = new TpwDataModule(window.get());
      module->SetName("Data");
      module->SetDrawForm(box);
      box->SetDataModule(module);
      node = Points("Node");
      tag = Points("Tag");
      node->SetSlaveObject(tag);
      TpwPoints* shadowed = Points("Shadowed");
      shadowed->Generator()->SetOptions(TGeneratorOptions{goShadows});
      TpwPoints* round = Points("Round");
      round->Generator()->SetShape(stEllipse);
      round->Generator()->SetWidth(40);
      round->Generator()->SetHeight(-25);
      pipe = new TLineDepends(window.get());
      pipe->SetName("Pipe");
      pipe->SetDrawForm(box);
      pipe->SetMasterObject(node);
    });
  }

  TpwPoints* Points(const std::string& Name) {
    auto* creator = new TpwPoints(window.get());
    creator->SetName(Name);
    creator->SetDrawForm(box);
    return creator;
  }

  TpwCreator* Creator(const std::string& Name) const { return dynamic_cast<TpwCreator*>(window->FindComponent(Name)); }

  // A small drawing: nodes with their tags, a chain of slaves, objects far out in the plane.
  void DrawSample() {
    module->Clear();
    node->CreateObjectAt({10, 10});
    node->CreateObjectAt({200, 120});
    auto* shadowed = dynamic_cast<TCustomPoints*>(Creator("Shadowed"));
    auto* round = dynamic_cast<TCustomPoints*>(Creator("Round"));
    TpwObject* master = shadowed->CreateObjectAt({60, 60});
    for (int i = 0; i < 3; ++i) {
      TpwObject* slave = tag->CreateObjectAt({0, 0});
      slave->SetMaster(master);
      master = slave;
    }
    round->CreateObjectAt({2147483000, -2147483000});
    module->Layer()->SetName("Pipes");
    module->RefreshChanged();
  }

  // A pipe from Start to End, each end attached to its object or, when that is nil, free at the
  // point given for it.
  TLineObj* Line(TpwObject* Start, TpwObject* End, const TPoint& From = {}, const TPoint& To = {}) {
    auto* line = dynamic_cast<TLineObj*>(pipe->NewObject());
    line->SetPosition(From);
    line->SetEndPoint(To);
    if (Start != nullptr) line->SetMaster(Start);
    if (End != nullptr) line->SetEndMaster(End);
    pipe->InsertObject(line);
    return line;
  }

  void Paint() {
    InvalidateRect(box->Handle(), nullptr, true);
    ProcessMessages();
    UpdateWindow(box->Handle());
  }
};

inline std::vector<Byte> Body(TpwDataMod& Module) {
  TMemoryStream stream;
  Module.SaveToStream(stream);
  return stream.Bytes();
}

// What a failed load must leave alone.
struct DocumentState {
  explicit DocumentState(TpwDataModule& M) : layer(M.Layer()), counters(M.Counters()), body(Body(M)) {
    for (Integer i = 0; i < M.GetObjectCount(); ++i) objects.push_back(M.GetObject(i, 0));
    M.GetExtent(extent);
  }
  bool operator==(const DocumentState&) const = default;
  TpwLayer* layer;
  std::vector<TpwObject*> objects;
  TCounters counters;
  TRect extent{};
  std::vector<Byte> body;
};

// What a box shows of its drawing: the scale and where it is scrolled to.
struct ViewState {
  explicit ViewState(TCustomDrawBox& Box)
      : scale(Box.ScaleSetting()->Rcp_Scale()),
        scroll{GetScrollPos(Box.Handle(), SB_HORZ), GetScrollPos(Box.Handle(), SB_VERT)},
        origin{Box.ScaleSetting()->BaseOriginX(), Box.ScaleSetting()->BaseOriginY()} {}
  bool operator==(const ViewState&) const = default;
  Integer scale;
  TPoint scroll;
  TPoint origin;
};

// A file of this process's own, for harnesses that go through file names.
inline const std::string& ScratchFile(const char* Extension) {
  static const std::string path = "/tmp/plotwerk_fuzz_" + std::to_string(getpid());
  static std::map<std::string, std::string> paths;
  return paths.try_emplace(Extension, path + "." + Extension).first->second;
}

inline std::vector<Byte> FileBytes(const std::string& Path) {
  TMemoryStream stream;
  stream.LoadFromFile(Path);
  return stream.Bytes();
}

inline void WriteFile(const std::string& Path, const std::uint8_t* Data, std::size_t Size) {
  TMemoryStream stream;
  if (Size > 0) stream.WriteBuffer(Data, static_cast<Int64>(Size));
  stream.SaveToFile(Path);
}

// Ends the run with a report libFuzzer keeps as a crash.
[[noreturn]] inline void Violated(const char* What) {
  std::fprintf(stderr, "property violated: %s\n", What);
  std::abort();
}

inline void Fill(TMemoryStream& Stream, const std::uint8_t* Data, std::size_t Size) {
  if (Size > 0) Stream.WriteBuffer(Data, static_cast<Int64>(Size));
  Stream.SetPosition(0);
}

// Seeds are written next to the harness by its own "-seeds=DIR" mode, through the kit's API.
inline void WriteSeed(const std::string& Dir, const std::string& Name, const std::vector<Byte>& Bytes) {
  TMemoryStream stream;
  if (!Bytes.empty()) stream.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
  stream.SaveToFile(Dir + "/" + Name);
}
inline void WriteSeed(const std::string& Dir, const std::string& Name, const std::string& Text) {
  WriteSeed(Dir, Name, std::vector<Byte>(Text.begin(), Text.end()));
}

// The one form a harness process loads its inputs into: a drawing box with the sample drawing,
// made when the first input arrives and kept for the life of the process.
inline DrawingForm& SampleForm() {
  static DrawingForm* form = [] {
    StartPlatform();
    auto* f = new DrawingForm;
    f->DrawSample();
    return f;
  }();
  return *form;
}

}  // namespace fuzz
