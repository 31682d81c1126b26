#pragma once

// Framed labels: a point object whose frame (an ellipse by default) is sized around an inner
// word-breaking text, so that the frame always fits the text. The inner text is the label's
// slave and lives only inside the label, not in the document.

#include <memory>

#include "text/text_object.h"

class TTxtLabObj : public TPointObj {
  PW_OBJECT_CLASS(TTxtLabObj)

public:
  explicit TTxtLabObj(TpwCreator* ACreator);
  ~TTxtLabObj() override;

  std::string GetText() override;
  void SetText(const std::string& Value) override;
  Integer GetHeight() override;
  Integer GetWidth() override;
  Byte Handles(const TPoint& P, Byte Mode) override;
  void ReadWrite(TStream* Stream, Byte Mode) override;
  void MoveBy(const TPoint& D) override;
  void EndMove() override;
  void ScaleChanged() override;
  void DrawObject() override;
  bool BoundsReported() const override;
  bool BoundsFollowScale() const override { return true; }

  TTextWbrkObj* LabelText() const { return FLabelText.get(); }
  // Sizes the frame around the text by the generator's shape and margins.
  void FitFrame();

private:
  const TCustomTxtLabGenerator* LabGenerator() const;
  void ReportSizeSince(const TSize& Before);
  bool WrapGrips();

  std::unique_ptr<TTextWbrkObj> FLabelText;
};
