/*
 * Builds the busses a component declares and fills the host's BusInfo from them: the base bus
 * writes name, type and flags, and each derived bus adds its channel count. The list owns its
 * busses through unique pointers, so the raw pointers it hands out stay valid until clear.
 */
#include "vst3/helpers/BusList.h"

#include <cstring>

namespace Steinberg {
namespace Vst {

Bus::Bus(const TChar* name, BusType busType, int32 flags) : mName{}, mBusType(busType), mFlags(flags)
{
  // Copies at most 127 units, so mName, zero-filled by mName{}, always keeps a terminating zero; a
  // null name leaves it empty, and a 200-unit name keeps its first 127.
  for (int32 i = 0; name && i < 127 && name[i]; ++i)
    mName[i] = name[i];
}

void Bus::getInfo(BusInfo& info) const
{
  std::memcpy(info.name, mName, sizeof mName);
  info.busType = mBusType;
  info.flags = uint32(mFlags);
}

AudioBus::AudioBus(const TChar* name, BusType busType, int32 flags, SpeakerArrangement arrangement)
    : Bus(name, busType, flags), mArrangement(arrangement)
{
}

void AudioBus::getInfo(BusInfo& info) const
{
  Bus::getInfo(info);
  // Each set bit of the arrangement counts as one speaker: an arrangement of 0b111 gives three
  // channels.
  info.channelCount = __builtin_popcountll(mArrangement);
}

EventBus::EventBus(const TChar* name, BusType busType, int32 flags, int32 channelCount)
    : Bus(name, busType, flags), mChannelCount(channelCount)
{
}

void EventBus::getInfo(BusInfo& info) const
{
  Bus::getInfo(info);
  info.channelCount = mChannelCount;
}

Bus* BusList::at(int32 index) const
{
  if (index < 0 || index >= size())
    return nullptr;
  return mBusses[size_t(index)].get();
}

Bus* BusList::append(std::unique_ptr<Bus> bus)
{
  mBusses.push_back(std::move(bus));
  return mBusses.back().get();
}

} // namespace Vst
} // namespace Steinberg
