#pragma once

// The document of a drawing box: it owns the objects (through layers), the selection, the object
// numbers, the area that waits for repainting, the undo backup and the file operations. The
// storage of objects is left to the descendants.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/object_list.h"
#include "objects/object_base.h"
#include "objects/object_host.h"
#include "document/environment.h"

struct TObjectPos {
  Integer Index = 0;
  Integer LayerNo = 0;
};

enum class TUndoOptions { unMove, unCreate, unDelete, unUndo, unPaste };
using TUndo = TSet<TUndoOptions, 1>;
inline constexpr TUndoOptions unMove = TUndoOptions::unMove;
inline constexpr TUndoOptions unCreate = TUndoOptions::unCreate;
inline constexpr TUndoOptions unDelete = TUndoOptions::unDelete;
inline constexpr TUndoOptions unUndo = TUndoOptions::unUndo;
inline constexpr TUndoOptions unPaste = TUndoOptions::unPaste;

// 4 is taken by a paste (the drawing box's clipboard) when unPaste is set.
enum TBackupMode : Byte { bmMove = 1, bmCreate = 2, bmDelete = 3, bmPaste = 4 };

// Bits of TpwDataMod::ModuleState.
inline constexpr Byte msAllLayers = 1;
// Set while SaveToFile writes the body: the layers leave out objects that are flagged deleted
// but not yet freed. Backups, taken while a deletion is under way, keep them.
inline constexpr Byte msSavingFile = 2;
// Set while LoadFromFile reads the body: a file holds no object flagged deleted (saving leaves
// them out), so a damaged one that does is read without them, as saving and reading it again
// would leave it.
inline constexpr Byte msLoadingFile = 4;

struct TpwFileHeader;
class TChangeJournal;

// The object event of the tools, declared again so that the document needs no tool header.
using TBackupEvent = std::function<void(TObject* Sender, TBackupMode BackupMode)>;
using TLayerClassEvent = std::function<void(TLayerClass& NewLayerClass)>;
using TFileVersionEvent = std::function<void(const TpwFileHeader& FileHeader, bool& Abort)>;
using TFileStreamEvent = std::function<void(TStream& Stream, bool Loading)>;
using TCounters = std::vector<LongWord>;

class TpwDataMod : public TEnvironment, public TDocumentHost {
public:
  explicit TpwDataMod(TComponent* AOwner);
  ~TpwDataMod() override;

  void Assign(const TPersistent* Source) override;

  // Virtual operations, in slot order.
  virtual Integer GetMaxX();
  virtual Integer GetMinX();
  virtual Integer GetMaxY();
  virtual Integer GetMinY();
  virtual void GetExtent(TRect& R);
  virtual Integer GetObjectCount();
  virtual void Clear();
  virtual void NotifyObjects(Byte Code);
  virtual TpwObject* GetObject(Integer Index, Integer LayerNo);
  virtual void IndexOfObject(TpwObject* Obj, TObjectPos& Pos);
  virtual void ForEachObject(void* Data, const TObjectProc& Proc);
  virtual void ForEachObjectBack(void* Data, const TObjectProc& Proc);
  virtual TpwObject* FindObject(void* Data, const TObjectTest& Test);
  virtual TpwObject* FindObjectBack(void* Data, const TObjectTest& Test);
  virtual void FindObjectPos(void* Data, TObjectPos& Pos, const TObjectTest& Test);
  virtual void FindObjectPosBack(void* Data, TObjectPos& Pos, const TObjectTest& Test);
  virtual void InvalidateExtents();
  virtual Integer BringToFront(TObject* Target, bool KeepZOrder);
  virtual Integer SendToBack(TObject* Target, bool KeepZOrder);
  virtual Integer AddObject(TpwObject* Obj, Integer LayerNo);
  virtual void RemoveObject(TpwObject* Obj);
  virtual void DeleteSelected();
  virtual bool IsEmpty();
  virtual void SaveToStream(TStream& Stream);
  virtual void LoadFromStream(TStream& Stream);
  // FindObject, FindObjectBack and ForEachObject for tests and walks that care only for objects
  // whose margin bounds meet Area (such as HitRect and the paint of an update region): Test
  // must fail for every other object, and Proc may or may not see it. Results, order of
  // visiting and the use of SearchStartPos are those of the full operations; the descendants
  // answer them through their layers' object index.
  virtual TpwObject* FindObjectIn(const TRect& Area, void* Data, const TObjectTest& Test);
  virtual TpwObject* FindObjectBackIn(const TRect& Area, void* Data, const TObjectTest& Test);
  virtual void ForEachObjectIn(const TRect& Area, void* Data, const TObjectProc& Proc);
  // Tells the object indexes that an input of every object's bounds changed.
  virtual void InvalidateIndexes();
  // Every object measures itself anew at a new scale; a journal does not count that as a change.
  void ObjectsScaleChanged();
  // Tells the object indexes that Obj moved or changed its shape, and with it every object that
  // follows it (slaves and attached lines, and theirs in turn, in any layer).
  void ObjectBoundsChanged(TpwObject* Obj) override;
  // The layers as a journal of changes walks them: their number and each by its place (from 0).
  virtual Integer LayerCount();
  virtual TpwLayer* LayerAt(Integer Index);
  // Whether the area operations use the object indexes (on by default).
  bool Indexed() const { return FIndexed; }
  void SetIndexed(bool Value) { FIndexed = Value; }

