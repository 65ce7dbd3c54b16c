/*
 * Parameter queues whose storage is fixed up front: each queue reserves its points at
 * construction, and the changes object creates all its queues then, so later filling only reuses
 * memory. mUsed marks how many queues are live; clear hands them back for reuse under new ids.
 */
#include "tools/vst3host/ParameterChanges.h"

#include "Sources/Core/Runtime/Error.h"

using namespace Steinberg;

namespace zan {

// A capacity of zero or less still gives room for one point.
CHostParamValueQueue::CHostParamValueQueue(int32_t capacity) : mCapacity(size_t(capacity > 0 ? capacity : 1))
{
  mPoints.reserve(mCapacity);
}

tresult PLUGIN_API CHostParamValueQueue::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<Vst::IParamValueQueue>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

tresult PLUGIN_API CHostParamValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
  if (index < 0 || size_t(index) >= mPoints.size())
    return kResultFalse;
  sampleOffset = mPoints[size_t(index)].offset;
  value = mPoints[size_t(index)].value;
  return kResultOk;
}

tresult PLUGIN_API CHostParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index)
{
  ZAN_CHECK_RETURN(sampleOffset >= 0, kInvalidArgument);
  size_t at = mPoints.size();
  // Scans from the back, since points mostly arrive in rising offset order. Example: with offsets
  // 0, 64 and 128, a point at 64 stops at 2 and replaces index 1; a point at 100 is inserted at 2.
  while (at > 0 && mPoints[at - 1].offset > sampleOffset)
    --at;
  if (at > 0 && mPoints[at - 1].offset == sampleOffset) {
    mPoints[at - 1].value = value;
    index = int32(at - 1);
    return kResultOk;
  }
  // A replaced value needs no room, so a full queue still takes points at offsets it already
  // holds.
  if (mPoints.size() >= mCapacity)
    return kResultFalse;
  mPoints.insert(mPoints.begin() + std::ptrdiff_t(at), CPoint{sampleOffset, value});
  index = int32(at);
  return kResultOk;
}

void CHostParamValueQueue::reset(Vst::ParamID id)
{
  mId = id;
  // clear keeps the reserved capacity, so a reused queue does not allocate.
  mPoints.clear();
}

CHostParameterChanges::CHostParameterChanges(int32_t maxQueues, int32_t maxPointsPerQueue)
{
  for (int32_t i = 0; i < maxQueues; ++i)
    mQueues.push_back(owned(new CHostParamValueQueue(maxPointsPerQueue)));
}

tresult PLUGIN_API CHostParameterChanges::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<Vst::IParameterChanges>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

Vst::IParamValueQueue* PLUGIN_API CHostParameterChanges::getParameterData(int32 index)
{
  if (index < 0 || size_t(index) >= mUsed)
    return nullptr;
  return mQueues[size_t(index)].get();
}

Vst::IParamValueQueue* PLUGIN_API CHostParameterChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
  for (size_t i = 0; i < mUsed; ++i) {
    if (mQueues[i]->getParameterId() == id) {
      index = int32(i);
      return mQueues[i].get();
    }
  }
  if (mUsed >= mQueues.size())
    return nullptr;
  // A queue past mUsed is reused under the new id, with its old points cleared.
  mQueues[mUsed]->reset(id);
  index = int32(mUsed);
  return mQueues[mUsed++].get();
}

bool CHostParameterChanges::addPoint(Vst::ParamID id, int32_t sampleOffset, double value)
{
  int32 index = 0;
  Vst::IParamValueQueue* queue = addParameterData(id, index);
  // index first receives the queue's index, then the point's; the caller sees neither.
  return queue && queue->addPoint(sampleOffset, value, index) == kResultOk;
}

void CHostParameterChanges::clear()
{
  for (size_t i = 0; i < mUsed; ++i)
    mQueues[i]->reset(0);
  mUsed = 0;
}

} // namespace zan
