#pragma once

// The drawing calls of the platform: colours, pens, brushes, fonts and regions as handles, and
// the operations on a device context that draw, measure and clip. Coordinates are logical units
// of the context unless a call says device pixels; the context's mapping turns them into pixels.
//
// Calls on a nil context, or on a context that only maps coordinates and cannot draw, fail with
// false or 0 like their namesakes on a context that is not valid.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/device_context.h"
#include "platform/core/exceptions.h"
#include "platform/core/types.h"

// ---- Colours -------------------------------------------------------------------------------

// 0x00BBGGRR.
using COLORREF = LongWord;
constexpr COLORREF RGB(Byte r, Byte g, Byte b) {
  return COLORREF{r} | (COLORREF{g} << 8) | (COLORREF{b} << 16);
}
constexpr Byte GetRValue(COLORREF c) { return static_cast<Byte>(c & 0xFF); }
constexpr Byte GetGValue(COLORREF c) { return static_cast<Byte>((c >> 8) & 0xFF); }
constexpr Byte GetBValue(COLORREF c) { return static_cast<Byte>((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- GDI objects ---------------------------------------------------------------------------

// Pens, brushes, fonts and regions live behind one handle type. A handle stays valid until
// DeleteObject; deleting an object that is still selected into a context only marks it, and it
// goes when the last context lets go of it.
struct TGdiObject;
using HGDIOBJ = TGdiObject*;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HRGN = HGDIOBJ;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

struct LOGPEN {
  Cardinal lopnStyle = PS_SOLID;
  TPoint lopnWidth;  // only X counts
  COLORREF lopnColor = 0;
};

// Brush styles and hatches.
inline constexpr int BS_SOLID = 0;
inline constexpr int BS_NULL = 1;
inline constexpr int BS_HOLLOW = BS_NULL;
inline constexpr int BS_HATCHED = 2;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

struct LOGBRUSH {
  Cardinal lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  Cardinal lbHatch = 0;
};

// Font weights, character sets and pitches.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr Byte ANSI_CHARSET = 0;
inline constexpr Byte DEFAULT_CHARSET = 1;
inline constexpr Byte DEFAULT_PITCH = 0;
inline constexpr Byte FIXED_PITCH = 1;
inline constexpr Byte VARIABLE_PITCH = 2;
inline constexpr Byte OUT_DEFAULT_PRECIS = 0;
inline constexpr Byte CLIP_DEFAULT_PRECIS = 0;
inline constexpr Byte DEFAULT_QUALITY = 0;
inline constexpr int LF_FACESIZE = 32;

// A font description. lfHeight is in logical units of the context the font is used in: negative
// for the character height, positive for the cell height, 0 for a default size. lfEscapement
// turns the text counter-clockwise in tenths of a degree.
struct LOGFONT {
  Integer lfHeight = 0;
  Integer lfWidth = 0;
  Integer lfEscapement = 0;
  Integer lfOrientation = 0;
  Integer lfWeight = FW_NORMAL;
  Byte lfItalic = 0;
  Byte lfUnderline = 0;
  Byte lfStrikeOut = 0;
  Byte lfCharSet = DEFAULT_CHARSET;
  Byte lfOutPrecision = OUT_DEFAULT_PRECIS;
  Byte lfClipPrecision = CLIP_DEFAULT_PRECIS;
  Byte lfQuality = DEFAULT_QUALITY;
  Byte lfPitchAndFamily = DEFAULT_PITCH;
  std::string lfFaceName;  // UTF-8, at most LF_FACESIZE - 1 characters count
};

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

HPEN CreatePen(int Style, int Width, COLORREF Color);
HPEN CreatePenIndirect(const LOGPEN& Pen);
HBRUSH CreateSolidBrush(COLORREF Color);
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color);
HBRUSH CreateBrushIndirect(const LOGBRUSH& Brush);
HFONT CreateFontIndirect(const LOGFONT& Font);
HGDIOBJ GetStockObject(int Index);
// False for nil and for stock objects, which are never deleted.
bool DeleteObject(HGDIOBJ Object);
// The previously selected object of the same kind; nil when Object is nil or not a pen, brush
// or font. Selecting a region makes a copy of it the clip region and answers its kind.
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object);
HGDIOBJ GetCurrentObject(HDC DC, int Kind);
inline constexpr int OBJ_PEN = 1;
inline constexpr int OBJ_BRUSH = 2;
inline constexpr int OBJ_FONT = 6;
inline constexpr int OBJ_REGION = 8;
int GetObjectType(HGDIOBJ Object);
// The description a pen, brush or font was created from.
bool GetObject(HGDIOBJ Object, LOGPEN& Pen);
bool GetObject(HGDIOBJ Object, LOGBRUSH& Brush);
bool GetObject(HGDIOBJ Object, LOGFONT& Font);

// ---- Drawing state -------------------------------------------------------------------------

// Raster modes of pens (the combination of pen colour P and destination D).
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOT = 6;        // ~D
inline constexpr int R2_XORPEN = 7;     // P ^ D
inline constexpr int R2_MASKPEN = 9;    // P & D
inline constexpr int R2_NOTXORPEN = 10; // ~(P ^ D)
inline constexpr int R2_NOP = 11;       // D
inline constexpr int R2_COPYPEN = 13;   // P
inline constexpr int R2_MERGEPEN = 15;  // P | D
inline constexpr int R2_WHITE = 16;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// Text alignment flags; the default is TA_LEFT | TA_TOP.
inline constexpr unsigned TA_NOUPDATECP = 0;
inline constexpr unsigned TA_UPDATECP = 1;
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;

// Each setter answers the previous value (0, or CLR_INVALID for colours, on failure).
int SetROP2(HDC DC, int Mode);
int GetROP2(HDC DC);
COLORREF SetTextColor(HDC DC, COLORREF Color);
COLORREF GetTextColor(HDC DC);
COLORREF SetBkColor(HDC DC, COLORREF Color);
COLORREF GetBkColor(HDC DC);
int SetBkMode(HDC DC, int Mode);
int GetBkMode(HDC DC);
int SetPolyFillMode(HDC DC, int Mode);
int GetPolyFillMode(HDC DC);
unsigned SetTextAlign(HDC DC, unsigned Align);
unsigned GetTextAlign(HDC DC);
// Beyond the platform's own calls: pens thinner than Pixels device pixels draw Pixels wide, so
// that the hairlines of a page printed at a high resolution stay visible. 0 (the default) leaves
// pens as they are.
int SetMinPenWidth(HDC DC, int Pixels);

// ---- Primitives ----------------------------------------------------------------------------
// Filled shapes leave out their right and bottom edge: Rectangle(0, 0, 10, 10) covers the
// pixels 0 to 9. Lines leave out their last point.

bool MoveToEx(HDC DC, Integer X, Integer Y, TPoint* Old);
bool LineTo(HDC DC, Integer X, Integer Y);
bool GetCurrentPositionEx(HDC DC, TPoint* P);
bool Polyline(HDC DC, const TPoint* Points, int Count);
bool PolyPolyline(HDC DC, const TPoint* Points, const LongWord* Counts, int Polylines);
bool Polygon(HDC DC, const TPoint* Points, int Count);
bool PolyPolygon(HDC DC, const TPoint* Points, const Integer* Counts, int Polygons);
bool Rectangle(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom);
bool Ellipse(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom);
bool RoundRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom, Integer Width,
               Integer Height);
