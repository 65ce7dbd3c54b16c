#pragma once
// A world for the controls that edit plug-in parameters: the UI parameter
// world (live interface client, recording base, "mix" 0..10 with 3 elements
// in 2 groups, single-group "solo", discrete "mode") with the global
// settings "ui.global-settings" at the product's defaults, a window
// renderer that moves the pointer as the real one does (input-state record,
// then its listeners) at screen (100, 50), and a root view "ui.panel" of
// 200 x 100 points at backing scale 2. Controls are "test:param-control"
// views: update handlers that count the changes they are told of.

#include "tests/ui/logic/UIParamTestUtil.h"
#include "tests/ui/window/WindowTestUtil.h"

#include "Sources/Platform/PointerService.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <string>
#include <vector>

namespace paramcontroltest {

using uiparamtest::firstLine;
using uiparamtest::takeBaseLog;
using uiparamtest::text;
using Strings = std::vector<std::string>;

// A control: a view owning UI parameters, counting the changes.
struct ParamControl : zan::CView, zan::CUIParamUpdateHandler
{
  static zan::CObject* createObject() { return createInPool<ParamControl>(); }
  zan::CError* onUIParamChange(zan::CUIParam*, int32_t, int32_t) override
  {
    ++changes;
    return nullptr;
  }
  int changes = 0;
};

// The window renderer with an open native window at a screen origin; the
// real renderer's "move-mouse-cursor" moves the headless pointer.
struct PointerWindow : viewtest::ShellRenderer
{
  static zan::CObject* createObject() { return createInPool<PointerWindow>(); }
  void open(double x, double y)
  {
    mNativeWindowOpen = true;
    setContentOrigin(x, y);
  }
};

class ParamControlWorld : public uiparamtest::UIParamWorld
{
protected:
  void SetUp() override
  {
    UIParamWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:param-control", &ParamControl::createObject, &zan::CView::initObjectClass},
        {"test:pointer-window", &PointerWindow::createObject, &zan::CWindowRenderer::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    zan::headlessPointer() = zan::CHeadlessPointer();
    // A stepped 0..10 parameter and a stepped one of five states.
    addShared("audio:cvt-real", "steps", {{"is-discrete", "true"}});
    describedParam("plugin.modMain.steps", "Steps", "0", "10", "0", "shared::steps", false);
    describedParam("plugin.modMain.five", "Five", "0", "4", "2", "shared::steps", false);
    // The update timers' group, on the world's system timer template.
    zan::CObject* group = add(root, "ui:update-timer-group", "template");
    group->templateBody.reset(new (zan::CMemPool::allocateOrAbort(sizeof(windowtest::AttrBody)))
                                  windowtest::AttrBody("ui:update-timer-group", {{"timer-tag", "timer-tag"}}));
    root->templates.findOrAdd("ui:update-timer-group")->value = group;
    bridge("mix-bridge", "plugin.modMain.mix");
    bridge("solo-bridge", "plugin.modMain.solo");
    bridge("steps-bridge", "plugin.modMain.steps");
    bridge("five-bridge", "plugin.modMain.five");
    // The product's defaults: drag 0.0021867, wheel 0.0316228, shift 0.2581989.
    settings = static_cast<zan::CGlobalSettings*>(makeIn(
        editor.top, "global-settings", "ui:global-settings",
        {{"drag-precision", "0.8"}, {"mouse-wheel-precision", "0.5"}, {"shift-key-precision", "0.5"}}));
    add(editor.top, "palette", "ui:dynamic-palette");
    window = static_cast<PointerWindow*>(makeIn(editor.top, "pointer-window", "test:pointer-window",
                                                {{"actual-x", "100"}, {"actual-y", "50"}}));
    window->open(100.0, 50.0);
    panel = static_cast<zan::CView*>(makeIn(
        editor.top, "panel", "ui:view",
        {{"is-root-view", "1"}, {"window", "ui.pointer-window"}, {"width", "200"}, {"height", "100"}}));
    zan::CViewAreaScale& scale = *panel->area()->scaleRecord();
    scale.pixelScale = scale.drawingScale = 2.0;
    scale.invPixelScale = scale.invDrawingScale = 0.5;
    panel->area()->setPixelScale(2.0, 2.0);
    user(150.0, 100.0);
    takeBaseLog();
    console.lines.clear();
  }

  // The user moves the pointer to (x, y) screen points: only the input
  // record changes, as between two motion events.
  void user(double x, double y)
  {
    zan::CHIDInfo& record = shared()->hidInfo;
    record.x = record.trackedX = x;
    record.y = record.trackedY = y;
  }
  void userBy(double dx, double dy)
  {
    zan::CHIDInfo& record = shared()->hidInfo;
    user(record.trackedX + dx, record.trackedY + dy);
  }

  zan::CWindowSharedData* shared()
  {
    return static_cast<zan::CWindowSharedData*>(editor.top->findChild("window-shared-data"));
  }

  // A control "ui.panel.<name>" whose UI parameter "ui-param" reads
  // paramAttrs and whose controller "ui-param-controller" reads ctlAttrs
  // (the template's defaults unless given).
  zan::CUIParamController* controller(const char* name, const Attrs& paramAttrs, const Attrs& ctlAttrs = {})
  {
    auto* control = static_cast<ParamControl*>(
        makeIn(panel, name, "test:param-control", {{"width", "40"}, {"height", "40"}}));
    controls.push_back(control);
    if (!paramAttrs.empty())
      uiParam(control, "ui-param", paramAttrs);
    // The template's defaults first.
    Attrs attrs = {{"ui-param", "^ui-param"}, {"sensitivity", "1.0"}, {"timer-tag", "ui:update-timer"},
                   {"is-vertical", "true"}};
    attrs.insert(attrs.end(), ctlAttrs.begin(), ctlAttrs.end());
    auto* made = dynamic_cast<zan::CUIParamController*>(makeIn(control, "ui-param-controller", "ui:ui-param-controller",
                                                               withClient(attrs)));
    EXPECT_EQ(firstLine(panel->updateLayout()), "");
    return made;
  }

  static Attrs withClient(Attrs attrs)
  {
    attrs.push_back({"interface-client", "ui.interface-client"});
    return attrs;
  }

  // A bridged UI parameter's attributes.
  static Attrs bridged(const char* bridgeName, const char* group = "0")
  {
    return {{"bridge", std::string("ui.") + bridgeName}, {"group-selector", group}};
  }

  // The controller's UI parameter, whether it looked it up yet or not.
  static zan::CUIParam* param(zan::CUIParamController* c)
  {
    return dynamic_cast<zan::CUIParam*>(c->parent->findChild("ui-param"));
  }

  double norm(zan::CUIParamController* c, int32_t element = 0, int32_t group = -1)
  {
    return param(c)->getNormValue(element, group)[0];
  }

  zan::CGlobalSettings* settings = nullptr;
  PointerWindow* window = nullptr;
  zan::CView* panel = nullptr;
  std::vector<ParamControl*> controls;
};

} // namespace paramcontroltest