  // Selection and marking.
  void SelectObject(TpwObject* Obj);
  void UnselectObject(TpwObject* Obj);
  void MarkObject(TpwObject* Obj);
  void UnselectAll() { UnselectObject(nullptr); }
  void DeleteSelection();

  TpwObject* FindObjectByID(Integer ID);
  // The object of the creator with ToolID whose number is Number, whatever its width.
  TpwObject* FindObjectByKey(Word ToolID, LongWord Number);

  // What its objects ask of the document.
  TpwDataMod* DataModule() override;
  TpwObject* FindLinkedObject(Word ToolID, LongWord Number) override;
  void ObjectSelected(TpwObject* Obj) override;
  void ObjectUnselected(TpwObject* Obj) override;
  void ObjectMarked(TpwObject* Obj) override;
  LongWord NextObjectNumber(Word CounterIndex) override;
  void ObjectChangedArea(const TRect& R) override;
  // What an object says as it is freed (from its destructor): it leaves the selection and the
  // drawing box, and whatever hangs on it lets go where it stands.
  void ObjectGone(TpwObject* Obj) override;

  // Objects about to be freed together: each object that stays and hangs on one of them lets
  // go where it stands (a slave becomes free, a line end unattached), in one walk over the
  // document, hidden layers included.
  void ReleaseLinksTo(const std::unordered_set<const TpwObject*>& Going);
  // While one lives, the objects that go cost no walk of their own: whoever opened it has let
  // their dependents go already, or frees the whole drawing. Scopes nest; Module may be nil.
  class TBulkFree {
  public:
    explicit TBulkFree(TpwDataMod* Module);
    ~TBulkFree();
    TBulkFree(const TBulkFree&) = delete;
    TBulkFree& operator=(const TBulkFree&) = delete;

  private:
    TpwDataMod* FModule;
  };
  bool FreeingInBulk() const { return FBulkFrees > 0; }
  // Adding many objects at once (an import, a paste): while one lives, each layer puts the
  // objects added to it in z-order once, when the last scope ends, instead of shifting its list
  // at each insertion (TCapList::DeferOrder). Scopes nest; Module may be nil.
  class TBulkInsert {
  public:
    explicit TBulkInsert(TpwDataMod* Module);
    ~TBulkInsert();
    TBulkInsert(const TBulkInsert&) = delete;
    TBulkInsert& operator=(const TBulkInsert&) = delete;

  private:
    TpwDataMod* FModule;
  };

  // Files: header, component map section, body and the application's own data.
  void SaveToFile(const std::string& FileName);
  // True when the file's drawing replaced the document; false when the file was not opened,
  // the version check stopped the load or the body could not be read (the document stays).
  bool LoadFromFile(const std::string& FileName);
  // Writes a map file for the drawing in Stream; MapFileName receives its name when every
  // creator name could be resolved, else the empty string.
  void CreateMapFile(TStream& Stream, std::string& MapFileName);
  bool CheckFileVersion();
  void DoFileStream(TStream& Stream, bool Loading);

  // The undo backup.
  void StartBackup(TBackupMode Mode);
  void Backup(TBackupMode Mode);
  void AppendChangedRect();
  LongWord NextNumber(Word CounterIndex);
  void RefreshChanged();
  void ResetChangedRect() { FChangedRect = EmptyBounds; }
  bool ChangedBeyondExtent();
  bool ExtentEquals(const TRect& R);
  TLayerClass LayerClass();