// Arcs run counter-clockwise (on a screen whose Y axis points down) from the direction of
// (X3, Y3) to the direction of (X4, Y4), both seen from the centre of the bounding box; equal
// directions give the whole ellipse.
bool Arc(HDC DC, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3,
         Integer X4, Integer Y4);
bool Chord(HDC DC, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3,
           Integer X4, Integer Y4);
bool Pie(HDC DC, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3,
         Integer X4, Integer Y4);
bool FillRect(HDC DC, const TRect& R, HBRUSH Brush);
bool FrameRect(HDC DC, const TRect& R, HBRUSH Brush);
bool InvertRect(HDC DC, const TRect& R);
bool PatBlt(HDC DC, Integer X, Integer Y, Integer Width, Integer Height, LongWord Rop);
COLORREF SetPixel(HDC DC, Integer X, Integer Y, COLORREF Color);
// CLR_INVALID outside the device or the clip region.
COLORREF GetPixel(HDC DC, Integer X, Integer Y);

// ---- Regions -------------------------------------------------------------------------------
// A region is a set of pixels in the coordinates it was created with. Selected as clip region,
// they are device pixels; filled or framed, logical units of the context.

inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

HRGN CreateRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom);
HRGN CreateRectRgnIndirect(const TRect& R);
HRGN CreateEllipticRgn(Integer Left, Integer Top, Integer Right, Integer Bottom);
HRGN CreateEllipticRgnIndirect(const TRect& R);
HRGN CreateRoundRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom, Integer Width,
                        Integer Height);
HRGN CreatePolygonRgn(const TPoint* Points, int Count, int FillMode);
// Dest := Src1 combined with Src2 (Src2 is unused for RGN_COPY); the kind of the result.
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode);
int OffsetRgn(HRGN Region, Integer DX, Integer DY);
bool PtInRegion(HRGN Region, Integer X, Integer Y);
bool RectInRegion(HRGN Region, const TRect& R);
int GetRgnBox(HRGN Region, TRect* R);
bool EqualRgn(HRGN A, HRGN B);
bool FillRgn(HDC DC, HRGN Region, HBRUSH Brush);
// Paints the inner border of the region, Width wide and Height high, with Brush.
bool FrameRgn(HDC DC, HRGN Region, HBRUSH Brush, Integer Width, Integer Height);
bool PaintRgn(HDC DC, HRGN Region);

// Region is copied (device pixels); nil removes the clip region.
int SelectClipRgn(HDC DC, HRGN Region);
// Copies the clip region into Region: 1 when there is one, 0 when there is none, -1 on error.
int GetClipRgn(HDC DC, HRGN Region);
// The bounds of what can be drawn, in logical units: the clip region, else the whole device.
int GetClipBox(HDC DC, TRect* R);
int IntersectClipRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom);
int ExcludeClipRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom);

