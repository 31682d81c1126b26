/*
 * Creates the shadow brush, solid grey by default.
 */
#include "objects/shadows.h"

TShadows::TShadows() : FBrush(std::make_unique<TBrush>()) {
  FBrush->SetColor(clGray);
  FBrush->SetStyle(TBrushStyle::bsSolid);
}

TShadows::~TShadows() = default;
