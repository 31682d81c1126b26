#pragma once

// The base of every drawing object. An object is small: its creator, a position (or an offset
// from its master), a number and a word of flags. Its whole look comes from the creator's
// generator. Objects draw in world units on the canvas of the current scale setting, after moving
// the window origin to their own top-left corner.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "geometry/process_state.h"
#include "geometry/shared_types.h"
#include "objects/generators.h"
#include "objects/host_ref.h"
#include "platform/graphics/gdi.h"

class TpwObject;
class TpwCreator;
class TpwDataMod;
class TCustomDrawBox;
// What an object asks of its creator, its box and its document (objects/object_host.h).
class TCreatorHost;
class TBoxHost;
class TDocumentHost;

// A class reference: what a creator constructs.
struct TObjectClassInfo {
  const char* ClassName;
  const TObjectClassInfo* Parent;
  TpwObject* (*Construct)(TCreatorHost* Creator);
  bool InheritsFrom(const TObjectClassInfo* Other) const;
};
using TCapClass = const TObjectClassInfo*;

// Declares the class reference of an object class; PW_OBJECT_CLASS_IMPL defines it.
#define PW_OBJECT_CLASS(Class)                                  \
 public:                                                        \
  static TCapClass StaticClass();                               \
  TCapClass ClassType() const override { return StaticClass(); }

#define PW_OBJECT_CLASS_IMPL(Class, ParentClass)                                            \
  TCapClass Class::StaticClass() {                                                          \
    static const TObjectClassInfo info{#Class, ParentClass::StaticClass(),                  \
                                       [](TCreatorHost* c) { return ConstructObject<Class>(c); }}; \
    return &info;                                                                           \
  }

// Makes an object of Class for a creator. The classes of this floor take the creator as the host
// they see; a class of a higher floor may take it as the TpwCreator it is, which the host hands
// out (the host interface is complete wherever such a class is defined).
template <class Class, class Host>
TpwObject* ConstructObject(Host* Creator) {
  if constexpr (std::is_constructible_v<Class, Host*>) return new Class(Creator);
  else return new Class(Creator != nullptr ? Creator->CreatorObject() : nullptr);
}

// Flag bits of TpwObject::Flags.
inline constexpr Word ofVisible = 0x0001;
inline constexpr Word ofMarked = 0x0002;
inline constexpr Word ofDeleted = 0x0004;
inline constexpr Word ofMovesWithMaster = 0x0008;
inline constexpr Word ofSlave = 0x0010;
inline constexpr Word ofStartAttached = 0x0020;
inline constexpr Word ofEndAttached = 0x0040;
inline constexpr Word ofLinkPending = 0x0080;
inline constexpr Word ofNoExtentX = 0x0100;
inline constexpr Word ofNoExtentY = 0x0200;
inline constexpr Word ofSelected = 0x0400;
inline constexpr Word ofHandles = 0x0800;
inline constexpr Word ofRelayout = 0x1000;
// Hidden by the select tool for the length of a drag: at rest the object is shown.
inline constexpr Word ofMoveHidden = 0x2000;
// Some object took this one as its master or line end at some time: only the end of such an
// object sends the document looking for links to let go of.
inline constexpr Word ofLinkTarget = 0x4000;
// In a record: its number and the numbers of its links take 32 bits. Set on the object by the
// last record it read, for the parts of the record that derived classes read after the base.
inline constexpr Word ofWideNumbers = 0x8000;
// What a drag puts on the objects it carries. A body taken in the middle of a drag (an undo
// step, a copy, a save) holds them as they rest, so that nothing read back stays hidden or
// refuses to move.
inline constexpr Word ofDragState = ofMovesWithMaster | ofMoveHidden;
// Bits that never reach a stream.
inline constexpr Word ofTransient =
    ofMarked | ofDeleted | ofSelected | ofHandles | ofDragState | ofLinkTarget | ofWideNumbers;

// A master reference as a record stores it: the master's tool ID and number.
struct TLinkKey {
  Word ToolID = 0;
  LongWord Number = 0;
  bool Empty() const { return ToolID == 0 && Number == 0; }
  bool Wide() const { return Number > 0xFFFF; }
};

enum TRgnMode : Byte { rmDevice = 0, rmLocal = 1 };

struct TOutputInfo {
  Integer Code = 0;  // 200: screen paint, 300: printing
  Integer Reserved1 = 0;
  Integer Reserved2 = 0;
  Integer Reserved3 = 0;
};

// While a scope lives, each slave's position is worked out once and remembered, so a walk over
// a chain of slaves costs one reference point per level rather than a walk up the chain per
// object. Any change of a position, an offset or a master link forgets what was remembered.
// Walks over object lists open one; scopes nest.
class TPositionScope {
public:
  TPositionScope();
  ~TPositionScope();
  TPositionScope(const TPositionScope&) = delete;
  TPositionScope& operator=(const TPositionScope&) = delete;
};

