// The object index must be invisible: every area search and the area walk give the objects, the
// order and the search start of the plain walk over the whole list, across random drawings,
// random edits and random probes; and a picture painted through it is the plain picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "document/layer_module.h"
#include "document/object_index.h"
#include "objects/line_object.h"
#include "objects/point_object.h"
#include "objects/scene.h"
#include "surface/grid.h"
#include "text/text_generators.h"
#include "text/text_tools.h"
#include "tools/line_creators.h"

// A line class of an application that reports its bounds like the line it is.
class TReportedPipe : public TLineObj {
  PW_OBJECT_CLASS(TReportedPipe)

public:
  explicit TReportedPipe(TCreatorHost* ACreator) : TLineObj(ACreator) {}
  bool BoundsReported() const override { return ClassType() == StaticClass(); }
};
PW_OBJECT_CLASS_IMPL(TReportedPipe, TLineObj)

namespace {

// A drawing box with a handful of point tools of different shapes, sizes, z-orders and options.
class IndexedScene {
public:
  explicit IndexedScene(std::mt19937& Random) : random(Random) {
    creators.push_back(scene.points);
    for (int i = 0; i < 4; ++i) {
      auto* creator = new TpwPoints(scene.form.get());
      creator->SetDrawForm(scene.box);
      creators.push_back(creator);
    }
    for (TpwPoints* creator : creators) Reshape(creator);
  }

  int Uniform(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(random); }
  bool Chance(int Percent) { return Uniform(0, 99) < Percent; }

  // New size, hotspot, pen, z-order and options for every object of Creator.
  void Reshape(TpwPoints* Creator) {
    TCustomGenerator* g = Creator->Generator();
    g->SetWidth(Uniform(-30, 40));
    g->SetHeight(Uniform(-30, 40));
    g->SetHotspotX(Uniform(-10, 20));
    g->SetHotspotY(Uniform(-10, 20));
    g->Pen()->SetWidth(Uniform(0, 3));
    g->SetZOrder(Chance(50) ? 0 : Uniform(-2, 3));
    static constexpr TShapetype shapes[] = {stRectangle, stEllipse, stRoundRect, stSquare, stCircle, stLine};
    g->SetShape(shapes[Uniform(0, 5)]);
    TGeneratorOptions options;
    if (Chance(20)) options.Include(goShadows);
    if (Chance(30)) options.Include(goRotation);
    if (Chance(15)) options.Include(goDontFind);
    g->SetOptions(options);
  }

  TpwDataModule& Module() { return *scene.module; }
  TpwLayer& Layer() { return *scene.module->Layer(); }
  Integer Count() { return Layer().Count(); }
  TpwObject* Any() { return Layer().Objects(Uniform(0, Count() - 1)); }

  TpwObject* AddObject() {
    TpwPoints* creator = creators[static_cast<std::size_t>(Uniform(0, static_cast<int>(creators.size()) - 1))];
    TpwObject* obj = creator->CreateObjectAt({Uniform(-300, 700), Uniform(-300, 600)});
    if (Count() > 1 && Chance(15)) {
      // Masters are free objects: chains of slaves are not what this test is about.
      TpwObject* master = Any();
      if (master != obj && !master->HasFlag(ofSlave)) obj->SetMaster(master);
    }
    return obj;
  }

  void NewDrawing() {
    focus = nullptr;
    Module().Clear();
    const int n = Uniform(0, 60);
    for (int i = 0; i < n; ++i) AddObject();
  }

