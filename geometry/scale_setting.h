#pragma once

// World units and the mapping to device pixels. A drawing holds integer coordinates that count
// steps of MinUnit; TScaleSetting turns them into pixels at a reciprocal scale through an
// anisotropic mapping whose origin sits at a chosen corner of the window.

#include <algorithm>

#include "platform/core/classes.h"
#include "platform/core/device_context.h"
#include "platform/core/types.h"

class TCanvas;

enum TLenUnits { Meter, dm, cm, mm, mm_10, Pixel };
enum TOrigin { LeftTop, LeftBottom, RightTop, RightBottom, Center };

// Bits of TScaleSetting::ScaleState.
inline constexpr Word sfScaleChanged = 0x0001;   // objects must re-measure before use
inline constexpr Word sfLabelFont = 0x0002;      // a legacy label set the shared font height
inline constexpr Word sfMappingDirty = 0x0004;   // the device mapping must be applied again
inline constexpr Word sfFixedExtents = 0x0008;   // map with the fixed extents, without signs
inline constexpr Word sfPrinting = 0x0010;       // a page is being printed
inline constexpr Word sfExtentChanged = 0x0020;  // a layer's extent grew
inline constexpr Word sfRefit = 0x0040;          // another fit pass is wanted
inline constexpr Word sfCenterX = 0x0080;        // PlaceOrigin centres horizontally
inline constexpr Word sfCenterY = 0x0100;        // PlaceOrigin centres vertically
inline constexpr Word sfMoving = 0x0200;         // objects are being dragged
inline constexpr Word sfDesigning = 0x0400;      // the owning box is in the form designer

// The largest logical or device extent the mapping produces.
inline constexpr Integer MaxCoord = 32767;
// A drawing box zooms out no further than 1:1,000,000 unless told otherwise: a map of a country
// on a screen, far beyond the drawings the kit is made for.
inline constexpr Integer DefaultRcp_OutLimit = 1000000;

// Metres per unit (for MinUnit); Pixel has no length and answers 1.
double UnitLength(TLenUnits Unit);
// Units per metre (for Measure); Pixel answers 1.
double UnitsPerMetre(TLenUnits Unit);

// What ZoomToFit needs of a drawing box and its document.
class TFitTarget {
public:
  virtual ~TFitTarget() = default;
  // The box's client rectangle in device pixels.
  virtual TRect FitClientRect() = 0;
  virtual void GetExtent(TRect& R) = 0;
  virtual void InvalidateExtents() = 0;
  // Every object re-measures itself for the new scale.
  virtual void ScaleChangedAll() = 0;
};

class TScaleSetting : public TPersistent {
public:
  explicit TScaleSetting(TCanvas* Canvas);

  TCanvas* Canvas() const { return FCanvas; }
  // A setting made for another device (a printer page) draws on that device's canvas.
  void SetCanvas(TCanvas* Value) { FCanvas = Value; }

  // Published properties.
  Integer BlankZone() const { return FBlankZone; }
  void SetBlankZone(Integer Value) { FBlankZone = Value; }
  TLenUnits MinUnit() const { return FMinUnit; }
  void SetMinUnit(TLenUnits Value);
  TLenUnits Measure() const { return FMeasure; }
  void SetMeasure(TLenUnits Value) { FMeasure = Value; }
  Integer Rcp_Limit() const;
  void SetRcp_Limit(Integer Value);
  // The largest reciprocal scale the drawing box zooms out to (0: only the mapping's own bound).
  Integer Rcp_OutLimit() const { return FRcp_OutLimit; }
  void SetRcp_OutLimit(Integer Value) { FRcp_OutLimit = std::max(Value, 0); }
  TOrigin Origin() const { return FOrigin; }
  void SetOrigin(TOrigin Value) { FOrigin = Value; }
  double MaxWorld() const;
  void SetMaxWorld(double D);
  Integer Rcp_Scale() const { return FRcp_Scale; }
  void SetRcp_Scale(Integer Value);
  TNotifyEvent OnScaleChange;

  // Scale.
  double Scale() const { return FScale; }
  double ScaleLimit() const { return FScaleLimit; }
  double GetScale() const;
  void SetScale(double D);
  // The smallest scale zooming out reaches: 1 / Rcp_OutLimit, and never one so small that the
  // extents cannot show it (the mapping would jump to a larger scale instead).
  double ZoomOutLimit() const;

