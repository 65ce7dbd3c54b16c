#include "tools/vst3host/HostApplication.h"

#include "Sources/Core/Runtime/Error.h"
#include "tools/vst3host/AttributeList.h"
#include "vst3/helpers/StringConvert.h"

using namespace Steinberg;

namespace zan {

tresult PLUGIN_API CHostApplication::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<Vst::IHostApplication>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

tresult PLUGIN_API CHostApplication::getName(Vst::String128 name)
{
  ZAN_CHECK_RETURN(name != nullptr, kInvalidArgument);
  copyAsciiToUtf16(name, 128, "zan vst3host");
  return kResultOk;
}

tresult PLUGIN_API CHostApplication::createInstance(TUID cid, TUID interfaceId, void** object)
{
  ZAN_CHECK_RETURN(cid != nullptr && interfaceId != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  *object = nullptr;
  if (!iidEqual(cid, Vst::IAttributeList::iid) || !iidEqual(interfaceId, Vst::IAttributeList::iid))
    return kResultFalse;
  *object = static_cast<Vst::IAttributeList*>(new CHostAttributeList);
  return kResultTrue;
}

} // namespace zan
