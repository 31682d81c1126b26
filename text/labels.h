#pragma once

// The older label creator, kept for drawings made with it: a label holds its own text and a
// frame (ellipse, circle, rectangle, rounded rectangle or square) sized around it. At every
// change of scale a label fits its font to its frame, and all labels of one creator share the
// smallest height fitted during a paint. A label that wraps cannot turn, so it keeps its wrap
// length in characters where other point objects keep their angle.

#include <optional>
#include <string>

#include "objects/point_object.h"
#include "text/text_generators.h"
#include "tools/creators.h"

class TLabelObj : public TPointObj {
  PW_OBJECT_CLASS(TLabelObj)

public:
  explicit TLabelObj(TpwCreator* ACreator);
  ~TLabelObj() override;

  std::string GetText() override;
  void SetText(const std::string& Value) override;
  Integer GetHeight() override { return FHeight; }
  Integer GetWidth() override { return FWidth; }
  void SetBreakWidth(Integer Value) override;
  Byte Handles(const TPoint& P, Byte Mode) override;
  void ReadWrite(TStream* Stream, Byte Mode) override;
  void MoveBy(const TPoint& D) override;
  void EndMove() override;
  void ScaleChanged() override;
  void DrawObject() override;
  double GetAngle() override;
  void SetAngle(double Value) override;

  // Virtual operations of this class, in slot order.
  // Sizes the frame around the text, measured in the mapping the box had when it loaded.
  virtual void Layout();
  virtual const TTextAlign* GetTextAlign();
  virtual void GetTextExtent(TSize& Size);

  bool HasText() const { return FText.has_value(); }
  // The wrap length of a wrapped label, in characters.
  Integer CharsPerLine() const { return FAngle; }
  Integer TextOffsetX() const { return FTextOffsetX; }
  Integer TextOffsetY() const { return FTextOffsetY; }
  Integer FontHeight() const { return FFontHeight; }

  // The five frame rules.
  void FrameRect(bool Rounded);
  void FrameCircle();
  void FrameEllipse();
  void FrameSquare(bool Rounded);
  void MeasureWrapped(TSize& Size);
  // How many leading characters fit into MaxExtent with the canvas's font, at least 3.
  void SetCharsPerLine(Integer MaxExtent);
  // Steps the canvas's font height until the label's line fills the frame's inner width.
  void FitLabelFont();
  // Hands the fitted height to the font all labels of the creator draw with.
  void ShareFontHeight();
  // Where the text goes, in local coordinates.
  void GetTextRect(TRect& R);
  void DrawLabelText();
  HFONT CreateLabelFont();

private:
  const TCustomTxtGenerator* LabelGenerator() const;
  Integer WordBreak() const;
  TShapetype FrameShape() const;
  // The font height the label was designed with (the loaded one, or the font's own before the
  // creator has loaded).
  Integer DesignHeight();
  // Stores a new frame; false when it is the frame the label has.
  bool StoreFrame(Int64 Width, Int64 Height, Int64 OffsetX, Int64 OffsetY);
  struct TFrameInput {
    TSize Text;
    Int64 FX = 0;
    Int64 FY = 0;
  };
  TFrameInput FrameInput();
  bool LabelFontShared() const;
  void MarkLabelFontShared();

  std::optional<std::string> FText;
  Integer FHeight = 10;
  Integer FWidth = 10;
  Integer FTextOffsetX = 0;
  Integer FTextOffsetY = 0;
  Integer FFontHeight = 0;
};

class TpwLabels : public TCustomPoints {
public:
  explicit TpwLabels(TComponent* AOwner);

  void Loaded() override;
  void CreateGenerator() override;
  void PaintFinished() override;
  void DefaultObjectData(TpwObject* Obj) override;
  TCapClass DefaultObjectClass() override;

  TTxtGenerator* TxtGenerator() const { return static_cast<TTxtGenerator*>(Generator()); }
  // Whether a label of this creator has set the shared font height during the current paint.
  bool LabelFontShared() const { return FLabelFontShared; }
  void SetLabelFontShared(bool Value) { FLabelFontShared = Value; }

private:
  bool FLabelFontShared = false;
};
