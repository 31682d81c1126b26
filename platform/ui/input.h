#pragma once

// Input as the window system delivers it, for tests and tools: each call builds the native event
// a real mouse or keyboard would produce and hands it to the window's client area, so it travels
// the same path into the window procedure as real input.

#include <initializer_list>
#include <string_view>

#include "platform/core/types.h"
#include "platform/ui/window.h"

class TControl;

enum class TInjectedButton { Left, Right, Middle };

// Client coordinates; Keys holds MK_SHIFT, MK_CONTROL and MK_ALT for the modifiers. The cursor
// moves to the point first, so GetCursorPos agrees with the event.
void InjectMousePress(HWND Window, TInjectedButton Button, TPoint P, WPARAM Keys = 0);
void InjectMouseRelease(HWND Window, TInjectedButton Button, TPoint P, WPARAM Keys = 0);
// The second press of a double click.
void InjectMouseDoubleClick(HWND Window, TInjectedButton Button, TPoint P, WPARAM Keys = 0);
// Buttons held during the move are given by MK_LBUTTON, MK_RBUTTON and MK_MBUTTON in Keys.
void InjectMouseMove(HWND Window, TPoint P, WPARAM Keys = 0);
void InjectKey(HWND Window, Word VirtualKey, bool Down, WPARAM Keys = 0);
// A turn of the wheel at P: 120 is one notch away from the user, -120 one towards.
void InjectMouseWheel(HWND Window, TPoint P, Integer Delta, WPARAM Keys = 0);

// A left click in the middle of a control, delivered to the native widget under that point, as a
// user's click on a button or a box arrives.
void InjectClick(TControl& Control);
// Chooses an item of a window's menu bar with the mouse: the title in the bar, then the item in
// each menu that opens. False when an item of the path is missing, hidden or disabled; the menus
// are closed again then.
bool InjectMenuChoice(HWND Window, std::initializer_list<std::string_view> Captions);
// Types Text over what an editable control holds: Ctrl+A, then one key per character.
void InjectTyping(TControl& Control, std::string_view Text);
