/*
 * Implements the base drawing object: its class record, lifetime bookkeeping with the generator
 * and document, position, bounds, selection, drawing and regions. A free object keeps FX, FY. A
 * slave keeps a 16-bit offset from its master and works out its place through SlavePosition, which
 * caches results while a TPositionScope is open and treats them as stale once PositionEpoch moves.
 * The setters call PositionsChanged before writing and BoundsChanged after. Drawing goes through
 * MoveOriginToSelf so shapes draw in local coordinates, and creator hooks may replace drawing,
 * regions and reference points; a move runs as BeginMove, MoveBy, EndMove.
 */
#include "objects/object_base.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "geometry/process_state.h"
#include "geometry/scale_setting.h"
#include "objects/object_host.h"
#include "objects/shadows.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/graphics/canvas.h"

// Walks up the Parent chain starting with this class itself, so a class inherits from itself; a
// null Other is never found.
bool TObjectClassInfo::InheritsFrom(const TObjectClassInfo* Other) const {
  for (const TObjectClassInfo* c = this; c != nullptr; c = c->Parent)
    if (c == Other) return true;
  return false;
}

TCapClass TpwObject::StaticClass() {
  // Built once on first call; the record has no parent, and its factory makes a plain TpwObject.
  static const TObjectClassInfo info{"TpwObject", nullptr,
                                     [](TCreatorHost* c) -> TpwObject* { return new TpwObject(c); }};
  return &info;
}

namespace {
// Keeps the low 16 bits as a signed value: 70000 becomes 4464, and 40000 becomes -25536.
SmallInt LowWord(Integer V) { return static_cast<SmallInt>(static_cast<Word>(V & 0xFFFF)); }

// Far more levels than any drawing holds; a ring of masters made at run time ends here.
constexpr std::size_t MaxChainDepth = std::size_t{1} << 20;
}  // namespace

TPositionScope::TPositionScope() {
  // Only the outermost scope bumps the epoch, so positions cached before it are not reused, while
  // nested scopes share one epoch.
  if (OpenPositionScopes++ == 0) ++PositionEpoch;
}

TPositionScope::~TPositionScope() { --OpenPositionScopes; }

// Bumping the epoch makes every cached FPosition stale at once.
void TpwObject::PositionsChanged() { ++PositionEpoch; }

namespace {
// Serials start at LastObjectSerial plus one and rise by one for each object.
LongWord NextSerial() { return ++LastObjectSerial; }
}  // namespace

TpwObject::TpwObject(TCreatorHost* ACreator) : FCreator(ACreator), FSerial(NextSerial()) {
  // Each object counts toward its generator; the destructor counts back down.
  if (TCustomGenerator* generator = Generator()) generator->IncObjectCount();
}

// The object's end is announced once, here: the document and its box drop it from the selection
// and the found object, and whatever hangs on it lets go, before the memory can be taken by
// another object.
TpwObject::~TpwObject() {
  if (TDocumentHost* document = DocumentHost()) document->ObjectGone(this);
  // A creator that went before its objects took its generator along: nothing to count down.
  if (TCustomGenerator* generator = Generator()) generator->DecObjectCount();
}

TpwCreator* TpwObject::Creator() const {
  // Null when FCreator yields no host.
  TCreatorHost* creator = FCreator.Get();
  return creator != nullptr ? creator->CreatorObject() : nullptr;
}

TCreatorHost* TpwObject::CreatorHost() const { return FCreator.Get(); }

TCustomGenerator* TpwObject::Generator() const {
  const TCreatorHost* creator = FCreator.Get();
  return creator != nullptr ? creator->Generator() : nullptr;
}

// --- plain state ----------------------------------------------------------------------------

Word TpwObject::GetToolID() const { return FCreator != nullptr ? FCreator->ToolID() : 0; }

TBoxHost* TpwObject::BoxHost() const { return FCreator != nullptr ? FCreator->BoxHost() : nullptr; }

TDocumentHost* TpwObject::DocumentHost() const {
  const TBoxHost* box = BoxHost();
  return box != nullptr ? box->DocumentHost() : nullptr;
}

TCustomDrawBox* TpwObject::GetDrawBox() const {
  TBoxHost* box = BoxHost();
  return box != nullptr ? box->DrawBox() : nullptr;
}

TpwDataMod* TpwObject::GetDataModule() const {
  TDocumentHost* document = DocumentHost();
  return document != nullptr ? document->DataModule() : nullptr;
}

