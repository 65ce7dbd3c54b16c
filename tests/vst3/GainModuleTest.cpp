// The gain test module through the test host: loaded, driven and unloaded
// as a host does it, its faces called as a C host calls them, and the
// host's answers to modules that fail at each step.

#include "tests/core/TempFolder.h"
#include "tests/core/ProgramRun.h"
#include "tests/platform/ProcessMaps.h"
#include "tests/vst3/dummy/GainWatch.h"
#include "tools/vst3host/ComponentHandler.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Info.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/PlugFrame.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "vst3/PlugView.h"
#include "vst3/helpers/Fuid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using zan::CVst3Instance;
using zan::CVst3Module;

const std::string kBundles = ZAN_TEST_BUNDLES;
const std::string kGain = kBundles + "/Zan Gain.vst3";
const TUID kGainClass = ZAN_VST3_IID(0x5A414E47, 0x41494E00, 0x8000AB12, 0x0000C0DE);

using zantest::isMapped;
using zantest::ProgramRun;

// A host with the gain module loaded and watched.
struct GainHost
{
  GainHost()
  {
    if (zan::CError* e = module.load(kGain, host->unknownCast()))
      ADD_FAILURE() << zan::takeFirstLine(e);
    if (auto attach = reinterpret_cast<ZanGainWatchFunction>(dlsym(module.libraryHandle(), "zanGainWatch")))
      attach(&watch);
    else
      ADD_FAILURE() << "no watch";
  }
  // Every test's references balance: when the module exits, none of its
  // objects is left, the factory included.
  ~GainHost()
  {
    if (!module.isLoaded())
      return;
    module.unload();
    EXPECT_EQ(watch.moduleExits, 1);
    EXPECT_EQ(watch.liveAtExit, 0);
    EXPECT_EQ(watch.factoryAtExit, 0);
  }

  void create(CVst3Instance& instance, IComponentHandler* handler = nullptr)
  {
    if (zan::CError* e = instance.create(module.factory(), kGainClass, host->unknownCast(), handler))
      ADD_FAILURE() << zan::takeFirstLine(e);
  }

  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  ZanGainWatch watch;
  CVst3Module module;
};

TEST(Vst3GainModule, LoadsAsAHostDoesAndLeavesNothingBehind)
{
  ZanGainWatch watch;
  std::string library;
  {
    GainHost gain;
    ASSERT_TRUE(gain.module.isLoaded());
    library = gain.module.libraryPath();
    EXPECT_EQ(library, kGain + "/Contents/x86_64-linux/Zan Gain.so");
    EXPECT_TRUE(isMapped(library));
    EXPECT_EQ(gain.watch.moduleEntries, 1);
    ASSERT_TRUE(gain.module.factory3());
    // The factory keeps the host context it was given.
    EXPECT_EQ(gain.host->getRefCount(), 2);

    zan::CClassRecord record;
    ASSERT_EQ(zan::readClassRecord(gain.module.factory(), 0, record), nullptr);
    EXPECT_EQ(record.form, 3);
    EXPECT_TRUE(iidEqual(record.cid, kGainClass));
    EXPECT_EQ(record.name, "Zan Gain");
    EXPECT_EQ(record.category, kVstAudioEffectClass);
    EXPECT_EQ(record.subCategories, "Fx|Tools");
    EXPECT_EQ(record.sdkVersion, "VST 3.6.5");
    EXPECT_EQ(record.cardinality, PClassInfo::kManyInstances);

    {
      CVst3Instance instance;
      gain.create(instance);
      ASSERT_TRUE(instance.isCreated());
      EXPECT_EQ(gain.watch.initializeCalls, 1);
      EXPECT_EQ(gain.watch.liveObjects, 1);
      EXPECT_TRUE(instance.controller2() && instance.unitInfo() && instance.connectionPoint());
    }
    EXPECT_EQ(gain.watch.terminateCalls, 1);
    EXPECT_EQ(gain.watch.liveObjects, 0);
    gain.module.unload();
    EXPECT_FALSE(isMapped(library));
    EXPECT_EQ(gain.host->getRefCount(), 1);
    watch = gain.watch;
  }
  // ModuleExit ran once, after every object and the factory were gone.
  EXPECT_EQ(watch.moduleExits, 1);
  EXPECT_EQ(watch.liveAtExit, 0);
  EXPECT_EQ(watch.factoryAtExit, 0);
}

