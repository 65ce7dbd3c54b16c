#include "tools/vst3host/ComponentHandler.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Platform/HeldLocks.h"

#include <algorithm>

using namespace Steinberg;

namespace zan {

CRecordingComponentHandler::CRecordingComponentHandler() : mSlots(new CSlot[kCapacity]) {}

tresult PLUGIN_API CRecordingComponentHandler::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<Vst::IComponentHandler>(this, iid, object) || queryFace<Vst::IUnitHandler>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

tresult PLUGIN_API CRecordingComponentHandler::beginEdit(Vst::ParamID id)
{
  record({CCall::kBeginEdit, int64_t(id), 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API CRecordingComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
  record({CCall::kPerformEdit, int64_t(id), valueNormalized, 0});
  return kResultOk;
}

tresult PLUGIN_API CRecordingComponentHandler::endEdit(Vst::ParamID id)
{
  record({CCall::kEndEdit, int64_t(id), 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API CRecordingComponentHandler::restartComponent(int32 flags)
{
  record({CCall::kRestartComponent, int64_t(flags), 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API CRecordingComponentHandler::notifyUnitSelection(Vst::UnitID unitId)
{
  record({CCall::kUnitSelection, int64_t(unitId), 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API CRecordingComponentHandler::notifyProgramListChange(Vst::ProgramListID listId, int32 programIndex)
{
  record({CCall::kProgramListChange, int64_t(listId), 0.0, programIndex});
  return kResultOk;
}

std::vector<CRecordingComponentHandler::CCall> CRecordingComponentHandler::calls() const
{
  std::vector<CCall> calls;
  const size_t taken = std::min(mTaken.load(std::memory_order_acquire), kCapacity);
  // A slot taken but not yet written ends the copy: later ones came after it.
  for (size_t i = 0; i < taken && mSlots[i].ready.load(std::memory_order_acquire); ++i)
    calls.push_back(mSlots[i].call);
  return calls;
}

size_t CRecordingComponentHandler::dropped() const
{
  const size_t taken = mTaken.load(std::memory_order_relaxed);
  return taken > kCapacity ? taken - kCapacity : 0;
}

void CRecordingComponentHandler::clear()
{
  const size_t taken = std::min(mTaken.load(std::memory_order_relaxed), kCapacity);
  for (size_t i = 0; i < taken; ++i)
    mSlots[i].ready.store(false, std::memory_order_relaxed);
  mTaken.store(0, std::memory_order_release);
}

void CRecordingComponentHandler::record(const CCall& call)
{
  const size_t slot = mTaken.fetch_add(1, std::memory_order_acq_rel);
  if (slot >= kCapacity)
    return;
  mSlots[slot].call = call;
  mSlots[slot].call.thread = pthread_self();
  mSlots[slot].call.underLock = CHeldLocks::count() > 0;
  mSlots[slot].ready.store(true, std::memory_order_release);
}

} // namespace zan
