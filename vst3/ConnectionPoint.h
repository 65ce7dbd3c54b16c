#pragma once
// Connection between a component and a controller kept apart; the classes
// made here are their own controller, so they only answer it.

#include "vst3/Base.h"

ZAN_VST3_ALIGN_PUSH

namespace Steinberg {
namespace Vst {

// Messages are declared by whoever sends them; no Part does.
class IMessage;

// Host main thread.
class IConnectionPoint : public FUnknown
{
public:
  virtual tresult PLUGIN_API connect(IConnectionPoint* other) = 0;
  virtual tresult PLUGIN_API disconnect(IConnectionPoint* other) = 0;
  virtual tresult PLUGIN_API notify(IMessage* message) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

} // namespace Vst
} // namespace Steinberg

ZAN_VST3_ALIGN_POP
