#pragma once

// Generators: the style template that every object of one creator shares. Objects refer to their
// creator, and the creator owns the generator, so changing a generator restyles all its objects
// at the next paint.

#include <memory>

#include "geometry/process_state.h"
#include "platform/core/sets.h"
#include "platform/core/streams.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/pictures.h"

enum TShapetype { stRectangle, stEllipse, stCircle, stSquare, stRoundRect, stRoundSquare, stLine, stRegion };

enum class TGeneratorOption {
  goStretchPicture, goRotation, goNoSizing, goNoHorzMove, goNoVertMove, goFndCursor, goDontFind,
  goMasterFont, goShadows
};
using TGeneratorOptions = TSet<TGeneratorOption, 2>;
inline constexpr TGeneratorOption goStretchPicture = TGeneratorOption::goStretchPicture;
inline constexpr TGeneratorOption goRotation = TGeneratorOption::goRotation;
inline constexpr TGeneratorOption goNoSizing = TGeneratorOption::goNoSizing;
inline constexpr TGeneratorOption goNoHorzMove = TGeneratorOption::goNoHorzMove;
inline constexpr TGeneratorOption goNoVertMove = TGeneratorOption::goNoVertMove;
inline constexpr TGeneratorOption goFndCursor = TGeneratorOption::goFndCursor;
inline constexpr TGeneratorOption goDontFind = TGeneratorOption::goDontFind;
inline constexpr TGeneratorOption goMasterFont = TGeneratorOption::goMasterFont;
inline constexpr TGeneratorOption goShadows = TGeneratorOption::goShadows;

// Class flags of a generator (one byte).
inline constexpr Byte gfHidden = 1;     // objects are neither drawn nor hit
inline constexpr Byte gfNotStored = 2;  // objects are skipped when layers are saved or backed up
inline constexpr Byte gfPrePaint = 4;   // objects get PrepareOutput before painting or printing

enum THorzAlign : Byte { haLeft, haCenter, haRight };
enum TVertAlign : Byte { vaTop, vaCenter, vaBottom };

class TCustomGenerator : public TPersistent {
public:
  TCustomGenerator();
  ~TCustomGenerator() override;

  Word ObjectCount() const { return FObjectCount; }
  void IncObjectCount() { ++FObjectCount; }
  void DecObjectCount() { --FObjectCount; }
  Word Counter() const { return FCounter; }
  void SetCounter(Word Value) { FCounter = Value; }
  TPen* Pen() const { return FPen.get(); }
  void SetPen(const TPen* Value) { FPen->Assign(Value); }
  TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(const TBrush* Value) { FBrush->Assign(Value); }
  TFont* Font() const { return FFont.get(); }
  // Replaces platform faces that have no counterpart here by portable ones, in Value too.
  void SetFont(TFont* Value);
  TShapetype Shape() const { return FShape; }
  void SetShape(TShapetype Value) { FShape = Value; }
  TGeneratorOptions Options() const { return FOptions; }
  // Virtual: some generators tie other settings to their options.
  virtual void SetOptions(TGeneratorOptions Value) { FOptions = Value; }
  bool HasOption(TGeneratorOption Option) const { return FOptions.Contains(Option); }
  Byte ClassFlags() const { return FClassFlags; }
  void SetClassFlags(Byte Value) { FClassFlags = Value; }
  TPicture* Picture() const { return FPicture.get(); }
  // Copies the picture; without goStretchPicture the generator takes its size.
  void SetPicture(const TPicture* Value);
  // Whether the picture holds a graphic.
  bool HasPicture() const;
  Integer ZOrder() const { return FZOrder; }
  void SetZOrder(Integer Value) {
    if (Value != FZOrder) ++ZOrderEpoch;
    FZOrder = Value;
  }
  Integer Layer() const { return FLayer; }
  void SetLayer(Integer Value) { FLayer = Value; }
  Integer HotspotX() const { return FHotspotX; }
  void SetHotspotX(Integer Value) { FHotspotX = Value; }
  Integer HotspotY() const { return FHotspotY; }
  void SetHotspotY(Integer Value) { FHotspotY = Value; }
  Integer SlaveX() const { return FSlaveX; }
  void SetSlaveX(Integer Value) { FSlaveX = Value; }
  Integer SlaveY() const { return FSlaveY; }
  void SetSlaveY(Integer Value) { FSlaveY = Value; }
  Integer Width() const { return FWidth; }
  void SetWidth(Integer Value) { FWidth = Value; }
  Integer Height() const { return FHeight; }
  void SetHeight(Integer Value) { FHeight = Value; }
  Integer DesignFontHeight() const { return FDesignFontHeight; }
  void SetDesignFontHeight(Integer Value) { FDesignFontHeight = Value; }

private:
  Word FObjectCount = 0;
  Word FCounter = 0;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TFont> FFont;
  TShapetype FShape = stRectangle;
  TGeneratorOptions FOptions;
  Byte FClassFlags = 0;
  std::unique_ptr<TPicture> FPicture;
  Integer FZOrder = 0;
  Integer FLayer = 0;
  Integer FHotspotX = 0;
  Integer FHotspotY = 0;
  Integer FSlaveX = 0;
  Integer FSlaveY = 0;
  Integer FWidth = 0;
  Integer FHeight = 0;
  Integer FDesignFontHeight = 0;
};

class TGenerator : public TCustomGenerator {};

// The generator of point objects: hotspot, slave offset and size.
class TPtGenerator : public TGenerator {
public:
  TPtGenerator();
};

class TTextAlign : public TPersistent {
public:
  THorzAlign Horz = haLeft;
  TVertAlign Vert = vaTop;
  // Mode 0 writes the two bytes, mode 1 reads them; other modes do nothing.
  virtual void ReadWrite(TStream& Stream, Byte Mode);
  void Assign(const TPersistent* Source) override;
};
