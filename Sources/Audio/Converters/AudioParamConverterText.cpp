/*
 * Converts text-valued parameters whose plain value is the id of a string item. Both parse paths
 * report success with 0 and leave storing the text to the parameter, while formatText looks up the
 * rounded value in the given data.
 */
#include "Sources/Audio/Converters/AudioParamConverterText.h"

#include "Sources/Audio/Params/AudioParamData.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>

namespace zan {

CObject* CAudioParamConverterText::createObject()
{
  return createInPool<CAudioParamConverterText>();
}

double CAudioParamConverterText::parseText(const CAudioParamInfo&, int32_t, const CString&, bool* ok) const
{
  // Reporting success keeps callers from treating any typed text as an error.
  setOk(ok, true);
  return 0;
}

double CAudioParamConverterText::parseTextUnbounded(const CAudioParamInfo&, int32_t, const CString&, bool* ok) const
{
  setOk(ok, true);
  return 0;
}

CString CAudioParamConverterText::formatText(const CAudioParamInfo&, int32_t, const CAudioParamData* data, uint32_t,
                                             double value) const
{
  // Without data there is nothing to look up, so the text is empty.
  if (!data || !std::isfinite(value))
    return CString();
  // Ids are u32: anything outside names no item.
  const int64_t id = roundHalfAwayToInt64(value);
  if (id < 0 || id > int64_t(UINT32_MAX))
    return CString();
  // 2.6 rounds to id 3; what getString returns for an id with no item is up to the data.
  return data->getString(uint32_t(id));
}

} // namespace zan
