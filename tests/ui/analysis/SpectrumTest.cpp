// The spectrum display in the editor's UI parameter world: packets fed as
// "viz-data" messages through the client and exchange, channel routing of
// the own source and of export slots, holding, ageing, geometry, the draw
// items and stored spectra.

#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/UI/Analysis/Spectrum.h"
#include "Sources/UI/Analysis/SpectrumData.h"
#include "Sources/UI/Controls/ProgressBar.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/analysis/SpectrumTestUtil.h"
#include "tests/ui/analysis/WaveFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cmath>
#include <string>
#include <vector>

namespace {

using analysistest::SpectrumPacket;
using zantest::firstLine;

class SpectrumTest : public analysistest::SpectrumWorld
{
protected:
  // Copies the curve's per-channel enabled flags into plain ints so a whole channel set compares
  // in one EXPECT_EQ. For example, {0, 1} means a two-channel curve where only the second channel
  // is enabled.
  static std::vector<int> enabled(zan::CSpectrum* s)
  {
    return std::vector<int>(s->curve().channelEnabled.begin(), s->curve().channelEnabled.end());
  }

  // Both heights are fixed at 100, so only the horizontal geometry varies. The clip's x is where
  // the visible part starts within the total width. Because the helper uses ASSERT_EQ it must
  // return void, and a failed update ends only this helper, not the calling test.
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

};

TEST_F(SpectrumTest, OwnSourceRoutesPacketsThroughTheChannelList)
{
  // Export slot -1 makes the display follow its own source. The channel list names the display's
  // channels "1" and "2", which packets address as channels 0 and 1.
  zan::CSpectrum* s = display({{"viz-name", "spectrum"}, {"export-slot", "-1"}}, {"1", "2"});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->curve().getChannelCount(), 2);
  // The names come from the "audio-channel-names" list {"L", "R"} and the group from
  // "audio-group-name" {"Main"}, as the world's display() helper fills them.
  EXPECT_EQ(zantest::text(s->channelNames()), "L+R");
  EXPECT_EQ(zantest::text(s->groupName()), "Main");
  EXPECT_FALSE(s->hasData());

  sendSpectra({{1}}); // channel 1 is the list's "2"
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 1}));
  // The world's packets carry 9 bins when no values are given.
  EXPECT_EQ(s->curve().channels[1]->values.count(), 9);
  // hasData is checked only after updateCurve, which builds the curve from the channels received
  // so far.
  s->updateCurve();
  EXPECT_TRUE(s->hasData());

  // Not this display's: channel "3", another group, another source (one
  // differing in length, one in content), another export slot.
  sendSpectra({{2}, {0, 1}, {0, 0, 2}});
  sendSpectra({{0}}, "spectrum2");
  sendSpectra({{0}}, "spex");
  // The flags are still those left by the first packet, so none of the five later packets enabled
  // channel 0.
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 1}));
}

TEST_F(SpectrumTest, ExportSlotGrowsToThePacketsChannel)
{
  // With export slot 3 the display takes packets by slot. It sizes its channels by the packet's
  // channel number, not by its one-entry channel list.
  zan::CSpectrum* s = display({{"viz-name", "spectrum"}, {"export-slot", "3"}}, {"1"});
  ASSERT_NE(s, nullptr);
  sendSpectra({{1, 0, 3}});
  // Channel 1 on slot 3 grows the curve to two channels and enables only the second.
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
  // A button named "hold" inside the display, so its full name is the display's full name plus
  // ".hold", which is the source given below.
  makeIn(s, "hold", "ui:button-base", {});
  sendSpectra({{0}});
  zan::CAttrList p;
  p.findOrInsert("source")->value.setString((zantest::text(s->getFullName()) + ".hold").c_str());
  p.findOrInsert("state")->value.setString("false");
  // A state of "false" puts the display on hold and "true" releases it, as the checks after each
  // call show.
  ASSERT_EQ(firstLine(s->onHoldState(p)), "");
  EXPECT_TRUE(s->isHeld());
  // Sent while held: channel 1 stays disabled in the flags below.
  sendSpectra({{1}});
  // While held the reset is not carried out, only marked pending, so channel 0 keeps its flag.
  s->resetChannels();
  EXPECT_TRUE(s->isResetPending());
  EXPECT_EQ(enabled(s), (std::vector<int>{1, 0}));

  p.findOrInsert("state")->value.setString("true");
  // Releasing the hold carries out the deferred reset and clears the pending mark, leaving both
  // channels disabled.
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
  // "ui.groups" is the world's group selector, not a button, so the call reports instead of
  // changing the hold.
  EXPECT_NE(firstLine(s->onHoldState(p)), "");
}

