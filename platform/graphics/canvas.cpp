/*
 * TCanvas wraps a device context with its own pen, brush and font, and keeps in FState a bit set
 * of what is valid in that context. Each drawing method first calls RequiredState with the bits it
 * needs. RequiredState obtains the context through Handle and CreateHandle when it is missing,
 * selects only the tools whose bits are clear, and then sets the bits. Tool OnChange handlers
 * clear their own bit, SetHandle keeps only the handle bit, and Refresh clears the tool bits, so
 * tools are reselected lazily. Drawing methods end with Changed, which fires OnChange;
 * TControlCanvas gets and returns its context through two callbacks.
 */
#include "platform/graphics/canvas.h"

#include <vector>

#include "platform/graphics/pictures.h"

TCanvas::TCanvas()
    : FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()) {
  // A tool change only clears that tool's valid bit; the new tool is selected at the next
  // operation that needs it, not here.
  FPen->OnChange = [this](TObject*) { FState &= ~csPenValid; };
  FBrush->OnChange = [this](TObject*) { FState &= ~csBrushValid; };
  FFont->OnChange = [this](TObject*) { FState &= ~csFontValid; };
}

TCanvas::~TCanvas() = default;

HDC TCanvas::Handle() {
  if (FHandle == nullptr) CreateHandle();
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  // Setting the same context keeps the state, so tools already selected into it are not selected
  // again.
  if (FHandle == Value) return;
  FHandle = Value;
  // A new context has none of the canvas's tools selected, so only the handle bit is kept; a null
  // context clears every bit, and the next Handle call goes through CreateHandle again.
  FState = Value != nullptr ? unsigned{csHandleValid} : 0u;
}

// The base canvas cannot obtain a context, so Handle stays null and RequiredState returns without
// setting any bit.
void TCanvas::CreateHandle() {}

void TCanvas::Refresh() { FState &= csHandleValid; }

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

// Only the bits missing from FState are acted on. Example: Required = csHandleValid | csBrushValid
// (5) with FState = 3 (handle and pen) gives missing = 4, so only the brush is selected.
void TCanvas::RequiredState(unsigned Required) {
  const unsigned missing = Required & ~FState;
  if (missing == 0) return;
  // If no context can be obtained, no bit is set, so the next call tries again.
  if ((missing & csHandleValid) && Handle() == nullptr) return;
  HDC dc = FHandle;
  if (dc == nullptr) return;
  if (missing & csFontValid) {
    SelectObject(dc, FFont->Handle());
    SetTextColor(dc, ColorToRGB(FFont->Color()));
  }
  if (missing & csPenValid) {
    SelectObject(dc, FPen->Handle());
    SetROP2(dc, PenModeToRop2(FPen->Mode()));
  }
  if (missing & csBrushValid) {
    SelectObject(dc, FBrush->Handle());
    // A solid brush paints its background; hatches over a clear background leave the gaps alone.
    if (FBrush->Style() == bsSolid) {
      SetBkColor(dc, ColorToRGB(FBrush->Color()));
      SetBkMode(dc, OPAQUE);
    } else {
      // The background colour becomes the complement of the brush colour within 24 bits; for
      // example, 0x0000FF gives 0xFFFF00.
      SetBkColor(dc, ~ColorToRGB(FBrush->Color()) & 0xFFFFFF);
      SetBkMode(dc, TRANSPARENT);
    }
  }
  // FState gains all of Required; bits that were already valid were skipped above and stay set.
  FState |= Required;
}

TRect TCanvas::ClipRect() {
  RequiredState(csHandleValid);
  TRect r;
  GetClipBox(FHandle, &r);
  return r;
}

TPoint TCanvas::PenPos() {
  RequiredState(csHandleValid);
  TPoint p;
  GetCurrentPositionEx(FHandle, &p);
  return p;
}

void TCanvas::SetPenPos(TPoint Value) { MoveTo(Value.X, Value.Y); }

