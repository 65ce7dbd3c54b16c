/*
 * Records the plug-in's handler calls into a fixed array of slots and, in echo mode, answers its
 * edits as a host that keeps one value per parameter. record claims a slot with one atomic
 * increment and marks it ready after writing it, so calls copies only a prefix of complete
 * records, and dropped counts the calls past kCapacity. startEcho builds a sorted array of echo
 * entries from the controller's parameters. performEdit stores each value there and sets flags,
 * which echoToController and takeEchoChanges clear with an exchange, so each edit is answered at
 * most once on each side.
 */
#include "tools/vst3host/ComponentHandler.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Platform/HeldLocks.h"

#include <algorithm>

using namespace Steinberg;

namespace zan {

// All kCapacity slots are made here, so record never allocates.
CRecordingComponentHandler::CRecordingComponentHandler() : mSlots(new CSlot[kCapacity]) {}

tresult PLUGIN_API CRecordingComponentHandler::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  // Only the two handler interfaces are answered here; any other iid falls to FObject.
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
  // Recorded before the echo, so the record holds the value as sent, not the rounded one.
  record({CCall::kPerformEdit, int64_t(id), valueNormalized, 0});
  if (CEcho* echo = echoOf(id)) {
    // With kSingle, 0.1 is kept as double(float(0.1)), 0.100000001490116..., and that is the value
    // setParamNormalized and the next block receive.
    const double kept =
        mEchoPrecision == EEchoPrecision::kSingle ? double(float(valueNormalized)) : valueNormalized;
    echo->value.store(kept, std::memory_order_relaxed);
    // kept is released after value is stored, so a keptValue that sees kept reads this value or a
    // later one.
    echo->kept.store(true, std::memory_order_release);
    echo->toProcess.store(true, std::memory_order_release);
    // The answer is made at once only on the thread startEcho ran on, and only while fewer than
    // kEchoesInsideEdit answers were made since the last round; the 257th such edit in a round
    // waits for echoToController.
    if (mEchoTiming == EEchoTiming::kInsideEdit && pthread_equal(pthread_self(), mEchoThread) &&
        mEchoedInsideEdit < kEchoesInsideEdit) {
      ++mEchoedInsideEdit;
      (void)mEchoController->setParamNormalized(id, kept);
    } else {
      // A second edit before the next round only replaces value, so one answer goes out, carrying
      // the latest value.
      echo->toController.store(true, std::memory_order_release);
    }
  }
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
  // mTaken keeps counting past kCapacity when calls are dropped, so the copy is bounded by the
  // slots.
  const size_t taken = std::min(mTaken.load(std::memory_order_acquire), kCapacity);
  // A slot taken but not yet written ends the copy: later ones came after it.
  for (size_t i = 0; i < taken && mSlots[i].ready.load(std::memory_order_acquire); ++i)
    calls.push_back(mSlots[i].call);
  return calls;
}

size_t CRecordingComponentHandler::dropped() const
{
  const size_t taken = mTaken.load(std::memory_order_relaxed);
  // After 4100 calls, taken is 4100 and dropped answers 4.
  return taken > kCapacity ? taken - kCapacity : 0;
}

void CRecordingComponentHandler::clear()
{
  // Resetting mTaken to 0 also clears dropped; it is stored last, so new records start again from
  // slot 0 with every ready flag already false.
  const size_t taken = std::min(mTaken.load(std::memory_order_relaxed), kCapacity);
  for (size_t i = 0; i < taken; ++i)
    mSlots[i].ready.store(false, std::memory_order_relaxed);
  mTaken.store(0, std::memory_order_release);
}

