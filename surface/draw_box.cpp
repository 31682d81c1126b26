/*
 * Shows a document's objects through a scale mapping from world to pixel coordinates, and turns
 * scrolling, zooming and input into changes of that mapping. Loading wires the scale setting,
 * registers the clipboard format, makes sure a data module exists and tells the box's tools;
 * painting applies the mapping, draws the grid, the box objects and the document objects in the
 * clip rectangle, then measures the scroll ranges again when the extent moved. The scale setting's
 * base origin and origin, and the bsScrollRangeStale flag, are the shared state: many steps mark
 * the range stale and painting or UpdateScrollRange clears it. Mouse and key events reach the
 * active tool in world coordinates; TpwDrawbox adds middle-button panning, wheel scrolling and
 * zooming, and focus on click.
 */
#include "surface/draw_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "document/data_module.h"
#include "geometry/process_state.h"
#include "objects/object_base.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/ui/forms.h"

// The scale setting draws on the box's own canvas; design time is copied into sfDesigning so that
// the setting can tell design from run time.
TCustomDrawBox::TCustomDrawBox(TComponent* AOwner)
    : TScrollPaint(AOwner),
      FScaleSetting(std::make_unique<TScaleSetting>(Canvas())),
      FGrid(std::make_unique<TpwGrid>(this)),
      FShadows(std::make_unique<TShadows>()),
      FApplication(std::make_unique<TpwApplication>()) {
  if (ComponentState().Contains(csDesigning)) FScaleSetting->IncludeState(sfDesigning);
  else FScaleSetting->ExcludeState(sfDesigning);
}

TCustomDrawBox::~TCustomDrawBox() {
  // FDataModule is cleared before the delete, so nothing reached during the delete goes through
  // the box to the module being freed.
  if ((ScrollState() & bsOwnsDataModule) != 0 && FDataModule != nullptr) {
    TpwDataMod* module = FDataModule;
    FDataModule = nullptr;
    delete module;
  }
  for (TpwObject*& obj : FBoxObjects) {
    delete obj;
    obj = nullptr;
  }
  // CurrentScale is process-wide; it must not keep pointing at the scale setting this destructor
  // frees.
  if (CurrentScale == FScaleSetting.get()) CurrentScale = nullptr;
  // Releases any cursor confinement set while a tool held the mouse.
  ClipCursor(nullptr);
}

TMouseTool* TCustomDrawBox::ActiveTool() const {
  // Nil when no tool is active.
  TBoxTool* tool = FActiveTool.Get();
  return tool != nullptr ? tool->MouseTool() : nullptr;
}

void TCustomDrawBox::SetActiveTool(TBoxTool* Value) { FActiveTool = Value; }

TDocumentHost* TCustomDrawBox::DocumentHost() const { return FDataModule; }

// The box frees only the module it made itself; one the application gives it stays the
// application's, and the one the box made has no use once it is replaced.
void TCustomDrawBox::SetDataModule(TpwDataMod* Value) {
  // Setting the same module again does nothing; otherwise a module the box owns would be freed
  // while still in use.
  if (Value == FDataModule) return;
  TpwDataMod* previous = FDataModule;
  const bool ownedPrevious = (ScrollState() & bsOwnsDataModule) != 0;
  // A module handed in from outside is never owned, so the flag goes before the swap; the previous
  // module is freed only after the pointer has moved.
  ExcludeScrollState(bsOwnsDataModule);
  FDataModule = Value;
  if (ownedPrevious) delete previous;
}

// The object replaced is freed: neither the found object nor the selection may keep it.
void TCustomDrawBox::SetBoxObject(Integer Index, TpwObject* Obj) {
  // Only slots 0 and 1 exist; assigning the object a slot already holds is a no-op, which keeps it
  // from being freed by the unique_ptr below.
  if (Index < 0 || Index > 1 || FBoxObjects[Index] == Obj) return;
  std::unique_ptr<TpwObject> previous(FBoxObjects[Index]);
  FBoxObjects[Index] = Obj;
  if (previous == nullptr) return;
  if (FFoundObject == previous.get()) FFoundObject = nullptr;
  if (TpwDataMod* module = DataModule(); module != nullptr && module->SelectedList() != nullptr)
    module->SelectedList()->Remove(previous.get());
}

void TCustomDrawBox::ObjectGone(const TpwObject* Obj) {
  // Only clears references to an object freed elsewhere; nothing is deleted here.
  if (FFoundObject == Obj) FFoundObject = nullptr;
  for (TpwObject*& obj : FBoxObjects)
    if (obj == Obj) obj = nullptr;
}

// --- loading --------------------------------------------------------------------------------

void TCustomDrawBox::Loaded() {
  TScrollPaint::Loaded();
  Screen()->SetCursors(13, LoadCursor(HInstance, "SMALL_CROSS"));
  // At design time loading ends here, so FRuntimeLoaded stays false and the box has no mapping,
  // module or tools.
  if (ComponentState().Contains(csDesigning)) return;

  FScaleSetting->OnScaleChange = [this](TObject* Sender) { ScaleChangedHandler(Sender); };
  if (Parent() != nullptr) HandleNeeded();
  // The scale setting learns the screen resolution and the client size it starts from.
  FScaleSetting->InitRuntime(Screen()->PixelsPerInch(), ClientWidth(), ClientHeight());
  const std::string formName = Owner() != nullptr ? Owner()->Name() : std::string();
  // The name joins AppID, the form's name and the box's name, for example "7" + "MainForm" + "_" +
  // "Box1" gives "7MainForm_Box1": each box on each form has its own format, and the same program
  // running again registers the same one.
  FClipboardFormat = RegisterClipboardFormat(IntToStr(AppID) + formName + "_" + Name());
  // Predefinition waits for the first paint, when the window is ready to show what it creates.
  FPredefinePending = true;
  EnsureDataModule();
  CurrentScale = FScaleSetting.get();
  // Tools hear of the load only after the module exists and the scale is current, since they may
  // reach both.
  ForEachBoxTool([](TBoxTool* tool, bool&) { tool->BoxLoaded(); });
  FRuntimeLoaded = true;
  // Resize compares against this size, so the first resize after loading moves flipped origins
  // only by the real change.
  FLastClientSize = TPoint{ClientWidth(), ClientHeight()};
}

