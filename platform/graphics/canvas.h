#pragma once

// A canvas draws on a device context that it obtains on demand.

#include "platform/core/classes.h"
#include "platform/core/device_context.h"

class TCanvas : public TPersistent {
public:
  ~TCanvas() override;

  // The device context, obtained through CreateHandle when the canvas has none yet.
  HDC Handle();
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != nullptr; }

protected:
  // Descendants obtain their device context here (a control's window, a bitmap, a printer page).
  virtual void CreateHandle();

private:
  HDC FHandle = nullptr;
};