TpwObject* TpwObject::GetMaster() {
  // Never null: an object that is not a slave or attached, or one without a master, is its own
  // master.
  return HasFlag(ofSlave | ofStartAttached) && FMaster != nullptr ? FMaster : this;
}

bool TpwObject::IsShown() const {
  const TCustomGenerator* generator = Generator();
  // Shown only when its own visible flag is up and its generator, if any, is not hidden.
  return HasFlag(ofVisible) && (generator == nullptr || (generator->ClassFlags() & gfHidden) == 0);
}

void TpwObject::SetVisible(bool Value) {
  if (Value) IncludeFlags(ofVisible);
  else ExcludeFlags(ofVisible);
}

// Links directly with a given offset: clears a stored master key, sets the master and stores DX,
// DY truncated to 16 bits.
void TpwObject::SetMasterLink(TpwObject* AMaster, Integer DX, Integer DY) {
  PositionsChanged();
  NoteLinkTarget(AMaster);
  if (HoldsMasterKey()) StoreKey(FX, FY, {});
  FMaster = AMaster;
  StoreMasterOffset(DX, DY);
  BoundsChanged();
}

// Set directly, not through SetFlags: a master's position does not depend on this bit.
void TpwObject::NoteLinkTarget(TpwObject* Target) {
  if (Target != nullptr) Target->FFlags |= ofLinkTarget;
}

void TpwObject::StoreMasterOffset(Integer DX, Integer DY) {
  PositionsChanged();
  // An offset outside -32768..32767 wraps, so the slave then sits elsewhere than asked.
  FMasterDX = LowWord(DX);
  FMasterDY = LowWord(DY);
}

TCanvas* TpwObject::ScaleCanvas() { return CurrentScale != nullptr ? CurrentScale->Canvas() : nullptr; }

void TpwObject::MoveOriginToSelf() {
  // Lets DrawShape draw from (0, 0) in coordinates local to the object's left and top.
  if (TCanvas* canvas = ScaleCanvas())
    SetWindowOrgEx(canvas->Handle(), SaturatedInt(-Int64{GetLeft()}), SaturatedInt(-Int64{GetTop()}), nullptr);
}

// --- reference point and position -----------------------------------------------------------

// A slave's position asks its master for its position once, not once per coordinate: asked per
// coordinate, a chain of d slaves would cost 2^d steps. The chain is walked upwards into a list
// and worked out downwards, so its depth costs no stack either.
TPoint TpwObject::SlavePosition() {
  // Cached positions are read and written only while a TPositionScope is open.
  const bool remember = OpenPositionScopes > 0;
  std::vector<TpwObject*> chain;
  TPoint position;
  for (TpwObject* obj = this;;) {
    if (remember && obj->FPositionStamp == PositionEpoch) {
      position = obj->FPosition;
      break;
    }
    // The walk stops at a cached position, at the first object that is not a slave, or at a slave
    // without a master, which counts from (0, 0).
    if (!obj->HasFlag(ofSlave)) {
      position = {obj->GetX(), obj->GetY()};
      break;
    }
    chain.push_back(obj);
    if (obj->FMaster == nullptr || chain.size() >= MaxChainDepth) {
      position = {};
      break;
    }
    obj = obj->FMaster;
  }
  // On the way down, each slave lets OnCalcRefPoint adjust its master's place and then adds its
  // offset. Example: master at (100, 50), slave offset (10, -5) and its own slave offset (3, 3)
  // give (110, 45), then (113, 48).
  const std::uint64_t epoch = PositionEpoch;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    TpwObject* slave = *it;
    TPoint ref = position;
    if (slave->FCreator != nullptr && slave->FCreator->OnCalcRefPoint) slave->FCreator->OnCalcRefPoint(slave, ref);
    position = {Wrapped(Int64{ref.X} + slave->FMasterDX), Wrapped(Int64{ref.Y} + slave->FMasterDY)};
    // If a hook moved positions, the epoch has moved and nothing from this pass is cached.
    if (remember && epoch == PositionEpoch) {
      slave->FPosition = position;
      slave->FPositionStamp = epoch;
    }
  }
  return position;
}

