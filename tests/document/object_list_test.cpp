/*
 * Tests the object list and the layer built on it, using a fixture that makes test objects of
 * chosen z-orders. Insertion is checked against a plain reference scan, both one object at a time
 * and in bulk under TDeferredOrder. Searches are checked for where they start, how they wrap and
 * what search start they leave behind. Layer tests follow the extent through adding, removing,
 * invalidation and walks, then cover purging, freeing, moving within z-order bands, visibility and
 * the layer class. Objects handed to a layer are taken off the fixture's list, so only the layer
 * frees them.
 */
#include "document/object_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "document/document_fixture.h"
#include "platform/ui/menus.h"

namespace {

// Keeps one creator per z-order and the objects no layer owns, so tests can make objects by
// z-order alone and need not free them.
class ObjectListTest : public DocumentTest {
protected:
  // Frees only what is still in loose; an object also given to a layer would be freed twice, which
  // is why LayerObject takes it off.
  ~ObjectListTest() override {
    for (TpwObject* obj : loose) delete obj;
  }

  // An object of the given z-order that no layer owns; the fixture frees it.
  TTestObj* LooseObject(Integer ZOrder, const TRect& Bounds = {0, 0, 10, 10}) {
    // Objects of one z-order share a creator: the first request for a z-order makes it with
    // Creator and stores it, and later requests reuse it. A test that changes one creator's
    // generator therefore changes every object of that z-order made through here.
    auto found = creators.find(ZOrder);
    TpwCreator* creator = found != creators.end() ? found->second : (creators[ZOrder] = Creator(ZOrder));
    auto* obj = new TTestObj(creator, Bounds);
    loose.push_back(obj);
    return obj;
  }

  // An object of the given z-order for a layer, which frees it.
  TTestObj* LayerObject(const TRect& Bounds, Integer ZOrder = 0) {
    TTestObj* obj = LooseObject(ZOrder, Bounds);
    // LooseObject has just pushed this object last, so pop_back drops exactly it; its creator
    // stays in the map.
    loose.pop_back();
    return obj;
  }

  // The list as positions in `order`, the objects in the order they were made.
  static std::vector<int> Positions(TCapList& List, const std::vector<TTestObj*>& order) {
    std::vector<int> result;
    for (Integer i = 0; i < List.Count(); ++i) {
      // An entry not found in order, such as a null one, shows as -1.
      int position = -1;
      for (std::size_t k = 0; k < order.size(); ++k)
        if (List.Objects(i) == order[k]) position = static_cast<int>(k);
      result.push_back(position);
    }
    return result;
  }

