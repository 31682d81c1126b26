#pragma once

// Cursors: the screen's cursor table indexed by the platform's cursor numbers, the system
// cursors, and cursors that a program carries as resources of its own module.

#include <string>
#include <vector>

#include "platform/core/types.h"

using TCursor = SmallInt;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crSize = crSizeAll;

// A cursor image with its hot spot.
class TCursorImage;
using HCURSOR = TCursorImage*;

// The module a resource comes from: nil for the system, HInstance for the running program.
using HINSTANCE = const void*;
extern const HINSTANCE HInstance;

// System cursors are named by number, as the platform does.
using TCursorName = const char*;
inline const TCursorName IDC_ARROW = reinterpret_cast<TCursorName>(32512);
inline const TCursorName IDC_IBEAM = reinterpret_cast<TCursorName>(32513);
inline const TCursorName IDC_WAIT = reinterpret_cast<TCursorName>(32514);
inline const TCursorName IDC_CROSS = reinterpret_cast<TCursorName>(32515);
inline const TCursorName IDC_UPARROW = reinterpret_cast<TCursorName>(32516);
inline const TCursorName IDC_SIZENWSE = reinterpret_cast<TCursorName>(32642);
inline const TCursorName IDC_SIZENESW = reinterpret_cast<TCursorName>(32643);
inline const TCursorName IDC_SIZEWE = reinterpret_cast<TCursorName>(32644);
inline const TCursorName IDC_SIZENS = reinterpret_cast<TCursorName>(32645);
inline const TCursorName IDC_SIZEALL = reinterpret_cast<TCursorName>(32646);
inline const TCursorName IDC_NO = reinterpret_cast<TCursorName>(32648);
inline const TCursorName IDC_HAND = reinterpret_cast<TCursorName>(32649);
inline const TCursorName IDC_APPSTARTING = reinterpret_cast<TCursorName>(32650);
inline const TCursorName IDC_HELP = reinterpret_cast<TCursorName>(32651);

// A system cursor (Instance nil) or a cursor resource of the program (Instance HInstance); nil
// when there is none of that name.
HCURSOR LoadCursor(HINSTANCE Instance, TCursorName Name);

// Adds a cursor resource to the program's module. Each row of Pattern is one line of pixels:
// 'X' black, '.' white, anything else transparent.
void RegisterCursorResource(const std::string& Name, const std::vector<std::string>& Pattern,
                            TPoint HotSpot);
// The hot spot and size of a cursor, for tests and tools.
TPoint CursorHotSpot(HCURSOR Cursor);
TSize CursorSize(HCURSOR Cursor);
// The pixel of a cursor's image as 0x00BBGGRR, or -1 where it is transparent.
Integer CursorPixel(HCURSOR Cursor, Integer X, Integer Y);

// The screen: its resolution, the cursor table and the cursor that overrides all windows.
class TScreen {
public:
  TScreen();
  Integer PixelsPerInch() const;
  Integer Width() const;
  Integer Height() const;

  // The cursor at an index of the table; unknown indices give the default cursor.
  HCURSOR Cursors(TCursor Index) const;
  void SetCursors(TCursor Index, HCURSOR Cursor);
  // crDefault lets each window show its own cursor; anything else shows everywhere.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

private:
  TCursor FCursor = crDefault;
};

TScreen* Screen();
