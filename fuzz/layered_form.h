#pragma once

// A form with every kind of creator the kit offers, on a layer module whose layers are listed in
// two menus (visible layers and the active one): nodes with framed labels, pipes with word-broken
// texts, free texts plain and word-broken, legacy labels, sources, round shadowed points and
// rulers. The harnesses that read drawings, files and the clipboard into a drawing that already
// holds objects share it, and check what a user relies on: a failed read leaves the drawing and
// the view as they were; a successful one saves to bytes that read back to the same bytes; the
// menus only ever name living layers.

#include <functional>
#include <optional>

#include "document/layer_module.h"
#include "fuzz/harness.h"
#include "output/rulers.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "text/labels.h"
#include "text/text_generators.h"
#include "text/text_tools.h"

namespace fuzz {

struct LayeredForm {
  std::unique_ptr<TForm> form;
  TMainMenu* menu = nullptr;
  TMenuItem* visibleLayers = nullptr;
  TMenuItem* activeLayer = nullptr;
  TpwDrawbox* box = nullptr;
  TLayerModule* module = nullptr;
  TpwPoints* node = nullptr;
  TpwTagboard* nodeLabel = nullptr;
  TLineDepends* pipe = nullptr;
  TpwText* pipeText = nullptr;
  TpwText* text = nullptr;
  TpwText* note = nullptr;
  TpwLabels* label = nullptr;
  TpwPoints* source = nullptr;
  TpwPoints* round = nullptr;
  TpwScales* rulers = nullptr;

  LayeredForm() {
    form = std::make_unique<TForm>(nullptr);
    form->SetName("Layered");
    form->SetBounds(0, 0, 96, 72);
    LoadComponent(*form, [&] {
      menu = new TMainMenu(form.get());
      visibleLayers = new TMenuItem(form.get());
      visibleLayers->SetCaption("&Layers");
      menu->Items()->Add(visibleLayers);
      activeLayer = new TMenuItem(form.get());
      activeLayer->SetCaption("&Active");
      menu->Items()->Add(activeLayer);
      form->SetMenu(menu);

      box = new TpwDrawbox(form.get());
      box->SetName("Box");
      box->SetBounds(0, 0, 96, 72);
      box->SetAutoScroll(true);
      box->SetParent(form.get());
      module = new TLayerModule(form.get());
      module->SetName("Data");
      module->SetDrawForm(box);
      module->SetMenuVisibleLay(visibleLayers);
      module->SetMenuActiveLay(activeLayer);
      module->OnInitLayers = [this](TObject*) {
        for (const char* name : {"Pipes", "Nodes", "Texts"}) module->AddLayer(name, 16);
      };
      box->SetDataModule(module);

      node = Creator<TpwPoints>("Node", 1, 3);
      node->Generator()->SetShape(stCircle);
      nodeLabel = Creator<TpwTagboard>("NodeLabel", 1, 0);
      nodeLabel->Generator()->SetSlaveY(10);
      node->SetSlaveObject(nodeLabel);

      pipe = Creator<TLineDepends>("Pipe", 0, 4);
      pipe->SetMasterObject(node);
      pipe->SetPolyShape(true);
      pipeText = Creator<TpwText>("PipeText", 2, 0);
      static_cast<TTxtGenerator2*>(pipeText->Generator())->SetWordBreak(10);
      pipe->SetSlaveObject(pipeText);

      text = Creator<TpwText>("Text", 2, 1);
      note = Creator<TpwText>("Note", 2, 2);
      static_cast<TTxtGenerator2*>(note->Generator())->SetWordBreak(40);

      label = Creator<TpwLabels>("Label", 2, 5);
      label->TxtGenerator()->SetShape(stRoundRect);
      label->TxtGenerator()->SetFrameDX(10);
      label->TxtGenerator()->SetFrameDY(10);
      label->OnObjectSetData = [](TpwObject* Obj) { Obj->SetText("Label " + std::to_string(Obj->ID())); };

      source = Creator<TpwPoints>("Source", 1, 3);
      source->Generator()->SetShape(stRectangle);
      source->SetSlaveObject(nodeLabel);

      round = Creator<TpwPoints>("Round", 1, 6);
      round->Generator()->SetShape(stEllipse);
      round->Generator()->SetOptions(TGeneratorOptions{goShadows});
      round->Generator()->SetWidth(40);
      round->Generator()->SetHeight(-25);

      rulers = Creator<TpwScales>("Rulers", 0, 8);
      rulers->SetCreateBoxObjects(false);
      rulers->SetDirection(both);
      rulers->SetMoveable(true);
    });
    form->Show();
    ProcessMessages();
  }

  template <class C>
  C* Creator(const char* Name, Integer Layer, Integer ZOrder) {
    auto* creator = new C(form.get());
    creator->SetName(Name);
    creator->SetDrawForm(box);
    creator->Generator()->SetLayer(Layer);
    creator->Generator()->SetZOrder(ZOrder);
    return creator;
  }