class TpwObject : public TObject {
public:
  static TCapClass StaticClass();
  virtual TCapClass ClassType() const { return StaticClass(); }
  bool InheritsFrom(TCapClass Class) const { return ClassType()->InheritsFrom(Class); }

  // A creator passes itself; its objects reach everything above them through it.
  explicit TpwObject(TCreatorHost* ACreator);
  ~TpwObject() override;

  // Virtual operations, in slot order.
  virtual void SetMaster(TpwObject* AMaster);
  virtual double GetMeasureX();
  virtual double GetMeasureY();
  virtual std::string GetText();
  virtual void SetText(const std::string& Value);
  virtual TFont* GetFont();
  virtual void Spare6();
  virtual Integer GetDesignFontHeight();
  virtual void Spare8();
  virtual TPicture* GetPicture();
  virtual Integer GetX();
  virtual Integer GetY();
  virtual Integer GetRight();
  virtual Integer GetLeft();
  virtual Integer GetBottom();
  virtual Integer GetTop();
  virtual void GetBounds(TRect& R);
  virtual Integer GetHeight();
  virtual Integer GetWidth();
  virtual void SetBreakWidth(Integer Value);
  virtual Byte Handles(const TPoint& P, Byte Mode);
  virtual void AssignPosition(TpwObject* Source);
  virtual HRGN CreateRegion(TRgnMode Mode);
  // (the constructor holds the next slot)
  virtual bool FollowMaster(Byte Mode);
  virtual void Delete();
  // The object's record; the link modes pass no stream.
  virtual void ReadWrite(TStream* Stream, Byte Mode);
  virtual bool HitRect(const TRect& R);
  virtual bool HitShape(const TRect& R);
  virtual void BeginMove();
  virtual void MoveBy(const TPoint& D);
  virtual void EndMove();
  virtual void Rotate(const TPoint& Center, double Angle);
  virtual void Changed();
  virtual void ScaleChanged();
  virtual void DrawShape();
  virtual void Draw();
  virtual void DrawObject();
  virtual void Paint();
  virtual void Hide();
  virtual void DrawMarkShape();
  virtual void DrawMark();
  virtual void SelectWith(Byte Mode);
  virtual void Select(Byte Mode);
  virtual void ShowMark();
  virtual void DrawOutline();
  virtual void EraseOutline();
  virtual void PrepareOutput(TOutputInfo& Info);
  // Whether the object's number or a number it links to needs more than 16 bits in a record.
  virtual bool HasWideNumbers();
  // Whether every change of the bounds that does not come from a master is told through
  // BoundsChanged, so that an object index may keep the bounds between notices. Each class answers
  // for itself only: a derived class that has not said so is measured on every question.
  virtual bool BoundsReported() const;
  // Whether the bounds are measured anew at another scale (texts sized in pixels); an index
  // does not trust them while a change of scale waits to be measured.
  virtual bool BoundsFollowScale() const;

  // Plain state.
  // Nil once the creator is gone: objects may outlive it.
  TpwCreator* Creator() const;
  TCreatorHost* CreatorHost() const;
  TCustomGenerator* Generator() const;
  LongWord ID() const { return FID; }
  void SetID(LongWord Value) { FID = Value; }
  Word Flags() const { return FFlags; }
  void SetFlags(Word Value) {
    if (((FFlags ^ Value) & ofSlave) != 0) PositionsChanged();
    FFlags = Value;
  }
  bool HasFlag(Word Bits) const { return (FFlags & Bits) != 0; }
  void IncludeFlags(Word Bits) { SetFlags(FFlags | Bits); }
  void ExcludeFlags(Word Bits) { SetFlags(FFlags & static_cast<Word>(~Bits)); }
  // The stored position of a free object, and the master link of a slave or attached one.
  Integer X() const { return FX; }
  Integer Y() const { return FY; }
  TpwObject* Master() const { return FMaster; }
  SmallInt MasterDX() const { return FMasterDX; }
  SmallInt MasterDY() const { return FMasterDY; }
  void SetMasterLink(TpwObject* AMaster, Integer DX, Integer DY);

  Word GetToolID() const;
  TpwDataMod* GetDataModule() const;
  TCustomDrawBox* GetDrawBox() const;
  // The box and the document as the object sees them; nil while the object has none.
  TBoxHost* BoxHost() const;
  TDocumentHost* DocumentHost() const;
  // The master of a slave or attached object, else the object itself.
  TpwObject* GetMaster();
  bool IsShown() const;
  void SetVisible(bool Value);
  bool IsSelected() const { return HasFlag(ofSelected); }
  bool HasHandles() const { return HasFlag(ofHandles); }
  void ClearMark();
  void ShowHandles(bool Value);
  void SetX(Integer V);
  void SetY(Integer V);
  void SetMeasureX(double D);
  void SetMeasureY(double D);
  void SetPosition(const TPoint& P);
  void GetPosition(TPoint& P);
  void GetHotspot(TPoint& P) const;
  Integer CornerDivisor() const;
  void MarginBounds(TRect& R);
  bool Intersects(const TRect& R, Byte Mode);
  // The local rectangle, oriented as the axes of the current scale setting.
  TRect LocalCorners();
  LongWord NewID();
  // Tells the document that the object's bounds may have changed, so that its object index
  // measures them again. Every change of position, master, shape or marks calls it.
  void BoundsChanged();
  void DrawShadow();
  void InvalidateBounds();

