// The built bundle as a host sees it: the factory and class records from
// "project", then the information and conventions of an instance, which
// need the product's instance template.

#include "Sources/Core/Runtime/System.h"
#include "tools/vst3host/Check.h"
#include "tools/vst3host/ComponentHandler.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Info.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/EditController.h"
#include "vst3/UnitInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;

class ProductBundle : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host = owned(new zan::CHostApplication);
    zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, host->unknownCast());
    ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  }
  void TearDown() override { module.unload(); }

  IPtr<zan::CHostApplication> host;
  zan::CVst3Module module;
};

TEST_F(ProductBundle, FactoryAndClassDescribeTheProduct)
{
  PFactoryInfo info{};
  ASSERT_EQ(module.factory()->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Zandmer");
  EXPECT_STREQ(info.url, "https://zandmer.example");
  EXPECT_STREQ(info.email, "support@zandmer.example");
  EXPECT_EQ(info.flags, 16);
  ASSERT_EQ(module.factory()->countClasses(), 1);
  ASSERT_NE(module.factory2(), nullptr);
  PClassInfo2 c{};
  ASSERT_EQ(module.factory2()->getClassInfo2(0, &c), kResultOk);
  uint8_t cid[16];
  ASSERT_TRUE(zan::CSystem::parseUUID(zan::CString("ED2270CE-DA85-460E-BDD8-74EDC103D517"), cid));
  EXPECT_EQ(std::memcmp(c.cid, cid, 16), 0);
  EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(c.category, "Audio Module Class");
  EXPECT_STREQ(c.name, "Brindlehall Plus");
  EXPECT_STREQ(c.subCategories, "Fx|Reverb");
  EXPECT_STREQ(c.vendor, "");
  EXPECT_STREQ(c.version, "1.7.0");
  EXPECT_STREQ(c.sdkVersion, "VST 3.6.5");
  EXPECT_EQ(c.classFlags, 0u);
}

// An instance is built from the product's "plugin" template.
TEST_F(ProductBundle, InstanceInformationAndHostConventions)
{
  std::string text;
  zan::CError* e = zan::printInfo(module.factory(), host->unknownCast(), text);
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e) << text;
  for (const char* line : {"\"Audio In\"", "\"Audio Out\"", "\"MIDI In\""})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  std::string findings;
  EXPECT_EQ(zan::checkConventions(module.factory(), host->unknownCast(), findings), 0) << findings;
  for (const char* line : {"ok class 0 parameter Time text round trip\n", "ok class 0 parameter DryMute text round trip\n",
                           "ok class 0 program list 0 program names\n", "ok class 0 root unit\n",
                           "ok class 0 program switch by value (Program)\n"})
    EXPECT_NE(findings.find(line), std::string::npos) << line << findings;
}

// The host sees the thirteen host parameters in list order, then the
// program list of the factory bank.
TEST_F(ProductBundle, HostParametersAndPrograms)
{
  PClassInfo c{};
  ASSERT_EQ(module.factory()->getClassInfo(0, &c), kResultOk);
  zan::CVst3Instance instance;
  zan::CError* e = instance.create(module.factory(), c.cid, host->unknownCast());
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  Vst::IEditController* controller = instance.controller();
  const char* const names[] = {"Bypass", "PreDly", "Space", "Time",    "Width",   "DampLo",  "DampHi",
                               "EQLo",   "EQMid",  "EQHi",  "RevGain", "DryGain", "DryMute"};
  ASSERT_EQ(controller->getParameterCount(), 14);
  for (int32 i = 0; i < 13; ++i) {
    SCOPED_TRACE(names[i]);
    Vst::ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, Vst::ParamID(i));
    EXPECT_EQ(zan::fieldText(info.title), names[i]);
    EXPECT_EQ(info.flags, i == 0 ? 0x10001 : 1);
    EXPECT_EQ(info.stepCount, i == 0 ? 1 : 0);
    EXPECT_EQ(info.unitId, 0);
  }
  Vst::ParameterInfo program{};
  ASSERT_EQ(controller->getParameterInfo(13, program), kResultOk);
  EXPECT_EQ(program.id, 999u);
  EXPECT_EQ(zan::fieldText(program.title), "Program");
  EXPECT_EQ(program.flags, 0x8008);
  EXPECT_EQ(program.stepCount, 17);
  EXPECT_EQ(program.defaultNormalizedValue, 0.0);
  ASSERT_NE(instance.unitInfo(), nullptr);
  Vst::ProgramListInfo list{};
  ASSERT_EQ(instance.unitInfo()->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, 999);
  EXPECT_EQ(list.programCount, 18);
  instance.destroy();
}

