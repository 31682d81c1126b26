/*
 * Exercises the standard data module: selection and its events, marking, per-tool number counters,
 * lookup by packed ID, the changed area, deletion with slaves, the single layer's object list,
 * searches, z-order moves, the layer class, Assign and the abstract base. DataModuleTest makes a
 * module on the fixture's owner and records each select, unselect, mark and delete event, so tests
 * can compare call order and arguments. DataModuleBoxTest links a drawing box and the module both
 * ways. Objects enter the module only through Add, so each is visible and in the layer before a
 * test touches it.
 */
#include "document/data_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/document_fixture.h"
#include "platform/core/exceptions.h"
#include "surface/draw_box.h"

namespace {

// The reset state of a changed area or extent: Left and Top at the largest Integer, Right and
// Bottom at its negation. A union with any real rectangle therefore takes that rectangle's sides,
// e.g. Empty joined with {0, 0, 10, 10} gives {0, 0, 10, 10}. Tests compare against it to see that
// an area was handed on or cleared.
constexpr TRect Empty{2147483647, 2147483647, -2147483647, -2147483647};

// A standard data module on a form, with its event calls recorded. The module is freed before
// the creators, as a form frees components last first.
class DataModuleTest : public DocumentTest {
protected:
  // The delete handler copies the selection at the moment the event fires, so seenDeleted lists
  // what DeleteSelected was about to free. Afterwards those pointers are only compared, never
  // followed.
  DataModuleTest() : module(new TpwDataModule(owner.get())) {
    module->OnSelectObject = [this](TpwObject* Obj) { Record("select", Obj); };
    module->OnUnselectObject = [this](TpwObject* Obj) { Record("unselect", Obj); };
    module->OnMarkObject = [this](TpwObject* Obj) { Record("mark", Obj); };
    module->OnDeleteObjects = [this](TObject*) {
      events.push_back("delete");
      for (Integer i = 0; i < module->SelectedList()->Count(); ++i)
        seenDeleted.push_back(module->SelectedList()->Objects(i));
    };
  }
  ~DataModuleTest() override { delete module; }

  // Keeps events and eventObjects in step, entry i of each coming from the same call. The delete
  // handler pushes to events alone, so after a delete the two vectors no longer line up.
  void Record(const char* What, TpwObject* Obj) {
    events.push_back(What);
    eventObjects.push_back(Obj);
  }

  // Bounds default to a 10 by 10 square at the origin; tests that check extents or changed areas
  // pass their own.
  TTestObj* Add(TpwCreator* C, const TRect& Bounds = {0, 0, 10, 10}) {
    auto* obj = new TTestObj(C, Bounds);
    obj->SetVisible(true);
    module->AddObject(obj, 0);
    return obj;
  }

  TpwDataModule* module;
  std::vector<std::string> events;
  std::vector<TpwObject*> eventObjects;
  std::vector<TpwObject*> seenDeleted;
};

// The same with a drawing box, through which objects reach their module when they select,
// unselect or record their changed area.
class DataModuleBoxTest : public DataModuleTest {
protected:
  // Both directions are linked: the box is told its module, and the module its draw form.
  DataModuleBoxTest() : box(new TpwDrawbox(owner.get())) {
    box->SetDataModule(module);
    module->SetDrawForm(box);
  }
  // Runs before DataModuleTest's destructor deletes the module, so the box no longer holds the
  // module when that happens.
  ~DataModuleBoxTest() override { box->SetDataModule(nullptr); }

  TpwPoints* BoxCreator(Integer ZOrder = 0) {
    TpwPoints* creator = Creator(ZOrder);
    creator->SetDrawForm(box);
    return creator;
  }

  // The slave is added as an ordinary object first and only then flagged and linked to Master.
  TTestObj* AddSlave(TpwCreator* C, TpwObject* Master) {
    TTestObj* slave = Add(C);
    slave->IncludeFlags(ofSlave);
    slave->SetMasterLink(Master, 1, 1);
    return slave;
  }