  // A drawing with one or more objects of every creator, in every layer.
  void DrawSample() {
    module->Clear();
    TpwObject* a = node->CreateObjectAt({10, 10});
    TpwObject* b = node->CreateObjectAt({300, 120});
    TpwObject* c = source->CreateObjectAt({-200, 400});
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, c}}) {
      auto* line = dynamic_cast<TLineObj*>(pipe->NewObject());
      line->SetMaster(from);
      line->SetEndMaster(to);
      pipe->InsertObject(line);
    }
    text->CreateObjectAt({50, -80})->SetText("Plotwerk");
    note->CreateObjectAt({-120, 30})->SetText("a note long enough to be broken into lines");
    label->CreateObjectAt({220, -60});
    round->CreateObjectAt({2147483000, -2147483000});
    rulers->CreateObjectAt({0, 0});
    module->RefreshChanged();
    box->SetZoom(0);
  }

  void Paint() {
    InvalidateRect(box->Handle(), nullptr, true);
    ProcessMessages();
    UpdateWindow(box->Handle());
  }

  // Chooses every entry of both layer menus (hiding every layer and showing it again, making each
  // one active in turn) and paints between: an entry that outlived its layer is a use after free.
  void ChooseEveryLayerEntry() {
    for (int pass = 0; pass < 2; ++pass) {
      for (Integer i = 0; i < visibleLayers->Count(); ++i) visibleLayers->Items(i)->Click();
      Paint();
    }
    for (Integer i = 0; i < activeLayer->Count(); ++i) activeLayer->Items(i)->Click();
  }

  // The sample drawing as it was first drawn, read back from its bytes (quicker than drawing it).
  void RestoreSample() {
    static const std::vector<Byte> sample = [this] {
      DrawSample();
      return Body(*module);
    }();
    ResetFileHeader();
    TMemoryStream stream;
    stream.WriteBuffer(sample.data(), static_cast<Int64>(sample.size()));
    stream.SetPosition(0);
    module->LoadFromStream(stream);
  }
};

// The layers of a layer module as a user sees them: their names, visibility and objects.
struct LayerState {
  TpwLayer* layer;
  std::string name;
  bool visible;
  std::vector<TpwObject*> objects;
  bool operator==(const LayerState&) const = default;
};

// What a failed read must leave alone: the drawing (bytes, layers, counters, extent), what the
// layer menus say and the view.
struct LayeredState {
  LayeredState(TLayerModule& M, TCustomDrawBox& Box, std::initializer_list<TMenuItem*> Menus)
      : list(M.Layers()), counters(M.Counters()), body(Body(M)), view(Box) {
    for (Integer i = 0; i < list->Count(); ++i) {
      TpwLayer* layer = list->Layer(i);
      LayerState state{layer, layer->GetName(), layer->Visible(), {}};
      for (Integer j = 0; j < layer->Count(); ++j) state.objects.push_back(layer->Objects(j));
      layers.push_back(std::move(state));
    }
    M.GetExtent(extent);
    for (TMenuItem* menu : Menus)
      for (Integer i = 0; menu != nullptr && i < menu->Count(); ++i)
        captions.push_back(menu->Items(i)->Caption() + (menu->Items(i)->Checked() ? " (checked)" : ""));
  }
  explicit LayeredState(LayeredForm& F) : LayeredState(*F.module, *F.box, {F.visibleLayers, F.activeLayer}) {}
  bool operator==(const LayeredState&) const = default;
  // The first part that differs from Other, for the report.
  const char* Differs(const LayeredState& Other) const {
    if (list != Other.list || layers != Other.layers) return "the layers";
    if (!(counters == Other.counters)) return "the counters";
    if (!(extent == Other.extent)) return "the extent";
    if (body != Other.body) return "the body";
    if (captions != Other.captions) return "the layer menus";
    if (!(view == Other.view)) return "the view";
    return nullptr;
  }
  TLayerList* list;
  std::vector<LayerState> layers;
  TCounters counters;
  TRect extent{};
  std::vector<Byte> body;
  std::vector<std::string> captions;
  ViewState view;
};

// The form a harness process reads its inputs into, made with its sample drawing when the first
// input arrives and kept for the life of the process.
inline LayeredForm& SampleLayeredForm() {
  static LayeredForm* form = [] {
    StartPlatform();
    auto* f = new LayeredForm;
    f->DrawSample();
    return f;
  }();
  return *form;
}

// Reads one input with Read (true when it replaced the drawing) and checks the properties; after
// a successful read the drawing is saved with Save, read back and saved again, fitted, painted,
// walked through the menus, and the sample read back for the next input.
inline void ReadChecked(LayeredForm& F, const std::function<bool()>& Read, const std::function<std::vector<Byte>()>& Save,
                        const std::function<bool(const std::vector<Byte>&)>& ReadBack) {
  const LayeredState before(F);
  if (!Read()) {
    if (const char* part = LayeredState(F).Differs(before)) {
      std::fprintf(stderr, "a failed read changed %s\n", part);
      Violated("a failed read changed the drawing, its menus or its view");
    }
    return;
  }
  const std::vector<Byte> saved = Save();
  if (!ReadBack(saved)) Violated("a drawing saved after a successful read cannot be read back");
  if (Save() != saved) Violated("a drawing read back saves to other bytes");
  F.box->SetZoom(0);
  F.ChooseEveryLayerEntry();
  F.RestoreSample();
  F.ChooseEveryLayerEntry();
}

}  // namespace fuzz
