#include "document/environment.h"

#include "surface/draw_box.h"

void TEnvironment::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (!ComponentState().Contains(csDesigning)) return;
  if (Operation == opRemove && AComponent == FDrawForm) {
    SetDrawForm(nullptr);
  } else if (Operation == opInsert && FDrawForm == nullptr) {
    if (auto* box = dynamic_cast<TCustomDrawBox*>(AComponent)) SetDrawForm(box);
  }
}
