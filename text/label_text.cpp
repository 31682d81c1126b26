/*
 * A label is a point object that owns an inner word-wrapping text object and sizes its own frame
 * around that text by the generator's shape. Text, scale and grip changes go through FitFrame,
 * which works out the frame size and links the text inside at half of each leftover margin.
 * ReportSizeSince then calls BoundsChanged only if the width or height differs from a size taken
 * before the change. With word break on and no rotation, the side grips set the text's wrap width
 * instead of moving the label. Drawing and streaming handle the inner text right after the label
 * itself.
 */
#include "text/label_text.h"

#include <cmath>

#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/object_records.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "surface/draw_box.h"
#include "tools/creators.h"

PW_OBJECT_CLASS_IMPL(TTxtLabObj, TPointObj)

namespace {
// To the nearest integer, ties to even.
Integer Nearest(double V) { return SaturatedInt(static_cast<Int64>(std::nearbyint(V))); }
}  // namespace

TTxtLabObj::TTxtLabObj(TpwCreator* ACreator) : TPointObj(ACreator) {
  // A label with the stLine shape is refused with an exception before the inner text is created.
  if (Generator() != nullptr && Generator()->Shape() == stLine) throw Exception("stLine is not allowed as shape type");
  FLabelText = std::make_unique<TTextWbrkObj>(ACreator);
  FLabelText->SetMaster(this);
}

TTxtLabObj::~TTxtLabObj() = default;

const TCustomTxtLabGenerator* TTxtLabObj::LabGenerator() const {
  return dynamic_cast<const TCustomTxtLabGenerator*>(Generator());
}

std::string TTxtLabObj::GetText() { return FLabelText->GetText(); }

// True only when the object's class is exactly TTxtLabObj, not a subclass of it.
bool TTxtLabObj::BoundsReported() const { return ClassType() == StaticClass(); }

// The label's size is its text's and the frame's: a text that grows inside a frame of the same
// margins leaves FitFrame nothing to do, and the label tells of it here.
void TTxtLabObj::ReportSizeSince(const TSize& Before) {
  if (GetWidth() != Before.cx || GetHeight() != Before.cy) BoundsChanged();
}

void TTxtLabObj::SetText(const std::string& Value) {
  const TSize before{GetWidth(), GetHeight()};
  FLabelText->SetText(Value);
  FitFrame();
  ReportSizeSince(before);
}

// Width is the text width plus the horizontal link offset on both sides, e.g. 100 + 2·5 = 110,
// computed in 64 bits and saturated.
Integer TTxtLabObj::GetWidth() { return SaturatedInt(Int64{FLabelText->GetWidth()} + 2 * Int64{FLabelText->MasterDX()}); }

// Height also adds the generator's HotspotY on both sides, or 0 without a generator.
Integer TTxtLabObj::GetHeight() {
  const Integer hotspotY = Generator() != nullptr ? Generator()->HotspotY() : 0;
  return SaturatedInt(Int64{FLabelText->GetHeight()} + 2 * (Int64{FLabelText->MasterDY()} + hotspotY));
}

void TTxtLabObj::FitFrame() {
  const Int64 w = FLabelText->GetWidth();
  const Int64 h = FLabelText->GetHeight();
  const TCustomTxtLabGenerator* generator = LabGenerator();
  // Without a label generator the frame margins default to 1.
  const Int64 fx = generator != nullptr ? generator->FrameDX() : 1;
  const Int64 fy = generator != nullptr ? generator->FrameDY() : 1;
  Int64 fw = w + 2 * fx;
  Int64 fh = h + 2 * fy;
  const TShapetype shape = Generator() != nullptr ? Generator()->Shape() : stRectangle;
  switch (shape) {
    case stEllipse: {
      const double c = static_cast<double>(w + 2 * fx);
      const double f = static_cast<double>(h / 2 + fy);
      // Ellipse: with c = 30 and f = 20, fw = round(√1300 + 20) = 56, and fh is the chord at
      // half-width c/2: 2·√(28² − 15²) ≈ 47.
      fw = Nearest(std::sqrt(c * c + f * f) + f);
      const double half = fw / 2.0;
      fh = Nearest(2 * std::sqrt(std::max(0.0, half * half - (c / 2) * (c / 2))));
      break;
    }
    case stCircle: {
      const double a = static_cast<double>(w + 2 * fx);
      const double b = static_cast<double>(h + 2 * fy);
      // Circle: the diagonal of the text box with its margins, e.g. 30 and 40 give 50.
      fw = fh = Nearest(std::sqrt(a * a + b * b));
      break;
    }
    case stSquare: fw = fh = std::max(w + 2 * fx, h + 2 * fy); break;
    case stRoundRect:
    case stRoundSquare: {
      // Corner radius, added to the margins on every side; the round square then takes the larger
      // side for both.
      const Int64 r = Nearest(static_cast<double>(std::min(w, h)) / CornerDivisor() * 0.15);
      fw = w + 2 * (fx + r);
      fh = h + 2 * (fy + r);
      if (shape == stRoundSquare) fw = fh = std::max(fw, fh);
      break;
    }
    default: break;
  }
  // Returns early when the size already matches, so the link and bounds are left untouched.
  if (fw == GetWidth() && fh == GetHeight()) return;
  // Integer division drops half a unit from an odd leftover margin.
  FLabelText->SetMasterLink(this, static_cast<Integer>((fw - w) / 2), static_cast<Integer>((fh - h) / 2));
  BoundsChanged();
}

