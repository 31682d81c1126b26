#pragma once

// Colours and the drawing tools a canvas holds: pen, brush and font. Each tool describes itself
// in plain properties, tells its listeners when it changes, and makes the platform object
// (Handle) that a device context selects.

#include <string>

#include "platform/core/classes.h"
#include "platform/core/sets.h"
#include "platform/graphics/gdi.h"

// An RGB value 0x00BBGGRR, or a system colour (high byte 0xFF, low byte the colour index), or
// one of clNone / clDefault.
using TColor = Integer;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor clInfoBk = clSystemColor | 24;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour; system colours resolve to the platform's classic scheme.
COLORREF ColorToRGB(TColor Color);

// The base of pen, brush and font: change notification and the platform object.
class TGraphicsObject : public TPersistent {
public:
  ~TGraphicsObject() override;
  TNotifyEvent OnChange;
  // The platform object for the current properties, made on first use. Tools with the same
  // properties share it; it stays valid until this tool changes or goes.
  HGDIOBJ Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }

protected:
  // Forgets the platform object and tells the listeners. Setting a property to the value it has,
  // or assigning an equal tool, changes nothing and tells nobody.
  void Changed();
  virtual HGDIOBJ CreateHandle() const = 0;

private:
  HGDIOBJ FHandle = nullptr;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
inline constexpr TPenStyle psSolid = TPenStyle::psSolid;
inline constexpr TPenStyle psDash = TPenStyle::psDash;
inline constexpr TPenStyle psDot = TPenStyle::psDot;
inline constexpr TPenStyle psDashDot = TPenStyle::psDashDot;
inline constexpr TPenStyle psDashDotDot = TPenStyle::psDashDotDot;
inline constexpr TPenStyle psClear = TPenStyle::psClear;
inline constexpr TPenStyle psInsideFrame = TPenStyle::psInsideFrame;

enum class TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
inline constexpr TPenMode pmBlack = TPenMode::pmBlack;
inline constexpr TPenMode pmWhite = TPenMode::pmWhite;
inline constexpr TPenMode pmNop = TPenMode::pmNop;
inline constexpr TPenMode pmNot = TPenMode::pmNot;
inline constexpr TPenMode pmCopy = TPenMode::pmCopy;
inline constexpr TPenMode pmMerge = TPenMode::pmMerge;
inline constexpr TPenMode pmMask = TPenMode::pmMask;
inline constexpr TPenMode pmXor = TPenMode::pmXor;
inline constexpr TPenMode pmNotXor = TPenMode::pmNotXor;
// The raster mode (R2_…) of a pen mode.
int PenModeToRop2(TPenMode Mode);

class TPen : public TGraphicsObject {
public:
  TPen();
  void Assign(const TPersistent* Source) override;
  // Assign for a source known to be a pen.
  void AssignPen(const TPen& Source);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // In logical units of the context the pen draws on; 0 and 1 are one pixel.
  Integer Width() const { return FWidth; }
  void SetWidth(Integer Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  // The raster mode is state of the context, not of the pen object; the canvas applies it.
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);

protected:
  HGDIOBJ CreateHandle() const override;

private:
  TColor FColor = clBlack;
  Integer FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
inline constexpr TBrushStyle bsSolid = TBrushStyle::bsSolid;
inline constexpr TBrushStyle bsClear = TBrushStyle::bsClear;
inline constexpr TBrushStyle bsHorizontal = TBrushStyle::bsHorizontal;
inline constexpr TBrushStyle bsVertical = TBrushStyle::bsVertical;
inline constexpr TBrushStyle bsFDiagonal = TBrushStyle::bsFDiagonal;
inline constexpr TBrushStyle bsBDiagonal = TBrushStyle::bsBDiagonal;
inline constexpr TBrushStyle bsCross = TBrushStyle::bsCross;
inline constexpr TBrushStyle bsDiagCross = TBrushStyle::bsDiagCross;

class TBrush : public TGraphicsObject {
public:
  TBrush();
  void Assign(const TPersistent* Source) override;
  void AssignBrush(const TBrush& Source);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);

protected:
  HGDIOBJ CreateHandle() const override;

private:
  HGDIOBJ CreateBrushHandle() const;

  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, 1>;
inline constexpr TFontStyle fsBold = TFontStyle::fsBold;
inline constexpr TFontStyle fsItalic = TFontStyle::fsItalic;
inline constexpr TFontStyle fsUnderline = TFontStyle::fsUnderline;
inline constexpr TFontStyle fsStrikeOut = TFontStyle::fsStrikeOut;

enum class TFontPitch { fpDefault, fpVariable, fpFixed };
inline constexpr TFontPitch fpDefault = TFontPitch::fpDefault;
inline constexpr TFontPitch fpVariable = TFontPitch::fpVariable;
inline constexpr TFontPitch fpFixed = TFontPitch::fpFixed;

using TFontCharset = Byte;

class TFont : public TGraphicsObject {
public:
  TFont();
  void Assign(const TPersistent* Source) override;
  void AssignFont(const TFont& Source);

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  // Logical units: negative is the character height, positive the cell height.
  Integer Height() const { return FHeight; }
  void SetHeight(Integer Value);
  // Points at the screen's pixels per inch: Size = -Height * 72 / PixelsPerInch.
  Integer Size() const;
  void SetSize(Integer Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer Value) { FPixelsPerInch = Value; }
  // Takes the description of a platform font (the colour stays).
  void SetHandle(HFONT Value);

protected:
  HGDIOBJ CreateHandle() const override;

private:
  HGDIOBJ CreateFontHandle() const;

  std::string FName = "MS Sans Serif";
  Integer FHeight = -11;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontPitch FPitch = fpDefault;
  TFontCharset FCharset = DEFAULT_CHARSET;
  Integer FPixelsPerInch = 96;
};
