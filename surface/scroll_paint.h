#pragma once

// The scrolling paint control beneath the drawing box: a windowed control with two window
// scroll bars whose ranges and positions it holds itself, that scrolls its client pixels, can
// leave two fixed strips (rulers) in place while it scrolls, and paints through a canvas of its
// own.

#include <memory>
#include <optional>

#include "platform/graphics/canvas.h"
#include "platform/ui/controls.h"

class TScrollWinControl;

using TScrollBarInc = Word;  // 1..32767
enum TScrollBarKind : Byte { sbHorizontal = 0, sbVertical = 1 };

// Bits of TScrollWinControl::ScrollState that belong to the scrolling control.
inline constexpr Word ssScrolledX = 0x0040;     // scrolled horizontally since the last paint
inline constexpr Word ssScrolledY = 0x0080;     // scrolled vertically since the last paint
inline constexpr Word ssUpdatingBars = 0x0100;  // the bars are being updated

class TpwScrollBar : public TPersistent {
public:
  TpwScrollBar(TScrollWinControl* AControl, TScrollBarKind AKind);

  TScrollWinControl* Control() const { return FControl; }
  TScrollBarKind Kind() const { return FKind; }

  TScrollBarInc Increment() const { return FIncrement; }
  void SetIncrement(TScrollBarInc Value) { FIncrement = Value < 1 ? 1 : (Value > 32767 ? 32767 : Value); }
  Integer Position() const { return FPosition; }
  void SetPosition(Integer Value);
  Integer Range() const { return FRange; }
  void SetRange(Integer Value);
  void DoSetRange(Integer Value);
  Integer BaseRange() const { return FBaseRange; }
  Integer MaxPosition() const { return FMaxPosition; }
  Word Margin() const { return FMargin; }
  void SetMargin(Word Value) { FMargin = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Tracking() const { return FTracking; }
  void SetTracking(bool Value) { FTracking = Value; }
  bool Scaled() const { return FScaled; }
  void SetScaled(bool Value) { FScaled = Value; }
  bool IsRangeStored() const;

  void Assign(const TPersistent* Source) override;
  // Range and position to 0 without any other effect.
  void Clear();
  // The visible extent along the bar, with or without the other bar.
  Integer ControlSize(bool ControlSB, bool AssumeSB) const;
  bool NeedsScrollBar() const;
  void ScrollMessage(const TMessage& Message);
  void UpdateBar(bool ControlSB, bool AssumeSB);

private:
  friend class TScrollWinControl;

  TScrollWinControl* FControl;
  TScrollBarInc FIncrement = 8;
  Integer FPosition = 0;
  Integer FRange = 0;
  Integer FBaseRange = 0;
  Integer FMaxPosition = 0;
  TScrollBarKind FKind;
  Word FMargin = 0;
  bool FVisible = true;
  bool FTracking = false;
  bool FScaled = false;
};

class TScrollWinControl : public TWinControl {
public:
  explicit TScrollWinControl(TComponent* AOwner);
  ~TScrollWinControl() override;

  TpwScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
  TpwScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
  void SetHorzScrollBar(const TpwScrollBar* Value) { FHorzScrollBar->Assign(Value); }
  void SetVertScrollBar(const TpwScrollBar* Value) { FVertScrollBar->Assign(Value); }
  bool AutoRange() const { return FAutoRange; }
  void SetAutoRange(bool Value) { FAutoRange = Value; }
  Integer SizeNesting() const { return FSizeNesting; }
  Word ScrollState() const { return FScrollState; }
  void SetScrollState(Word Value) { FScrollState = Value; }
  void IncludeScrollState(Word Bits) { FScrollState |= Bits; }
  void ExcludeScrollState(Word Bits) { FScrollState &= static_cast<Word>(~Bits); }
  const std::optional<TRect>& FixedRectH() const { return FFixedRectH; }
  const std::optional<TRect>& FixedRectV() const { return FFixedRectV; }

  // Recomputes the ranges; here only the bars are updated.
  virtual void UpdateScrollRange();
  void UpdateScrollBars();
  // Moves the client pixels; fixed strips stay where they are.
  void ScrollBy(Integer DX, Integer DY);
  // Direct setting of ranges and positions, without scrolling and without touching the base
  // ranges.
  void SetRangesAndPositions(const TPoint& Range, const TPoint& Pos);
  void ScaleScrollBars(Integer M, Integer D);
  // The platform's form scaling: the bars first, then the bounds.
  virtual void ChangeScale(Integer M, Integer D);

  void Loaded() override;

protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WMSize(TMessage& Message) override;
  void WMHScroll(TMessage& Message) override;
  void WMVScroll(TMessage& Message) override;

  std::optional<TRect> FFixedRectH;
  std::optional<TRect> FFixedRectV;

private:
  void ScrollMessageFor(TpwScrollBar& Bar, TMessage& Message);

  std::unique_ptr<TpwScrollBar> FHorzScrollBar;
  std::unique_ptr<TpwScrollBar> FVertScrollBar;
  bool FAutoRange = true;
  Integer FSizeNesting = 0;
  Word FScrollState = 0;
};

enum TBorderStyle { bsNone, bsSingle };

class TScrollBx : public TScrollWinControl {
public:
  explicit TScrollBx(TComponent* AOwner);

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // The drawing box's switch for range computation and edge scrolling; not read here.
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value) { FAutoScroll = Value; }
  TNotifyEvent OnResize;

protected:
  void CreateParams(TCreateParams& Params) override;
  void WMSize(TMessage& Message) override;
  void Resize() override;

private:
  TBorderStyle FBorderStyle = bsSingle;
  bool FAutoScroll = false;
};

class TScrollPaint : public TScrollBx {
public:
  explicit TScrollPaint(TComponent* AOwner);
  ~TScrollPaint() override;

  TControlCanvas* Canvas() const { return FCanvas.get(); }
  // R in logical units of the canvas; stored in client pixels, normalised, so that a strip
  // given on flipped axes is kept in place as well.
  void SetFixedRectH(const TRect& R);
  void SetFixedRectV(const TRect& R);
  void RemoveFixedRectH() { FFixedRectH.reset(); }
  void RemoveFixedRectV() { FFixedRectV.reset(); }

protected:
  virtual void PaintContents();
  void PaintWindow(HDC DC) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

private:
  TRect ToClientRect(const TRect& R);

  std::unique_ptr<TControlCanvas> FCanvas;
};
