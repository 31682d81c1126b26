/*
 * TpwDataModule serves the data module's document interface from one owned layer, forwarding
 * queries, walks, searches, reorders, adds and removes to it. LayerNo arguments are ignored, and
 * IndexOfObject reports layer 0. A load builds a fresh layer of Capacity objects and swaps it in
 * before linking, so FLayer is replaced rather than refilled. Assign copies only the capacity,
 * never the layer.
 */
#pragma once

// The ready-made document for drawings without layers: every object lives in one layer.

#include <memory>

#include "document/data_mod.h"

class TpwDataModule : public TpwDataMod {
public:
  explicit TpwDataModule(TComponent* AOwner);
  ~TpwDataModule() override;

  void Assign(const TPersistent* Source) override;

  Cardinal Capacity() const { return FCapacity; }
  // This changes only the size of layers made later, by a load; the current layer keeps its own.
  void SetCapacity(Cardinal Value) { FCapacity = Value; }
  TpwLayer* Layer() const { return FLayer.get(); }

  Integer GetMaxX() override;
  Integer GetMinX() override;
  Integer GetMaxY() override;
  Integer GetMinY() override;
  void GetExtent(TRect& R) override;
  Integer GetObjectCount() override;
  // This answers 1 while a layer exists, and only index 0 reaches that layer.
  Integer LayerCount() override { return FLayer ? 1 : 0; }
  TpwLayer* LayerAt(Integer Index) override { return Index == 0 ? FLayer.get() : nullptr; }
  void Clear() override;
  void NotifyObjects(Byte Code) override;
  TpwObject* GetObject(Integer Index, Integer LayerNo) override;
  void IndexOfObject(TpwObject* Obj, TObjectPos& Pos) override;
  void ForEachObject(void* Data, const TObjectProc& Proc) override;
  void ForEachObjectBack(void* Data, const TObjectProc& Proc) override;
  TpwObject* FindObject(void* Data, const TObjectTest& Test) override;
  TpwObject* FindObjectBack(void* Data, const TObjectTest& Test) override;
  void FindObjectPos(void* Data, TObjectPos& Pos, const TObjectTest& Test) override;
  void FindObjectPosBack(void* Data, TObjectPos& Pos, const TObjectTest& Test) override;
  void InvalidateExtents() override;
  Integer BringToFront(TObject* Target, bool KeepZOrder) override;
  Integer SendToBack(TObject* Target, bool KeepZOrder) override;
  Integer AddObject(TpwObject* Obj, Integer LayerNo) override;
  void RemoveObject(TpwObject* Obj) override;
  void DeleteSelected() override;
  bool IsEmpty() override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  TpwObject* FindObjectIn(const TRect& Area, void* Data, const TObjectTest& Test) override;
  TpwObject* FindObjectBackIn(const TRect& Area, void* Data, const TObjectTest& Test) override;
  void ForEachObjectIn(const TRect& Area, void* Data, const TObjectProc& Proc) override;
  void InvalidateIndexes() override;

protected:
  void LayersBoundsChanged(TpwObject* Obj, std::vector<TpwObject*>& Followers) override;
  void DeferLayerOrder(bool Defer) override;


private:
  // One attempt of the guarded load: counters and a new layer, installed only when complete.
  void ReadBody(TStream& Stream);

  Cardinal FCapacity = 100;
  // A load replaces this wholesale and keeps the previous layer until linking succeeds; IsEmpty
  // still tolerates nil here.
  std::unique_ptr<TpwLayer> FLayer;
};
