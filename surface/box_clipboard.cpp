#include "surface/box_clipboard.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "document/data_mod.h"
#include "document/drawing_file.h"
#include "geometry/process_state.h"
#include "geometry/record_list.h"
#include "geometry/scale_setting.h"
#include "objects/line_object.h"
#include "objects/object_base.h"
#include "objects/object_records.h"
#include "platform/core/streams.h"
#include "platform/ui/window.h"
#include "surface/draw_box.h"

namespace {

// "PWCL", the format version of the records, the records, the end marker.
constexpr LongWord ClipMagic = 0x4C435750;
constexpr SmallInt EndMarker = -32767;
// More objects than a clipboard of this kind can sensibly hold is a damaged one.
constexpr Integer MaxPastedObjects = 1'000'000;

// Objects that belong to the view rather than to the drawing: the box's own objects, and
// objects that stretch along the visible area and so take no part in the drawing's extent
// (rulers kept in the document). A copy never takes them.
bool BelongsToView(TCustomDrawBox& Box, const TpwObject* Obj) {
  if (Obj == Box.BoxObject(0) || Obj == Box.BoxObject(1)) return true;
  return Obj->HasFlag(ofNoExtentX) || Obj->HasFlag(ofNoExtentY);
}

TpwObject* EndMasterOf(TpwObject* Obj) {
  auto* line = dynamic_cast<TLineObj*>(Obj);
  return line != nullptr && line->HasFlag(ofEndAttached) ? line->EndMaster() : nullptr;
}

// Whether Obj claims a master (or a line an end master) and names none: a damaged record.
bool LacksAMaster(TpwObject* Obj) {
  if (Obj->HasFlag(ofSlave | ofStartAttached) && Obj->Master() == nullptr) return true;
  auto* line = dynamic_cast<TLineObj*>(Obj);
  return line != nullptr && line->HasFlag(ofEndAttached) && line->EndMaster() == nullptr;
}

void AddMasters(TpwObject* Obj, std::vector<TpwObject*>& Work) {
  if (Obj->HasFlag(ofSlave) || Obj->HasFlag(ofStartAttached))
    if (TpwObject* master = Obj->Master(); master != nullptr && master != Obj) Work.push_back(master);
  if (TpwObject* end = EndMasterOf(Obj); end != nullptr && end != Obj) Work.push_back(end);
}

// The link pass flags a pasted object whose master did not come with it (a label copied without
// its node, a pipe without one of its ends); a damaged record may name no master at all. Such
// objects, and whatever hangs on them, never enter the document: a flagged object left there
// would be saved, and read back as a slave of whatever object then carries its master's number.
void DropUnlinked(TpwDataMod& Module, std::vector<TpwObject*>& Pasted) {
  std::unordered_set<TpwObject*> dropped;
  for (bool grown = true; grown;) {
    grown = false;
    for (TpwObject* obj : Pasted) {
      if (dropped.contains(obj)) continue;
      const bool unlinked = obj->HasFlag(ofDeleted) || LacksAMaster(obj) ||
                            (obj->HasFlag(ofSlave | ofStartAttached) && dropped.contains(obj->Master())) ||
                            dropped.contains(EndMasterOf(obj));
      if (unlinked) grown = dropped.insert(obj).second;
    }
  }
  if (dropped.empty()) return;
  for (TpwObject* obj : dropped) {
    Module.RemoveObject(obj);
    delete obj;
  }
  std::erase_if(Pasted, [&](TpwObject* Obj) { return dropped.contains(Obj); });
}

// Restores what a paste changed in the process-wide state, however it ends.
struct TPasteScope {
  TpwFileHeader Header = CurrentFileHeader;
  TRecordList* Map = PasteMap;
  ~TPasteScope() {
    delete PasteMap;
    PasteMap = Map;
    CurrentFileHeader = Header;
  }
};

}  // namespace

std::vector<TpwObject*> ObjectsToCopy(TCustomDrawBox& Box) {
  TpwDataMod* module = Box.DataModule();
  if (module == nullptr) return {};
  std::unordered_set<TpwObject*> taken;
  std::vector<TpwObject*> work;
  for (Integer i = 0; i < module->SelectedList()->Count(); ++i)
    if (TpwObject* obj = module->SelectedList()->Objects(i); !BelongsToView(Box, obj)) work.push_back(obj);
  std::vector<TpwObject*> all;
  module->SetModuleState(module->ModuleState() | msAllLayers);
  module->ForEachObject(nullptr, [&](TpwObject* Obj, void*) { all.push_back(Obj); });
  // Masters of whatever is taken, then slaves of whatever is taken, until nothing new comes.
  for (bool grown = true; grown;) {
    grown = false;
    while (!work.empty()) {
      TpwObject* obj = work.back();
      work.pop_back();
      if (BelongsToView(Box, obj) || !taken.insert(obj).second) continue;
      grown = true;
      AddMasters(obj, work);
    }
    for (TpwObject* obj : all)
      if (obj->HasFlag(ofSlave) && !taken.contains(obj) && taken.contains(obj->Master())) work.push_back(obj);
    grown = grown || !work.empty();
  }
  std::vector<TpwObject*> ordered;
  for (TpwObject* obj : all)
    if (taken.contains(obj) && !obj->HasFlag(ofDeleted)) ordered.push_back(obj);
  return ordered;
}

