#pragma once

// A canvas draws on a device context that it obtains on demand, with its own pen, brush and font.
// The tools are selected into the context lazily: a tool is (re)selected before the next
// operation that needs it only after it changed or the context changed. Objects a caller selects
// into Handle() directly therefore stay in effect for the canvas's own operations until the
// canvas's tool of that kind changes.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/classes.h"
#include "platform/core/device_context.h"
#include "platform/graphics/graphics.h"

class TGraphic;

// How CopyRect combines source and destination (the block-transfer raster operations).
using TCopyMode = LongWord;
inline constexpr TCopyMode cmSrcCopy = SRCCOPY;
inline constexpr TCopyMode cmSrcAnd = SRCAND;
inline constexpr TCopyMode cmSrcInvert = SRCINVERT;
inline constexpr TCopyMode cmSrcPaint = SRCPAINT;
inline constexpr TCopyMode cmBlackness = BLACKNESS;
inline constexpr TCopyMode cmWhiteness = WHITENESS;

class TCanvas : public TPersistent {
public:
  TCanvas();
  ~TCanvas() override;

  // The device context, obtained through CreateHandle when the canvas has none yet.
  HDC Handle();
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  TFont* Font() const { return FFont.get(); }
  void SetPen(const TPen* Value) {
    if (Value != nullptr) FPen->AssignPen(*Value);
    else FPen->Assign(Value);
  }
  void SetBrush(const TBrush* Value) {
    if (Value != nullptr) FBrush->AssignBrush(*Value);
    else FBrush->Assign(Value);
  }
  void SetFont(const TFont* Value) {
    if (Value != nullptr) FFont->AssignFont(*Value);
    else FFont->Assign(Value);
  }
  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }

  // What can be drawn on, in logical units.
  TRect ClipRect();
  TPoint PenPos();
  void SetPenPos(TPoint Value);

  void MoveTo(Integer X, Integer Y);
  void LineTo(Integer X, Integer Y);
  void Polyline(std::span<const TPoint> Points);
  void Polygon(std::span<const TPoint> Points);
  void Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3);
  void Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);

  void TextOut(Integer X, Integer Y, std::string_view Text);
  void TextRect(const TRect& R, Integer X, Integer Y, std::string_view Text);
  // Extents in logical units.
  TSize TextExtent(std::string_view Text);
  Integer TextWidth(std::string_view Text) { return TextExtent(Text).cx; }
  Integer TextHeight(std::string_view Text) { return TextExtent(Text).cy; }

  // Graphics draw at their own size (in logical units) or stretched into R.
  void Draw(Integer X, Integer Y, TGraphic* Graphic);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  // Copies Source's rectangle into Dest with CopyMode.
  void CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect);

  TColor Pixels(Integer X, Integer Y);
  void SetPixels(Integer X, Integer Y, TColor Value);

  // Forgets which tools are selected, so that the next operation selects them again.
  void Refresh();

  TNotifyEvent OnChange;

protected:
  // Descendants obtain their device context here (a control's window, a bitmap, a printer page).
  virtual void CreateHandle();
  void Changed();

  enum TStateFlag : unsigned { csHandleValid = 1, csPenValid = 2, csBrushValid = 4, csFontValid = 8 };
  void RequiredState(unsigned Required);

private:
  HDC FHandle = nullptr;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TFont> FFont;
  unsigned FState = 0;
  TCopyMode FCopyMode = cmSrcCopy;
};

// A canvas bound to a control. The windowing layer supplies how to obtain the control's device
// context and how to give it back; the canvas asks on first use and gives it back in FreeHandle.
class TControlCanvas : public TCanvas {
public:
  ~TControlCanvas() override;

  std::function<HDC()> OnAcquireHandle;
  std::function<void(HDC)> OnReleaseHandle;
  // Gives the context back to the control; the next operation obtains a fresh one.
  void FreeHandle();

protected:
  void CreateHandle() override;
};
