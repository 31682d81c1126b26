/*
 * Keeps a drawing as an ordered list of layers, numbered from 1 for callers and from 0 inside
 * TLayerList, and answers the data module's queries across them. Extents and counts cover the
 * shown layers. msAllLayers is a one-shot flag: walks, searches and IndexOfObject clear it, so a
 * caller sets it right before the call it should widen. Optional menus list the layers with items
 * the module owns, each remembered with a weak reference to its layer, and items the module did
 * not make are matched by caption.
 */
#include "document/layer_module.h"

#include <algorithm>
#include <utility>

#include "document/change_journal.h"
#include "platform/core/exceptions.h"

// --- TLayerList -----------------------------------------------------------------------------

TLayerList::~TLayerList() {
  // The list owns its layers, so each one is deleted before the pointers are cleared.
  for (Integer i = 0; i < Count(); ++i) delete Layer(i);
  Clear();
}

void TLayerList::SaveLayers(TStream& Stream) {
  // The count covers only layers without lsNotStored, so it matches the records that follow. For
  // example, three layers with one not stored write 2 and then two records.
  Integer stored = 0;
  for (Integer i = 0; i < Count(); ++i) stored += Layer(i)->HasState(lsNotStored) ? 0 : 1;
  Stream.WriteInteger(stored);
  for (Integer i = 0; i < Count(); ++i)
    if (!Layer(i)->HasState(lsNotStored)) Layer(i)->SaveObjects(Stream);
}

// Each layer record takes at least its end marker: a count beyond what the stream can hold
// comes from a damaged file and is refused before anything is made.
void TLayerList::LoadLayers(TStream& Stream, TComponent* Owner, TpwDataMod* Module) {
  const Integer count = Stream.ReadInteger();
  // A count of zero or less reads nothing. A count of 1000 with 200 bytes left throws here.
  if (count > 0 && Int64{count} > Stream.Remaining()) throw EReadError();
  for (Integer i = 0; i < count; ++i) {
    // Loaded layers start with capacity 0 and no name. The unique_ptr frees a layer whose objects
    // fail to load; layers already added belong to the list.
    std::unique_ptr<TpwLayer> layer(Module->LayerClass()->Construct("", 0));
    layer->SetName("");
    layer->LoadObjects(Stream, Owner);
    Add(layer.release());
  }
}

void TLayerList::ForEachLayer(void* Data, const TLayerProc& Proc, void* Context) {
  for (Integer i = 0; i < Count(); ++i) Proc(Context, Layer(i), Data);
}

// --- life cycle -----------------------------------------------------------------------------

TLayerModule::TLayerModule(TComponent* AOwner) : TpwDataMod(AOwner), FLayers(std::make_unique<TLayerList>()) {}

// The whole drawing goes: no object needs to look for the objects that hang on it.
TLayerModule::~TLayerModule() {
  const TBulkFree bulk(this);
  FLayers.reset();
}

void TLayerModule::Assign(const TPersistent* Source) {
  TpwDataMod::Assign(Source);
  const auto* source = dynamic_cast<const TLayerModule*>(Source);
  if (source == nullptr) return;
  FCapacity = source->FCapacity;
  // The menu references are copied directly rather than through the setters, so no items are made
  // here, and the layers themselves are not copied.
  FMenuVisibleLay = source->FMenuVisibleLay.Get();
  FMenuActiveLay = source->FMenuActiveLay.Get();
  FActiveLayer = source->FActiveLayer;
  OnInitLayers = source->OnInitLayers;
  OnChangeActiveLayer = source->OnChangeActiveLayer;
}

void TLayerModule::Loaded() {
  TpwDataMod::Loaded();
  if (ComponentState().Contains(csDesigning)) return;
  if (OnInitLayers) OnInitLayers(this);
  // OnInitLayers may add layers itself; a default layer is added only when it left none, so Loaded
  // never leaves the module without a layer.
  if (Count() == 0) AddLayer("", static_cast<Integer>(FCapacity));
  // A stored number beyond the layers is ignored by SetActiveLayer but stays in FActiveLayer.
  SetActiveLayer(FActiveLayer);
}