// The reference a slave's offset counts from; AskCreator lets OnCalcRefPoint adjust it, as
// SlavePosition does.
TPoint TpwObject::SlaveReference(bool AskCreator) {
  TPoint ref;
  if (FMaster != nullptr) ref = FMaster->HasFlag(ofSlave) ? FMaster->SlavePosition() : TPoint{FMaster->GetX(), FMaster->GetY()};
  if (AskCreator && FCreator != nullptr && FCreator->OnCalcRefPoint) FCreator->OnCalcRefPoint(this, ref);
  return ref;
}

// An attached start without its master has no position of its own.
Integer TpwObject::GetX() {
  if (!HasFlag(ofSlave)) return HoldsMasterKey() ? 0 : FX;
  return SlavePosition().X;
}

Integer TpwObject::GetY() {
  if (!HasFlag(ofSlave)) return HoldsMasterKey() ? 0 : FY;
  return SlavePosition().Y;
}

// An attached start refuses the write. A slave stores V minus its reference as the offset, so
// reading back gives V as long as the offset fits 16 bits. Example: reference 100 and V 130 store
// 30.
void TpwObject::SetX(Integer V) {
  if (HasFlag(ofStartAttached)) return;
  PositionsChanged();
  if (!HasFlag(ofSlave)) FX = V;
  else StoreMasterOffset(Wrapped(Int64{V} - SlaveReference(true).X), FMasterDY);
  BoundsChanged();
}

void TpwObject::SetY(Integer V) {
  if (HasFlag(ofStartAttached)) return;
  PositionsChanged();
  if (!HasFlag(ofSlave)) FY = V;
  else StoreMasterOffset(FMasterDX, Wrapped(Int64{V} - SlaveReference(true).Y));
  BoundsChanged();
}

// Converts through the scale first; without a scale nothing changes.
void TpwObject::SetMeasureX(double D) {
  if (HasFlag(ofStartAttached) || CurrentScale == nullptr) return;
  const Integer v = CurrentScale->FromMeasure(D);
  PositionsChanged();
  if (!HasFlag(ofSlave)) FX = v;
  else StoreMasterOffset(Wrapped(Int64{v} - SlaveReference(false).X), FMasterDY);
  BoundsChanged();
}

void TpwObject::SetMeasureY(double D) {
  if (HasFlag(ofStartAttached) || CurrentScale == nullptr) return;
  const Integer v = CurrentScale->FromMeasure(D);
  PositionsChanged();
  if (!HasFlag(ofSlave)) FY = v;
  else StoreMasterOffset(FMasterDX, Wrapped(Int64{v} - SlaveReference(false).Y));
  BoundsChanged();
}

void TpwObject::SetPosition(const TPoint& P) {
  if (HasFlag(ofStartAttached)) return;
  PositionsChanged();
  if (!HasFlag(ofSlave)) {
    FX = P.X;
    FY = P.Y;
  } else {
    const TPoint ref = SlaveReference(false);
    StoreMasterOffset(Wrapped(Int64{P.X} - ref.X), Wrapped(Int64{P.Y} - ref.Y));
  }
  BoundsChanged();
}

void TpwObject::GetPosition(TPoint& P) { P = {GetX(), GetY()}; }

void TpwObject::GetHotspot(TPoint& P) const {
  const TCustomGenerator* generator = Generator();
  P = generator != nullptr ? TPoint{generator->HotspotX(), generator->HotspotY()} : TPoint{};
}

Integer TpwObject::CornerDivisor() const {
  // The creator component's Tag when positive, else 2. Example: a 40 by 30 round rect with divisor
  // 2 gets corners of 15.
  const Integer tag = FCreator != nullptr ? FCreator->CreatorComponent()->Tag() : 0;
  return tag > 0 ? tag : 2;
}

// --- virtual operations ---------------------------------------------------------------------

void TpwObject::SetMaster(TpwObject*) {}

double TpwObject::GetMeasureX() { return CurrentScale != nullptr ? CurrentScale->ToMeasure(GetX()) : GetX(); }
double TpwObject::GetMeasureY() { return CurrentScale != nullptr ? CurrentScale->ToMeasure(GetY()) : GetY(); }
std::string TpwObject::GetText() { return {}; }
void TpwObject::SetText(const std::string&) {}