void TCustomDrawBox::EnsureDataModule() {
  // An existing module is kept only when it is empty; a module that throws while answering counts
  // as unusable.
  bool usable = FDataModule != nullptr;
  if (usable) {
    try {
      usable = FDataModule->IsEmpty();
    } catch (const Exception&) {
      usable = false;
    }
  }
  if (usable) return;
  // A document that already holds objects before the box has loaded cannot be trusted to match
  // this box; the box works with a fresh standard one of its own.
  auto* module = new TpwDataModule(Owner());
  module->SetDrawForm(this);
  FDataModule = module;
  // The box owns only this module it made, and frees it in SetDataModule or the destructor.
  IncludeScrollState(bsOwnsDataModule);
}

void TCustomDrawBox::Notification(TComponent* AComponent, TOperation Operation) {
  TScrollPaint::Notification(AComponent, Operation);
  // A data module freed before the box must not be reached (or freed) through it afterwards.
  if (Operation == opRemove && AComponent == FDataModule) {
    FDataModule = nullptr;
    ExcludeScrollState(bsOwnsDataModule);
  }
  // At design time an inserted environment without a draw form is attached to this box; one that
  // is a data module becomes the box's module if it has none, without the box owning it.
  if (!ComponentState().Contains(csDesigning) || Operation != opInsert) return;
  auto* environment = dynamic_cast<TEnvironment*>(AComponent);
  if (environment == nullptr || environment->DrawForm() != nullptr) return;
  if (auto* module = dynamic_cast<TpwDataMod*>(environment); module != nullptr && FDataModule == nullptr)
    FDataModule = module;
  environment->SetDrawForm(this);
}

HDC TCustomDrawBox::GetDeviceContext() {
  HDC dc = TScrollPaint::GetDeviceContext();
  // At run time every context handed out carries the world mapping, so drawing through it uses
  // world coordinates.
  if (!ComponentState().Contains(csDesigning)) FScaleSetting->ApplyMapping(dc);
  return dc;
}

// --- painting -------------------------------------------------------------------------------

void TCustomDrawBox::WMPaint(TMessage& Message) {
  // Predefinition runs once, at the first paint after loading, before the base class paints.
  if (FPredefinePending) PredefineObjects();
  TScrollPaint::WMPaint(Message);
}

void TCustomDrawBox::PredefineObjects() {
  // The flag is cleared first, so a paint started from inside the handler does not run it again.
  FPredefinePending = false;
  if (!OnPredefineObjects) return;
  const TCursor cursor = Cursor();
  OnPredefineObjects(this);
  // The handler may change the cursor; it is put back, and the range is measured again because
  // predefined objects can widen the extent.
  SetCursor(cursor);
  UpdateScrollRange();
}

void TCustomDrawBox::ResetWindowOrigin() {
  // Works on the current scale's canvas, or on the box's own when there is none; callers do this
  // before converting coordinates or measuring ranges.
  TCanvas* canvas = CurrentScale != nullptr && CurrentScale->Canvas() != nullptr ? CurrentScale->Canvas()
                                                                               : Canvas();
  SetWindowOrgEx(canvas->Handle(), 0, 0, nullptr);
}

void TCustomDrawBox::PaintObject(TpwObject* Obj, const TRect& R) {
  const TCustomGenerator* generator = Obj->Generator();
  // Objects whose generator asks for it are prepared before every paint, whether or not they end
  // up painted.
  if (generator != nullptr && (generator->ClassFlags() & gfPrePaint) != 0) {
    TOutputInfo info;
    info.Code = 200;
    Obj->PrepareOutput(info);
  }
  // Hidden objects and objects not within a tolerance of 2 of R are skipped.
  if (Obj->IsShown() && Obj->Intersects(R, 2)) Obj->Paint();
}

