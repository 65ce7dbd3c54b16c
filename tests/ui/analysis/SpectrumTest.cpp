// The spectrum display in the editor's UI parameter world: packets fed as
// "viz-data" messages through the client and exchange, channel routing of
// the own source and of export slots, holding, ageing, geometry, the draw
// items and stored spectra.

#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/UI/Analysis/Spectrum.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/analysis/AnalysisTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using zantest::firstLine;

// One spectrum packet as the audio side sends it.
struct SpectrumPacket
{
  uint32_t channel;
  uint32_t group = 0;
  int32_t exportSlot = -1;
  double level = 0.5;
};

class SpectrumTest : public analysistest::AnalysisWorld
{
protected:
  void SetUp() override
  {
    AnalysisWorld::SetUp();
    makeMeterWorld();
    shared = dynamic_cast<zan::CWindowSharedData*>(editor.top->findChild("window-shared-data"));
    makeIn(editor.top, "swatch", "ui:color-swatch", {});
    makeIn(editor.top, "freq", "ui:min-max", {{"min", "20"}, {"max", "20000"}, {"is-log", "1"}, {"scale-power", "1"}});
    makeIn(editor.top, "levels", "ui:min-max", {{"min", "-100"}, {"max", "0"}});
  }

  // A display made as the container makes it: attributes, init, its three
  // value lists (channels, names, group name), then initChilds.
  // params: UI parameter children of the definition data (name, bridge).
  zan::CSpectrum* display(const Attrs& more, const std::vector<const char*>& channels, std::string* failure = nullptr,
                          const std::vector<std::pair<const char*, const char*>>& params = {})
  {
    Attrs attrs = {{"is-root-view", "1"},   {"group-selector", "ui.groups"}, {"color-swatch", "ui.swatch"},
                   {"min-max", "ui.levels"}, {"min-max-freq", "ui.freq"}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(editor.top->addChild(made, "test:spectrum", ("spectrum" + std::to_string(++made_)).c_str(), false)), "");
    for (const auto& a : attrs)
      set(made, a.first, a.second.c_str(), false);
    std::string report = firstLine(made->init());
    if (report.empty())
      report = firstLine(made->initAttrs());
    if (report.empty()) {
      list(made, "audio-channel-list", channels);
      list(made, "audio-channel-names", {"L", "R"});
      list(made, "audio-group-name", {"Main"});
      for (const auto& p : params)
        uiParam(made, p.first, {{"bridge", p.second}, {"element", "0"}});
      report = firstLine(made->initChilds());
    }
    if (failure)
      *failure = report;
    else
      EXPECT_EQ(report, "");
    return dynamic_cast<zan::CSpectrum*>(made);
  }

  zan::CValueList* list(zan::CObject* parent, const char* name, const std::vector<const char*>& items)
  {
    auto* made = dynamic_cast<zan::CValueList*>(makeIn(parent, name, "ui:value-list-manual", {}));
    zan::CStringArray texts;
    for (const char* item : items)
      texts.add(item);
    EXPECT_EQ(firstLine(made->setValues(texts)), "");
    return made;
  }

  // Sends the packets of one source as a "viz-data" message due now: 9 bins
  // of an FFT of 16 at 48 kHz.
  void sendSpectra(const std::vector<SpectrumPacket>& packets, const char* name = "spectrum")
  {
    zan::CWriteSeqBuffer w;
    str(w, "viz-data");
    f64(w, 1e6);
    u32(w, uint32_t(packets.size()));
    str(w, name);
    for (const SpectrumPacket& s : packets) {
      zan::CAudioVizDataSpectrum p;
      p.channel = s.channel;
      p.group = s.group;
      p.exportSlot = s.exportSlot;
      for (int i = 0; i < 9; ++i)
        p.values.add(s.level);
      p.scalar1 = 48000.0;
      p.scalar2 = 16;
      zan::CWriteSeqBuffer scratch;
      EXPECT_EQ(firstLine(p.writeRecord(w, scratch)), "");
    }
    u32(w, 0);
    EXPECT_EQ(deliver(editor.client, w), "");
  }

  static std::vector<int> enabled(zan::CSpectrum* s)
  {
    return std::vector<int>(s->curve().channelEnabled.begin(), s->curve().channelEnabled.end());
  }

  static void place(zan::CSpectrum* s, double totalWidth, double clipX, double clipWidth)
  {
    zan::CLayoutRect total, clip;
    total.width = totalWidth;
    total.height = 100.0;
    clip.x = clipX;
    clip.width = clipWidth;
    clip.height = 100.0;
    ASSERT_EQ(firstLine(s->handleViewAreaUpdate(total, clip)), "");
  }

