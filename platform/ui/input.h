#pragma once

// Input as the window system delivers it, for tests and tools: each call builds the native event
// a real mouse or keyboard would produce and hands it to the window's client area, so it travels
// the same path into the window procedure as real input.

#include "platform/core/types.h"
#include "platform/ui/window.h"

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
