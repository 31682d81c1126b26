#pragma once

// Native windows and the platform's calls on them. A window has a client area backed by an image
// of its own: invalidating adds to its update region, the paint message paints that region into
// the image, and the image reaches the screen. Drawing through a device context obtained outside
// the paint message goes straight into the image. Window scroll bars follow the platform's rules:
// a bar shows only while its range exceeds its page, and showing or hiding one resizes the client
// area (with a size message).

#include <functional>
#include <string>
#include <vector>

#include "platform/core/device_context.h"
#include "platform/core/types.h"
#include "platform/ui/messages.h"

class TWindow;
using HWND = TWindow*;

// Window styles.
inline constexpr LongWord WS_BORDER = 0x00800000;
inline constexpr LongWord WS_THICKFRAME = 0x00040000;
inline constexpr LongWord WS_HSCROLL = 0x00100000;
inline constexpr LongWord WS_VSCROLL = 0x00200000;
inline constexpr LongWord WS_VISIBLE = 0x10000000;
inline constexpr LongWord WS_CHILD = 0x40000000;
inline constexpr LongWord WS_CLIPCHILDREN = 0x02000000;
// Window-class styles.
inline constexpr LongWord CS_VREDRAW = 0x0001;
inline constexpr LongWord CS_HREDRAW = 0x0002;
inline constexpr LongWord CS_DBLCLKS = 0x0008;

inline constexpr int GWL_STYLE = -16;
inline constexpr int GCL_STYLE = -26;

// Scroll bars.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;
inline constexpr unsigned SIF_RANGE = 0x0001;
inline constexpr unsigned SIF_PAGE = 0x0002;
inline constexpr unsigned SIF_POS = 0x0004;
inline constexpr unsigned SIF_DISABLENOSCROLL = 0x0008;
inline constexpr unsigned SIF_TRACKPOS = 0x0010;
inline constexpr unsigned SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
  unsigned cbSize = sizeof(SCROLLINFO);
  unsigned fMask = 0;
  int nMin = 0;
  int nMax = 0;
  unsigned nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;
  TRect rcPaint;
};

// The window procedure of a window: every message ends up here.
using TWindowProcedure = std::function<void(TMessage& Message)>;

// Creation. Parent nil makes a top-level window. The window starts hidden.
HWND CreateWindowEx(HWND Parent, LongWord Style, LongWord ClassStyle, const TRect& Bounds,
                    TWindowProcedure Procedure);
bool DestroyWindow(HWND Window);
bool IsWindow(HWND Window);

LRESULT SendMessage(HWND Window, unsigned Msg, WPARAM WParam, LPARAM LParam);
bool PostMessage(HWND Window, unsigned Msg, WPARAM WParam, LPARAM LParam);
// What the platform does with a message that the window procedure leaves alone.
LRESULT DefWindowProc(HWND Window, TMessage& Message);

LongWord GetWindowLong(HWND Window, int Index);
LongWord SetWindowLong(HWND Window, int Index, LongWord Value);
LongWord GetClassLong(HWND Window, int Index);

bool ShowWindow(HWND Window, bool Show);
bool IsWindowVisible(HWND Window);
bool EnableWindow(HWND Window, bool Enable);
bool MoveWindow(HWND Window, const TRect& Bounds);
bool GetClientRect(HWND Window, TRect* R);
// The window's bounds in its parent's client coordinates (screen coordinates for top level).
bool GetWindowRect(HWND Window, TRect* R);
bool SetWindowText(HWND Window, const std::string& Text);

// Painting.
bool InvalidateRect(HWND Window, const TRect* R, bool Erase);
bool ValidateRect(HWND Window, const TRect* R);
bool GetUpdateRect(HWND Window, TRect* R, bool Erase);
bool UpdateWindow(HWND Window);
HDC BeginPaint(HWND Window, PAINTSTRUCT* Paint);
bool EndPaint(HWND Window, const PAINTSTRUCT* Paint);
// A context on the client area outside the paint message; what it draws reaches the screen.
HDC GetDC(HWND Window);
int ReleaseDC(HWND Window, HDC DC);
// Moves the pixels of Scroll (the whole client area for nil) by (DX, DY), clipped to Clip (the
// client area for nil), and invalidates what the move uncovers. Pending invalid areas inside
// Scroll move along.
bool ScrollWindow(HWND Window, Integer DX, Integer DY, const TRect* Scroll, const TRect* Clip);
// The client pixel at (X, Y) as 0x00BBGGRR; -1 outside.
LongWord GetClientPixel(HWND Window, Integer X, Integer Y);

// Window scroll bars.
int SetScrollInfo(HWND Window, int Bar, const SCROLLINFO* Info, bool Redraw);
bool GetScrollInfo(HWND Window, int Bar, SCROLLINFO* Info);
int GetScrollPos(HWND Window, int Bar);
int SetScrollPos(HWND Window, int Bar, int Pos, bool Redraw);
bool ShowScrollBar(HWND Window, int Bar, bool Show);
int GetSystemMetrics(int Index);

// Focus and coordinates.
HWND SetFocus(HWND Window);
HWND GetFocus();
bool ClientToScreen(HWND Window, TPoint* P);
bool ScreenToClient(HWND Window, TPoint* P);
bool GetCursorPos(TPoint* P);
bool SetCursorPos(Integer X, Integer Y);
// Confines the cursor to R (screen coordinates); nil releases it.
bool ClipCursor(const TRect* R);
bool GetClipCursor(TRect* R);
// Drops the mouse moves queued for the window so far.
void DiscardPendingMouseMoves(HWND Window);

// Rectangles.
bool SubtractRect(TRect* Dest, const TRect& Src1, const TRect& Src2);
bool IntersectRect(TRect* Dest, const TRect& Src1, const TRect& Src2);
bool PtInRect(const TRect& R, const TPoint& P);
bool IsRectEmpty(const TRect& R);

// Clipboard formats: the same name gives the same number for the life of the process.
unsigned RegisterClipboardFormat(const std::string& Name);
// Data in a registered format on the system clipboard, where other programs that registered the
// same name find it. Getting data of a format the clipboard does not hold gives none.
void SetClipboardData(unsigned Format, const std::vector<Byte>& Data);
bool IsClipboardFormatAvailable(unsigned Format);
std::vector<Byte> GetClipboardData(unsigned Format);

// Runs pending messages of every window and of the window system, then returns.
void ProcessMessages();
// Lets windows repaint and timers run while a long operation goes on, but keeps the user's input
// queued until it has ended.
void ProcessPaintMessages();
