#include "Sources/Audio/Params/AudioParamFilterDef.h"

namespace zan {

CError* CAudioParamFilterDef::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // Pieces stay untrimmed: the names are written without blanks.
  getAttrString("src").split(mSources, ',', true, true);
  getAttrString("dst").split(mDestinations, ',', true, true);
  if (mSources.count() == 0)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamFilterDef_init_NoSrcParams No source parameters defined.");
  if (mDestinations.count() == 0)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioParamFilterDef_init_NoDstParams No destination parameters defined.");
  return nullptr;
}

} // namespace zan
