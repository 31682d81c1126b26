/*
 * Implements the standard controls. The panel paints itself on its canvas through Frame3D. The
 * progress bar, label and bevel are windowless: they create a Qt widget in the parent's client
 * widget in CreateNativeWidget, keep their own fields as the truth, and push those fields to the
 * widget whenever it exists. The button and combo box create their widget inside their own
 * window's client widget in CreateWnd, and WMSize keeps it filling that window. The combo box
 * mirrors its text and item index in fields while it has no widget, and it blocks widget signals
 * during program changes so that only user actions raise OnChange.
 */
#include "platform/ui/std_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <array>

#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/ui/forms.h"
#include "platform/ui/private/qt_controls.h"
#include "platform/ui/private/qt_window.h"

void Frame3D(TCanvas* Canvas, TRect& R, TColor TopColor, TColor BottomColor, Integer Width) {
  Canvas->Pen()->SetWidth(1);
  // Lines end one pixel short of their end point, so the corners are given inclusively.
  --R.Right;
  --R.Bottom;
  // Each pass draws one ring and then moves all four sides a pixel in. With Width 2 on the rect
  // 0,0,10,10 the rings run over 0..9 and 1..8, and R ends as 2,2,8,8.
  for (Integer i = 0; i < Width; ++i) {
    Canvas->Pen()->SetColor(TopColor);
    const std::array<TPoint, 3> topLeft{{{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}}};
    Canvas->Polyline(topLeft);
    Canvas->Pen()->SetColor(BottomColor);
    // The bottom edge ends at Left - 1 so that, with its last point left undrawn, it still covers
    // the bottom-left corner pixel.
    const std::array<TPoint, 3> bottomRight{{{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left - 1, R.Bottom}}};
    Canvas->Polyline(bottomRight);
    ++R.Left;
    ++R.Top;
    --R.Right;
    --R.Bottom;
  }
  // This undoes the opening decrement, so R is again exclusive on the right and bottom.
  ++R.Right;
  ++R.Bottom;
}

// --- TPanel ---------------------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csSetCaption, csOpaque});
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TPanelBevel Value) {
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  // Realign comes first because the bevels change ClientRect, where aligned children are placed;
  // Invalidate then repaints the frame.
  Realign();
  Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel Value) {
  if (Value == FBevelInner) return;
  FBevelInner = Value;
  Realign();
  Invalidate();
}

void TPanel::SetBevelWidth(Integer Value) {
  // Widths below 1 are ignored, so each drawn bevel keeps at least one pixel.
  if (Value == FBevelWidth || Value < 1) return;
  FBevelWidth = Value;
  Realign();
  Invalidate();
}

void TPanel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TPanel::SetCaption(const std::string& Value) {
  TCustomControl::SetCaption(Value);
  Invalidate();
}

// Each bevel that is not bvNone, bvSpace included, takes BevelWidth pixels on every side. Two
// bevels of width 2 give a depth of 4.
Integer TPanel::BevelDepth() const {
  return ((FBevelOuter != bvNone) + (FBevelInner != bvNone)) * FBevelWidth;
}

// Shrinks the inherited client rect by the bevel depth on each side. std::max keeps Right and
// Bottom from falling below Left and Top, so a panel narrower than twice the depth yields an empty
// rect rather than a negative one.
TRect TPanel::ClientRect() {
  TRect r = TCustomControl::ClientRect();
  const Integer depth = BevelDepth();
  return {r.Left + depth, r.Top + depth, std::max(r.Left + depth, r.Right - depth),
          std::max(r.Top + depth, r.Bottom - depth)};
}