namespace {

// The object whose generator's font a slave uses: up the chain as long as each one takes its
// master's font. A loop, so that a deep chain costs no stack.
TpwObject* FontSource(TpwObject* Obj) {
  for (std::size_t depth = 0; depth < MaxChainDepth; ++depth) {
    const TCustomGenerator* generator = Obj->Generator();
    if (generator == nullptr || !generator->HasOption(goMasterFont) || !Obj->HasFlag(ofSlave) || Obj->Master() == nullptr)
      break;
    Obj = Obj->Master();
  }
  return Obj;
}

}  // namespace

TFont* TpwObject::GetFont() {
  // The source found stops the climb at itself, so the recursive call resolves in one more step.
  TpwObject* source = FontSource(this);
  if (source != this) return source->GetFont();
  TCustomGenerator* generator = Generator();
  return generator != nullptr ? generator->Font() : nullptr;
}

void TpwObject::Spare6() {}

Integer TpwObject::GetDesignFontHeight() {
  TpwObject* source = FontSource(this);
  if (source != this) return source->GetDesignFontHeight();
  TCustomGenerator* generator = Generator();
  return generator != nullptr ? generator->DesignFontHeight() : 0;
}

void TpwObject::Spare8() {}

TPicture* TpwObject::GetPicture() { return Generator() != nullptr ? Generator()->Picture() : nullptr; }

// The defaults derive right and bottom from left, top and a size of zero, saturating.
Integer TpwObject::GetRight() { return SaturatedAdd(GetLeft(), GetWidth()); }
Integer TpwObject::GetLeft() { return GetX(); }
Integer TpwObject::GetBottom() { return SaturatedAdd(GetTop(), GetHeight()); }
Integer TpwObject::GetTop() { return GetY(); }
void TpwObject::GetBounds(TRect& R) { R = {GetLeft(), GetTop(), GetRight(), GetBottom()}; }
Integer TpwObject::GetHeight() { return 0; }
Integer TpwObject::GetWidth() { return 0; }
void TpwObject::SetBreakWidth(Integer) {}
Byte TpwObject::Handles(const TPoint&, Byte) { return 0; }

// Slaves and attached objects copy the source's offsets, others its stored coordinates, read
// without the getters.
void TpwObject::AssignPosition(TpwObject* Source) {
  if (Source == nullptr) return;
  PositionsChanged();
  if (HasFlag(ofSlave | ofStartAttached)) {
    FMasterDX = Source->FMasterDX;
    FMasterDY = Source->FMasterDY;
  } else {
    FX = Source->FX;
    FY = Source->FY;
  }
  BoundsChanged();
}

// On a flipped axis the corners swap so the box keeps its extent when mapped through the scale;
// NormalizeRect then orders the device corners.
TRect TpwObject::LocalCorners() {
  const Integer w = GetWidth();
  const Integer h = GetHeight();
  const bool flippedX = CurrentScale != nullptr && CurrentScale->FlippedX();
  const bool flippedY = CurrentScale != nullptr && CurrentScale->FlippedY();
  return {flippedX ? w : 0, flippedY ? h : 0, flippedX ? 0 : w, flippedY ? 0 : h};
}

HRGN TpwObject::CreateRegion(TRgnMode Mode) {
  // A creator hook decides the region outright, even when it leaves it null.
  if (FCreator != nullptr && FCreator->OnObjectShapeRgn) {
    HRGN region = nullptr;
    FCreator->OnObjectShapeRgn(this, Mode, region);
    return region;
  }
  const TCustomGenerator* generator = Generator();
  if (generator == nullptr) return nullptr;
  const TShapetype shape = generator->Shape();
  // Device mode maps the local box through the canvas and builds the region from the ordered
  // device rectangle; local mode uses (0, 0) to width and height.
  if (Mode == rmDevice) {
    TCanvas* canvas = ScaleCanvas();
    if (canvas == nullptr) return nullptr;
    const TRect local = LocalCorners();
    TPoint corners[2] = {{local.Left, local.Top}, {local.Right, local.Bottom}};
    LPtoDP(canvas->Handle(), corners, 2);
    TRect r{corners[0].X, corners[0].Y, corners[1].X, corners[1].Y};
    NormalizeRect(r);
    switch (shape) {
      case stRectangle:
      case stSquare:
      case stRegion:
        return CreateRectRgnIndirect(r);
      case stEllipse:
      case stCircle:
        return CreateEllipticRgnIndirect(r);
      case stRoundRect:
      case stRoundSquare: {
        const Integer corner = std::min(r.Width(), r.Height()) / CornerDivisor();
        return CreateRoundRectRgn(r.Left, r.Top, r.Right, r.Bottom, corner, corner);
      }
      case stLine:
        return nullptr;
    }
    return nullptr;
  }
  if (Mode == rmLocal) {
    const Integer w = GetWidth();
    const Integer h = GetHeight();
    switch (shape) {
      case stRectangle:
      case stRegion:
        return CreateRectRgn(0, 0, w, h);
      case stEllipse:
      case stCircle:
        return CreateEllipticRgn(0, 0, w, h);
      case stRoundRect:
        return CreateRoundRectRgn(0, 0, w, h, h / CornerDivisor(), h / CornerDivisor());
      case stRoundSquare:
        return CreateRoundRectRgn(0, 0, w, h, w / CornerDivisor(), w / CornerDivisor());
      case stSquare:
      case stLine:
        return nullptr;
    }
  }
  return nullptr;
}