TEST(Vst3GainModule, EveryFaceReachesEveryOtherAsOneObject)
{
  GainHost gain;
  CVst3Instance instance;
  gain.create(instance);
  ASSERT_TRUE(instance.isCreated());
  FUnknown* component = instance.component();
  component->addRef();
  const uint32 references = component->release();

  const char* const iids[] = {FUnknown::iid,        IPluginBase::iid,       IComponent::iid,
                              IAudioProcessor::iid, IEditController::iid,   IEditController2::iid,
                              IConnectionPoint::iid, IUnitInfo::iid};
  std::vector<void*> faces;
  for (const char* iid : iids) {
    void* face = nullptr;
    ASSERT_EQ(component->queryInterface(iid, &face), kResultOk);
    faces.push_back(face);
  }
  const TUID unknown = ZAN_VST3_IID(0x0BADF00D, 1, 2, 3);
  for (size_t from = 0; from < faces.size(); ++from) {
    auto* asked = static_cast<FUnknown*>(faces[from]);
    for (size_t to = 0; to < faces.size(); ++to) {
      void* face = nullptr;
      ASSERT_EQ(asked->queryInterface(iids[to], &face), kResultOk) << from << " -> " << to;
      EXPECT_EQ(face, faces[to]) << from << " -> " << to;
      static_cast<FUnknown*>(face)->release();
    }
    void* none = &none;
    EXPECT_EQ(asked->queryInterface(unknown, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
  }
  for (void* face : faces)
    static_cast<FUnknown*>(face)->release();
  component->addRef();
  EXPECT_EQ(component->release(), references);
}

// One block through the effect with gain points at 0, 17 and 255: the
// output changes its gain exactly at those samples.
template <typename Sample>
void processGainPoints(GainHost& gain, int32 sampleSize)
{
  CVst3Instance instance;
  gain.create(instance);
  ASSERT_TRUE(instance.isCreated());
  ASSERT_EQ(instance.startProcessing({kRealtime, sampleSize, 512, 48000.0}), nullptr);
  zan::CProcessBuffers buffers;
  buffers.configure(sampleSize, 512, {2}, {2});
  Sample* in[2];
  Sample* out[2];
  for (int32 c = 0; c < 2; ++c) {
    if constexpr (sizeof(Sample) == 4) {
      in[c] = buffers.input32(0, c);
      out[c] = buffers.output32(0, c);
    } else {
      in[c] = buffers.input64(0, c);
      out[c] = buffers.output64(0, c);
    }
    ASSERT_TRUE(in[c] && out[c]);
  }
  const int32 length = 300;
  for (int32 s = 0; s < length; ++s) {
    in[0][s] = Sample(1.0);
    in[1][s] = Sample(-0.5 - s / 1024.0);
  }
  IPtr<zan::CHostParameterChanges> changes = owned(new zan::CHostParameterChanges(8, 64));
  ASSERT_TRUE(changes->addPoint(0, 17, 0.75));
  ASSERT_TRUE(changes->addPoint(0, 0, 0.25));
  ASSERT_TRUE(changes->addPoint(0, 255, 1.0));
  ASSERT_EQ(instance.processor()->process(buffers.data(length, changes.get())), kResultOk);
  for (int32 c = 0; c < 2; ++c) {
    for (int32 s = 0; s < length; ++s) {
      const double gainAt = s < 17 ? 0.5 : s < 255 ? 1.5 : 2.0;
      ASSERT_EQ(out[c][s], Sample(in[c][s] * gainAt)) << "channel " << c << " sample " << s;
    }
  }
  // The last point stays: the next block, without points, keeps gain 2.
  EXPECT_EQ(instance.controller()->getParamNormalized(0), 1.0);
  changes->clear();
  ASSERT_EQ(instance.processor()->process(buffers.data(4, changes.get())), kResultOk);
  EXPECT_EQ(out[0][0], Sample(2.0));
  instance.stopProcessing();
}

TEST(Vst3GainModule, GainPointsLandOnTheirSamplesIn32And64Bits)
{
  GainHost gain;
  {
    SCOPED_TRACE("32-bit");
    processGainPoints<float>(gain, kSample32);
  }
  {
    SCOPED_TRACE("64-bit");
    processGainPoints<double>(gain, kSample64);
  }
  EXPECT_EQ(gain.watch.liveObjects, 0);
}

TEST(Vst3GainModule, StateGoesThroughTheHostsStream)
{
  GainHost gain;
  CVst3Instance instance;
  gain.create(instance);
  ASSERT_TRUE(instance.isCreated());
  IEditController* controller = instance.controller();
  controller->setParamNormalized(0, 0.125);
  controller->setParamNormalized(1, 1.0);
  IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
  ASSERT_EQ(instance.component()->getState(stream.get()), kResultOk);
  EXPECT_EQ(stream->bytes().size(), 16u);

  controller->setParamNormalized(0, 0.9);
  controller->setParamNormalized(1, 0.0);
  stream->rewind();
  ASSERT_EQ(instance.component()->setState(stream.get()), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(0), 0.125);
  EXPECT_EQ(controller->getParamNormalized(1), 1.0);

  // A stream that ends early or refuses writes is a failure, and the values stay.
  IPtr<zan::CMemoryStream> shortStream = owned(new zan::CMemoryStream(stream->bytes()));
  shortStream->setEndAfter(8);
  controller->setParamNormalized(0, 0.5);
  EXPECT_EQ(instance.component()->setState(shortStream.get()), kResultFalse);
  EXPECT_EQ(controller->getParamNormalized(0), 0.5);
  IPtr<zan::CMemoryStream> refusing = owned(new zan::CMemoryStream);
  refusing->setRefuseWrites(true);
  EXPECT_EQ(instance.component()->getState(refusing.get()), kResultFalse);
}

TEST(Vst3GainModule, ViewRunsOnTheFramesRunLoop)
{
  GainHost gain;
  CVst3Instance instance;
  gain.create(instance);
  ASSERT_TRUE(instance.isCreated());
  EXPECT_EQ(instance.controller()->createView("Editor"), nullptr);
  IPtr<IPlugView> view = owned(instance.controller()->createView(kEditorViewType));
  ASSERT_TRUE(view);
  EXPECT_EQ(gain.watch.liveObjects, 2);
  zan::CVirtualClock clock;
  zan::CMainLoop loop(&clock);
  IPtr<zan::CHostPlugFrame> frame = owned(new zan::CHostPlugFrame(loop));
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
  ASSERT_EQ(view->setFrame(frame.get()), kResultOk);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x2A00001)), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(frame->timerCount(), 1);
  // The first tick asks the frame for 400 x 300, which the view then has.
  frame->runFor(15 * 1000000);
  ASSERT_EQ(frame->resizeRequests().size(), 1u);
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.right - size.left, 400);
  EXPECT_EQ(size.bottom - size.top, 300);
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(frame->timerCount(), 0);
  EXPECT_EQ(view->setFrame(nullptr), kResultOk);
  view.reset();
  EXPECT_EQ(gain.watch.liveObjects, 1);
  EXPECT_EQ(frame->getRefCount(), 1);
}

