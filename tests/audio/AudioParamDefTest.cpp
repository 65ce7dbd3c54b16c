// Parameter definitions: attributes into the description, state names from
// text and from a stored bank list, switches, and the set-up's failures.

#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Objects/AppData.h"
#include "tests/audio/ParamCollectorTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <utility>
#include <vector>

namespace {

using zantest::firstLine;
using zantest::text;
using Names = std::vector<std::pair<std::string, std::string>>;

class AudioParamDefTest : public zantest::CollectorWorld
{
protected:
  const zan::CAudioParamInfo* define(Attributes extra, zan::CError** report = nullptr)
  {
    zan::CObject* def = nullptr;
    const std::string name = "p" + std::to_string(mCount++);
    EXPECT_EQ(firstLine(root->addChild(def, "audio:param", name.c_str(), false)), "");
    set(def, "element-size", "1", false);
    set(def, "min-values", "-1000", false);
    set(def, "max-values", "1000", false);
    set(def, "converter", "shared::real", false);
    set(def, "def-values", "0", false);
    for (const auto& a : extra)
      EXPECT_EQ(firstLine(def->setAttribute(a.first, a.second, false)), "");
    zan::CError* e = def->init();
    if (report)
      *report = e;
    else
      EXPECT_EQ(firstLine(e), "");
    return e ? nullptr : &dynamic_cast<zan::CAudioParamDef*>(def)->getInfo();
  }

  std::string failure(Attributes extra)
  {
    zan::CError* e = nullptr;
    define(extra, &e);
    return firstLine(e);
  }

  int mCount = 0;

  static Names states(const zan::CAudioParamInfo& info)
  {
    Names out;
    for (int32_t i = 0; i < info.getStateNames().count(); ++i)
      out.emplace_back(text(info.getStateNames()[i]), text(info.getStateShortNames()[i]));
    return out;
  }
};

TEST_F(AudioParamDefTest, SetUpFailures)
{
  EXPECT_EQ(failure({{"element-size", "0"}}), "Invalid element size 0 specified.");
  EXPECT_EQ(failure({{"element-size", "x"}}), "Invalid element size x specified.");
  EXPECT_EQ(failure({{"data-type", "string"}, {"element-size", "2"}, {"converter2", "shared::text"}}),
            "Invalid element size 2 for non-float data specified.");
  // Only element 0 names a converter.
  EXPECT_NE(failure({{"element-size", "3"}, {"def-values", "0 0 0"}}), "");
}

TEST_F(AudioParamDefTest, LayoutFlagsAndNames)
{
  const zan::CAudioParamInfo* p =
      define({{"is-persistent", "true"}, {"is-storable", "true"}, {"visual-name", "Gain"}, {"param-registry", "reg"}});
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->isPersistent());
  EXPECT_FALSE(p->isStorable());
  EXPECT_TRUE(p->isGlobal());
  EXPECT_EQ(text(p->getVisualName()), "Gain");
  EXPECT_EQ(text(p->getRegistryName()), "reg");
  EXPECT_EQ(text(p->getFullName()), text(root->findChild("p0")->getFullName()));

  const zan::CAudioParamInfo* s = define({{"is-storable", "true"}, {"is-global", "false"}});
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->isStorable());
  EXPECT_TRUE(s->isGlobal());

  const zan::CAudioParamInfo* w = define({{"element-size", "2"},
                                          {"converter2", "shared::gain"},
                                          {"is-single-group", "true"},
                                          {"def-values", "1 2,3 4;5 6"},
                                          {"min-values", "0 -10"},
                                          {"max-values", "10 0"}});
  ASSERT_TRUE(w);
  EXPECT_EQ(w->getMaxValue(0), 10.0);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->getLayout().elementSize, 2);
  EXPECT_TRUE(w->getLayout().singleGroup);
  EXPECT_FALSE(w->getLayout().singleElement);
  EXPECT_EQ(w->getConverterCount(), 2);
  EXPECT_EQ(w->getDefaults().getGroupCount(), 2);
  EXPECT_EQ(w->getDefaults().getElementCount(0), 2);

  const zan::CAudioParamInfo* str = define({{"data-type", "string"}, {"converter", "shared::text"}, {"def-values", ""}});
  ASSERT_TRUE(str);
  EXPECT_EQ(str->getDataType(), uint32_t(zan::kParamString));
  ASSERT_EQ(str->getDefaults().getGroupCount(), 1);
  EXPECT_EQ(str->getDefaults().getElementCount(0), 1);
}