  // One change of the kinds a user or an application makes.
  void Edit() {
    if (Count() == 0) {
      AddObject();
      return;
    }
    focus = Any();
    switch (Uniform(0, 12)) {
      case 0: focus = AddObject(); break;
      case 1: focus->MoveBy({Uniform(-80, 80), Uniform(-80, 80)}); break;
      case 2: focus->SetPosition({Uniform(-300, 700), Uniform(-300, 600)}); break;
      case 3: Module().BringToFront(focus, Chance(50)); break;
      case 4: Module().SendToBack(focus, Chance(50)); break;
      case 5:
        focus->Select(0);
        Module().DeleteSelected();
        focus = nullptr;
        break;
      case 6: focus->ShowHandles(Chance(70)); break;
      case 7: focus->SetVisible(Chance(50)); break;
      case 8: Reshape(static_cast<TpwPoints*>(focus->Creator())); break;
      case 9:
        if (auto* point = dynamic_cast<TPointObj*>(focus)) point->SetAngle(Uniform(0, 628) / 100.0);
        break;
      case 10: scene.box->Shadows()->SetdX(Uniform(0, 12)); break;
      case 11:
        // Straight through the list, as an application may reorder it.
        Layer().Exchange(Uniform(0, Count() - 1), Uniform(0, Count() - 1));
        break;
      case 12: {
        // Zooming changes the margin that shown handles add, in world units.
        static constexpr double scales[] = {0.25, 0.5, 1, 2};
        scene.box->ScaleSetting()->SetScale(scales[Uniform(0, 3)]);
        for (Integer i = 0; i < Count(); ++i)
          if (Layer().Objects(i)->HasHandles()) focus = Layer().Objects(i);
        break;
      }
    }
  }

  // Mostly where the last edit happened, where a stale index would show.
  TRect Probe() {
    if (Count() > 0 && Chance(60)) {
      TRect b;
      (focus != nullptr && Chance(70) ? focus : Any())->MarginBounds(b);
      NormalizeRect(b);
      const int x = Uniform(b.Left - 4, b.Right + 4);
      const int y = Uniform(b.Top - 4, b.Bottom + 4);
      return {x, y, x + 1, y + 1};
    }
    const int x = Uniform(-350, 750);
    const int y = Uniform(-350, 650);
    if (Chance(60)) return {x, y, x + 1, y + 1};
    const int w = Uniform(-40, 120);
    const int h = Uniform(-40, 120);
    return {x, y, x + w, y + h};
  }

  Scene scene;
  std::vector<TpwPoints*> creators;
  std::mt19937& random;
  // The object the last edit touched, while it lives.
  TpwObject* focus = nullptr;
};

// What a search saw: every object accepted, in order, the search start it left and its result.
struct TSearchTrace {
  std::vector<TpwObject*> Accepted;
  TpwObject* Found = nullptr;
  Integer SearchStart = 0;
  bool operator==(const TSearchTrace&) const = default;
};

// The tools' probe: hit, and findable.
bool Findable(TpwObject* Obj, const TRect& Probe) {
  const TCustomGenerator* g = Obj->Generator();
  return Obj->HitRect(Probe) && (g == nullptr || !g->HasOption(goDontFind));
}

TSearchTrace Search(IndexedScene& S, bool Indexed, bool Backwards, bool StopAtFirst, const TRect& Probe,
                    Integer Start, long& Asked) {
  S.Module().SetIndexed(Indexed);
  S.Module().SearchStartPos().Index = Start;
  TSearchTrace trace;
  auto test = [&](TpwObject* Obj, void*) {
    ++Asked;
    if (!Findable(Obj, Probe)) return false;
    trace.Accepted.push_back(Obj);
    return StopAtFirst;
  };
  trace.Found = Backwards ? S.Module().FindObjectBackIn(Probe, nullptr, test)
                          : S.Module().FindObjectIn(Probe, nullptr, test);
  trace.SearchStart = S.Layer().SearchStart();
  return trace;
}

// The positions a layer search begins at: the start, inside, the end and beyond.
Integer SearchStartFor(IndexedScene& S) {
  const Integer n = S.Count();
  switch (S.Uniform(0, 3)) {
    case 0: return 0;
    case 1: return S.Uniform(0, std::max<Integer>(0, n - 1));
    case 2: return n;
    default: return S.Uniform(-2, n + 2);
  }
}

std::vector<TpwObject*> AreaWalk(IndexedScene& S, bool Indexed, const TRect& Area) {
  S.Module().SetIndexed(Indexed);
  std::vector<TpwObject*> seen;
  TRect r = Area;
  NormalizeRect(r);
  S.Module().ForEachObjectIn(r, nullptr, [&](TpwObject* Obj, void*) {
    if (Obj->IsShown() && Obj->Intersects(r, 2)) seen.push_back(Obj);
  });
  return seen;
}

}  // namespace