TEST_F(SpectrumTest, SilentChannelsAgeOutAndTheLastOneResets)
{
  // This display has no export-slot attribute and gets no update timer, even though a timeout and
  // a timer tag are given.
  zan::CSpectrum* none = display({{"viz-name", "spectrum"}, {"inactive-timeout", "0.01"},
                                  {"interval-timer-tag", "ui:interval-timer"}}, {"1"});
  EXPECT_EQ(none->updateTimer(), nullptr);

  zan::CSpectrum* s = display({{"viz-name", "spectrum"}, {"export-slot", "-1"}, {"inactive-timeout", "0.5"},
                               {"interval-timer-tag", "ui:interval-timer"}},
                              {"1", "2"});
  ASSERT_NE(s->updateTimer(), nullptr);
  // With a 0.5 s timeout: channel 0 is received at 10.0 and channel 1 at 10.3. At 10.6 channel 0
  // is 0.6 s old and drops out, while channel 1 at 0.3 s stays.
  shared->frameTime = 10.0;
  sendSpectra({{0}});
  shared->frameTime = 10.3;
  sendSpectra({{1}});
  shared->frameTime = 10.6;
  // The ageing below is checked with the exchange running, since a stopped exchange ages nothing.
  if (!exchange->isActive())
    exchange->startViz();
  ASSERT_EQ(firstLine(s->onUpdateTimer()), "");
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 1}));
  s->updateCurve();
  EXPECT_TRUE(s->hasData());
  // At 10.9 channel 1 is 0.6 s old too. With the last channel gone the display resets and has no
  // data.
  shared->frameTime = 10.9;
  ASSERT_EQ(firstLine(s->onUpdateTimer()), "");
  EXPECT_EQ(enabled(s), (std::vector<int>{0, 0}));
  EXPECT_FALSE(s->hasData());

  // A stopped exchange ages nothing.
  sendSpectra({{0}});
  exchange->stopViz();
  shared->frameTime = 20.0;
  // The packet arrived at 10.9, so by 20.0 it is 9.1 s old, yet channel 0 stays enabled while the
  // exchange is stopped.
  ASSERT_EQ(firstLine(s->onUpdateTimer()), "");
  EXPECT_EQ(enabled(s), (std::vector<int>{1, 0}));
}

TEST_F(SpectrumTest, GeometryCoversTheVisiblePartOnly)
{
  zan::CSpectrum* s = display({{"viz-name", "spectrum"}, {"export-slot", "-1"}}, {"1"});
  sendSpectra({{0}});
  // The frequency range is 20 Hz to 20 kHz on a log scale, three decades over 400 columns.
  // Starting 100 columns in, the visible part begins a quarter of the way up: 20 · 1000^0.25 ≈
  // 112.5 Hz, and it ends at 20 kHz.
  place(s, 400.0, 100.0, 300.0); // scrolled by a quarter
  EXPECT_TRUE(s->prepare());
  EXPECT_NEAR(s->curve().freqMin, 20.0 * std::pow(1000.0, 0.25), 1e-9);
  EXPECT_NEAR(s->curve().freqMax, 20000.0, 1e-6);
  // One point per visible column. levelMin comes from "ui.levels", and bottom is 99 for a height
  // of 100.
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
  // Here the whole view is half a column wide, and freqMin reads 0 after this placement.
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
  // A parameter child exists because "slope-bridge" is given. The curve's slope starts at that
  // parameter's first value and follows later writes.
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
  // The filled and antialias settings both use the solo bridge, so writing 1 into the filled
  // parameter also turns anti-aliasing on.
  EXPECT_TRUE(s->isAntialiased());
  sendSpectra({{0}});
  place(s, 200.0, 0.0, 200.0);
  ASSERT_TRUE(s->prepare());
  // With fill on there are two draw items, the fill and the line, against one without it.
  EXPECT_EQ(s->itemCount(), 2);
  EXPECT_EQ(s->lineItem().pen != nullptr, zan::gBrushCache != nullptr); // anti-aliased stroke
  filled->setValue(0, -1, zan::CParamValue{{0.0}});
  EXPECT_FALSE(s->isFilled());

  // Static display: its own parameter decides (the slope's 3.0 above).
  zan::CSpectrum* fixed = display({{"is-static", "1"}}, {"1"}, nullptr,
                                  {{"ui-param-static-filled-display", "ui.mix-bridge"}});
  // Its static-filled parameter reads the mix bridge, which holds the slope's 3.0 written above,
  // so a nonzero value reads as filled.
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
  // Once the display is no longer imported, the 0 written into its filled parameter above decides.
  EXPECT_FALSE(imported->isFilled());
}