TEST(Vst3GainModule, InfoNamesFactoryClassBussesParametersAndUnits)
{
  GainHost gain;
  std::string text;
  ASSERT_EQ(zan::printInfo(gain.module.factory(), gain.host->unknownCast(), text), nullptr);
  EXPECT_EQ(text, "factory\n"
                  "  vendor \"Zandmer Tests\"\n"
                  "  url \"https://zandmer.example/tests\"\n"
                  "  email \"tests@zandmer.example\"\n"
                  "  flags unicode\n"
                  "  classes: 1\n"
                  "class 0 (from IPluginFactory3)\n"
                  "  cid 5A414E4741494E008000AB120000C0DE\n"
                  "  name \"Zan Gain\"\n"
                  "  category \"Audio Module Class\"\n"
                  "  subcategories \"Fx|Tools\"\n"
                  "  vendor \"Zandmer Tests\"\n"
                  "  version \"1.0.0\"\n"
                  "  sdk version \"VST 3.6.5\"\n"
                  "  class flags 0x0\n"
                  "  cardinality 2147483647\n"
                  "  busses\n"
                  "    audio input 0: \"Stereo In\" main, 2 channels, flags default-active, arrangement 0x3\n"
                  "    audio output 0: \"Stereo Out\" main, 2 channels, flags default-active, arrangement 0x3\n"
                  "    event input 0: \"MIDI In\" main, 1 channels, flags default-active\n"
                  "  parameters: 2\n"
                  "    id 0: \"Gain\" short \"\" units \"x\", steps 0, default 0.5, unit 0, flags can-automate, "
                  "value \"0.5000\"\n"
                  "    id 1: \"Bypass\" short \"\" units \"\", steps 1, default 0, unit 0, flags can-automate bypass, "
                  "value \"0.0000\"\n"
                  "  units: 1\n"
                  "    id 0: \"Root\", parent -1, program list 1\n"
                  "  program lists: 1\n"
                  "    id 1: \"Presets\", 2 programs\n"
                  "      0: \"Unity\"\n"
                  "      1: \"Quiet\"\n");
  EXPECT_EQ(gain.watch.liveObjects, 0);
}

// The function tables of the faces as a C host declares them: the object
// pointer first, then the published parameters, in published order.
struct ComponentTable
{
  tresult (*queryInterface)(void*, const char*, void**);
  uint32 (*addRef)(void*);
  uint32 (*release)(void*);
  tresult (*initialize)(void*, void*);
  tresult (*terminate)(void*);
  tresult (*getControllerClassId)(void*, char*);
  tresult (*setIoMode)(void*, int32);
  int32 (*getBusCount)(void*, int32, int32);
  tresult (*getBusInfo)(void*, int32, int32, int32, BusInfo*);
  tresult (*getRoutingInfo)(void*, RoutingInfo*, RoutingInfo*);
  tresult (*activateBus)(void*, int32, int32, int32, uint8);
  tresult (*setActive)(void*, uint8);
  tresult (*setState)(void*, void*);
  tresult (*getState)(void*, void*);
};

