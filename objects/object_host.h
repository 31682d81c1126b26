#pragma once

// What an object needs from the floors above it, as interfaces of its own floor: the creator that
// made it (its look, its number series, the events an object fires), the drawing box it is shown
// in (cursor, extent, marks, shadows, repaints) and the document that holds it (selection,
// numbers, links, the changed area, the index). The creator, the box and the data module
// implement them; an object reaches the box through its creator and the document through the box,
// so that it keeps no more than its creator.

#include "objects/host_ref.h"
#include "objects/object_base.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/cursors.h"

class TComponent;
class TpwCreator;
class TCustomDrawBox;
class TpwDataMod;
class TScaleSetting;
class TShadows;
class TBoxHost;
class TDocumentHost;

// The creator side, implemented by TpwCreator.
class TCreatorHost : public THost {
public:
  // The creator's events that its objects fire themselves.
  TObjectEvent OnObjectShape;
  TObjectEvent OnObjectDraw;
  TObjectCheckEvent OnObjectCheckShape;
  TObjectRefPointEvent OnCalcRefPoint;
  // Set when OnCalcRefPoint reads nothing but the object and its masters: an object index may
  // then keep the bounds of the creator's slaves between notices, as it does without the event.
  bool RefPointFromMasters = false;
  TObjectShapeRgnEvent OnObjectShapeRgn;

  // The creator and the component it is.
  virtual TpwCreator* CreatorObject() = 0;
  virtual const TComponent* CreatorComponent() const = 0;
  // The look every object of the creator shares; nil while the creator has none.
  virtual TCustomGenerator* Generator() const = 0;
  virtual TNewID ToolID() = 0;
  // Selects the generator's pen, brush and font into the scale canvas for Obj.
  virtual void ApplyColors(TpwObject* Obj) = 0;
  // What the box shows over one of the creator's objects.
  virtual TCursor FoundCursor() const = 0;
  // The box the creator works on; nil while it has none.
  virtual TBoxHost* BoxHost() const = 0;
  // A new object of the creator's class, for readers of drawings and clipboards.
  virtual TpwObject* NewObject() = 0;
  // Whether drawing files name the creator even when the drawing holds none of its objects.
  virtual bool MapWhenUnused() const = 0;
  // Its box has painted.
  virtual void PaintFinished() = 0;
};

// The drawing box side, implemented by TCustomDrawBox: what objects and the document ask of the
// box they are shown in.
class TBoxHost : public THost {
public:
  virtual TCustomDrawBox* DrawBox() = 0;
  // The box's document; nil while it has none.
  virtual TDocumentHost* DocumentHost() const = 0;
  virtual TScaleSetting* ScaleSetting() const = 0;
  virtual TColor MarkColor() const = 0;
  virtual TShadows* Shadows() const = 0;
  virtual void ShowObjectCursor(TCursor Cursor) = 0;
  // Widens the scroll range so that R (world) can be reached.
  virtual void CheckExtent(const TRect& R) = 0;
  virtual void InvalidateWorldRect(const TRect& R) = 0;
  // Repaints the document's changed area.
  virtual void InvalidateChanged() = 0;
  // The document's extent may have changed: the scroll ranges are worked out again.
  virtual void ScrollRangeStale() = 0;
  // The object under the mouse is about to be freed.
  virtual void ForgetFoundObject() = 0;
  // Obj is being freed: the box forgets it as its found object and as a box object.
  virtual void ObjectGone(const TpwObject* Obj) = 0;
};

// The document side, implemented by TpwDataMod.
class TDocumentHost : public THost {
public:
  virtual TpwDataMod* DataModule() = 0;
  // The object a stored master reference names; nil when none.
  virtual TpwObject* FindLinkedObject(Word ToolID, LongWord Number) = 0;
  virtual void ObjectSelected(TpwObject* Obj) = 0;
  virtual void ObjectUnselected(TpwObject* Obj) = 0;
  // Marks Obj as the one marked object; nil clears the mark.
  virtual void ObjectMarked(TpwObject* Obj) = 0;
  // The next number of the counter a generator names.
  virtual LongWord NextObjectNumber(Word CounterIndex) = 0;
  // R (world) needs repainting.
  virtual void ObjectChangedArea(const TRect& R) = 0;
  // The bounds of Obj may have changed: whatever the document files by bounds looks again.
  virtual void ObjectBoundsChanged(TpwObject* Obj) = 0;
  // Obj is being freed: nothing the document keeps may name it any longer.
  virtual void ObjectGone(TpwObject* Obj) = 0;
};
