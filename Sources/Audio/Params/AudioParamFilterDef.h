#pragma once
// A parameter filter as the definition data declares it: the computation by
// type, "src" and "dst" as ','-separated parameter names relative to the
// owning process. The process makes a filter with createFilter, maps the
// names to full ones and hands them to CAudioParamFilter::init.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/StringArray.h"

namespace zan {

class CAudioParamFilter;

class CAudioParamFilterDef : public CObject
{
public:
  [[nodiscard]] CError* init() override;

  // A new, empty filter of this definition's computation; the caller owns it.
  virtual CAudioParamFilter* createFilter() = 0;

  const CStringArray& sourceNames() const { return mSources; }
  const CStringArray& destinationNames() const { return mDestinations; }

private:
  CStringArray mSources;
  CStringArray mDestinations;
};

} // namespace zan
