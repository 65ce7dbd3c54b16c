// A plug-in's answers are outside bytes to the test host: a fake factory and
// effect fill every record the info command asks for (factory and class
// records, busses, parameters, units, program lists and names) with bytes of
// the input, counts and results included, so fields without their zero,
// odd counts and failing calls all reach the host's readers. The printed
// text must stay within its records and hold no control characters. The
// same bytes also go through the layer's reading of a host's parameter text.

#include "tests/fuzz/FuzzCheck.h"
#include "tools/vst3host/Info.h"
#include "vst3/UnitInfo.h"
#include "vst3/helpers/PluginFactory.h"
#include "vst3/helpers/SingleComponentEffect.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using zanfuzz::check;

// The input, taken front to back; what runs out reads as zeros.
struct CBytes
{
  const uint8_t* data;
  size_t size;

  template <typename T>
  void take(T& out)
  {
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    const size_t n = size < sizeof out ? size : sizeof out;
    if (n > 0)
      std::memcpy(static_cast<void*>(&out), data, n);
    data += n;
    size -= n;
  }
  // A count: mostly small, sometimes negative, as a plug-in may claim.
  int32 count()
  {
    uint8_t byte = 0;
    take(byte);
    return byte >= 0xF0 ? -int32(byte & 0x0F) : int32(byte % 6);
  }
  tresult result()
  {
    uint8_t byte = 0;
    take(byte);
    return byte < 0xE0 ? kResultOk : tresult(byte % 8) - 1;
  }
};

CBytes* gBytes = nullptr;

// A record of the input with the result the plug-in answers for it.
template <typename T>
tresult fill(T& record)
{
  const tresult result = gBytes->result();
  gBytes->take(record);
  return result;
}

class CFuzzEffect : public SingleComponentEffect, public IUnitInfo
{
public:
  ZAN_VST3_REFCOUNT

  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
  {
    if (queryFace<IUnitInfo>(this, iid, object))
      return kResultOk;
    return SingleComponentEffect::queryInterface(iid, object);
  }
  tresult PLUGIN_API initialize(FUnknown* context) override
  {
    SingleComponentEffect::initialize(context);
    return gBytes->result();
  }
  int32 PLUGIN_API getBusCount(MediaType, BusDirection) override { return gBytes->count(); }
  tresult PLUGIN_API getBusInfo(MediaType, BusDirection, int32, BusInfo& bus) override { return fill(bus); }
  tresult PLUGIN_API getBusArrangement(BusDirection, int32, SpeakerArrangement& arrangement) override
  {
    return fill(arrangement);
  }
  int32 PLUGIN_API getParameterCount() override { return gBytes->count(); }
  tresult PLUGIN_API getParameterInfo(int32, ParameterInfo& info) override { return fill(info); }
  tresult PLUGIN_API getParamStringByValue(ParamID, ParamValue, String128 string) override
  {
    String128 text;
    const tresult result = fill(text);
    std::memcpy(string, text, sizeof text);
    return result;
  }
  ParamValue PLUGIN_API getParamNormalized(ParamID) override
  {
    double value;
    gBytes->take(value);
    return value;
  }
  int32 PLUGIN_API getUnitCount() override { return gBytes->count(); }
  tresult PLUGIN_API getUnitInfo(int32, UnitInfo& info) override { return fill(info); }
  int32 PLUGIN_API getProgramListCount() override { return gBytes->count(); }
  tresult PLUGIN_API getProgramListInfo(int32, ProgramListInfo& info) override
  {
    const tresult result = fill(info);
    info.programCount = gBytes->count();
    return result;
  }
  tresult PLUGIN_API getProgramName(ProgramListID, int32, String128 name) override
  {
    String128 text;
    const tresult result = fill(text);
    std::memcpy(name, text, sizeof text);
    return result;
  }
  tresult PLUGIN_API getProgramInfo(ProgramListID, int32, const char8*, String128) override { return kResultFalse; }
  tresult PLUGIN_API hasProgramPitchNames(ProgramListID, int32) override { return kResultFalse; }
  tresult PLUGIN_API getProgramPitchName(ProgramListID, int32, int16, String128) override { return kResultFalse; }
  UnitID PLUGIN_API getSelectedUnit() override { return 0; }
  tresult PLUGIN_API selectUnit(UnitID) override { return kResultFalse; }
  tresult PLUGIN_API getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) override { return kResultFalse; }
  tresult PLUGIN_API setUnitProgramData(int32, int32, IBStream*) override { return kResultFalse; }
};

class CFuzzFactory : public CPluginFactory
{
public:
  CFuzzFactory() : CPluginFactory(PFactoryInfo{}) {}

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override { return fill(*info); }
  int32 PLUGIN_API countClasses() override { return gBytes->count(); }
  tresult PLUGIN_API getClassInfo(int32, PClassInfo* info) override { return fill(*info); }
  tresult PLUGIN_API getClassInfo2(int32, PClassInfo2* info) override { return fill(*info); }
  tresult PLUGIN_API getClassInfoUnicode(int32, PClassInfoW* info) override
  {
    const tresult result = fill(*info);
    // Most classes an effect, so that the instance's records are read too.
    if (info->category[0] & 1)
      std::memcpy(info->category, kVstAudioEffectClass, std::strlen(kVstAudioEffectClass) + 1);
    return result;
  }
  tresult PLUGIN_API createInstance(FIDString, FIDString iid, void** object) override
  {
    *object = nullptr;
    if (gBytes->result() != kResultOk)
      return kResultFalse;
    IPtr<CFuzzEffect> effect = owned(new CFuzzEffect);
    return effect->queryInterface(iid, object);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CBytes bytes{data, size};
  gBytes = &bytes;

  // The host's parameter text, through the layer's reader.
  String128 typed;
  CBytes copy{data, size};
  copy.take(typed);
  IPtr<Parameter> parameter = owned(new Parameter(ParameterInfo{}));
  ParamValue value = -1;
  if (parameter->fromString(typed, value))
    check(value == value && value - value == 0); // finite

  IPtr<CFuzzFactory> factory = owned(new CFuzzFactory);
  std::string text;
  zan::CError* e = zan::printInfo(factory.get(), nullptr, text);
  zan::CError::destroy(e);
  // Every field ended within its record: no zero and no control character
  // reached the text, and every line ended.
  for (const char c : text)
    check(uint8_t(c) >= 0x20 || c == '\n');
  check(text.empty() || text.back() == '\n');
  gBytes = nullptr;
  return 0;
}