void TLayerModule::Notification(TComponent* AComponent, TOperation Operation) {
  TpwDataMod::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMenuVisibleLay.Get()) SetMenuVisibleLay(nullptr);
  if (AComponent == FMenuActiveLay.Get()) SetMenuActiveLay(nullptr);
}

// --- layers ---------------------------------------------------------------------------------

TpwLayer* TLayerModule::AddLayer(const std::string& Name, Integer ACapacity) {
  // An unnamed layer is named after its future position: with two layers it becomes "Layer_3".
  // Names are not checked for duplicates.
  const std::string name = Name.empty() ? "Layer_" + std::to_string(Count() + 1) : Name;
  TpwLayer* layer = LayerClass()->Construct(name, ACapacity);
  layer->SetName(name);
  FLayers->Add(layer);
  AddLayerItems(layer);
  return layer;
}

// Numbers run from 1: N = 1 is list index 0, and 0 or anything beyond Count() gives nil.
TpwLayer* TLayerModule::GetLayer(Integer N) const { return N >= 1 && N <= Count() ? FLayers->Layer(N - 1) : nullptr; }

// The match is exact and case-sensitive; the first of equally named layers wins, and -1 means none
// matched.
Integer TLayerModule::LayerByName(const std::string& Name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (FLayers->Layer(i)->GetName() == Name) return i + 1;
  return -1;
}

std::string TLayerModule::LayerName(Integer N) const {
  const TpwLayer* layer = GetLayer(N);
  return layer != nullptr ? layer->GetName() : std::string();
}

Integer TLayerModule::LayerNumber(const TpwLayer* Layer) const { return FLayers->IndexOf(Layer) + 1; }

// Out-of-range numbers are ignored without an event. An in-range number fires OnChangeActiveLayer
// even when that layer is already active.
void TLayerModule::SetActiveLayer(Integer N) {
  if (N < 1 || N > Count()) return;
  FActiveLayer = N;
  ShowActiveLayer();
  if (OnChangeActiveLayer) OnChangeActiveLayer(this);
}

void TLayerModule::ForEachLayer(void* Data, const TLayerList::TLayerProc& Proc, void* Context) {
  FLayers->ForEachLayer(Data, Proc, Context);
}

bool TLayerModule::Shown(const TpwLayer* Layer) const {
  // msAllLayers makes hidden layers count as shown. This test uses lsHidden, while the walks test
  // Visible().
  return (ModuleState() & msAllLayers) != 0 || !Layer->HasState(lsHidden);
}

// --- menus ----------------------------------------------------------------------------------

std::string TLayerModule::PlainCaption(const TMenuItem* Item) {
  std::string caption = Item->Caption();
  // Only the first '&' is removed: "&Layer_1" becomes "Layer_1", and "A&&B" becomes "A&B".
  if (const auto amp = caption.find('&'); amp != std::string::npos) caption.erase(amp, 1);
  return caption;
}

TMenuItem* TLayerModule::MakeLayerItem(TpwLayer* Layer, TLayerMenu Menu) {
  auto* item = new TMenuItem(this);
  item->SetCaption(Layer->GetName());
  if (Menu == TLayerMenu::lmVisible) {
    item->SetChecked(Layer->Visible());
    item->OnClick = [this](TObject* Sender) { ToggleLayerClick(Sender); };
  } else {
    // Active-layer items share radio group 9, so checking one unchecks the others.
    item->SetGroupIndex(9);
    item->SetRadioItem(true);
    item->OnClick = [this](TObject* Sender) { ActiveLayerClick(Sender); };
  }
  // Stale entries are swept each time an item is made, before the new entry records a weak
  // reference to its layer.
  DropItemsOfFreedLayers();
  FLayerItems.push_back({item, Layer->Ref()});
  return item;
}

