// The undo group over a live interface: one entry open at all times, its
// title from what changed, removal when nothing changed, and a group
// without a client.

#include "Sources/UI/Logic/UIParamUndoGroup.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using uiparamtest::takeBaseLog;

class UIParamUndoGroupTest : public uiparamtest::UIParamWorld
{
protected:
  void SetUp() override
  {
    UIParamWorld::SetUp();
    bridge("mix-bridge", "plugin.modMain.mix");
    bridge("mode-bridge", "plugin.modMain.mode");
    bridge("solo-bridge", "plugin.modMain.solo");
    owner = directOwner();
    takeBaseLog();
  }

  zan::CUIParam* param(const char* bridgeName, const char* group)
  {
    return uiParam(owner, ("p" + std::to_string(count++)).c_str(),
                   {{"bridge", std::string("^^") + bridgeName}, {"group-selector", group}});
  }

  // A drag step as the parameter controller makes it: the undo group holds
  // the entry.
  static void drag(zan::CUIParam* p, double v)
  {
    p->beginEdit(false, -1, nullptr, true);
    p->setNormValue(0, -1, value(v));
    p->endEdit(true);
  }

  uiparamtest::DirectOwner* owner = nullptr;
  int count = 0;
};

TEST_F(UIParamUndoGroupTest, TitlesNameTheChangedParametersAndGroups)
{
  zan::CUIParamUndoGroup group;
  group.init(editor.client);
  EXPECT_EQ(takeBaseLog(), Strings{"create #1 ''"});

  zan::CUIParam* mix = param("mix-bridge", "1");
  group.addParam(mix);
  group.addParam(mix); // once
  EXPECT_EQ(group.getParamCount(), 1);
  drag(mix, 0.5);
  group.submit(zan::CString());
  EXPECT_EQ(takeBaseLog(), (Strings{"change #1 g1 0+1 5", "submit #1 'Mix change (2)'", "create #2 ''"}));
  EXPECT_EQ(mix->getBridge()->getUndoId(), zan::CParamBridge::kNoId);

  // Two parameters in one group under a default name.
  zan::CUIParam* mode = param("mode-bridge", "1");
  group.addParam(mix);
  group.addParam(mode);
  drag(mix, 0.2);
  drag(mode, 1.0);
  group.submit("Edit");
  EXPECT_EQ(takeBaseLog(), (Strings{"change #2 g1 0+1 2", "change #2 g1 0+1 2", "submit #2 'Edit (2)'", "create #3 ''"}));

  // A single-group parameter alone names no group.
  zan::CUIParam* solo = param("solo-bridge", "1");
  group.addParam(solo);
  drag(solo, 0.75);
  group.submit("Edit");
  EXPECT_EQ(takeBaseLog(), (Strings{"change #3 g0 0+1 0.75", "submit #3 'Solo change'", "create #4 ''"}));

  // One plug-in parameter edited in two groups: its name, then both groups.
  zan::CUIParam* mix0 = param("mix-bridge", "0");
  zan::CUIParam* mix1 = param("mix-bridge", "1");
  group.addParam(mix0);
  group.addParam(mix1);
  drag(mix0, 0.1);
  group.submit(zan::CString());
  const Strings sent = takeBaseLog();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1], "submit #4 'Mix change (1) (2)'");
}

// An edit that sends the values its parameters already hold beside one it
// changes (a band's whole point for a new width) is titled after the
// changed one; an edit that changes nothing keeps the senders' title.
TEST_F(UIParamUndoGroupTest, TitlesNameTheParametersWhoseValuesChanged)
{
  zan::CUIParamUndoGroup group;
  group.init(editor.client);
  takeBaseLog();
  struct Case
  {
    const char* name;
    double mix, mode; // normalised; mix holds 0.4 (4) and mode 0.5 (1) in group 1
    const char* defaultName;
    const char* title;
  };
  const Case cases[] = {
      {"only the second changes", 0.4, 1.0, "", "Mode change (2)"},
      {"only the second, under a default name", 0.4, 0.0, "Edit", "Mode change (2)"},
      {"both change", 0.3, 0.5, "", "Mix change (2)"},
      {"both change, under a default name", 0.4, 1.0, "Edit", "Edit (2)"},
      {"nothing changes", 0.4, 1.0, "", "Mix change (2)"},
  };
  for (const Case& c : cases) {
    zan::CUIParam* mix = param("mix-bridge", "1");
    zan::CUIParam* mode = param("mode-bridge", "1");
    group.addParam(mix);
    group.addParam(mode);
    drag(mix, c.mix);
    drag(mode, c.mode);
    group.submit(c.defaultName);
    const Strings sent = takeBaseLog();
    ASSERT_EQ(sent.size(), 4u) << c.name;
    // Both sends are recorded whatever the title.
    EXPECT_EQ(sent[0].rfind("change #", 0), 0u) << c.name;
    EXPECT_EQ(sent[1].rfind("change #", 0), 0u) << c.name;
    EXPECT_EQ(sent[2].substr(sent[2].find('\'')), "'" + std::string(c.title) + "'") << c.name;
  }
}

TEST_F(UIParamUndoGroupTest, NothingChangedRemovesTheEntry)
{
  zan::CUIParamUndoGroup group;
  group.init(editor.client);
  zan::CUIParam* mix = param("mix-bridge", "0");
  group.addParam(mix);
  group.submit("Edit");
  EXPECT_EQ(takeBaseLog(), (Strings{"create #1 ''", "remove #1", "create #2 ''"}));
  // reset removes, detaches and opens a fresh entry; submitAndReopen opens
  // a mergeable one.
  group.addParam(mix);
  drag(mix, 0.3);
  group.reset();
  EXPECT_EQ(takeBaseLog(), (Strings{"change #2 g0 0+1 3", "remove #2", "create #3 ''"}));
  EXPECT_EQ(group.getParamCount(), 0);
  group.addParam(mix);
  drag(mix, 0.4);
  group.submitAndReopen();
  EXPECT_EQ(takeBaseLog(), (Strings{"change #3 g0 0+1 4", "submit #3 'Mix change (1)'", "create #4 '' merge -"}));
  // A parameter without a bridge is never attached.
  group.addParam(uiParam(owner, "idle", {}));
  EXPECT_EQ(group.getParamCount(), 0);
  group.addParam(mix);
  group.detachParams();
  EXPECT_EQ(mix->getBridge()->getUndoId(), zan::CParamBridge::kNoId);
  EXPECT_EQ(takeBaseLog(), Strings{});
}

TEST_F(UIParamUndoGroupTest, WithoutAClientNothingIsSent)
{
  zan::CUIParam* mix = param("mix-bridge", "0");
  {
    zan::CUIParamUndoGroup group;
    group.init(nullptr);
    EXPECT_EQ(group.open(true), -1);
    group.addParam(mix);
    drag(mix, 0.5);
    group.submit("Edit");
    group.submitAndReopen();
    group.reset();
    group.detachParams();
  }
  EXPECT_EQ(takeBaseLog(), Strings{"change #- g0 0+1 5"});
}

} // namespace