TEST_F(AudioParamDefTest, StateNamesFromText)
{
  const struct
  {
    const char* text;
    Names states;
  } cases[] = {
      {"Log Up;Log Down", {{"Log Up", "Log Up"}, {"Log Down", "Log Dow"}}},
      {" A | B ;;C", {{"A", "B"}, {"C", "C"}}},
      {"Closest|Clsest;Very Close|VClose;Close",
       {{"Closest", "Clsest"}, {"Very Close", "VClose"}, {"Close", "Close"}}},
      {"One|Shortened name|ignored", {{"One", "Shorten"}}},
      {"||", {{"||", ""}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const zan::CAudioParamInfo* p = define({{"state-names", c.text}});
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(states(*p), c.states) << c.text;
  }
}

TEST_F(AudioParamDefTest, StateNamesFromStoredBankList)
{
  zan::CAudioPresetBank bank;
  bank.addPreset()->setName("tbqz:Room;Rm");
  bank.addPreset()->setName("tbqz:Hall");
  bank.addPreset()->setName("tbqz:;");
  zan::CWriteSeqBuffer out;
  ASSERT_EQ(firstLine(out.writeValue(uint32_t(1))), "");
  ASSERT_EQ(firstLine(bank.save(out)), "");
  zan::CByteBuffer list;
  list.setSize(uint32_t(out.getSize()));
  out.copyTo(list.data());
  zan::gAppDataLocal->writeData("modes", list, nullptr, zan::kAppDataListId);

  const zan::CAudioParamInfo* p = define({{"state-names", "@modes"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(states(*p), (Names{{"Room", "Rm"}, {"Hall", "Hall"}, {"", ""}}));

  // The global store has no such item; an empty list gives no states.
  EXPECT_EQ(failure({{"state-names", "@/modes"}}), "No state names data available in '@/modes'.");
  EXPECT_EQ(failure({{"state-names", "@other"}}), "No state names data available in '@other'.");
  zan::CByteBuffer none;
  none.setSize(4);
  std::memset(none.data(), 0, 4);
  zan::gAppDataGlobal->writeData("modes", none, nullptr, zan::kAppDataListId);
  const zan::CAudioParamInfo* g = define({{"state-names", "@/modes"}});
  ASSERT_TRUE(g);
  EXPECT_TRUE(states(*g).empty());

  // A bank cut short is a read error, passed on.
  list.setSize(list.size() - 3);
  zan::gAppDataLocal->writeData("cut", list, nullptr, zan::kAppDataListId);
  EXPECT_NE(failure({{"state-names", "@cut"}}), "");
}

TEST_F(AudioParamDefTest, Switches)
{
  const struct
  {
    const char* values;
    const char* names;
    std::vector<std::pair<double, std::string>> switches;
  } cases[] = {
      {"0,x", "A,B", {}},
      {"-60", "Off", {{-60.0, "Off"}}},
      {"1,2", "One", {{1.0, "One"}, {2.0, ""}}},
      {",5,", ",,Five", {{5.0, "Five"}}},
      {"", "Off", {}},
  };
  for (const auto& c : cases) {
    const zan::CAudioParamInfo* p = define({{"switch-values", c.values}, {"switch-names", c.names}});
    ASSERT_TRUE(p) << c.values;
    std::vector<std::pair<double, std::string>> got;
    for (int32_t i = 0; i < p->getSwitchCount(); ++i)
      got.emplace_back(p->getSwitchValueAt(i), text(p->getSwitchNameAt(i)));
    EXPECT_EQ(got, c.switches) << c.values;
  }
}

} // namespace