TEST(ObjectIndex, AreaSearchesAndWalksMatchThePlainWalkOverRandomDrawingsAndEdits) {
  std::mt19937 random(20261215);
  IndexedScene s(random);
  long askedIndexed = 0;
  long askedPlain = 0;
  for (int drawing = 0; drawing < 1500; ++drawing) {
    s.NewDrawing();
    for (int step = 0; step < 12; ++step) {
      if (s.Chance(40)) s.Edit();
      const TRect probe = s.Probe();
      const Integer start = SearchStartFor(s);
      const bool backwards = s.Chance(60);
      const bool stopAtFirst = s.Chance(50);
      const TSearchTrace plain = Search(s, false, backwards, stopAtFirst, probe, start, askedPlain);
      const TSearchTrace indexed = Search(s, true, backwards, stopAtFirst, probe, start, askedIndexed);
      ASSERT_EQ(indexed, plain) << "drawing " << drawing << " step " << step << " backwards " << backwards
                                << " start " << start;
      ASSERT_EQ(AreaWalk(s, true, probe), AreaWalk(s, false, probe)) << "drawing " << drawing << " step " << step;
    }
  }
  // The comparison means something only if the index did answer most probes.
  EXPECT_LT(askedIndexed * 3, askedPlain);
}

// The index hears of changes that no object reports: a tool resizing all of its objects, and
// the list reordered behind the layer's back.
TEST(ObjectIndex, ChangesOutsideTheObjectsReachTheIndex) {
  std::mt19937 random(7);
  IndexedScene s(random);
  TCustomGenerator* g = s.scene.points->Generator();
  g->SetWidth(10);
  g->SetHeight(10);
  g->SetHotspotX(0);
  g->SetHotspotY(0);
  g->Pen()->SetWidth(0);
  g->SetOptions({});
  g->SetZOrder(0);
  s.Module().Clear();
  TpwObject* a = s.scene.points->CreateObjectAt({0, 0});
  TpwObject* b = s.scene.points->CreateObjectAt({100, 0});
  s.scene.points->CreateObjectAt({300, 0});
  // Enough objects elsewhere that the three do not share one cell.
  for (Integer x = 0; x < 2000; x += 20) s.scene.points->CreateObjectAt({x, 500});
  auto topmostAt = [&](Integer x, Integer y) {
    const TRect probe{x, y, x + 1, y + 1};
    return s.Module().FindObjectBackIn(probe, nullptr, [&](TpwObject* obj, void*) { return obj->HitRect(probe); });
  };
  EXPECT_EQ(topmostAt(150, 5), nullptr);
  g->SetWidth(60);  // b now reaches 160
  EXPECT_EQ(topmostAt(150, 5), b);
  EXPECT_EQ(topmostAt(5, 5), a);
  s.Layer().Exchange(0, 2);
  EXPECT_EQ(topmostAt(5, 5), a);
}