// Draws the outer bevel, then the inner one, each shrinking r through Frame3D, then the caption
// inside what remains. A lowered bevel swaps the highlight and shadow colours. bvSpace draws both
// edges in the panel's own colour, which leaves a blank ring that still takes up room.
void TPanel::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = TCustomControl::ClientRect();
  auto frame = [&](TPanelBevel bevel) {
    if (bevel == bvNone) return;
    const TColor light = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
    const TColor dark = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
    if (bevel == bvSpace) Frame3D(canvas, r, Color(), Color(), FBevelWidth);
    else Frame3D(canvas, r, light, dark, FBevelWidth);
  };
  frame(FBevelOuter);
  frame(FBevelInner);
  if (Caption().empty()) return;
  // With a clear brush, drawing the text leaves the background behind it unpainted.
  canvas->Brush()->SetStyle(bsClear);
  const TSize extent = canvas->TextExtent(Caption());
  // Left and right alignment keep a 2-pixel margin. Centring splits the free width: a width of 100
  // with 40 pixels of text puts x at r.Left + 30.
  Integer x = r.Left + 2;
  if (FAlignment == taCenter) x = r.Left + (r.Width() - extent.cx) / 2;
  else if (FAlignment == taRightJustify) x = r.Right - 2 - extent.cx;
  canvas->TextRect(r, x, r.Top + (r.Height() - extent.cy) / 2, Caption());
}

// --- TLabel ---------------------------------------------------------------------------------

// --- TProgressBar ---------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 150, 16); }

// A maximum below the minimum is raised to it, so SetRange(10, 5) gives the range 10..10. The
// position is then clamped into the new range.
void TProgressBar::SetRange(Integer AMin, Integer AMax) {
  FMin = AMin;
  FMax = std::max(AMin, AMax);
  FPosition = std::clamp(FPosition, FMin, FMax);
  UpdateNative();
}

void TProgressBar::SetPosition(Integer Value) {
  // Out-of-range values are clamped; 150 with the range 0..100 becomes 100. An unchanged position
  // skips the widget update.
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition) return;
  FPosition = Value;
  UpdateNative();
}

// Creates the widget once, and only when the parent has a client widget. Otherwise it returns
// without creating anything, and a later call can still create it.
void TProgressBar::CreateNativeWidget() {
  if (Native().Widget) return;
  QWidget* client = ParentClientWidget(*this);
  if (client == nullptr) return;
  auto* bar = new QProgressBar(client);
  bar->setTextVisible(false);
  AdoptNativeWidget(*this, bar);
  UpdateNative();
}

void TProgressBar::UpdateNative() {
  // Does nothing until the widget exists. CreateNativeWidget calls it so that a range and position
  // set earlier take effect.
  if (auto* bar = qobject_cast<QProgressBar*>(Native().Widget.data())) {
    bar->setRange(FMin, FMax);
    bar->setValue(FPosition);
  }
}

// --- TLabel ---------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

void TLabel::SetCaption(const std::string& Value) {
  TControl::SetCaption(Value);
  ApplyLook();
}

void TLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  ApplyLook();
}

void TLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  ApplyLook();
}

void TLabel::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  ApplyLook();
}

void TLabel::SetShowAccelChar(bool Value) {
  if (Value == FShowAccelChar) return;
  FShowAccelChar = Value;
  ApplyLook();
}

void TLabel::SetColor(TColor Value) {
  TControl::SetColor(Value);
  ApplyLook();
}

// The inherited colour may have changed Color(), which ApplyLook copies into the widget's palette.
void TLabel::ParentColorChanged() {
  TControl::ParentColorChanged();
  ApplyLook();
}

namespace {

// A label widget that tells its control when the font it inherits changes, so that an
// auto-sized label follows its form's font.
class TLabelWidget : public QLabel {
public:
  TLabelWidget(QWidget* Parent, std::function<void()> FontChanged)
      : QLabel(Parent), FFontChanged(std::move(FontChanged)) {}

protected:
  // The base handler runs first, so the label's font is already updated when the callback measures
  // it through sizeHint.
  void changeEvent(QEvent* Event) override {
    QLabel::changeEvent(Event);
    if (Event->type() == QEvent::FontChange) FFontChanged();
  }

private:
  // Called on every font change; TLabel passes its ApplyLook here.
  std::function<void()> FFontChanged;
};

}  // namespace

// A new parent can mean a different form and font, so an auto-sized label is measured again.
void TLabel::SetParent(TWinControl* AParent) {
  TControl::SetParent(AParent);
  ApplyLook();
}