struct ProcessorTable
{
  tresult (*queryInterface)(void*, const char*, void**);
  uint32 (*addRef)(void*);
  uint32 (*release)(void*);
  tresult (*setBusArrangements)(void*, uint64*, int32, uint64*, int32);
  tresult (*getBusArrangement)(void*, int32, int32, uint64*);
  tresult (*canProcessSampleSize)(void*, int32);
  uint32 (*getLatencySamples)(void*);
  tresult (*setupProcessing)(void*, ProcessSetup*);
  tresult (*setProcessing)(void*, uint8);
  tresult (*process)(void*, ProcessData*);
  uint32 (*getTailSamples)(void*);
};

struct ControllerTable
{
  tresult (*queryInterface)(void*, const char*, void**);
  uint32 (*addRef)(void*);
  uint32 (*release)(void*);
  tresult (*initialize)(void*, void*);
  tresult (*terminate)(void*);
  tresult (*setComponentState)(void*, void*);
  tresult (*setState)(void*, void*);
  tresult (*getState)(void*, void*);
  int32 (*getParameterCount)(void*);
  tresult (*getParameterInfo)(void*, int32, ParameterInfo*);
  tresult (*getParamStringByValue)(void*, uint32, double, char16_t*);
  tresult (*getParamValueByString)(void*, uint32, char16_t*, double*);
  double (*normalizedParamToPlain)(void*, uint32, double);
  double (*plainParamToNormalized)(void*, uint32, double);
  double (*getParamNormalized)(void*, uint32);
  tresult (*setParamNormalized)(void*, uint32, double);
  tresult (*setComponentHandler)(void*, void*);
  void* (*createView)(void*, const char*);
};

struct UnitInfoTable
{
  tresult (*queryInterface)(void*, const char*, void**);
  uint32 (*addRef)(void*);
  uint32 (*release)(void*);
  int32 (*getUnitCount)(void*);
  tresult (*getUnitInfo)(void*, int32, UnitInfo*);
  int32 (*getProgramListCount)(void*);
  tresult (*getProgramListInfo)(void*, int32, ProgramListInfo*);
  tresult (*getProgramName)(void*, int32, int32, char16_t*);
  tresult (*getProgramInfo)(void*, int32, int32, const char*, char16_t*);
  tresult (*hasProgramPitchNames)(void*, int32, int32);
  tresult (*getProgramPitchName)(void*, int32, int32, int16, char16_t*);
  int32 (*getSelectedUnit)(void*);
  tresult (*selectUnit)(void*, int32);
  tresult (*getUnitByBus)(void*, int32, int32, int32, int32, int32*);
  tresult (*setUnitProgramData)(void*, int32, int32, void*);
};

struct FactoryTable
{
  tresult (*queryInterface)(void*, const char*, void**);
  uint32 (*addRef)(void*);
  uint32 (*release)(void*);
  tresult (*getFactoryInfo)(void*, PFactoryInfo*);
  int32 (*countClasses)(void*);
  tresult (*getClassInfo)(void*, int32, PClassInfo*);
  tresult (*createInstance)(void*, const char*, const char*, void**);
  tresult (*getClassInfo2)(void*, int32, PClassInfo2*);
  tresult (*getClassInfoUnicode)(void*, int32, PClassInfoW*);
  tresult (*setHostContext)(void*, void*);
};

struct ViewTable
{
  tresult (*queryInterface)(void*, const char*, void**);
  uint32 (*addRef)(void*);
  uint32 (*release)(void*);
  tresult (*isPlatformTypeSupported)(void*, const char*);
  tresult (*attached)(void*, void*, const char*);
  tresult (*removed)(void*);
  tresult (*onWheel)(void*, float);
  tresult (*onKeyDown)(void*, char16_t, int16, int16);
  tresult (*onKeyUp)(void*, char16_t, int16, int16);
  tresult (*getSize)(void*, ViewRect*);
  tresult (*onSize)(void*, ViewRect*);
  tresult (*onFocus)(void*, uint8);
  tresult (*setFrame)(void*, void*);
  tresult (*canResize)(void*);
  tresult (*checkSizeConstraint)(void*, ViewRect*);
};

template <typename Table>
const Table& tableOf(void* face)
{
  return **static_cast<const Table* const*>(face);
}

