#include "document/environment.h"

#include "surface/draw_box.h"

TCustomDrawBox* TEnvironment::DrawForm() const { return FDrawForm.Get(); }

void TEnvironment::SetDrawForm(TCustomDrawBox* Value) { FDrawForm = Value; }

void TEnvironment::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (!ComponentState().Contains(csDesigning)) return;
  if (Operation == opRemove && AComponent == FDrawForm.Get()) {
    SetDrawForm(nullptr);
  } else if (Operation == opInsert && FDrawForm.Get() == nullptr) {
    if (auto* box = dynamic_cast<TCustomDrawBox*>(AComponent)) SetDrawForm(box);
  }
}
