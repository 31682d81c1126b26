#pragma once

// Creators: mouse tools that make drawing objects. A creator owns the generator its objects share,
// decides their class, numbers them, lets the application fill them, adds them to the document
// and, with a slave creator, makes the slave object of each new object.

#include <memory>

#include "objects/object_base.h"
#include "objects/object_host.h"
#include "tools/mouse_tool.h"

// The events its objects fire themselves (OnObjectShape, OnObjectDraw, OnObjectCheckShape,
// OnCalcRefPoint, OnObjectShapeRgn) come with TCreatorHost, the side of the creator they see.
class TpwCreator : public TSaveTool, public TCreatorHost {
public:
  explicit TpwCreator(TComponent* AOwner);
  ~TpwCreator() override;

  bool CreateBoxObjects() const { return FCreateBoxObjects; }
  void SetCreateBoxObjects(bool Value) { FCreateBoxObjects = Value; }
  TCustomGenerator* Generator() const override { return FGenerator.get(); }
  // Whether drawing files name this creator in their component map even when the drawing holds
  // none of its objects (on by default). A creator an application adds to a published form
  // turns it off, so that drawings which do not use it keep the form's original map.
  bool MapWhenUnused() const override { return FMapWhenUnused; }
  void SetMapWhenUnused(bool Value) { FMapWhenUnused = Value; }

  TObjectClassEvent OnObjectSetClass;
  TObjectEvent OnObjectSetColors;
  TObjectEvent OnObjectSetData;
  TChangeIDEvent ChangeID;

  // Virtual operations of this class, in slot order.
  virtual void CreateGenerator();
  void PaintFinished() override;
  virtual void SetObjectData(TpwObject* Obj);
  virtual void DefaultObjectData(TpwObject* Obj);
  virtual TCapClass DefaultObjectClass();
  virtual TpwObject* CreateObjectAt(const TPoint& P);
  virtual void SelectObjectFont(TpwObject* Obj);

  TNewID ToolID() override;
  // Nil when an OnObjectSetClass handler answered no class.
  TCapClass ObjectClass();
  // Nil when ObjectClass is nil: the application's configuration names no class to make.
  TpwObject* NewObject() override;
  void ApplyColors(TpwObject* Obj) override;
  TpwObject* CreateSlave(TpwObject* AMaster);

  void Loaded() override;
  void Activate(TObject* Sender) override;
  void MouseDown(TShiftState Shift, const TPoint& P) override;

  // What its objects ask of the creator besides the above.
  TpwCreator* CreatorObject() override { return this; }
  const TComponent* CreatorComponent() const override { return this; }
  TCursor FoundCursor() const override { return Cursor(); }
  TBoxHost* BoxHost() const override { return DrawFormHost(); }

protected:
  void SetGenerator(std::unique_ptr<TCustomGenerator> Value) { FGenerator = std::move(Value); }

private:
  bool FCreateBoxObjects = false;
  bool FMapWhenUnused = true;
  std::unique_ptr<TCustomGenerator> FGenerator;
};

class TCustomPoints : public TpwCreator {
public:
  explicit TCustomPoints(TComponent* AOwner);

  // Nil once the slave creator is freed.
  TpwCreator* SlaveObject() const { return FSlaveObject.Get(); }
  void SetSlaveObject(TpwCreator* Value) { FSlaveObject = Value; }
  TPtGenerator* PtGenerator() const { return dynamic_cast<TPtGenerator*>(Generator()); }

  void CreateGenerator() override;
  TCapClass DefaultObjectClass() override;
  TpwObject* CreateObjectAt(const TPoint& P) override;
  void InsertObject(TpwObject* Obj);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TGuarded<TpwCreator> FSlaveObject;
};

class TpwPoints : public TCustomPoints {
public:
  explicit TpwPoints(TComponent* AOwner) : TCustomPoints(AOwner) {}
};

// What a creator shows when its configuration names no class it can make.
inline constexpr const char* WrongClassText = "wrong class definition";
// Shows WrongClassText in an error message with an OK button.
void ShowWrongClass();
