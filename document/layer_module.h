#pragma once

// The document for drawings in named layers: an ordered list of layers (the last one painted on
// top), an active layer that receives new objects, and two menus the module fills itself, one
// that shows and hides layers and one that chooses the active layer. Searches and walks go over
// the shown layers; links, notifications and the file reach hidden ones too.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/data_mod.h"
#include "platform/ui/menus.h"

// The layers of a module in paint order; owns them and their objects.
class TLayerList : public TList {
public:
  ~TLayerList() override;
  TpwLayer* Layer(Integer Index) const { return static_cast<TpwLayer*>(Get(Index)); }
  void SaveLayers(TStream& Stream);
  void LoadLayers(TStream& Stream, TComponent* Owner, TpwDataMod* Module);
  using TLayerProc = std::function<void(void* Context, TpwLayer* Layer, void* Data)>;
  void ForEachLayer(void* Data, const TLayerProc& Proc, void* Context);
};

class TLayerModule : public TpwDataMod {
public:
  explicit TLayerModule(TComponent* AOwner);
  ~TLayerModule() override;

  void Assign(const TPersistent* Source) override;
  void Loaded() override;

  TLayerList* Layers() const { return FLayers.get(); }
  Cardinal Capacity() const { return FCapacity; }
  void SetCapacity(Cardinal Value) { FCapacity = Value; }
  TMenuItem* MenuVisibleLay() const { return FMenuVisibleLay.Get(); }
  void SetMenuVisibleLay(TMenuItem* Value);
  TMenuItem* MenuActiveLay() const { return FMenuActiveLay.Get(); }
  void SetMenuActiveLay(TMenuItem* Value);
  Integer ActiveLayer() const { return FActiveLayer; }
  TNotifyEvent OnInitLayers;
  TNotifyEvent OnChangeActiveLayer;

  TpwLayer* AddLayer(const std::string& Name, Integer ACapacity);
  TpwLayer* GetLayer(Integer N) const;
  Integer LayerByName(const std::string& Name) const;
  std::string LayerName(Integer N) const;
  Integer LayerNumber(const TpwLayer* Layer) const;
  void SetActiveLayer(Integer N);
  void ForEachLayer(void* Data, const TLayerList::TLayerProc& Proc, void* Context);

  void AddLayerItems(TpwLayer* Layer);
  void ActiveLayerClick(TObject* Sender);
  void ShowActiveLayer();
  void SyncVisibleMenu();
  void SyncActiveMenu();
  void RemoveLayerItems(TpwLayer* Layer);
  static std::string PlainCaption(const TMenuItem* Item);

  Integer GetMaxX() override;
  Integer GetMinX() override;
  Integer GetMaxY() override;
  Integer GetMinY() override;
  void GetExtent(TRect& R) override;
  Integer GetObjectCount() override;
  Integer LayerCount() override { return Count(); }
  TpwLayer* LayerAt(Integer Index) override { return GetLayer(Index + 1); }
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
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  Integer Count() const { return FLayers->Count(); }
  bool Shown(const TpwLayer* Layer) const;
  // The search over layers: Search answers the index found in one layer (-1 for none).
  using TLayerSearch = std::function<Integer(TpwLayer& Layer)>;
  TObjectPos Search(bool Backwards, const TLayerSearch& Search);
  TpwObject* Found(const TObjectPos& Pos) const;
  Integer MoveLayer(TpwLayer* Layer, bool ToEnd);
  void ReadBody(TStream& Stream);
  enum class TLayerMenu { lmVisible, lmActive };
  TMenuItem* MakeLayerItem(TpwLayer* Layer, TLayerMenu Menu);
  // The layer an item made by this module stands for, while that layer is in Layers.
  TpwLayer* LayerOfItem(const TObject* Item) const;
  // The item this module made for Layer in Menu; else the first item whose plain caption is the
  // layer's name.
  TMenuItem* ItemOfLayer(TMenuItem* Menu, const TpwLayer* Layer) const;
  void ToggleLayerClick(TObject* Sender);
  void DropItemsOfFreedLayers();

  std::unique_ptr<TLayerList> FLayers;
  Cardinal FCapacity = 100;
  TGuarded<TMenuItem> FMenuVisibleLay;
  TGuarded<TMenuItem> FMenuActiveLay;
  Integer FActiveLayer = 1;
  // Every menu item this module made, with the layer it stands for. Items are tied to layers
  // here rather than by caption alone, because a caption loses its first "&" on the way back:
  // an item of a layer named "A&B" would never be found again, and its click would outlive the
  // layer. The layer reads nil once it is freed (a new layer at its address is not it), and is
  // looked up in Layers before anything touches it.
  struct TLayerItem {
    TGuarded<TMenuItem> Item;
    TLayerRef Layer;
  };
  std::vector<TLayerItem> FLayerItems;
};