bool CopySelected(TCustomDrawBox& Box) {
  const std::vector<TpwObject*> objects = ObjectsToCopy(Box);
  if (objects.empty()) return false;
  ResetFileHeader();
  TMemoryStream stream;
  stream.WriteLongWord(ClipMagic);
  stream.WriteWord(static_cast<Word>(CurrentFileHeader.FileVersion));
  for (TpwObject* obj : objects) obj->ReadWrite(&stream, smCopy);
  stream.WriteWord(static_cast<Word>(EndMarker));
  // Records with numbers beyond 16 bits raised the version they need.
  stream.SetPosition(sizeof ClipMagic);
  stream.WriteWord(static_cast<Word>(CurrentFileHeader.FileVersion));
  SetClipboardData(Box.ClipboardFormat(), stream.Bytes());
  return true;
}

bool CutSelected(TCustomDrawBox& Box) {
  if (!CopySelected(Box)) return false;
  Box.DataModule()->DeleteSelected();
  return true;
}

bool CanPaste(TCustomDrawBox& Box) { return IsClipboardFormatAvailable(Box.ClipboardFormat()); }

namespace {
// The offset that takes the middle of the objects' bounds to At.
TPoint OffsetToMiddleAt(const std::vector<TpwObject*>& Objects, const TPoint& At) {
  Int64 left = MaxInt, top = MaxInt, right = -Int64{MaxInt}, bottom = -Int64{MaxInt};
  for (TpwObject* obj : Objects) {
    TRect r;
    obj->MarginBounds(r);
    left = std::min<Int64>({left, r.Left, r.Right});
    right = std::max<Int64>({right, r.Left, r.Right});
    top = std::min<Int64>({top, r.Top, r.Bottom});
    bottom = std::max<Int64>({bottom, r.Top, r.Bottom});
  }
  return {SaturatedInt(At.X - (left + right) / 2), SaturatedInt(At.Y - (top + bottom) / 2)};
}

std::vector<TpwObject*> Paste(TCustomDrawBox& Box, const TPoint* At) {
  TpwDataMod* module = Box.DataModule();
  if (module == nullptr || !CanPaste(Box)) return {};
  const std::vector<Byte> bytes = GetClipboardData(Box.ClipboardFormat());
  TScaleSetting* scale = Box.ScaleSetting();
  // Down and to the right on the screen, a little, unless the application says otherwise.
  const Integer step = scale->PixelsToWorld(10);
  tagSIZE offset{step * scale->SignX(), step * scale->SignY()};
  bool canPaste = true;
  if (Box.OnPaste) Box.OnPaste(&Box, offset, canPaste);
  if (!canPaste) return {};

  // The drawing before the paste is the one to go back to; everything is read before anything
  // enters the document, and a clipboard that cannot be read leaves the numbering as it was.
  if (module->UndoFunction().Contains(unPaste)) module->Backup(bmPaste);
  const auto counters = module->Counters();
  std::vector<std::unique_ptr<TpwObject>> read;
  {
    const TPasteScope scope;
    PasteMap = new TRecordList(sizeof(TPasteEntry));
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    stream.SetPosition(0);
    try {
      if (stream.ReadLongWord() != ClipMagic) return {};
      ResetFileHeader();
      CurrentFileHeader.FileVersion = static_cast<SmallInt>(stream.ReadWord());
      for (SmallInt toolID = static_cast<SmallInt>(stream.ReadWord()); toolID != EndMarker;
           toolID = static_cast<SmallInt>(stream.ReadWord())) {
        TCreatorHost* creator = FindCreatorHost(Box.Owner(), toolID);
        if (creator == nullptr || static_cast<Integer>(read.size()) >= MaxPastedObjects) {
          module->Counters() = counters;
          return {};
        }
        std::unique_ptr<TpwObject> obj(creator->NewObject());
        if (obj == nullptr) {
          module->Counters() = counters;
          return {};
        }
        obj->NewID();
        obj->ReadWrite(&stream, smPaste);
        read.push_back(std::move(obj));
      }
    } catch (const std::exception&) {
      module->Counters() = counters;
      return {};
    }
    std::vector<TpwObject*> pasted;
    {
      const TpwDataMod::TBulkInsert bulk(module);
      for (auto& obj : read) {
        TpwObject* o = obj.release();
        module->AddObject(o, o->Generator() != nullptr ? o->Generator()->Layer() : 0);
        pasted.push_back(o);
      }
    }
    for (TpwObject* obj : pasted)
      if (obj->HasFlag(ofLinkPending)) obj->ReadWrite(nullptr, smLinkPaste);
    read.clear();
    DropUnlinked(*module, pasted);
    // Nothing of the clipboard could stand in the drawing: it is as it was, numbering and
    // extent included (the objects taken out again had widened it).
    if (pasted.empty()) {
      module->Counters() = counters;
      module->InvalidateExtents();
      module->InvalidateIndexes();
      return {};
    }
    module->UnselectAll();
    const TPoint by = At != nullptr ? OffsetToMiddleAt(pasted, *At) : TPoint{offset.cx, offset.cy};
    // Masters move; what hangs on them follows.
    for (TpwObject* obj : pasted)
      if (!obj->HasFlag(ofSlave) && !obj->HasFlag(ofStartAttached)) obj->MoveBy(by);
    {
      const TDeferredOrder selection(*module->SelectedList());
      for (TpwObject* obj : pasted)
        if (!obj->HasFlag(ofSlave)) module->SelectObject(obj);
    }
    module->InvalidateExtents();
    module->InvalidateIndexes();
    module->RefreshChanged();
    if (Box.HandleAllocated()) Box.Invalidate();
    return pasted;
  }
}
}  // namespace

std::vector<TpwObject*> PasteObjects(TCustomDrawBox& Box) { return Paste(Box, nullptr); }
std::vector<TpwObject*> PasteObjectsAt(TCustomDrawBox& Box, const TPoint& At) { return Paste(Box, &At); }