// Shown handles widen an object's margin by a mark size, which is three pixels in world units:
// zooming out widens it without the object knowing.
TEST(ObjectIndex, ZoomingWidensTheMarginOfShownHandles) {
  std::mt19937 random(3);
  IndexedScene s(random);
  TCustomGenerator* g = s.scene.points->Generator();
  g->SetWidth(10);
  g->SetHeight(10);
  g->SetHotspotX(0);
  g->SetHotspotY(0);
  g->Pen()->SetWidth(0);
  g->SetOptions({});
  s.Module().Clear();
  // Small cells: the wider margin must reach into cells the mark did not reach before.
  for (Integer x = 0; x < 2000; x += 40)
    for (Integer y = 100; y < 500; y += 20) s.scene.points->CreateObjectAt({x, y});
  TpwObject* marked = s.scene.points->CreateObjectAt({1000, 0});
  marked->ShowHandles(true);
  auto touching = [&](Integer x, Integer y) {
    const TRect probe{x, y, x + 1, y + 1};
    return s.Module().FindObjectIn(probe, nullptr, [&](TpwObject* obj, void*) { return obj->Intersects(probe, 2); });
  };
  s.scene.box->ScaleSetting()->SetScale(1);
  const Integer near = 1000 - CurrentScale->MinMarkSize();
  EXPECT_EQ(touching(near, 5), marked);
  s.scene.box->ScaleSetting()->SetScale(0.05);
  const Integer far = 1000 - CurrentScale->MinMarkSize();
  ASSERT_LT(far, near - 50);
  EXPECT_EQ(touching(far, 5), marked);
}

// Painting only what meets the update region is the paint of every object, pixel for pixel.
TEST(ObjectIndex, PartialRepaintsThroughTheIndexPaintThePlainPicture) {
  std::mt19937 random(99);
  IndexedScene s(random);
  for (TpwPoints* creator : s.creators) creator->Generator()->Brush()->SetColor(static_cast<TColor>(s.Uniform(0, 0xFFFFFF)));
  for (int i = 0; i < 400; ++i) s.scene.points->CreateObjectAt({s.Uniform(-20, 420), s.Uniform(-20, 320)});
  for (int i = 0; i < 300; ++i) s.AddObject();
  s.scene.box->Shadows()->SetdX(4);
  s.scene.box->Shadows()->SetdY(4);
  s.Module().ResetChangedRect();
  std::vector<TRect> regions;
  for (int i = 0; i < 40; ++i) {
    const int x = s.Uniform(0, 380);
    const int y = s.Uniform(0, 280);
    regions.push_back({x, y, x + s.Uniform(1, 40), y + s.Uniform(1, 40)});
  }
  auto paint = [&](bool indexed) {
    s.Module().SetIndexed(indexed);
    InvalidateRect(s.scene.box->Handle(), nullptr, true);
    s.scene.Paint();
    for (const TRect& r : regions) {
      InvalidateRect(s.scene.box->Handle(), &r, true);
      UpdateWindow(s.scene.box->Handle());
    }
    std::vector<LongWord> pixels;
    for (Integer y = 0; y < 300; ++y)
      for (Integer x = 0; x < 400; ++x) pixels.push_back(s.scene.At(x, y));
    return pixels;
  };
  // Objects shown at the start: the first full paint marks them visible for both runs.
  paint(false);
  const std::vector<LongWord> plain = paint(false);
  const std::vector<LongWord> indexed = paint(true);
  ASSERT_EQ(indexed.size(), plain.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) differing += plain[i] != indexed[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u);
}

