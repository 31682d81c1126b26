#pragma once

// Ordered object lists: the list every layer and the selection rest on. Objects are kept in paint
// order; a sorted list inserts new objects by the z-order of their generator. Layers own their
// objects, keep a lazily rebuilt extent and read and write the layer record of drawing files.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/shared_types.h"
#include "platform/core/classes.h"
#include "platform/core/streams.h"

class TpwObject;
class TObjectIndex;

// Walk and search callbacks: the object and the data pointer handed to the walk.
using TObjectProc = std::function<void(TpwObject* Obj, void* Data)>;
using TObjectTest = std::function<bool(TpwObject* Obj, void* Data)>;

// Bits of TCapList::ListState.
inline constexpr Byte lsSortByZOrder = 1;
inline constexpr Byte lsExtentStale = 4;
inline constexpr Byte lsHidden = 8;
inline constexpr Byte lsNotStored = 0x10;

// Closes the object records of a layer record in drawing files.
inline constexpr SmallInt LayerEndMarker = -32767;

// The z-order of an object: that of its creator's generator.
Integer ObjectZOrder(TpwObject* Obj);

class TCapList : public TList {
public:
  TCapList() = default;

  // Virtual operations of this class, in slot order.
  virtual void SaveObjects(TStream& Stream);
  virtual void ForEach(void* Data, const TObjectProc& Proc);
  virtual void ForEachBack(void* Data, const TObjectProc& Proc);

  Integer SearchStart() const { return FSearchStart; }
  void SetSearchStart(Integer I);
  TpwObject* FindFirst(void* Data, const TObjectTest& Test);
  TpwObject* FindLast(void* Data, const TObjectTest& Test);
  Integer FindFirstIndex(void* Data, const TObjectTest& Test);
  Integer FindLastIndex(void* Data, const TObjectTest& Test);
  // The same searches over Candidates only: list indices in ascending order, which must hold
  // every object that could pass. Visiting order and the SearchStart rule are those above.
  Integer FindFirstIndexAmong(const std::vector<Integer>& Candidates, void* Data, const TObjectTest& Test);
  Integer FindLastIndexAmong(const std::vector<Integer>& Candidates, void* Data, const TObjectTest& Test);
  // In a list that stands in z-order these cost a binary search, and appending in order costs
  // nothing at all; any other list is scanned.
  Integer InsertPos(Integer ZOrder);
  Integer AddObject(TpwObject* Obj);

  // Whether the objects stand in z-order: no nil entry and no object of a larger z-order behind
  // one of a smaller. Remembered until the list or any generator's z-order changes.
  bool InZOrder();
  // Many objects added one by one would each shift the objects behind them. While deferred
  // (the scopes nest), AddObject appends objects of z-order 0 or more, and the list is put in
  // order once, when the last deferral ends: in exactly the order that inserting each object at
  // its place would have given. Meanwhile the list shows those objects in the order they came;
  // an operation that needs the order (MoveToStart, an object of negative z-order) settles it
  // first. A list that is out of order when the deferral starts inserts as usual.
  void DeferOrder();
  void EndDeferOrder();
  void SettleOrder();
  TpwObject* Objects(Integer I) const { return static_cast<TpwObject*>(Get(I)); }

  Byte ListState() const { return FListState; }
  void SetListState(Byte Value) { FListState = Value; }
  bool HasState(Byte Bits) const { return (FListState & Bits) != 0; }
  void IncludeState(Byte Bits) { FListState |= Bits; }
  void ExcludeState(Byte Bits) { FListState &= static_cast<Byte>(~Bits); }

protected:
  // Objects(Index) has just been inserted by AddObject.
  virtual void ObjectInserted(Integer Index);
  // SettleOrder has just rearranged the objects.
  virtual void ObjectsReordered();
  // Deletes entry Index; what is known of the order stays known.
  void DeleteKeepingOrder(Integer Index);

  Integer FSearchStart = 0;
  Byte FListState = 0;

private:
  // Insertion at Index keeps a list in z-order when its neighbours allow it.
  bool FitsAt(Integer Index, Integer ZOrder);

  // What InZOrder found, valid while the list's change count and the z-order epoch are these.
  Cardinal FOrderChanges = 0;
  std::uint64_t FOrderEpoch = 0;
  bool FInOrder = false;
  int FDeferrals = 0;
  // The first object appended out of its place while deferred; -1 when the list is in order.
  Integer FUnsettledFrom = -1;
};

// Defers the z-order of a list's insertions for as long as it lives.
class TDeferredOrder {
public:
  explicit TDeferredOrder(TCapList& List) : FList(List) { FList.DeferOrder(); }
  ~TDeferredOrder() { FList.EndDeferOrder(); }
  TDeferredOrder(const TDeferredOrder&) = delete;
  TDeferredOrder& operator=(const TDeferredOrder&) = delete;

private:
  TCapList& FList;
};

class TpwLayer;
// A reference to a layer that reads nil once the layer is freed (lock() it where it is used).
using TLayerRef = std::weak_ptr<TpwLayer>;

