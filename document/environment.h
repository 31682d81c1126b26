#pragma once

// The base of every non-visual component that works on a drawing box: data modules, printers and
// mouse tools. A component belongs to a box when its DrawForm names the box.

#include "objects/host_ref.h"
#include "platform/core/classes.h"

class TCustomDrawBox;
class TBoxHost;

class TEnvironment : public TComponent {
public:
  explicit TEnvironment(TComponent* AOwner) : TComponent(AOwner) {}

  // Nil once the box is freed.
  TCustomDrawBox* DrawForm() const;
  // The box as the floors below it see it; nil once the box is freed.
  TBoxHost* DrawFormHost() const;
  // Takes the drawing box (which is a box host).
  virtual void SetDrawForm(TBoxHost* Value);

protected:
  // In the form designer the reference follows the boxes that come and go; at run time it is
  // set once from the form description and never cleared, but reads nil once the box is gone.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  THostRef<TBoxHost> FDrawForm;
};