void TLabel::CreateNativeWidget() {
  if (Native().Widget) return;
  QWidget* client = ParentClientWidget(*this);
  if (client == nullptr) return;
  AdoptNativeWidget(*this, new TLabelWidget(client, [this] { ApplyLook(); }));
  // Pushes the text, alignment, transparency and colour that were set before the widget existed.
  ApplyLook();
}

// Builds the shown text first. Without a widget, it only sizes an auto-sized label from font
// metrics. With a widget, it copies text, alignment, background and colour into it and sizes from
// the widget's size hint. With ShowAccelChar on, "&Name" both shows and measures as "Name".
void TLabel::ApplyLook() {
  const QString text = FShowAccelChar ? PlainCaptionText(Caption()) : QString::fromStdString(Caption());
  auto* label = qobject_cast<QLabel*>(Native().Widget.data());
  if (label == nullptr) {
    // Without its widget yet the label measures with the font of its form, which its widget
    // will inherit, so that controls placed after it can rely on its size at once.
    if (FAutoSize) {
      // QFontMetrics needs a running Qt application, so EnsureWidgetApplication is called before
      // measuring.
      EnsureWidgetApplication();
      TForm* form = GetParentForm(this);
      // A label outside any form measures with the application's default font.
      const QFontMetrics metrics(form != nullptr ? NativeFont(*form->Font()) : QApplication::font());
      SetBounds(Left(), Top(), metrics.horizontalAdvance(text), metrics.height());
    }
    return;
  }
  label->setText(text);
  // Text always sits at the top; only the horizontal placement follows Alignment.
  Qt::Alignment alignment = Qt::AlignTop;
  alignment |= FAlignment == taCenter ? Qt::AlignHCenter
               : FAlignment == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
  label->setAlignment(alignment);
  // An opaque label paints its own colour; otherwise what lies beneath shows through.
  label->setAutoFillBackground(!FTransparent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, NativeColor(Color()));
  label->setPalette(palette);
  // The size hint reflects the text just set, so the bounds follow each change of text, font or
  // accelerator setting.
  if (FAutoSize) {
    const QSize hint = label->sizeHint();
    SetBounds(Left(), Top(), hint.width(), hint.height());
  }
}

// --- TBevel ---------------------------------------------------------------------------------

namespace {

// Paints a TBevel's shape in the parent's client area. Shape and style are read from the bevel at
// each paint, so the widget holds no copy of them.
class TBevelWidget : public QWidget {
public:
  TBevelWidget(TBevel& Bevel, QWidget* Parent) : QWidget(Parent), FBevel(Bevel) {
    // Mouse events pass through to whatever lies beneath the bevel.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor shadow = NativeColor(clBtnShadow);
    const QColor highlight = NativeColor(clBtnHighlight);
    // Lowered puts the shadow on the top and left and the highlight on the bottom and right;
    // raised swaps them.
    const bool lowered = FBevel.Style() == bsLowered;
    const QColor first = lowered ? shadow : highlight;
    const QColor second = lowered ? highlight : shadow;
    const int w = width();
    const int h = height();
    auto line = [&](const QColor& color, int x1, int y1, int x2, int y2) {
      painter.setPen(color);
      painter.drawLine(x1, y1, x2, y2);
    };
    switch (FBevel.Shape()) {
      case bsBox:
        // drawLine includes both end points, so the far edges sit at w - 1 and h - 1.
        line(first, 0, 0, w - 1, 0);
        line(first, 0, 0, 0, h - 1);
        line(second, w - 1, 0, w - 1, h - 1);
        line(second, 0, h - 1, w - 1, h - 1);
        break;
      case bsFrame:
        // An etched frame: one rectangle in each colour, the second a pixel further in.
        painter.setPen(first);
        // Each rectangle spans one pixel more than its given size. With w = 10 the first covers
        // 0..8 and the second 1..9.
        painter.drawRect(0, 0, w - 2, h - 2);
        painter.setPen(second);
        painter.drawRect(1, 1, w - 2, h - 2);
        break;
      // Each line shape is two adjacent one-pixel lines along its edge, the first colour on the
      // outer side for top and left and on the inner side for bottom and right.
      case bsTopLine: line(first, 0, 0, w - 1, 0); line(second, 0, 1, w - 1, 1); break;
      case bsBottomLine: line(first, 0, h - 2, w - 1, h - 2); line(second, 0, h - 1, w - 1, h - 1); break;
      case bsLeftLine: line(first, 0, 0, 0, h - 1); line(second, 1, 0, 1, h - 1); break;
      case bsRightLine: line(first, w - 2, 0, w - 2, h - 1); line(second, w - 1, 0, w - 1, h - 1); break;
      // A spacer draws nothing and only takes up room.
      case bsSpacer: break;
    }
  }

private:
  // Shape and Style are read through this reference at every paint.
  TBevel& FBevel;
};

}  // namespace

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape Value) {
  if (Value == FShape) return;
  FShape = Value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

void TBevel::CreateNativeWidget() {
  if (Native().Widget) return;
  if (QWidget* client = ParentClientWidget(*this)) AdoptNativeWidget(*this, new TBevelWidget(*this, client));
}

// --- TButton --------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner), FImpl(std::make_unique<TImpl>()) {
  SetBounds(0, 0, 75, 25);
}

