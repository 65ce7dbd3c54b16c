#pragma once
// "audio:param-filter-bypass-group-solo": one destination that is 1 while no
// group of the source (a per-group solo switch) is soloed, else 0.

#include "Sources/Audio/Params/AudioParamFilter.h"
#include "Sources/Audio/Params/AudioParamFilterDef.h"

namespace zan {

class CAudioParamFilterBypassGroupSoloDef : public CAudioParamFilterDef
{
public:
  static CObject* createObject();
  CAudioParamFilter* createFilter() override;
};

class CAudioParamFilterBypassGroupSolo : public CAudioParamFilter
{
public:
  int32_t getSrcParamCount() const override { return 1; }
  int32_t getDstParamCount() const override { return 1; }

protected:
  void apply(const CAudioParamFilterRecord* sources, const CAudioParamFilterRecord* destinations,
             const CAudioParamValueSet& set, CAudioParamChangeContext* context) override;
};

} // namespace zan