  TpwDrawbox* box;
};

// --- selection ------------------------------------------------------------------------------

TEST_F(DataModuleTest, SelectingTwiceFiresOnceAndKeepsTheSelectionInZOrder) {
  // Z-orders 0 and 4: the selected list keeps the larger z-order first, so b takes index 0
  // although it was selected after a.
  TpwCreator* low = Creator(0);
  TpwCreator* high = Creator(4);
  TTestObj* a = Add(low);
  TTestObj* b = Add(high);
  module->SelectObject(a);
  // A second select of an already selected object adds no entry and fires no event.
  module->SelectObject(a);
  module->SelectObject(b);
  EXPECT_EQ(events, (std::vector<std::string>{"select", "select"}));
  EXPECT_EQ(eventObjects, (std::vector<TpwObject*>{a, b}));
  ASSERT_EQ(module->SelectedList()->Count(), 2);
  EXPECT_EQ(module->SelectedList()->Objects(0), b) << "the larger z-order comes first";
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
}

TEST_F(DataModuleTest, SelectNilReflagsTheWholeSelectionSilently) {
  TTestObj* a = Add(Creator());
  module->SelectObject(a);
  events.clear();
  // Clearing the flag by hand makes flag and list disagree. SelectObject(nullptr) puts the flag
  // back from the list and fires nothing.
  a->ExcludeFlags(ofSelected);
  module->SelectObject(nullptr);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(events.empty());
}

TEST_F(DataModuleTest, UnselectNilOnAnEmptySelectionStillFiresWithNil) {
  // A non-empty changed area beforehand makes its reset to Empty visible.
  module->ChangedRect() = {0, 0, 5, 5};
  module->UnselectObject(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"unselect"}));
  EXPECT_EQ(eventObjects, (std::vector<TpwObject*>{nullptr}));
  EXPECT_EQ(module->ChangedRect(), Empty) << "the changed area has been handed on";
}

TEST_F(DataModuleTest, UnselectingRemovesObjectsAndTheirFlags) {
  TpwCreator* creator = Creator();
  TTestObj* a = Add(creator);
  TTestObj* b = Add(creator);
  TTestObj* c = Add(creator);
  for (TTestObj* obj : {a, b, c}) module->SelectObject(obj);
  events.clear();
  eventObjects.clear();

  module->UnselectObject(b);
  EXPECT_EQ(eventObjects, (std::vector<TpwObject*>{b}));
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(module->SelectedList()->IndexOf(b), -1);

  // UnselectAll fires one event with nullptr instead of one per object: a and c were both
  // selected, yet only nullptr is appended after b.
  module->UnselectAll();
  EXPECT_EQ(eventObjects, (std::vector<TpwObject*>{b, nullptr}));
  EXPECT_EQ(module->SelectedList()->Count(), 0);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_FALSE(c->IsSelected());
}

TEST_F(DataModuleTest, MarkNilFiresWithNil) {
  module->MarkObject(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"mark"}));
  EXPECT_EQ(eventObjects, (std::vector<TpwObject*>{nullptr}));
}

TEST_F(DataModuleBoxTest, MarkingSelectsMarksAndFiresOnce) {
  TTestObj* a = Add(BoxCreator());
  // An unselected object is selected first, so the select event precedes the mark event, both with
  // a.
  module->MarkObject(a);
  EXPECT_EQ(events, (std::vector<std::string>{"select", "mark"}));
  EXPECT_EQ(eventObjects, (std::vector<TpwObject*>{a, a}));
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(a->HasFlag(ofMarked));
}