// A program switch as Ardour makes it when its user picks a program, in a
// host whose context offers no run loop, with no editor open: the program
// parameter set on the controller, the same value as a point in the next
// block, and every performEdit answered with setParamNormalized and a point.
// When the call returns, the host reads program k's values (those a fresh
// instance shows after loading the state saved right then) and has heard
// each value the switch changed, once, on its main thread. The block
// switches nothing again and tells nothing, and the state reloads to the
// byte.
TEST_F(ProductBundle, AProgramSwitchReachesTheHostBeforeTheSwitchReturns)
{
  using Call = zan::CRecordingComponentHandler::CCall;
  constexpr Vst::ParamID kProgram = 999;
  constexpr int32_t kParameters = 13;
  TUID cid{};
  ASSERT_EQ(zan::findFirstEffectClass(module.factory(), cid), nullptr);
  zan::CVst3Instance instance;
  zan::CError* e = instance.create(module.factory(), cid, host->unknownCast());
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  Vst::IEditController* controller = instance.controller();
  // A host that answers each edit with the value as it came, at once and
  // in the next block.
  IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
  handler->startEcho(controller, zan::CRecordingComponentHandler::EEchoTiming::kInsideEdit,
                     zan::CRecordingComponentHandler::EEchoPrecision::kDouble);
  ASSERT_EQ(controller->setComponentHandler(handler.get()), kResultOk);
  e = instance.startProcessing(Vst::ProcessSetup{Vst::kRealtime, Vst::kSample32, 512, 48000.0});
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  zan::CProcessBuffers buffers;
  buffers.configure(Vst::kSample32, 512, {2}, {2});
  const pthread_t mainThread = pthread_self();

  auto values = [](Vst::IEditController* c) {
    std::vector<double> v;
    for (int32_t i = 0; i < kParameters; ++i)
      v.push_back(c->getParamNormalized(Vst::ParamID(i)));
    return v;
  };
  auto save = [](zan::CVst3Instance& of) {
    IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
    EXPECT_EQ(of.component()->getState(stream.get()), kResultOk);
    return stream->bytes();
  };
  // The host's next block on its audio thread: the echoes, then the switch.
  auto block = [&](double program) {
    IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(32, 4));
    // A round of the host's main thread first, where it answers what it
    // left for later.
    handler->echoToController();
    const int32_t waiting = handler->pendingEchoes();
    EXPECT_EQ(handler->takeEchoChanges(*changes.get()), waiting) << "room for every echo";
    EXPECT_TRUE(changes->addPoint(kProgram, 0, program));
    std::thread audio([&] { EXPECT_EQ(instance.processor()->process(buffers.data(256, changes.get())), kResultOk); });
    audio.join();
  };

  std::vector<double> before = values(controller);
  // Every program, starting from the start-up program 0.
  for (int32_t n = 1; n <= 18; ++n) {
    const int32_t k = n % 18;
    SCOPED_TRACE("program " + std::to_string(k));
    handler->clear();
    ASSERT_EQ(controller->setParamNormalized(kProgram, k / 17.0), kResultOk);
    const std::vector<Call> heard = handler->calls();
    const std::vector<double> now = values(controller);
    const std::vector<uint8_t> saved = save(instance);

    zan::CVst3Instance fresh;
    e = fresh.create(module.factory(), cid, host->unknownCast());
    ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
    IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream(saved));
    ASSERT_EQ(fresh.component()->setState(stream.get()), kResultOk);
    const std::vector<double> program = values(fresh.controller());
    EXPECT_EQ(save(fresh), saved);
    // Each switch moves something, so a stale host would show here.
    EXPECT_NE(program, before);
    for (int32_t i = 0; i < kParameters; ++i)
      EXPECT_NEAR(now[size_t(i)], program[size_t(i)], 1e-12) << "parameter " << i;

    std::map<int64_t, int> performs;
    for (const Call& c : heard) {
      EXPECT_TRUE(pthread_equal(c.thread, mainThread)) << "call of kind " << c.kind << " off the main thread";
      ASSERT_EQ(c.kind, Call::kPerformEdit);
      ASSERT_GE(c.id, 0);
      ASSERT_LT(c.id, kParameters);
      EXPECT_EQ(++performs[c.id], 1) << "parameter " << c.id << " heard twice";
      EXPECT_NEAR(c.value, program[size_t(c.id)], 1e-12) << "parameter " << c.id;
    }
    for (int32_t i = 0; i < kParameters; ++i)
      if (program[size_t(i)] != before[size_t(i)]) {
        EXPECT_EQ(performs.count(i), 1u) << "parameter " << i << " changed unheard";
      }

    block(k / 17.0);
    EXPECT_EQ(handler->calls(), heard);
    EXPECT_EQ(values(controller), now);
    EXPECT_EQ(save(instance), saved);
    before = now;
  }
  instance.stopProcessing();
  (void)controller->setComponentHandler(nullptr);
  instance.destroy();
}

} // namespace
