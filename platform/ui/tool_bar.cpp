/*
 * Lays tool buttons in a row across a toolbar and backs each button with a QToolButton, or with a
 * QFrame when it is a separator. AlignControls places visible children left to right from 2 pixels
 * in, centred vertically. Tool buttons take the bar's button size; separators and other controls
 * keep their own width. A check-style button holds FDown and, when grouped, releases neighbouring
 * grouped check buttons as it goes down. UpdateNative copies the caption and checked state into
 * the widget.
 */
#include "platform/ui/tool_bar.h"

#include <QFrame>
#include <QToolButton>

#include <algorithm>

#include "platform/ui/private/qt_controls.h"
#include "platform/ui/private/qt_window.h"

// --- TToolBar -------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetColor(clBtnFace);
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
}

void TToolBar::SetButtonWidth(Integer Value) {
  if (Value == FButtonWidth) return;
  FButtonWidth = Value;
  Realign();
}

void TToolBar::SetButtonHeight(Integer Value) {
  if (Value == FButtonHeight) return;
  FButtonHeight = Value;
  Realign();
}

void TToolBar::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  // Flat means auto-raise, where only the button under the mouse draws its frame. Only children
  // that already have a QToolButton are changed here; buttons created later read Flat when their
  // widget is made.
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* button = qobject_cast<QToolButton*>(Controls(i)->Native().Widget.data())) button->setAutoRaise(Value);
}

void TToolBar::AlignControls(TControl*, TRect& Rect) {
  Integer x = Rect.Left + 2;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    if (!control->Visible()) continue;
    auto* tool = dynamic_cast<TToolButton*>(control);
    const bool separator = tool != nullptr && (tool->Style() == tbsSeparator || tool->Style() == tbsDivider);
    // With ButtonWidth 23, a button, an 8-wide separator and another button are placed at x = 2,
    // 25 and 33, and the row ends at 56.
    const Integer width = tool != nullptr && !separator ? FButtonWidth : control->Width();
    const Integer height = tool != nullptr ? FButtonHeight : control->Height();
    // A 22-high control in a 29-high rect gets a top of Rect.Top + 3. A control taller than the
    // rect is placed at Rect.Top.
    control->SetBounds(x, Rect.Top + std::max(0, (Rect.Height() - height) / 2), width, height);
    x += width;
  }
}

// --- TToolButton ----------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 23, 22); }

void TToolButton::CreateNativeWidget() {
  if (Native().Widget) return;
  QWidget* client = ParentClientWidget(*this);
  if (client == nullptr) return;
  // When IsSeparator holds, the widget is a QFrame: a sunken vertical line for tbsDivider, and no
  // frame otherwise.
  if (IsSeparator()) {
    auto* line = new QFrame(client);
    line->setFrameShape(FStyle == tbsDivider ? QFrame::VLine : QFrame::NoFrame);
    line->setFrameShadow(QFrame::Sunken);
    AdoptNativeWidget(*this, line);
    return;
  }
  auto* button = new QToolButton(client);
  auto* bar = dynamic_cast<TToolBar*>(Parent());
  // Auto-raise follows the parent toolbar's Flat setting, and is on when the parent is not a
  // toolbar.
  button->setAutoRaise(bar == nullptr || bar->Flat());
  // Clicking a tool button never takes the focus from other controls.
  button->setFocusPolicy(Qt::NoFocus);
  QObject::connect(button, &QToolButton::clicked, [this] { CallGuarded(this, [this] { NativeClicked(); }); });
  AdoptNativeWidget(*this, button);
  UpdateNative();
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
  if (Value == FStyle) return;
  const bool wasSeparator = IsSeparator();
  FStyle = Value;
  // Only a check button can stay down.
  if (Value != tbsCheck) FDown = false;
  if (IsSeparator() != wasSeparator && Native().Widget) {
    // A separator and a button are different native widgets.
    delete Native().Widget.data();
    CreateNativeWidget();
  }
  // A separator still at the default button width of 23 is narrowed to 8; any other width is kept.
  if (IsSeparator() && Width() == 23) SetWidth(8);
  UpdateNative();
}

void TToolButton::SetDown(bool Value) {
  if (FStyle != tbsCheck) Value = false;
  if (Value == FDown) return;
  FDown = Value;
  // Going down in a group releases the other buttons of that group.
  if (Value && FGrouped) TurnGroupOff();
  UpdateNative();
}

// The group is the run of adjacent grouped check buttons on either side of this one among the
// parent's controls. The scan stops at the first control that does not qualify, so a plain button
// between two runs splits them. Released buttons are updated directly rather than through SetDown,
// so no further group pass runs.
void TToolButton::TurnGroupOff() {
  TWinControl* parent = Parent();
  if (parent == nullptr) return;
  Integer index = 0;
  while (index < parent->ControlCount() && parent->Controls(index) != this) ++index;
  auto grouped = [&](Integer i) -> TToolButton* {
    auto* button = dynamic_cast<TToolButton*>(parent->Controls(i));
    return button != nullptr && button->FGrouped && button->FStyle == tbsCheck ? button : nullptr;
  };
  auto release = [](TToolButton* button) {
    button->FDown = false;
    button->UpdateNative();
  };
  for (Integer i = index - 1; i >= 0 && grouped(i) != nullptr; --i) release(grouped(i));
  for (Integer i = index + 1; i < parent->ControlCount() && grouped(i) != nullptr; ++i) release(grouped(i));
}

// Qt has already toggled the checkable button. This method sets FDown by the group rules, and
// UpdateNative then overwrites the widget's checked state with it; a down button in a group
// without AllowAllUp therefore stays down. OnClick runs after the state change.
void TToolButton::NativeClicked() {
  if (FStyle == tbsCheck) {
    if (!FDown) SetDown(true);
    else if (!FGrouped || FAllowAllUp) SetDown(false);
  }
  UpdateNative();
  Click();
}

void TToolButton::Click() { TControl::Click(); }

void TToolButton::SetCaption(const std::string& Value) {
  TControl::SetCaption(Value);
  UpdateNative();
}

void TToolButton::UpdateNative() {
  auto* button = qobject_cast<QToolButton*>(Native().Widget.data());
  if (button == nullptr) return;
  button->setText(CaptionText(Caption()));
  button->setCheckable(FStyle == tbsCheck);
  button->setChecked(FDown);
}