void TCustomDrawBox::PaintContents() {
  if (ComponentState().Contains(csDesigning)) return;
  if (!FRuntimeLoaded) {
    // Without its loading the box has no mapping, no data module and no tools that know it:
    // whatever it drew would be wrong. It shows its background and says once what is missing.
    if (FNotLoadedReported) return;
    FNotLoadedReported = true;
    // Reported rather than raised: a paint may come from any caller, and none can mend this.
    ::Application()->ShowException(
        EInvalidOperation("The drawing box \"" + Name() +
                          "\" is shown but was never loaded: make the form's components inside "
                          "LoadComponent, which tells each of them that the form is complete."));
    return;
  }
  // The mapping is applied first, so the clip rectangle, the visible rectangle and all drawing
  // below are in world coordinates.
  TControlCanvas* canvas = Canvas();
  FScaleSetting->ApplyMapping(canvas->Handle());
  TRect visible;
  ClientToWorld(visible);
  FScaleSetting->SetVisibleRect(visible);
  TRect r = canvas->ClipRect();
  // A flipped axis can give the clip rectangle swapped corners; it is normalized before objects
  // test against it.
  NormalizeRect(r);
  // Objects painting below read the process-wide scale, so it must be this box's.
  CurrentScale = FScaleSetting.get();
  canvas->Brush()->SetColor(Color());

  if (FGrid->Visible()) FGrid->Draw(r);
  if (BeforePaint) BeforePaint(this);
  ForEachBoxObject(r, [this](void*, TpwObject* obj, const TRect& clip) { PaintObject(obj, clip); }, nullptr);

  if (FDataModule != nullptr && !FDataModule->IsEmpty()) {
    TRect extent;
    // The extent before painting is kept to compare with the extent afterwards.
    FDataModule->GetExtent(extent);
    // After a scale change every object is told; a refit also drops the cached extents so they are
    // measured anew.
    if (FScaleSetting->HasState(sfScaleChanged)) {
      FDataModule->ObjectsScaleChanged();
      if (FScaleSetting->HasState(sfRefit)) FDataModule->InvalidateExtents();
    }
    // Only objects that reach into the update region can paint in it; the document's index
    // finds them without asking every object.
    FDataModule->ForEachObjectIn(r, nullptr, [this, r](TpwObject* obj, void*) { PaintObject(obj, r); });
    ResetWindowOrigin();
    // An object added since the last paint has already widened the extent it was measured
    // against; the layer's mark that an extent grew catches that case too.
    if (!FDataModule->ExtentEquals(extent) || FScaleSetting->HasState(sfExtentChanged))
      IncludeScrollState(bsScrollRangeStale);
    if ((ScrollState() & bsScrollRangeStale) != 0) UpdateScrollRange();
    // The scale flags are cleared only after the range has been brought up to date, so a change
    // noticed here is not lost.
    FScaleSetting->ExcludeState(sfScaleChanged | sfLabelFont | sfRefit | sfExtentChanged);
  }

  if (AfterPaint) AfterPaint(this);
  // Creators on the owner that draw into this box hear that the paint has finished.
  if (Owner() != nullptr) {
    for (Integer i = 0; i < Owner()->ComponentCount(); ++i) {
      auto* creator = dynamic_cast<TCreatorHost*>(Owner()->Components(i));
      if (creator != nullptr && creator->BoxHost() == this) creator->PaintFinished();
    }
  }
  // Scroll flags of this paint pass are cleared so the next paint starts fresh.
  ExcludeScrollState(ssScrolledX | ssScrolledY | ssUpdatingBars);
}

// Empty slots are skipped; the slots are visited in order 0 then 1.
void TCustomDrawBox::ForEachBoxObject(const TRect& R, const TBoxObjectProc& Proc, void* Data) {
  for (TpwObject* obj : FBoxObjects)
    if (obj != nullptr) Proc(Data, obj, R);
}

TpwObject* TCustomDrawBox::FindBoxObject(void* Param, const TBoxObjectTest& Test, void* Data) {
  // The first box object the test accepts is returned, or nil.
  for (TpwObject* obj : FBoxObjects)
    if (obj != nullptr && Test(Data, obj, Param)) return obj;
  return nullptr;
}

// --- scroll ranges --------------------------------------------------------------------------

void TCustomDrawBox::UpdateRangeAxis(bool Horizontal, Integer Margin, TPoint& Range, TPoint& Pos) {
  // Pixel offsets from world 0: unflipped, min 100 px, max 900 px, margin 20, origin 50 and client
  // 400 give lo 80 and hi 920; the visible area widens lo to -50, so range 970, base 50 and
  // position 50 - 50 = 0.
  TScaleSetting& s = *FScaleSetting;
  const bool flipped = Horizontal ? s.FlippedX() : s.FlippedY();
  const Integer minSide = Horizontal ? FDataModule->GetMinX() : FDataModule->GetMinY();
  const Integer maxSide = Horizontal ? FDataModule->GetMaxX() : FDataModule->GetMaxY();
  const Integer origin = Horizontal ? s.OriginX() : s.OriginY();
  const Integer client = Horizontal ? ClientWidth() : ClientHeight();
  // Pixel offsets of the scrollable area's edges from world 0.
  Int64 lo, hi;
  // On a flipped axis world values grow toward the start, so the extent's edges swap and change
  // sign.
  if (flipped) {
    lo = -Int64{s.WorldToPixels(maxSide)} - Margin;
    hi = Int64{Margin} - s.WorldToPixels(minSide);
  } else {
    lo = Int64{s.WorldToPixels(minSide)} - Margin;
    hi = Int64{s.WorldToPixels(maxSide)} + Margin;
  }
  // What is visible now stays inside.
  hi = std::max<Int64>(hi, Int64{client} - origin);
  lo = std::min<Int64>(lo, -Int64{origin});
  // While an anchor is set, its pixel offset is kept inside the scrollable area.
  if (FScrollAnchor) {
    const Int64 a = Int64{s.WorldToPixels(Horizontal ? FScrollAnchorPoint.X : FScrollAnchorPoint.Y)} *
                    (Horizontal ? s.SignX() : s.SignY());
    hi = std::max(hi, a);
    lo = std::min(lo, a);
  }
  // A drawing at the edge of the plane, seen far zoomed in, reaches beyond 32 bits of pixels.
  const Integer base = SaturatedInt(-lo);
  const auto range = static_cast<Integer>(std::min<Int64>(hi - lo, MaxInt));
  if (Horizontal) {
    s.SetBaseOriginX(base);
    Range.X = range;
    Pos.X = SaturatedSub(base, origin);
  } else {
    s.SetBaseOriginY(base);
    Range.Y = range;
    Pos.Y = SaturatedSub(base, origin);
  }
}

