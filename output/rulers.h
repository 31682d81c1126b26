#pragma once

// Rulers: objects that show a scale of world coordinates along the visible part of the drawing,
// with a tick at every grid step and a number at every n-th tick (fewer of both where they would
// crowd, when zoomed out). A ruler either hugs the top or left border of the visible area and
// stays there while the drawing scrolls, or lies on a world line the user may drag across. The
// ruler creator makes one or two of them when the form has loaded, for the document or as the
// drawing box's own box objects.

#include <string>

#include "objects/object_base.h"
#include "tools/creators.h"

enum TDirection : Byte { horizontal, vertical, both };
enum TScalePosition : Byte { spBorder, spZero };
enum TScaleNums : Byte { rMinUnit, rMeasure };

// What the creator says when the data module cannot take objects when the rulers are made.
inline constexpr const char* ScalesCreationOrderText =
    "TpwScales must be Created after the datamodule -> Change creation order!";

class TScaleGenerator : public TCustomGenerator {
public:
  TScaleGenerator();
};

class TpwScales;

class TScaleObj : public TpwObject {
  PW_OBJECT_CLASS(TScaleObj)

public:
  explicit TScaleObj(TpwCreator* ACreator) : TpwObject(ACreator) {}

  Integer GetX() override;
  Integer GetY() override;
  Integer GetHeight() override;
  Integer GetWidth() override;
  void Delete() override;
  void ReadWrite(TStream* Stream, Byte Mode) override;
  void MoveBy(const TPoint& D) override;
  void Changed() override;
  void DrawShape() override;
  void DrawObject() override;
  void Hide() override;
  void PrepareOutput(TOutputInfo& Info) override;

  // 0: a horizontal ruler, 1: a vertical one.
  Byte Orientation() const { return FOrientation; }
  void SetOrientation(Byte Value) { FOrientation = Value != 0 ? 1 : 0; }
  bool IsHorizontal() const { return FOrientation == 0; }
  // The largest label extent seen so far, across the ruler (world units).
  Integer LabelSize() const { return FLabelSize; }

  // Nil when the creator is gone or is no ruler creator.
  TpwScales* Scales() const;
  // The label of the world coordinate V as this ruler shows it, before the cut to ten characters.
  static std::string LabelText(Integer V, Integer Step, TScaleNums Ruler);

private:
  TScalePosition Position() const;
  // The flags that keep a ruler out of the document's extent along its length.
  Word NoExtentFlags() const;
  TCustomDrawBox* Box() const;
  Integer TickLength() const;
  // The extent along the ruler of the number at V, as DrawLabel would show it.
  Integer LabelExtent(Int64 V, Integer Step);
  // The world units along the ruler one number with its gap takes in the visible range.
  Int64 LabelRoom(Int64 GridStep, Integer VisibleStart, Integer VisibleEnd);
  void DrawHorizontalTicks();
  void DrawVerticalTicks();
  // Draws the label of V at local (X, Y) unless the text is empty, after measuring it.
  void DrawLabel(Integer V, Integer Step, Integer X, Integer Y);
  // Keeps the strip of a border ruler in place while the drawing scrolls across it.
  void FixStrip();

  Byte FOrientation = 0;
  Integer FLabelSize = 0;
};

class TpwScales : public TpwPoints {
public:
  explicit TpwScales(TComponent* AOwner);

  TDirection Direction() const { return FDirection; }
  void SetDirection(TDirection Value) { FDirection = Value; }
  TScalePosition Position() const { return FPosition; }
  void SetPosition(TScalePosition Value);
  TScaleNums Ruler() const { return FRuler; }
  void SetRuler(TScaleNums Value) { FRuler = Value; }
  bool Moveable() const { return FMoveable; }
  void SetMoveable(bool Value);
  Integer NumberEvery() const { return FNumberEvery; }
  void SetNumberEvery(Integer Value) { FNumberEvery = Value; }

  void Loaded() override;
  void CreateGenerator() override;
  void SetObjectData(TpwObject* Obj) override;
  TCapClass DefaultObjectClass() override;

private:
  void CreateRulers();
  // One ruler for the document; the data module must be able to take it now.
  void CreateDocumentRuler();

  TDirection FDirection = horizontal;
  TScalePosition FPosition = spBorder;
  TScaleNums FRuler = rMinUnit;
  bool FMoveable = false;
  Integer FNumberEvery = 2;
};
