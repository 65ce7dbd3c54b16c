// The module's factory and the effect's initialisation, busses, sample
// sizes, tail and set-up, on the fixture product.

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Audio/VST/ModuleFactory.h"
#include "Sources/Core/Objects/Application.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/System.h"
#include "tests/audio/WrapperTestUtil.h"
#include "vst3/helpers/IPtr.h"
#include "vst3/helpers/PluginFactory.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using zantest::firstLine;

// Fixture for the module factory: each factory() call hands out a reference the test must release,
// since the reference-count check below shows every call adds one.
class ModuleFactoryTest : public zantest::WrapperWorld
{
protected:
  // The factory the module hands out, released by the test.
  static IPluginFactory* factory() { return zan::getModuleFactory(); }
};

// Narrows a zero-terminated TChar string to std::string by casting each unit to char, so the
// result is exact only for ASCII text such as bus and unit names; a leading zero unit gives an
// empty string.
std::string utf16(const TChar* text)
{
  std::string out;
  for (; *text; ++text)
    out += char(*text);
  return out;
}

// Checks the factory record, the single class record against the parsed project id, that repeated
// calls share one factory, that the class creates the wrapper, and that the last release clears
// gPluginFactory so the next call builds a new factory.
TEST_F(ModuleFactoryTest, DescribesTheOneClassFromTheProject)
{
  IPluginFactory* first = factory();
  ASSERT_NE(first, nullptr);
  PFactoryInfo info{};
  ASSERT_EQ(first->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Zandmer");
  EXPECT_STREQ(info.url, "https://zandmer.example");
  EXPECT_STREQ(info.email, "support@zandmer.example");
  EXPECT_EQ(info.flags, 16);
  ASSERT_EQ(first->countClasses(), 1);

  void* face = nullptr;
  // queryInterface adds a reference to the factory, so it is released once getClassInfo2 has
  // filled the local record.
  ASSERT_EQ(first->queryInterface(IPluginFactory2::iid, &face), kResultOk);
  auto* factory2 = static_cast<IPluginFactory2*>(face);
  PClassInfo2 classInfo{};
  ASSERT_EQ(factory2->getClassInfo2(0, &classInfo), kResultOk);
  factory2->release();
  uint8_t cid[16];
  ASSERT_TRUE(zan::CSystem::parseUUID(zan::CString("ED2270CE-DA85-460E-BDD8-74EDC103D517"), cid));
  EXPECT_EQ(std::memcmp(classInfo.cid, cid, 16), 0);
  // Byte 0 must equal the first two hex digits of the text, which fixes the stored id to the byte
  // order as written.
  EXPECT_EQ(uint8_t(classInfo.cid[0]), 0xED);
  EXPECT_EQ(classInfo.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(classInfo.category, "Audio Module Class");
  EXPECT_STREQ(classInfo.name, "Fixture Reverb");
  EXPECT_EQ(classInfo.classFlags, 0u);
  EXPECT_STREQ(classInfo.subCategories, "Fx|Reverb");
  EXPECT_STREQ(classInfo.vendor, "");
  EXPECT_STREQ(classInfo.version, "1.7.0");
  EXPECT_STREQ(classInfo.sdkVersion, "VST 3.6.5");

  // A second call: the same factory, one more reference.
  const int32 references = static_cast<CPluginFactory*>(first)->getRefCount();
  IPluginFactory* again = factory();
  EXPECT_EQ(again, first);
  EXPECT_EQ(static_cast<CPluginFactory*>(first)->getRefCount(), references + 1);
  again->release();

  // The class makes the effect.
  void* processor = nullptr;
  ASSERT_EQ(first->createInstance(classInfo.cid, IAudioProcessor::iid, &processor), kResultOk);
  // dynamic_cast through IAudioProcessor proves the created object really is the wrapper; any
  // other type gives null and stops the test.
  auto* effect = dynamic_cast<zan::CAudioWrapperVST3*>(static_cast<IAudioProcessor*>(processor));
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(effect->isA(), "CAudioWrapperVST3");
  // With true, isTypeOf also matches base class names; with false, it matches only the exact
  // class. So each base name passes only in the deep form.
  for (const char* base : {"SingleComponentEffect", "EditController", "ComponentBase", "FObject"}) {
    EXPECT_TRUE(effect->isTypeOf(base, true)) << base;
    EXPECT_FALSE(effect->isTypeOf(base, false)) << base;
  }
  // The instance's own reference is dropped before the factory's last reference, so no created
  // object is still alive when the factory goes away.
  static_cast<IAudioProcessor*>(processor)->release();

  // Released for the last time, the factory is gone; the next call makes another.
  first->release();
  // After the last reference goes, the shared slot is empty rather than pointing at the freed
  // factory.
  EXPECT_EQ(gPluginFactory.load(), nullptr);
  IPluginFactory* next = factory();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(gPluginFactory.load(), next);
  next->release();
}

// Neither a malformed id nor a missing shared object or application may produce a factory or leave
// one in gPluginFactory.
TEST_F(ModuleFactoryTest, AnUnreadableClassIdOrNoProjectGivesNoFactory)
{
  // The last group is one digit short here, and the next value adds a non-hex character, so
  // parsing fails in two different ways.
  setProject("plugin-uuid", "ED2270CE-DA85-460E-BDD8-74EDC103D51");
  EXPECT_EQ(factory(), nullptr);
  EXPECT_EQ(gPluginFactory.load(), nullptr);
  setProject("plugin-uuid", "ED2270CE-DA85-460E-BDD8-74EDC103D51G");
  EXPECT_EQ(factory(), nullptr);
  EXPECT_EQ(gPluginFactory.load(), nullptr);

  // A failed shared-data load leaves the application without "project".
  zan::CObject* shared = zan::CObject::getSharedObject();
  // Each global is cleared to imitate a failed load and then restored at once, so later tests see
  // the normal state again.
  zan::CObject::setSharedObject(nullptr);
  EXPECT_EQ(factory(), nullptr);
  zan::CObject::setSharedObject(shared);
  zan::CApplication* application = zan::CApplication::get();
  zan::CApplication::set(nullptr);
  EXPECT_EQ(factory(), nullptr);
  zan::CApplication::set(application);
  EXPECT_EQ(gPluginFactory.load(), nullptr);
}

// fillClassInfo must accept an id parsed from lower-case text, cut an over-long name to fit, and
// copy a non-ASCII URL byte unchanged.
TEST_F(ModuleFactoryTest, RecordsTakeLowerCaseIdsAndCutLongTexts)
{
  const std::string longName(70, 'n');
  setProject("app-name", longName.c_str());
  setProject("app-vendor-url", "https://example.invalid/\xe9");
  uint8_t upper[16];
  uint8_t lower[16];
  ASSERT_TRUE(zan::CSystem::parseUUID(zan::CString("ED2270CE-DA85-460E-BDD8-74EDC103D517"), upper));
  ASSERT_TRUE(zan::CSystem::parseUUID(zan::CString("ed2270ce-da85-460e-bdd8-74edc103d517"), lower));
  EXPECT_EQ(std::memcmp(upper, lower, 16), 0);
  PClassInfo2 info{};
  // Filling the record with 0x55 exposes every byte that fillClassInfo leaves unwritten. The zero
  // tail checked below shows it clears the whole rest of the name, not just one terminator: 70
  // characters become 63 plus zeros.
  std::memset(&info, 0x55, sizeof info);
  zan::fillClassInfo(project(), reinterpret_cast<const char8*>(lower), info);
  EXPECT_EQ(std::memcmp(info.cid, upper, 16), 0);
  EXPECT_EQ(std::string(info.name), longName.substr(0, 63));
  for (size_t i = 63; i < sizeof info.name; ++i)
    EXPECT_EQ(info.name[i], 0);
  PFactoryInfo factoryInfo{};
  zan::fillFactoryInfo(project(), factoryInfo);
  EXPECT_STREQ(factoryInfo.url, "https://example.invalid/\xe9");
}

// Concurrent first calls make one factory; a call racing the last release
// never hands out the dying factory (ASan would see its use after free).
TEST_F(ModuleFactoryTest, CallsFromManyThreadsShareOneLiveFactory)
{
  // Four threads meet at the ready counter so their first factory() calls race; all must get the
  // same pointer, and after four releases the slot is empty, so every round starts without a
  // factory.
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> ready{0};
    std::vector<IPluginFactory*> got(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < int(got.size()))
          std::this_thread::yield();
        got[t] = factory();
      });
    for (std::thread& thread : threads)
      thread.join();
    for (IPluginFactory* f : got)
      EXPECT_EQ(f, got[0]);
    for (IPluginFactory* f : got)
      f->release();
    ASSERT_EQ(gPluginFactory.load(), nullptr);
  }
  // A second thread drops the only held reference while the main thread asks again. Whichever
  // wins, the result must be a live factory stored in the slot, and releasing it must empty the
  // slot.
  for (int round = 0; round < 200; ++round) {
    IPluginFactory* held = factory();
    ASSERT_NE(held, nullptr);
    std::atomic<bool> go{false};
    std::thread releaser([&] {
      while (!go.load())
        std::this_thread::yield();
      held->release();
    });
    go.store(true);
    IPluginFactory* fresh = factory();
    releaser.join();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->countClasses(), 1);
    EXPECT_EQ(gPluginFactory.load(), fresh);
    fresh->release();
    ASSERT_EQ(gPluginFactory.load(), nullptr);
  }
}

