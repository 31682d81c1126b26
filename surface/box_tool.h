#pragma once

// What the drawing box asks of the tool that takes its input, as an interface of the box's own
// floor. Mouse tools implement it; the box hands every mouse and key event, in world
// coordinates, to its active tool and lets its default tool take over when another one ends.

#include <functional>

#include "objects/host_ref.h"
#include "platform/core/classes.h"
#include "platform/core/sets.h"
#include "platform/ui/controls.h"

class TMouseTool;
class TBoxHost;

// One step of the box's edge auto-scroll, handed to the active tool.
using TScrollStep = std::function<void()>;

class TBoxTool : public THost {
public:
  virtual TMouseTool* MouseTool() = 0;
  // The box the tool works on; nil while it has none.
  virtual TBoxHost* ToolBox() const = 0;
  // Whether the box activates the tool when it has loaded and when another tool ends.
  virtual bool IsDefaultTool() const = 0;
  // Whether the tool holds the mouse: cursor clipped to the box, edge scrolling.
  virtual bool HoldsMouse() const = 0;

  virtual void BoxLoaded() = 0;
  virtual void Activate(TObject* Sender) = 0;
  virtual void MouseDown(TShiftState Shift, const TPoint& P) = 0;
  virtual void MouseUp(TShiftState Shift, const TPoint& P) = 0;
  virtual void MouseMove(TShiftState Shift, const TPoint& P) = 0;
  virtual void DblClick(TShiftState Shift, const TPoint& P) = 0;
  virtual void MouseDownR(TShiftState Shift, const TPoint& P) = 0;
  virtual void MouseUpR(TShiftState Shift, const TPoint& P) = 0;
  // True when the tool used the key.
  virtual bool KeyDown(Word& Key, TShiftState Shift) = 0;
  virtual bool KeyUp(Word& Key, TShiftState Shift) = 0;
  virtual void AutoScrollStep(const TPoint& P, const TScrollStep& ScrollStep) = 0;
};
