#pragma once

// What document tests build on: a form-like owner with point creators of chosen z-orders, and
// objects whose bounds a test sets directly, so that extents and margins are plain numbers.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/object_base.h"
#include "tools/creators.h"

inline void PrintTo(const TRect& R, std::ostream* Os) {
  *Os << "(" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << ")";
}

// An object whose bounds are whatever the test says.
class TTestObj : public TpwObject {
public:
  explicit TTestObj(TpwCreator* ACreator, const TRect& ABounds = {0, 0, 10, 10})
      : TpwObject(ACreator), Bounds(ABounds) {}
  void GetBounds(TRect& R) override { R = Bounds; }
  TRect Bounds;
};

class DocumentTest : public testing::Test {
protected:
  DocumentTest() : owner(std::make_unique<TComponent>(nullptr)), scale(nullptr) {
    // A screen of 96 pixels per inch, so that mark sizes in world units are finite.
    scale.SetPixelsPerMetre(3750);
    savedScale = CurrentScale;
    CurrentScale = &scale;
  }
  ~DocumentTest() override { CurrentScale = savedScale; }

  // A creator whose objects have the given z-order. Pen width 0 makes margin bounds equal to
  // the bounds.
  TpwPoints* Creator(Integer ZOrder = 0) {
    auto* creator = new TpwPoints(owner.get());
    creator->Generator()->SetZOrder(ZOrder);
    creator->Generator()->Pen()->SetWidth(0);
    return creator;
  }

  std::unique_ptr<TComponent> owner;
  TScaleSetting scale;
  TScaleSetting* savedScale = nullptr;
};
