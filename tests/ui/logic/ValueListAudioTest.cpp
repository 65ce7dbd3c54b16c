// The audio value list over a live interface: counts from crafted base
// messages, the min-max scale and its format check, enumerations, element
// texts, readiness, and the routing labels of its label modes.

#include "Sources/UI/Lists/DynListColorSwatch.h"
#include "Sources/UI/Lists/ValueListAudio.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using zantest::firstLine;
using zantest::text;

Strings texts(const zan::CStringArray& a)
{
  Strings out;
  for (int32_t i = 0; i < a.count(); ++i)
    out.push_back(text(a[i]));
  return out;
}

class ValueListAudioTest : public uiparamtest::UIParamWorld
{
protected:
  zan::CValueListAudio* list(const char* name, const Attrs& attrs)
  {
    return dynamic_cast<zan::CValueListAudio*>(makeIn(ui, name, "ui:value-list", attrs));
  }

  // The client's counts as the base sends them.
  void counts(const char* message, std::vector<uint32_t> fields)
  {
    zan::CWriteSeqBuffer w;
    zantest::AudioClientWorld::message(w, message, fields);
    EXPECT_EQ(deliver(editor.client, w), "");
  }

  // Sets elements 0.. of a bridge's group as one replacing change.
  void setElements(const char* bridgeName, std::vector<double> values, int32_t group = 0)
  {
    auto* b = dynamic_cast<zan::CParamBridge*>(ui->findChild(bridgeName));
    ASSERT_NE(b, nullptr) << bridgeName;
    b->setValues(group, 0, int32_t(values.size()), values.data(), true, true);
  }

  // The routing roles: input names L, R, S and an unnamed fourth; three
  // group names; four internal channels, all unrouted in group 0.
  void routingFixture()
  {
    describedParam("plugin.modMain.in-names", "Inputs", "0", "0", "L,R,S,", "shared::text", true, zan::kParamString);
    describedParam("plugin.modMain.group-names", "Groups", "0", "0", "Main,Side,Aux", "shared::text", true,
                   zan::kParamString);
    describedParam("plugin.modMain.routing", "Routing", "0", "64", "0,0,0,0", "shared::real", true);
    describedParam("plugin.modMain.grouping", "Grouping", "0", "16", "0,0,0,0", "shared::real", true);
    bridge("in-channel-names-bridge", "plugin.modMain.in-names");
    bridge("group-names-bridge", "plugin.modMain.group-names");
    bridge("in-routing-bridge", "plugin.modMain.routing");
    bridge("grouping-bridge", "plugin.modMain.grouping");
    counts("update-io-channel-counts", {4, 2, 0});
  }
};

// Counts ---------------------------------------------------------------------------------

TEST_F(ValueListAudioTest, ChannelsOutputsAndInputsFollowTheClientsCounts)
{
  zan::CValueListAudio* channels = list("channels", {{"mode", "audio-channels"}});
  zan::CValueListAudio* outs = list("outs", {{"mode", "audio-outs"}});
  events->follow(outs, "values-changed");
  counts("update-internal-channel-count", {12});
  EXPECT_EQ(texts(channels->titles), (Strings{"1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<"}));
  counts("update-io-channel-counts", {2, 2, 0});
  EXPECT_EQ(texts(outs->titles), (Strings{"OUT1", "OUT2"}));
  EXPECT_EQ(uiparamtest::takeEventLog(), Strings{"values-changed"});
  counts("update-io-channel-counts", {2, 0, 0});
  EXPECT_EQ(texts(outs->titles), Strings{});

  describedParam("plugin.modMain.in-names", "Inputs", "0", "0", "L,R,S,", "shared::text", true, zan::kParamString);
  bridge("in-channel-names-bridge", "plugin.modMain.in-names");
  zan::CValueListAudio* ins = list("ins", {{"mode", "audio-ins"}});
  counts("update-io-channel-counts", {4, 2, 2});
  // The last two are the sidechain inputs; an unnamed input reads "?".
  EXPECT_EQ(texts(ins->titles), (Strings{"L", "R", "(S)", "(?)"}));

  // A count beyond any layout is cut, not allocated.
  counts("update-internal-channel-count", {0xFFFFFFFFu});
  EXPECT_EQ(channels->titles.count(), 4096);
}

