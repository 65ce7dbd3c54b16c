#pragma once
// The busses a component declares, one list per media type and direction.
// Host main thread, processing off.

#include "vst3/AudioProcessor.h"

#include <memory>
#include <vector>

namespace Steinberg {
namespace Vst {

class Bus
{
public:
  Bus(const TChar* name, BusType busType, int32 flags);
  virtual ~Bus() = default;
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  const TChar* getName() const { return mName; }
  BusType getBusType() const { return mBusType; }
  int32 getFlags() const { return mFlags; }
  // Inactive until the host activates the bus.
  bool isActive() const { return mActive; }
  void setActive(bool state) { mActive = state; }

  // Name, type and flags; the derived class adds the channel count.
  virtual void getInfo(BusInfo& info) const;

private:
  String128 mName;
  BusType mBusType;
  int32 mFlags;
  bool mActive = false;
};

class AudioBus : public Bus
{
public:
  AudioBus(const TChar* name, BusType busType, int32 flags, SpeakerArrangement arrangement);

  SpeakerArrangement getArrangement() const { return mArrangement; }
  void setArrangement(SpeakerArrangement arrangement) { mArrangement = arrangement; }
  // The channel count is the number of speakers of the arrangement.
  void getInfo(BusInfo& info) const override;

private:
  SpeakerArrangement mArrangement;
};

class EventBus : public Bus
{
public:
  EventBus(const TChar* name, BusType busType, int32 flags, int32 channelCount);

  void getInfo(BusInfo& info) const override;

private:
  int32 mChannelCount;
};

class BusList
{
public:
  BusList(MediaType type, BusDirection direction) : mType(type), mDirection(direction) {}

  MediaType getType() const { return mType; }
  BusDirection getDirection() const { return mDirection; }
  int32 size() const { return int32(mBusses.size()); }
  // Null outside 0..size - 1.
  Bus* at(int32 index) const;
  Bus* append(std::unique_ptr<Bus> bus);
  void clear() { mBusses.clear(); }

private:
  MediaType mType;
  BusDirection mDirection;
  std::vector<std::unique_ptr<Bus>> mBusses;
};

} // namespace Vst
} // namespace Steinberg