bool TTxtLabObj::WrapGrips() {
  const TCustomTxtLabGenerator* generator = LabGenerator();
  return !IsRotated() && generator != nullptr && generator->WordBreak() > 0;
}

Byte TTxtLabObj::Handles(const TPoint& P, Byte Mode) {
  if (!WrapGrips()) return TPointObj::Handles(P, Mode);
  // Grip half-size falls back to 3 without a current scale.
  const Integer m = CurrentScale != nullptr ? CurrentScale->MinMarkSize() : 3;
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  // Round shapes get grips only at the middle of the left and right sides; other shapes draw all
  // four corners.
  const bool round = Generator()->Shape() == stEllipse || Generator()->Shape() == stCircle;
  if (Mode == 0) {
    if (TCanvas* canvas = ScaleCanvas()) {
      auto grip = [&](Integer X, Integer Y) { canvas->Rectangle(X - m, Y - m, X + m, Y + m); };
      if (round) {
        grip(0, h / 2);
        grip(w, h / 2);
      } else {
        for (Integer x : {0, w})
          for (Integer y : {0, h}) grip(x, y);
      }
    }
  } else if (Mode == 1) {
    auto near = [m](Int64 A, Int64 B) { return std::abs(A - B) <= m; };
    Byte handle = 0;
    if (round) {
      if (near(P.X, 0) && near(P.Y, h / 2)) handle = 1;
      else if (near(P.X, w) && near(P.Y, h / 2)) handle = 2;
    } else {
      // For non-round shapes the hit test checks only X, so any point within m of the left or
      // right edge is grip 1 or 2.
      if (near(P.X, 0)) handle = 1;
      else if (near(P.X, w)) handle = 2;
    }
    if (handle != 0) return AnswerGrip(*this, handle);
  }
  return AnswerGrip(*this, 0);
}

void TTxtLabObj::MoveBy(const TPoint& D) {
  if (!(WrapGrips() && HasFlag(ofHandles) && ActiveHandle != 0)) {
    TPointObj::MoveBy(D);
    return;
  }
  const Int64 signX = CurrentScale != nullptr ? CurrentScale->SignX() : 1;
  // Dragging a grip sets the text width f = √|a² − h²|. For example, width 100, D.X 20 and height
  // 60 give a = 120 and f = 104, with the text linked (120 − 104)/2 = 8 from the left.
  const Int64 a = Int64{GetWidth()} + signX * D.X;
  const double e = static_cast<double>(a) * static_cast<double>(a) - static_cast<double>(GetHeight()) * GetHeight();
  const Integer f = Nearest(std::sqrt(std::abs(e)));
  FLabelText->SetTextWidth(f);
  FLabelText->SetMasterLink(this, static_cast<Integer>((a - f) / 2), FLabelText->MasterDY());
  BoundsChanged();
}

void TTxtLabObj::EndMove() {
  const TSize before{GetWidth(), GetHeight()};
  // The rotation grip only hands the label's angle to the text; any other grip finishes the text's
  // move and refits the frame.
  if (ActiveHandle == RotationHandleCode) {
    FLabelText->SetAngle(GetAngle());
  } else if (ActiveHandle != 0) {
    FLabelText->EndMove();
    FitFrame();
  }
  ReportSizeSince(before);
  TPointObj::EndMove();
}

void TTxtLabObj::ScaleChanged() {
  const TSize before{GetWidth(), GetHeight()};
  FLabelText->ScaleChanged();
  const TCustomTxtLabGenerator* generator = LabGenerator();
  // A WYSIWYG generator keeps the frame as it is when the scale changes.
  if (generator == nullptr || !generator->WYSIWYG()) FitFrame();
  ReportSizeSince(before);
}

void TTxtLabObj::DrawObject() {
  TPointObj::DrawObject();
  TCanvas* canvas = ScaleCanvas();
  if (canvas == nullptr) return;
  HDC dc = canvas->Handle();
  TPoint previous;
  // The window origin is shifted to the text's position, rotated about the label's X and Y when
  // turned, so the text draws in its own coordinates; the previous origin is then restored.
  if (IsRotated()) {
    TPoint p{FLabelText->GetX(), FLabelText->GetY()};
    RotatePoint(p, {GetX(), GetY()}, GetAngle());
    SetWindowOrgEx(dc, SaturatedInt(-Int64{p.X}), SaturatedInt(-Int64{p.Y}), &previous);
  } else {
    SetWindowOrgEx(dc, SaturatedInt(-Int64{FLabelText->GetLeft()}), SaturatedInt(-Int64{FLabelText->GetTop()}), &previous);
  }
  FLabelText->DrawObject();
  SetWindowOrgEx(dc, previous.X, previous.Y, nullptr);
}

// The inner text's record follows the label's; its master is always the label itself.
void TTxtLabObj::ReadWrite(TStream* Stream, Byte Mode) {
  TPointObj::ReadWrite(Stream, Mode);
  if (Stream == nullptr) return;
  if (IsWriteMode(Mode)) {
    FLabelText->ReadWrite(Stream, Mode);
  } else if (IsReadMode(Mode)) {
    // A pasted child is read as a load.
    StreamChild(*Stream, FLabelText.get(), Mode == smPaste ? smLoad : Mode);
    // Re-links the text to this label, keeping its stored offsets, and clears the pending-link
    // flag since the link is now set.
    if (FLabelText->HasFlag(ofSlave)) FLabelText->SetMasterLink(this, FLabelText->MasterDX(), FLabelText->MasterDY());
    FLabelText->ExcludeFlags(ofLinkPending);
    BoundsChanged();
  }
}
