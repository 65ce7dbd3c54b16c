// The wrapper's instance building on the fixture product: what init finds
// and reads, its reports, the retry, oversampling, tail and the window-size
// model with the user-interface scale.

#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/Processes/ModOutput.h"
#include "Sources/Audio/Wrapper/InstanceHooks.h"
#include "Sources/Audio/Wrapper/UIScale.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "tests/audio/WrapperTestUtil.h"

#include <climits>
#include <regex>

namespace {

using zantest::firstLine;
using zantest::TestWrapper;

const ::testing::Environment* const kStartup = ::testing::AddGlobalTestEnvironment(new zantest::StartupEnvironment);

class AudioWrapperTest : public zantest::WrapperWorld
{
protected:
  // The values of group 0 of a parameter.
  static std::vector<double> groupValues(zan::CAudioParam* param)
  {
    zan::CAudioParamLock lock(param, nullptr);
    const zan::CAudioParamStorage& values = param->getValues();
    std::vector<double> out;
    if (values.getGroupCount() > 0)
      for (int32_t e = 0; e < values.getElementCount(0); ++e)
        out.push_back(zan::CAudioParam::readValue(values, 0, e));
    return out;
  }

  static void setGroup(zan::CAudioParam* param, std::vector<double> values)
  {
    zan::CAudioParamLock lock(param, nullptr);
    zan::CAudioParamValueSet set;
    set.count = int32_t(values.size());
    set.layout = param->getValues().getLayout();
    set.values = values.data();
    zan::CAudioParamChangeContext context;
    param->setValues(set, &lock, &context);
  }