void TCanvas::MoveTo(Integer X, Integer Y) {
  RequiredState(csHandleValid);
  MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(Integer X, Integer Y) {
  // Lines and shapes need both pen and brush selected, whereas FillRect and FrameRect below pass
  // the brush handle themselves and need only the brush bit.
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::LineTo(FHandle, X, Y);
  Changed();
}

void TCanvas::Polyline(std::span<const TPoint> Points) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Polyline(FHandle, Points.data(), static_cast<int>(Points.size()));
  Changed();
}

void TCanvas::Polygon(std::span<const TPoint> Points) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Polygon(FHandle, Points.data(), static_cast<int>(Points.size()));
  Changed();
}

void TCanvas::Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Rectangle(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Ellipse(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
  Changed();
}

void TCanvas::Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Arc(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Chord(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  RequiredState(csHandleValid | csPenValid | csBrushValid);
  ::Pie(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::FillRect(const TRect& R) {
  RequiredState(csHandleValid | csBrushValid);
  ::FillRect(FHandle, R, FBrush->Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& R) {
  RequiredState(csHandleValid | csBrushValid);
  ::FrameRect(FHandle, R, FBrush->Handle());
  Changed();
}

void TCanvas::TextOut(Integer X, Integer Y, std::string_view Text) {
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  ::TextOut(FHandle, X, Y, Text);
  // The current position ends after the text: X plus the text's width in the canvas font, with Y
  // unchanged.
  MoveToEx(FHandle, X + TextWidth(Text), Y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& R, Integer X, Integer Y, std::string_view Text) {
  RequiredState(csHandleValid | csFontValid | csBrushValid);
  // With any brush style but bsClear the rectangle R is filled with the background behind the
  // text; a clear brush only clips to R.
  const unsigned options = FBrush->Style() != bsClear ? (ETO_CLIPPED | ETO_OPAQUE) : ETO_CLIPPED;
  ExtTextOut(FHandle, X, Y, options, &R, Text);
  Changed();
}

TSize TCanvas::TextExtent(std::string_view Text) {
  RequiredState(csHandleValid | csFontValid);
  TSize size;
  GetTextExtentPoint32(FHandle, Text, &size);
  return size;
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return;
  RequiredState(csHandleValid);
  // The graphic is drawn at its own size, in the rectangle from (X, Y) to X and Y plus its width
  // and height; Draw does not call Changed.
  Graphic->Draw(this, {X, Y, X + Graphic->Width(), Y + Graphic->Height()});
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return;
  RequiredState(csHandleValid);
  Graphic->Draw(this, R);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect) {
  if (Source == nullptr) return;
  RequiredState(csHandleValid | csBrushValid);
  Source->RequiredState(csHandleValid);
  // Widths and heights come from Width() and Height(), which wrap for sides more than 2^31 - 1
  // apart. Source->Handle() makes Source obtain its context if it has none.
  StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Source->Handle(), SourceRect.Left,
             SourceRect.Top, SourceRect.Width(), SourceRect.Height(), FCopyMode);
  Changed();
}

TColor TCanvas::Pixels(Integer X, Integer Y) {
  RequiredState(csHandleValid);
  const COLORREF c = GetPixel(FHandle, X, Y);
  // CLR_INVALID becomes -1; any other value is returned as the colour.
  return c == CLR_INVALID ? -1 : static_cast<TColor>(c);
}

void TCanvas::SetPixels(Integer X, Integer Y, TColor Value) {
  RequiredState(csHandleValid | csPenValid);
  SetPixel(FHandle, X, Y, ColorToRGB(Value));
  Changed();
}

// ---- TControlCanvas ----------------------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::CreateHandle() {
  // Without OnAcquireHandle the canvas stays without a context.
  if (OnAcquireHandle) SetHandle(OnAcquireHandle());
}

void TControlCanvas::FreeHandle() {
  if (!HandleAllocated()) return;
  // HandleAllocated was checked, so Handle here only answers the existing context.
  HDC dc = Handle();
  // The context is detached before OnReleaseHandle receives it, so the canvas no longer uses it,
  // and its next operation obtains a fresh one.
  SetHandle(nullptr);
  if (OnReleaseHandle) OnReleaseHandle(dc);
}
