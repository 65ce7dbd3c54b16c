#pragma once
// The test host's parameter changes of one block: point queues with room
// fixed at construction, so neither the host filling them nor a plug-in
// adding output changes allocates on the audio thread. Host main thread
// fills and clears them between blocks; the plug-in reads and adds inside
// process.

#include "vst3/ParameterChanges.h"
#include "vst3/helpers/FObject.h"
#include "vst3/helpers/IPtr.h"

#include <vector>

namespace zan {

class CHostParamValueQueue : public Steinberg::FObject, public Steinberg::Vst::IParamValueQueue
{
public:
  ZAN_VST3_OBJECT(CHostParamValueQueue, FObject)
  ZAN_VST3_REFCOUNT

  explicit CHostParamValueQueue(int32_t capacity);

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return Steinberg::int32(mPoints.size()); }
  // kResultFalse for an index without a point.
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  // Keeps the points ordered by offset; a point at an offset taken already
  // replaces its value. kResultFalse when the queue is full.
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

  void reset(Steinberg::Vst::ParamID id);

private:
  struct CPoint
  {
    Steinberg::int32 offset;
    Steinberg::Vst::ParamValue value;
  };

  Steinberg::Vst::ParamID mId = 0;
  std::vector<CPoint> mPoints; // capacity reserved at construction
  size_t mCapacity;
};

class CHostParameterChanges : public Steinberg::FObject, public Steinberg::Vst::IParameterChanges
{
public:
  ZAN_VST3_OBJECT(CHostParameterChanges, FObject)
  ZAN_VST3_REFCOUNT

  CHostParameterChanges(int32_t maxQueues, int32_t maxPointsPerQueue);

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override { return Steinberg::int32(mUsed); }
  // Null for an index without a queue.
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  // The queue of id (a new one when there is none); null when every queue
  // is taken.
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                               Steinberg::int32& index) override;

  // Host side: one point for id; false when there is no room.
  bool addPoint(Steinberg::Vst::ParamID id, int32_t sampleOffset, double value);
  // Empties every queue.
  void clear();

private:
  std::vector<Steinberg::IPtr<CHostParamValueQueue>> mQueues;
  size_t mUsed = 0;
};

} // namespace zan