TpwLayer* TLayerModule::LayerOfItem(const TObject* Item) const {
  for (const TLayerItem& entry : FLayerItems) {
    if (entry.Item.Get() != Item) continue;
    TpwLayer* layer = entry.Layer.lock().get();
    // An item counts only while its layer is alive and still in this module's list, so items of
    // layers just replaced by a load give nil.
    return layer != nullptr && FLayers->IndexOf(layer) >= 0 ? layer : nullptr;
  }
  return nullptr;
}

TMenuItem* TLayerModule::ItemOfLayer(TMenuItem* Menu, const TpwLayer* Layer) const {
  for (const TLayerItem& entry : FLayerItems)
    if (TMenuItem* item = entry.Item.Get(); item != nullptr && entry.Layer.lock().get() == Layer && item->Parent() == Menu)
      return item;
  // Items the module did not make are found by plain caption, and the first match wins.
  for (Integer i = 0; i < Menu->Count(); ++i)
    if (PlainCaption(Menu->Items(i)) == Layer->GetName()) return Menu->Items(i);
  return nullptr;
}

// A click that arrives for a layer no longer in the module (its item outlived it somehow) does
// nothing.
void TLayerModule::ToggleLayerClick(TObject* Sender) {
  if (TpwLayer* layer = LayerOfItem(Sender)) layer->ToggleVisible(Sender);
}

void TLayerModule::SetMenuVisibleLay(TMenuItem* Value) {
  FMenuVisibleLay = Value;
  if (Value == nullptr) return;
  // Every present layer gets an item appended to the menu; items already in it are left as they
  // are.
  for (Integer i = 0; i < Count(); ++i) Value->Add(MakeLayerItem(FLayers->Layer(i), TLayerMenu::lmVisible));
}

void TLayerModule::SetMenuActiveLay(TMenuItem* Value) {
  FMenuActiveLay = Value;
  if (Value == nullptr) return;
  for (Integer i = 0; i < Count(); ++i) Value->Add(MakeLayerItem(FLayers->Layer(i), TLayerMenu::lmActive));
}

// Items of layers freed behind the module's back (taken out of Layers and deleted) go as the
// next item is made: they stand for nothing any more.
void TLayerModule::DropItemsOfFreedLayers() {
  std::vector<TGuarded<TMenuItem>> doomed;
  for (const TLayerItem& entry : FLayerItems)
    if (entry.Layer.expired()) doomed.push_back(entry.Item);
  // Items are deleted only after the walk. The erase then drops their entries, along with entries
  // whose item already reads nil.
  for (const TGuarded<TMenuItem>& item : doomed) delete item.Get();
  std::erase_if(FLayerItems, [](const TLayerItem& Entry) { return Entry.Layer.expired() || Entry.Item.Get() == nullptr; });
}

void TLayerModule::AddLayerItems(TpwLayer* Layer) {
  if (TMenuItem* menu = FMenuVisibleLay.Get()) menu->Add(MakeLayerItem(Layer, TLayerMenu::lmVisible));
  if (TMenuItem* menu = FMenuActiveLay.Get()) menu->Add(MakeLayerItem(Layer, TLayerMenu::lmActive));
}

// Items of other menus that name a layer are still matched by caption.
void TLayerModule::ActiveLayerClick(TObject* Sender) {
  // Items the module made go by their layer. Others go by caption, and a caption naming no layer
  // gives -1, which SetActiveLayer ignores.
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) {
    if (TpwLayer* layer = LayerOfItem(item)) SetActiveLayer(LayerNumber(layer));
    else SetActiveLayer(LayerByName(PlainCaption(item)));
  } else if (auto* layer = dynamic_cast<TpwLayer*>(Sender)) {
    SetActiveLayer(LayerNumber(layer));
  }
}