  int countInitLines() const
  {
    int n = 0;
    for (const std::string& line : console.lines)
      n += line.rfind("CAudioWrapper init time: ", 0) == 0;
    return n;
  }
};

TEST_F(AudioWrapperTest, InitBuildsTheInstanceFromTheTemplateAndTheProject)
{
  TestWrapper wrapper;
  ASSERT_EQ(initOf(wrapper), "");
  ASSERT_NE(wrapper.pluginObject, nullptr);
  EXPECT_EQ(zantest::text(wrapper.pluginObject->getFullName()), "plugin");
  EXPECT_EQ(wrapper.projectObject, project());
  for (const void* found : {(const void*)wrapper.audioEnv, (const void*)wrapper.processContext.collector,
                            (const void*)wrapper.processContext.vizCollector, (const void*)wrapper.interfaceBase,
                            (const void*)wrapper.extParamList, (const void*)wrapper.ccTable,
                            (const void*)wrapper.paramRegistry, (const void*)wrapper.modMain,
                            (const void*)wrapper.modOutput, (const void*)wrapper.inputLink,
                            (const void*)wrapper.bufferPool})
    EXPECT_NE(found, nullptr);
  EXPECT_EQ(wrapper.processContext.env, wrapper.audioEnv);
  EXPECT_EQ((void*)wrapper.modOutput, (void*)wrapper.modOutputProcess);
  EXPECT_EQ(zantest::text(wrapper.mainProcessName), "plugin.modMain");
  EXPECT_EQ(zantest::text(wrapper.pluginName), "Fixture Reverb");
  EXPECT_EQ(zantest::text(wrapper.vendorName), "Zandmer");
  EXPECT_EQ(wrapper.pluginCode, uint32_t('T') << 24 | uint32_t('b') << 16 | uint32_t('q') << 8 | uint32_t('z'));
  EXPECT_EQ(wrapper.internalChannelCount, 2u);
  EXPECT_EQ(wrapper.groupCount, 1u);
  EXPECT_EQ(wrapper.versionMajor, 1);
  EXPECT_EQ(wrapper.versionMinor, 7);
  EXPECT_EQ(wrapper.versionPatch, 0);
  EXPECT_EQ(wrapper.tailSeconds, 2.5);
  EXPECT_TRUE(wrapper.isVizAlwaysActive);
  EXPECT_FALSE(wrapper.useSidechain || wrapper.isSymmetricIo || wrapper.useRouting || wrapper.useWindowResizing ||
               wrapper.useDenorm || wrapper.useHostBpm || wrapper.useHostRecording);
  EXPECT_EQ(wrapper.getInputChannelCount(), 1u);
  EXPECT_EQ(wrapper.getOutputChannelCount(), 1u);
  EXPECT_EQ(wrapper.getSidechainChannelCount(), 0u);
  EXPECT_TRUE(wrapper.layoutChanged);
  EXPECT_EQ(wrapper.getSampleRate(), 44100.0);
  // Real time: "auto-oversampling-rtmode" 1 gives mode 0.
  EXPECT_EQ(wrapper.oversamplingMode, 0);

  std::smatch match;
  ASSERT_EQ(countInitLines(), 1);
  const std::string& line = console.lines.back();
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(CAudioWrapper init time: \d+\.\d{4} s @ \d+\.\d{4} s)"))) << line;

  EXPECT_FALSE(wrapper.connected);
  wrapper.finishInit();
  EXPECT_TRUE(wrapper.connected);
  EXPECT_EQ(wrapper.interfaceBase->getDataProvider(), &wrapper);
}

// Each failing value is refused with its report and builds nothing the
// wrapper keeps; the good values beside them pass.
TEST_F(AudioWrapperTest, ProjectValuesAreCheckedWithTheirReports)
{
  struct Case
  {
    const char* attribute;
    const char* value;
    const char* report;
  };
  const Case cases[] = {
      {"plugin-intchannel-count", "0", "Invalid 'plugin-intchannel-count' attribute value."},
      {"plugin-intchannel-count", "17", "Invalid 'plugin-intchannel-count' attribute value."},
      {"plugin-intchannel-count", "", "Invalid 'plugin-intchannel-count' attribute value."},
      {"plugin-intchannel-count", "1", ""},
      {"plugin-intchannel-count", "16", ""},
      {"plugin-group-count", "9", "Invalid 'plugin-group-count' attribute value."},
      {"plugin-group-count", "0", "Invalid 'plugin-group-count' attribute value."},
      {"plugin-group-count", "8", ""},
      {"plugin-code", "abc", "Invalid plug-in code in string 'abc'."},
      {"plugin-code", "abcde", "Invalid plug-in code in string 'abcde'."},
      {"app-version", "1", "Invalid version specification in string '1'."},
      {"app-version", "1.2.3.4", "Invalid version specification in string '1.2.3.4'."},
      {"app-version", "1.x", "Invalid version specification in string '1.x'."},
      {"app-name", "", "Plug-in name is empty."},
      {"app-vendor", "", "Vendor name is empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
    setProject(c.attribute, c.value);
    TestWrapper wrapper;
    zan::CError* report = wrapper.init();
    const std::string text = report ? zantest::text(zan::CError::getText(report)) : "";
    EXPECT_EQ(firstLine(report), c.report);
    if (*c.report) {
      // The location line names the wrapper's source.
      EXPECT_NE(text.find("Sources/Audio/Wrapper/AudioWrapper.cpp"), std::string::npos) << text;
      EXPECT_EQ(wrapper.modMain, nullptr);
    }
    TearDown();
    saved.clear();
  }
}

TEST_F(AudioWrapperTest, VersionsAndPluginCodesReadAsNumbers)
{
  struct Case
  {
    const char* version;
    int32_t major, minor, patch;
  };
  for (const Case& c : {Case{"1.2", 1, 2, 0}, Case{"1.2.3", 1, 2, 3}, Case{"1..2", 1, 2, 0}, Case{"0x10.#a.$F", 16, 10, 15}}) {
    SCOPED_TRACE(c.version);
    setProject("app-version", c.version);
    TestWrapper wrapper;
    wrapper.projectObject = project();
    ASSERT_EQ(firstLine(wrapper.parseVersion()), "");
    EXPECT_EQ(wrapper.versionMajor, c.major);
    EXPECT_EQ(wrapper.versionMinor, c.minor);
    EXPECT_EQ(wrapper.versionPatch, c.patch);
  }
  setProject("plugin-code", "\x01\x02\x03\xff");
  TestWrapper wrapper;
  wrapper.projectObject = project();
  ASSERT_EQ(firstLine(wrapper.acquirePluginCode()), "");
  EXPECT_EQ(wrapper.pluginCode, 0x010203FFu);
}

// A failed init leaves what it built for the retry to let go of; nothing
// stays behind once the wrapper is gone.
TEST_F(AudioWrapperTest, ARetryReleasesTheFailedAttemptAndNothingLeaks)
{
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    TestWrapper wrapper;
    setProject("app-version", "1.x");
    EXPECT_EQ(initOf(wrapper), "Invalid version specification in string '1.x'.");
    ASSERT_NE(wrapper.rootObject, nullptr);
    EXPECT_EQ(initOf(wrapper), "Invalid version specification in string '1.x'.");
    const uint64_t afterTwoFailures = zan::CMemPool::countLiveBlocks();
    EXPECT_EQ(initOf(wrapper), "Invalid version specification in string '1.x'.");
    EXPECT_EQ(zan::CMemPool::countLiveBlocks(), afterTwoFailures);
    setProject("app-version", "1.7.0");
    ASSERT_EQ(initOf(wrapper), "");
    wrapper.finishInit();
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
}

// What the product's module hands over at load; here counters.
int gCreated = 0;
int gDestroyed = 0;

TEST_F(AudioWrapperTest, EachInstanceCallsTheHooksItWasHanded)
{
  {
    TestWrapper without; // none handed over: nothing to call
  }
  zan::CPluginInstanceHooks hooks;
  hooks.onCreate = [] {
    ++gCreated;
    return ZAN_ERROR_NEW(zan::gEmptyString, "Hook refused.");
  };
  hooks.onDestroy = [] { ++gDestroyed; };
  zan::setPluginInstanceHooks(hooks);
  {
    TestWrapper first;
    TestWrapper second;
    EXPECT_EQ(gCreated, 2);
    EXPECT_EQ(gDestroyed, 0);
    // A report of the create hook is printed and freed.
    EXPECT_EQ(std::count(console.lines.begin(), console.lines.end(), "Hook refused."), 2);
  }
  EXPECT_EQ(gDestroyed, 2);
  zan::setPluginInstanceHooks(zan::CPluginInstanceHooks());
}

TEST_F(AudioWrapperTest, AnOutputStageOfAnotherTypeIsRefused)
{
  zan::CObject* audio = zan::CObject::getSharedObject()->findChild(zan::CString("audio"));
  auto replaceOutput = [&](const char* type) {
    zan::CObject::destroyObject(audio->findChild(zan::CString("modOutput")));
    zan::CObject* made = nullptr;
    ASSERT_EQ(firstLine(audio->addChild(made, zan::CString(type), zan::CString("modOutput"), false)), "");
    ASSERT_EQ(firstLine(made->init()), "");
    ASSERT_EQ(firstLine(made->initAttrs()), "");
    ASSERT_EQ(firstLine(made->initChilds()), "");
  };
  replaceOutput("audio:modNode");
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    // Both graphs are made by then: the retry and the destructor let go of them.
    TestWrapper wrapper;
    for (int attempt = 0; attempt < 2; ++attempt)
      EXPECT_EQ(initOf(wrapper),
                "Output process object 'shared::audio.modOutput' is not of required 'CModOutput' type.");
    EXPECT_NE(wrapper.modMain, nullptr);
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
  replaceOutput("audio:modOutput");
  TestWrapper wrapper;
  EXPECT_EQ(initOf(wrapper), "");
}

TEST_F(AudioWrapperTest, TailSecondsAndSamples)
{
  struct Case
  {
    const char* tail;
    double seconds;
    double rate;
    uint32_t samples;
  };
  for (const Case& c : {Case{"2.5", 2.5, 48000.0, 120000}, Case{"abc", 0.4, 44100.0, 17640}, Case{"", 0.0, 48000.0, 0},
                        Case{"-1", -1.0, 48000.0, 0}, Case{"1e30", 1e30, 48000.0, UINT32_MAX},
                        Case{"0.5", 0.5, 1001.0, 501}}) {
    SCOPED_TRACE(c.tail);
    setProject("plugin-tail", c.tail);
    TestWrapper wrapper;
    ASSERT_EQ(initOf(wrapper), "");
    EXPECT_EQ(wrapper.tailSeconds, c.seconds);
    wrapper.setSampleRate(c.rate);
    EXPECT_EQ(wrapper.tailSamples(), c.samples);
  }
}

// Offline work raises the level below 72 kHz and lowers it from 144 kHz, in
// 0 to 3; forcing makes it negative. Real time uses the project's mode.
TEST_F(AudioWrapperTest, OversamplingModeFollowsRateLevelAndForcing)
{
  struct Case
  {
    const char* level;
    const char* force;
    double rate;
    int32_t mode;
  };
  const Case cases[] = {
      {"1", "0", 44100.0, 2},  {"1", "0", 96000.0, 1},  {"1", "0", 192000.0, 0}, {"3", "0", 44100.0, 3},
      {"0", "0", 192000.0, 0}, {"1", "1", 44100.0, -2}, {"x", "0", 72000.0, 1},  {"1", "0", 144000.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " " + c.force + " " + std::to_string(c.rate));
    setStored(zan::gAppDataGroup, "oversampling-level", c.level);
    setStored(zan::gAppDataLocal, "force-auto-oversampling", c.force);
    TestWrapper wrapper;
    ASSERT_EQ(initOf(wrapper), "");
    wrapper.setSampleRate(c.rate);
    wrapper.setOffline(true);
    EXPECT_EQ(wrapper.oversamplingMode, c.mode);
    EXPECT_EQ(groupValues(wrapper.hostOversamplingModeParam), std::vector<double>{double(c.mode)});
    wrapper.setOffline(false);
    EXPECT_EQ(wrapper.oversamplingMode, 0);
  }
}

// Host indexes by parameter, group and element; gestures and program changes
// reach the host only once the wrapper is connected.
TEST_F(AudioWrapperTest, GesturesAndProgramChangesReachTheHostOnceConnected)
{
  TestWrapper wrapper;
  ASSERT_EQ(initOf(wrapper), "");
  zan::CAudioParam* mode = wrapper.hostOversamplingModeParam;
  zan::CAudioParam* size = wrapper.mainWindowSizeParam;
  zan::CUpdate other{&console, 0};
  zan::CUpdate own{&wrapper, 0};
  wrapper.beginParamEdit(mode, 0, 0);
  wrapper.paramRegistry->notify(&other);
  EXPECT_TRUE(wrapper.calls.empty());

  wrapper.finishInit();
  wrapper.beginParamEdit(mode, 0, 0);
  wrapper.endParamEdit(size, 0, 1);
  wrapper.beginParamEdit(size, 0, 0); // element 0 has no host parameter
  wrapper.beginParamEdit(size, 1, 1); // nor group 1
  wrapper.paramRegistry->notify(&own);
  wrapper.paramRegistry->notify(&other);
  EXPECT_EQ(wrapper.calls, (std::vector<std::string>{"begin 0", "end 1", "program"}));
}

TEST(UIScale, ReadsTheLocalStoreAndRefusesWhatCannotScale)
{
  const std::pair<const char*, double> cases[] = {
      {"1.5", 1.5}, {"1,5", 1.5}, {"2", 2.0},   {"0", 1.0},    {"-2", 1.0},
      {"1e999", 1.0}, {"abc", 1.0}, {"", 1.0}, {"nan", 1.0}, {"0.75", 0.75},
  };
  for (const auto& [text, scale] : cases) {
    SCOPED_TRACE(text);
    zan::gAppDataLocal->setString(zan::CString("ui-scale"), zan::CString(text), nullptr);
    EXPECT_EQ(zan::getUIScale(), scale);
  }
  // The global store has no say.
  zan::gAppDataGlobal->setString(zan::CString("ui-scale"), zan::CString("3"), nullptr);
  zan::gAppDataLocal->setString(zan::CString("ui-scale"), zan::CString("1.0"), nullptr);
  EXPECT_EQ(zan::getUIScale(), 1.0);
  zan::gAppDataGlobal->setString(zan::CString("ui-scale"), zan::CString(), nullptr);
}

TEST_F(AudioWrapperTest, WindowSizeFromTheParameterScaleAndMinimum)
{
  {
    TestWrapper wrapper;
    ASSERT_EQ(initOf(wrapper), "");
    EXPECT_EQ(wrapper.uiScale, 1.0);
    EXPECT_EQ(wrapper.windowWidth, 858);
    EXPECT_EQ(wrapper.windowHeight, 168);
    int32_t w = 0, h = 0;
    EXPECT_FALSE(wrapper.getMinWindowSize(w, h));
  }
  setStored(zan::gAppDataLocal, "ui-scale", "2");
  setProject("min-window-width", "600");
  setProject("min-window-height", "200");
  TestWrapper wrapper;
  ASSERT_EQ(initOf(wrapper), "");
  EXPECT_EQ(wrapper.windowWidth, 1716);
  EXPECT_EQ(wrapper.windowHeight, 400);
  setGroup(wrapper.mainWindowSizeParam, {400, 300});
  wrapper.initWindowSize();
  EXPECT_EQ(wrapper.windowWidth, 1200);
  EXPECT_EQ(wrapper.windowHeight, 600);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(wrapper.getMinWindowSize(w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1200, 400));

  // One minimum alone is not in use.
  setProject("min-window-height", "0");
  EXPECT_FALSE(wrapper.getMinWindowSize(w, h));

  // Scaled sizes stay inside the i32 range.
  setStored(zan::gAppDataLocal, "ui-scale", "1e9");
  wrapper.initWindowSize();
  EXPECT_EQ(wrapper.windowWidth, INT32_MAX);
  EXPECT_EQ(wrapper.windowHeight, INT32_MAX);
}

// With resizing, the host's size goes to the parameter unscaled and comes
// back through the listener; without it nothing is written.
TEST_F(AudioWrapperTest, HostSizesReachTheParameterOnlyWithResizing)
{
  setStored(zan::gAppDataLocal, "ui-scale", "2");
  {
    TestWrapper wrapper;
    ASSERT_EQ(initOf(wrapper), "");
    wrapper.setWindowSizeParam(1000, 400);
    EXPECT_EQ(groupValues(wrapper.mainWindowSizeParam), (std::vector<double>{858, 168}));
    EXPECT_FALSE(wrapper.updateWindowSize());
  }
  setProject("use-window-resizing", "true");
  TestWrapper wrapper;
  ASSERT_EQ(initOf(wrapper), "");
  ASSERT_NE(wrapper.winSizeListener, nullptr);
  wrapper.setWindowSizeParam(1000, 400);
  EXPECT_EQ(groupValues(wrapper.mainWindowSizeParam), (std::vector<double>{500, 200}));
  EXPECT_EQ(wrapper.windowWidth, 1000);
  EXPECT_EQ(wrapper.windowHeight, 400);
  EXPECT_EQ(wrapper.resizes(), 0); // not connected: the host is not asked

  wrapper.finishInit();
  // Odd pixels round half away from zero: 1001 / 2 = 500.5 -> 501.
  wrapper.setWindowSizeParam(1001, 401);
  EXPECT_EQ(groupValues(wrapper.mainWindowSizeParam), (std::vector<double>{501, 201}));
  EXPECT_EQ(wrapper.windowWidth, 1002);
  EXPECT_EQ(wrapper.windowHeight, 402);
  EXPECT_EQ(wrapper.resizes(), 1);
  // The height is host parameter 1 of the fixture: the host hears of it.
  EXPECT_EQ(wrapper.calls.back().rfind("edit 1 ", 0), 0u) << wrapper.calls.back();
  // The same size again asks nothing more.
  EXPECT_TRUE(wrapper.updateWindowSize());
  EXPECT_EQ(wrapper.resizes(), 1);
}

} // namespace
