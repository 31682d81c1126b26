#pragma once

// The tool bar: a row of tool buttons (and any other controls) laid out left to right. Tool
// buttons have no window of their own; check buttons stay down, grouped ones as one of a group.

#include <string>

#include "platform/ui/controls.h"

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolBar : public TWinControl {
public:
  explicit TToolBar(TComponent* AOwner);

  Integer ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer Value);
  Integer ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(Integer Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);

protected:
  // Places the controls in their order, each tool button at the button size (separators keep
  // their width), the others at their own size.
  void AlignControls(TControl* AControl, TRect& Rect) override;

private:
  Integer FButtonWidth = 23;
  Integer FButtonHeight = 22;
  bool FFlat = true;
};

class TToolButton : public TControl {
public:
  explicit TToolButton(TComponent* AOwner);

  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle Value);
  // Down only means something for check buttons.
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  // Neighbouring grouped check buttons act as one group: one down at a time.
  bool Grouped() const { return FGrouped; }
  void SetGrouped(bool Value) { FGrouped = Value; }
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  void SetCaption(const std::string& Value) override;

  // Fires OnClick. A click of the native button first updates the down state.
  void Click() override;

protected:
  void CreateNativeWidget() override;

private:
  bool IsSeparator() const { return FStyle == tbsSeparator || FStyle == tbsDivider; }
  void NativeClicked();
  void TurnGroupOff();
  void UpdateNative();

  TToolButtonStyle FStyle = tbsButton;
  bool FDown = false;
  bool FGrouped = false;
  bool FAllowAllUp = false;
};
