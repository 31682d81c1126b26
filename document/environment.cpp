/*
 * Resolves the component's drawing box through a guarded host reference and, in the form designer,
 * keeps that reference in step as box hosts come and go.
 */
#include "document/environment.h"

#include "objects/object_host.h"

TCustomDrawBox* TEnvironment::DrawForm() const {
  TBoxHost* box = FDrawForm.Get();
  return box != nullptr ? box->DrawBox() : nullptr;
}

TBoxHost* TEnvironment::DrawFormHost() const { return FDrawForm.Get(); }

void TEnvironment::SetDrawForm(TBoxHost* Value) { FDrawForm = Value; }

void TEnvironment::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (!ComponentState().Contains(csDesigning)) return;
  // The drawing box is the one component that is a box host.
  if (Operation == opRemove && FDrawForm.Get() != nullptr && dynamic_cast<TBoxHost*>(AComponent) == FDrawForm.Get()) {
    SetDrawForm(nullptr);
  } else if (Operation == opInsert && FDrawForm.Get() == nullptr) {
    if (auto* box = dynamic_cast<TBoxHost*>(AComponent)) SetDrawForm(box);
  }
}