// Mode 0 lets a shown slave of a selected master join the selection and flags it to move with the
// master, which makes MoveBy skip it. Mode 1 selects slaves of a selected master. Mode 2 matches a
// slave's selection to its master's.
bool TpwObject::FollowMaster(Byte Mode) {
  const bool masterSelected = HasFlag(ofSlave) && FMaster != nullptr && FMaster->IsSelected();
  switch (Mode) {
    case 0:
      if (IsShown() && masterSelected) {
        Select(0);
        IncludeFlags(ofMovesWithMaster);
      }
      break;
    case 1:
      if (masterSelected) Select(0);
      break;
    case 2:
      if (IsSelected()) {
        if (HasFlag(ofSlave) && !masterSelected) Select(1);
      } else if (masterSelected) {
        Select(0);
      }
      break;
    default:
      break;
  }
  return false;
}

void TpwObject::Delete() {
  // Free objects, and slaves whose master is selected, get the deleted flag; any other slave is
  // only unselected.
  if (!HasFlag(ofSlave) || (FMaster != nullptr && FMaster->IsSelected())) {
    IncludeFlags(ofDeleted);
    Changed();
  } else {
    Select(1);
  }
}

bool TpwObject::HitRect(const TRect& R) {
  // Scale-dependent state is brought up to date first; the shape is checked only when the margin
  // box overlaps R.
  if (CurrentScale != nullptr && CurrentScale->HasState(sfScaleChanged)) ScaleChanged();
  return IsShown() && Intersects(R, 2) && HitShape(R);
}

bool TpwObject::HitShape(const TRect&) { return true; }

void TpwObject::BeginMove() {
  // The box may grow to hold the margin bounds before the move starts.
  if (CurrentScale != nullptr) CurrentScale->IncludeState(sfMoving);
  TRect bounds;
  MarginBounds(bounds);
  if (TBoxHost* box = BoxHost()) box->CheckExtent(bounds);
  Changed();
}

void TpwObject::MoveBy(const TPoint& D) {
  // Objects carried by their master do not move by themselves.
  if (HasFlag(ofMovesWithMaster)) return;
  const TCustomGenerator* generator = Generator();
  const bool horz = generator == nullptr || !generator->HasOption(goNoHorzMove);
  const bool vert = generator == nullptr || !generator->HasOption(goNoVertMove);
  // A slave moves by its offset, truncated to 16 bits; a free object moves its stored point with
  // wrap-around.
  if (HasFlag(ofSlave)) {
    StoreMasterOffset(horz ? Wrapped(Int64{FMasterDX} + D.X) : FMasterDX, vert ? Wrapped(Int64{FMasterDY} + D.Y) : FMasterDY);
  } else {
    PositionsChanged();
    if (horz) FX = Wrapped(Int64{FX} + D.X);
    if (vert) FY = Wrapped(Int64{FY} + D.Y);
  }
  BoundsChanged();
}

void TpwObject::EndMove() {
  // Clearing ofMovesWithMaster lets the next MoveBy move the object itself again.
  ExcludeFlags(ofMovesWithMaster);
  Changed();
  if (CurrentScale != nullptr) CurrentScale->ExcludeState(sfMoving);
}

void TpwObject::Rotate(const TPoint&, double) {}

void TpwObject::Changed() {
  // Reports the new bounds, then the margin area to repaint.
  if (CurrentScale != nullptr && CurrentScale->HasState(sfScaleChanged)) ScaleChanged();
  TDocumentHost* document = DocumentHost();
  if (document == nullptr) return;
  document->ObjectBoundsChanged(this);
  TRect bounds;
  MarginBounds(bounds);
  document->ObjectChangedArea(bounds);
}

