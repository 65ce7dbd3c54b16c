/*
 * Checks a plug-in factory against VST 3 conventions, recording each finding through
 * CCheckFindings into out and returning the number of failures. checkConventions reads the
 * factory's information, checks which of the optional factory interfaces it answers, and then
 * checks every class. For each class, its information must read, its id must be unique, and its
 * class-2 and Unicode information must agree with the plain one. For audio effect classes it also
 * creates an instance to check the busses, then adds the failure counts of the processing, state
 * and parameter checks, each given the factory and class id. Where expect's result gates later
 * checks, a failed basic check skips the ones that depend on it.
 */
#include "tools/vst3host/Check.h"

#include "Sources/Core/Runtime/Error.h"
#include "tools/vst3host/CheckFindings.h"
#include "tools/vst3host/CheckParams.h"
#include "tools/vst3host/CheckProcess.h"
#include "tools/vst3host/CheckState.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "vst3/AudioProcessor.h"
#include "vst3/Component.h"
#include "vst3/helpers/Fuid.h"
#include "vst3/helpers/IPtr.h"
#include "vst3/helpers/Names.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zan {

namespace {

using CChecker = CCheckFindings;

// The field ends in a zero inside its size.
template <typename T, size_t N>
bool terminated(const T (&field)[N])
{
  // A fixed-size text field counts as terminated only if a zero falls somewhere within its N
  // units.
  for (size_t i = 0; i < N; ++i)
    if (field[i] == 0)
      return true;
  return false;
}

template <typename T, size_t N>
bool filled(const T (&field)[N])
{
  // Terminated and also not empty.
  return terminated(field) && field[0] != 0;
}

// The UTF-16 text widened from the 8-bit one, unit for byte.
template <size_t N>
bool sameText(const char8 (&narrow)[N], const char16 (&wide)[N])
{
  // Each byte is widened through uint8, so bytes above 127 compare as 128 to 255 rather than as
  // negative values. The comparison ends at the narrow text's zero, e.g. "VST 3" against u"VST 3".
  for (size_t i = 0; i < N; ++i) {
    if (char16(uint8(narrow[i])) != wide[i])
      return false;
    if (narrow[i] == 0)
      return true;
  }
  return true;
}

int32 speakerCount(SpeakerArrangement arrangement)
{
  // One bit per speaker, so the bit count is the channel count the arrangement describes.
  return int32(__builtin_popcountll(arrangement));
}

void checkBusses(CChecker& c, IComponent* component, IAudioProcessor* processor, const std::string& prefix)
{
  int32 audioOutputs = 0;
  // All four combinations: audio and event, input and output.
  for (MediaType media : {MediaType(kAudio), MediaType(kEvent)})
    for (BusDirection direction : {BusDirection(kInput), BusDirection(kOutput)}) {
      const std::string kind = prefix + (media == kAudio ? " audio " : " event ") + (direction == kInput ? "input" : "output");
      const int32 count = component->getBusCount(media, direction);
      // A negative count or one above 64 skips that kind's busses entirely.
      if (!c.expect(count >= 0 && count <= 64, (kind + " bus count").c_str(), "%d", int(count)))
        continue;
      // Remembered for the closing check that at least one audio output exists.
      if (media == kAudio && direction == kOutput)
        audioOutputs = count;
      int32 mains = 0;
      for (int32 i = 0; i < count; ++i) {
        const std::string what = kind + " bus " + std::to_string(i);
        BusInfo bus{};
        const tresult result = component->getBusInfo(media, direction, i, bus);
        if (!c.expect(result == kResultOk, (what + " info").c_str(), "%s", resultName(result)))
          continue;
        c.expect(bus.mediaType == media && bus.direction == direction, (what + " media and direction").c_str(),
                 "%d %d", int(bus.mediaType), int(bus.direction));
        c.expect(filled(bus.name), (what + " name").c_str(), "empty or without its zero");
        c.expect(bus.busType == kMain || bus.busType == kAux, (what + " type").c_str(), "%d", int(bus.busType));
        if (bus.busType == kMain) {
          ++mains;
          // At most one main bus, and only at index 0.
          c.expect(i == 0, (what + " main bus first").c_str(), "a main bus at index %d", int(i));
        }
        c.expect(bus.channelCount >= 1, (what + " channels").c_str(), "%d", int(bus.channelCount));
        // Speaker arrangements are checked only for audio busses, and only when a processor is
        // given.
        if (media == kAudio && processor) {
          SpeakerArrangement arrangement = 0;
          const tresult got = processor->getBusArrangement(direction, i, arrangement);
          c.expect(got == kResultOk && speakerCount(arrangement) == bus.channelCount, (what + " arrangement").c_str(),
                   "%s, %d speakers for %d channels", resultName(got), int(speakerCount(arrangement)),
                   int(bus.channelCount));
        }
      }
      c.expect(mains <= 1, (kind + " main busses").c_str(), "%d", int(mains));
      // Asking for the index equal to the count must fail.
      BusInfo beyond{};
      c.expect(component->getBusInfo(media, direction, count, beyond) != kResultOk, (kind + " bus past the end").c_str(),
               "answered");
    }
  c.expect(audioOutputs >= 1, (prefix + " audio output").c_str(), "none");
}

} // namespace

