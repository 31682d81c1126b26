#pragma once

// Native helpers shared by the forms, menus and standard controls (platform .cpp files only).

#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <string>

#include "platform/graphics/graphics.h"
#include "platform/ui/controls.h"
#include "platform/ui/std_controls.h"

struct TButton::TImpl {
  QPointer<QPushButton> Button;
};

// A font description as Qt draws it in widgets: the character height in pixels, the face the
// name resolves to on this system.
QFont NativeFont(const TFont& Font);
QColor NativeColor(TColor Color);

// Caption text with the platform's accelerator marks ("&File") in Qt's notation, which is the
// same; without them ("&&" stays one "&", a single "&" goes) for widgets that show no mnemonic.
QString CaptionText(const std::string& Caption);
QString PlainCaptionText(const std::string& Caption);

class TBitmap;
// The first of NumGlyphs images side by side in Glyph, its bottom-left pixel's colour made
// transparent; a null icon for an empty glyph.
QIcon GlyphIcon(TBitmap& Glyph, Integer NumGlyphs);

// Makes Widget the native widget of a control that has no window of its own: it sits in the
// parent's client area at the control's bounds, visible and enabled as the control is.
void AdoptNativeWidget(TControl& Control, QWidget* Widget);
// The client widget of the control's parent window, nil while the parent has no window.
QWidget* ParentClientWidget(TControl& Control);
