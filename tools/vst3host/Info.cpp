#include "tools/vst3host/Info.h"

#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/Module.h"
#include "vst3/helpers/Names.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zan {

namespace {

// Items shown per list; a plug-in may claim any count.
constexpr int32 kMaxListed = 1024;

void line(std::string& out, int indent, const char* format, ...) __attribute__((format(printf, 3, 4)));

void line(std::string& out, int indent, const char* format, ...)
{
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  out.append(size_t(indent) * 2, ' ');
  out += text;
  out += '\n';
}

// The number of items to show of count, after a line for those left out.
int32 listed(std::string& out, int indent, int32 count)
{
  if (count <= kMaxListed)
    return count < 0 ? 0 : count;
  line(out, indent, "(%" PRId32 " reported, the first %" PRId32 " shown)", count, kMaxListed);
  return kMaxListed;
}

std::string flagsText(int32 flags, const std::initializer_list<std::pair<int32, const char*>>& names)
{
  std::string text;
  int32 rest = flags;
  for (const auto& [bit, name] : names) {
    if (flags & bit) {
      text += text.empty() ? "" : " ";
      text += name;
      rest &= ~bit;
    }
  }
  if (rest != 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%" PRIX32, uint32(rest));
    text += text.empty() ? "" : " ";
    text += hex;
  }
  return text.empty() ? "none" : text;
}

void printBusses(IComponent* component, IAudioProcessor* processor, std::string& out)
{
  line(out, 1, "busses");
  for (MediaType type : {kAudio, kEvent}) {
    for (BusDirection direction : {kInput, kOutput}) {
      const int32 count = listed(out, 2, component->getBusCount(type, direction));
      for (int32 i = 0; i < count; ++i) {
        BusInfo bus{};
        const tresult result = component->getBusInfo(type, direction, i, bus);
        if (result != kResultOk) {
          line(out, 2, "%s %s %" PRId32 ": no information (%s)", mediaTypeName(type), busDirectionName(direction), i,
               resultName(result));
          continue;
        }
        std::string arrangement;
        SpeakerArrangement speakers = 0;
        if (type == kAudio && processor->getBusArrangement(direction, i, speakers) == kResultOk) {
          char hex[32];
          std::snprintf(hex, sizeof hex, ", arrangement 0x%" PRIX64, uint64_t(speakers));
          arrangement = hex;
        }
        line(out, 2, "%s %s %" PRId32 ": \"%s\" %s, %" PRId32 " channels, flags %s%s", mediaTypeName(type),
             busDirectionName(direction), i, fieldText(bus.name).c_str(), busTypeName(bus.busType), bus.channelCount,
             flagsText(int32(bus.flags), {{BusInfo::kDefaultActive, "default-active"}}).c_str(), arrangement.c_str());
      }
    }
  }
}

void printParameters(IEditController* controller, std::string& out)
{
  const int32 reported = controller->getParameterCount();
  line(out, 1, "parameters: %" PRId32, reported);
  const int32 count = listed(out, 2, reported);
  for (int32 i = 0; i < count; ++i) {
    ParameterInfo info{};
    const tresult result = controller->getParameterInfo(i, info);
    if (result != kResultOk) {
      line(out, 2, "%" PRId32 ": no information (%s)", i, resultName(result));
      continue;
    }
    String128 text{};
    const std::string value = controller->getParamStringByValue(info.id, controller->getParamNormalized(info.id),
                                                                text) == kResultOk
                                  ? fieldText(text)
                                  : std::string("?");
    line(out, 2, "id %" PRIu32 ": \"%s\" short \"%s\" units \"%s\", steps %" PRId32 ", default %g, unit %" PRId32
                 ", flags %s, value \"%s\"",
         info.id, fieldText(info.title).c_str(), fieldText(info.shortTitle).c_str(), fieldText(info.units).c_str(),
         info.stepCount, info.defaultNormalizedValue, info.unitId,
         flagsText(info.flags, {{ParameterInfo::kCanAutomate, "can-automate"},
                                {ParameterInfo::kIsReadOnly, "read-only"},
                                {ParameterInfo::kIsWrapAround, "wrap-around"},
                                {ParameterInfo::kIsList, "list"},
                                {ParameterInfo::kIsHidden, "hidden"},
                                {ParameterInfo::kIsProgramChange, "program-change"},
                                {ParameterInfo::kIsBypass, "bypass"}})
             .c_str(),
         value.c_str());
  }
}

void printUnits(IUnitInfo* units, std::string& out)
{
  if (!units) {
    line(out, 1, "units: no IUnitInfo");
    return;
  }
  const int32 unitCount = units->getUnitCount();
  line(out, 1, "units: %" PRId32, unitCount);
  const int32 shownUnits = listed(out, 2, unitCount);
  for (int32 i = 0; i < shownUnits; ++i) {
    UnitInfo info{};
    const tresult result = units->getUnitInfo(i, info);
    if (result != kResultOk) {
      line(out, 2, "%" PRId32 ": no information (%s)", i, resultName(result));
      continue;
    }
    line(out, 2, "id %" PRId32 ": \"%s\", parent %" PRId32 ", program list %" PRId32, info.id,
         fieldText(info.name).c_str(), info.parentUnitId, info.programListId);
  }
  const int32 listCount = units->getProgramListCount();
  line(out, 1, "program lists: %" PRId32, listCount);
  const int32 shownLists = listed(out, 2, listCount);
  for (int32 i = 0; i < shownLists; ++i) {
    ProgramListInfo info{};
    const tresult result = units->getProgramListInfo(i, info);
    if (result != kResultOk) {
      line(out, 2, "%" PRId32 ": no information (%s)", i, resultName(result));
      continue;
    }
    line(out, 2, "id %" PRId32 ": \"%s\", %" PRId32 " programs", info.id, fieldText(info.name).c_str(),
         info.programCount);
    const int32 programs = listed(out, 3, info.programCount);
    for (int32 p = 0; p < programs; ++p) {
      String128 name{};
      if (units->getProgramName(info.id, p, name) == kResultOk)
        line(out, 3, "%" PRId32 ": \"%s\"", p, fieldText(name).c_str());
      else
        line(out, 3, "%" PRId32 ": no name", p);
    }
  }
}

} // namespace