void TCustomDrawBox::UpdateScrollRange() {
  // While the scale setting is moving, only the extents are dropped; the stale flag stays set, so
  // the range is measured later.
  if (FScaleSetting->HasState(sfMoving)) {
    if (FDataModule != nullptr) FDataModule->InvalidateExtents();
    return;
  }
  // ssUpdatingBars keeps setting the bars from running this again, since showing or hiding a bar
  // resizes the client area.
  if (FDataModule != nullptr && !FDataModule->IsEmpty() && (ScrollState() & ssUpdatingBars) == 0 &&
      AutoScroll()) {
    ResetWindowOrigin();
    TPoint range, pos;
    const Integer margin = FScaleSetting->BlankZone() > 0 ? FScaleSetting->MillimetresToPixels(FScaleSetting->BlankZone()) : 0;
    // An axis whose bar is hidden keeps range and position 0.
    if (HorzScrollBar()->Visible()) UpdateRangeAxis(true, margin, range, pos);
    if (VertScrollBar()->Visible()) UpdateRangeAxis(false, margin, range, pos);
    SetRangesAndPositions(range, pos);
  }
  // The flag is cleared even when nothing was measured (no module, empty document, auto-scroll
  // off).
  ExcludeScrollState(bsScrollRangeStale);
}

void TCustomDrawBox::WMHScroll(TMessage& Message) {
  TScrollPaint::WMHScroll(Message);
  // Origin equals base minus position; for base 50 and position 30 the origin becomes 20.
  FScaleSetting->SetOriginX(FScaleSetting->BaseOriginX() - HorzScrollBar()->Position());
}

void TCustomDrawBox::WMVScroll(TMessage& Message) {
  TScrollPaint::WMVScroll(Message);
  FScaleSetting->SetOriginY(FScaleSetting->BaseOriginY() - VertScrollBar()->Position());
}

// --- edge auto-scroll -----------------------------------------------------------------------

// One increment towards the start of an axis (left or up). At position 0 the scrollable area
// grows on that side instead.
void TCustomDrawBox::ScrollTowardStart(bool Horizontal) {
  TpwScrollBar& bar = Horizontal ? *HorzScrollBar() : *VertScrollBar();
  const Integer inc = bar.Increment();
  TScaleSetting& s = *FScaleSetting;
  auto setOrigin = [&](Integer V) { Horizontal ? s.SetOriginX(V) : s.SetOriginY(V); };
  const Integer origin = Horizontal ? s.OriginX() : s.OriginY();
  const TPoint delta = Horizontal ? TPoint{inc, 0} : TPoint{0, inc};
  // With the bar hidden only the origin and the pixels move.
  if (!bar.Visible()) {
    setOrigin(origin + inc);
    ScrollBy(delta.X, delta.Y);
  } else if (bar.Position() < 1) {
    const Integer base = (Horizontal ? s.BaseOriginX() : s.BaseOriginY()) + inc;
    Horizontal ? s.SetBaseOriginX(base) : s.SetBaseOriginY(base);
    setOrigin(base);
    bar.SetRange(bar.Range() + inc);
    ScrollBy(delta.X, delta.Y);
  } else {
    // Otherwise an ordinary line step goes through the scroll message, whose handler sets the
    // origin.
    Perform(Horizontal ? WM_HSCROLL : WM_VSCROLL, SB_LINEUP, 0);
  }
}

// One increment towards the end of an axis (right or down); the area grows there as needed.
void TCustomDrawBox::ScrollTowardEnd(bool Horizontal) {
  TpwScrollBar& bar = Horizontal ? *HorzScrollBar() : *VertScrollBar();
  const Integer inc = bar.Increment();
  TScaleSetting& s = *FScaleSetting;
  if (Horizontal) {
    // The origin and the pixels move first; the bar, if shown, follows from the new origin.
    s.SetOriginX(s.OriginX() - inc);
    ScrollBy(-inc, 0);
  } else {
    s.SetOriginY(s.OriginY() - inc);
    ScrollBy(0, -inc);
  }
  if (!bar.Visible()) return;
  TPoint pos{HorzScrollBar()->Position(), VertScrollBar()->Position()};
  TPoint range{HorzScrollBar()->Range(), VertScrollBar()->Range()};
  if (Horizontal) {
    // For range 1000, client 400 and a new position 616, 1000 - 400 is less than 616, so the range
    // becomes 1016 and the position stays reachable.
    pos.X = s.BaseOriginX() - s.OriginX();
    if (range.X - ClientWidth() < pos.X) range.X = ClientWidth() + pos.X;
  } else {
    pos.Y = s.BaseOriginY() - s.OriginY();
    if (range.Y - ClientHeight() < pos.Y) range.Y = ClientHeight() + pos.Y;
  }
  SetRangesAndPositions(range, pos);
}

void TCustomDrawBox::ScrollLeftStep() { ScrollTowardStart(true); }
void TCustomDrawBox::ScrollUpStep() { ScrollTowardStart(false); }
void TCustomDrawBox::ScrollRightStep() { ScrollTowardEnd(true); }
void TCustomDrawBox::ScrollDownStep() { ScrollTowardEnd(false); }