  zan::CWindowSharedData* shared = nullptr;
  int made_ = 0;
};

TEST_F(SpectrumTest, OwnSourceRoutesPacketsThroughTheChannelList)
{
  zan::CSpectrum* s = display({{"viz-name", "spectrum"}, {"export-slot", "-1"}}, {"1", "2"});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->curve().getChannelCount(), 2);
  EXPECT_EQ(zantest::text(s->channelNames()), "L+R");
  EXPECT_EQ(zantest::text(s->groupName()), "Main");
  EXPECT_FALSE(s->hasData());

  sendSpectra({{1}}); // channel 1 is the list's "2"
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 1}));
  EXPECT_EQ(s->curve().channels[1]->values.count(), 9);
  s->updateCurve();
  EXPECT_TRUE(s->hasData());

  // Not this display's: channel "3", another group, another source (one
  // differing in length, one in content), another export slot.
  sendSpectra({{2}, {0, 1}, {0, 0, 2}});
  sendSpectra({{0}}, "spectrum2");
  sendSpectra({{0}}, "spex");
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 1}));
}

TEST_F(SpectrumTest, ExportSlotGrowsToThePacketsChannel)
{
  zan::CSpectrum* s = display({{"viz-name", "spectrum"}, {"export-slot", "3"}}, {"1"});
  ASSERT_NE(s, nullptr);
  sendSpectra({{1, 0, 3}});
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 1}));
  sendSpectra({{5, 7, 3}}); // the group does not matter for export slots
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 1, 0, 0, 0, 1}));
  // Another slot, or a channel number past any array, is ignored.
  sendSpectra({{0, 0, 2}, {300, 0, 3}, {0xFFFFFFFFu, 0, 3}});
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 1, 0, 0, 0, 1}));
  // A reset keeps the count of an export-slot display.
  s->resetChannels();
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(s->hasData());
}

TEST_F(SpectrumTest, HoldingIgnoresPacketsAndDefersOneReset)
{
  zan::CSpectrum* s = display({{"viz-name", "spectrum"}, {"export-slot", "-1"}}, {"1", "2"});
  ASSERT_NE(s, nullptr);
  makeIn(s, "hold", "ui:button-base", {});
  sendSpectra({{0}});
  zan::CAttrList p;
  p.findOrInsert("source")->value.setString((zantest::text(s->getFullName()) + ".hold").c_str());
  p.findOrInsert("state")->value.setString("false");
  ASSERT_EQ(firstLine(s->onHoldState(p)), "");
  EXPECT_TRUE(s->isHeld());
  sendSpectra({{1}});
  s->resetChannels();
  EXPECT_TRUE(s->isResetPending());
  EXPECT_EQ(enabled(s), (std::vector<int>{1, 0}));

  p.findOrInsert("state")->value.setString("true");
  ASSERT_EQ(firstLine(s->onHoldState(p)), "");
  EXPECT_FALSE(s->isHeld());
  EXPECT_FALSE(s->isResetPending());
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 0}));

  // A state that is no bool holds; setHold(false) ends it.
  p.findOrInsert("state")->value.setString("maybe");
  ASSERT_EQ(firstLine(s->onHoldState(p)), "");
  EXPECT_TRUE(s->isHeld());
  s->setHold(false);
  EXPECT_FALSE(s->isHeld());

  // The source must be a button.
  p.findOrInsert("source")->value.setString("ui.groups");
  EXPECT_NE(firstLine(s->onHoldState(p)), "");
}

TEST_F(SpectrumTest, SilentChannelsAgeOutAndTheLastOneResets)
{
  zan::CSpectrum* none = display({{"viz-name", "spectrum"}, {"inactive-timeout", "0.01"},
                                  {"interval-timer-tag", "ui:interval-timer"}}, {"1"});
  EXPECT_EQ(none->updateTimer(), nullptr);

  zan::CSpectrum* s = display({{"viz-name", "spectrum"}, {"export-slot", "-1"}, {"inactive-timeout", "0.5"},
                               {"interval-timer-tag", "ui:interval-timer"}},
                              {"1", "2"});
  ASSERT_NE(s->updateTimer(), nullptr);
  shared->frameTime = 10.0;
  sendSpectra({{0}});
  shared->frameTime = 10.3;
  sendSpectra({{1}});
  shared->frameTime = 10.6;
  if (!exchange->isActive())
    exchange->startViz();
  ASSERT_EQ(firstLine(s->onUpdateTimer()), "");
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 1}));
  s->updateCurve();
  EXPECT_TRUE(s->hasData());
  shared->frameTime = 10.9;
  ASSERT_EQ(firstLine(s->onUpdateTimer()), "");
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 0}));
  EXPECT_FALSE(s->hasData());

  // A stopped exchange ages nothing.
  sendSpectra({{0}});
  exchange->stopViz();
  shared->frameTime = 20.0;
  ASSERT_EQ(firstLine(s->onUpdateTimer()), "");
  EXPECT_EQ(enabled(s), (std::vector<int>{1, 0}));
}