class TpwLayer : public TCapList {
public:
  TpwLayer(const std::string& AName, Integer ACapacity);
  ~TpwLayer() override;

  void SaveObjects(TStream& Stream) override;
  void ForEach(void* Data, const TObjectProc& Proc) override;
  void ForEachBack(void* Data, const TObjectProc& Proc) override;
  // Reads a layer record; Owner owns the creators the tool IDs name.
  virtual void LoadObjects(TStream& Stream, TComponent* Owner);

  void FreeObjects();
  Integer Add(TpwObject* Obj);
  void IncludeObject(TpwObject* Obj);
  void RebuildExtent();
  void InvalidateExtent();
  // An object whose margin bounds were Bounds has left: the extent is built again only where
  // the object reached one of its sides.
  void ExcludeBounds(const TRect& Bounds);
  void GetExtent(TRect& R);
  Integer MinX();
  Integer MinY();
  Integer MaxX();
  Integer MaxY();
  const TRect& Extent() const { return FExtent; }
  Integer MoveToEnd(TpwObject* Obj, bool KeepZOrder);
  Integer MoveToStart(TpwObject* Obj, bool KeepZOrder);
  void PurgeDeleted();
  std::string GetName() const { return FName.value_or(""); }
  bool HasName() const { return FName.has_value(); }
  void SetName(const std::string& S);
  bool Visible() const { return !HasState(lsHidden); }
  void SetVisible(bool B);
  void ToggleVisible(TObject* Sender);

  // Searches and the walk limited to an area. Test must fail, and Proc may be skipped, for every
  // object whose margin bounds miss Area; then the results, the order of visiting and the
  // SearchStart rule are those of FindFirst, FindLast, FindFirstIndex, FindLastIndex and ForEach.
  // The layer's object index answers them where it can.
  TpwObject* FindFirstIn(const TRect& Area, void* Data, const TObjectTest& Test);
  TpwObject* FindLastIn(const TRect& Area, void* Data, const TObjectTest& Test);
  Integer FindFirstIndexIn(const TRect& Area, void* Data, const TObjectTest& Test);
  Integer FindLastIndexIn(const TRect& Area, void* Data, const TObjectTest& Test);
  void ForEachIn(const TRect& Area, void* Data, const TObjectProc& Proc);
  // Whether the area searches use the object index (on by default); off, they walk the list.
  bool Indexed() const { return FIndexed; }
  void SetIndexed(bool Value) { FIndexed = Value; }
  // Takes Obj out of the layer without freeing it; its former index, -1 when absent.
  Integer RemoveObject(TpwObject* Obj);
  // Puts Obj at Index and takes out the object at Index, without freeing either and without
  // regard to z-order: for putting back objects exactly where they stood.
  void InsertAt(Integer Index, TpwObject* Obj);
  void RemoveAt(Integer Index);
  // Objects report moves and changes of shape here (through their data module); Obj need not
  // belong to the layer, since objects of this layer may follow it. The layer's objects that
  // follow Obj are appended to Followers.
  void ObjectBoundsChanged(TpwObject* Obj, std::vector<TpwObject*>& Followers);
  // For inputs of the bounds that are not fields of one object: the index is built anew.
  void InvalidateIndex();
  // Bytes held by the object index.
  std::size_t IndexMemoryUsed() const;
  // The object index, nil until the first area search; for tests.
  const TObjectIndex* Index() const { return FIndex.get(); }
  // For whatever keeps this layer across user actions: menu items, callbacks.
  TLayerRef Ref() const { return FLife; }

protected:
  void ObjectInserted(Integer Index) override;
  void ObjectsReordered() override;

private:
  // The candidates for Area in Indices; false when the whole list has to be walked.
  bool IndexCandidates(const TRect& Area, std::vector<Integer>& Indices);
  using TCandidateSearch = Integer (TpwLayer::*)(const std::vector<Integer>&, void*, const TObjectTest&);
  using TListSearch = Integer (TpwLayer::*)(void*, const TObjectTest&);
  // A search of Area among the index's candidates, or of the whole list when there is no index.
  Integer SearchIn(const TRect& Area, void* Data, const TObjectTest& Test, TCandidateSearch Among, TListSearch Whole);

  void RebuildIfStale();
  void WalkRebuilding(void* Data, const TObjectProc& Proc, bool Backwards);

  TRect FExtent = EmptyBounds;
  std::optional<std::string> FName;
  bool FIndexed = true;
  std::unique_ptr<TObjectIndex> FIndex;
  std::vector<Integer> FCandidates;
  // Owns nothing (its deleter does nothing): the references taken from it expire when it is
  // dropped, first thing as the layer goes.
  std::shared_ptr<TpwLayer> FLife;
};

// The class of new layers a data module makes.
struct TLayerClassInfo {
  const char* ClassName;
  TpwLayer* (*Construct)(const std::string& Name, Integer Capacity);
};
using TLayerClass = const TLayerClassInfo*;
TLayerClass LayerClassOf_TpwLayer();
