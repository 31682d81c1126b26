#pragma once

// The grid every drawing box draws under its objects and that tools snap to. The settings of the
// drop shadows objects draw behind themselves belong to the objects' floor (objects/shadows.h)
// and are included for the box's users.

#include <memory>

#include "objects/shadows.h"
#include "platform/core/classes.h"
#include "platform/graphics/graphics.h"

class TCustomDrawBox;

class TpwGrid : public TPersistent {
public:
  explicit TpwGrid(TCustomDrawBox* ABox);
  ~TpwGrid() override;

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Capture() const { return FCapture; }
  void SetCapture(bool Value) { FCapture = Value; }
  TPen* Pen() const { return FPen.get(); }
  void SetPen(const TPen* Value) { FPen->Assign(Value); }
  Integer IncHorz() const { return FIncHorz; }
  void SetIncHorz(Integer Value);
  Integer IncVert() const { return FIncVert; }
  void SetIncVert(Integer Value);
  Integer ShowEvery() const { return FShowEvery; }
  void SetShowEvery(Integer Value);
  TCustomDrawBox* Box() const { return FBox; }

  // Repaints the whole box.
  void Changed();
  // Moves P to the nearest grid point (halves to the even neighbour).
  void SnapToGrid(TPoint& P) const;
  // Draws the grid lines inside the world rectangle R on the current scale's canvas.
  void Draw(const TRect& R) const;

private:
  Integer FShowEvery = 0;
  bool FVisible = false;
  bool FCapture = false;
  std::unique_ptr<TPen> FPen;
  Integer FIncHorz = 100;
  Integer FIncVert = 100;
  TCustomDrawBox* FBox;
};
