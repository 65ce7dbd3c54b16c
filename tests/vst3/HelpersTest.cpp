// The helper classes of the VST3 layer: the behaviour the plug-in side
// relies on, in process.

#include "vst3/helpers/EditorView.h"
#include "vst3/helpers/PluginFactory.h"
#include "vst3/helpers/SingleComponentEffect.h"
#include "vst3/helpers/StringConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Counts the destructions of the objects a test watches.
int gDestroyed = 0;

// Destroying one of these bumps gDestroyed, so a test can see the moment the last release deletes
// it.
struct CCounted : FObject
{
  ~CCounted() override { ++gDestroyed; }
};

// Test effect whose destructor also counts. The accessors expose the protected parameter container
// and process setup. The class name given to ZAN_VST3_OBJECT is what isA answers in the class-name
// test.
struct CEffect : SingleComponentEffect
{
  ZAN_VST3_OBJECT(CEffect, SingleComponentEffect)
  ~CEffect() override { ++gDestroyed; }
  ParameterContainer& params() { return parameters; }
  const ProcessSetup& setup() const { return processSetup; }
};

struct CHandler : FObject, IComponentHandler
{
  ZAN_VST3_REFCOUNT
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
  {
    // This object answers IComponentHandler itself and leaves every other id to FObject.
    if (queryFace<IComponentHandler>(this, iid, object))
      return kResultOk;
    return FObject::queryInterface(iid, object);
  }
  tresult PLUGIN_API beginEdit(ParamID id) override { return note("begin", id, 0); }
  tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override { return note("perform", id, value); }
  tresult PLUGIN_API endEdit(ParamID id) override { return note("end", id, 0); }
  tresult PLUGIN_API restartComponent(int32 flags) override { return note("restart", ParamID(flags), 0); }
  // Always reports success, so the controller's forwarding result reflects only whether a handler
  // was reached.
  tresult note(const char* what, ParamID id, double value)
  {
    calls.push_back(std::string(what) + " " + std::to_string(id) + " " + std::to_string(value));
    return kResultOk;
  }
  std::vector<std::string> calls;
};

// Builds an automatable parameter description. The title goes through copyAsciiToUtf16, which cuts
// it to the field.
ParameterInfo infoOf(ParamID id, const char* title, double defaultValue = 0.5)
{
  ParameterInfo info{};
  info.id = id;
  copyAsciiToUtf16(info.title, title);
  info.defaultNormalizedValue = defaultValue;
  info.flags = ParameterInfo::kCanAutomate;
  return info;
}

// Reads at most 128 units, the length of a String128, or up to the terminator. It keeps each
// unit's low byte, so it is only meaningful for ASCII text.
std::string ascii(const TChar* text)
{
  std::string out;
  for (int i = 0; i < 128 && text[i]; ++i)
    out += char(text[i]);
  return out;
}

TEST(Vst3Helpers, ReferenceCountDeletesOnTheLastRelease)
{
  gDestroyed = 0;
  auto* object = new CCounted;
  // A new object starts with one reference, owned by its creator. addRef and release return the
  // count after the change.
  EXPECT_EQ(object->getRefCount(), 1);
  EXPECT_EQ(object->addRef(), 2u);
  EXPECT_EQ(object->release(), 1u);
  EXPECT_EQ(gDestroyed, 0);
  // The object is deleted only when the count reaches zero, not on the earlier release.
  EXPECT_EQ(object->release(), 0u);
  EXPECT_EQ(gDestroyed, 1);
}