TEST_F(SpectrumTest, StoredSpectraRoundTripThroughARawParameter)
{
  bound("plugin.modMain.spectrum", "", zan::kParamRaw, "shared::text");
  bridge("spectrum-bridge", "plugin.modMain.spectrum");
  // A UI parameter bridged to element 0 of the raw plugin parameter, which serves as the store for
  // combined spectra. Each read below follows a pull().
  zan::CUIParam* stored = uiParam(directOwner(), "stored", {{"bridge", "ui.spectrum-bridge"}, {"element", "0"}});
  ASSERT_NE(stored, nullptr);

  zan::CSpectrum* live = display({{"viz-name", "spectrum"}, {"export-slot", "-1"}}, {"1", "2"});
  // Nothing combined yet: nothing stored.
  ASSERT_EQ(firstLine(live->storeToParam(stored, 0)), "");
  pull();
  const zan::CByteBuffer* before = stored->getValueData(0, 0);
  // An element never written may read as no buffer or as an empty one; both count as nothing
  // stored.
  EXPECT_TRUE(before == nullptr || before->size() == 0);

  sendSpectra({{0}, {1}});
  live->updateCurve();
  ASSERT_EQ(firstLine(live->storeToParam(stored, 0)), "");
  pull();

  zan::CSpectrum* fixed = display({{"is-static", "1"}}, {"1"});
  ASSERT_EQ(firstLine(fixed->loadFromParam(stored, 0)), "");
  // The static display takes one enabled channel from the stored data set, even though two were
  // sent to the live display.
  EXPECT_EQ(enabled(fixed), (std::vector<int>{1}));
  const zan::CAudioVizDataSpectrum* packet = fixed->getStaticPacket();
  ASSERT_NE(packet, nullptr);
  ASSERT_EQ(packet->values.count(), 9);
  // One level step of 320/4095 dB is about 0.9 %, which is 0.0045 at a level of 0.5 and within the
  // 0.005 tolerance.
  EXPECT_NEAR(packet->values[4], 0.5, 0.005); // 4096 level codes over -300..20 dB
  EXPECT_EQ(packet->scalar1, 48000.0);
  // The group and channel names travel inside the data set, not through the static display's own
  // lists.
  EXPECT_EQ(zantest::text(fixed->groupName()), "Main");
  EXPECT_EQ(zantest::text(fixed->channelNames()), "L+R");
  fixed->updateCurve();
  EXPECT_TRUE(fixed->hasData());

  // A cut data set: reported, and the curve stays as it was.
  const zan::CByteBuffer* whole = stored->getValueData(0, 0);
  ASSERT_NE(whole, nullptr);
  // The data set must be longer than 12 bytes, so that keeping only its first 12 really cuts it.
  ASSERT_GT(whole->size(), 12u);
  zan::CByteBuffer cut;
  cut.setSize(12);
  std::copy(whole->data(), whole->data() + 12, cut.data());
  stored->setValueData(0, 0, cut);
  pull();
  EXPECT_NE(firstLine(fixed->loadFromParam(stored, 0)), "");
  // The failed load leaves the earlier packet, with its 9 bins, in place.
  EXPECT_EQ(enabled(fixed), (std::vector<int>{1}));
  EXPECT_EQ(fixed->getStaticPacket()->values.count(), 9);
}

TEST_F(SpectrumTest, VizNameRules)
{
  std::string failure;
  // A live display without "viz-name" fails during set-up, and the report is captured instead of
  // failing the helper.
  display({{"export-slot", "-1"}}, {"1"}, &failure);
  EXPECT_NE(failure.find("Visual object name is not defined."), std::string::npos) << failure;
  display({{"is-static", "1"}, {"viz-name", "spectrum"}}, {"1"}, &failure);
  EXPECT_NE(failure.find("Visual object name is defined for static spectrum."), std::string::npos) << failure;
}

TEST_F(SpectrumTest, StaticDisplayTakesNoPacketsAndIgnoresResets)
{
  zan::CSpectrum* s = display({{"is-static", "1"}}, {"1", "2"});
  ASSERT_NE(s, nullptr);
  // Before any load a static display has no channels and no packet.
  EXPECT_EQ(s->curve().getChannelCount(), 0);
  EXPECT_EQ(s->getStaticPacket(), nullptr);
  EXPECT_EQ(firstLine(s->loadFromParam(nullptr, 0)), ""); // no text: one disabled channel
  EXPECT_EQ(enabled(s), (std::vector<int>{0}));
  ASSERT_NE(s->getStaticPacket(), nullptr);
  s->resetChannels();
  // A reset keeps the static display's one channel, disabled, and clears its data.
  EXPECT_EQ(s->curve().getChannelCount(), 1);
  EXPECT_FALSE(s->hasData());
}