void CRecordingComponentHandler::startEcho(Vst::IEditController* controller, EEchoTiming timing,
                                           EEchoPrecision precision)
{
  // Any earlier echo is dropped first, so a null controller leaves echo mode off.
  stopEcho();
  if (!controller)
    return;
  std::vector<Vst::ParamID> ids;
  for (int32 i = 0; i < controller->getParameterCount(); ++i) {
    Vst::ParameterInfo info{};
    // Parameters whose info cannot be read, and the program-change parameter, get no entry and are
    // never echoed.
    if (controller->getParameterInfo(i, info) == kResultTrue && !(info.flags & Vst::ParameterInfo::kIsProgramChange))
      ids.push_back(info.id);
  }
  // Sorted and made unique so that echoOf can binary-search and a parameter listed twice gets one
  // entry and one kept value.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  mEchoes.reset(new CEcho[ids.size()]);
  for (size_t i = 0; i < ids.size(); ++i)
    mEchoes[i].id = ids[i];
  mEchoCount = ids.size();
  mEchoController = controller;
  mEchoTiming = timing;
  mEchoPrecision = precision;
  // kInsideEdit answers at once only on this thread.
  mEchoThread = pthread_self();
  mEchoedInsideEdit = 0;
}

void CRecordingComponentHandler::stopEcho()
{
  // Once mEchoCount is 0, echoOf searches an empty range, so later edits are only recorded.
  mEchoController = nullptr;
  mEchoCount = 0;
  mEchoes.reset();
}

CRecordingComponentHandler::CEcho* CRecordingComponentHandler::echoOf(Vst::ParamID id) const
{
  CEcho* first = mEchoes.get();
  CEcho* last = first + mEchoCount;
  // lower_bound finds the first entry not below id; that entry belongs to id only if its id is
  // equal.
  CEcho* at = std::lower_bound(first, last, id, [](const CEcho& e, Vst::ParamID v) { return e.id < v; });
  return at != last && at->id == id ? at : nullptr;
}

int32_t CRecordingComponentHandler::echoToController()
{
  // Each round allows up to kEchoesInsideEdit more answers inside performEdit.
  mEchoedInsideEdit = 0;
  int32_t made = 0;
  for (size_t i = 0; i < mEchoCount && mEchoController; ++i) {
    CEcho& echo = mEchoes[i];
    // exchange reads and clears the flag in one step, so an edit that lands afterwards sets it
    // again and is answered next round.
    if (!echo.toController.exchange(false, std::memory_order_acq_rel))
      continue;
    (void)mEchoController->setParamNormalized(echo.id, echo.value.load(std::memory_order_relaxed));
    ++made;
  }
  return made;
}

int32_t CRecordingComponentHandler::takeEchoChanges(CHostParameterChanges& changes)
{
  int32_t added = 0;
  for (size_t i = 0; i < mEchoCount; ++i) {
    CEcho& echo = mEchoes[i];
    if (!echo.toProcess.exchange(false, std::memory_order_acq_rel))
      continue;
    // Offset 0 places the change at the block's start; the flag is already cleared, so a point
    // that addPoint refuses is not tried again.
    if (changes.addPoint(echo.id, 0, echo.value.load(std::memory_order_relaxed)))
      ++added;
  }
  return added;
}

int32_t CRecordingComponentHandler::pendingEchoes() const
{
  int32_t n = 0;
  for (size_t i = 0; i < mEchoCount; ++i)
    n += int32_t(mEchoes[i].toController.load(std::memory_order_acquire)) +
         int32_t(mEchoes[i].toProcess.load(std::memory_order_acquire));
  return n;
}

bool CRecordingComponentHandler::keptValue(Vst::ParamID id, float& value) const
{
  const CEcho* echo = echoOf(id);
  // False for an id with no entry and for an echoed id that has not been edited yet.
  if (!echo || !echo->kept.load(std::memory_order_acquire))
    return false;
  value = float(echo->value.load(std::memory_order_relaxed));
  return true;
}

void CRecordingComponentHandler::record(const CCall& call)
{
  // fetch_add gives each concurrent caller its own slot; the counter keeps going past kCapacity so
  // that dropped can count the excess.
  const size_t slot = mTaken.fetch_add(1, std::memory_order_acq_rel);
  if (slot >= kCapacity)
    return;
  mSlots[slot].call = call;
  mSlots[slot].call.thread = pthread_self();
  mSlots[slot].call.underLock = CHeldLocks::count() > 0;
  // ready is released last, so calls sees the whole record, the thread and lock flag included.
  mSlots[slot].ready.store(true, std::memory_order_release);
}

} // namespace zan