  // Each z-order maps to the creator first made for it; see LooseObject.
  std::map<Integer, TpwCreator*> creators;
  std::vector<TpwObject*> loose;
};

// One insertion scenario: the z-orders added in turn to one list, and the resulting list given as
// indices into ZOrders.
struct ZOrderCase {
  const char* Name;
  bool Sorted;
  std::vector<Integer> ZOrders;   // in the order of adding
  std::vector<int> Expected;      // the list, as indices into ZOrders
};

TEST_F(ObjectListTest, AddObjectInsertsByZOrderAndKeepsTheOrderOfEqualOnes) {
  // Trace of the first case: 5 stands alone; 0 is appended; the second 5 goes before the first
  // smaller entry, the 0, giving 5,5,0; -1 finds nothing smaller and is appended; 7 goes to the
  // front. The list is 7,5,5,0,-1, that is indices 4,0,2,1,3.
  const ZOrderCase cases[] = {
      {"larger first, equal ones in insertion order, zero and below appended", true,
       {5, 0, 5, -1, 7}, {4, 0, 2, 1, 3}},
      {"zero is appended behind a negative z-order", true, {-1, 0}, {0, 1}},
      {"positive goes in front of zero", true, {0, -1, 3}, {2, 0, 1}},
      {"negative goes in front of a more negative one", true, {-5, -2}, {1, 0}},
      {"an unsorted list appends", false, {5, 0, 7}, {0, 1, 2}},
  };
  for (const ZOrderCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCapList list;
    // Only a list with lsSortByZOrder inserts by z-order; without it AddObject appends, as the
    // last case checks.
    if (c.Sorted) list.IncludeState(lsSortByZOrder);
    std::vector<TTestObj*> made;
    for (Integer z : c.ZOrders) {
      made.push_back(LooseObject(z));
      const Integer index = list.AddObject(made.back());
      EXPECT_EQ(list.Objects(index), made.back()) << "AddObject reports where the object stands";
    }
    EXPECT_EQ(Positions(list, made), c.Expected);
  }
}

TEST_F(ObjectListTest, InsertPosIsTheFirstSmallerZOrder) {
  TCapList list;
  // Add appends without looking at z-order, so the list is 7,5,5,0,-1 as given. InsertPos returns
  // the index of the first entry whose z-order is smaller, or Count when there is none: 8 gives 0,
  // 6 gives 1, 5 skips both fives and gives 3, and -1 gives 5.
  for (Integer z : {7, 5, 5, 0, -1}) list.Add(LooseObject(z));
  EXPECT_EQ(list.InsertPos(8), 0);
  EXPECT_EQ(list.InsertPos(5), 3);
  EXPECT_EQ(list.InsertPos(6), 1);
  EXPECT_EQ(list.InsertPos(-1), 5);
}

// Insertion one object after another as the list's rule states it, with a scan from the start:
// what the faster ways of inserting must agree with.
std::vector<TpwObject*> InsertedOneByOne(const std::vector<TpwObject*>& Objects) {
  std::vector<TpwObject*> list;
  for (TpwObject* obj : Objects) {
    const Integer z = ObjectZOrder(obj);
    auto at = list.end();
    // Zero z-order, and any object going into an empty list, goes to the end. Others go before the
    // first entry of strictly smaller z-order, so equal ones keep their arrival order and a
    // negative one passes zeros to stop at the first more negative entry.
    if (z != 0 && !list.empty())
      at = std::find_if(list.begin(), list.end(), [z](TpwObject* o) { return ObjectZOrder(o) < z; });
    list.insert(at, obj);
  }
  return list;
}

// Copies the entries in order, so two lists can be compared with EXPECT_EQ.
std::vector<TpwObject*> Entries(TCapList& List) {
  std::vector<TpwObject*> result;
  for (Integer i = 0; i < List.Count(); ++i) result.push_back(List.Objects(i));
  return result;
}

// One bulk scenario: what the layer holds before the deferred block, the z-orders the block draws
// from, and how many objects it adds.
struct BulkCase {
  const char* Name;
  std::vector<Integer> Before;  // z-orders added before the bulk insertion
  std::vector<Integer> Pool;    // z-orders the bulk insertion draws from at random
  int Count;
};

// A network is added node, label, node, label...: each node goes in front of every label. Added
// in bulk, the list must end as inserting each object at its place would have left it, also when
// the list held objects before, or objects of negative z-order come along (which break the
// order that appending and sorting rely on).
TEST_F(ObjectListTest, ObjectsAddedInBulkStandWhereAddingEachAtItsPlacePutsThem) {
  const BulkCase cases[] = {
      {"nodes and labels into an empty layer", {}, {3, 0}, 2000},
      {"into a layer that holds objects already", {4, 3, 3, 0, 0}, {4, 3, 0, 2}, 500},
      {"equal z-orders keep the order they came in", {}, {5, 5, 1}, 300},
      {"negative z-orders come along", {3, 0}, {3, 0, -1, -4, 2}, 500},
      {"into a layer that is out of order", {0, -1, 0, 3}, {3, 0, 1}, 300},
  };
  // A fixed seed draws the same z-orders on every run, so a failure repeats.
  std::mt19937 random(7);
  for (const BulkCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TpwObject*> made;
    for (Integer z : c.Before) made.push_back(LayerObject({0, 0, 1, 1}, z));
    // The range is 0 to size()-1, so each case's Pool must hold at least one z-order.
    std::uniform_int_distribution<std::size_t> pick(0, c.Pool.size() - 1);
    for (int i = 0; i < c.Count; ++i) made.push_back(LayerObject({0, 0, 1, 1}, c.Pool[pick(random)]));

    // oneByOne takes every object through plain AddObject; inBulk takes the later ones while its
    // ordering is deferred. Both end up holding the same objects.
    TpwLayer oneByOne("", 8), inBulk("", 8);
    const std::size_t before = c.Before.size();
    for (std::size_t i = 0; i < made.size(); ++i) {
      oneByOne.AddObject(made[i]);
      // Adding before the bulk insertion: the list that bulk insertion starts from must be the
      // one the rule gives, so the bulk layer takes the same objects one by one first.
      if (i < before) inBulk.AddObject(made[i]);
    }
    {
      // Two deferrals of the same layer nest here; the end of the block ends both before the
      // entries are compared, and the result must still match the reference.
      const TDeferredOrder deferred(inBulk);
      const TDeferredOrder nested(inBulk);
      for (std::size_t i = before; i < made.size(); ++i) inBulk.AddObject(made[i]);
    }
    // The reference covers the Before objects too, since both layers took them first.
    const std::vector<TpwObject*> expected = InsertedOneByOne(made);
    EXPECT_EQ(Entries(oneByOne), expected) << "one by one";
    EXPECT_EQ(Entries(inBulk), expected) << "in bulk";
    // The layers own the objects; only one of them may free them.
    while (inBulk.Count() > 0) inBulk.Delete(inBulk.Count() - 1);
  }
}

// The list remembers that it stands in order; what takes the order away must be noticed.
TEST_F(ObjectListTest, InsertionFollowsChangesTheListDidNotMakeItself) {
  TCapList list;
  list.IncludeState(lsSortByZOrder);
  std::vector<TpwObject*> made;
  for (Integer z : {7, 5, 3, 1}) {
    made.push_back(LooseObject(z));
    // Each z-order is smaller than the ones before it, so every object is appended, giving
    // 7,5,3,1.
    list.AddObject(made.back());
  }
  // A swap behind the list's back: the order is no longer what was remembered.
  list.Exchange(0, 3);
  // Exchange left 1,5,3,7. A z-order of 4 goes before the first smaller entry counted from the
  // front, the 1 at index 0, not at index 2, where the remembered order 7,5,3,1 would put it.
  made.push_back(LooseObject(4));
  list.AddObject(made.back());
  EXPECT_EQ(list.IndexOf(made.back()), 0) << "the first object of a smaller z-order is the first one now";

  // A generator that changes its z-order changes the order of the list without touching it.
  TCapList sorted;
  sorted.IncludeState(lsSortByZOrder);
  TTestObj* first = LooseObject(6);
  TTestObj* second = LooseObject(4);
  sorted.AddObject(first);
  sorted.AddObject(second);
  // creators[6] made only first, so its z-order becoming 1 turns the list 6,4 into 1,4 without the
  // list being told.
  creators[6]->Generator()->SetZOrder(1);
  TTestObj* third = LooseObject(3);
  // 3 is smaller than 4 but larger than 1, so only a scan of the current z-orders puts it at index
  // 0.
  sorted.AddObject(third);
  EXPECT_EQ(sorted.IndexOf(third), 0) << "in front of the object whose z-order became 1";
}

// Which of the four searches a case runs.
enum class TSearch { First, Last, FirstIndex, LastIndex };

// Visits lists the indices the test was called on, in order; SearchStartAfter is the search start
// expected once the search returns.
struct SearchCase {
  const char* Name;
  TSearch Search;
  Integer SearchStart;
  int Accept;                 // the index the test accepts, -1 for none
  std::vector<int> Visits;
  Integer SearchStartAfter;
};

TEST_F(ObjectListTest, SearchesWrapAroundTheStartAndConsumeIt) {
  // Forward searches run from the start to the end, then from 0 up to the start. Backward ones run
  // from start-1 down to 0, then from the end down to the start; from start 0 they simply run from
  // the end. FindFirstIndex and FindLast keep the start when their first pass finds; FindFirst
  // always leaves 0, and so does every search that wrapped. A start beyond the list counts as 0.
  const SearchCase cases[] = {
      {"FindFirst wraps", TSearch::First, 3, -1, {3, 4, 0, 1, 2}, 0},
      {"FindFirst from 0", TSearch::First, 0, -1, {0, 1, 2, 3, 4}, 0},
      {"FindFirst resets also when found at once", TSearch::First, 3, 4, {3, 4}, 0},
      {"FindFirst finds in the second pass", TSearch::First, 3, 1, {3, 4, 0, 1}, 0},
      {"FindFirstIndex wraps", TSearch::FirstIndex, 3, -1, {3, 4, 0, 1, 2}, 0},
      {"FindFirstIndex keeps the start when the first pass finds", TSearch::FirstIndex, 3, 4, {3, 4}, 3},
      {"FindLast wraps", TSearch::Last, 3, -1, {2, 1, 0, 4, 3}, 0},
      {"FindLast from 0 starts at the end", TSearch::Last, 0, -1, {4, 3, 2, 1, 0}, 0},
      {"FindLast keeps the start when the first pass finds", TSearch::Last, 3, 1, {2, 1}, 3},
      {"FindLastIndex wraps", TSearch::LastIndex, 3, 4, {2, 1, 0, 4}, 0},
      {"a start beyond the list counts as 0", TSearch::FirstIndex, 7, -1, {0, 1, 2, 3, 4}, 0},
  };
  TCapList list;
  std::vector<TTestObj*> made;
  for (int i = 0; i < 5; ++i) {
    // The list is unsorted and appends, so index i holds made[i] and the visited indices stand for
    // the objects.
    made.push_back(LooseObject(0));
    list.AddObject(made.back());
  }
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.Name);
    list.SetSearchStart(c.SearchStart);
    std::vector<int> visits;
    // Records each visit and accepts only the case's index. With Accept -1 it accepts nothing, and
    // the search visits every entry once. Data must arrive exactly as passed in.
    const TObjectTest test = [&](TpwObject* Obj, void* Data) {
      EXPECT_EQ(Data, &list);
      const int index = list.IndexOf(Obj);
      visits.push_back(index);
      return index == c.Accept;
    };
    int found = -1;
    switch (c.Search) {
      // IndexOf of the object found gives -1 when the search returns null, which matches what the
      // index searches return.
      case TSearch::First: found = list.IndexOf(list.FindFirst(&list, test)); break;
      case TSearch::Last: found = list.IndexOf(list.FindLast(&list, test)); break;
      case TSearch::FirstIndex: found = list.FindFirstIndex(&list, test); break;
      case TSearch::LastIndex: found = list.FindLastIndex(&list, test); break;
    }
    EXPECT_EQ(visits, c.Visits);
    EXPECT_EQ(found, c.Accept);
    EXPECT_EQ(list.SearchStart(), c.SearchStartAfter);
  }
}