  // Stream helpers for the records of derived classes.
  static void StreamBuffer(TStream& Stream, void* Buf, Byte Mode, Integer Count);
  // A string that may be absent: Int32 length, then the characters and a terminating zero.
  static void StreamString(TStream& Stream, std::optional<std::string>& S, Byte Mode);
  // An owned child object inside this record; readers drop the child's tool ID first.
  static void StreamChild(TStream& Stream, TpwObject* Child, Byte Mode);
  // A master reference: (tool ID, number), or zero bytes for none; the number takes 32 bits in
  // a record flagged ofWideNumbers. Reading keeps the key in KeyX and KeyY, the coordinates an
  // attached end does not use, and sets ofLinkPending; the link modes resolve it into Link.
  void StreamLink(TStream* Stream, TpwObject*& Link, Integer& KeyX, Integer& KeyY, Byte Mode);
  // Turns the key in KeyX and KeyY into Link (modes smLink and smLinkPaste); the key is cleared
  // once its master is found and kept otherwise, so that a save writes the reference unchanged.
  void ResolveLink(TpwObject*& Link, Integer& KeyX, Integer& KeyY, Byte Mode);
  // The stored master reference while no master was found for it.
  TLinkKey PendingLink() const;
  // A number no other object of this run was given before (until 2^32 objects have been made):
  // whoever keeps an object across user actions keeps this beside its address, and on finding
  // a live object at that address again knows whether it is still the same one.
  LongWord Serial() const { return FSerial; }

protected:
  // The canvas every object draws on: that of the current scale setting.
  static TCanvas* ScaleCanvas();
  // Window origin of the scale canvas at the object's top-left corner.
  void MoveOriginToSelf();
  // The reference point a slave's offset is measured from.
  TPoint SlaveReference(bool AskCreator);
  // The position of a slave, worked out down its chain of masters without recursion.
  TPoint SlavePosition();
  // Forgets every remembered slave position; called by whatever moves or relinks an object.
  static void PositionsChanged();
  // The key held in a pair of coordinates, and storing one there.
  static TLinkKey KeyIn(Integer KeyX, Integer KeyY);
  static void StoreKey(Integer& KeyX, Integer& KeyY, const TLinkKey& Key);
  // Whether FX and FY hold the key of the master reference: a linked object whose master is
  // not (or not yet) found.
  bool HoldsMasterKey() const { return HasFlag(ofSlave | ofStartAttached) && FMaster == nullptr; }
  // Sets the master fields directly (offsets keep their low 16 bits).
  void StoreMasterOffset(Integer DX, Integer DY);
  // Every link to Target is made through here or marks it the same way (ofLinkTarget).
  static void NoteLinkTarget(TpwObject* Target);

  THostRef<TCreatorHost> FCreator;
  Integer FX = 0;
  Integer FY = 0;
  TpwObject* FMaster = nullptr;
  SmallInt FMasterDX = 0;
  SmallInt FMasterDY = 0;
  Word FFlags = 0;
  // While no master is found for a linked object, FX and FY hold the key of its master reference
  // (see StreamLink): a linked object has no position of its own, so its number can take the
  // room of a separate key.
  LongWord FID = 0;

private:
  // The object index of the layer that holds the object files it here: the tag of that index,
  // and where its entries are (the first grid cell plus one in the low 24 bits, 0 for none, and
  // how many more columns and rows they span in the two top nibbles; all ones: tested on every
  // question). Only the index reads or writes them; with them an object still takes the
  // allocation it took without.
  friend class TObjectIndex;

  const LongWord FSerial;  // in the padding before FPositionStamp: objects grow no larger
  std::uint64_t FPositionStamp = 0;  // when FPosition was worked out, within a TPositionScope
  TPoint FPosition;
  std::uint32_t FIndexCell = 0;
  std::uint16_t FIndexTag = 0;
};

using TObjectEvent = std::function<void(TpwObject* CurrentObject)>;
using TObjectClassEvent = std::function<void(TCapClass& NewObjectClass)>;
using TObjectShapeRgnEvent = std::function<void(TpwObject* CurrentObject, TRgnMode Mode, HRGN& Rgn)>;
using TObjectCheckEvent = std::function<void(TpwObject* CurrentObject, TRect PosRect, bool& Found)>;
using TObjectRefPointEvent = std::function<void(TpwObject* CurrentObject, TPoint& RefPoint)>;
using TNewID = Word;
using TChangeIDEvent = std::function<void(TObject* Sender, TNewID& NewID)>;
