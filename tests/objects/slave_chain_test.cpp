// Slaves of slaves: a slave's position is its master's plus its offset, so positions are worked
// out down the chain. The cost must grow with the depth, not double with every level, and deep
// chains must cost no stack.

#include <gtest/gtest.h>

#include <memory>

#include "document/drawing_file.h"
#include "objects/point_object.h"
#include "objects/scene.h"

namespace {

// Builds Master and Depth slaves, each hanging from the one before at (1, 2).
std::vector<TpwObject*> Chain(Scene& S, Integer Depth, TPoint MasterAt) {
  std::vector<TpwObject*> chain{S.points->CreateObjectAt(MasterAt)};
  for (Integer i = 0; i < Depth; ++i) {
    TpwObject* slave = S.points->NewObject();
    slave->SetMaster(chain.back());
    slave->SetMasterLink(chain.back(), 1, 2);
    slave->SetVisible(true);
    slave->NewID();
    S.module->AddObject(slave, 0);
    chain.push_back(slave);
  }
  return chain;
}

TEST(SlaveChain, PositionAsksEachLevelOnce) {
  Scene scene;
  const std::vector<TpwObject*> chain = Chain(scene, 20, {100, 50});
  Integer references = 0;
  scene.points->OnCalcRefPoint = [&](TpwObject*, TPoint&) { ++references; };
  TPoint p;
  chain.back()->GetPosition(p);
  EXPECT_EQ(p, (TPoint{120, 90}));
  EXPECT_LE(references, 2 * 20) << "one reference point per level and coordinate";
}

// A drawing whose last object hangs 10,000 levels below the first: it loads (links and extent),
// paints, is hit and is dragged with its master.
TEST(SlaveChain, TenThousandLevelsLoadPaintAndFollowADrag) {
  constexpr Integer Depth = 10000;
  TMemoryStream body;
  {
    Scene writer;
    Chain(writer, Depth, {10, 10});
    writer.module->SaveToStream(body);
  }
  Scene scene;
  ResetFileHeader();
  body.SetPosition(0);
  scene.module->LoadFromStream(body);
  ASSERT_EQ(scene.module->GetObjectCount(), Depth + 1);
  TpwObject* master = scene.module->GetObject(0, 0);
  TpwObject* last = scene.module->GetObject(Depth, 0);
  TPoint p;
  last->GetPosition(p);
  EXPECT_EQ(p, (TPoint{10 + Depth, 10 + 2 * Depth}));
  TRect extent;
  scene.module->GetExtent(extent);
  EXPECT_GE(extent.Right, 10 + Depth);
  scene.Paint();

  TpwObject* hit = scene.module->FindObjectBack(nullptr, [&](TpwObject* Obj, void*) {
    return Obj->HitRect({10 + Depth, 10 + 2 * Depth, 11 + Depth, 11 + 2 * Depth});
  });
  EXPECT_EQ(hit, last);

  scene.module->SelectObject(master);
  scene.module->NotifyObjects(0);  // the slaves join the selection and move with their masters
  ASSERT_EQ(scene.module->SelectedList()->Count(), Depth + 1);
  scene.module->SelectedList()->ForEach(nullptr, [](TpwObject* Obj, void*) { Obj->BeginMove(); });
  scene.module->SelectedList()->ForEach(nullptr, [](TpwObject* Obj, void*) { Obj->MoveBy({5, -3}); });
  scene.module->SelectedList()->ForEach(nullptr, [](TpwObject* Obj, void*) { Obj->EndMove(); });
  last->GetPosition(p);
  EXPECT_EQ(p, (TPoint{15 + Depth, 7 + 2 * Depth}));
  scene.module->RefreshChanged();
  scene.Paint();
}

}  // namespace