TEST_F(DataModuleBoxTest, MarkingNilMarksEverySelectedObjectWithoutHandles) {
  TpwCreator* creator = BoxCreator();
  TTestObj* a = Add(creator);
  TTestObj* b = Add(creator);
  module->SelectObject(a);
  module->SelectObject(b);
  // Only a shows handles. After marking with nullptr, both objects are marked and neither shows
  // handles.
  a->ShowHandles(true);
  module->MarkObject(nullptr);
  for (TTestObj* obj : {a, b}) {
    EXPECT_TRUE(obj->HasFlag(ofMarked));
    EXPECT_FALSE(obj->HasHandles());
  }
}

// --- numbering and identity -------------------------------------------------------------------

TEST_F(DataModuleTest, NextNumberGrowsTheCountersAndClearZeroesThem) {
  // NextNumber(k) grows the counter array to k + 1 entries when needed, then increments entry k
  // and returns it. On a new module, NextNumber(5) makes six zeros, raises entry 5 to 1 and
  // returns 1.
  EXPECT_EQ(module->NextNumber(5), 1);
  EXPECT_EQ(module->Counters(), (TCounters{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(module->NextNumber(5), 2);
  EXPECT_EQ(module->NextNumber(2), 1);
  EXPECT_EQ(module->Counters().size(), 6u) << "a lower counter does not shrink the array";

  // Counters hold more than a Word: 65535 steps to 65536 rather than wrapping to 0.
  module->Counters()[0] = 65535;
  EXPECT_EQ(module->NextNumber(0), 65536u) << "numbers go on past 16 bits";

  // Clear zeroes the counters but keeps their six entries, so numbering restarts at 1.
  module->Clear();
  EXPECT_EQ(module->Counters(), (TCounters{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(module->NextNumber(5), 1);
}

TEST_F(DataModuleTest, FindObjectByIdMatchesToolIdAndNumberAlsoOnAHiddenLayer) {
  TpwCreator* first = Creator();
  TpwCreator* second = Creator();
  TTestObj* a = Add(first);
  TTestObj* b = Add(second);
  TTestObj* c = Add(second);
  a->SetID(7);
  b->SetID(7);
  c->SetID(8);
  // The search still finds objects with the layer hidden, and leaves msAllLayers set in the module
  // state.
  module->Layer()->SetVisible(false);
  // Packs the tool ID into the low 16 bits and the number into the high 16, e.g. number 7 gives
  // ToolID | 0x70000. a and b share number 7, so only the tool ID tells them apart.
  const auto id = [](TpwCreator* C, Word Number) { return Integer(C->ToolID()) | (Integer(Number) << 16); };
  EXPECT_EQ(module->FindObjectByID(id(second, 7)), b);
  EXPECT_EQ(module->FindObjectByID(id(first, 7)), a);
  EXPECT_EQ(module->FindObjectByID(id(second, 8)), c);
  EXPECT_EQ(module->FindObjectByID(id(first, 8)), nullptr);
  EXPECT_NE(module->ModuleState() & msAllLayers, 0);
}

// --- the changed area -----------------------------------------------------------------------------

TEST_F(DataModuleTest, ChangedBeyondExtentComparesEverySide) {
  TpwCreator* creator = Creator();
  Add(creator, {0, 0, 100, 50});
  // The single object gives the extent {0, 0, 100, 50}. A changed rectangle counts as beyond it
  // when any one side lies outside, so a Right of 101 or a Top of -1 is enough. Empty, whose sides
  // all lie inward, is not beyond it.
  struct Row {
    const char* Name;
    TRect Changed;
    bool Beyond;
  } rows[] = {
      {"inside", {10, 10, 20, 20}, false},
      {"exactly the extent", {0, 0, 100, 50}, false},
      {"one unit right", {10, 10, 101, 20}, true},
      {"one unit left", {-1, 10, 20, 20}, true},
      {"one unit above", {10, -1, 20, 20}, true},
      {"one unit below", {10, 10, 20, 51}, true},
      {"nothing changed", Empty, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    module->ChangedRect() = row.Changed;
    EXPECT_EQ(module->ChangedBeyondExtent(), row.Beyond);
  }
  // ExtentEquals compares all four sides exactly, so a Bottom of 51 against 50 fails.
  EXPECT_TRUE(module->ExtentEquals({0, 0, 100, 50}));
  EXPECT_FALSE(module->ExtentEquals({0, 0, 100, 51}));
}

TEST_F(DataModuleTest, AddChangedRectWidensTheChangedArea) {
  module->AddChangedRect({0, 0, 10, 10});
  module->AddChangedRect({-5, 3, 4, 20});
  // The union takes the smaller Left and Top and the larger Right and Bottom: {0, 0, 10, 10} with
  // {-5, 3, 4, 20} gives {-5, 0, 10, 20}. RefreshChanged then hands the area on and resets it.
  EXPECT_EQ(module->ChangedRect(), (TRect{-5, 0, 10, 20}));
  module->RefreshChanged();
  EXPECT_EQ(module->ChangedRect(), Empty);
}

// --- deleting -------------------------------------------------------------------------------

TEST_F(DataModuleBoxTest, DeleteSelectedTakesSlavesAlongAndFreesEverythingFlagged) {
  TpwCreator* creator = BoxCreator();
  TTestObj* a = Add(creator);
  TTestObj* b = Add(creator);
  TTestObj* c = Add(creator);
  TTestObj* slaveOfA = AddSlave(creator, a);
  TTestObj* slaveOfC = AddSlave(creator, c);
  // a, b and slaveOfC are selected. DeleteSelected also takes slaveOfA because its master goes.
  // slaveOfC, whose master c stays, is only unselected, and c and slaveOfC remain at indices 0 and
  // 1.
  module->SelectObject(a);
  module->SelectObject(b);
  module->SelectObject(slaveOfC);
  // b is made the box's found object so the test can see deletion drop that reference.
  box->SetFoundObject(b);
  events.clear();
  eventObjects.clear();

  module->DeleteSelected();

  EXPECT_EQ(seenDeleted.size(), 3u) << "a, b and the slave of a";
  for (TpwObject* obj : {static_cast<TpwObject*>(a), static_cast<TpwObject*>(b),
                         static_cast<TpwObject*>(slaveOfA)})
    EXPECT_NE(std::find(seenDeleted.begin(), seenDeleted.end(), obj), seenDeleted.end());
  EXPECT_EQ(std::find(seenDeleted.begin(), seenDeleted.end(), slaveOfC), seenDeleted.end())
      << "a slave selected without its master is only unselected";
  ASSERT_EQ(module->GetObjectCount(), 2);
  EXPECT_EQ(module->GetObject(0, 0), c);
  EXPECT_EQ(module->GetObject(1, 0), slaveOfC);
  EXPECT_FALSE(slaveOfC->IsSelected());
  module->ForEachObject(nullptr, [](TpwObject* Obj, void*) { EXPECT_FALSE(Obj->HasFlag(ofDeleted)); });
  EXPECT_EQ(module->SelectedList()->Count(), 0);
  EXPECT_EQ(creator->Generator()->ObjectCount(), 2) << "the deleted objects are freed";
  EXPECT_EQ(box->FoundObject(), nullptr);
  EXPECT_EQ(module->ChangedRect(), Empty);
}

TEST_F(DataModuleBoxTest, DeletingOnlyLoneSlavesDeletesNothing) {
  TpwCreator* creator = BoxCreator();
  TTestObj* master = Add(creator);
  TTestObj* slave = AddSlave(creator, master);
  // A selection of only lone slaves ends empty, with no object freed and no OnDeleteObjects fired.
  module->SelectObject(slave);
  module->DeleteSelected();
  EXPECT_EQ(module->GetObjectCount(), 2);
  EXPECT_EQ(module->SelectedList()->Count(), 0);
  EXPECT_TRUE(std::find(events.begin(), events.end(), "delete") == events.end());
}

TEST_F(DataModuleTest, DeleteSelectedWithNothingSelectedDoesNothing) {
  Add(Creator());
  module->DeleteSelected();
  EXPECT_EQ(module->GetObjectCount(), 1);
  EXPECT_TRUE(events.empty());
}

// --- the one-layer document -------------------------------------------------------------------

TEST_F(DataModuleTest, ClearOnAnEmptyModuleFiresNoEventAndLeavesNothingChanged) {
  module->Clear();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(module->ChangedRect(), Empty);
  EXPECT_TRUE(module->IsEmpty());
}

TEST_F(DataModuleBoxTest, ClearFreesObjectsAndDropsTheSelectionSilently) {
  TpwCreator* creator = BoxCreator();
  TTestObj* a = Add(creator, {0, 0, 40, 40});
  Add(creator);
  module->SelectObject(a);
  // a is both selected and the found object, so Clear must drop both references while freeing it.
  box->SetFoundObject(a);
  events.clear();
  module->Clear();
  EXPECT_TRUE(events.empty()) << "no OnUnselectObject for objects about to be freed";
  EXPECT_EQ(creator->Generator()->ObjectCount(), 0);
  EXPECT_EQ(module->SelectedList()->Count(), 0);
  EXPECT_EQ(box->FoundObject(), nullptr);
  TRect extent;
  module->GetExtent(extent);
  EXPECT_EQ(extent, Empty);
}

TEST_F(DataModuleTest, GetObjectAndIndexOfObject) {
  TpwCreator* creator = Creator();
  std::vector<TTestObj*> made;
  for (int i = 0; i < 5; ++i) made.push_back(Add(creator));
  // An index past the end answers nullptr, but a negative one throws EListError from the list.
  EXPECT_EQ(module->GetObject(5, 3), nullptr);
  EXPECT_EQ(module->GetObject(4, 3), made[4]) << "the layer number is ignored";
  EXPECT_THROW(module->GetObject(-1, 0), EListError);

  // pos starts at {9, 9} so that both fields are seen to be written; LayerNo becomes 0 for the
  // single layer.
  TObjectPos pos{9, 9};
  module->IndexOfObject(made[2], pos);
  EXPECT_EQ(pos.Index, 2);
  EXPECT_EQ(pos.LayerNo, 0);
  module->RemoveObject(made[2]);
  module->IndexOfObject(made[2], pos);
  EXPECT_EQ(pos.Index, -1);
  EXPECT_EQ(creator->Generator()->ObjectCount(), 5) << "removing does not free";
  // After RemoveObject the module no longer holds made[2], so the test frees it itself.
  delete made[2];
}

TEST_F(DataModuleTest, SearchesStartAtSearchStartPosAndResetIt) {
  TpwCreator* creator = Creator();
  std::vector<TTestObj*> made;
  for (int i = 0; i < 5; ++i) made.push_back(Add(creator));
  // accept(Index) takes made[0] and made[Index], so which one a search returns shows where it
  // started.
  const auto accept = [&](int Index) {
    return TObjectTest([&made, Index](TpwObject* Obj, void*) {
      return Obj == made[0] || Obj == made[Index];
    });
  };

  // Starting at index 3 skips made[0] and finds made[4]. The search then resets the start to 0, so
  // the same call next finds made[0].
  module->SearchStartPos().Index = 3;
  EXPECT_EQ(module->FindObject(nullptr, accept(4)), made[4]);
  EXPECT_EQ(module->SearchStartPos().Index, 0);
  EXPECT_EQ(module->FindObject(nullptr, accept(4)), made[0]);

  module->SearchStartPos().Index = 3;
  // Going backwards from 3, made[1] is reached before made[0].
  EXPECT_EQ(module->FindObjectBack(nullptr, accept(1)), made[1]);
  EXPECT_EQ(module->SearchStartPos().Index, 0);

  TObjectPos pos{0, 7};
  module->SearchStartPos().Index = 2;
  module->FindObjectPos(nullptr, pos, accept(3));
  EXPECT_EQ(pos.Index, 3);
  EXPECT_EQ(pos.LayerNo, 7) << "the one-layer module leaves the layer number alone";
  module->FindObjectPosBack(nullptr, pos, accept(3));
  EXPECT_EQ(pos.Index, 3);
  // A test that accepts nothing leaves Index at -1.
  module->FindObjectPos(nullptr, pos, [](TpwObject*, void*) { return false; });
  EXPECT_EQ(pos.Index, -1);
}

TEST_F(DataModuleTest, BringToFrontAndSendToBackMoveObjectsOnly) {
  TpwCreator* creator = Creator();
  TTestObj* a = Add(creator);
  TTestObj* b = Add(creator);
  TTestObj* c = Add(creator);
  // Each move returns the object's new index: a goes from 0 to 2, the last of three, and c from 2
  // to 0, leaving b between them.
  EXPECT_EQ(module->BringToFront(a, false), 2);
  EXPECT_EQ(module->GetObject(2, 0), a);
  EXPECT_EQ(module->SendToBack(c, false), 0);
  EXPECT_EQ(module->GetObject(0, 0), c);
  EXPECT_EQ(module->GetObject(1, 0), b);
  // The layer, the module itself and nullptr are not objects of the list, so each of these moves
  // answers -1.
  EXPECT_EQ(module->BringToFront(module->Layer(), false), -1);
  EXPECT_EQ(module->SendToBack(module, true), -1);
  EXPECT_EQ(module->BringToFront(nullptr, true), -1);
}

TEST_F(DataModuleBoxTest, ReorderingRecordsTheObjectForRepainting) {
  TpwCreator* creator = BoxCreator();
  TTestObj* a = Add(creator, {5, 5, 15, 25});
  Add(creator);
  // The area is reset first, so the moved object's bounds {5, 5, 15, 25} are all it holds after a
  // move with true as second argument.
  module->ResetChangedRect();
  module->BringToFront(a, true);
  EXPECT_EQ(module->ChangedRect(), (TRect{5, 5, 15, 25}));
}

TEST_F(DataModuleBoxTest, HidingTheLayerHandsItsExtentToTheBox) {
  TpwCreator* creator = BoxCreator();
  Add(creator, {0, 0, 30, 30});
  module->ChangedRect() = {1, 1, 2, 2};
  module->Layer()->SetVisible(false);
  EXPECT_EQ(module->ChangedRect(), Empty) << "the layer's area was handed on for repainting";
  EXPECT_FALSE(module->Layer()->Visible());
}

TEST_F(DataModuleBoxTest, NotifyObjectsReachesObjectsOfAHiddenLayer) {
  TpwCreator* creator = BoxCreator();
  TTestObj* master = Add(creator);
  TTestObj* slave = AddSlave(creator, master);
  module->Layer()->SetVisible(false);
  module->SelectObject(master);
  // Selecting the master on a hidden layer and notifying still reaches the slave, which becomes
  // selected too.
  module->NotifyObjects(1);
  EXPECT_TRUE(slave->IsSelected());
}

TEST_F(DataModuleTest, ExtentAndCountComeFromTheLayer) {
  EXPECT_TRUE(module->IsEmpty());
  TpwCreator* creator = Creator();
  TTestObj* a = Add(creator, {-3, -4, 10, 20});
  EXPECT_FALSE(module->IsEmpty());
  EXPECT_EQ(module->GetObjectCount(), 1);
  EXPECT_EQ(module->GetMinX(), -3);
  EXPECT_EQ(module->GetMinY(), -4);
  EXPECT_EQ(module->GetMaxX(), 10);
  EXPECT_EQ(module->GetMaxY(), 20);
  // Bounds are changed directly on the object. After InvalidateExtents, GetExtent reports the new
  // {0, 0, 1, 1}.
  a->Bounds = {0, 0, 1, 1};
  module->InvalidateExtents();
  TRect extent;
  module->GetExtent(extent);
  EXPECT_EQ(extent, (TRect{0, 0, 1, 1}));
}

// --- the module as a component ----------------------------------------------------------------

TEST_F(DataModuleTest, FirstLayerIsUnnamedWithTheDefaultCapacity) {
  // Module and first layer both start with a capacity of 100, and the layer is kept sorted by
  // z-order.
  EXPECT_EQ(module->Capacity(), 100u);
  EXPECT_FALSE(module->Layer()->HasName());
  EXPECT_EQ(module->Layer()->Capacity(), 100);
  EXPECT_TRUE(module->Layer()->HasState(lsSortByZOrder));
}

TEST_F(DataModuleTest, LayerClassAsksTheEventAndNeverAnswersNil) {
  static const TLayerClassInfo special{
      "TSpecialLayer", [](const std::string& Name, Integer Capacity) { return new TpwLayer(Name, Capacity); }};
  EXPECT_EQ(module->LayerClass(), LayerClassOf_TpwLayer());
  // The event receives the standard class already in its argument and may replace it. A nullptr
  // answer falls back to the standard class.
  module->OnLayerSetClass = [](TLayerClass& C) {
    EXPECT_EQ(C, LayerClassOf_TpwLayer()) << "the event is offered the standard class";
    C = &special;
  };
  EXPECT_EQ(module->LayerClass(), &special);
  module->OnLayerSetClass = [](TLayerClass& C) { C = nullptr; };
  EXPECT_EQ(module->LayerClass(), LayerClassOf_TpwLayer());
}

TEST_F(DataModuleTest, AssignCopiesUndoSettingsEventsAndCapacity) {
  TpwDataModule source(nullptr);
  source.SetCapacity(50);
  source.SetUndoFunction(TUndo{unDelete, unMove});
  int backups = 0, streams = 0, deletes = 0;
  // The counters only give the events a body; the test checks which events were copied, not that
  // any fires.
  source.OnBackup = [&](TObject*, TBackupMode) { ++backups; };
  source.OnFileStream = [&](TStream&, bool) { ++streams; };
  source.OnDeleteObjects = [&](TObject*) { ++deletes; };
  source.OnCheckFileVersion = [](const TpwFileHeader&, bool&) {};

  module->Assign(&source);
  EXPECT_EQ(module->Capacity(), 50u);
  EXPECT_EQ(module->UndoFunction(), (TUndo{unDelete, unMove}));
  // Copying a non-empty undo set also creates a backup stream, and setting an empty set frees it
  // again.
  EXPECT_NE(module->BackupStream(), nullptr);
  EXPECT_TRUE(module->OnDeleteObjects);
  EXPECT_TRUE(module->OnCheckFileVersion);
  EXPECT_FALSE(module->OnBackup) << "OnBackup stays with its module";
  EXPECT_FALSE(module->OnFileStream) << "OnFileStream stays with its module";

  module->SetUndoFunction(TUndo{});
  EXPECT_EQ(module->BackupStream(), nullptr);
}

TEST_F(DataModuleTest, BaseModuleRaisesAbstractErrors) {
  TpwDataMod base(nullptr);
  TRect r;
  // GetMaxX answers 0 on the base module, while GetExtent, GetObjectCount, DeleteSelected and
  // IsEmpty throw EAbstractError.
  EXPECT_EQ(base.GetMaxX(), 0);
  EXPECT_THROW(base.GetExtent(r), EAbstractError);
  EXPECT_THROW(base.GetObjectCount(), EAbstractError);
  EXPECT_THROW(base.DeleteSelected(), EAbstractError);
  EXPECT_THROW(base.IsEmpty(), EAbstractError);
  // NextNumber(1) grows the base's counters to two entries, which Clear zeroes without shrinking.
  base.NextNumber(1);
  base.Clear();
  EXPECT_EQ(base.Counters(), (TCounters{0, 0}));
}

}  // namespace