  // Units.
  double ToMeasure(Integer V) const;
  Integer FromMeasure(double D) const;
  Integer WorldToPixels(Integer V) const;
  Integer PixelsToWorld(Integer V) const;
  Integer MillimetresToPixels(double D) const;
  Integer MinMarkSize() const;
  Integer MeasureDecimals() const;

  // Orientation.
  bool FlippedX() const;
  bool FlippedY() const;
  Integer SignX() const { return FlippedX() ? -1 : 1; }
  Integer SignY() const { return FlippedY() ? -1 : 1; }

  // Mapping.
  void ComputeExtents();
  void ApplyMapping(HDC DC);
  void FitScale(const TRect& Client, const TRect& Extent);
  void PlaceOrigin(const TRect& Client, const TRect& Extent);
  void ZoomToFit(TFitTarget& Target);
  Integer ViewportExt() const { return FViewportExt; }
  Integer WindowExt() const { return FWindowExt; }
  Integer FixedViewportExt() const { return FFixedViewportExt; }
  Integer FixedWindowExt() const { return FFixedWindowExt; }
  void SetFixedExtents(Integer ViewportExt, Integer WindowExt);

  Integer PixelsPerMetre() const { return FPixelsPerMetre; }
  void SetPixelsPerMetre(Integer V);
  // What the owning drawing box does when it has loaded: derive the scale, the pixels per metre
  // of the screen and the extents, fix the extents, put the origin at its corner of the client
  // area and make this setting current.
  void InitRuntime(Integer ScreenPixelsPerInch, Integer ClientWidth, Integer ClientHeight);

  // Origins in device pixels: the base origin for unscrolled views, the current one after
  // scrolling.
  Integer BaseOriginX() const { return FBaseOriginX; }
  Integer BaseOriginY() const { return FBaseOriginY; }
  void SetBaseOriginX(Integer V) { FBaseOriginX = V; }
  void SetBaseOriginY(Integer V) { FBaseOriginY = V; }
  Integer OriginX() const { return FOriginX; }
  Integer OriginY() const { return FOriginY; }
  void SetOriginX(Integer V) { FOriginX = V; }
  void SetOriginY(Integer V) { FOriginY = V; }

  const TRect& VisibleRect() const { return FVisibleRect; }
  void SetVisibleRect(const TRect& R) { FVisibleRect = R; }
  void VisibleTopLeft(TPoint& P) const;

  Word ScaleState() const { return FScaleState; }
  void SetScaleState(Word State) { FScaleState = State; }
  bool HasState(Word Bits) const { return (FScaleState & Bits) != 0; }
  void IncludeState(Word Bits) { FScaleState |= Bits; }
  void ExcludeState(Word Bits) { FScaleState &= static_cast<Word>(~Bits); }

  void Assign(const TPersistent* Source) override;

private:
  // Sets the extents for the current scale; returns true when the scale had to be raised to the
  // smallest one the extents can represent (the scale then changed).
  bool FitExtents();
  // Every object re-measures for the current scale, with the mapping applied.
  void RescaleFor(TFitTarget& Target);
  // The passes that follow the first fit while objects ask for another one.
  void Refit(TFitTarget& Target, const TRect& Client);
  void ScaleChangeDone();
  double U() const { return UnitLength(FMinUnit); }
  double M() const { return UnitsPerMetre(FMeasure); }

  TCanvas* FCanvas;  // not owned
  Integer FBaseOriginX = 0;
  Integer FBaseOriginY = 0;
  Integer FOriginX = 0;
  Integer FOriginY = 0;
  Integer FViewportExt = 0;
  Integer FWindowExt = 0;
  TLenUnits FMinUnit = mm_10;
  double FScale = 0;
  double FScaleLimit = 0;
  TLenUnits FMeasure = Meter;
  Integer FPixelsPerMetre = 0;
  Integer FBlankZone = 0;
  TOrigin FOrigin = LeftTop;
  Integer FFixedViewportExt = 0;
  Integer FFixedWindowExt = 0;
  Integer FRcp_Scale = 1;
  Integer FRcp_OutLimit = DefaultRcp_OutLimit;
  TRect FVisibleRect;
  Word FScaleState = 0;
};
