/*
 * Bit buttons and speed buttons built on Qt push and tool buttons. A bit button's kind sets its
 * caption, modal result and standard icon, and any change of kind, glyph or glyph count rebuilds
 * the native icon. A speed button creates its tool button only once a parent client widget exists,
 * and keeps its down state and group itself. UpdateNative copies that state to the widget after
 * each change, and UpdateExclusive keeps siblings with the same nonzero group index exclusive.
 * Native clicks pass through NativeClicked, which settles the group before Click runs.
 */
#include "platform/ui/buttons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "platform/ui/forms.h"
#include "platform/ui/private/qt_controls.h"
#include "platform/ui/private/qt_window.h"

namespace {

struct TKindLook {
  const char* Caption;
  TModalResult Result;
  QStyle::StandardPixmap Icon;
};

// Rows are indexed by the kind's value, so they must follow the order of TBitBtnKind.
const TKindLook& KindLook(TBitBtnKind Kind) {
  static const TKindLook looks[] = {
      {"", mrNone, QStyle::SP_CustomBase},
      {"OK", mrOk, QStyle::SP_DialogOkButton},
      {"Cancel", mrCancel, QStyle::SP_DialogCancelButton},
      {"&Help", mrNone, QStyle::SP_DialogHelpButton},
      {"&Yes", mrYes, QStyle::SP_DialogYesButton},
      {"&No", mrNo, QStyle::SP_DialogNoButton},
      {"&Close", mrNone, QStyle::SP_DialogCloseButton},
      {"Abort", mrAbort, QStyle::SP_DialogAbortButton},
      {"&Retry", mrRetry, QStyle::SP_DialogRetryButton},
      {"&Ignore", mrIgnore, QStyle::SP_DialogIgnoreButton},
      {"&All", mrAll, QStyle::SP_DialogYesToAllButton},
  };
  return looks[Kind];
}

// Styles without an icon theme have no help picture of their own: a blue question mark.
QIcon HelpGlyph() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = QApplication::font();
  font.setBold(true);
  font.setPixelSize(14);
  painter.setFont(font);
  painter.setPen(QColor(0, 0, 0x80));
  painter.drawText(pixmap.rect(), Qt::AlignCenter, "?");
  return QIcon(pixmap);
}

}  // namespace

// --- TBitBtn --------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  FGlyph->OnChange = [this](TObject*) { UpdateNativeButton(); };
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetKind(TBitBtnKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  // A custom kind keeps its caption and modal result; every other kind overwrites both.
  if (Value != bkCustom) {
    SetCaption(KindLook(Value).Caption);
    SetModalResult(KindLook(Value).Result);
  }
  UpdateNativeButton();
}

void TBitBtn::SetGlyph(const TBitmap* Value) {
  FGlyph->Assign(Value);
  UpdateNativeButton();
}

void TBitBtn::SetNumGlyphs(Integer Value) {
  if (Value < 1 || Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  UpdateNativeButton();
}

void TBitBtn::UpdateNativeButton() {
  // The base call runs first to bring the native button up to date; without one there is nothing
  // to put an icon on.
  TButton::UpdateNativeButton();
  QPushButton* button = FImpl->Button;
  if (button == nullptr) return;
  // Icon order is the assigned glyph, then the drawn question mark for bkHelp, then the style's
  // icon for other standard kinds; a custom button without a glyph gets a null icon, clearing any
  // old one.
  QIcon icon = GlyphIcon(*FGlyph, FNumGlyphs);
  if (icon.isNull() && FKind == bkHelp) icon = HelpGlyph();
  else if (icon.isNull() && FKind != bkCustom) icon = QApplication::style()->standardIcon(KindLook(FKind).Icon);
  button->setIcon(icon);
}

void TBitBtn::Click() {
  // Close closes the parent form instead of the ordinary click, and Help with a nonzero context
  // opens that topic; otherwise the button clicks as usual.
  if (FKind == bkClose) {
    if (TForm* form = GetParentForm(this)) {
      form->Close();
      return;
    }
  }
  if (FKind == bkHelp && FHelpContext != 0) {
    Application()->HelpContext(FHelpContext);
    return;
  }
  TButton::Click();
}

// --- TSpeedButton ---------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  SetBounds(0, 0, 23, 22);
  FGlyph->OnChange = [this](TObject*) { UpdateNative(); };
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::CreateNativeWidget() {
  // Returns without creating anything when a widget exists or there is no client widget yet, so
  // the call can be repeated.
  if (Native().Widget) return;
  QWidget* client = ParentClientWidget(*this);
  if (client == nullptr) return;
  auto* button = new QToolButton(client);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setFocusPolicy(Qt::NoFocus);
  QObject::connect(button, &QToolButton::clicked, [this] { CallGuarded(this, [this] { NativeClicked(); }); });
  AdoptNativeWidget(*this, button);
  UpdateNative();
}

void TSpeedButton::NativeClicked() {
  // In a group, a click on an up button puts it down; a down button is released only when
  // AllowAllUp is set.
  if (FGroupIndex != 0) {
    if (!FDown) SetDown(true);
    else if (FAllowAllUp) SetDown(false);
  }
  // The native button toggles by itself; it shows the group's state instead.
  UpdateNative();
  Click();
}

void TSpeedButton::Click() { TControl::Click(); }

void TSpeedButton::SetGroupIndex(Integer Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  if (FGroupIndex == 0) FDown = false;
  UpdateExclusive();
  UpdateNative();
}

void TSpeedButton::SetDown(bool Value) {
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // A group that must keep one button down lets it go only when another goes down.
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  // Going down clears the others directly in UpdateExclusive, bypassing the guard above: with A
  // down and B.SetDown(true), A's FDown becomes false.
  if (Value) UpdateExclusive();
  UpdateNative();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  UpdateExclusive();
}

void TSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || Parent() == nullptr) return;
  // Each matching sibling takes this button's AllowAllUp, so the group shares one setting; a
  // sibling is raised only while this button is down.
  for (Integer i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
    if (other == nullptr || other == this || other->FGroupIndex != FGroupIndex) continue;
    if (FDown && other->FDown) {
      other->FDown = false;
      other->UpdateNative();
    }
    other->FAllowAllUp = FAllowAllUp;
  }
}

void TSpeedButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  UpdateNative();
}

void TSpeedButton::SetGlyph(const TBitmap* Value) {
  FGlyph->Assign(Value);
  UpdateNative();
}

void TSpeedButton::SetNumGlyphs(Integer Value) {
  if (Value < 1 || Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  UpdateNative();
}

void TSpeedButton::SetCaption(const std::string& Value) {
  TControl::SetCaption(Value);
  UpdateNative();
}

void TSpeedButton::UpdateNative() {
  auto* button = qobject_cast<QToolButton*>(Native().Widget.data());
  if (button == nullptr) return;
  button->setText(CaptionText(Caption()));
  button->setIcon(GlyphIcon(*FGlyph, FNumGlyphs));
  button->setAutoRaise(FFlat);
  button->setCheckable(FGroupIndex != 0);
  button->setChecked(FDown);
}