TEST_F(ObjectListTest, SearchesOfAnEmptyListFindNothing) {
  TCapList list;
  // The test accepts anything, so a null or -1 result can only mean there was nothing to visit.
  const TObjectTest any = [](TpwObject*, void*) { return true; };
  EXPECT_EQ(list.FindFirst(nullptr, any), nullptr);
  EXPECT_EQ(list.FindLast(nullptr, any), nullptr);
  EXPECT_EQ(list.FindFirstIndex(nullptr, any), -1);
  EXPECT_EQ(list.FindLastIndex(nullptr, any), -1);
}

TEST_F(ObjectListTest, WalksSkipEmptyPositions) {
  TCapList list;
  for (int i = 0; i < 3; ++i) list.Add(LooseObject(0));
  // Index 1 now holds null; both walks must pass over it and still visit the objects on either
  // side, each in its own direction.
  list.Put(1, nullptr);
  std::vector<TpwObject*> forward, backward;
  list.ForEach(nullptr, [&](TpwObject* Obj, void*) { forward.push_back(Obj); });
  list.ForEachBack(nullptr, [&](TpwObject* Obj, void*) { backward.push_back(Obj); });
  EXPECT_EQ(forward, (std::vector<TpwObject*>{list.Objects(0), list.Objects(2)}));
  EXPECT_EQ(backward, (std::vector<TpwObject*>{list.Objects(2), list.Objects(0)}));
}