TEST_F(SpectrumTest, GeometryCoversTheVisiblePartOnly)
{
  zan::CSpectrum* s = display({{"viz-name", "spectrum"}, {"export-slot", "-1"}}, {"1"});
  sendSpectra({{0}});
  place(s, 400.0, 100.0, 300.0); // scrolled by a quarter
  EXPECT_TRUE(s->prepare());
  EXPECT_NEAR(s->curve().freqMin, 20.0 * std::pow(1000.0, 0.25), 1e-9);
  EXPECT_NEAR(s->curve().freqMax, 20000.0, 1e-6);
  EXPECT_EQ(s->curve().pointCount, 300);
  EXPECT_EQ(s->curve().levelMin, -100.0);
  EXPECT_EQ(s->curve().bottom, 99.0);
  EXPECT_EQ(s->itemCount(), 1); // no fill asked for
  EXPECT_EQ(s->fillItem().count, s->curve().getPointCount());

  // A visible part rounding to 0 or 1 columns draws nothing.
  for (double width : {0.4, 1.4}) {
    place(s, 400.0, 100.0, width);
    EXPECT_FALSE(s->prepare()) << width;
    EXPECT_EQ(s->itemCount(), 0);
  }
  place(s, 0.5, 0.0, 0.5);
  EXPECT_FALSE(s->prepare());
  EXPECT_EQ(s->curve().freqMin, 0.0);
}

TEST_F(SpectrumTest, UIParametersSetTheCurveAndTheFill)
{
  bridge("mix-bridge", "plugin.modMain.mix");
  bridge("solo-bridge", "plugin.modMain.solo");
  zan::CSpectrum* s = display({{"viz-name", "spectrum"},
                               {"export-slot", "-1"},
                               {"slope-bridge", "ui.mix-bridge"},
                               {"ui-param-tag", "ui:ui-param"},
                               {"antialias-bridge", "ui.solo-bridge"},
                               {"group-selector-base", "ui.groups"}},
                              {"1"}, nullptr,
                              {{"ui-param-filled-display", "ui.solo-bridge"},
                               {"ui-param-static-filled-display", "ui.solo-bridge"}});
  ASSERT_NE(s, nullptr);
  zan::CUIParam* slope = s->param(zan::CSpectrum::kSlopeParam);
  ASSERT_NE(slope, nullptr);
  EXPECT_EQ(s->param(zan::CSpectrum::kSmoothingParam), nullptr); // no bridge, no child
  EXPECT_EQ(s->curve().slope, slope->getValue(0)[0]);
  slope->setValue(0, -1, zan::CParamValue{{3.0}});
  EXPECT_EQ(s->curve().slope, 3.0);

  // Filled display: the plain parameter decides, the static one does not.
  zan::CUIParam* filled = s->param(zan::CSpectrum::kFilledParam);
  ASSERT_NE(filled, nullptr);
  filled->setValue(0, -1, zan::CParamValue{{1.0}});
  EXPECT_TRUE(s->isFilled());
  EXPECT_FALSE(s->isStaticFilled());
  EXPECT_TRUE(s->isAntialiased());
  sendSpectra({{0}});
  place(s, 200.0, 0.0, 200.0);
  ASSERT_TRUE(s->prepare());
  EXPECT_EQ(s->itemCount(), 2);
  EXPECT_EQ(s->lineItem().pen != nullptr, zan::gBrushCache != nullptr); // anti-aliased stroke
  filled->setValue(0, -1, zan::CParamValue{{0.0}});
  EXPECT_FALSE(s->isFilled());

  // Static display: its own parameter decides (the slope's 3.0 above).
  zan::CSpectrum* fixed = display({{"is-static", "1"}}, {"1"}, nullptr,
                                  {{"ui-param-static-filled-display", "ui.mix-bridge"}});
  EXPECT_TRUE(fixed->isStaticFilled());
  fixed->param(zan::CSpectrum::kStaticFilledParam)->setValue(0, -1, zan::CParamValue{{0.0}});
  EXPECT_FALSE(fixed->isStaticFilled());

  // An imported display follows its own "is-filled" until it is no longer
  // imported.
  zan::CSpectrum* imported = display({{"viz-name", "spectrum"}, {"is-imported", "1"}, {"is-filled", "1"}}, {"1"},
                                     nullptr, {{"ui-param-filled-display", "ui.solo-bridge"}});
  EXPECT_TRUE(imported->isFilled());
  imported->param(zan::CSpectrum::kFilledParam)->setValue(0, -1, zan::CParamValue{{0.0}});
  EXPECT_TRUE(imported->isFilled());
  ASSERT_EQ(firstLine(imported->setAttribute("is-imported", "0", true)), "");
  EXPECT_FALSE(imported->isFilled());
}

