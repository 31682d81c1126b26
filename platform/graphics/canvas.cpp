#include "platform/graphics/canvas.h"

TCanvas::~TCanvas() = default;

HDC TCanvas::Handle() {
  if (FHandle == nullptr) CreateHandle();
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) { FHandle = Value; }

void TCanvas::CreateHandle() {}