// --- layers ---------------------------------------------------------------------------------

TEST_F(ObjectListTest, NewLayerIsSortedNamedAndEmpty) {
  TpwLayer named("Pipes", 50);
  EXPECT_EQ(named.GetName(), "Pipes");
  EXPECT_EQ(named.Capacity(), 50);
  EXPECT_TRUE(named.HasState(lsSortByZOrder));
  EXPECT_TRUE(named.Visible());

  TpwLayer unnamed("", 0);
  EXPECT_FALSE(unnamed.HasName());
  TRect r;
  unnamed.GetExtent(r);
  // An empty layer's extent is inverted: the largest value on the left and top, and its negative
  // on the right and bottom. The first union therefore takes an object's bounds as they are; MinX
  // and MaxY read the same sides.
  EXPECT_EQ(r, (TRect{2147483647, 2147483647, -2147483647, -2147483647}));
  EXPECT_EQ(unnamed.MinX(), 2147483647);
  EXPECT_EQ(unnamed.MaxY(), -2147483647);

  // An empty name counts as no name.
  named.SetName("");
  EXPECT_FALSE(named.HasName());
}

TEST_F(ObjectListTest, ExtentIsTheUnionOfMarginBoundsAndSignalsGrowth) {
  TpwLayer layer("", 10);
  layer.Add(LayerObject({0, 0, 10, 10}));
  // scale comes from DocumentTest; the layer sets sfExtentChanged on it when the extent grows, and
  // the test clears the flag before each further check.
  EXPECT_TRUE(scale.HasState(sfExtentChanged));
  scale.ExcludeState(sfExtentChanged);
  layer.Add(LayerObject({-5, 2, 8, 20}));
  EXPECT_TRUE(scale.HasState(sfExtentChanged));
  scale.ExcludeState(sfExtentChanged);
  layer.Add(LayerObject({1, 1, 2, 2}));
  EXPECT_FALSE(scale.HasState(sfExtentChanged)) << "an object inside the extent changes nothing";
  // This is the union of the three bounds: left -5 and bottom 20 come from the second, top 0 and
  // right 10 from the first. The default pen adds no margin.
  EXPECT_EQ(layer.Extent(), (TRect{-5, 0, 10, 20}));

  // A pen of width 2 paints up to three pen widths beyond the bounds.
  TpwCreator* thick = Creator(0);
  thick->Generator()->Pen()->SetWidth(2);
  layer.Add(new TTestObj(thick, {0, 0, 12, 12}));
  // Width 2 gives a margin of 6: 0-6 = -6 on the left and top, and 12+6 = 18 on the right. The
  // bottom of 18 stays under the existing 20.
  EXPECT_EQ(layer.Extent(), (TRect{-6, -6, 18, 20}));
}