void TCustomDrawBox::EdgeAutoScroll(TPoint P) {
  const TRect client = ClientRect();
  using TEdgeTest = bool (*)(const TPoint&, const TRect&);
  struct TEdge {
    TEdgeTest Test;
    void (TCustomDrawBox::*Step)();
  };
  // The two outermost pixels on each side count as an edge (X 0 and 1, or Right - 2 and Right -
  // 1); the first matching edge wins, so a corner scrolls only one axis.
  static const TEdge edges[] = {
      {[](const TPoint& p, const TRect&) { return p.X < 2; }, &TCustomDrawBox::ScrollLeftStep},
      {[](const TPoint& p, const TRect& c) { return p.X > c.Right - 3; }, &TCustomDrawBox::ScrollRightStep},
      {[](const TPoint& p, const TRect&) { return p.Y < 2; }, &TCustomDrawBox::ScrollUpStep},
      {[](const TPoint& p, const TRect& c) { return p.Y > c.Bottom - 3; }, &TCustomDrawBox::ScrollDownStep},
  };
  const TEdge* edge = nullptr;
  for (const TEdge& e : edges)
    if (e.Test(P, client)) {
      edge = &e;
      break;
    }
  if (edge == nullptr) return;

  LongWord start = GetTickCount();
  // bsAutoScrolling makes MouseDown and MouseMove ignore events while this loop runs; the guard
  // clears it however the loop ends.
  IncludeScrollState(bsAutoScrolling);
  struct TClearOnExit {
    TCustomDrawBox& Box;
    ~TClearOnExit() { Box.ExcludeScrollState(bsAutoScrolling); }
  } clear{*this};
  const TScrollStep step = [this, edge] { (this->*(edge->Step))(); };
  // The loop runs while the cursor stays on the same edge and the active tool holds the mouse;
  // each AutoScrollDelay milliseconds the tool gets one step, and unsigned tick differences keep
  // working across a wrap.
  while (edge->Test(P, client) && FActiveTool != nullptr && FActiveTool->HoldsMouse()) {
    if (GetTickCount() - start > AutoScrollDelay) {
      start = GetTickCount();
      FActiveTool->AutoScrollStep(ClientToWorldPoint(P), step);
      ResetWindowOrigin();
    } else {
      // Nothing is due yet; the wait need not keep a core busy.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TPoint screen;
    GetCursorPos(&screen);
    // The cursor is read again each pass, so leaving the edge ends the loop.
    P = ScreenToClient(screen);
  }
}

// --- zoom and invalidation ------------------------------------------------------------------

namespace {
// ZoomToFit's view of a box and its document.
class TBoxFitTarget : public TFitTarget {
public:
  // Lets ZoomToFit measure the box and its document; without a module the extent is the empty
  // rectangle at 0.
  TBoxFitTarget(TCustomDrawBox& Box, TpwDataMod* Module) : FBox(Box), FModule(Module) {}
  TRect FitClientRect() override { return FBox.ClientRect(); }
  void GetExtent(TRect& R) override {
    if (FModule != nullptr) FModule->GetExtent(R);
    else R = {0, 0, 0, 0};
  }
  void InvalidateExtents() override {
    if (FModule != nullptr) FModule->InvalidateExtents();
  }
  void ScaleChangedAll() override {
    if (FModule != nullptr) FModule->ObjectsScaleChanged();
  }

private:
  TCustomDrawBox& FBox;
  TpwDataMod* FModule;
};
}  // namespace

void TCustomDrawBox::SetZoom(double Scale) {
  // A positive scale is set directly; zero or less fits the drawing to the window.
  if (Scale > 0) {
    FScaleSetting->SetScale(Scale);
    if (FScaleSetting->HasState(sfScaleChanged)) IncludeScrollState(bsScrollRangeStale);
  } else {
    // Hiding both bars first gives the fit the full client area, since hiding a bar resizes it.
    ResetScrollBars();
    TBoxFitTarget target(*this, FDataModule);
    FScaleSetting->ZoomToFit(target);
  }
  // The selection is cleared and the whole client repainted after any zoom.
  if (FDataModule != nullptr) FDataModule->UnselectAll();
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, true);
}

void TCustomDrawBox::ResetScrollBars() {
  HorzScrollBar()->Clear();
  VertScrollBar()->Clear();
  if (HandleAllocated()) ShowScrollBar(Handle(), SB_BOTH, false);
}

TPoint TCustomDrawBox::ClientToWorldPoint(const TPoint& P) {
  // Uses the canvas's current mapping; the result is only right after the mapping has been
  // applied.
  TPoint world = P;
  DPtoLP(Canvas()->Handle(), &world, 1);
  return world;
}

void TCustomDrawBox::ClientToWorld(TRect& R) {
  R = ClientRect();
  TPoint corners[2] = {{R.Left, R.Top}, {R.Right, R.Bottom}};
  DPtoLP(Canvas()->Handle(), corners, 2);
  R = {corners[0].X, corners[0].Y, corners[1].X, corners[1].Y};
}

void TCustomDrawBox::InvalidateWorldRect(const TRect& R) {
  ResetWindowOrigin();
  TPoint corners[2] = {{R.Left, R.Top}, {R.Right, R.Bottom}};
  LPtoDP(Canvas()->Handle(), corners, 2);
  TRect device{corners[0].X, corners[0].Y, corners[1].X, corners[1].Y};
  // A flipped axis can swap the corners, so the device rectangle is normalized; UpdateWindow
  // paints it at once.
  NormalizeRect(device);
  InvalidateRect(Handle(), &device, true);
  UpdateWindow(Handle());
}

void TCustomDrawBox::InvalidateChanged() {
  // Nothing happens while hidden, without a module, or when nothing changed.
  if (!Visible() || FDataModule == nullptr || FDataModule->ChangedRect() == EmptyBounds) return;
  ResetWindowOrigin();
  // A change reaching past the extent drops the cached extents and marks the range stale; the
  // invalidated area is painted at the next paint message.
  if (FDataModule->ChangedBeyondExtent()) {
    FDataModule->InvalidateExtents();
    IncludeScrollState(bsScrollRangeStale);
  }
  const TRect& changed = FDataModule->ChangedRect();
  TPoint corners[2] = {{changed.Left, changed.Top}, {changed.Right, changed.Bottom}};
  LPtoDP(Canvas()->Handle(), corners, 2);
  TRect device{corners[0].X, corners[0].Y, corners[1].X, corners[1].Y};
  NormalizeRect(device);
  InvalidateRect(Handle(), &device, true);
}