CError* printInfo(IPluginFactory* factory, FUnknown* hostContext, std::string& out)
{
  ZAN_CHECK_RETURN(factory != nullptr, ZAN_ERROR_NEW(gEmptyString, "@zanstr_Info_printInfo_NoFactory No factory."));
  PFactoryInfo info{};
  const tresult result = factory->getFactoryInfo(&info);
  line(out, 0, "factory");
  if (result != kResultOk) {
    line(out, 1, "no information (%s)", resultName(result));
  } else {
    line(out, 1, "vendor \"%s\"", fieldText(info.vendor).c_str());
    line(out, 1, "url \"%s\"", fieldText(info.url).c_str());
    line(out, 1, "email \"%s\"", fieldText(info.email).c_str());
    line(out, 1, "flags %s",
         flagsText(info.flags, {{PFactoryInfo::kClassesDiscardable, "classes-discardable"},
                                {PFactoryInfo::kLicenseCheck, "license-check"},
                                {PFactoryInfo::kComponentNonDiscardable, "component-non-discardable"},
                                {PFactoryInfo::kUnicode, "unicode"}})
             .c_str());
  }
  const int32 reported = factory->countClasses();
  line(out, 1, "classes: %" PRId32, reported);
  const int32 count = listed(out, 1, reported);
  for (int32 i = 0; i < count; ++i) {
    CClassRecord record;
    if (CError* e = readClassRecord(factory, i, record)) {
      line(out, 0, "class %" PRId32 ": %s", i, takeFirstLine(e).c_str());
      continue;
    }
    line(out, 0, "class %" PRId32 " (from IPluginFactory%s)", i,
         record.form == 3 ? "3" : record.form == 2 ? "2" : "");
    line(out, 1, "cid %s", cidText(record.cid).c_str());
    line(out, 1, "name \"%s\"", record.name.c_str());
    line(out, 1, "category \"%s\"", record.category.c_str());
    if (record.form >= 2) {
      line(out, 1, "subcategories \"%s\"", record.subCategories.c_str());
      line(out, 1, "vendor \"%s\"", record.vendor.c_str());
      line(out, 1, "version \"%s\"", record.version.c_str());
      line(out, 1, "sdk version \"%s\"", record.sdkVersion.c_str());
      line(out, 1, "class flags 0x%" PRIX32, record.classFlags);
    }
    line(out, 1, "cardinality %" PRId32, record.cardinality);
    if (record.category != kVstAudioEffectClass)
      continue;
    CVst3Instance instance;
    if (CError* e = instance.create(factory, record.cid, hostContext))
      return e;
    printBusses(instance.component(), instance.processor(), out);
    printParameters(instance.controller(), out);
    printUnits(instance.unitInfo(), out);
  }
  return nullptr;
}

} // namespace zan
