/*
 * Tests the layer module through its two menus, which hold one item per layer in layer order, with
 * the active layer shown as a checked radio item. The fixture creates both menus and the module
 * inside LoadComponent, so the layers made at load time already have their items. The fixture also
 * counts OnChangeActiveLayer calls. The tests cover default naming, hidden layers, caption
 * matching, reordering, all-layer searches and stream round trips.
 */
#include "document/layer_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document_fixture.h"
#include "document/drawing_file.h"
#include "objects/object_records.h"
#include "objects/scene.h"
#include "platform/ui/scripted_dialogs.h"

namespace {

// A layer module loaded with its form, with both menus set and three layers made in
// OnInitLayers (unless a test says otherwise).
class LayerModuleTest : public DocumentTest {
protected:
  // With ThreeLayers false, OnInitLayers stays unset and the module makes its single default layer
  // instead.
  void Load(bool ThreeLayers = true) {
    LoadComponent(*owner, [&] {
      visible = new TMenuItem(owner.get());
      active = new TMenuItem(owner.get());
      module = new TLayerModule(owner.get());
      if (ThreeLayers)
        module->OnInitLayers = [this](TObject*) {
          for (const char* name : {"Pipes", "Nodes", "Text"}) module->AddLayer(name, 10);
        };
      module->OnChangeActiveLayer = [this](TObject*) { ++activeChanges; };
      module->SetMenuVisibleLay(visible);
      module->SetMenuActiveLay(active);
    });
  }
  // Items are read in menu order, so comparing the result also checks that the menu follows the
  // layer order.
  static std::vector<std::string> Captions(TMenuItem* Menu) {
    std::vector<std::string> captions;
    for (Integer i = 0; i < Menu->Count(); ++i) captions.push_back(Menu->Items(i)->Caption());
    return captions;
  }
  // A point object of C (20 × 20 from P) in the given layer.
  TpwObject* Add(TpwCreator* C, Integer Layer, TPoint P) {
    TpwObject* obj = C->NewObject();
    obj->SetPosition(P);
    obj->SetVisible(true);
    module->AddObject(obj, Layer);
    return obj;
  }