TButton::~TButton() = default;

// Creates the QPushButton inside the window's client widget, sized to fill it; WMSize keeps it
// filling the window afterwards.
void TButton::CreateWnd() {
  TWinControl::CreateWnd();
  auto* button = new QPushButton(ClientWidget(Handle()));
  FImpl->Button = button;
  // The button takes focus from both Tab and mouse clicks.
  button->setFocusPolicy(Qt::StrongFocus);
  TRect client;
  GetClientRect(Handle(), &client);
  button->setGeometry(0, 0, client.Width(), client.Height());
  // The handler is looked up when the click comes, so a tool that took over OnClick since is
  // the one that runs.
  QObject::connect(button, &QPushButton::clicked, [this] { CallGuarded(this, [this] { Click(); }); });
  // Applies the caption and Default state that were set before the window existed.
  UpdateNativeButton();
  button->show();
}

void TButton::WMSize(TMessage& Message) {
  TWinControl::WMSize(Message);
  // LParam holds the new width in its low word and the height in its high word. The button stays
  // at 0,0 and covers the whole client area.
  if (QPushButton* button = FImpl->Button) button->setGeometry(0, 0, LOWORD(Message.LParam), HIWORD(Message.LParam));
}

void TButton::UpdateNativeButton() {
  if (QPushButton* button = FImpl->Button) {
    button->setText(CaptionText(Caption()));
    // Drawn as the button that Return clicks.
    button->setDefault(FDefault);
  }
}

void TButton::SetDefault(bool Value) {
  if (Value == FDefault) return;
  FDefault = Value;
  UpdateNativeButton();
}

void TButton::SetCaption(const std::string& Value) {
  TWinControl::SetCaption(Value);
  UpdateNativeButton();
}