  // The journal of what changes object by object, for an application that undoes its steps
  // itself; off (nil) unless the application turns it on.
  TChangeJournal* Journal() const { return FJournal.get(); }
  void SetJournaling(bool Value);

  TCapList* SelectedList() const { return FSelectedList.get(); }
  TObjectPos& SearchStartPos() { return FSearchStartPos; }
  TCounters& Counters() { return FCounters; }
  TRect& ChangedRect() { return FChangedRect; }
  // Widens the changed area by R.
  void AddChangedRect(const TRect& R);
  Byte ModuleState() const { return FModuleState; }
  void SetModuleState(Byte Value) { FModuleState = Value; }
  TUndo UndoFunction() const { return FUndoFunction; }
  void SetUndoFunction(TUndo Value);
  Byte LastBackupMode() const { return FLastBackupMode; }
  TMemoryStream* BackupStream() const { return FBackupStream.get(); }

  TBackupEvent OnBackup;
  TNotifyEvent OnDeleteObjects;
  TObjectEvent OnSelectObject;
  TObjectEvent OnUnselectObject;
  TObjectEvent OnMarkObject;
  TLayerClassEvent OnLayerSetClass;
  TFileVersionEvent OnCheckFileVersion;
  TFileStreamEvent OnFileStream;

protected:
  // Tells the index of every layer that Obj's bounds changed; appends to Followers the objects
  // of the layers that follow Obj.
  virtual void LayersBoundsChanged(TpwObject* Obj, std::vector<TpwObject*>& Followers);
  // Defers (or ends deferring) the z-order of every layer's insertions.
  virtual void DeferLayerOrder(bool Defer);
  // The drawing box's found object := nil, when there is a box.
  void ForgetFoundObject();
  // Before flagged objects are freed: slaves of a flagged master are flagged too, and line ends
  // attached to one let go where they stand, so that nothing that stays keeps a freed master.
  void ReleaseDeletedMasters();

  // One attempt at reading a document body from the stream's position into new storage. On
  // success it has installed the new storage, linked it and replaced the document; when it
  // throws, the old storage must be back in place (Counters are restored by the caller).
  using TBodyReader = std::function<void(TStream& Stream)>;
  // The load shared by the data modules: keeps the old drawing when the body cannot be read and
  // retries through a tool-ID map.
  void GuardedLoad(TStream& Stream, const TBodyReader& ReadBody);
  // The counters of a body (a count first from format 0x3040, six before) and of a new one.
  TCounters ReadCounters(TStream& Stream);
  void WriteCounters(TStream& Stream);
  // Resolves the pending master references of a freshly read layer.
  void LinkObjects(TpwLayer& Layer);
  // Resolves the pending master references of all the layers of a freshly read body: the
  // objects are looked up by key in one table for all of them.
  void LinkObjects(const std::vector<TpwLayer*>& Layers);
  // Repaints the old and the new drawing and drops the selection after a successful load.
  void DocumentReplaced(const TRect& OldExtent);

  std::unique_ptr<TMemoryStream> FBackupStream;
  Byte FLastBackupMode = 0;

private:
  std::unique_ptr<TCapList> FSelectedList;
  // While a link pass runs, the objects by (tool ID, number), so that each link is one lookup.
  bool FLinking = false;
  std::unique_ptr<std::unordered_map<std::uint64_t, TpwObject*>> FLinkIndex;
  static std::uint64_t LinkIndexKey(Word ToolID, LongWord Number);
  // Whether the link index holds only the objects a journal handed in: the others are added at
  // the first key it does not know.
  bool FLinkIndexPartial = false;
  std::unique_ptr<TChangeJournal> FJournal;
  friend class TChangeJournal;
  TObjectPos FSearchStartPos;
  TUndo FUndoFunction;
  TCounters FCounters;
  TRect FChangedRect = EmptyBounds;
  Byte FModuleState = 0;
  bool FIndexed = true;
  // The objects whose notice went round all layers since the indexes last changed (Epoch).
  std::unordered_set<const TpwObject*> FTold;
  std::uint64_t FToldEpoch = 0;
  // Empties FTold. Clearing a set costs all its buckets, however few entries it holds: a set that
  // a long chain made large is let go instead, and an empty one is left alone.
  void ForgetTold();
  // Whether the last guarded load replaced the document.
  bool FBodyRead = true;
  Integer FBulkFrees = 0;
};