  ScriptedDialogs dialogs;  // a failed load must not wait for a person
  TMenuItem* visible = nullptr;
  TMenuItem* active = nullptr;
  TLayerModule* module = nullptr;
  int activeChanges = 0;
};

TEST_F(LayerModuleTest, WithoutInitLayersOneDefaultLayerIsActiveAndInBothMenus) {
  Load(false);
  ASSERT_EQ(module->Layers()->Count(), 1);
  EXPECT_EQ(module->LayerName(1), "Layer_1");
  EXPECT_EQ(module->ActiveLayer(), 1);
  EXPECT_EQ(Captions(visible), std::vector<std::string>{"Layer_1"});
  EXPECT_EQ(Captions(active), std::vector<std::string>{"Layer_1"});
  EXPECT_TRUE(active->Items(0)->Checked() && active->Items(0)->RadioItem());
  // Setting up the default layer counts as exactly one change of the active layer.
  EXPECT_EQ(activeChanges, 1);
  // An empty name is filled from the layer's number, so the fourth layer becomes Layer_4.
  module->AddLayer("", 10);
  module->AddLayer("", 10);
  module->AddLayer("", 10);
  EXPECT_EQ(module->LayerName(4), "Layer_4");
  // Layer numbers start at 1, so 0 or a number past the count gives null or an empty name.
  EXPECT_EQ(module->GetLayer(5), nullptr);
  EXPECT_EQ(module->LayerName(0), "");
}

TEST_F(LayerModuleTest, HiddenLayersLeaveThePictureAndTheSearchesButNotTheLinks) {
  Load();
  TpwPoints* c = Creator();
  Add(c, 1, {0, 0});
  TpwObject* node = Add(c, 2, {100, 100});
  node->SetID(7);
  EXPECT_EQ(module->GetObjectCount(), 2);
  visible->Items(1)->Click();  // hides "Nodes"
  EXPECT_FALSE(module->GetLayer(2)->Visible());
  EXPECT_FALSE(visible->Items(1)->Checked());
  EXPECT_EQ(module->GetObjectCount(), 1);
  TRect extent;
  module->GetExtent(extent);
  EXPECT_EQ(extent, (TRect{0, 0, 20, 20}));
  EXPECT_EQ(module->FindObjectBack(nullptr, [&](TpwObject* o, void*) { return o == node; }), nullptr);
  // Lookup by the packed tool ID and object ID still reaches objects on hidden layers, unlike the
  // count, extent and search above.
  EXPECT_EQ(module->FindObjectByID(static_cast<Integer>(PackLink(c->ToolID(), 7))), node);
}

TEST_F(LayerModuleTest, ItemsBelongToLayersByTheirPlainCaption) {
  Load();
  // The accelerator mark is on the item only, so the removal below must strip it to match layer 1.
  visible->Items(0)->SetCaption("&Pipes");
  module->AddLayer("pipes", 10);
  module->RemoveLayerItems(module->GetLayer(1));
  // Matching is exact apart from the mark, so the lower-case item of layer 4 survives.
  EXPECT_EQ(Captions(visible), (std::vector<std::string>{"Nodes", "Text", "pipes"}));
  active->Items(2)->Click();
  EXPECT_EQ(module->ActiveLayer(), 4);
}

TEST_F(LayerModuleTest, MovingTheActiveLayerKeepsItActiveUnderItsNewNumber) {
  Load();
  ASSERT_EQ(module->ActiveLayer(), 1);
  // Layer 1 moves to the top, which is index 2 of three, and the active number follows it from 1
  // to 3.
  EXPECT_EQ(module->BringToFront(module->GetLayer(1), false), 2);
  EXPECT_EQ(module->ActiveLayer(), 3);
  EXPECT_EQ(module->LayerName(3), "Pipes");
  EXPECT_EQ(Captions(visible), (std::vector<std::string>{"Nodes", "Text", "Pipes"}));
  EXPECT_EQ(Captions(active), (std::vector<std::string>{"Nodes", "Text", "Pipes"}));
  EXPECT_TRUE(active->Items(2)->Checked());
  EXPECT_EQ(module->BringToFront(owner.get(), false), -1);
}

TEST_F(LayerModuleTest, ANamedLayerSearchGoesRoundOnceWithAllLayers) {
  Load();
  TpwPoints* c = Creator();
  for (Integer layer = 1; layer <= 3; ++layer) Add(c, layer, {0, 0});
  std::vector<TpwLayer*> visited;
  auto test = [&](TpwObject* o, void*) {
    for (Integer i = 1; i <= 3; ++i)
      if (module->GetLayer(i)->IndexOf(o) >= 0) visited.push_back(module->GetLayer(i));
    return false;
  };
  module->SearchStartPos() = {0, 2};
  module->SetModuleState(module->ModuleState() | msAllLayers);
  EXPECT_EQ(module->FindObject(nullptr, test), nullptr);
  // With no match, the search runs from layer 2 to 3, wraps round to 1 and stops, visiting each
  // layer once.
  EXPECT_EQ(visited, (std::vector<TpwLayer*>{module->GetLayer(2), module->GetLayer(3), module->GetLayer(1)}));
  // A finished search clears msAllLayers and resets the start layer, so each search must set them
  // again.
  EXPECT_EQ(module->ModuleState() & msAllLayers, 0);
  EXPECT_EQ(module->SearchStartPos().LayerNo, 0);
}

TEST_F(LayerModuleTest, ALoadedDrawingBringsItsLayersIntoTheMenus) {
  Load();
  TpwPoints* c = Creator();
  Add(c, 1, {0, 0});
  Add(c, 3, {5, 5});
  FormatVersion current(CurrentFileFormat);
  TMemoryStream saved;
  module->SaveToStream(saved);
  const std::vector<Byte> three = saved.Bytes();

  // A drawing of two layers.
  module->Clear();
  // Menu items are removed first, while their layer still exists; then the layer is freed and its
  // list entry at index 2 is deleted.
  while (module->Layers()->Count() > 2) {
    module->RemoveLayerItems(module->GetLayer(3));
    delete module->GetLayer(3);
    module->Layers()->Delete(2);
  }
  Add(c, 2, {1, 1});
  TMemoryStream two;
  module->SaveToStream(two);
  // Saving leaves the stream at its end, so it must be rewound before loading.
  two.SetPosition(0);

  TMemoryStream back;
  back.WriteBuffer(three.data(), static_cast<Int64>(three.size()));
  back.SetPosition(0);
  module->LoadFromStream(back);
  EXPECT_TRUE(dialogs.Messages.empty());
  ASSERT_EQ(module->Layers()->Count(), 3);
  TMemoryStream again;
  module->SaveToStream(again);
  // Saving straight after a load gives back the original bytes.
  EXPECT_EQ(again.Bytes(), three);

  // Loading fewer layers must shrink both menus too.
  module->LoadFromStream(two);
  EXPECT_EQ(module->Layers()->Count(), 2);
  EXPECT_EQ(Captions(visible).size(), 2u);
  EXPECT_EQ(Captions(active).size(), 2u);
  EXPECT_EQ(module->GetObjectCount(), 1);
}

}  // namespace