std::u16string text16(const char16_t* text)
{
  return std::u16string(text, size_t(std::char_traits<char16_t>::length(text)));
}

TEST(Vst3GainModule, FactoryAndComponentCalledThroughPlainTables)
{
  GainHost gain;
  void* factory = gain.module.factory3();
  const FactoryTable& f = tableOf<FactoryTable>(factory);
  PFactoryInfo factoryInfo{};
  EXPECT_EQ(f.getFactoryInfo(factory, &factoryInfo), kResultOk);
  EXPECT_STREQ(factoryInfo.vendor, "Zandmer Tests");
  EXPECT_EQ(f.countClasses(factory), 1);
  PClassInfo info1{};
  EXPECT_EQ(f.getClassInfo(factory, 0, &info1), kResultOk);
  EXPECT_STREQ(info1.name, "Zan Gain");
  PClassInfo2 info2{};
  EXPECT_EQ(f.getClassInfo2(factory, 0, &info2), kResultOk);
  EXPECT_STREQ(info2.subCategories, "Fx|Tools");
  PClassInfoW infoW{};
  EXPECT_EQ(f.getClassInfoUnicode(factory, 0, &infoW), kResultOk);
  EXPECT_EQ(text16(infoW.version), u"1.0.0");
  EXPECT_EQ(f.setHostContext(factory, nullptr), kResultOk);
  EXPECT_EQ(gain.host->getRefCount(), 1);
  // The host holds one reference per factory face it asked for.
  EXPECT_EQ(f.addRef(factory), 4u);
  EXPECT_EQ(f.release(factory), 3u);

  void* component = nullptr;
  ASSERT_EQ(f.createInstance(factory, kGainClass, IComponent::iid, &component), kResultOk);
  const ComponentTable& c = tableOf<ComponentTable>(component);
  EXPECT_EQ(gain.watch.liveObjects, 1);
  EXPECT_EQ(c.initialize(component, gain.host->unknownCast()), kResultOk);
  EXPECT_EQ(gain.watch.initializeCalls, 1);
  EXPECT_EQ(c.initialize(component, gain.host->unknownCast()), kResultFalse);
  char controllerId[16];
  EXPECT_EQ(c.getControllerClassId(component, controllerId), kNotImplemented);
  EXPECT_EQ(c.setIoMode(component, kSimple), kNotImplemented);
  EXPECT_EQ(c.getBusCount(component, kAudio, kInput), 1);
  EXPECT_EQ(c.getBusCount(component, kEvent, kInput), 1);
  EXPECT_EQ(c.getBusCount(component, kEvent, kOutput), 0);
  BusInfo bus{};
  EXPECT_EQ(c.getBusInfo(component, kAudio, kOutput, 0, &bus), kResultOk);
  EXPECT_EQ(text16(bus.name), u"Stereo Out");
  RoutingInfo in{}, out{};
  EXPECT_EQ(c.getRoutingInfo(component, &in, &out), kNotImplemented);
  EXPECT_EQ(c.activateBus(component, kAudio, kInput, 0, 1), kResultOk);
  EXPECT_EQ(c.activateBus(component, kAudio, kInput, 3, 1), kInvalidArgument);
  EXPECT_EQ(c.setActive(component, 1), kResultOk);
  IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
  EXPECT_EQ(c.getState(component, static_cast<IBStream*>(stream.get())), kResultOk);
  ASSERT_EQ(stream->bytes().size(), 16u);
  double defaults[2];
  std::memcpy(defaults, stream->bytes().data(), sizeof defaults);
  EXPECT_EQ(defaults[0], 0.5);
  const double values[2] = {0.75, 0.0};
  IPtr<zan::CMemoryStream> state = owned(new zan::CMemoryStream(
      std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(values), reinterpret_cast<const uint8_t*>(values + 2))));
  EXPECT_EQ(c.setState(component, static_cast<IBStream*>(state.get())), kResultOk);

  // The same object's other tables.
  void* processor = nullptr;
  ASSERT_EQ(c.queryInterface(component, IAudioProcessor::iid, &processor), kResultOk);
  const ProcessorTable& p = tableOf<ProcessorTable>(processor);
  uint64 stereo[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
  EXPECT_EQ(p.setBusArrangements(processor, stereo, 1, stereo, 1), kResultOk);
  EXPECT_EQ(p.setBusArrangements(processor, stereo, 2, stereo, 1), kResultFalse);
  uint64 arrangement = 0;
  EXPECT_EQ(p.getBusArrangement(processor, kOutput, 0, &arrangement), kResultOk);
  EXPECT_EQ(arrangement, SpeakerArr::kStereo);
  EXPECT_EQ(p.canProcessSampleSize(processor, kSample64), kResultTrue);
  EXPECT_EQ(p.canProcessSampleSize(processor, 2), kResultFalse);
  EXPECT_EQ(p.getLatencySamples(processor), 0u);
  ProcessSetup setup{kRealtime, kSample32, 64, 44100.0};
  EXPECT_EQ(p.setupProcessing(processor, &setup), kResultOk);
  EXPECT_EQ(p.setProcessing(processor, 1), kResultOk);
  zan::CProcessBuffers buffers;
  buffers.configure(kSample32, 64, {2}, {2});
  buffers.input32(0, 0)[0] = 1.0f;
  EXPECT_EQ(p.process(processor, &buffers.data(1, nullptr)), kResultOk);
  EXPECT_EQ(buffers.output32(0, 0)[0], 1.5f); // the state's gain 0.75
  EXPECT_EQ(p.getTailSamples(processor), 0u);
  EXPECT_EQ(p.setProcessing(processor, 0), kResultOk);
  EXPECT_EQ(c.setActive(component, 0), kResultOk);
  EXPECT_EQ(p.release(processor), 1u);

  EXPECT_EQ(c.terminate(component), kResultOk);
  EXPECT_EQ(gain.watch.terminateCalls, 1);
  EXPECT_EQ(c.getBusCount(component, kAudio, kInput), 0);
  EXPECT_EQ(c.addRef(component), 2u);
  EXPECT_EQ(c.release(component), 1u);
  EXPECT_EQ(c.release(component), 0u);
  EXPECT_EQ(gain.watch.liveObjects, 0);
}

