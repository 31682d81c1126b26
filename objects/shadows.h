#pragma once

// The settings of the drop shadows objects draw behind themselves: the offset in world units and
// the brush. Each drawing box keeps one; objects read it through their box.

#include <memory>

#include "platform/core/classes.h"
#include "platform/graphics/graphics.h"

class TShadows : public TPersistent {
public:
  TShadows();
  ~TShadows() override;

  Integer dX() const { return FdX; }
  void SetdX(Integer Value) { FdX = Value; }
  Integer dY() const { return FdY; }
  void SetdY(Integer Value) { FdY = Value; }
  TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(const TBrush* Value) { FBrush->Assign(Value); }

private:
  Integer FdX = 10;
  Integer FdY = 7;
  std::unique_ptr<TBrush> FBrush;
};