// ---- Text ----------------------------------------------------------------------------------

struct TEXTMETRIC {
  Integer tmHeight = 0;
  Integer tmAscent = 0;
  Integer tmDescent = 0;
  Integer tmInternalLeading = 0;
  Integer tmExternalLeading = 0;
  Integer tmAveCharWidth = 0;
  Integer tmMaxCharWidth = 0;
};

// Text is UTF-8; counts are in characters (code points), not bytes.
bool TextOut(HDC DC, Integer X, Integer Y, std::string_view Text);
inline constexpr unsigned ETO_OPAQUE = 2;
inline constexpr unsigned ETO_CLIPPED = 4;
bool ExtTextOut(HDC DC, Integer X, Integer Y, unsigned Options, const TRect* R,
                std::string_view Text);
// The extent of the text in logical units: width and cell height.
bool GetTextExtentPoint32(HDC DC, std::string_view Text, TSize* Size);
// How many leading characters fit into MaxExtent logical units (Fit), and the extent of all.
bool GetTextExtentExPoint(HDC DC, std::string_view Text, Integer MaxExtent, int* Fit,
                          TSize* Size);
bool GetTextMetrics(HDC DC, TEXTMETRIC* Metrics);
// How many characters the text measurements of this process have measured so far. A layout
// that measures its text over and over shows here, whatever the speed of the machine.
std::uint64_t MeasuredCharacters();
// How many platform fonts the device contexts of this process have built for their selected
// fonts so far: one per change of font or of its size on the device, not one per measurement.
std::uint64_t DeviceFontBuilds();
// A number that stays the same exactly while text measures alike on DC in logical units: the
// same selected font at the same device size, the same mapping of lengths. 0 without a context.
std::uint64_t TextMeasuringIdentity(HDC DC);
std::string GetTextFace(HDC DC);

inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_EXTERNALLEADING = 0x200;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;

struct DRAWTEXTPARAMS {
  unsigned cbSize = sizeof(DRAWTEXTPARAMS);
  int iTabLength = 8;
  int iLeftMargin = 0;
  int iRightMargin = 0;
  unsigned uiLengthDrawn = 0;
};

// Lays the text out in R (logical units). With DT_CALCRECT nothing is drawn and R's right and
// bottom are moved to fit the text: the width becomes that of the widest line, which is wider
// than R only for a word that does not fit. The height of the text in logical units; 0 on
// failure.
int DrawText(HDC DC, std::string_view Text, TRect* R, unsigned Format);
int DrawTextEx(HDC DC, std::string_view Text, TRect* R, unsigned Format,
               DRAWTEXTPARAMS* Params);

// ---- Block transfers -----------------------------------------------------------------------

inline constexpr LongWord SRCCOPY = 0x00CC0020;
inline constexpr LongWord SRCPAINT = 0x00EE0086;
inline constexpr LongWord SRCAND = 0x008800C6;
inline constexpr LongWord SRCINVERT = 0x00660046;
inline constexpr LongWord SRCERASE = 0x00440328;
inline constexpr LongWord NOTSRCCOPY = 0x00330008;
inline constexpr LongWord MERGEPAINT = 0x00BB0226;
inline constexpr LongWord DSTINVERT = 0x00550009;
inline constexpr LongWord PATCOPY = 0x00F00021;
inline constexpr LongWord BLACKNESS = 0x00000042;
inline constexpr LongWord WHITENESS = 0x00FF0062;

// The source must be a context that draws into an image (a bitmap's canvas).
bool BitBlt(HDC Dest, Integer X, Integer Y, Integer Width, Integer Height, HDC Src, Integer XSrc,
            Integer YSrc, LongWord Rop);
bool StretchBlt(HDC Dest, Integer X, Integer Y, Integer Width, Integer Height, HDC Src,
                Integer XSrc, Integer YSrc, Integer WidthSrc, Integer HeightSrc, LongWord Rop);
// Copies a rectangle like StretchBlt with SRCCOPY but leaves out the source pixels of the colour
// Transparent.
bool TransparentBlt(HDC Dest, Integer X, Integer Y, Integer Width, Integer Height, HDC Src, Integer XSrc,
                    Integer YSrc, Integer WidthSrc, Integer HeightSrc, COLORREF Transparent);

// A context that draws into an image of its own, of the same resolution as DC (or the screen
// for nil); it starts with a 1 × 1 image. Free it with DeleteDC.
HDC CreateCompatibleDC(HDC DC);
bool DeleteDC(HDC DC);

// A context keeps one painter for all its calls and applies only what changed between them. Off,
// every call begins a painter of its own, applies the whole state, draws fill and outline
// separately and ends the painter again: the plain way, whose pixels must be the same.
void SetPersistentPainting(bool On);
bool PersistentPainting();

// Images and pictures that cannot be read or are not what they claim to be.
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EInvalidGraphicOperation : public Exception { using Exception::Exception; };