// The display's file operations store into a raw parameter's element and
// leave it alone when they fail.
class SpectrumFileOpsTest : public SpectrumTest
{
protected:
  // A fatal failure in SetUp stops gtest from running the test body, so every test can rely on
  // stored, live and fixed being set.
  void SetUp() override
  {
    SpectrumTest::SetUp();
    bound("plugin.modMain.stored", "", zan::kParamRaw, "shared::text");
    bridge("stored-bridge", "plugin.modMain.stored");
    stored = uiParam(directOwner(), "stored", {{"bridge", "ui.stored-bridge"}, {"element", "0"}});
    ASSERT_NE(stored, nullptr);
    live = display({{"viz-name", "spectrum"}, {"export-slot", "-1"}}, {"1", "2"});
    fixed = display({{"is-static", "1"}}, {"1"});
  }

  // Pulls first, so the bytes are the element's current value. A missing buffer and an empty one
  // both give an empty vector.
  std::vector<uint8_t> storedBytes()
  {
    pull();
    const zan::CByteBuffer* b = stored->getValueData(0, 0);
    return b ? std::vector<uint8_t>(b->data(), b->data() + b->size()) : std::vector<uint8_t>();
  }

  // The stored data set as the static display shows it.
  const zan::CAudioVizDataSpectrum* shown()
  {
    // Loads whatever the element holds into the static display and returns its packet. The load
    // must succeed.
    pull();
    EXPECT_EQ(firstLine(fixed->loadFromParam(stored, 0)), "");
    return fixed->getStaticPacket();
  }

  // Each row is a level of -20 dB, which decodes to a magnitude of 10^(-20/20) = 0.1.
  static std::string rows(int n)
  {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += "-20\n";
    return out;
  }

  zantest::TempFolder folder;
  zan::CUIParam* stored = nullptr;
  zan::CSpectrum* live = nullptr;
  zan::CSpectrum* fixed = nullptr;
};

TEST_F(SpectrumFileOpsTest, CSVImportStoresOrReportsAndKeeps)
{
  // Sixteen rows are accepted, while the fifteen of "short.csv" below are reported as too short.
  ASSERT_EQ(firstLine(live->readFromCSVFile(folder.writeFile("a.csv", rows(16)).c_str(), stored, 0)), "");
  const std::vector<uint8_t> imported = storedBytes();
  ASSERT_FALSE(imported.empty());
  const zan::CAudioVizDataSpectrum* p = shown();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->values.count(), 16);
  // -20 dB read back as a magnitude of 0.1.
  EXPECT_NEAR(p->values[5], 0.1, 0.001);

  // Too short, too large or missing: reported, the element as it was.
  const std::string large = folder.path() + "/large.csv";
  // One byte past 16 MiB, which is reported as too large.
  std::filesystem::resize_file(folder.writeFile("large.csv", ""), (16u << 20) + 1);
  const std::pair<std::string, std::string> bad[] = {
      {folder.writeFile("short.csv", rows(15)), "The CSV file is too short."},
      {large, "too large"},
      {folder.path() + "/missing.csv", ""}};
  for (const auto& b : bad) {
    const std::string report = firstLine(live->readFromCSVFile(b.first.c_str(), stored, 0));
    EXPECT_NE(report, "") << b.first;
    EXPECT_NE(report.find(b.second), std::string::npos) << report;
    EXPECT_EQ(storedBytes(), imported) << b.first;
  }
}

