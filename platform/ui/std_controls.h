#pragma once

// The standard controls of a form: panels that hold other controls, labels and bevels (drawn in
// the parent's client area, without a window of their own), push buttons and combo boxes.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A raised or sunken frame around a rectangle, Width lines deep: top and left in TopColor, bottom
// and right in BottomColor. R shrinks to the area inside the frame.
void Frame3D(TCanvas* Canvas, TRect& R, TColor TopColor, TColor BottomColor, Integer Width);

class TPanel : public TCustomControl {
public:
  explicit TPanel(TComponent* AOwner);

  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  Integer BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(Integer Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TFont* Font() const { return Canvas()->Font(); }
  void SetCaption(const std::string& Value) override;
  // The area inside the bevels, where aligned children go.
  TRect ClientRect() override;

protected:
  void Paint() override;

private:
  Integer BevelDepth() const;

  TPanelBevel FBevelOuter = bvRaised;
  TPanelBevel FBevelInner = bvNone;
  Integer FBevelWidth = 1;
  TAlignment FAlignment = taCenter;
};

// A bar that fills from Min to Max as Position grows.
class TProgressBar : public TControl {
public:
  explicit TProgressBar(TComponent* AOwner);

  Integer Min() const { return FMin; }
  Integer Max() const { return FMax; }
  void SetRange(Integer AMin, Integer AMax);
  Integer Position() const { return FPosition; }
  void SetPosition(Integer Value);

protected:
  void CreateNativeWidget() override;

private:
  void UpdateNative();

  Integer FMin = 0;
  Integer FMax = 100;
  Integer FPosition = 0;
};

class TLabel : public TControl {
public:
  explicit TLabel(TComponent* AOwner);

  void SetCaption(const std::string& Value) override;
  // With AutoSize the label takes the size of its text whenever the text changes.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  // "&" marks an accelerator letter and is not shown; off shows the caption as it is.
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  void SetColor(TColor Value) override;
  void SetParent(TWinControl* AParent) override;

protected:
  void CreateNativeWidget() override;
  void ParentColorChanged() override;

private:
  void ApplyLook();

  bool FAutoSize = true;
  TAlignment FAlignment = taLeftJustify;
  bool FTransparent = false;
  bool FShowAccelChar = true;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape Value);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle Value);

protected:
  void CreateNativeWidget() override;

private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

// A push button. Its window holds the native button; a click of it runs Click, which calls
// whatever OnClick holds at that moment.
class TButton : public TWinControl {
public:
  explicit TButton(TComponent* AOwner);
  ~TButton() override;

  // Clicking sets the modal result of the button's form (ending a modal form) when not mrNone.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  // Return anywhere in the form clicks its Default button, Escape its Cancel button, unless the
  // control with the focus keeps the key for itself.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  void SetCaption(const std::string& Value) override;
  void Click() override;

protected:
  void CreateWnd() override;
  void WMSize(TMessage& Message) override;
  // The native button changed its look (glyph, caption); descendants add theirs.
  virtual void UpdateNativeButton();

  struct TImpl;
  std::unique_ptr<TImpl> FImpl;

private:
  TModalResult FModalResult = mrNone;
  bool FDefault = false;
  bool FCancel = false;
};

// The items of a combo box: a small list of strings that tells its box when it changes.
class TComboBoxStrings {
public:
  Integer Count() const { return static_cast<Integer>(FStrings.size()); }
  const std::string& Strings(Integer Index) const;
  Integer Add(const std::string& S);
  void Insert(Integer Index, const std::string& S);
  void Delete(Integer Index);
  void Clear();
  Integer IndexOf(const std::string& S) const;
  void Assign(std::initializer_list<std::string> Strings);

  std::function<void()> OnChange;

private:
  void Changed();
  std::vector<std::string> FStrings;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;

  TComboBoxStrings* Items() { return &FItems; }
  // The edit text (csDropDown) or the chosen item's text (csDropDownList).
  std::string Text() const;
  // csDropDown shows Value and chooses the item of that text, if any; csDropDownList chooses
  // the item of that text or none.
  void SetText(const std::string& Value);
  Integer ItemIndex() const;
  void SetItemIndex(Integer Value);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  Integer DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer Value);

  // The user changed the text or chose an item; changes made by the program stay silent.
  TNotifyEvent OnChange;

protected:
  void CreateWnd() override;
  void WMSize(TMessage& Message) override;
  virtual void Change();

private:
  struct TImpl;
  void FillNative();
  void ItemsChanged();

  TComboBoxStrings FItems;
  std::unique_ptr<TImpl> FImpl;
  std::string FText;
  Integer FItemIndex = -1;
  TComboBoxStyle FStyle = csDropDown;
  Integer FDropDownCount = 8;
};