// Builds the wrapper straight through createInstance, without the factory, and releases it in
// TearDown before the base teardown runs.
class EffectTest : public zantest::WrapperWorld
{
protected:
  void SetUp() override
  {
    effect = static_cast<zan::CAudioWrapperVST3*>(
        static_cast<IAudioProcessor*>(zan::CAudioWrapperVST3::createInstance(nullptr)));
    ASSERT_NE(effect, nullptr);
  }
  void TearDown() override
  {
    if (effect)
      effect->release();
    WrapperWorld::TearDown();
  }

  // Busses as "direction media name channels type flags" lines.
  std::vector<std::string> busses()
  {
    // Lists audio then event busses, inputs before outputs. The arrangement stays 0 for event
    // busses because it is requested only for audio. "in audio Audio In 2 0 1 3" reads as two
    // channels, main type, default-active flag, stereo arrangement bits.
    std::vector<std::string> out;
    for (MediaType media : {kAudio, kEvent})
      for (BusDirection direction : {kInput, kOutput})
        for (int32 i = 0; i < effect->getBusCount(media, direction); ++i) {
          BusInfo bus{};
          EXPECT_EQ(effect->getBusInfo(media, direction, i, bus), kResultOk);
          SpeakerArrangement arrangement = 0;
          if (media == kAudio) {
            EXPECT_EQ(effect->getBusArrangement(direction, i, arrangement), kResultOk);
          }
          out.push_back(std::string(direction == kInput ? "in " : "out ") + (media == kAudio ? "audio " : "event ") +
                        utf16(bus.name) + " " + std::to_string(bus.channelCount) + " " +
                        std::to_string(bus.busType) + " " + std::to_string(bus.flags) + " " +
                        std::to_string(arrangement));
        }
    return out;
  }