TEST_F(SpectrumFileOpsTest, SpectrumFilesHoldChannelZeroAsReceived)
{
  // Both channels come from the own source at levels 0.5 and 0.25.
  sendSpectra({{0, 0, -1, 0.5}, {1, 0, -1, 0.25}});
  live->updateCurve();
  const std::string file = folder.path() + "/live.aspc";
  ASSERT_EQ(firstLine(live->writeToFile(file.c_str())), "");
  ASSERT_EQ(firstLine(fixed->readFromFile(file.c_str(), stored, 0)), "");
  const std::vector<uint8_t> loaded = storedBytes();
  zan::CSpectrumData data;
  zan::CByteBuffer bytes;
  // Copies the stored bytes into a buffer so they can be decoded directly, apart from the static
  // display.
  bytes.setSize(uint32_t(loaded.size()));
  std::copy(loaded.begin(), loaded.end(), bytes.data());
  ASSERT_EQ(firstLine(data.loadFromMemory(bytes)), "");
  zan::CAudioVizDataSpectrum packet;
  zan::CString name, channel;
  data.toVizData(packet, name, channel);
  EXPECT_EQ(text(name), "Main");
  EXPECT_EQ(text(channel), "L+R");
  ASSERT_EQ(packet.values.count(), 9);
  // The mean of the two channels would be 0.375.
  EXPECT_NEAR(packet.values[4], 0.5, 0.005); // channel 0, not the mean of both

  // A cut file or a folder for a file: reported, the element and the
  // earlier file as they were.
  std::string whole;
  {
    std::ifstream in(file, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Keeps the first half of the written file.
  const std::string cut = folder.writeFile("cut.aspc", whole.substr(0, whole.size() / 2));
  EXPECT_NE(firstLine(fixed->readFromFile(cut.c_str(), stored, 0)), "");
  EXPECT_EQ(storedBytes(), loaded);
  std::filesystem::create_directory(folder.path() + "/dir.aspc");
  // A folder already sits at the target path, so writing fails. Writing into a folder that does
  // not exist fails as well.
  EXPECT_NE(firstLine(live->writeToFile((folder.path() + "/dir.aspc").c_str())), "");
  EXPECT_NE(firstLine(live->writeToFile((folder.path() + "/none/x.aspc").c_str())), "");
}

TEST_F(SpectrumFileOpsTest, AnalysisStoresTheFilesSpectrumUnlessCancelled)
{
  // A bin-centred sine of amplitude 1 on both channels: bin 16 of 256.
  std::vector<double> sine(4096);
  for (size_t n = 0; n < sine.size(); ++n)
    sine[n] = std::sin(2.0 * M_PI * 16.0 * double(n) / 256.0);
  const std::string file = analysistest::writeWave(folder, "sine.wav", {sine, sine});
  zan::CWaveFile reader;
  ASSERT_EQ(firstLine(reader.openFile(file.c_str())), "");

  // Cancelled through the caller's flag or the progress window: nothing.
  const uint8_t cancel = 1;
  // A nonzero cancel flag makes the call return without a report and without storing anything.
  ASSERT_EQ(firstLine(live->analyzeFile(reader, nullptr, 0, 256, 0, stored, 0, &cancel, 0.5)), "");
  EXPECT_TRUE(storedBytes().empty());
  makeIn(editor.top, "progress-view", "ui:view", {{"is-root-view", "1"}});
  auto* bar = dynamic_cast<zan::CProgressBar*>(makeIn(editor.top->findChild("progress-view"), "bar",
                                                      "test:progress-bar", {}));
  ASSERT_NE(bar, nullptr);
  // The bar is cancelled before the analysis starts, so this run stores nothing either.
  ASSERT_EQ(firstLine(bar->cancel()), "");
  ASSERT_EQ(firstLine(live->analyzeFile(reader, bar, 0, 256, 0, stored, 0, nullptr, 0.5)), "");
  EXPECT_TRUE(storedBytes().empty());

  // Each analysis that is meant to store gets a freshly opened reader.
  zan::CWaveFile again;
  ASSERT_EQ(firstLine(again.openFile(file.c_str())), "");
  ASSERT_EQ(firstLine(live->analyzeFile(again, nullptr, 3, 256, 0, stored, 0, nullptr, 0.5)), "");
  const zan::CAudioVizDataSpectrum* p = shown();
  ASSERT_NE(p, nullptr);
  // A 256-point FFT gives 256/2 + 1 = 129 bins.
  ASSERT_EQ(p->values.count(), 129);
  // 0.70710678 is 1/√2.
  EXPECT_NEAR(p->values[16], 0.70710678, 0.01); // within the data set's level steps
  EXPECT_EQ(p->scalar3, 1u);                     // mode 3 stores peak
  // The stored group name is "Stereo", not the live display's "Main".
  EXPECT_EQ(text(fixed->groupName()), "Stereo");
  EXPECT_EQ(text(fixed->channelNames()), "L+R");

  // Bad arguments: reported, the element as it was.
  const std::vector<uint8_t> before = storedBytes();
  zan::CWaveFile third;
  ASSERT_EQ(firstLine(third.openFile(file.c_str())), "");
  // An FFT size of 100 in place of 256 is reported and stores nothing.
  EXPECT_NE(firstLine(live->analyzeFile(third, nullptr, 0, 100, 0, stored, 0, nullptr, 0.5)), "");
  EXPECT_EQ(storedBytes(), before);
}

} // namespace