void TLayerModule::ShowActiveLayer() {
  TMenuItem* menu = FMenuActiveLay.Get();
  if (menu == nullptr) return;
  const TpwLayer* activeLayer = GetLayer(FActiveLayer);
  const std::string active = LayerName(FActiveLayer);
  for (Integer i = 0; i < menu->Count(); ++i) {
    TMenuItem* item = menu->Items(i);
    const bool made = std::any_of(FLayerItems.begin(), FLayerItems.end(),
                                  [item](const TLayerItem& Entry) { return Entry.Item.Get() == item; });
    // Module-made items are checked when their layer is the active one; other items are checked
    // when their plain caption equals the active name. For example, with active layer 2 named
    // "Layer_2", a foreign item "&Layer_2" is checked. An active number naming no layer unchecks
    // every module-made item.
    item->SetChecked(made ? LayerOfItem(item) == activeLayer && activeLayer != nullptr : PlainCaption(item) == active);
  }
}

void TLayerModule::SyncVisibleMenu() {
  TMenuItem* menu = FMenuVisibleLay.Get();
  if (menu == nullptr) return;
  for (Integer i = 0; i < Count(); ++i) {
    // Each layer's item moves to the layer's list index and takes its check mark from Visible().
    // Layers without an item are skipped.
    if (TMenuItem* item = ItemOfLayer(menu, FLayers->Layer(i))) {
      item->SetMenuIndex(i);
      item->SetChecked(FLayers->Layer(i)->Visible());
    }
  }
}

void TLayerModule::SyncActiveMenu() {
  TMenuItem* menu = FMenuActiveLay.Get();
  if (menu == nullptr) return;
  for (Integer i = 0; i < Count(); ++i)
    if (TMenuItem* item = ItemOfLayer(menu, FLayers->Layer(i))) item->SetMenuIndex(i);
}

// The module's own items of the layer go wherever they are; beside them, as ever, every item of
// the two menus whose plain caption is the layer's name.
void TLayerModule::RemoveLayerItems(TpwLayer* Layer) {
  // Guarded references are gathered from both sources, and nothing is deleted until both menus
  // have been scanned.
  std::vector<TGuarded<TMenuItem>> doomed;
  for (const TLayerItem& entry : FLayerItems)
    if (entry.Layer.lock().get() == Layer) doomed.push_back(entry.Item);
  for (TMenuItem* menu : {FMenuVisibleLay.Get(), FMenuActiveLay.Get()}) {
    if (menu == nullptr) continue;
    for (Integer i = menu->Count() - 1; i >= 0; --i)
      if (PlainCaption(menu->Items(i)) == Layer->GetName()) doomed.push_back(menu->Items(i));
  }
  for (const TGuarded<TMenuItem>& item : doomed) delete item.Get();
  std::erase_if(FLayerItems, [Layer](const TLayerItem& Entry) {
    return Entry.Layer.lock().get() == Layer || Entry.Item.Get() == nullptr;
  });
}

// --- extents and counts ---------------------------------------------------------------------

Integer TLayerModule::GetMaxX() {
  // Only shown layers count. With none shown this stays -32767 and GetMinX stays 32767, so the
  // minimum exceeds the maximum.
  Integer v = -32767;
  for (Integer i = 0; i < Count(); ++i)
    if (Shown(FLayers->Layer(i))) v = std::max(v, FLayers->Layer(i)->MaxX());
  return v;
}

Integer TLayerModule::GetMinX() {
  Integer v = 32767;
  for (Integer i = 0; i < Count(); ++i)
    if (Shown(FLayers->Layer(i))) v = std::min(v, FLayers->Layer(i)->MinX());
  return v;
}

Integer TLayerModule::GetMaxY() {
  Integer v = -32767;
  for (Integer i = 0; i < Count(); ++i)
    if (Shown(FLayers->Layer(i))) v = std::max(v, FLayers->Layer(i)->MaxY());
  return v;
}