TEST_F(ValueListAudioTest, GroupNamesAndTheCurrentGroup)
{
  describedParam("plugin.modMain.group-names", "Groups", "0", "0", "Main,Side,Aux", "shared::text", true,
                 zan::kParamString);
  bridge("group-names-bridge", "plugin.modMain.group-names");
  zan::CValueListAudio* groups = list("groups", {{"mode", "audio-groups"}});
  counts("update-group-count", {3});
  EXPECT_EQ(texts(groups->titles), (Strings{"Main", "Side", "Aux"}));

  // Without a selector there is no current group.
  zan::CValueListAudio* none = list("none", {{"mode", "audio-curgroup"}});
  EXPECT_EQ(none->getCurrentGroup(), -1);
  EXPECT_EQ(texts(none->titles), Strings{"?"});
  zan::CObject* selector = makeIn(ui, "groupsel", "ui:param-group-selector", {{"group-index", "1"}});
  zan::CValueListAudio* current = list("current", {{"mode", "audio-curgroup"}, {"group-selector", "^groupsel"}});
  EXPECT_EQ(texts(current->titles), Strings{"Side"});
  set(selector, "group-index", "2");
  EXPECT_EQ(texts(current->titles), Strings{"Aux"});
  zan::CAttrList none2;
  EXPECT_EQ(firstLine(current->runEvent("group-change", none2)), "");
  EXPECT_EQ(current->getCurrentGroup(), -1);
  EXPECT_EQ(texts(current->titles), Strings{"?"});
}

TEST_F(ValueListAudioTest, NotReadyListsNothing)
{
  // The group names' bridge knows no parameter: the required role is
  // inactive, so neither the empty entry nor the manual items show.
  bridge("group-names-bridge", "plugin.modMain.nothing-here");
  zan::CObject* l = nullptr;
  ASSERT_EQ(firstLine(ui->addChild(l, "ui:value-list", "waiting", false)), "");
  set(l, "mode", "audio-curgroup", false);
  set(l, "add-empty-value", "true", false);
  set(l, "is-add-manual-items", "true", false);
  zan::CObject* item = add(l, "item");
  set(item, "value", "Manual");
  EXPECT_EQ(firstLine(l->init()), "");
  EXPECT_EQ(firstLine(l->initAttrs()), "");
  EXPECT_EQ(firstLine(l->initChilds()), "");
  auto* waiting = dynamic_cast<zan::CValueListAudio*>(l);
  EXPECT_FALSE(waiting->isReady());
  EXPECT_EQ(texts(waiting->titles), Strings{});

  // The parameter arrives: ready, and rebuilt.
  describedParam("plugin.modMain.group-names", "Groups", "0", "0", "Main,Side,Aux", "shared::text", true,
                 zan::kParamString);
  set(ui->findChild("group-names-bridge"), "param", "plugin.modMain.group-names");
  pull();
  EXPECT_TRUE(waiting->isReady());
  EXPECT_EQ(texts(waiting->titles), (Strings{"---", "Manual", "?"}));
}

// Scales and parameter texts -------------------------------------------------------------