  // rfind from position 0 returns 0 only when the line starts with the prefix, so this counts the
  // init-time reports.
  int countInitLines() const
  {
    int n = 0;
    for (const std::string& line : console.lines)
      n += line.rfind("CAudioWrapper init time: ", 0) == 0;
    return n;
  }

  zan::CAudioWrapperVST3* effect = nullptr;
};

TEST_F(EffectTest, InitializeDeclaresBussesOnceAndBuildsTheInstanceOnce)
{
  const std::vector<std::string> expected = {"in audio Audio In 2 0 1 3", "out audio Audio Out 2 0 1 3",
                                             "in event MIDI In 1 0 1 0"};
  ASSERT_EQ(effect->initialize(nullptr), kResultOk);
  EXPECT_TRUE(effect->isInitDone());
  EXPECT_EQ(busses(), expected);
  EXPECT_EQ(countInitLines(), 1);
  EXPECT_TRUE(effect->connected);
  EXPECT_EQ(effect->getRootUnit().id, 0);
  EXPECT_EQ(effect->getRootUnit().parentUnitId, -1);
  EXPECT_EQ(utf16(effect->getRootUnit().name), "Root");
  EXPECT_EQ(effect->getRootUnit().programListId, 999);

  // A second initialize is the base's refusal and declares nothing more.
  EXPECT_EQ(effect->initialize(nullptr), kResultFalse);
  EXPECT_EQ(busses(), expected);

  // After terminate the busses come again, the instance stays.
  zan::CObject* root = effect->rootObject;
  // terminate removes the busses and a new initialize declares them again, while rootObject and
  // the single init line show the instance is built only once across initializations.
  ASSERT_EQ(effect->terminate(), kResultOk);
  EXPECT_TRUE(busses().empty());
  ASSERT_EQ(effect->initialize(nullptr), kResultOk);
  EXPECT_EQ(busses(), expected);
  EXPECT_EQ(effect->rootObject, root);
  EXPECT_EQ(countInitLines(), 1);
}