// An object leaving from inside the extent costs no rebuild; one that reached a side does.
TEST_F(ObjectListTest, ExtentIsBuiltAgainOnlyWhenAnObjectAtASideLeaves) {
  TpwLayer layer("", 10);
  layer.Add(LayerObject({0, 0, 10, 10}));
  layer.Add(LayerObject({2, 2, 4, 4}));
  layer.Add(LayerObject({-5, 2, 8, 20}));
  // Reads the margin bounds before the object leaves, then reports them with ExcludeBounds. The
  // layer no longer holds the object, so the test deletes it last.
  auto leave = [&](Integer Index) {
    TpwObject* obj = layer.Objects(Index);
    TRect bounds;
    obj->MarginBounds(bounds);
    layer.RemoveAt(Index);
    layer.ExcludeBounds(bounds);
    delete obj;
  };
  // (2,2,4,4) touches no side of (-5,0,10,20), so the extent stays valid.
  leave(1);
  EXPECT_FALSE(layer.HasState(lsExtentStale));
  EXPECT_EQ(layer.Extent(), (TRect{-5, 0, 10, 20}));
  // Index 1 is now (-5,2,8,20), which set the left and bottom sides. Removing it marks the extent
  // stale, and GetExtent rebuilds it from the one object left.
  leave(1);
  EXPECT_TRUE(layer.HasState(lsExtentStale));
  TRect r;
  layer.GetExtent(r);
  EXPECT_EQ(r, (TRect{0, 0, 10, 10}));
}

