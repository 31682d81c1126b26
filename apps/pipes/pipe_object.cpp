/*
 * Adds a material and a nominal diameter to the line object, stores them after the line's own
 * fields, measures the pipe and shows it in a read-only dialog. The material is kept as a length
 * byte followed by up to five character bytes, and is read and written as six raw bytes, so
 * Material and SetMaterial must keep that layout.
 */
#include "apps/pipes/pipe_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "objects/object_records.h"
#include "platform/ui/dialogs.h"

PW_OBJECT_CLASS_IMPL(TPipeObj, TLineObj)

std::string TPipeObj::Material() const {
  // The length byte is capped at five, so a stored value above 5 still reads inside the array.
  const std::size_t length = std::min<std::size_t>(FMaterial[0], 5);
  return std::string(reinterpret_cast<const char*>(FMaterial + 1), length);
}

void TPipeObj::SetMaterial(const std::string& Value) {
  // Longer text is cut to its first five bytes, e.g. "Steel1" is kept as "Steel". Bytes beyond the
  // new length keep their old contents but are never read.
  const std::size_t length = std::min<std::size_t>(Value.size(), 5);
  FMaterial[0] = static_cast<Byte>(length);
  std::memcpy(FMaterial + 1, Value.data(), length);
}

// The pipe's fields beyond the line's do not touch its bounds.
bool TPipeObj::BoundsReported() const { return ClassType() == StaticClass(); }

void TPipeObj::ReadWrite(TStream* Stream, Byte Mode) {
  // The line's fields come first. The six material bytes and then the diameter must be read in the
  // same order they are written.
  TLineObj::ReadWrite(Stream, Mode);
  if (Stream == nullptr) return;
  if (IsWriteMode(Mode)) {
    Stream->WriteBuffer(FMaterial, 6);
    Stream->WriteInteger(FDN);
  } else if (IsReadMode(Mode)) {
    Stream->ReadBuffer(FMaterial, 6);
    FDN = Stream->ReadInteger();
  }
}

double TPipeObj::PipeLength() {
  // Straight distance between the two ends: ends 3 apart in X and 4 apart in Y give 5.
  const double dx = GetMeasureX() - GetMeasureX2();
  const double dy = GetMeasureY() - GetMeasureY2();
  return std::sqrt(dx * dx + dy * dy);
}

void TPipeObj::ShowInfo() {
  // The editor is freed when ShowInfo returns, after the modal dialog has closed.
  std::unique_ptr<TPipeEditor> editor(new TPipeEditor(nullptr));
  editor->ShowPipe(this);
  ShowModalForm(*editor);
}

// --- the dialog -----------------------------------------------------------------------------

TPipeEditor::TPipeEditor(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Pipe Information");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(247);
  SetClientHeight(169);
  // A positive height is the cell height in pixels, as the dialog was laid out with.
  TFont font;
  font.SetName("MS Sans Serif");
  font.SetHeight(11);
  SetFont(&font);
  // Each label is owned by the form, which frees it, and is shown on Parent.
  auto label = [this](TWinControl* Parent, const std::string& Caption, Integer X, Integer Y) {
    auto* l = new TLabel(this);
    l->SetCaption(Caption);
    l->SetLeft(X);
    l->SetTop(Y);
    l->SetParent(Parent);
    return l;
  };
  auto bevel = [this](Integer Y, Integer Height) {
    auto* b = new TBevel(this);
    b->SetBounds(8, Y, 231, Height);
    b->SetParent(this);
  };
  label(this, "ID-Nr:", 16, 10);
  IDLab = label(this, "", 96, 10);
  bevel(32, 40);
  label(this, "NODES:", 16, 44);
  KN1Lab = label(this, "", 96, 44);
  KN2Lab = label(this, "", 160, 44);
  bevel(80, 50);
  label(this, "Diameter:", 16, 88);
  DNLab = label(this, "", 96, 88);
  label(this, "Material:", 16, 108);
  MatLab = label(this, "", 96, 108);
  CloseBtn = new TButton(this);
  CloseBtn->SetCaption("Close");
  CloseBtn->SetBounds(164, 138, 75, 25);
  CloseBtn->SetModalResult(mrOk);
  CloseBtn->SetDefault(true);
  CloseBtn->SetCancel(true);
  CloseBtn->SetParent(this);
}

void TPipeEditor::ShowPipe(TPipeObj* Pipe) {
  IDLab->SetCaption(std::to_string(Pipe->ID()));
  KN1Lab->SetCaption(std::to_string(Pipe->GetMaster()->ID()));
  KN2Lab->SetCaption(std::to_string(Pipe->GetEndMaster()->ID()));
  DNLab->SetCaption(std::to_string(Pipe->DN()));
  MatLab->SetCaption(Pipe->Material());
}