TEST(Vst3GainModule, ControllerUnitsAndViewCalledThroughPlainTables)
{
  GainHost gain;
  CVst3Instance instance;
  gain.create(instance);
  ASSERT_TRUE(instance.isCreated());
  void* controller = instance.controller();
  const ControllerTable& e = tableOf<ControllerTable>(controller);
  IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
  EXPECT_EQ(e.setComponentState(controller, static_cast<IBStream*>(stream.get())), kNotImplemented);
  EXPECT_EQ(e.getState(controller, static_cast<IBStream*>(stream.get())), kResultOk);
  EXPECT_EQ(stream->bytes().size(), 16u);
  stream->rewind();
  EXPECT_EQ(e.setState(controller, static_cast<IBStream*>(stream.get())), kResultOk);
  EXPECT_EQ(e.getParameterCount(controller), 2);
  ParameterInfo info{};
  EXPECT_EQ(e.getParameterInfo(controller, 1, &info), kResultOk);
  EXPECT_EQ(text16(info.title), u"Bypass");
  EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
  char16_t text[128] = {};
  EXPECT_EQ(e.getParamStringByValue(controller, 0, 0.25, text), kResultOk);
  EXPECT_EQ(text16(text), u"0.2500");
  char16_t typed[] = u"0.125";
  double value = 0;
  EXPECT_EQ(e.getParamValueByString(controller, 0, typed, &value), kResultOk);
  EXPECT_EQ(value, 0.125);
  EXPECT_EQ(e.normalizedParamToPlain(controller, 0, 0.3), 0.3);
  EXPECT_EQ(e.plainParamToNormalized(controller, 0, 0.7), 0.7);
  EXPECT_EQ(e.setParamNormalized(controller, 0, 0.625), kResultOk);
  EXPECT_EQ(e.getParamNormalized(controller, 0), 0.625);
  IPtr<zan::CRecordingComponentHandler> handler = owned(new zan::CRecordingComponentHandler);
  EXPECT_EQ(e.setComponentHandler(controller, static_cast<IComponentHandler*>(handler.get())), kResultOk);
  EXPECT_EQ(handler->getRefCount(), 2);
  EXPECT_EQ(e.setComponentHandler(controller, nullptr), kResultOk);
  EXPECT_EQ(handler->getRefCount(), 1);

  void* units = instance.unitInfo();
  const UnitInfoTable& u = tableOf<UnitInfoTable>(units);
  EXPECT_EQ(u.getUnitCount(units), 1);
  UnitInfo unit{};
  EXPECT_EQ(u.getUnitInfo(units, 0, &unit), kResultOk);
  EXPECT_EQ(text16(unit.name), u"Root");
  EXPECT_EQ(u.getProgramListCount(units), 1);
  ProgramListInfo list{};
  EXPECT_EQ(u.getProgramListInfo(units, 0, &list), kResultOk);
  EXPECT_EQ(list.programCount, 2);
  char16_t name[128] = {};
  EXPECT_EQ(u.getProgramName(units, 1, 1, name), kResultOk);
  EXPECT_EQ(text16(name), u"Quiet");
  EXPECT_EQ(u.getProgramInfo(units, 1, 0, "name", name), kResultFalse);
  EXPECT_EQ(u.hasProgramPitchNames(units, 1, 0), kResultFalse);
  EXPECT_EQ(u.getProgramPitchName(units, 1, 0, 60, name), kResultFalse);
  EXPECT_EQ(u.getSelectedUnit(units), 0);
  EXPECT_EQ(u.selectUnit(units, 0), kResultOk);
  EXPECT_EQ(u.selectUnit(units, 1), kResultFalse);
  int32 unitId = -5;
  EXPECT_EQ(u.getUnitByBus(units, kAudio, kInput, 0, 0, &unitId), kResultFalse);
  EXPECT_EQ(u.setUnitProgramData(units, 1, 0, nullptr), kResultFalse);

  void* view = e.createView(controller, kEditorViewType);
  ASSERT_NE(view, nullptr);
  const ViewTable& v = tableOf<ViewTable>(view);
  EXPECT_EQ(v.isPlatformTypeSupported(view, kPlatformTypeX11EmbedWindowID), kResultTrue);
  zan::CVirtualClock clock;
  zan::CMainLoop loop(&clock);
  IPtr<zan::CHostPlugFrame> frame = owned(new zan::CHostPlugFrame(loop));
  EXPECT_EQ(v.setFrame(view, static_cast<IPlugFrame*>(frame.get())), kResultOk);
  EXPECT_EQ(frame->getRefCount(), 2);
  EXPECT_EQ(v.attached(view, reinterpret_cast<void*>(uintptr_t(7)), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(frame->timerCount(), 1);
  EXPECT_EQ(v.onWheel(view, 1.0f), kResultFalse);
  EXPECT_EQ(v.onKeyDown(view, u'a', 0, 0), kResultFalse);
  EXPECT_EQ(v.onKeyUp(view, u'a', 0, 0), kResultFalse);
  ViewRect size{};
  EXPECT_EQ(v.getSize(view, &size), kResultOk);
  EXPECT_EQ(size.right, 200);
  ViewRect wider{0, 0, 640, 100};
  EXPECT_EQ(v.onSize(view, &wider), kResultOk);
  EXPECT_EQ(v.getSize(view, &size), kResultOk);
  EXPECT_EQ(size.right, 640);
  EXPECT_EQ(v.onFocus(view, 1), kResultFalse);
  EXPECT_EQ(v.canResize(view), kResultTrue);
  EXPECT_EQ(v.checkSizeConstraint(view, &size), kResultFalse);
  EXPECT_EQ(v.removed(view), kResultOk);
  EXPECT_EQ(frame->timerCount(), 0);
  EXPECT_EQ(v.setFrame(view, nullptr), kResultOk);
  EXPECT_EQ(v.release(view), 0u);
  EXPECT_EQ(frame->getRefCount(), 1);
  EXPECT_EQ(gain.watch.liveObjects, 1);
}

ProgramRun runHost(const std::vector<std::string>& words)
{
  return zantest::runProgram(ZAN_VST3HOST_PATH, words);
}

TEST(Vst3GainModule, TheProgramPrintsInfoAndSaysWhereABadModuleFails)
{
  const ProgramRun good = runHost({"info", kGain});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(good.out.rfind("factory\n", 0), 0u) << good.out;
  EXPECT_NE(good.out.find("    id 1: \"Presets\", 2 programs\n"), std::string::npos) << good.out;

  zantest::TempFolder folder;
  // A bundle whose library is no shared object.
  const std::string broken = folder.path() + "/Broken.vst3";
  ASSERT_EQ(std::system(("mkdir -p '" + broken + "/Contents/x86_64-linux'").c_str()), 0);
  std::ofstream(broken + "/Contents/x86_64-linux/Broken.so") << "not an ELF file";

  struct Case
  {
    std::string bundle;
    std::string step; // what the one line on the error stream says
  };
  const Case cases[] = {
      {folder.path() + "/Missing.vst3", "is no VST3 bundle: no " + folder.path() +
                                            "/Missing.vst3/Contents/x86_64-linux/Missing.so."},
      {folder.path(), "is no VST3 bundle"},
      {broken, "dlopen of " + broken + "/Contents/x86_64-linux/Broken.so failed"},
      {kBundles + "/Zan Gain No Factory.vst3", "exports no GetPluginFactory."},
      {kBundles + "/Zan Gain Null Factory.vst3", "GetPluginFactory of " + kBundles +
                                                     "/Zan Gain Null Factory.vst3/Contents/x86_64-linux/"
                                                     "Zan Gain Null Factory.so answered null."},
      {kBundles + "/Zan Gain Init Fails.vst3",
       "initialize of class 5A414E4741494E008000AB120000C0DE failed (kResultFalse)."},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runHost({"info", c.bundle});
    EXPECT_EQ(run.status, 1) << c.bundle;
    EXPECT_EQ(run.err.rfind("vst3host: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.step), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(runHost({"info"}).status, 2);
  EXPECT_EQ(runHost({"info", "--help"}).status, 0);
  EXPECT_EQ(runHost({"info", "-x", kGain}).status, 2);
  EXPECT_EQ(runHost({"render", kGain}).status, 2);
}

// The gain keeps every convention; a class whose instance cannot be made is
// one failure, named.
TEST(Vst3GainModule, CheckFindsTheConventionsKeptAndNamesWhatBreaksThem)
{
  const ProgramRun good = runHost({"check", kGain});
  EXPECT_EQ(good.status, 0) << good.out << good.err;
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(good.out.find("FAIL"), std::string::npos) << good.out;
  for (const char* line : {"ok factory vendor\n", "ok class 0 class-2 agrees\n", "ok class 0 sdk version\n",
                           "ok class 0 unicode information agrees\n", "ok class 0 audio output bus 0 arrangement\n",
                           "ok class 0 audio input bus past the end\n"})
    EXPECT_NE(good.out.find(line), std::string::npos) << line << good.out;
  // The last line counts the findings above it.
  auto countLine = [](const std::string& out) {
    int held = 0, failed = 0;
    for (size_t at = 0; at < out.size();) {
      held += out.compare(at, 3, "ok ") == 0;
      failed += out.compare(at, 5, "FAIL ") == 0;
      const size_t end = out.find('\n', at);
      at = end == std::string::npos ? out.size() : end + 1;
    }
    return std::to_string(held + failed) + " checks: " + std::to_string(held) + " held, " + std::to_string(failed) +
           " failed\n";
  };
  const std::string goodCount = countLine(good.out);
  EXPECT_EQ(good.out.substr(good.out.size() - std::min(good.out.size(), goodCount.size())), goodCount) << good.out;
  EXPECT_EQ(goodCount.find(" 0 held"), std::string::npos) << goodCount;

  const ProgramRun failing = runHost({"check", kBundles + "/Zan Gain Init Fails.vst3"});
  EXPECT_EQ(failing.status, 1);
  EXPECT_NE(failing.out.find("FAIL class 0 instance: initialize of class"), std::string::npos) << failing.out;
  EXPECT_EQ(failing.err, "vst3host: 1 convention not kept\n");
  const std::string failingCount = countLine(failing.out);
  EXPECT_NE(failingCount.find(" held, 1 failed\n"), std::string::npos) << failingCount;
  EXPECT_EQ(failing.out.substr(failing.out.size() - std::min(failing.out.size(), failingCount.size())), failingCount)
      << failing.out;
  EXPECT_EQ(runHost({"check", kBundles + "/Zan Gain Null Factory.vst3"}).status, 1);
  EXPECT_EQ(runHost({"check"}).status, 2);
}

TEST(Vst3GainModule, AFailingModuleIsUnloadedAtEveryStep)
{
  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  for (const char* name : {"Zan Gain No Factory", "Zan Gain Null Factory"}) {
    const std::string library = kBundles + "/" + name + ".vst3/Contents/x86_64-linux/" + name + ".so";
    CVst3Module module;
    zan::CError* e = module.load(kBundles + "/" + name + ".vst3", host->unknownCast());
    ASSERT_NE(e, nullptr) << name;
    zan::CError::destroy(e);
    EXPECT_FALSE(module.isLoaded()) << name;
    EXPECT_FALSE(isMapped(library)) << name;
  }

  // initialize fails: the instance is released without terminate, and the
  // module still unloads cleanly.
  const std::string bundle = kBundles + "/Zan Gain Init Fails.vst3";
  ZanGainWatch watch;
  std::string library;
  {
    CVst3Module module;
    ASSERT_EQ(module.load(bundle, host->unknownCast()), nullptr);
    library = module.libraryPath();
    auto attach = reinterpret_cast<ZanGainWatchFunction>(dlsym(module.libraryHandle(), "zanGainWatch"));
    ASSERT_NE(attach, nullptr);
    attach(&watch);
    CVst3Instance instance;
    zan::CError* e = instance.create(module.factory(), kGainClass, host->unknownCast());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(zan::takeFirstLine(e).rfind("initialize of class", 0), 0u);
    EXPECT_FALSE(instance.isCreated());
    EXPECT_EQ(watch.initializeCalls, 1);
    EXPECT_EQ(watch.terminateCalls, 0);
    EXPECT_EQ(watch.liveObjects, 0);
  }
  EXPECT_EQ(watch.moduleExits, 1);
  EXPECT_EQ(watch.liveAtExit, 0);
  EXPECT_FALSE(isMapped(library));
  EXPECT_EQ(host->getRefCount(), 1);
}

} // namespace