// One object added beside a (0,0,10,10) one, with its flags set first; Expected is the layer's
// extent afterwards.
struct SentinelCase {
  const char* Name;
  TRect Bounds;
  Word Flags;
  TRect Expected;  // the extent of a layer that already covers (0, 0, 10, 10)
};

TEST_F(ObjectListTest, UnboundedSidesAndExcludedAxesStayOutOfTheExtent) {
  // 2147483647 and its negative mark a side without limit. Such a side stays out of the extent
  // while the object's other sides still count; -Max+1 is an ordinary value.
  constexpr Integer Max = 2147483647;
  const SentinelCase cases[] = {
      {"right side without limit widens only to the left", {-20, 0, Max, 5}, 0, {-20, 0, 10, 10}},
      {"left side without limit widens only to the right", {-Max, 0, 30, 5}, 0, {0, 0, 30, 10}},
      {"the smallest bounded left side counts", {-Max + 1, 0, 5, 5}, 0, {-Max + 1, 0, 10, 10}},
      {"bottom without limit", {0, -7, 5, Max}, 0, {0, -7, 10, 10}},
      {"top without limit", {0, -Max, 5, 40}, 0, {0, 0, 10, 40}},
      {"ofNoExtentX leaves left and right", {-50, -50, 50, 50}, ofNoExtentX, {0, -50, 10, 50}},
      {"ofNoExtentY leaves top and bottom", {-50, -50, 50, 50}, ofNoExtentY, {-50, 0, 50, 10}},
      {"an unresolved slave is left out", {-50, -50, 50, 50}, ofLinkPending, {0, 0, 10, 10}},
  };
  for (const SentinelCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh layer, so one case's extent cannot carry into the next.
    TpwLayer layer("", 4);
    layer.Add(LayerObject({0, 0, 10, 10}));
    TTestObj* obj = LayerObject(c.Bounds);
    obj->IncludeFlags(c.Flags);
    layer.Add(obj);
    EXPECT_EQ(layer.Extent(), c.Expected);
  }
}

TEST_F(ObjectListTest, InvalidatedExtentShrinksOnTheNextRead) {
  TpwLayer layer("", 4);
  TTestObj* wide = LayerObject({-100, -100, 100, 100});
  layer.Add(wide);
  layer.Add(LayerObject({0, 0, 10, 10}));
  // Changing the bounds directly tells the layer nothing.
  wide->Bounds = {2, 2, 4, 4};
  EXPECT_EQ(layer.MaxX(), 100) << "the extent only grows until it is invalidated";
  layer.InvalidateExtent();
  EXPECT_TRUE(layer.HasState(lsExtentStale));
  // Reading any side of a stale extent rebuilds it from the current bounds and clears
  // lsExtentStale.
  EXPECT_EQ(layer.MinX(), 0);
  EXPECT_FALSE(layer.HasState(lsExtentStale));
  EXPECT_EQ(layer.Extent(), (TRect{0, 0, 10, 10}));
}