int checkConventions(IPluginFactory* factory, FUnknown* hostContext, std::string& out)
{
  CChecker c(out);
  // Without a factory nothing else can be checked.
  if (!c.expect(factory != nullptr, "factory", "GetPluginFactory answered null"))
    return c.failures();
  PFactoryInfo info{};
  const tresult infoResult = factory->getFactoryInfo(&info);
  if (c.expect(infoResult == kResultOk, "factory information", "%s", resultName(infoResult))) {
    c.expect(filled(info.vendor), "factory vendor", "empty or without its zero");
    c.expect(terminated(info.url) && terminated(info.email), "factory url and e-mail", "without their zero");
  }
  IPtr<IPluginFactory2> factory2 = queryInterfaceOf<IPluginFactory2>(factory);
  IPtr<IPluginFactory3> factory3 = queryInterfaceOf<IPluginFactory3>(factory);
  c.expect(bool(factory2), "factory class-2 information", "IPluginFactory2 not answered");
  // The Unicode flag requires IPluginFactory3 to be answered.
  if (info.flags & PFactoryInfo::kUnicode)
    c.expect(bool(factory3), "factory unicode classes", "flag set but IPluginFactory3 not answered");

  const int32 count = factory->countClasses();
  // A count outside 1 to 1024 ends the check before any class is read.
  if (!c.expect(count >= 1 && count <= 1024, "class count", "%d", int(count)))
    return c.failures();
  std::vector<PClassInfo> seen;
  for (int32 i = 0; i < count; ++i) {
    const std::string what = "class " + std::to_string(i);
    PClassInfo plain{};
    const tresult result = factory->getClassInfo(i, &plain);
    if (!c.expect(result == kResultOk, (what + " information").c_str(), "%s", resultName(result)))
      continue;
    static const TUID kZero = {};
    c.expect(!iidEqual(plain.cid, kZero), (what + " id").c_str(), "all zero");
    bool unique = true;
    // Compared with every earlier class whose information was read.
    for (const PClassInfo& other : seen)
      unique &= !iidEqual(other.cid, plain.cid);
    c.expect(unique, (what + " id unique").c_str(), "registered twice");
    seen.push_back(plain);
    c.expect(filled(plain.name) && filled(plain.category), (what + " name and category").c_str(),
             "empty or without their zero");
    c.expect(plain.cardinality >= 1, (what + " cardinality").c_str(), "%d", int(plain.cardinality));
    // Only audio effect classes need subcategories and get an instance made.
    const bool effect = std::strcmp(plain.category, kVstAudioEffectClass) == 0;
    if (factory2) {
      PClassInfo2 two{};
      const tresult got = factory2->getClassInfo2(i, &two);
      if (c.expect(got == kResultOk, (what + " class-2 information").c_str(), "%s", resultName(got))) {
        c.expect(iidEqual(two.cid, plain.cid) && std::strcmp(two.name, plain.name) == 0 &&
                     std::strcmp(two.category, plain.category) == 0 && two.cardinality == plain.cardinality,
                 (what + " class-2 agrees").c_str(), "id, name, category or cardinality differ");
        c.expect(terminated(two.subCategories) && terminated(two.vendor) && filled(two.version),
                 (what + " class-2 texts").c_str(), "version empty or a field without its zero");
        // The SDK version must begin with "VST 3" and be terminated within its field.
        c.expect(std::strncmp(two.sdkVersion, "VST 3", 5) == 0 && terminated(two.sdkVersion),
                 (what + " sdk version").c_str(), "\"%.63s\"", two.sdkVersion);
        if (effect)
          c.expect(filled(two.subCategories), (what + " subcategories").c_str(), "empty");
        if (factory3) {
          PClassInfoW wide{};
          const tresult gotW = factory3->getClassInfoUnicode(i, &wide);
          // The Unicode texts must equal the class-2 ones widened byte for byte.
          c.expect(gotW == kResultOk && iidEqual(wide.cid, two.cid) && std::strcmp(two.subCategories, wide.subCategories) == 0 &&
                       sameText(two.name, wide.name) && sameText(two.version, wide.version) && sameText(two.sdkVersion, wide.sdkVersion),
                   (what + " unicode information agrees").c_str(), "%s or texts differ", resultName(gotW));
        }
      }
    }
    if (!effect)
      continue;
    // This instance serves only the bus check and is destroyed before the other checks run.
    CVst3Instance instance;
    if (CError* e = instance.create(factory, plain.cid, hostContext)) {
      c.expect(false, (what + " instance").c_str(), "%s", takeFirstLine(e).c_str());
      continue;
    }
    checkBusses(c, instance.component(), instance.processor(), what);
    instance.destroy();
    // c.add adds each check's failure count to this one's.
    c.add(checkProcessing(factory, plain.cid, hostContext, what, out));
    c.add(checkStateExchange(factory, plain.cid, hostContext, what, out));
    c.add(checkParameters(factory, plain.cid, hostContext, what, out));
  }
  return c.failures();
}

} // namespace zan
