#pragma once

// Objects with one reference point: a shape or picture of the generator's size placed so that
// the generator's hotspot lies on the point, optionally rotated.

#include "objects/object_base.h"
#include "platform/ui/cursors.h"

class TPointList;

// The code of the rotation handle in ActiveHandle.
inline constexpr Byte RotationHandleCode = 9;
// The screen cursor shown over a rotation handle.
inline constexpr TCursor crRotate = 12;

class TPointObj : public TpwObject {
  PW_OBJECT_CLASS(TPointObj)

public:
  explicit TPointObj(TCreatorHost* ACreator) : TpwObject(ACreator) {}

  void SetMaster(TpwObject* AMaster) override;
  Integer GetLeft() override;
  Integer GetTop() override;
  void GetBounds(TRect& R) override;
  Integer GetHeight() override;
  Integer GetWidth() override;
  Byte Handles(const TPoint& P, Byte Mode) override;
  HRGN CreateRegion(TRgnMode Mode) override;
  void ReadWrite(TStream* Stream, Byte Mode) override;
  bool HitShape(const TRect& R) override;
  void MoveBy(const TPoint& D) override;
  void Rotate(const TPoint& Center, double Angle) override;
  void DrawShape() override;
  void Draw() override;
  void DrawObject() override;
  void DrawOutline() override;
  bool BoundsReported() const override;

  // Virtual operations of this class, in slot order.
  virtual void DrawLineShape();
  virtual bool HitLine(const TRect& R);
  virtual double GetAngle();
  virtual void SetAngle(double Value);

  bool IsRotated();
  Integer AngleTenthDegrees();
  SmallInt GetAngleRaw() const { return FAngle; }
  void SetAngleRaw(SmallInt Value) { FAngle = Value; }
  // The local position of the rotation handle.
  void RotationHandle(TPoint& P);
  // The rotated shape as a polygon in local coordinates; the number of points.
  Integer RotatedOutline(TPointList& Points);
  void DrawRotatedShape();
  void DrawPictureClipped();
  void DrawPictureFramed();
  void DrawMetafile(HDC DC);

protected:
  // Frames the local region of the shape with the pen colour.
  void DrawRegionFrame();
  // Turns a local point about the hotspot by the object's angle.
  TPoint RotateLocal(double X, double Y, double Cos, double Sin) const;
  // The cursor the box shows when nothing special is under the mouse.
  void ResetBoxCursor();
  // Lets a picture of W × H keep its orientation on flipped axes.
  void UnmirrorMapping(HDC DC, Integer W, Integer H);
  // Draws the generator's picture into the local rectangle (clipped or framed).
  void DrawPicture(bool Framed);

  SmallInt FAngle = 0;
};