namespace {

// A network drawn the way the programs draw one, on a layer module of three layers that are
// shown and hidden: nodes, pipes whose ends are attached to nodes (or free), some of an
// application's own line class, labels that are slaves of nodes and of pipes (and slaves of
// those), texts that measure themselves, framed labels, and pipe texts that an application
// event places at the middle of their pipe and breaks within a width chosen by its slope.
class NetworkScene {
public:
  explicit NetworkScene(std::mt19937& Random)
      : random(Random), scene(LeftTop, Pixel, [this](Scene& S) {
          layers = new TLayerModule(S.form.get());
          layers->OnInitLayers = [this](TObject*) {
            for (const char* name : {"Pipes", "Nodes", "Text"}) layers->AddLayer(name, 10);
          };
          layers->SetDrawForm(S.box);
          S.box->SetDataModule(layers);
          pipes = new TLineDepends(S.form.get());
          pipes->SetDrawForm(S.box);
          pipes->SetMasterObject(S.points);
          labels = new TpwPoints(S.form.get());
          labels->SetDrawForm(S.box);
          texts = new TpwText(S.form.get());
          texts->SetDrawForm(S.box);
          tags = new TpwTagboard(S.form.get());
          tags->SetDrawForm(S.box);
          pipeTexts = new TpwText(S.form.get());
          pipeTexts->SetDrawForm(S.box);
          pipeTexts->OnCalcRefPoint = [](TpwObject* Obj, TPoint& P) {
            auto* pipe = dynamic_cast<TLineObj*>(Obj->Master());
            if (pipe == nullptr) return;
            P = {(pipe->GetX() + pipe->GetX2()) / 2, (pipe->GetY() + pipe->GetY2()) / 2};
            Obj->SetBreakWidth(std::abs(pipe->GetX2() - pipe->GetX()) > std::abs(pipe->GetY2() - pipe->GetY()) ? 60 : 25);
          };
          pipeTexts->RefPointFromMasters = true;
        }) {
    TCustomGenerator* g = scene.points->Generator();
    g->SetShape(stEllipse);
    g->SetWidth(10);
    g->SetHeight(10);
    g->SetHotspotX(5);
    g->SetHotspotY(5);
    labels->Generator()->SetWidth(16);
    labels->Generator()->SetHeight(6);
    texts->Generator()->Font()->SetHeight(12);
    tags->Generator()->Font()->SetHeight(10);
    // A rectangular frame without a hotspot keeps its margins when its text grows.
    tags->Generator()->SetShape(stRectangle);
    tags->Generator()->SetHotspotX(0);
    tags->Generator()->SetHotspotY(0);
    static_cast<TCustomTxtGenerator2*>(pipeTexts->Generator())->SetWordBreak(10);
    pipeTexts->Generator()->Font()->SetHeight(9);
  }

  int Uniform(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(random); }
  bool Chance(int Percent) { return Uniform(0, 99) < Percent; }
  TLayerModule& Module() { return *layers; }

  std::vector<TpwObject*> All() {
    std::vector<TpwObject*> all;
    for (Integer l = 1; l <= 3; ++l)
      for (Integer i = 0; i < layers->GetLayer(l)->Count(); ++i)
        if (TpwObject* obj = layers->GetLayer(l)->Objects(i)) all.push_back(obj);
    return all;
  }
  // Any object of a kind, nil when there is none.
  TpwObject* Any(const TpwCreator* Of = nullptr) {
    std::vector<TpwObject*> some;
    for (TpwObject* obj : All())
      if (Of == nullptr || obj->Creator() == Of) some.push_back(obj);
    return some.empty() ? nullptr : some[static_cast<std::size_t>(Uniform(0, static_cast<int>(some.size()) - 1))];
  }
  TPoint Somewhere() { return {Uniform(-100, 900), Uniform(-100, 700)}; }

  void OnLayer(Integer Layer) { layers->SetActiveLayer(Layer); }