Integer TLayerModule::GetMinY() {
  Integer v = 32767;
  for (Integer i = 0; i < Count(); ++i)
    if (Shown(FLayers->Layer(i))) v = std::min(v, FLayers->Layer(i)->MinY());
  return v;
}

void TLayerModule::GetExtent(TRect& R) {
  // R starts inverted, so with no shown layer it comes back as {32767, 32767, -32767, -32767}.
  R = {32767, 32767, -32767, -32767};
  for (Integer i = 0; i < Count(); ++i) {
    if (!Shown(FLayers->Layer(i))) continue;
    TRect e;
    FLayers->Layer(i)->GetExtent(e);
    R = R.Union(e);
  }
}

Integer TLayerModule::GetObjectCount() {
  // Only shown layers are counted here, whereas IsEmpty looks at every layer, hidden ones
  // included.
  Integer n = 0;
  for (Integer i = 0; i < Count(); ++i)
    if (Shown(FLayers->Layer(i))) n += FLayers->Layer(i)->Count();
  return n;
}

bool TLayerModule::IsEmpty() {
  for (Integer i = 0; i < Count(); ++i)
    if (FLayers->Layer(i)->Count() > 0) return false;
  return true;
}

void TLayerModule::InvalidateExtents() {
  // Every layer, shown or not, is invalidated, and the same holds for indexes, order deferral and
  // bounds changes below.
  for (Integer i = 0; i < Count(); ++i) FLayers->Layer(i)->InvalidateExtent();
}

void TLayerModule::InvalidateIndexes() {
  for (Integer i = 0; i < Count(); ++i) FLayers->Layer(i)->InvalidateIndex();
}

void TLayerModule::DeferLayerOrder(bool Defer) {
  for (Integer i = 0; i < Count(); ++i) {
    TpwLayer* layer = FLayers->Layer(i);
    if (Defer)
      layer->DeferOrder();
    else
      layer->EndDeferOrder();
  }
}

void TLayerModule::LayersBoundsChanged(TpwObject* Obj, std::vector<TpwObject*>& Followers) {
  for (Integer i = 0; i < Count(); ++i) FLayers->Layer(i)->ObjectBoundsChanged(Obj, Followers);
}

// The selection is dropped without OnUnselectObject: its objects are freed a moment later.
void TLayerModule::Clear() {
  const TBulkFree bulk(this);
  TpwDataMod::Clear();
  // The repaint area is the extent of the shown layers, taken before their objects are freed.
  GetExtent(ChangedRect());
  SelectedList()->Clear();
  ForgetFoundObject();
  // The layers themselves stay, with their names and menu items; only their objects go.
  for (Integer i = 0; i < Count(); ++i) {
    TpwLayer* layer = FLayers->Layer(i);
    layer->FreeObjects();
    layer->Clear();
    layer->InvalidateExtent();
  }
  RefreshChanged();
}

// --- walks and searches ---------------------------------------------------------------------

void TLayerModule::NotifyObjects(Byte Code) {
  // The flag makes the next ForEachObject reach hidden and invisible layers; that walk clears it
  // again.
  SetModuleState(ModuleState() | msAllLayers);
  ForEachObject(nullptr, [Code](TpwObject* Obj, void*) { Obj->FollowMaster(Code); });
}

TpwObject* TLayerModule::GetObject(Integer Index, Integer LayerNo) {
  TpwLayer* layer = GetLayer(LayerNo);
  return layer != nullptr && Index >= 0 && Index < layer->Count() ? layer->Objects(Index) : nullptr;
}

void TLayerModule::IndexOfObject(TpwObject* Obj, TObjectPos& Pos) {
  // Every layer is searched, visible or not. Found at index 5 of layer 2 gives {5, 2}; not found
  // among 3 layers gives {-1, 3}.
  SetModuleState(ModuleState() & static_cast<Byte>(~msAllLayers));
  for (Integer i = 0; i < Count(); ++i) {
    const Integer index = FLayers->Layer(i)->IndexOf(Obj);
    Pos = {index, i + 1};
    if (index >= 0) return;
  }
  Pos = {-1, Count()};
}

