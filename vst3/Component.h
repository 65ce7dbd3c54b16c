#pragma once
// The processing component: its busses, routing and state, and the class
// category a factory gives the audio effects it offers.

#include "vst3/Factory.h"

#include <cstddef>

ZAN_VST3_ALIGN_PUSH

namespace Steinberg {

class IBStream;

namespace Vst {

using BusType = int32;
using IoMode = int32;

// Category of the classes that are audio effects (PClassInfo::category).
constexpr const char8* kVstAudioEffectClass = "Audio Module Class";

enum MediaTypes : MediaType
{
  kAudio = 0,
  kEvent = 1,
  kNumMediaTypes = 2,
};

enum BusDirections : BusDirection
{
  kInput = 0,
  kOutput = 1,
};

enum BusTypes : BusType
{
  kMain = 0,
  kAux = 1,
};

enum IoModes : IoMode
{
  kSimple = 0,
  kAdvanced = 1,
  kOfflineProcessing = 2,
};

struct BusInfo
{
  enum BusFlags : uint32
  {
    kDefaultActive = 1 << 0, // the host should activate the bus before processing
  };

  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};
static_assert(sizeof(BusInfo) == 276, "published size");
static_assert(offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268, "published offsets");

struct RoutingInfo
{
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12, "published size");

// Host main thread, processing off, unless noted.
class IComponent : public IPluginBase
{
public:
  virtual tresult PLUGIN_API getControllerClassId(TUID classId) = 0;
  virtual tresult PLUGIN_API setIoMode(IoMode mode) = 0;
  virtual int32 PLUGIN_API getBusCount(MediaType type, BusDirection direction) = 0;
  virtual tresult PLUGIN_API getBusInfo(MediaType type, BusDirection direction, int32 index, BusInfo& bus) = 0;
  virtual tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult PLUGIN_API activateBus(MediaType type, BusDirection direction, int32 index, TBool state) = 0;
  virtual tresult PLUGIN_API setActive(TBool state) = 0;
  // Any host thread but the audio thread.
  virtual tresult PLUGIN_API setState(IBStream* state) = 0;
  virtual tresult PLUGIN_API getState(IBStream* state) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

} // namespace Vst
} // namespace Steinberg

ZAN_VST3_ALIGN_POP
