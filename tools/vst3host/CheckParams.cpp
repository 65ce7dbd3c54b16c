#include "tools/vst3host/CheckParams.h"

#include "tools/vst3host/CheckFindings.h"
#include "tools/vst3host/ComponentHandler.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "vst3/EditController.h"
#include "vst3/UnitInfo.h"
#include "vst3/helpers/IPtr.h"
#include "vst3/helpers/Names.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zan {

namespace {

template <size_t N>
bool terminated(const char16_t (&field)[N])
{
  for (size_t i = 0; i < N; ++i)
    if (field[i] == 0)
      return true;
  return false;
}

// Records, and the text round trip: a parameter's text of a value reads
// back to a value with the same text (hosts show the text, so a round trip
// that moves the value would make a typed value jump).
void checkRecords(CCheckFindings& c, IEditController* controller, std::vector<ParameterInfo>& infos)
{
  const int32 count = controller->getParameterCount();
  if (!c.expect(count >= 0 && count <= 100000, "parameter count", "%d", int(count)))
    return;
  std::set<ParamID> ids;
  int32 programChanges = 0;
  int32 bypasses = 0;
  for (int32 i = 0; i < count; ++i) {
    ParameterInfo info{};
    const tresult got = controller->getParameterInfo(i, info);
    const std::string what = "parameter " + std::to_string(i);
    if (!c.expect(got == kResultOk, what + " information", "%s", resultName(got)))
      continue;
    infos.push_back(info);
    c.expect(ids.insert(info.id).second, what + " id unique", "%u given twice", unsigned(info.id));
    c.expect(terminated(info.title) && info.title[0] != 0 && terminated(info.shortTitle) && terminated(info.units),
             what + " texts", "title empty or a field without its zero");
    c.expect(info.stepCount >= 0, what + " step count", "%d", int(info.stepCount));
    c.expect(info.defaultNormalizedValue >= 0.0 && info.defaultNormalizedValue <= 1.0, what + " default",
             "%g outside 0..1", info.defaultNormalizedValue);
    const double now = controller->getParamNormalized(info.id);
    c.expect(now >= 0.0 && now <= 1.0, what + " value", "%g outside 0..1", now);
    if (info.flags & ParameterInfo::kIsProgramChange) {
      ++programChanges;
      c.expect(!(info.flags & ParameterInfo::kCanAutomate) && (info.flags & ParameterInfo::kIsList),
               what + " program change is a list, not automated", "flags 0x%x", unsigned(info.flags));
    }
    if (info.flags & ParameterInfo::kIsBypass) {
      ++bypasses;
      c.expect(info.stepCount == 1, what + " bypass is a switch", "step count %d", int(info.stepCount));
    }
  }
  ParameterInfo beyond{};
  c.expect(controller->getParameterInfo(count, beyond) != kResultOk, "parameter past the end", "answered");
  c.expect(programChanges <= 1 && bypasses <= 1, "one program change and one bypass at most", "%d and %d",
           int(programChanges), int(bypasses));

  for (const ParameterInfo& info : infos) {
    if (!(info.flags & ParameterInfo::kCanAutomate))
      continue;
    const std::string what = "parameter " + fieldText(info.title) + " text round trip";
    bool ok = true;
    std::string why;
    const int steps = info.stepCount > 0 ? info.stepCount : 8;
    for (int k = 0; k <= steps && ok; ++k) {
      const double v = double(k) / steps;
      String128 text{};
      String128 again{};
      double back = -1.0;
      const tresult shown = controller->getParamStringByValue(info.id, v, text);
      const tresult read = controller->getParamValueByString(info.id, text, back);
      const tresult reshown = read == kResultOk ? controller->getParamStringByValue(info.id, back, again) : read;
      ok = shown == kResultOk && read == kResultOk && reshown == kResultOk && back >= 0.0 && back <= 1.0 &&
           fieldText(text) == fieldText(again);
      if (!ok)
        why = "value " + std::to_string(v) + " shown \"" + fieldText(text) + "\", read back " + std::to_string(back) +
              " (" + resultName(read) + "), shown \"" + fieldText(again) + "\"";
    }
    c.expect(ok, what, "%s", why.c_str());
  }
}

void checkUnits(CCheckFindings& c, IUnitInfo* units, std::vector<ProgramListInfo>& lists)
{
  if (!units) {
    c.expect(true, "units: none offered", "%s", "");
    return;
  }
  const int32 unitCount = units->getUnitCount();
  if (!c.expect(unitCount >= 1 && unitCount <= 10000, "unit count", "%d", int(unitCount)))
    return;
  const int32 listCount = units->getProgramListCount();
  c.expect(listCount >= 0 && listCount <= 10000, "program list count", "%d", int(listCount));
  bool root = false;
  std::set<ProgramListID> listIds;
  for (int32 i = 0; i < listCount && i <= 10000; ++i) {
    ProgramListInfo list{};
    const tresult got = units->getProgramListInfo(i, list);
    const std::string what = "program list " + std::to_string(i);
    if (!c.expect(got == kResultOk, what + " information", "%s", resultName(got)))
      continue;
    c.expect(terminated(list.name) && list.name[0] != 0, what + " name", "empty or without its zero");
    if (!c.expect(list.programCount >= 1 && list.programCount <= 100000, what + " program count", "%d",
                  int(list.programCount)))
      continue;
    lists.push_back(list);
    listIds.insert(list.id);
    bool named = true;
    for (int32 p = 0; p < list.programCount && named; ++p) {
      String128 name{};
      named = units->getProgramName(list.id, p, name) == kResultOk && terminated(name);
    }
    c.expect(named, what + " program names", "a program without a name");
  }
  for (int32 i = 0; i < unitCount && i <= 10000; ++i) {
    UnitInfo unit{};
    const tresult got = units->getUnitInfo(i, unit);
    const std::string what = "unit " + std::to_string(i);
    if (!c.expect(got == kResultOk, what + " information", "%s", resultName(got)))
      continue;
    root |= unit.id == kRootUnitId && unit.parentUnitId == kNoParentUnitId;
    c.expect(terminated(unit.name) && unit.name[0] != 0, what + " name", "empty or without its zero");
    c.expect(unit.programListId == kNoProgramListId || listIds.count(unit.programListId) == 1,
             what + " program list", "names list %d, which is not offered", int(unit.programListId));
  }
  c.expect(root, "root unit", "no unit 0 without parent");
  UnitInfo beyond{};
  c.expect(units->getUnitInfo(unitCount, beyond) != kResultOk, "unit past the end", "answered");
}

// The program-change parameter moved by value, as hosts switch programs:
// the value stays where the host put it and is not sent back.
void checkProgramSwitch(CCheckFindings& c, IEditController* controller, CRecordingComponentHandler* handler,
                        const std::vector<ParameterInfo>& infos)
{
  for (const ParameterInfo& info : infos) {
    if (!(info.flags & ParameterInfo::kIsProgramChange) || info.stepCount < 1)
      continue;
    const std::string what = "program switch by value (" + fieldText(info.title) + ")";
    const double before = controller->getParamNormalized(info.id);
    const double target = controller->plainParamToNormalized(info.id, 1.0);
    handler->clear();
    const tresult set = controller->setParamNormalized(info.id, target);
    const double after = controller->getParamNormalized(info.id);
    bool echoed = false;
    for (const CRecordingComponentHandler::CCall& call : handler->calls())
      echoed |= call.kind == CRecordingComponentHandler::CCall::kPerformEdit && call.id == int64_t(info.id);
    c.expect(set == kResultOk && std::fabs(after - target) < 1e-9 && !echoed, what,
             "%s, value %g for %g%s", resultName(set), after, target, echoed ? ", sent back" : "");
    (void)controller->setParamNormalized(info.id, before);
  }
}

} // namespace

int checkParameters(IPluginFactory* factory, const TUID cid, FUnknown* hostContext, const std::string& prefix,
                    std::string& out)
{
  CCheckFindings c(out, prefix);
  IPtr<CRecordingComponentHandler> handler = owned(new CRecordingComponentHandler);
  CVst3Instance instance;
  if (CError* e = instance.create(factory, cid, hostContext, handler.get())) {
    c.expect(false, "instance for the parameters", "%s", takeFirstLine(e).c_str());
    return c.failures();
  }
  std::vector<ParameterInfo> infos;
  std::vector<ProgramListInfo> lists;
  checkRecords(c, instance.controller(), infos);
  checkUnits(c, instance.unitInfo(), lists);
  checkProgramSwitch(c, instance.controller(), handler.get(), infos);
  instance.destroy();
  return c.failures();
}

} // namespace zan