// A ModalResult other than mrNone is set on the parent form before TWinControl::Click runs the
// OnClick handler. Without a parent form, the result goes nowhere.
void TButton::Click() {
  if (FModalResult != mrNone)
    if (TForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  TWinControl::Click();
}

// --- TComboBoxStrings -----------------------------------------------------------------------

const std::string& TComboBoxStrings::Strings(Integer Index) const {
  // Throws EListError for any index outside 0..Count()-1; Delete relies on this check.
  if (Index < 0 || Index >= Count()) throw EListError(Format(PlatformText::ListIndexError, {Index}));
  return FStrings[static_cast<std::size_t>(Index)];
}

Integer TComboBoxStrings::Add(const std::string& S) {
  Insert(Count(), S);
  // After the insert at the end, Count() - 1 is the new string's index.
  return Count() - 1;
}

void TComboBoxStrings::Insert(Integer Index, const std::string& S) {
  // Index may equal Count(), which appends.
  if (Index < 0 || Index > Count()) throw EListError(Format(PlatformText::ListIndexError, {Index}));
  FStrings.insert(FStrings.begin() + Index, S);
  Changed();
}

void TComboBoxStrings::Delete(Integer Index) {
  // Called only for its bounds check, so an invalid index throws before anything is erased.
  Strings(Index);
  FStrings.erase(FStrings.begin() + Index);
  Changed();
}

void TComboBoxStrings::Clear() {
  // Clearing an empty list sends no change notice; Assign always sends one, even with identical
  // contents.
  if (FStrings.empty()) return;
  FStrings.clear();
  Changed();
}

Integer TComboBoxStrings::IndexOf(const std::string& S) const {
  // Finds the first exact match only; later duplicates are never reported.
  const auto it = std::find(FStrings.begin(), FStrings.end(), S);
  return it == FStrings.end() ? -1 : static_cast<Integer>(it - FStrings.begin());
}

void TComboBoxStrings::Assign(std::initializer_list<std::string> Strings) {
  FStrings.assign(Strings.begin(), Strings.end());
  Changed();
}

void TComboBoxStrings::Changed() {
  // With no OnChange set, changes go unreported.
  if (OnChange) OnChange();
}

// --- TComboBox ------------------------------------------------------------------------------

namespace {
// A native control inside a window takes the focus in the window's place: the window hears of it
// as its own focus (OnEnter, OnExit). Focus moving within the control, to its drop-down list or
// to another program's window is no change of the window's focus.
class TNativeFocus : public QObject {
public:
  // As a child of Native, the filter is deleted together with it.
  TNativeFocus(QWidget* Native, HWND Window) : QObject(Native), FNative(Native), FWindow(Window) {}

  // The box is watched, and later also its line edit, which receives focus events of its own.
  void Watch(QWidget* Widget) { Widget->installEventFilter(this); }

protected:
  // Turns focus events of the watched widgets into WM_SETFOCUS or WM_KILLFOCUS for the window, but
  // only on a real change: focus passing between the box and its line edit keeps inside true and
  // FFocused unchanged. It always returns false, so the widgets still receive every event.
  bool eventFilter(QObject*, QEvent* Event) override {
    const bool in = Event->type() == QEvent::FocusIn;
    if (!in && Event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return false;
    QWidget* now = QApplication::focusWidget();
    const bool inside = now != nullptr && (now == FNative || FNative->isAncestorOf(now));
    // Ignores a FocusIn while focus is actually outside, a FocusOut while the new focus is still
    // inside, and any repeat of the state already reported.
    if (in != inside || in == FFocused) return false;
    FFocused = in;
    // Nothing is sent once FWindow no longer names a window.
    if (IsWindow(FWindow)) SendMessage(FWindow, in ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
    return false;
  }

private:
  QWidget* FNative;
  HWND FWindow;
  bool FFocused = false;
};
}  // namespace

struct TComboBox::TImpl {
  // The QPointer becomes null when Qt deletes the box, so every use checks it.
  QPointer<QComboBox> Box;
  TNativeFocus* Focus = nullptr;  // a child of Box: alive while Box is
  // The textEdited connection of the current line edit; FillNative replaces it each time it runs.
  QMetaObject::Connection Edited;
};

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), FImpl(std::make_unique<TImpl>()) {
  SetBounds(0, 0, 145, 24);
  SetColor(clWindow);
  // Every change to the item list refills the native box through ItemsChanged.
  FItems.OnChange = [this] { ItemsChanged(); };
}

TComboBox::~TComboBox() = default;

// Builds the QComboBox filling the window's client widget, makes it the focus proxy, watches its
// focus and fills it from the fields. Qt emits activated only when the user picks an item, so only
// user choices reach Change.
void TComboBox::CreateWnd() {
  TWinControl::CreateWnd();
  auto* box = new QComboBox(ClientWidget(Handle()));
  FImpl->Box = box;
  // SetFocus on the combo box puts the cursor into its field.
  ClientWidget(Handle())->setFocusProxy(box);
  FImpl->Focus = new TNativeFocus(box, Handle());
  FImpl->Focus->Watch(box);
  TRect client;
  GetClientRect(Handle(), &client);
  box->setGeometry(0, 0, client.Width(), client.Height());
  FillNative();
  QObject::connect(box, &QComboBox::activated, [this](int) { CallGuarded(this, [this] { Change(); }); });
  box->show();
}

// Rebuilds the whole box from the fields: editability by style, items, visible count, chosen index
// and, for editable styles, the edit text. The signal blocker keeps these program changes from
// reaching the activated handler.
void TComboBox::FillNative() {
  QComboBox* box = FImpl->Box;
  if (box == nullptr) return;
  const QSignalBlocker blocker(box);
  box->setEditable(FStyle != csDropDownList);
  box->clear();
  for (Integer i = 0; i < FItems.Count(); ++i) box->addItem(QString::fromStdString(FItems.Strings(i)));
  // A count below 1 is shown as 1.
  box->setMaxVisibleItems(std::max(1, FDropDownCount));
  box->setCurrentIndex(FItemIndex);
  // The old textEdited connection is dropped first, so refilling never leaves two handlers calling
  // Change.
  QObject::disconnect(FImpl->Edited);
  if (FStyle != csDropDownList) {
    box->setEditText(QString::fromStdString(FText));
    // The line edit exists only while the box is editable and gets its own focus events, so it is
    // watched as well.
    if (QLineEdit* field = box->lineEdit(); field != nullptr && FImpl->Focus != nullptr) FImpl->Focus->Watch(field);
    FImpl->Edited = QObject::connect(box->lineEdit(), &QLineEdit::textEdited, [this](const QString&) {
      CallGuarded(this, [this] { Change(); });
    });
  }
}

void TComboBox::WMSize(TMessage& Message) {
  TWinControl::WMSize(Message);
  if (QComboBox* box = FImpl->Box) box->setGeometry(0, 0, LOWORD(Message.LParam), HIWORD(Message.LParam));
}

void TComboBox::ItemsChanged() {
  // The edit text stays; the chosen item is the one of that text, if it is still there.
  FText = Text();
  // With the text "Blue" and the items Red, Blue the index becomes 1. After Blue is deleted it
  // becomes -1, and csDropDownList also clears the text.
  FItemIndex = FItems.IndexOf(FText);
  if (FStyle == csDropDownList && FItemIndex < 0) FText.clear();
  FillNative();
}

std::string TComboBox::Text() const {
  // While the widget exists, its text is read, because the user may have typed into it.
  if (QComboBox* box = FImpl->Box) return box->currentText().toStdString();
  return FText;
}

void TComboBox::SetText(const std::string& Value) {
  FItemIndex = FItems.IndexOf(Value);
  // A drop-down list cannot show text that is not one of its items, so an unknown Value leaves it
  // empty.
  FText = FStyle == csDropDownList && FItemIndex < 0 ? std::string() : Value;
  if (QComboBox* box = FImpl->Box) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(FItemIndex);
    if (box->isEditable()) box->setEditText(QString::fromStdString(FText));
  }
}

Integer TComboBox::ItemIndex() const {
  QComboBox* box = FImpl->Box;
  if (box == nullptr) return FItemIndex;
  const int index = box->currentIndex();
  // Typing over a chosen item leaves no item chosen.
  if (index >= 0 && box->isEditable() && box->currentText() != box->itemText(index)) return -1;
  return index;
}

void TComboBox::SetItemIndex(Integer Value) {
  // Any value outside -1..Count()-1 means no item; 5 with three items gives -1 and empty text.
  if (Value < -1 || Value >= FItems.Count()) Value = -1;
  FItemIndex = Value;
  FText = Value >= 0 ? FItems.Strings(Value) : std::string();
  if (QComboBox* box = FImpl->Box) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(Value);
    if (box->isEditable()) box->setEditText(QString::fromStdString(FText));
  }
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  if (Value == FStyle) return;
  // Takes the current text and index from the widget before the style changes, because FillNative
  // rebuilds the widget from these fields.
  FText = Text();
  FItemIndex = ItemIndex();
  FStyle = Value;
  FillNative();
}

void TComboBox::SetDropDownCount(Integer Value) {
  FDropDownCount = Value;
  if (QComboBox* box = FImpl->Box) box->setMaxVisibleItems(std::max(1, Value));
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}