TEST_F(ValueListAudioTest, MinMaxScalesAndTheirFormats)
{
  struct Case
  {
    const char* count;
    const char* format;
    const char* lo;
    const char* hi;
    Strings entries;
  };
  const Case cases[] = {
      {"5", "%1.0f", "0", "100", {"0", "25", "50", "75", "100"}},
      {"1", "%1.0f", "20", "20000", {"10010"}},
      {"3", "%.1f%% wet", "0", "1", {"0.0% wet", "0.5% wet", "1.0% wet"}},
      {"0", "%1.0f", "0", "1", {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    zan::CValueListAudio* l = list(("scale" + std::to_string(n++)).c_str(),
                                   {{"mode", "audio-min-max"}, {"value-count", c.count}, {"format", c.format},
                                    {"min-value", c.lo}, {"max-value", c.hi}});
    EXPECT_EQ(texts(l->titles), c.entries) << c.format;
  }
  // Formats that are not one floating-point conversion: empty entries and
  // a console line, each rebuild.
  for (const char* bad : {"%s", "%n", "%f %f", "%d", "%*f", "%Lf", "100%"}) {
    zan::CValueListAudio* l = list(("bad" + std::to_string(n++)).c_str(),
                                   {{"mode", "audio-min-max"}, {"value-count", "2"}, {"format", bad}});
    EXPECT_EQ(texts(l->titles), (Strings{"", ""})) << bad;
    console.lines.clear();
    EXPECT_EQ(firstLine(l->updateValues()), "");
    EXPECT_EQ(console.lines.size(), 1u) << bad;
  }
}

TEST_F(ValueListAudioTest, ScalesAndTextsOfABoundParameter)
{
  bridge("mix-bridge", "plugin.modMain.mix");
  // Through the parameter's converter at the scale's points.
  zan::CValueListAudio* knob = list("knob", {{"mode", "audio-min-max"}, {"value-count", "3"}, {"format-id", "knob-circle"},
                                             {"bridge", "ui.mix-bridge"}, {"group-selector", "0"}});
  EXPECT_EQ(texts(knob->titles), (Strings{"0.0", "5.0", "10"}));
  // Without a format id: the first elements' texts.
  zan::CValueListAudio* elements =
      list("elements", {{"mode", "audio-min-max"}, {"value-count", "2"}, {"bridge", "ui.mix-bridge"}, {"group-selector", "1"}});
  EXPECT_EQ(texts(elements->titles), (Strings{"4.00", "5.00"}));
  zan::CValueListAudio* all = list("all", {{"mode", "audio-param-values"}, {"bridge", "ui.mix-bridge"}});
  EXPECT_EQ(texts(all->titles), (Strings{"1.0", "2.0", "3.0"}));
  // A change of the parameter rebuilds.
  setElements("mix-bridge", {7.5, 8.0});
  EXPECT_EQ(texts(all->titles), (Strings{"7.5", "8.0"}));
  // "value-count" rebuilds when it changes.
  set(elements, "value-count", "3");
  EXPECT_EQ(elements->titles.count(), 3);
}

TEST_F(ValueListAudioTest, EnumerationStatesReserveAndIndexMode)
{
  addShared("audio:cvt-enum", "enum-reserve", {{"is-discrete", "true"}, {"state-names", "Reserve;One;Two;Three"}});
  addShared("audio:cvt-enum", "enum-hide", {{"is-discrete", "true"}, {"state-names", "First;Reserve;Third"}});
  describedParam("plugin.modMain.res", "Res", "0", "3", "0", "shared::enum-reserve", true);
  describedParam("plugin.modMain.hide", "Hide", "0", "2", "0", "shared::enum-hide", true);
  describedParam("plugin.modMain.steps", "Steps", "0", "10", "0,1,2,3,4,5", "shared::real", true);
  bridge("res-bridge", "plugin.modMain.res");
  bridge("hide-bridge", "plugin.modMain.hide");
  bridge("steps-bridge", "plugin.modMain.steps");
  bridge("mode-bridge", "plugin.modMain.mode");

  EXPECT_EQ(texts(list("states", {{"mode", "audio-enum-value"}, {"bridge", "ui.mode-bridge"}})->titles),
            (Strings{"Low", "Mid", "High"}));
  // A first state "Reserve" turns every entry into its number.
  EXPECT_EQ(texts(list("numbers", {{"mode", "audio-enum-value"}, {"bridge", "ui.res-bridge"}})->titles),
            (Strings{"0", "1", "2", "3"}));
  zan::CValueListAudio* empty =
      list("empty", {{"mode", "audio-enum-value"}, {"bridge", "ui.res-bridge"}, {"add-empty-value", "true"},
                     {"separator-char", ";"}});
  EXPECT_EQ(texts(empty->items), (Strings{"---", "1;1", "2;2", "3;3"}));
  EXPECT_EQ(texts(empty->titles), (Strings{"---", "1", "2", "3"}));
  // A later "Reserve" ends the list, unless reserves are shown.
  EXPECT_EQ(texts(list("hidden", {{"mode", "audio-enum-value"}, {"bridge", "ui.hide-bridge"}})->titles),
            Strings{"First"});
  EXPECT_EQ(texts(list("shown", {{"mode", "audio-enum-value"}, {"bridge", "ui.hide-bridge"}, {"is-hide-reserve", "0"}})
                      ->titles),
            (Strings{"First", "Reserve", "Third"}));
  EXPECT_EQ(texts(list("indexed", {{"mode", "audio-enum-value"},
                                   {"bridge", "ui.steps-bridge"},
                                   {"is-enum-index-mode", "true"},
                                   {"enum-min-index", "2"},
                                   {"enum-max-index", "4"}})
                      ->titles),
            (Strings{"2.00", "3.00", "4.00"}));
  // Without a bridge there is no value parameter and nothing to list.
  EXPECT_EQ(texts(list("unbound", {{"mode", "audio-enum-value"}})->titles), Strings{});
}

TEST_F(ValueListAudioTest, ModesAndClientsThatDoNotExist)
{
  zan::CObject* l = nullptr;
  ASSERT_EQ(firstLine(ui->addChild(l, "ui:value-list", "odd", false)), "");
  set(l, "mode", "audio-everything", false);
  EXPECT_EQ(firstLine(l->init()), "Invalid value list mode specified: audio-everything");
  ASSERT_EQ(firstLine(ui->addChild(l, "ui:value-list", "labels", false)), "");
  set(l, "mode", "audio-routing-labels", false);
  set(l, "routing-label-mode", "some", false);
  EXPECT_EQ(firstLine(l->init()), "Invalid routing label mode specified: some");
  // Counts need the client at "ui.interface-client".
  zan::CObject::destroyObject(editor.client);
  editor.client = nullptr;
  ASSERT_EQ(firstLine(ui->addChild(l, "ui:value-list", "counted", false)), "");
  set(l, "mode", "audio-outs", false);
  EXPECT_EQ(firstLine(l->init()), "Unable to locate interface client.");
}

// Routing labels -------------------------------------------------------------------------

TEST_F(ValueListAudioTest, FullLabelsWithPairsAndSidechains)
{
  routingFixture();
  describedParam("plugin.modMain.ms-pairs", "Pairs", "0", "16", "0,0,0,0", "shared::real", true);
  describedParam("plugin.modMain.sidechain", "Sidechain", "-1", "64", "-1,-1,-1,-1", "shared::real", true);
  bridge("ms-pairs-bridge", "plugin.modMain.ms-pairs");
  bridge("sidechain-bridge", "plugin.modMain.sidechain");
  makeIn(ui, "groupsel", "ui:param-group-selector", {{"group-index", "0"}});
  zan::CValueListAudio* full =
      list("full", {{"mode", "audio-routing-labels"}, {"routing-label-mode", "full"}, {"group-selector", "^groupsel"}});
  EXPECT_NE(full->getRoleParam(zan::CValueListAudio::kMsPairs), nullptr);
  EXPECT_EQ(texts(full->titles), Strings{});

  // L and R into channel 0.
  setElements("in-routing-bridge", {1, 1, 0, 0});
  EXPECT_EQ(texts(full->titles), Strings{"(L+R)[SUP]1[/SUP]"});
  // L into 0 and R into 1 as a mid/side pair; S feeds channel 2, the
  // sidechain source of channel 1.
  setElements("in-routing-bridge", {1, 2, 3, 0});
  setElements("ms-pairs-bridge", {1, 1, 0, 0});
  EXPECT_EQ(texts(full->titles),
            (Strings{"m(L & R)[SUP]1[/SUP]", "s(L & R)[SUP]2[/SUP]", "S[SUP]3[/SUP]"}));
  setElements("ms-pairs-bridge", {0, 0, 0, 0});
  setElements("sidechain-bridge", {-1, 2, -1, -1});
  EXPECT_EQ(texts(full->titles), (Strings{"L[SUP]1[/SUP]", "R/S[SUP]2[/SUP]", "S[SUP]3[/SUP]"}));
  // Channels of another group show only with all groups shown; an input
  // routed past the channels is never listed.
  setElements("grouping-bridge", {0, 1, 0, 0});
  setElements("in-routing-bridge", {1, 2, 9, 0});
  EXPECT_EQ(texts(full->titles), Strings{"L[SUP]1[/SUP]"});
  set(full, "routing-label-show-all-groups", "true");
  EXPECT_EQ(texts(full->titles), (Strings{"L[SUP]1[/SUP]", "R[SUP]2[/SUP]"}));
}

TEST_F(ValueListAudioTest, ChannelAndGroupLabels)
{
  routingFixture();
  describedParam("plugin.modMain.mute", "Mute", "0", "1", "0,0,0,0", "shared::real", true);
  bridge("sidechain-mute-bridge", "plugin.modMain.mute");
  makeIn(ui, "groupsel", "ui:param-group-selector", {{"group-index", "0"}});
  setElements("in-routing-bridge", {1, 2, 4, 0}); // channels 0, 1 and 3
  setElements("grouping-bridge", {0, 2, 0, 0});
  struct Case
  {
    const char* mode;
    Strings entries;
  };
  const Case cases[] = {
      {"active-channels", {"1", "4"}},
      {"active-channel-names", {"L", "S"}},
      {"active-in-channel-labels", {"L;1", "S;4"}},
      {"active-groups", {"[N/A]Main;1", "Aux;3"}},
      {"active-groups-with-channels", {"[N/A]Main;1", "Aux;3"}},
      {"active-group-per-channel", {"0", "-1", "-1", "0"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    zan::CValueListAudio* l = list(("labels" + std::to_string(n++)).c_str(),
                                   {{"mode", "audio-routing-labels"},
                                    {"routing-label-mode", c.mode},
                                    {"group-selector", "^groupsel"},
                                    {"routing-label-disable-current", "true"}});
    EXPECT_EQ(texts(l->titles), c.entries) << c.mode;
  }
  // A muted channel gives no label; its group still counts as active for
  // "active-groups" only while another channel of it is unmuted.
  setElements("sidechain-mute-bridge", {0, 1, 0, 0});
  auto* groupsList = dynamic_cast<zan::CValueListAudio*>(ui->findChild("labels3"));
  auto* perChannel = dynamic_cast<zan::CValueListAudio*>(ui->findChild("labels5"));
  EXPECT_EQ(texts(groupsList->titles), Strings{"[N/A]Main;1"});
  EXPECT_EQ(texts(perChannel->titles), (Strings{"0", "-1", "-1", "0"}));
}

TEST_F(ValueListAudioTest, GroupColoursFromTheSwatch)
{
  static const zan::CCreatorEntry table[] = {
      {"test:color-swatch", &zan::CDynListColorSwatch::createObject, &zan::CObject::initObjectClass},
      {"", nullptr, nullptr}};
  ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
  routingFixture();
  describedParam("plugin.modMain.group-color", "Colour", "0", "16", "0;0;0", "shared::real", false);
  bridge("group-color-bridge", "plugin.modMain.group-color");
  auto* swatch = static_cast<zan::CDynListColorSwatch*>(makeIn(ui, "swatch", "test:color-swatch", {}));
  zan::CStringArray names;
  for (const char* name : {"Red", "Green", "Blue"})
    names.add(name);
  ASSERT_EQ(firstLine(swatch->setColorNames(names)), "");
  setElements("in-routing-bridge", {1, 2, 0, 0});
  setElements("grouping-bridge", {0, 2, 0, 0});
  setElements("group-color-bridge", {2}, 0);
  setElements("group-color-bridge", {7}, 2); // outside the names
  zan::CValueListAudio* l = list("labels", {{"mode", "audio-routing-labels"},
                                            {"routing-label-mode", "active-groups"},
                                            {"group-color-swatch", "^swatch"}});
  makeIn(l, "ui-param-group-color", "ui:ui-param", {{"bridge", "ui.group-color-bridge"}, {"is-update-on-any-group", "true"}});
  EXPECT_EQ(firstLine(l->updateValues()), "");
  EXPECT_EQ(texts(l->titles), (Strings{"Blue Main;1", "Aux;3"}));

  // A swatch name that names no colour list fails the rebuild; the entries
  // stay.
  set(l, "group-color-swatch", "^events");
  EXPECT_NE(firstLine(l->updateValues()).find("incompatible type"), std::string::npos);
  EXPECT_EQ(texts(l->titles), (Strings{"Blue Main;1", "Aux;3"}));
}

} // namespace
