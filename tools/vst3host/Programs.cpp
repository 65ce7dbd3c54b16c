/*
 * Reaches an effect's programs the two ways a VST3 host can. Names come from the first program
 * list of IUnitInfo. The current program is chosen by setting the first program-change parameter
 * of the edit controller to a normalised step. parseProgramWord turns the --program word into a
 * number or a by-name request, and findProgram resolves a name against programNames. printPrograms
 * creates an instance only to read the names.
 */
#include "tools/vst3host/Programs.h"

#include "tools/common/CommandLine.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "vst3/helpers/Names.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zan {

namespace {

// Programs listed at most; a plug-in may claim any count.
constexpr int32 kMaxPrograms = 100000;

// Byte length is passed explicitly, so the conversion does not depend on a terminating zero.
CString fromUtf8(const std::string& utf8)
{
  CString text;
  text.setUTF8(reinterpret_cast<const uint8_t*>(utf8.data()), int32_t(utf8.size()));
  return text;
}

} // namespace

CError* programNames(IUnitInfo* units, std::vector<std::string>& names)
{
  // names is emptied on every path, so a report never leaves entries from an earlier call.
  names.clear();
  if (!units)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CPrograms_NoUnitInfo The effect has no unit information.");
  ProgramListInfo list{};
  // Only list 0 is read, even when the effect offers several.
  if (units->getProgramListCount() < 1 || units->getProgramListInfo(0, list) != kResultOk)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CPrograms_NoList The effect has no program list.");
  // The claimed count is bounded before the loop: a negative count, or one above kMaxPrograms, is
  // refused instead of asking for that many names.
  if (list.programCount < 0 || list.programCount > kMaxPrograms)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CPrograms_Count The program list claims %1 programs.",
                         CString::fromInt(list.programCount));
  for (int32 p = 0; p < list.programCount; ++p) {
    String128 name{};
    if (units->getProgramName(list.id, p, name) != kResultOk) {
      // A failure midway empties the list again, so the caller sees all names or none.
      names.clear();
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CPrograms_NoName Program %1 has no name.", CString::fromInt(p));
    }
    names.push_back(fieldText(name));
  }
  return nullptr;
}

// The answer comes from the first parameter flagged kIsProgramChange: step count 7 gives 8
// programs, and step count 0 gives 1. A missing controller, no such parameter, or a step count
// outside 0..kMaxPrograms-1 gives -1.
int32_t programCount(IEditController* controller)
{
  const int32 count = controller ? controller->getParameterCount() : 0;
  for (int32 i = 0; i < count; ++i) {
    ParameterInfo info{};
    if (controller->getParameterInfo(i, info) == kResultOk && (info.flags & ParameterInfo::kIsProgramChange))
      return info.stepCount >= 0 && info.stepCount < kMaxPrograms ? info.stepCount + 1 : -1;
  }
  return -1;
}

std::string parseProgramWord(const std::string& word, int32_t& number, bool& byName)
{
  byName = false;
  number = -1;
  if (word == "-1")
    return std::string();
  // At most nine digits always fit int32_t (999999999 < 2147483647), so stol cannot overflow;
  // "007" gives 7.
  if (!word.empty() && word.size() <= 9 && word.find_first_not_of("0123456789") == std::string::npos) {
    number = int32_t(std::stol(word));
    return std::string();
  }
  // Any other word starting with '-' is refused, for example "-2", as is the empty word. "12a" and
  // "Warm Pad" fall through to a by-name request.
  if (word.empty() || word[0] == '-')
    return "--program \"" + word + "\" is neither a program's number or name nor -1";
  byName = true;
  return std::string();
}

CError* findProgram(IUnitInfo* units, const std::string& name, int32_t& index)
{
  std::vector<std::string> names;
  if (CError* e = programNames(units, names))
    return e;
  // Both sides go through CString::toLower, so the match ignores letter case. The first program
  // with that name wins when names repeat, and index is untouched on failure.
  const CString wanted = fromUtf8(name).toLower();
  for (size_t p = 0; p < names.size(); ++p) {
    if (fromUtf8(names[p]).toLower() == wanted) {
      index = int32_t(p);
      return nullptr;
    }
  }
  return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CPrograms_NoSuchName No program is named \"%1\".", fromUtf8(name));
}

std::string refusedProgramName(const std::string& name, CError* report)
{
  return "--program \"" + name + "\": " + takeFirstLine(report) + " vst3host programs lists them";
}

// Only the first program-change parameter is used; the loop returns as soon as it finds one.
CError* selectProgram(IEditController* controller, int32_t index)
{
  ZAN_CHECK_RETURN(controller != nullptr,
                   ZAN_ERROR_NEW(gEmptyString, "@zanstr_CPrograms_NoController The effect has no edit controller."));
  const int32 count = controller->getParameterCount();
  for (int32 i = 0; i < count; ++i) {
    ParameterInfo info{};
    if (controller->getParameterInfo(i, info) != kResultOk || !(info.flags & ParameterInfo::kIsProgramChange))
      continue;
    if (index < 0 || index > info.stepCount)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CPrograms_Range Program %1 does not exist; there are %2.",
                           CString::fromInt(index), CString::fromInt(info.stepCount + 1));
    // The value is index divided by the step count: program 3 of step count 7 becomes 3/7 ≈
    // 0.4286. With step count 0 only index 0 passes the range check, and it is sent as 0.
    const double value = info.stepCount > 0 ? double(index) / double(info.stepCount) : 0.0;
    const tresult set = controller->setParamNormalized(info.id, value);
    if (set != kResultOk)
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CPrograms_Set setParamNormalized of the program parameter answered %1.",
                           CString(resultName(set)));
    return nullptr;
  }
  return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CPrograms_NoParameter The effect has no program-change parameter.");
}

// The instance lives in its own block, so it is destroyed before the names are formatted. out is
// appended to only when every step succeeded.
CError* printPrograms(IPluginFactory* factory, FUnknown* hostContext, std::string& out)
{
  TUID cid{};
  if (CError* e = findFirstEffectClass(factory, cid))
    return e;
  std::vector<std::string> names;
  {
    CVst3Instance instance;
    if (CError* e = instance.create(factory, cid, hostContext))
      return e;
    if (CError* e = programNames(instance.unitInfo(), names))
      return e;
  }
  for (size_t p = 0; p < names.size(); ++p)
    out += std::to_string(p) + ": " + names[p] + "\n";
  return nullptr;
}

} // namespace zan