void TLayerModule::ForEachObject(void* Data, const TObjectProc& Proc) {
  // The flag is read once and cleared before the walk, so it widens only this call. Without it,
  // only Visible() layers are walked, first layer first.
  const bool all = (ModuleState() & msAllLayers) != 0;
  SetModuleState(ModuleState() & static_cast<Byte>(~msAllLayers));
  for (Integer i = 0; i < Count(); ++i)
    if (all || FLayers->Layer(i)->Visible()) FLayers->Layer(i)->ForEach(Data, Proc);
}

void TLayerModule::ForEachObjectBack(void* Data, const TObjectProc& Proc) {
  // The flag is cleared but not read: only visible layers are walked, last layer first.
  SetModuleState(ModuleState() & static_cast<Byte>(~msAllLayers));
  for (Integer i = Count() - 1; i >= 0; --i)
    if (FLayers->Layer(i)->Visible()) FLayers->Layer(i)->ForEachBack(Data, Proc);
}

void TLayerModule::ForEachObjectIn(const TRect& Area, void* Data, const TObjectProc& Proc) {
  const bool all = (ModuleState() & msAllLayers) != 0;
  SetModuleState(ModuleState() & static_cast<Byte>(~msAllLayers));
  for (Integer i = 0; i < Count(); ++i) {
    TpwLayer* layer = FLayers->Layer(i);
    if (!all && !layer->Visible()) continue;
    layer->SetIndexed(Indexed());
    layer->ForEachIn(Area, Data, Proc);
  }
}

// SearchStartPos names where to begin: a layer and an index in it, or (layer 0) all shown
// layers from their own starts. Only with msAllLayers does a search that begins in a named layer
// go round the others.
TObjectPos TLayerModule::Search(bool Backwards, const TLayerSearch& SearchLayer) {
  const bool all = (ModuleState() & msAllLayers) != 0;
  const TObjectPos start = SearchStartPos();
  // Both the start position and the flag are consumed before any layer is searched, so they affect
  // only this search.
  SearchStartPos() = TObjectPos{};
  SetModuleState(ModuleState() & static_cast<Byte>(~msAllLayers));
  const Integer n = Count();
  TObjectPos result{-1, 0};
  if (n == 0) return result;
  const Integer named = start.LayerNo;
  // A layer number of 0 or beyond Count() searches the visible layers, or all of them with
  // msAllLayers, forwards or backwards, each from its own start.
  if (named <= 0 || named > n) {
    for (Integer k = 0; k < n; ++k) {
      const Integer i = Backwards ? n - 1 - k : k;
      TpwLayer* layer = FLayers->Layer(i);
      if (!all && !layer->Visible()) continue;
      const Integer index = SearchLayer(*layer);
      if (index >= 0) return {index, i + 1};
    }
    return result;
  }
  TpwLayer* first = FLayers->Layer(named - 1);
  // The named layer is searched even when it is not visible.
  first->SetSearchStart(start.Index);
  if (const Integer index = SearchLayer(*first); index >= 0) return {index, named};
  if (!all) return result;
  for (Integer k = 1; k < n; ++k) {
    // With 4 layers and layer 2 named, forwards tries layers 3, 4, 1 and backwards tries 1, 4, 3.
    // Visibility is not tested on this round.
    const Integer i = Backwards ? (named - 1 - k + n) % n : (named - 1 + k) % n;
    const Integer index = SearchLayer(*FLayers->Layer(i));
    if (index >= 0) return {index, i + 1};
  }
  return result;
}

TpwObject* TLayerModule::Found(const TObjectPos& Pos) const {
  // Search returns a non-negative index only together with a layer number it found.
  return Pos.Index >= 0 ? GetLayer(Pos.LayerNo)->Objects(Pos.Index) : nullptr;
}