void TpwObject::ScaleChanged() {}
void TpwObject::DrawShape() {}

void TpwObject::Draw() {
  if (!IsShown()) return;
  MoveOriginToSelf();
  DrawObject();
}

void TpwObject::DrawObject() {
  TCustomGenerator* generator = Generator();
  if (generator != nullptr && generator->HasOption(goShadows)) DrawShadow();
  // An object with a picture raises here; any shadow has been drawn before this check.
  if (generator != nullptr && generator->HasPicture()) throw Exception("Cannot draw picture");
  if (FCreator != nullptr) FCreator->ApplyColors(this);
  // An OnObjectDraw hook replaces DrawShape.
  if (FCreator != nullptr && FCreator->OnObjectDraw) FCreator->OnObjectDraw(this);
  else DrawShape();
}

void TpwObject::Paint() {
  // Unlike Draw, Paint draws hidden objects too, adds the mark when marked, and sets the object
  // visible afterward.
  if (TCanvas* canvas = ScaleCanvas()) canvas->Pen()->SetMode(pmCopy);
  MoveOriginToSelf();
  DrawObject();
  if (HasFlag(ofMarked)) DrawMark();
  SetVisible(true);
}

void TpwObject::Hide() {
  // Invalidates the area the object covered, then leaves the selection.
  SetVisible(false);
  InvalidateBounds();
  Select(1);
}

void TpwObject::DrawMarkShape() { DrawShape(); }

void TpwObject::DrawMark() {
  TCanvas* canvas = ScaleCanvas();
  if (canvas == nullptr) return;
  const TBoxHost* box = BoxHost();
  // The mark color comes from the box, or red without one; handles get a solid brush of the same
  // color and are drawn through Handles in mode 0.
  const TColor markColor = box != nullptr ? box->MarkColor() : clRed;
  TPen* pen = canvas->Pen();
  pen->SetWidth(Generator() != nullptr ? Generator()->Pen()->Width() : 1);
  pen->SetStyle(TPenStyle::psSolid);
  pen->SetColor(markColor);
  pen->SetMode(pmCopy);
  canvas->Brush()->SetStyle(bsClear);
  DrawMarkShape();
  if (HasFlag(ofHandles)) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(markColor);
    Handles({0, 0}, 0);
  }
}

void TpwObject::SelectWith(Byte Mode) { Select(Mode); }

void TpwObject::Select(Byte Mode) {
  TDocumentHost* document = DocumentHost();
  if (document == nullptr) return;
  if (Mode == 0) document->ObjectSelected(this);
  else if (Mode == 1) document->ObjectUnselected(this);
}

void TpwObject::ShowMark() {
  // A selected object draws its mark now; any other is first selected, and the document's marked
  // object is cleared.
  if (IsSelected()) {
    MoveOriginToSelf();
    IncludeFlags(ofMarked);
    DrawMark();
    return;
  }
  SelectWith(0);
  if (TDocumentHost* document = DocumentHost()) document->ObjectMarked(nullptr);
}

void TpwObject::DrawOutline() {
  MoveOriginToSelf();
  DrawShape();
}

void TpwObject::EraseOutline() { DrawOutline(); }

void TpwObject::PrepareOutput(TOutputInfo&) {}

// --- marks, bounds and numbers --------------------------------------------------------------

void TpwObject::ClearMark() {
  ExcludeFlags(ofSelected);
  if (!HasFlag(ofMarked)) return;
  // Changed runs while ofHandles is still set, so the repainted area includes the handle margin.
  Changed();
  ExcludeFlags(ofMarked | ofHandles);
}

void TpwObject::ShowHandles(bool Value) {
  const TCustomGenerator* generator = Generator();
  // Nothing changes when sizing is off or the state already matches.
  if ((generator != nullptr && generator->HasOption(goNoSizing)) || HasHandles() == Value) return;
  BoundsChanged();
  if (Value) {
    IncludeFlags(ofHandles);
    return;
  }
  // Same order as ClearMark: repaint before the handle margin shrinks.
  Changed();
  ExcludeFlags(ofHandles);
  ActiveHandle = 0;
}

