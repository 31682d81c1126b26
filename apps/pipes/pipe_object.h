#pragma once

// The pipe of the pipe-network editor: a line between two nodes with a material and a nominal
// diameter, and the dialog that shows them.

#include <memory>
#include <string>

#include "objects/line_object.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"

class TPipeObj : public TLineObj {
  PW_OBJECT_CLASS(TPipeObj)

public:
  explicit TPipeObj(TCreatorHost* ACreator) : TLineObj(ACreator) {}

  void ReadWrite(TStream* Stream, Byte Mode) override;
  bool BoundsReported() const override;

  // At most five characters: a length byte and five character bytes, stored as they are.
  std::string Material() const;
  void SetMaterial(const std::string& Value);
  Integer DN() const { return FDN; }
  void SetDN(Integer Value) { FDN = Value; }
  // The distance from start to end in the drawing's measuring unit.
  double PipeLength();
  // Shows the pipe information dialog; the pipe stays as it is.
  void ShowInfo();

private:
  Byte FMaterial[6] = {};
  Integer FDN = 0;
};

// "Pipe Information": the pipe's number, its two nodes, its diameter and material.
class TPipeEditor : public TForm {
public:
  explicit TPipeEditor(TComponent* AOwner);
  void ShowPipe(TPipeObj* Pipe);

  TLabel* IDLab = nullptr;
  TLabel* KN1Lab = nullptr;
  TLabel* KN2Lab = nullptr;
  TLabel* DNLab = nullptr;
  TLabel* MatLab = nullptr;
  // Beyond the close box: a button that closes the dialog, and with it Return and Escape.
  TButton* CloseBtn = nullptr;
};