TEST_F(SpectrumTest, StoredSpectraRoundTripThroughARawParameter)
{
  bound("plugin.modMain.spectrum", "", zan::kParamRaw, "shared::text");
  bridge("spectrum-bridge", "plugin.modMain.spectrum");
  zan::CUIParam* stored = uiParam(directOwner(), "stored", {{"bridge", "ui.spectrum-bridge"}, {"element", "0"}});
  ASSERT_NE(stored, nullptr);

  zan::CSpectrum* live = display({{"viz-name", "spectrum"}, {"export-slot", "-1"}}, {"1", "2"});
  // Nothing combined yet: nothing stored.
  ASSERT_EQ(firstLine(live->storeToParam(stored, 0)), "");
  pull();
  const zan::CByteBuffer* before = stored->getValueData(0, 0);
  EXPECT_TRUE(before == nullptr || before->size() == 0);

  sendSpectra({{0}, {1}});
  live->updateCurve();
  ASSERT_EQ(firstLine(live->storeToParam(stored, 0)), "");
  pull();

  zan::CSpectrum* fixed = display({{"is-static", "1"}}, {"1"});
  ASSERT_EQ(firstLine(fixed->loadFromParam(stored, 0)), "");
  EXPECT_EQ(enabled(fixed), (std::vector<int>{1}));
  const zan::CAudioVizDataSpectrum* packet = fixed->getStaticPacket();
  ASSERT_NE(packet, nullptr);
  ASSERT_EQ(packet->values.count(), 9);
  EXPECT_NEAR(packet->values[4], 0.5, 0.005); // 4096 level codes over -300..20 dB
  EXPECT_EQ(packet->scalar1, 48000.0);
  EXPECT_EQ(zantest::text(fixed->groupName()), "Main");
  EXPECT_EQ(zantest::text(fixed->channelNames()), "L+R");
  fixed->updateCurve();
  EXPECT_TRUE(fixed->hasData());

  // A cut data set: reported, and the curve stays as it was.
  const zan::CByteBuffer* whole = stored->getValueData(0, 0);
  ASSERT_NE(whole, nullptr);
  ASSERT_GT(whole->size(), 12u);
  zan::CByteBuffer cut;
  cut.setSize(12);
  std::copy(whole->data(), whole->data() + 12, cut.data());
  stored->setValueData(0, 0, cut);
  pull();
  EXPECT_NE(firstLine(fixed->loadFromParam(stored, 0)), "");
  EXPECT_EQ(enabled(fixed), (std::vector<int>{1}));
  EXPECT_EQ(fixed->getStaticPacket()->values.count(), 9);
}

TEST_F(SpectrumTest, VizNameRules)
{
  std::string failure;
  display({{"export-slot", "-1"}}, {"1"}, &failure);
  EXPECT_NE(failure.find("Visual object name is not defined."), std::string::npos) << failure;
  display({{"is-static", "1"}, {"viz-name", "spectrum"}}, {"1"}, &failure);
  EXPECT_NE(failure.find("Visual object name is defined for static spectrum."), std::string::npos) << failure;
}

TEST_F(SpectrumTest, StaticDisplayTakesNoPacketsAndIgnoresResets)
{
  zan::CSpectrum* s = display({{"is-static", "1"}}, {"1", "2"});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->curve().getChannelCount(), 0);
  EXPECT_EQ(s->getStaticPacket(), nullptr);
  EXPECT_EQ(firstLine(s->loadFromParam(nullptr, 0)), ""); // no text: one disabled channel
  EXPECT_EQ(enabled(s), (std::vector<int>{0}));
  ASSERT_NE(s->getStaticPacket(), nullptr);
  s->resetChannels();
  EXPECT_EQ(s->curve().getChannelCount(), 1);
  EXPECT_FALSE(s->hasData());
}

} // namespace