TpwObject* TLayerModule::FindObject(void* Data, const TObjectTest& Test) {
  return Found(Search(false, [&](TpwLayer& L) { return L.FindFirstIndex(Data, Test); }));
}

TpwObject* TLayerModule::FindObjectBack(void* Data, const TObjectTest& Test) {
  return Found(Search(true, [&](TpwLayer& L) { return L.FindLastIndex(Data, Test); }));
}

void TLayerModule::FindObjectPos(void* Data, TObjectPos& Pos, const TObjectTest& Test) {
  Pos = Search(false, [&](TpwLayer& L) { return L.FindFirstIndex(Data, Test); });
}

void TLayerModule::FindObjectPosBack(void* Data, TObjectPos& Pos, const TObjectTest& Test) {
  Pos = Search(true, [&](TpwLayer& L) { return L.FindLastIndex(Data, Test); });
}

TpwObject* TLayerModule::FindObjectIn(const TRect& Area, void* Data, const TObjectTest& Test) {
  return Found(Search(false, [&](TpwLayer& L) {
    L.SetIndexed(Indexed());
    return L.FindFirstIndexIn(Area, Data, Test);
  }));
}

TpwObject* TLayerModule::FindObjectBackIn(const TRect& Area, void* Data, const TObjectTest& Test) {
  return Found(Search(true, [&](TpwLayer& L) {
    L.SetIndexed(Indexed());
    return L.FindLastIndexIn(Area, Data, Test);
  }));
}

// --- reordering, adding, removing -----------------------------------------------------------

Integer TLayerModule::MoveLayer(TpwLayer* Layer, bool ToEnd) {
  const Integer from = FLayers->IndexOf(Layer);
  if (from < 0) return -1;
  // The active layer is remembered by pointer so its number follows it. With 3 layers and layer 1
  // active, moving layer 1 to the end makes layer 3 active.
  TpwLayer* active = GetLayer(FActiveLayer);
  // The result is the new 0-based list position, not the 1-based layer number.
  const Integer to = ToEnd ? Count() - 1 : 0;
  FLayers->Move(from, to);
  SyncVisibleMenu();
  SyncActiveMenu();
  if (active != nullptr) SetActiveLayer(LayerNumber(active));
  // Only the moved layer's extent is repainted, and only when it holds objects.
  if (Layer->Count() > 0) {
    ChangedRect() = Layer->Extent();
    RefreshChanged();
  }
  return to;
}

Integer TLayerModule::BringToFront(TObject* Target, bool KeepZOrder) {
  // A layer target moves the whole layer, and an object moves within its own layer. Anything else,
  // or an object in no layer, gives -1.
  if (auto* layer = dynamic_cast<TpwLayer*>(Target)) return MoveLayer(layer, true);
  auto* obj = dynamic_cast<TpwObject*>(Target);
  if (obj == nullptr) return -1;
  TObjectPos pos;
  IndexOfObject(obj, pos);
  if (pos.Index < 0) return -1;
  const Integer index = GetLayer(pos.LayerNo)->MoveToEnd(obj, KeepZOrder);
  RefreshChanged();
  return index;
}

Integer TLayerModule::SendToBack(TObject* Target, bool KeepZOrder) {
  if (auto* layer = dynamic_cast<TpwLayer*>(Target)) return MoveLayer(layer, false);
  auto* obj = dynamic_cast<TpwObject*>(Target);
  if (obj == nullptr) return -1;
  TObjectPos pos;
  IndexOfObject(obj, pos);
  if (pos.Index < 0) return -1;
  const Integer index = GetLayer(pos.LayerNo)->MoveToStart(obj, KeepZOrder);
  RefreshChanged();
  return index;
}