TEST_F(ObjectListTest, WalksOfAStaleLayerRebuildTheExtentAfterEachCallback) {
  for (bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "ForEachBack" : "ForEach");
    TpwLayer layer("", 4);
    TTestObj* a = LayerObject({0, 0, 10, 10});
    TTestObj* b = LayerObject({20, 20, 30, 30});
    layer.Add(a);
    layer.Add(b);
    // The extent is stale before the walk, so the walk has to rebuild it.
    layer.InvalidateExtent();
    // The callback moves each object; the extent must follow the moved positions.
    const TObjectProc shift = [](TpwObject* Obj, void*) {
      auto* t = static_cast<TTestObj*>(Obj);
      t->Bounds = {t->Bounds.Left + 100, t->Bounds.Top, t->Bounds.Right + 100, t->Bounds.Bottom};
    };
    if (backwards)
      layer.ForEachBack(nullptr, shift);
    else
      layer.ForEach(nullptr, shift);
    EXPECT_FALSE(layer.HasState(lsExtentStale));
    // a moves to (100,0,110,10) and b to (120,20,130,30); their union is the expected extent,
    // which shows the rebuild used the moved bounds.
    EXPECT_EQ(layer.Extent(), (TRect{100, 0, 130, 30})) << "read without a further rebuild";
  }
}

TEST_F(ObjectListTest, PurgeDeletedFreesFlaggedObjectsAndPacks) {
  TpwLayer layer("", 4);
  TpwCreator* creator = Creator(0);
  std::vector<TTestObj*> made;
  for (int i = 0; i < 4; ++i) {
    made.push_back(new TTestObj(creator, {i, i, i + 1, i + 1}));
    layer.Add(made.back());
  }
  made[0]->IncludeFlags(ofDeleted);
  made[2]->IncludeFlags(ofDeleted);
  // Frees the two flagged objects and closes the gaps, keeping the rest in their order: made[1],
  // then made[3].
  layer.PurgeDeleted();
  ASSERT_EQ(layer.Count(), 2);
  EXPECT_EQ(layer.Objects(0), made[1]);
  EXPECT_EQ(layer.Objects(1), made[3]);
  EXPECT_EQ(creator->Generator()->ObjectCount(), 2) << "the flagged objects are freed";
}

TEST_F(ObjectListTest, LayerFreesItsObjects) {
  TpwCreator* creator = Creator(0);
  {
    TpwLayer layer("", 4);
    layer.Add(new TTestObj(creator));
    layer.Add(new TTestObj(creator));
    EXPECT_EQ(creator->Generator()->ObjectCount(), 2);
  }
  // The layer's destructor freed both objects, bringing the generator's count back to 0.
  EXPECT_EQ(creator->Generator()->ObjectCount(), 0);
}

// Moved indexes the made objects; ExpectedIndex is what the move returns, and Expected is the list
// afterwards.
struct MoveCase {
  const char* Name;
  bool ToEnd;
  int Moved;  // index into the made objects, z-orders 7, 5, 5, 0, -1
  bool KeepZOrder;
  Integer ExpectedIndex;
  std::vector<int> Expected;
};