void TCustomDrawBox::CheckExtent(const TRect& R) {
  if (FDataModule == nullptr) return;
  TRect e;
  FDataModule->GetExtent(e);
  // Reaching or touching any edge marks the range stale: for extent 0..100 on X, an R with Left 0
  // counts.
  if (e.Left >= R.Left || e.Top >= R.Top || R.Right >= e.Right || R.Bottom >= e.Bottom)
    IncludeScrollState(bsScrollRangeStale);
}

void TCustomDrawBox::ClipCursorToClient() {
  const TRect client = ClientRect();
  const TPoint topLeft = ClientToScreen({client.Left, client.Top});
  // Right and Bottom minus 1 keep the cursor on the last pixel inside, which still lies on the
  // edge auto-scroll tests for.
  const TPoint bottomRight = ClientToScreen({client.Right - 1, client.Bottom - 1});
  const TRect clip{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
  ClipCursor(&clip);
}

void TCustomDrawBox::ScaleChangedHandler(TObject*) {
  // Every scale change marks the range stale before the application hears of it.
  IncludeScrollState(bsScrollRangeStale);
  if (OnScaleChange) OnScaleChange(this);
}

// --- tools ----------------------------------------------------------------------------------

// The mouse tools are the components that are box tools.
void TCustomDrawBox::ForEachBoxTool(const std::function<void(TBoxTool* Tool, bool& Stop)>& Action) {
  // Tools are found among the owner's components, in component order, and only those whose ToolBox
  // is this box; Stop ends the scan.
  if (Owner() == nullptr) return;
  bool stop = false;
  for (Integer i = 0; i < Owner()->ComponentCount() && !stop; ++i) {
    auto* tool = dynamic_cast<TBoxTool*>(Owner()->Components(i));
    if (tool != nullptr && tool->ToolBox() == this) Action(tool, stop);
  }
}

void TCustomDrawBox::ForEachTool(const TToolAction& Action, const TToolFilter& Filter) {
  // The filter and the action see each tool's mouse tool.
  ForEachBoxTool([&](TBoxTool* tool, bool& stop) {
    if (Filter(tool->MouseTool())) Action(tool->MouseTool(), stop);
  });
}

void TCustomDrawBox::ActivateDefaultTool() {
  // Only the first default tool in component order is activated.
  ForEachBoxTool([this](TBoxTool* tool, bool& stop) {
    if (!tool->IsDefaultTool()) return;
    tool->Activate(this);
    stop = true;
  });
}

// --- input ----------------------------------------------------------------------------------

void TCustomDrawBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Presses during edge auto-scroll are ignored.
  if (FActiveTool == nullptr || (ScrollState() & bsAutoScrolling) != 0) return;
  const TPoint p = ClientToWorldPoint({X, Y});
  CurrentScale = FScaleSetting.get();
  // The base handler, and any handler it calls, receive world coordinates.
  TScrollPaint::MouseDown(Button, Shift, p.X, p.Y);
  // The active tool is checked again because the base handler can reach application code.
  if (FActiveTool == nullptr) return;
  if (Button == mbLeft) {
    // A left press with ssDouble goes to DblClick instead of MouseDown.
    if (Shift.Contains(ssDouble)) FActiveTool->DblClick(Shift, p);
    else FActiveTool->MouseDown(Shift, p);
  } else if (Button == mbRight) {
    FActiveTool->MouseDownR(Shift, p);
  }
}

void TCustomDrawBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // Moves are ignored while auto-scroll runs, so EdgeAutoScroll is not entered again from within.
  if (FActiveTool == nullptr || (ScrollState() & bsAutoScrolling) != 0) return;
  CurrentScale = FScaleSetting.get();
  // Auto-scroll blocks until the cursor leaves the edge; the point is converted after it, with the
  // mapping it left.
  if (AutoScroll() && FActiveTool->HoldsMouse()) EdgeAutoScroll({X, Y});
  const TPoint p = ClientToWorldPoint({X, Y});
  if (FActiveTool != nullptr) FActiveTool->MouseMove(Shift, p);
  TScrollPaint::MouseMove(Shift, p.X, p.Y);
}

void TCustomDrawBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Releases are not blocked by auto-scroll, so a tool always gets its button up.
  if (FActiveTool == nullptr) return;
  const TPoint p = ClientToWorldPoint({X, Y});
  CurrentScale = FScaleSetting.get();
  TScrollPaint::MouseUp(Button, Shift, p.X, p.Y);
  if (FActiveTool == nullptr) return;
  if (Button == mbLeft) FActiveTool->MouseUp(Shift, p);
  else if (Button == mbRight) FActiveTool->MouseUpR(Shift, p);
}