// A creator that names a layer beyond the last gets default layers up to it. The active layer
// may name no layer after a load of a drawing with fewer layers; objects go to the last then.
Integer TLayerModule::AddObject(TpwObject* Obj, Integer LayerNo) {
  // LayerNo 0 or less means the active layer, and a first layer is made if there is none.
  if (LayerNo <= 0) {
    if (Count() == 0) AddLayer("", static_cast<Integer>(FCapacity));
    const Integer n = FActiveLayer >= 1 && FActiveLayer <= Count() ? FActiveLayer : Count();
    if (Journal() != nullptr) Journal()->Touch(Obj);
    return GetLayer(n)->Add(Obj);
  }
  while (Count() < LayerNo) AddLayer("", static_cast<Integer>(FCapacity));
  if (Journal() != nullptr) Journal()->Touch(Obj);
  return GetLayer(LayerNo)->Add(Obj);
}

void TLayerModule::RemoveObject(TpwObject* Obj) {
  // The journal is touched even when no layer holds Obj. The first layer that removes it ends the
  // loop.
  if (Journal() != nullptr) Journal()->Touch(Obj);
  for (Integer i = 0; i < Count(); ++i) {
    if (FLayers->Layer(i)->RemoveObject(Obj) >= 0) return;
  }
}

void TLayerModule::DeleteSelected() {
  TCapList* selected = SelectedList();
  if (selected == nullptr || selected->Count() == 0) return;
  // Objects follow their masters before the selection is deleted back to front. DeleteSelection
  // runs only if entries remain selected.
  NotifyObjects(1);
  selected->ForEachBack(nullptr, [](TpwObject* Obj, void*) { Obj->Delete(); });
  if (selected->Count() > 0) DeleteSelection();
  ForgetFoundObject();
  ReleaseDeletedMasters();
  const TBulkFree bulk(this);
  for (Integer i = 0; i < Count(); ++i) FLayers->Layer(i)->PurgeDeleted();
  RefreshChanged();
}

// --- files ----------------------------------------------------------------------------------

void TLayerModule::SaveToStream(TStream& Stream) {
  WriteCounters(Stream);
  FLayers->SaveLayers(Stream);
}

void TLayerModule::LoadFromStream(TStream& Stream) {
  GuardedLoad(Stream, [this](TStream& S) { ReadBody(S); });
}

// The new layers stand in for the old ones from the moment they are read, because the link
// pass finds masters through the module; the old ones come back whenever anything throws.
void TLayerModule::ReadBody(TStream& Stream) {
  // Whichever drawing is freed here, the old or the one that could not be read, goes whole.
  const TBulkFree bulk(this);
  TRect oldExtent;
  // The old extent covers only shown layers and is taken before the swap, so DocumentReplaced can
  // repaint it.
  GetExtent(oldExtent);
  TCounters counters = ReadCounters(Stream);
  auto newLayers = std::make_unique<TLayerList>();
  newLayers->LoadLayers(Stream, Owner(), this);
  // oldLayers lives until the function returns, because its layers' names are needed to remove
  // their menu items. It is freed while bulk is still alive.
  std::unique_ptr<TLayerList> oldLayers = std::exchange(FLayers, std::move(newLayers));
  try {
    Counters() = std::move(counters);
    std::vector<TpwLayer*> layers;
    for (Integer i = 0; i < Count(); ++i) layers.push_back(FLayers->Layer(i));
    LinkObjects(layers);
  } catch (...) {
    FLayers = std::move(oldLayers);
    throw;
  }
  // The menus now name the loaded layers.
  for (Integer i = 0; i < oldLayers->Count(); ++i) RemoveLayerItems(oldLayers->Layer(i));
  if (TMenuItem* menu = FMenuVisibleLay.Get()) SetMenuVisibleLay(menu);
  if (TMenuItem* menu = FMenuActiveLay.Get()) SetMenuActiveLay(menu);
  InvalidateExtents();
  // FActiveLayer is kept and may name no loaded layer; AddObject then uses the last layer.
  DocumentReplaced(oldExtent);
}