  TpwObject* AddNode() {
    OnLayer(2);
    return scene.points->CreateObjectAt(Somewhere());
  }
  TpwObject* AddPipe() {
    OnLayer(1);
    TpwObject* from = Any(scene.points);
    TpwObject* to = Any(scene.points);
    pipes->OnObjectSetClass = [this](TCapClass& Class) {
      Class = Chance(50) ? TReportedPipe::StaticClass() : TLineObj::StaticClass();
    };
    auto* pipe = static_cast<TLineObj*>(pipes->NewObject());
    if (from != nullptr && Chance(85)) {
      pipe->SetMaster(from);
    } else {
      pipe->SetPosition(Somewhere());
    }
    if (to != nullptr && to != from && Chance(85)) {
      pipe->SetEndMaster(to);
    } else {
      const TPoint p = Somewhere();
      pipe->SetX2(p.X);
      pipe->SetY2(p.Y);
    }
    pipes->InsertObject(pipe);
    return pipe;
  }
  // A label of a node, a pipe or another label, or a text or framed label of any of them; or a
  // pipe's text.
  TpwObject* AddLabel() {
    OnLayer(3);
    if (Chance(25)) {
      TpwObject* pipe = Any(pipes);
      TpwObject* obj = pipeTexts->CreateObjectAt(Somewhere());
      obj->SetText("DN " + std::to_string(Uniform(50, 600)) + " L " + std::to_string(Uniform(1, 99999)));
      if (pipe != nullptr) obj->SetMaster(pipe);
      return obj;
    }
    TpwObject* master = Any();
    const int kind = Uniform(0, 9);
    TCustomPoints* creator = kind < 3 ? static_cast<TCustomPoints*>(texts) : kind < 5 ? static_cast<TCustomPoints*>(tags) : labels;
    TpwObject* obj = creator->CreateObjectAt(Somewhere());
    if (creator != labels) obj->SetText(Chance(50) ? "P" + std::to_string(Uniform(1, 999)) : "Node");
    if (master != nullptr && master != obj && Chance(80)) {
      obj->SetMaster(master);
      obj->MoveBy({Uniform(-20, 20), Uniform(-20, 20)});
    }
    return obj;
  }

  void NewDrawing() {
    focus = nullptr;
    layers->Clear();
    for (Integer l = 1; l <= 3; ++l) layers->GetLayer(l)->SetVisible(true);
    scene.box->ScaleSetting()->SetScale(1);
    const int n = Uniform(0, 40);
    for (int i = 0; i < n; ++i) AddNode();
    const int m = Uniform(0, 40);
    for (int i = 0; i < m; ++i) AddPipe();
    const int k = Uniform(0, 30);
    for (int i = 0; i < k; ++i) AddLabel();
  }

  void Edit() {
    focus = Any();
    if (focus == nullptr) {
      focus = AddNode();
      return;
    }
    switch (Uniform(0, 13)) {
      case 0: focus = AddNode(); break;
      case 1: focus = AddPipe(); break;
      case 2: focus = AddLabel(); break;
      case 3:
      case 4: {
        // A node dragged as the select tool drags it, or any object moved by an application.
        TpwObject* node = Any(scene.points);
        if (node != nullptr) focus = node;
        focus->BeginMove();
        focus->MoveBy({Uniform(-120, 120), Uniform(-120, 120)});
        focus->EndMove();
        break;
      }
      case 5: focus->SetPosition(Somewhere()); break;
      case 6:
        focus->Select(0);
        layers->DeleteSelected();
        focus = nullptr;
        break;
      case 7: layers->GetLayer(Uniform(1, 3))->SetVisible(Chance(50)); break;
      case 8: LineTolerance = static_cast<Word>(Uniform(1, 30)); break;
      case 9: focus->SetText("T" + std::to_string(Uniform(0, 99999))); break;
      case 10: focus->ShowHandles(Chance(60)); break;
      case 11: layers->BringToFront(focus, Chance(50)); break;
      case 12:
        // A turn of the wheel: texts measure themselves anew at the next paint, or when hit
        // before it.
        {
          const double scale = scene.box->ScaleSetting()->Scale();
          const bool in = scale < 0.3 || (scale < 3 && Chance(50));
          scene.box->ZoomAt({Uniform(0, 399), Uniform(0, 299)}, in ? 2.0 : 0.5);
        }
        break;
      case 13: scene.Paint(); break;
    }
  }

  // Mostly at the edited object and at what follows it.
  TRect Probe() {
    std::vector<TpwObject*> all = All();
    if (!all.empty() && Chance(70)) {
      TpwObject* at = focus != nullptr && Chance(50) ? focus : all[static_cast<std::size_t>(Uniform(0, static_cast<int>(all.size()) - 1))];
      TRect b;
      at->MarginBounds(b);
      NormalizeRect(b);
      const int x = Uniform(b.Left - 4, b.Right + 4);
      const int y = Uniform(b.Top - 4, b.Bottom + 4);
      return {x, y, x + Uniform(0, 3), y + Uniform(0, 3)};
    }
    const TPoint p = Somewhere();
    return {p.X, p.Y, p.X + Uniform(0, 80), p.Y + Uniform(0, 80)};
  }