TEST_F(ObjectListTest, MoveToEndAndStartKeepTheZOrderBandWhenAsked) {
  // Trace of the first case: the list is 7,5a,5b,0,-1, and moving 5a to the end of the band of 5
  // puts it at index 2, after 5b. That gives 7,5b,5a,0,-1, that is 0,2,1,3,4. Without KeepZOrder
  // the object goes to the very end or front, and a zero object kept in its band still goes to the
  // very end.
  const MoveCase cases[] = {
      {"to the end of its own band", true, 1, true, 2, {0, 2, 1, 3, 4}},
      {"to the very end", true, 1, false, 4, {0, 2, 3, 4, 1}},
      {"zero goes to the very end even in its band", true, 3, true, 4, {0, 1, 2, 4, 3}},
      {"to the front of its own band", false, 2, true, 1, {0, 2, 1, 3, 4}},
      {"to the very front", false, 4, false, 0, {4, 0, 1, 2, 3}},
      {"the largest z-order stays first", false, 0, true, 0, {0, 1, 2, 3, 4}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TpwLayer layer("", 8);
    std::vector<TTestObj*> made;
    for (Integer z : {7, 5, 5, 0, -1}) {
      // A new layer sorts by z-order, and the z-orders fall, so the list stands as added.
      made.push_back(LayerObject({0, 0, 1, 1}, z));
      layer.Add(made.back());
    }
    const Integer index = c.ToEnd ? layer.MoveToEnd(made[c.Moved], c.KeepZOrder)
                                  : layer.MoveToStart(made[c.Moved], c.KeepZOrder);
    EXPECT_EQ(index, c.ExpectedIndex);
    EXPECT_EQ(Positions(layer, made), c.Expected);
    // Moving never clears the sorted state, even when a move breaks the z-order.
    EXPECT_TRUE(layer.HasState(lsSortByZOrder));
  }
}

TEST_F(ObjectListTest, MovingAnObjectOfAnotherListReportsMinusOne) {
  TpwLayer layer("", 2);
  layer.Add(LayerObject({0, 0, 1, 1}));
  TTestObj* stranger = LooseObject(0);
  // An object the layer does not hold gives -1 whatever KeepZOrder is, and the layer keeps its one
  // object.
  EXPECT_EQ(layer.MoveToEnd(stranger, false), -1);
  EXPECT_EQ(layer.MoveToStart(stranger, true), -1);
  EXPECT_EQ(layer.Count(), 1);
}

TEST_F(ObjectListTest, HidingAndShowingKeepsTheObjectsAndTheirOrder) {
  TpwLayer layer("", 4);
  std::vector<TTestObj*> made;
  for (Integer z : {3, 0, -2}) {
    made.push_back(LayerObject({0, 0, 1, 1}, z));
    layer.Add(made.back());
  }
  layer.SetVisible(false);
  EXPECT_FALSE(layer.Visible());
  EXPECT_TRUE(layer.HasState(lsHidden));
  // With no menu item, ToggleVisible only flips visibility back.
  layer.ToggleVisible(nullptr);
  EXPECT_TRUE(layer.Visible());
  EXPECT_EQ(Positions(layer, made), (std::vector<int>{0, 1, 2}));
}

TEST_F(ObjectListTest, HidingALayerWhoseFirstObjectHasNoCreator) {
  TpwLayer layer("", 4);
  // The object has a null creator; hiding and showing must still switch visibility.
  layer.Add(new TTestObj(nullptr));
  layer.SetVisible(false);
  EXPECT_FALSE(layer.Visible());
  layer.SetVisible(true);
  EXPECT_TRUE(layer.Visible());
}

TEST_F(ObjectListTest, ToggleVisibleChecksTheMenuItemThatSentIt) {
  TpwLayer layer("Nodes", 4);
  TMenuItem item(nullptr);
  item.SetChecked(true);
  // Each toggle flips visibility and sets the sending item's check to match, so visible means
  // checked.
  layer.ToggleVisible(&item);
  EXPECT_FALSE(layer.Visible());
  EXPECT_FALSE(item.Checked());
  layer.ToggleVisible(&item);
  EXPECT_TRUE(layer.Visible());
  EXPECT_TRUE(item.Checked());
}

TEST_F(ObjectListTest, LayerClassMakesLayers) {
  TLayerClass layerClass = LayerClassOf_TpwLayer();
  // Construct passes the name and capacity on to the new layer; the unique_ptr frees it.
  std::unique_ptr<TpwLayer> layer(layerClass->Construct("Nodes", 30));
  EXPECT_EQ(layer->GetName(), "Nodes");
  EXPECT_EQ(layer->Capacity(), 30);
}

}  // namespace
