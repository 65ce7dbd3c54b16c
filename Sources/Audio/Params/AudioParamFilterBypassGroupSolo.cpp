#include "Sources/Audio/Params/AudioParamFilterBypassGroupSolo.h"

namespace zan {

CObject* CAudioParamFilterBypassGroupSoloDef::createObject()
{
  return createInPool<CAudioParamFilterBypassGroupSoloDef>();
}

CAudioParamFilter* CAudioParamFilterBypassGroupSoloDef::createFilter()
{
  return new CAudioParamFilterBypassGroupSolo();
}

void CAudioParamFilterBypassGroupSolo::apply(const CAudioParamFilterRecord* sources,
                                             const CAudioParamFilterRecord* destinations,
                                             const CAudioParamValueSet& set, CAudioParamChangeContext* context)
{
  const CAudioParamStorage& solo = *sources[0].values;
  double value = 1.0;
  for (int32_t g = 0; g < solo.getGroupCount(); ++g)
    if (solo.getElementCount(g) > 0 && solo.getGroupValues(g)[0] >= 0.5) {
      value = 0.0;
      break;
    }
  write(destinations[0], 0, set.changer, &value, 1, context);
}

} // namespace zan