TEST_F(EffectTest, AFailedInitDeclaresNothingPrintsTheReportAndCanBeRetried)
{
  // An invalid group count makes initialize fail with nothing declared and the report printed;
  // after a valid value, the same object initializes normally.
  setProject("plugin-group-count", "9");
  EXPECT_EQ(effect->initialize(nullptr), kResultFalse);
  EXPECT_FALSE(effect->isInitDone());
  EXPECT_TRUE(busses().empty());
  bool printed = false;
  for (const std::string& line : console.lines)
    printed |= line.find("Invalid 'plugin-group-count' attribute value.") != std::string::npos;
  EXPECT_TRUE(printed);

  setProject("plugin-group-count", "1");
  ASSERT_EQ(effect->initialize(nullptr), kResultOk);
  EXPECT_TRUE(effect->isInitDone());
  EXPECT_EQ(busses().size(), 3u);
}

TEST_F(EffectTest, SampleSizesTailAndSetup)
{
  // Only 0 and 1, the SDK's 32-bit and 64-bit sample sizes, are accepted; the values on either
  // side are refused.
  for (int32 size : {-1, 0, 1, 2}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(effect->canProcessSampleSize(size), size == 0 || size == 1 ? kResultTrue : kResultFalse);
  }
  ASSERT_EQ(effect->initialize(nullptr), kResultOk);
  EXPECT_EQ(effect->getTailSamples(), 110250u); // 2.5 s at the default 44100 Hz
  ProcessSetup setup{kOffline, kSample64, 4096, 48000.0};
  ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
  // 2.5 s at 48000 Hz is 120000 samples, so the tail follows the rate given in setupProcessing.
  EXPECT_EQ(effect->getTailSamples(), 120000u);
  EXPECT_EQ(effect->getSampleRate(), 48000.0);
  EXPECT_TRUE(effect->offline);
  EXPECT_EQ(effect->oversamplingMode, 2); // level 1, below 72 kHz
  EXPECT_EQ(effect->getLatencySamples(), 0u);
  EXPECT_TRUE(effect->latencyAcknowledged);
  EXPECT_EQ(effect->setProcessing(1), kResultOk);
  EXPECT_EQ(effect->setProcessing(0), kResultOk);
}

// Creation must add pool blocks. The reference from queryInterface keeps the effect alive past the
// first release, and only the second release returns the count to its starting value.
TEST(EffectMemory, TheEffectIsOnePoolBlockReturnedByTheLastRelease)
{
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  FUnknown* made = zan::CAudioWrapperVST3::createInstance(nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_GT(zan::CMemPool::countLiveBlocks(), before);
  void* component = nullptr;
  ASSERT_EQ(made->queryInterface(IComponent::iid, &component), kResultOk);
  made->release();
  static_cast<IComponent*>(component)->release();
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
}

} // namespace