  std::mt19937& random;
  TLayerModule* layers = nullptr;
  TLineDepends* pipes = nullptr;
  TpwPoints* labels = nullptr;
  TpwText* texts = nullptr;
  TpwTagboard* tags = nullptr;
  TpwText* pipeTexts = nullptr;
  Scene scene;
  TpwObject* focus = nullptr;
};

}  // namespace

// Two scenes drawn and edited alike, one searched through its index and one by the plain walk:
// a hit can make a text measure itself anew after a zoom, so each search runs on a drawing of
// its own that only its own kind of search has touched.
TEST(ObjectIndex, NetworksOnLayersMatchThePlainWalkAcrossMovesDeletionsAndTolerances) {
  std::mt19937 randoms[2] = {std::mt19937(20261216), std::mt19937(20261216)};
  NetworkScene plain(randoms[0]);
  NetworkScene indexed(randoms[1]);
  NetworkScene* scenes[2] = {&plain, &indexed};
  plain.Module().SetIndexed(false);
  indexed.Module().SetIndexed(true);
  // Each scene measures through its own box.
  auto at = [](NetworkScene& S) -> NetworkScene& {
    CurrentScale = S.scene.box->ScaleSetting();
    return S;
  };
  // Where the objects a search accepted stand: layer and place in it.
  auto places = [](NetworkScene& S, const std::vector<TpwObject*>& Objects) {
    std::vector<std::pair<Integer, Integer>> where;
    for (TpwObject* obj : Objects) {
      TObjectPos pos;
      S.Module().IndexOfObject(obj, pos);
      where.emplace_back(pos.LayerNo, pos.Index);
    }
    return where;
  };
  const Word tolerance = LineTolerance;
  long asked[2] = {0, 0};
  for (int drawing = 0; drawing < 300; ++drawing) {
    for (NetworkScene* s : scenes) at(*s).NewDrawing();
    for (int step = 0; step < 20; ++step) {
      TRect probe[2];
      for (int k = 0; k < 2; ++k) {
        NetworkScene& s = at(*scenes[k]);
        if (s.Chance(60)) s.Edit();
        probe[k] = s.Probe();
      }
      ASSERT_EQ(probe[1], probe[0]) << "drawing " << drawing << " step " << step;
      for (const bool backwards : {true, false}) {
        std::vector<std::pair<Integer, Integer>> seen[2];
        for (int k = 0; k < 2; ++k) {
          NetworkScene& s = at(*scenes[k]);
          std::vector<TpwObject*> accepted;
          auto test = [&](TpwObject* Obj, void*) {
            ++asked[k];
            if (Findable(Obj, probe[k])) accepted.push_back(Obj);
            return false;
          };
          if (backwards)
            s.Module().FindObjectBackIn(probe[k], nullptr, test);
          else
            s.Module().FindObjectIn(probe[k], nullptr, test);
          seen[k] = places(s, accepted);
        }
        ASSERT_EQ(seen[1], seen[0]) << "drawing " << drawing << " step " << step;
      }
    }
  }
  LineTolerance = tolerance;
  EXPECT_LT(asked[1] * 2, asked[0]);
}

