/*
 * Tests how the point creator answers clicks on a scene's box, and the order in which its class
 * and data handlers fire alongside those of its slave creator. Each test builds a fresh Scene,
 * adds a second TpwPoints as the slave of the scene's point creator, activates a tool and injects
 * mouse presses and releases on the box handle. Results are read back from the scene's data module
 * and from the dialogs that ScriptedDialogs records.
 */
#include "tools/creators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/data_module.h"
#include "objects/point_object.h"
#include "objects/scene.h"
#include "platform/ui/input.h"
#include "platform/ui/scripted_dialogs.h"
#include "tools/line_creators.h"

namespace {

// One click of an active point creator whose slave creator is never activated: the events of
// both creators in their order, the numbers, and the slave following its master.
TEST(PointCreator, AClickPlacesANumberedPointWithItsSlaveInTheEventOrder) {
  Scene scene;
  // tags draws on the same box as the scene's creators; SetSlaveObject below ties it to
  // scene.points so each node gets a tag.
  auto* tags = new TpwPoints(scene.form.get());
  tags->SetDrawForm(scene.box);
  tags->Generator()->SetCounter(1);
  scene.points->SetSlaveObject(tags);
  std::vector<std::string> events;
  // Formats one data event as "what #ID", adds " of #ID" of the master for a slave, then " listed"
  // or " unlisted" by whether IndexOfObject finds the object (a negative index means not found),
  // e.g. "tag data #1 of #1 unlisted".
  auto describe = [&](const char* what, TpwObject* obj) {
    std::string text = std::string(what) + " #" + std::to_string(obj->ID());
    if (obj->HasFlag(ofSlave)) text += " of #" + std::to_string(obj->Master()->ID());
    TObjectPos pos;
    scene.module->IndexOfObject(obj, pos);
    text += pos.Index >= 0 ? " listed" : " unlisted";
    events.push_back(text);
  };
  scene.points->OnObjectSetClass = [&](TCapClass& Class) {
    events.push_back("node class");
    Class = TPointObj::StaticClass();
  };
  scene.points->OnObjectSetData = [&](TpwObject* obj) { describe("node data", obj); };
  tags->OnObjectSetClass = [&](TCapClass& Class) {
    events.push_back("tag class");
    Class = TPointObj::StaticClass();
  };
  tags->OnObjectSetData = [&](TpwObject* obj) { describe("tag data", obj); };
  // A 10-unit grid with capture on snaps each click to the nearest grid point, e.g. (121, 58) to
  // (120, 60).
  scene.box->Grid()->SetIncHorz(10);
  scene.box->Grid()->SetIncVert(10);
  scene.box->Grid()->SetCapture(true);
  scene.points->Activate(nullptr);

  for (TPoint click : {TPoint{44, 36}, TPoint{121, 58}}) {
    InjectMousePress(scene.box->Handle(), TInjectedButton::Left, click);
    InjectMouseRelease(scene.box->Handle(), TInjectedButton::Left, click);
  }
  // Each data handler runs before its object is in the module, and for each click the slave's
  // class and data events follow its master's.
  EXPECT_EQ(events, (std::vector<std::string>{"node class", "node data #1 unlisted", "tag class",
                                              "tag data #1 of #1 unlisted", "node class",
                                              "node data #2 unlisted", "tag class", "tag data #2 of #2 unlisted"}));
  // Two clicks make two nodes and two tags; the test expects the second node at index 2 and its
  // tag at index 3.
  ASSERT_EQ(scene.module->GetObjectCount(), 4);
  TpwObject* node = scene.module->GetObject(2, 0);
  TpwObject* tag = scene.module->GetObject(3, 0);
  EXPECT_EQ((TPoint{node->GetX(), node->GetY()}), (TPoint{120, 60})) << "on the nearest grid point";
  EXPECT_EQ((TPoint{tag->GetX(), tag->GetY()}), (TPoint{130, 70})) << "at the slave offset";
  EXPECT_TRUE(tag->IsShown());
  scene.Paint();
  // A pixel just right of and below the second node's point must be red once the scene paints.
  EXPECT_EQ(scene.At(125, 65), RedPixel);
}

// A class handler decides alone: one that answers no class is a configuration error, told with
// its message, and no object is made; the default class is for creators without a handler.
TEST(PointCreator, AClassHandlerThatAnswersNoClassMakesNoObjectAndSaysSo) {
  // objectsLeft is half the object count expected after two clicks: 2 objects in the slave case,
  // none in the others.
  struct Case {
    const char* what;
    bool slaveRefuses;
    bool lines;
    Integer objectsLeft;
  };
  for (const Case& c : {Case{"point creator", false, false, 0}, Case{"slave creator", true, false, 1},
                        Case{"line creator", false, true, 0}}) {
    SCOPED_TRACE(c.what);
    ScriptedDialogs dialogs;
    Scene scene;
    auto* tags = new TpwPoints(scene.form.get());
    tags->SetDrawForm(scene.box);
    scene.points->SetSlaveObject(tags);
    auto* lines = new TCustomLines(scene.form.get());
    lines->SetDrawForm(scene.box);
    // Only one creator gets the empty handler: the node creator by default, otherwise the slave or
    // the line creator.
    TpwCreator* refusing = scene.points;
    if (c.slaveRefuses) refusing = tags;
    if (c.lines) refusing = lines;
    refusing->OnObjectSetClass = [](TCapClass&) {};  // a handler that answers nothing
    // The line creator is the active tool only in its own case; otherwise clicks go to the point
    // creator, which also drives its slave.
    TMouseTool* tool = c.lines ? static_cast<TMouseTool*>(lines) : scene.points;
    tool->Activate(nullptr);
    for (TPoint click : {TPoint{40, 40}, TPoint{140, 40}}) {
      InjectMousePress(scene.box->Handle(), TInjectedButton::Left, click);
      InjectMouseRelease(scene.box->Handle(), TInjectedButton::Left, click);
    }
    // Lets pending messages run so that any dialog raised by the clicks is recorded before the
    // checks.
    ProcessMessages();
    EXPECT_EQ(scene.module->GetObjectCount(), c.objectsLeft * 2);
    ASSERT_FALSE(dialogs.Messages.empty());
    EXPECT_EQ(dialogs.Messages.back().Text, "wrong class definition");
    EXPECT_EQ(dialogs.Messages.back().Type, mtError);
    EXPECT_EQ(dialogs.Messages.back().Buttons, TMsgDlgButtons{mbOK});
    // After the error, the tool must not be left mid-drawing.
    EXPECT_FALSE(tool->HasState(tsDrawing));
  }
}

}  // namespace