void TCustomDrawBox::KeyDown(Word& Key, TShiftState Shift) {
  CurrentScale = FScaleSetting.get();
  TScrollPaint::KeyDown(Key, Shift);
  // The tool sees the key first; keys it used, or the base handler zeroed, go no further.
  const bool used = FActiveTool != nullptr && FActiveTool->KeyDown(Key, Shift);
  if (used || Key == 0 || !FNavigation) return;
  // Navigation keys become scroll messages and Key is zeroed so the key counts as used.
  auto scroll = [this, &Key](unsigned Msg, int Code) {
    Perform(Msg, MAKEWPARAM(Code, 0), 0);
    Key = 0;
  };
  switch (Key) {
    case VK_LEFT: scroll(WM_HSCROLL, SB_LINEUP); break;
    case VK_RIGHT: scroll(WM_HSCROLL, SB_LINEDOWN); break;
    case VK_UP: scroll(WM_VSCROLL, SB_LINEUP); break;
    case VK_DOWN: scroll(WM_VSCROLL, SB_LINEDOWN); break;
    case VK_PRIOR: scroll(WM_VSCROLL, SB_PAGEUP); break;
    case VK_NEXT: scroll(WM_VSCROLL, SB_PAGEDOWN); break;
    default: break;
  }
}

void TCustomDrawBox::SetNavigation(bool Value) {
  FNavigation = Value;
  // With navigation on, the view follows a dragged scroll bar thumb.
  HorzScrollBar()->SetTracking(Value);
  VertScrollBar()->SetTracking(Value);
}

void TCustomDrawBox::ZoomAt(const TPoint& P, double Factor) {
  const TPoint world = ClientToWorldPoint(P);
  // For scale 2, factor 0.8 and limit 1.8, 1.6 is raised to 1.8; at scale 1.5 below that limit,
  // the floor is 1.5 itself, so the scale stays.
  double scale = FScaleSetting->Scale() * Factor;
  // Zooming out stops at the box's bound; a view already beyond it (a fit of a large drawing)
  // does not zoom out further, but zooms in as usual.
  if (Factor < 1) scale = std::max(scale, std::min(FScaleSetting->Scale(), FScaleSetting->ZoomOutLimit()));
  FScaleSetting->SetScale(scale);
  // An unchanged scale leaves the origins alone.
  if (!FScaleSetting->HasState(sfScaleChanged)) return;  // at a limit
  IncludeScrollState(bsScrollRangeStale);
  // Where the point went at the new scale; the origins follow, so that it comes back under P.
  HDC dc = Canvas()->Handle();
  FScaleSetting->ApplyMapping(dc);
  TPoint moved = world;
  LPtoDP(dc, &moved, 1);
  // The world point moved from P to its new pixel; shifting base and origin by the difference
  // brings it back under P.
  const TPoint shift{P.X - moved.X, P.Y - moved.Y};
  FScaleSetting->SetBaseOriginX(FScaleSetting->BaseOriginX() + shift.X);
  FScaleSetting->SetBaseOriginY(FScaleSetting->BaseOriginY() + shift.Y);
  FScaleSetting->SetOriginX(FScaleSetting->OriginX() + shift.X);
  FScaleSetting->SetOriginY(FScaleSetting->OriginY() + shift.Y);
  FScaleSetting->ApplyMapping(dc);
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, true);
}

std::optional<TPoint> TCustomDrawBox::CursorWorldPoint() {
  // None when the window is missing or hidden, the cursor cannot be read, or it lies outside the
  // client area.
  if (!HandleAllocated() || !IsWindowVisible(Handle())) return std::nullopt;
  TPoint p;
  if (!GetCursorPos(&p) || !::ScreenToClient(Handle(), &p)) return std::nullopt;
  const TRect client = ClientRect();
  if (p.X < client.Left || p.Y < client.Top || p.X >= client.Right || p.Y >= client.Bottom) return std::nullopt;
  return ClientToWorldPoint(p);
}

void TCustomDrawBox::CentreOn(const TPoint& World) {
  if (!HandleAllocated()) return;
  const TRect client = ClientRect();
  HDC dc = Canvas()->Handle();
  FScaleSetting->ApplyMapping(dc);
  TPoint at = World;
  LPtoDP(dc, &at, 1);
  // Pans by the distance from the point's pixel to the client middle.
  PanBy(client.Width() / 2 - at.X, client.Height() / 2 - at.Y);
}

void TCustomDrawBox::ZoomToClientRect(const TRect& R) {
  constexpr Integer Click = 4;
  // A rectangle narrower or lower than 4 pixels counts as a click and does nothing.
  if (std::abs(R.Width()) < Click || std::abs(R.Height()) < Click) return;
  const TPoint middle{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  const TPoint world = ClientToWorldPoint(middle);
  const TRect client = ClientRect();
  // The smaller ratio keeps the whole rectangle visible: for a client 800 by 600 and R 200 by 100
  // the factor is 4.
  ZoomAt(middle, std::min(double(client.Width()) / std::abs(R.Width()), double(client.Height()) / std::abs(R.Height())));
  // ZoomAt keeps the middle under its old pixel; centring then moves it to the client's middle.
  CentreOn(world);
}

// The origins move with the drawing and the pixels on the screen with them; what the move
// uncovers is painted, and the scroll bars are measured anew at that paint.
void TCustomDrawBox::PanBy(Integer DX, Integer DY) {
  // A zero move is a no-op; otherwise the range is marked stale even without a window.
  if (DX == 0 && DY == 0) return;
  TScaleSetting& s = *FScaleSetting;
  s.SetBaseOriginX(s.BaseOriginX() + DX);
  s.SetBaseOriginY(s.BaseOriginY() + DY);
  s.SetOriginX(s.OriginX() + DX);
  s.SetOriginY(s.OriginY() + DY);
  IncludeScrollState(bsScrollRangeStale);
  if (!HandleAllocated()) return;
  FScaleSetting->ApplyMapping(Canvas()->Handle());
  // Only the strip the move uncovers is painted, and the scroll bars are set at that paint.
  ScrollBy(DX, DY);
}

void TCustomDrawBox::KeyUp(Word& Key, TShiftState Shift) {
  CurrentScale = FScaleSetting.get();
  TScrollPaint::KeyUp(Key, Shift);
  // The tool's answer is not used here.
  if (FActiveTool != nullptr) FActiveTool->KeyUp(Key, Shift);
}

void TCustomDrawBox::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  // Drag events reach the base class in world coordinates.
  const TPoint p = ClientToWorldPoint({X, Y});
  TScrollPaint::DragOver(Source, p.X, p.Y, State, Accept);
}

