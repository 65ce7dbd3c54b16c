#pragma once
// The host context handed to initialize and to the factory.

#include "vst3/Base.h"

ZAN_VST3_ALIGN_PUSH

namespace Steinberg {
namespace Vst {

// Any host thread.
class IHostApplication : public FUnknown
{
public:
  virtual tresult PLUGIN_API getName(String128 name) = 0;
  // Host objects a plug-in may ask for (attribute lists, messages).
  virtual tresult PLUGIN_API createInstance(TUID cid, TUID interfaceId, void** object) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

} // namespace Vst
} // namespace Steinberg

ZAN_VST3_ALIGN_POP