void TpwObject::MarginBounds(TRect& R) {
  // The margin is the larger of the shadow offset and the mark size, plus three pen widths.
  // Example: shadow (4, 4), handles with mark size 5 and pen 2 give 5 + 6 = 11 on each side.
  Integer mx = 0;
  Integer my = 0;
  const TCustomGenerator* generator = Generator();
  if (generator != nullptr && generator->HasOption(goShadows)) {
    if (const TBoxHost* box = BoxHost()) {
      mx = box->Shadows()->dX();
      my = box->Shadows()->dY();
    }
  }
  if (HasFlag(ofHandles) && CurrentScale != nullptr) {
    const Integer m = CurrentScale->MinMarkSize();
    mx = std::max(mx, m);
    my = std::max(my, m);
  }
  const Int64 penMargin = generator != nullptr ? 3 * Int64{generator->Pen()->Width()} : 0;
  GetBounds(R);
  R = R.InflatedSaturated(mx + penMargin, my + penMargin);
}

bool TpwObject::Intersects(const TRect& R, Byte Mode) {
  TRect b;
  MarginBounds(b);
  switch (Mode) {
    case 0:
      // Mode 0: R's top-left lies in the margin box. Mode 1: overlap, with R's edges taken in
      // reverse order on a flipped axis. Mode 2: plain overlap. Any other mode is always true.
      return R.Left >= b.Left && R.Left <= b.Right && R.Top >= b.Top && R.Top <= b.Bottom;
    case 1: {
      const bool flippedX = CurrentScale != nullptr && CurrentScale->FlippedX();
      const bool flippedY = CurrentScale != nullptr && CurrentScale->FlippedY();
      const bool horz = flippedX ? (R.Left >= b.Right && R.Right <= b.Left)
                                 : (R.Left <= b.Right && R.Right >= b.Left);
      const bool vert = flippedY ? (R.Top >= b.Bottom && R.Bottom <= b.Top)
                                 : (R.Top <= b.Bottom && R.Bottom >= b.Top);
      return horz && vert;
    }
    case 2:
      return R.Left <= b.Right && R.Right >= b.Left && R.Top <= b.Bottom && R.Bottom >= b.Top;
    default:
      return true;
  }
}

LongWord TpwObject::NewID() {
  TDocumentHost* document = DocumentHost();
  const TCustomGenerator* generator = Generator();
  // Without a document FID stays as it was.
  if (document != nullptr) FID = document->NextObjectNumber(generator != nullptr ? generator->Counter() : 0);
  return FID;
}

void TpwObject::DrawShadow() {
  TCanvas* canvas = ScaleCanvas();
  const TBoxHost* box = BoxHost();
  TCustomGenerator* generator = Generator();
  if (canvas == nullptr || box == nullptr || generator == nullptr) return;
  const TShadows* shadows = box->Shadows();
  HDC dc = canvas->Handle();
  TPoint oldOrigin;
  // The origin is shifted by the shadow offset so DrawShape draws the shadow displaced, and the
  // old origin is restored afterward.
  SetWindowOrgEx(dc, SaturatedInt(-(Int64{GetLeft()} + shadows->dX())), SaturatedInt(-(Int64{GetTop()} + shadows->dY())),
                 &oldOrigin);
  // A generator brush that is not solid keeps its style and takes the shadow color; a solid one is
  // replaced by the shadow brush.
  if (generator->Brush()->Style() != bsSolid) {
    if (FCreator != nullptr) FCreator->ApplyColors(this);
    canvas->Brush()->SetColor(shadows->Brush()->Color());
  } else {
    canvas->SetBrush(shadows->Brush());
  }
  canvas->Pen()->SetColor(shadows->Brush()->Color());
  DrawShape();
  SetWindowOrgEx(dc, oldOrigin.X, oldOrigin.Y, nullptr);
}

// True only for the exact class, not for subclasses.
bool TpwObject::BoundsReported() const { return ClassType() == StaticClass(); }
bool TpwObject::BoundsFollowScale() const { return false; }

void TpwObject::BoundsChanged() {
  if (TDocumentHost* document = DocumentHost()) document->ObjectBoundsChanged(this);
}

void TpwObject::InvalidateBounds() {
  TBoxHost* box = BoxHost();
  if (box == nullptr) return;
  TRect bounds;
  MarginBounds(bounds);
  // Invalidates the margin box, which takes in shadows and handles.
  box->InvalidateWorldRect(bounds);
}