void TCustomDrawBox::DragDrop(TObject* Source, Integer X, Integer Y) {
  const TPoint p = ClientToWorldPoint({X, Y});
  TScrollPaint::DragDrop(Source, p.X, p.Y);
}

void TCustomDrawBox::Resize() {
  // An origin at the right or the bottom belongs to that edge of the window: when the window
  // grows or shrinks there (scroll bars coming or going included), the drawing goes along.
  const TPoint size{ClientWidth(), ClientHeight()};
  // Only after a run-time load and with a previous size does a flipped origin follow the window:
  // growing 400 to 500 wide adds 100 to base and origin.
  if (FRuntimeLoaded && FLastClientSize && !ComponentState().Contains(csDesigning)) {
    TScaleSetting& s = *FScaleSetting;
    const TPoint grown{size.X - FLastClientSize->X, size.Y - FLastClientSize->Y};
    if (s.FlippedX() && grown.X != 0) {
      s.SetBaseOriginX(s.BaseOriginX() + grown.X);
      s.SetOriginX(s.OriginX() + grown.X);
    }
    if (s.FlippedY() && grown.Y != 0) {
      s.SetBaseOriginY(s.BaseOriginY() + grown.Y);
      s.SetOriginY(s.OriginY() + grown.Y);
    }
    if ((s.FlippedX() && grown.X != 0) || (s.FlippedY() && grown.Y != 0)) {
      IncludeScrollState(bsScrollRangeStale);
      Invalidate();
    }
  }
  // The size is recorded every time, so the next resize compares with this one.
  FLastClientSize = size;
  TScrollPaint::Resize();
  // A tool holding the mouse keeps the cursor confined to the new client area.
  if (FActiveTool != nullptr && FActiveTool->HoldsMouse()) ClipCursorToClient();
}

// --- TpwDrawbox -----------------------------------------------------------------------------

bool TpwDrawbox::PanMessage(TMessage& Message) {
  // Coordinates come from LParam as signed 16-bit values, so points left of or above the client
  // area are negative.
  const TPoint p{static_cast<SmallInt>(LOWORD(Message.LParam)), static_cast<SmallInt>(HIWORD(Message.LParam))};
  switch (Message.Msg) {
    case WM_MBUTTONDOWN:
      // A middle press starts a pan and remembers the cursor to put back.
      FPanFrom = p;
      FCursorBeforePan = Cursor();
      SetCursor(crSizeAll);
      return true;
    case WM_MOUSEMOVE:
      if (!FPanFrom) return false;
      // A move without the middle button held ends the pan, for a release the box never saw.
      if ((Message.WParam & MK_MBUTTON) == 0) {
        FPanFrom.reset();
        return false;
      }
      // Each move pans by the distance since the last one, so the drawing follows the mouse.
      PanBy(p.X - FPanFrom->X, p.Y - FPanFrom->Y);
      FPanFrom = p;
      return true;
    case WM_MBUTTONUP:
      if (!FPanFrom) return false;
      FPanFrom.reset();
      SetCursor(FCursorBeforePan);
      return true;
    default:
      return false;
  }
}

void TpwDrawbox::WndProc(TMessage& Message) {
  // Pan messages are taken first and go no further.
  if (Navigation() && !ComponentState().Contains(csDesigning) && PanMessage(Message)) {
    Message.Result = 0;
    return;
  }
  if (Message.Msg == WM_MOUSEWHEEL && Navigation() && !ComponentState().Contains(csDesigning)) {
    // One notch is 120 units; with Control each notch zooms by 1.25, so one notch back gives 0.8.
    const Integer notches = static_cast<SmallInt>(HIWORD(Message.WParam));
    const WPARAM keys = LOWORD(Message.WParam);
    const TPoint p{static_cast<SmallInt>(LOWORD(Message.LParam)), static_cast<SmallInt>(HIWORD(Message.LParam))};
    if (keys & MK_CONTROL) {
      ZoomAt(p, std::pow(1.25, notches / 120.0));
    } else {
      // Three lines a notch, as text views scroll.
      const unsigned msg = (keys & MK_SHIFT) ? WM_HSCROLL : WM_VSCROLL;
      // Three lines a notch: 120 units gives 3 steps, 40 gives 1 and less than 40 none; a positive
      // delta scrolls up or left, Shift turns it horizontal.
      for (Integer i = 0; i < std::abs(notches) * 3 / 120; ++i)
        Perform(msg, MAKEWPARAM(notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0), 0);
    }
    Message.Result = 0;
    return;
  }
  const bool press = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK ||
                     Message.Msg == WM_RBUTTONDOWN;
  // A press first takes the focus; if the box cannot get it, the message is not passed on.
  if (press && !ComponentState().Contains(csDesigning)) {
    if (!Focused()) SetFocus();
    // A click that cannot give the box the focus is dropped.
    if (!Focused()) return;
  }
  TCustomDrawBox::WndProc(Message);
}

// No key is taken away from the box as a dialog key or a shortcut while it has the focus.
void TpwDrawbox::CNKeyDown(TMessage& Message) { Message.Result = 0; }
void TpwDrawbox::CNKeyUp(TMessage& Message) { Message.Result = 0; }
