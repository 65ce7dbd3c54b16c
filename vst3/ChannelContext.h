#pragma once
// The host tells a plug-in about the track it sits on.

#include "vst3/AttributeList.h"

ZAN_VST3_ALIGN_PUSH

namespace Steinberg {
namespace Vst {
namespace ChannelContext {

// Attribute of the list: the track's name, a UTF-16 string.
constexpr const char8* kChannelNameKey = "channel name";

// Host main thread.
class IInfoListener : public FUnknown
{
public:
  virtual tresult PLUGIN_API setChannelContextInfos(IAttributeList* list) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);
};

} // namespace ChannelContext
} // namespace Vst
} // namespace Steinberg

ZAN_VST3_ALIGN_POP
