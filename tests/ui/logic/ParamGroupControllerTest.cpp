// The group controller: a group's values copied into the current group and
// the current group reset, each one undo entry, over the bridges its items
// name or another controller's.

#include "Sources/UI/Logic/ParamGroupController.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using uiparamtest::takeBaseLog;
using zantest::firstLine;

class ParamGroupControllerTest : public uiparamtest::UIParamWorld
{
protected:
  void SetUp() override
  {
    UIParamWorld::SetUp();
    bridge("mix-bridge", "plugin.modMain.mix");
    bridge("mode-bridge", "plugin.modMain.mode");
    makeIn(ui, "groupsel", "ui:param-group-selector", {{"group-index", "2"}});
  }

  // A controller made as the loader makes it, with "item" children naming
  // bridges (or, with a leading "=", another controller by "object").
  zan::CParamGroupController* controller(const char* name, const Attrs& attrs, std::vector<const char*> items)
  {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(ui->addChild(made, "ui:param-group-controller", name, false)), "");
    for (const auto& a : attrs)
      set(made, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(made->init()), "");
    EXPECT_EQ(firstLine(made->initAttrs()), "");
    for (const char* item : items) {
      zan::CObject* child = add(made, "item");
      if (item[0] == '=')
        set(child, "object", item + 1);
      else
        set(child, "bridge", item);
    }
    EXPECT_EQ(firstLine(made->initChilds()), "");
    takeBaseLog();
    return dynamic_cast<zan::CParamGroupController*>(made);
  }

  static std::string copy(zan::CObject* c, const char* text)
  {
    zan::CAttrList params;
    params.findOrInsert("text")->value.setText(text);
    return firstLine(c->runEvent("copy-group-from", params));
  }

  static Attrs standard(const char* title)
  {
    Attrs a = {{"group-selector", "ui.groupsel"}, {"interface-client", "ui.interface-client"}};
    if (title)
      a.push_back({"title", title});
    return a;
  }
};

TEST_F(ParamGroupControllerTest, CopyIntoTheCurrentGroupAsOneEntry)
{
  zan::CParamGroupController* c = controller("uicolor-controller", standard("UI color"), {"ui.mix-bridge", "ui.mode-bridge"});
  EXPECT_EQ(c->getBridgeCount(), 2);
  EXPECT_EQ(copy(c, "x;1"), "");
  EXPECT_EQ(takeBaseLog(), (Strings{"create #1 'Group 1 to 3 copy (UI color)'", "change #1 g2 0+3 replace 1,2,3",
                                    "change #1 g2 0+1 replace 1", "submit #1 ''"}));
  // Its own group, no number, nothing: no entry.
  for (const char* text : {"x;3", "0", "abc", "", "4;-2"})
    EXPECT_EQ(copy(c, text), "") << text;
  EXPECT_EQ(takeBaseLog(), Strings{});
  // A number without ";" is read whole.
  EXPECT_EQ(copy(c, "2"), "");
  EXPECT_EQ(takeBaseLog().front(), "create #2 'Group 2 to 3 copy (UI color)'");
}

TEST_F(ParamGroupControllerTest, ResetTheCurrentGroup)
{
  zan::CParamGroupController* titled = controller("titled", standard("UI color"), {"ui.mix-bridge", "ui.mode-bridge"});
  EXPECT_EQ(firstLine(titled->runEvent("reset-group")), "");
  EXPECT_EQ(takeBaseLog(),
            (Strings{"create #1 'UI color (3) reset'", "reset #1 g2 e-1", "reset #1 g2 e-1", "submit #1 ''"}));
  zan::CParamGroupController* plain = controller("plain", standard(nullptr), {"ui.mix-bridge"});
  EXPECT_EQ(firstLine(plain->runEvent("reset-group")), "");
  EXPECT_EQ(takeBaseLog(), (Strings{"create #2 'Group 3 reset'", "reset #2 g2 e-1", "submit #2 ''"}));
  zan::CAttrList any;
  EXPECT_EQ(firstLine(plain->runEvent("group-change", any)), "");
}

TEST_F(ParamGroupControllerTest, BridgesOfAnotherControllerAndMissingParts)
{
  controller("first", standard(nullptr), {"ui.mix-bridge"});
  zan::CParamGroupController* both = controller("both", standard(nullptr), {"ui.mode-bridge", "=^first", "ui.missing-bridge"});
  EXPECT_EQ(both->getBridgeCount(), 3);
  EXPECT_EQ(copy(both, "1"), "");
  // Child order: its own bridge, then the other controller's; the missing
  // one is skipped.
  EXPECT_EQ(takeBaseLog(), (Strings{"create #1 'Group 1 to 3 copy'", "change #1 g2 0+1 replace 1",
                                    "change #1 g2 0+3 replace 1,2,3", "submit #1 ''"}));
  // Without a selector or a client the actions do nothing.
  zan::CParamGroupController* lost = controller("lost", {{"interface-client", "ui.interface-client"}}, {"ui.mix-bridge"});
  EXPECT_EQ(copy(lost, "1"), "");
  EXPECT_EQ(firstLine(lost->runEvent("reset-group")), "");
  EXPECT_EQ(takeBaseLog(), Strings{});
}

} // namespace
