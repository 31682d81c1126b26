#pragma once

// Objects with two points: a start and an end, each free or attached to a master object. With
// the line shape they are straight lines (pipes between nodes); with any other shape they are the
// box the two points span. An attached end sits exactly on its master's reference point and
// follows it wherever the master goes; the line itself never writes an attached end.

#include "objects/point_object.h"

// Handle codes of line objects in ActiveHandle.
inline constexpr Byte hdStartX = 1;
inline constexpr Byte hdEndX = 2;
inline constexpr Byte hdStartY = 3;
inline constexpr Byte hdEndY = 4;
inline constexpr Byte hdStart = 5;
inline constexpr Byte hdEnd = 6;
inline constexpr Byte hdStartXEndY = 7;
inline constexpr Byte hdEndXStartY = 8;

class TLineObj : public TPointObj {
  PW_OBJECT_CLASS(TLineObj)

public:
  explicit TLineObj(TCreatorHost* ACreator) : TPointObj(ACreator) {}

  void SetMaster(TpwObject* AMaster) override;
  double GetMeasureX() override;
  double GetMeasureY() override;
  Integer GetX() override;
  Integer GetY() override;
  Integer GetRight() override;
  Integer GetLeft() override;
  Integer GetBottom() override;
  Integer GetTop() override;
  void GetBounds(TRect& R) override;
  Integer GetHeight() override;
  Integer GetWidth() override;
  Byte Handles(const TPoint& P, Byte Mode) override;
  void AssignPosition(TpwObject* Source) override;
  bool FollowMaster(Byte Mode) override;
  void ReadWrite(TStream* Stream, Byte Mode) override;
  void MoveBy(const TPoint& D) override;
  void Rotate(const TPoint& Center, double Angle) override;
  void SelectWith(Byte Mode) override;
  void DrawLineShape() override;
  bool HitLine(const TRect& R) override;
  double GetAngle() override;

  // Virtual operations of this class, in slot order.
  virtual Integer GetX2();
  virtual Integer GetY2();
  virtual void SetEndMaster(TpwObject* AMaster);

  // The end follows P while a creator drags it; circles and squares stay square.
  void SetEndPoint(const TPoint& P);
  // The end master when the end is attached, else the line itself.
  TpwObject* GetEndMaster();
  // The stored end of a free end, and the master link of an attached one.
  Integer X2() const { return FX2; }
  Integer Y2() const { return FY2; }
  TpwObject* EndMaster() const { return FEndMaster; }
  SmallInt EndDX() const { return FEndDX; }
  SmallInt EndDY() const { return FEndDY; }
  // The stored end master reference while no end master was found for it.
  TLinkKey PendingEndLink() const { return HoldsEndKey() ? KeyIn(FX2, FY2) : TLinkKey{}; }
  bool HasWideNumbers() override;
  bool BoundsReported() const override;
  void SetX2(Integer V);
  void SetY2(Integer V);
  double GetMeasureX2();
  double GetMeasureY2();
  void SetMeasureX2(double D);
  void SetMeasureY2(double D);
  // The direction from start to end, in [0, 2 pi); a vertical line is pi / 2 either way.
  double LineAngle();

private:
  // The handle under P (local), its cursor in Cursor; 0 when none.
  Byte HandleAt(const TPoint& P, TCursor& Cursor);
  // Resizes by D at the active handle, keeping circles and squares square.
  void Resize(Byte Handle, const TPoint& D);

  // Whether FX2 and FY2 hold the key of the end master reference.
  bool HoldsEndKey() const { return HasFlag(ofEndAttached) && FEndMaster == nullptr; }

  // The end point, or the key of a pending end master (see StreamLink).
  Integer FX2 = 0;
  Integer FY2 = 0;
  TpwObject* FEndMaster = nullptr;
  SmallInt FEndDX = 0;
  SmallInt FEndDY = 0;
};