// A drag of one node in a large network files the node and what follows it again, and leaves
// the rest of the grid as it was built.
TEST(ObjectIndex, MovingANodeFilesItAndItsFollowersWithoutRebuilding) {
  std::mt19937 random(5);
  NetworkScene s(random);
  std::vector<TpwObject*> nodes;
  s.OnLayer(2);
  for (Integer i = 0; i < 3000; ++i) nodes.push_back(s.scene.points->CreateObjectAt({(i % 60) * 30, (i / 60) * 30}));
  s.OnLayer(1);
  std::vector<TLineObj*> pipes;
  for (Integer i = 0; i + 1 < 3000; ++i) {
    auto* pipe = static_cast<TLineObj*>(s.pipes->NewObject());
    pipe->SetMaster(nodes[static_cast<std::size_t>(i)]);
    pipe->SetEndMaster(nodes[static_cast<std::size_t>(i + 1)]);
    s.pipes->InsertObject(pipe);
    pipes.push_back(pipe);
  }
  s.OnLayer(3);
  TpwObject* label = s.labels->CreateObjectAt({0, 0});
  label->SetMaster(pipes[100]);
  auto hits = [&](Integer x, Integer y) {
    std::vector<TpwObject*> found;
    const TRect probe{x, y, x + 1, y + 1};
    s.Module().FindObjectIn(probe, nullptr, [&](TpwObject* obj, void*) {
      if (obj->HitRect(probe)) found.push_back(obj);
      return false;
    });
    return found;
  };
  auto has = [](const std::vector<TpwObject*>& V, const TpwObject* Obj) {
    return std::find(V.begin(), V.end(), Obj) != V.end();
  };
  TpwObject* node = nodes[101];  // at (1230, 30), between pipes 100 and 101
  ASSERT_TRUE(has(hits(1230, 30), node));
  const Cardinal builds[3] = {s.Module().GetLayer(1)->Index()->Builds(), s.Module().GetLayer(2)->Index()->Builds(),
                              s.Module().GetLayer(3)->Index()->Builds()};
  for (int step = 0; step < 50; ++step) {
    node->BeginMove();
    node->MoveBy({10, 20});
    node->EndMove();
  }
  // The node now sits at (1730, 1030); pipe 100 runs to it from (1200, 30), pipe 101 on to (1260, 30).
  EXPECT_TRUE(has(hits(1730, 1030), node));
  EXPECT_FALSE(has(hits(1230, 30), node));
  TPoint middle;
  label->GetPosition(middle);
  EXPECT_TRUE(has(hits(middle.X, middle.Y), label)) << middle.X << ", " << middle.Y;
  EXPECT_TRUE(has(hits(1465, 530), pipes[100]));
  EXPECT_TRUE(has(hits(1495, 530), pipes[101]));
  EXPECT_FALSE(has(hits(1245, 30), pipes[100]));
  for (Integer l = 1; l <= 3; ++l) EXPECT_EQ(s.Module().GetLayer(l)->Index()->Builds(), builds[l - 1]) << "layer " << l;
}

// Texts and framed labels are filed by their measured size: one whose text grows is found at
// the end of its new text, with no other change of the drawing in between.
TEST(ObjectIndex, ATextThatGrowsIsFoundAtItsNewEnd) {
  std::mt19937 random(7);
  NetworkScene s(random);
  for (TCustomPoints* creator : {static_cast<TCustomPoints*>(s.texts), static_cast<TCustomPoints*>(s.tags)}) {
    s.Module().Clear();
    s.OnLayer(3);
    std::vector<TpwObject*> objects;
    for (Integer i = 0; i < 400; ++i) {
      objects.push_back(creator->CreateObjectAt({(i % 20) * 40, (i / 20) * 30}));
      objects.back()->SetText("x");
    }
    TpwObject* grown = objects[45];
    auto found = [&](const TRect& Probe) {
      return s.Module().FindObjectIn(Probe, nullptr, [&](TpwObject* obj, void*) { return obj == grown && obj->Intersects(Probe, 2); });
    };
    TRect before;
    grown->MarginBounds(before);
    ASSERT_EQ(found(before), grown);
    grown->SetText("a text far wider than the one it had");
    TRect after;
    grown->MarginBounds(after);
    ASSERT_GT(after.Right, before.Right + 100);
    EXPECT_EQ(found({after.Right - 2, after.Top + 2, after.Right - 1, after.Top + 3}), grown) << grown->ClassType()->ClassName;
  }
}