TEST(Vst3Helpers, ClassNamesFollowTheBaseChain)
{
  // owned adopts the creation reference without adding one, which is why later tests see a count
  // of 1.
  IPtr<CEffect> effect = owned(new CEffect);
  EXPECT_STREQ(effect->isA(), "CEffect");
  struct Case
  {
    const char* name;
    bool typeOf;    // isTypeOf(name), asking the bases
    bool ownClass;  // isA(name): isTypeOf without the bases
  };
  // isTypeOf with its default also checks the base chain; passing false, or calling isA, checks
  // only the object's own class. The empty name matches nothing.
  const Case cases[] = {
      {"CEffect", true, true},
      {"SingleComponentEffect", true, false},
      {"EditController", true, false},
      {"ComponentBase", true, false},
      {"FObject", true, false},
      {"Parameter", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(effect->isTypeOf(c.name), c.typeOf) << c.name;
    EXPECT_EQ(effect->isTypeOf(c.name, false), c.ownClass) << c.name;
    EXPECT_EQ(effect->isA(c.name), c.ownClass) << c.name;
  }
  EXPECT_FALSE(effect->isTypeOf(nullptr));
}

TEST(Vst3Helpers, QueryingAFaceAddsAReferenceAndAnUnknownOneAnswersNull)
{
  IPtr<CEffect> effect = owned(new CEffect);
  // A non-null sentinel, so the test proves that a failed query writes null and does not just
  // leave the pointer alone.
  void* face = &face;
  const TUID unknown = ZAN_VST3_IID(0x12345678, 0, 0, 1);
  EXPECT_EQ(effect->queryInterface(unknown, &face), kNoInterface);
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(effect->getRefCount(), 1);
  // A successful query hands out a new reference, held here by component, so the count goes from 1
  // to 2.
  IPtr<IComponent> component = queryInterfaceOf<IComponent>(effect->unknownCast());
  ASSERT_TRUE(component);
  EXPECT_EQ(effect->getRefCount(), 2);
  // A null out-pointer is rejected before any lookup.
  EXPECT_EQ(effect->queryInterface(IComponent::iid, nullptr), kInvalidArgument);
}

TEST(Vst3Helpers, InitializeKeepsTheContextUntilTerminate)
{
  gDestroyed = 0;
  IPtr<CCounted> context = owned(new CCounted);
  IPtr<CEffect> effect = owned(new CEffect);
  ASSERT_EQ(effect->initialize(context.get()), kResultOk);
  // initialize keeps its own reference on the context, raising its count from 1 to 2.
  EXPECT_EQ(context->getRefCount(), 2);
  EXPECT_EQ(effect->getHostContext(), context.get());
  // A second initialize is refused and keeps the first context.
  IPtr<CCounted> other = owned(new CCounted);
  EXPECT_EQ(effect->initialize(other.get()), kResultFalse);
  // The refused context is not referenced at all.
  EXPECT_EQ(other->getRefCount(), 1);
  EXPECT_EQ(effect->getHostContext(), context.get());
  EXPECT_EQ(effect->terminate(), kResultOk);
  // terminate drops that reference and clears the stored context.
  EXPECT_EQ(context->getRefCount(), 1);
  EXPECT_EQ(effect->getHostContext(), nullptr);
  // A null context counts as an initialize too.
  EXPECT_EQ(effect->initialize(nullptr), kResultOk);
  EXPECT_EQ(effect->initialize(context.get()), kResultFalse);
}

// Counts changed() calls, so the test can see when setNormalized treats a value as new.
struct CChangeCounter : Parameter
{
  using Parameter::Parameter;
  void changed(int32) override { ++changes; }
  int changes = 0;
};

TEST(Vst3Helpers, SetNormalizedClampsAndCallsChangedOnlyOnAChange)
{
  IPtr<CChangeCounter> parameter = owned(new CChangeCounter(infoOf(3, "Level", 0.5)));
  EXPECT_EQ(parameter->getNormalized(), 0.5);
  struct Case
  {
    double given;
    double stored;
    int changes; // after the call
  };
  // Trace from the 0.5 default. 0.5 is no change. 0.25 is change 1, and repeating it is none. 1.5
  // clamps to 1.0 for change 2, then 1.0 is none. -0.5 clamps to 0.0 for change 3, then 0.0 is
  // none. NaN is stored as 0.0 and, already being 0.0, makes no change. Infinity clamps to 1.0 for
  // change 4.
  const Case cases[] = {
      {0.5, 0.5, 0},  {0.25, 0.25, 1}, {0.25, 0.25, 1}, {1.5, 1.0, 2},          {1.0, 1.0, 2},
      {-0.5, 0.0, 3}, {0.0, 0.0, 3},   {NAN, 0.0, 3},   {INFINITY, 1.0, 4},
  };
  for (const Case& c : cases) {
    // setNormalized reports true even when the stored value does not change.
    EXPECT_TRUE(parameter->setNormalized(c.given));
    EXPECT_EQ(parameter->getNormalized(), c.stored) << c.given;
    EXPECT_EQ(parameter->changes, c.changes) << c.given;
  }
}

TEST(Vst3Helpers, ParameterTextsRoundTripAndRefuseWhatIsNoNumber)
{
  IPtr<Parameter> parameter = owned(new Parameter(infoOf(1, "Mix")));
  // With two decimals, 0.375 is shown as "0.38".
  parameter->setPrecision(2);
  String128 text{};
  parameter->toString(0.375, text);
  EXPECT_EQ(ascii(text), "0.38");
  ParamValue value = -1;
  // A trailing space is accepted after the number.
  EXPECT_TRUE(parameter->fromString(u"0.75 ", value));
  EXPECT_EQ(value, 0.75);
  // Rejected inputs: empty text, letters, trailing junk, "nan", and a comma decimal followed by a
  // non-ASCII unit. Each time the out-value must stay at its -1 marker.
  for (const char16_t* bad : {u"", u"abc", u"0.5x", u"nan", u"0,5\u00e9"}) {
    value = -1;
    EXPECT_FALSE(parameter->fromString(bad, value)) << ascii(reinterpret_cast<const TChar*>(bad));
    EXPECT_EQ(value, -1);
  }
}

TEST(Vst3Helpers, ContainerFindsByIdAndIndexAndRefusesATakenId)
{
  gDestroyed = 0;
  // Counts its destructions, to show what the container deletes and when.
  struct CCountedParameter : Parameter
  {
    using Parameter::Parameter;
    ~CCountedParameter() override { ++gDestroyed; }
  };
  {
    ParameterContainer container;
    Parameter* first = container.addParameter(new CCountedParameter(infoOf(7, "A")));
    Parameter* second = container.addParameter(new CCountedParameter(infoOf(2, "B")));
    ASSERT_TRUE(first && second);
    // A second parameter with a taken id is refused. The container still deletes the object it was
    // handed, so gDestroyed becomes 1 and the caller must not use that pointer again.
    EXPECT_EQ(container.addParameter(new CCountedParameter(infoOf(7, "Again"))), nullptr);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(container.getParameterCount(), 2);
    EXPECT_EQ(container.getParameter(7), first);
    EXPECT_EQ(container.getParameter(2), second);
    EXPECT_EQ(container.getParameter(3), nullptr);
    // Indices follow insertion order, not id order: id 7 was added first, so it is index 0
    // although id 2 is smaller.
    EXPECT_EQ(container.getParameterByIndex(0), first);
    // Index 2 equals the count and -1 is negative; both answer null.
    EXPECT_EQ(container.getParameterByIndex(2), nullptr);
    EXPECT_EQ(container.getParameterByIndex(-1), nullptr);
    // removeAll deletes the two held parameters, bringing the total from 1 to 3.
    container.removeAll();
    EXPECT_EQ(gDestroyed, 3);
    EXPECT_EQ(container.getParameter(7), nullptr);
  }
}

TEST(Vst3Helpers, ControllerAnswersByParameterAndForwardsEditsToTheHandler)
{
  IPtr<CEffect> effect = owned(new CEffect);
  ASSERT_EQ(effect->initialize(nullptr), kResultOk);
  // This form of addParameter builds the parameter itself from the description.
  effect->params().addParameter(infoOf(4, "Drive", 0.25));
  ParameterInfo info{};
  EXPECT_EQ(effect->getParameterCount(), 1);
  ASSERT_EQ(effect->getParameterInfo(0, info), kResultOk);
  EXPECT_EQ(info.id, 4u);
  EXPECT_EQ(ascii(info.title), "Drive");
  EXPECT_EQ(effect->getParameterInfo(1, info), kResultFalse);
  EXPECT_EQ(effect->getParamNormalized(4), 0.25);
  // An out-of-range value is clamped to 1.0 and still reports success.
  EXPECT_EQ(effect->setParamNormalized(4, 2.0), kResultOk);
  EXPECT_EQ(effect->getParamNormalized(4), 1.0);
  // An unknown id fails to set and reads as 0.0.
  EXPECT_EQ(effect->setParamNormalized(5, 0.5), kResultFalse);
  EXPECT_EQ(effect->getParamNormalized(5), 0.0);
  // For an unknown id, normalizedParamToPlain returns the value unchanged.
  EXPECT_EQ(effect->normalizedParamToPlain(5, 0.3), 0.3);
  TChar text[] = u"0.5";
  ParamValue value = 0;
  // The text is parsed by the parameter with that id, so an unknown id fails.
  EXPECT_EQ(effect->getParamValueByString(4, text, value), kResultOk);
  EXPECT_EQ(value, 0.5);
  EXPECT_EQ(effect->getParamValueByString(5, text, value), kResultFalse);

  // Edits reach no host before a handler is set, then go through in order.
  EXPECT_EQ(effect->beginEdit(4), kResultFalse);
  IPtr<CHandler> handler = owned(new CHandler);
  EXPECT_EQ(effect->setComponentHandler(handler.get()), kResultOk);
  // The controller keeps its own reference on the handler.
  EXPECT_EQ(handler->getRefCount(), 2);
  EXPECT_EQ(effect->beginEdit(4), kResultOk);
  EXPECT_EQ(effect->performEdit(4, 0.5), kResultOk);
  EXPECT_EQ(effect->endEdit(4), kResultOk);
  // Each edit reaches the handler once, in the order it was made.
  EXPECT_EQ(handler->calls, (std::vector<std::string>{"begin 4 0.000000", "perform 4 0.500000", "end 4 0.000000"}));

  // terminate removes the parameters and lets go of the handler.
  EXPECT_EQ(effect->terminate(), kResultOk);
  EXPECT_EQ(effect->getParameterCount(), 0);
  // terminate released the controller's reference, returning the handler's count to 1.
  EXPECT_EQ(handler->getRefCount(), 1);
  // With the handler gone, edits again have nowhere to go.
  EXPECT_EQ(effect->performEdit(4, 0.5), kResultFalse);
}

TEST(Vst3Helpers, BussesAnswerTheirInformationUntilTerminate)
{
  IPtr<CEffect> effect = owned(new CEffect);
  ASSERT_EQ(effect->initialize(nullptr), kResultOk);
  // Without further arguments an audio bus is a main bus and active by default. The Side bus
  // passes kAux and flags 0 to opt out.
  effect->addAudioInput(u"In", SpeakerArr::kStereo);
  effect->addAudioInput(u"Side", SpeakerArr::kMono, kAux, 0);
  effect->addAudioOutput(u"Out", SpeakerArr::kStereo);
  // An event bus gives its channel count directly, here 3.
  effect->addEventInput(u"Notes", 3);

  struct Case
  {
    MediaType type;
    BusDirection direction;
    int32 index;
    const char* name;
    int32 channels;
    BusType busType;
    uint32 flags;
  };
  const Case cases[] = {
      {kAudio, kInput, 0, "In", 2, kMain, BusInfo::kDefaultActive},
      {kAudio, kInput, 1, "Side", 1, kAux, 0},
      {kAudio, kOutput, 0, "Out", 2, kMain, BusInfo::kDefaultActive},
      {kEvent, kInput, 0, "Notes", 3, kMain, BusInfo::kDefaultActive},
  };
  for (const Case& c : cases) {
    BusInfo bus{};
    ASSERT_EQ(effect->getBusInfo(c.type, c.direction, c.index, bus), kResultOk) << c.name;
    EXPECT_EQ(bus.mediaType, c.type);
    EXPECT_EQ(bus.direction, c.direction);
    EXPECT_EQ(ascii(bus.name), c.name);
    EXPECT_EQ(bus.channelCount, c.channels) << c.name;
    EXPECT_EQ(bus.busType, c.busType) << c.name;
    EXPECT_EQ(bus.flags, c.flags) << c.name;
  }
  BusInfo bus{};
  EXPECT_EQ(effect->getBusCount(kAudio, kInput), 2);
  EXPECT_EQ(effect->getBusCount(kEvent, kOutput), 0);
  // An unknown media type has no buses rather than causing an error.
  EXPECT_EQ(effect->getBusCount(7, kInput), 0);
  // An index past the end, or a direction that does not exist, is an invalid argument.
  EXPECT_EQ(effect->getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
  EXPECT_EQ(effect->getBusInfo(kEvent, 5, 0, bus), kInvalidArgument);
  EXPECT_EQ(effect->activateBus(kAudio, kInput, 1, true), kResultOk);
  EXPECT_TRUE(effect->getBusList(kAudio, kInput)->at(1)->isActive());
  EXPECT_EQ(effect->activateBus(kAudio, kInput, 2, true), kInvalidArgument);

  // Arrangements: one per audio bus, or refused.
  SpeakerArrangement in[] = {SpeakerArr::kMono, SpeakerArr::kStereo};
  SpeakerArrangement out[] = {SpeakerArr::kMono};
  // Arrangement counts must match the audio bus counts: one input arrangement for two input buses
  // is refused.
  EXPECT_EQ(effect->setBusArrangements(in, 1, out, 1), kResultFalse);
  // Accepted arrangements are applied per bus: output 0 becomes mono, and input 1 (Side, added as
  // mono) becomes stereo, as the channel count check below shows.
  EXPECT_EQ(effect->setBusArrangements(in, 2, out, 1), kResultOk);
  SpeakerArrangement arrangement = 0;
  EXPECT_EQ(effect->getBusArrangement(kOutput, 0, arrangement), kResultOk);
  EXPECT_EQ(arrangement, SpeakerArr::kMono);
  EXPECT_EQ(effect->getBusArrangement(kOutput, 1, arrangement), kResultFalse);
  ASSERT_EQ(effect->getBusInfo(kAudio, kInput, 1, bus), kResultOk);
  EXPECT_EQ(bus.channelCount, 2);

  EXPECT_EQ(effect->terminate(), kResultOk);
  // terminate removes every bus, of both media types.
  EXPECT_EQ(effect->getBusCount(kAudio, kInput), 0);
  EXPECT_EQ(effect->getBusCount(kEvent, kInput), 0);
}

TEST(Vst3Helpers, EffectDefaultsOfTheSingleComponent)
{
  IPtr<CEffect> effect = owned(new CEffect);
  TUID controller{};
  RoutingInfo in{}, out{};
  // Defaults of the single-component effect before any override: no separate controller class, no
  // I/O modes and no routing.
  EXPECT_EQ(effect->getControllerClassId(controller), kNotImplemented);
  EXPECT_EQ(effect->setIoMode(kAdvanced), kNotImplemented);
  EXPECT_EQ(effect->getRoutingInfo(in, out), kNotImplemented);
  // Only 32-bit samples are offered by default.
  EXPECT_EQ(effect->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(effect->canProcessSampleSize(kSample64), kResultFalse);
  // The fields in order are process mode, sample size, maximum block size and sample rate.
  // setupProcessing stores the whole setup.
  ProcessSetup setup{kOffline, kSample32, 333, 96000.0};
  EXPECT_EQ(effect->setupProcessing(setup), kResultOk);
  EXPECT_EQ(effect->setup().maxSamplesPerBlock, 333);
  EXPECT_EQ(effect->setup().sampleRate, 96000.0);
  EXPECT_EQ(effect->getTailSamples(), kNoTail);
  // No editor is offered unless a subclass creates one.
  EXPECT_EQ(effect->createView(kEditorViewType), nullptr);
}

TEST(Vst3Helpers, FactoryOffersEachClassInAllThreeForms)
{
  gDestroyed = 0;
  PFactoryInfo factoryInfo{};
  copyAsciiField(factoryInfo.vendor, "Maker");
  factoryInfo.flags = PFactoryInfo::kUnicode;
  IPtr<CPluginFactory> factory = owned(new CPluginFactory(factoryInfo));

  PClassInfo2 eight{};
  const TUID cid8 = ZAN_VST3_IID(1, 2, 3, 4);
  std::memcpy(eight.cid, cid8, sizeof(TUID));
  eight.cardinality = PClassInfo::kManyInstances;
  copyAsciiField(eight.category, kVstAudioEffectClass);
  copyAsciiField(eight.name, "Eight");
  copyAsciiField(eight.version, "1.2");
  // The creator ignores its context argument and returns the new effect through its IComponent
  // face.
  const auto create = [](void*) -> FUnknown* { return static_cast<IComponent*>(new CEffect); };
  ASSERT_TRUE(factory->registerClass(&eight, create));
  // A second registration with the same class id is refused.
  EXPECT_FALSE(factory->registerClass(&eight, create)); // the same class id

  PClassInfoW wide{};
  const TUID cid16 = ZAN_VST3_IID(5, 6, 7, 8);
  std::memcpy(wide.cid, cid16, sizeof(TUID));
  copyAsciiField(wide.category, "Other");
  const char16_t name16[] = u"W\u00e9\u0141";
  // The memcpy includes the terminator, since sizeof counts the whole array.
  std::memcpy(wide.name, name16, sizeof name16);
  ASSERT_TRUE(factory->registerClass(&wide, create));
  EXPECT_FALSE(factory->registerClass(static_cast<const PClassInfoW*>(nullptr), create));

  PFactoryInfo gotFactory{};
  ASSERT_EQ(factory->getFactoryInfo(&gotFactory), kResultOk);
  EXPECT_STREQ(gotFactory.vendor, "Maker");
  EXPECT_EQ(factory->countClasses(), 2);

  PClassInfo one{};
  PClassInfo2 two{};
  PClassInfoW three{};
  ASSERT_EQ(factory->getClassInfo(0, &one), kResultOk);
  EXPECT_STREQ(one.name, "Eight");
  EXPECT_STREQ(one.category, kVstAudioEffectClass);
  EXPECT_EQ(one.cardinality, PClassInfo::kManyInstances);
  // An 8-bit registration is widened unit by unit for the Unicode form.
  ASSERT_EQ(factory->getClassInfoUnicode(0, &three), kResultOk);
  EXPECT_EQ(std::u16string(three.name), u"Eight");
  EXPECT_EQ(std::u16string(three.version), u"1.2");
  // A 16-bit name reaches the 8-bit forms as the low byte of each unit.
  ASSERT_EQ(factory->getClassInfo2(1, &two), kResultOk);
  // For example, unit 0x0141 becomes byte 0x41.
  EXPECT_EQ(std::string(two.name), "W\xe9\x41");
  EXPECT_TRUE(std::memcmp(two.cid, cid16, sizeof(TUID)) == 0);
  // Index 2 equals the class count, and -1 is negative; both are invalid arguments.
  EXPECT_EQ(factory->getClassInfo(2, &one), kInvalidArgument);
  EXPECT_EQ(factory->getClassInfo2(-1, &two), kInvalidArgument);

  void* object = &object;
  EXPECT_EQ(factory->createInstance(cid8, IComponent::iid, &object), kResultOk);
  ASSERT_NE(object, nullptr);
  // The factory keeps no reference to the objects it creates, so the caller's release is the last
  // one and deletes the effect.
  EXPECT_EQ(static_cast<IComponent*>(object)->release(), 0u);
  EXPECT_EQ(gDestroyed, 1);
  // A face the class lacks: the new object is released again.
  EXPECT_EQ(factory->createInstance(cid8, IPluginFactory::iid, &object), kNoInterface);
  // The out-pointer is nulled, and gDestroyed rises to 2, which shows the object was freed.
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(gDestroyed, 2);
  const TUID unknown = ZAN_VST3_IID(9, 9, 9, 9);
  EXPECT_EQ(factory->createInstance(unknown, IComponent::iid, &object), kNoInterface);

  const TUID failing = ZAN_VST3_IID(7, 7, 7, 7);
  PClassInfo plain{};
  std::memcpy(plain.cid, failing, sizeof(TUID));
  ASSERT_TRUE(factory->registerClass(&plain, [](void*) -> FUnknown* { return nullptr; }));
  // A creator that returns null is reported as out of memory.
  EXPECT_EQ(factory->createInstance(failing, IComponent::iid, &object), kOutOfMemory);
}

TEST(Vst3Helpers, TheLastReleaseOfTheFactoryClearsTheModulePointer)
{
  auto* factory = new CPluginFactory(PFactoryInfo{});
  // The test publishes this factory through the module pointer by hand.
  gPluginFactory.store(factory);
  factory->addRef();
  factory->release();
  // An addRef and release pair leaves the pointer in place; only the release that reaches zero
  // clears it.
  EXPECT_EQ(gPluginFactory.load(), factory);
  factory->release();
  EXPECT_EQ(gPluginFactory.load(), nullptr);
}

TEST(Vst3Helpers, EditorViewHoldsItsControllerAndTellsItOfItsEnd)
{
  // Notes which view told it of its end.
  struct CWatched : CEffect
  {
    void editorDestroyed(EditorView* view) override { destroyed = view; }
    EditorView* destroyed = nullptr;
  };
  IPtr<CWatched> controller = owned(new CWatched);
  const ViewRect size{0, 0, 640, 480};
  auto* view = new EditorView(controller.get(), &size);
  // The view holds a reference on its controller.
  EXPECT_EQ(controller->getRefCount(), 2);
  ViewRect got{};
  EXPECT_EQ(view->getSize(&got), kResultOk);
  EXPECT_EQ(got.right, 640);
  int parent = 0;
  // The parent is only an address to attach to. A second attach while attached is refused.
  EXPECT_EQ(view->attached(&parent, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(view->attached(&parent, kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_TRUE(view->isAttached());
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_FALSE(view->isAttached());
  ViewRect bigger{0, 0, 800, 600};
  // onSize updates the view's rectangle even while it is detached.
  EXPECT_EQ(view->onSize(&bigger), kResultOk);
  EXPECT_EQ(view->getRect().bottom, 600);
  EXPECT_EQ(view->isTypeOf("CPluginView"), true);
  // The view's last release tells the controller which view ended and drops the view's reference.
  view->release();
  EXPECT_EQ(controller->destroyed, view);
  EXPECT_EQ(controller->getRefCount(), 1);
}

TEST(Vst3Helpers, TextsAreCutToTheirFields)
{
  TChar wide[4];
  // Filling with 0x55 shows that the copy writes a terminator and not just the characters.
  std::memset(wide, 0x55, sizeof wide);
  // Four units hold three characters plus the terminator, so "abcdef" becomes "abc".
  copyAsciiToUtf16(wide, "abcdef");
  EXPECT_EQ(std::u16string(wide), u"abc");
  copyAsciiToUtf16(wide, "\xe9");
  EXPECT_EQ(wide[0], 0xE9); // a byte is one unit, taken unsigned
  // A null source gives an empty string.
  copyAsciiToUtf16(wide, nullptr);
  EXPECT_EQ(wide[0], 0);

  char field[6];
  std::memset(field, 'x', sizeof field);
  // copyAsciiField zero-fills the whole rest of the field.
  copyAsciiField(field, "ab");
  EXPECT_EQ(std::string(field, sizeof field), std::string("ab\0\0\0\0", 6));
  // A long source keeps size minus one characters, here 5, and always ends with a zero.
  copyAsciiField(field, "abcdefgh");
  EXPECT_EQ(std::string(field, sizeof field), std::string("abcde\0", 6));

  char narrow[8];
  // Eight bytes hold seven characters plus the terminator; the cut still counts as success.
  EXPECT_TRUE(copyUtf16ToAscii(narrow, sizeof narrow, u"hello world", 128));
  EXPECT_STREQ(narrow, "hello w");
  // A non-ASCII unit makes the copy fail.
  EXPECT_FALSE(copyUtf16ToAscii(narrow, sizeof narrow, u"h\u00e9", 128));
  const TChar unterminated[3] = {u'a', u'b', u'c'};
  // The source limit of 3 stops the copy on the array without a terminator.
  EXPECT_TRUE(copyUtf16ToAscii(narrow, sizeof narrow, unterminated, 3));
  EXPECT_STREQ(narrow, "abc");
}

} // namespace
