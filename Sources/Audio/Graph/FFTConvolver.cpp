#include "Sources/Audio/Graph/FFTConvolver.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Platform/UnfairLock.h"

namespace zan {

namespace {

// Phase shifts in sixteenths of a stage's block, by stage and slot.
constexpr int32_t kShifts[CFFTConvolver::kMaxStages][CFFTConvolver::kPhaseSlots] = {
    {0, 4, 2, 6, 3, 7, 1, 5},
    {6, 2, 0, 4, 1, 5, 7, 3},
    {4, 0, 6, 2, 7, 3, 5, 1},
    {2, 6, 4, 0, 5, 1, 3, 7},
    {0, 4, 2, 6, 3, 7, 1, 5},
};

// Constant-initialised, shared by every convolver of the process.
struct PhaseSlots
{
  CUnfairLock lock{"convolver phase slots spin lock"};
  int32_t users[CFFTConvolver::kPhaseSlots] = {};
} gSlots;

bool isImmediateOrder(int32_t order)
{
  return order <= CFFTConvolver::kLastImmediateOrder;
}

// Where a stage of the order can start at the earliest: its latency.
int32_t earliestStart(int32_t order)
{
  const int32_t size = int32_t(1) << order;
  return isImmediateOrder(order) ? size : 5 * size / 2;
}

// The first report is kept, later ones are printed and dropped.
void keepFirst(CError*& first, CError* report)
{
  if (!report)
    return;
  if (!first) {
    first = report;
    return;
  }
  CError::print(report);
  CError::destroy(report);
}

// The largest buffer a load takes: a node (two blocks) of the last stage of
// the larger layout. Every one must have a suppliable list in the pool.
constexpr int32_t kLargestNodeBytes =
    2 * (int32_t(1) << (CFFTConvolver::kFirstSetupOrder + 2 * (CFFTConvolver::kMaxStages - 1))) * int32_t(sizeof(double));
static_assert(kLargestNodeBytes <= CAudioBufferPool::kListedMax, "the convolver's nodes must have suppliable lists");

} // namespace

CFFTConvolver::CSetups::~CSetups()
{
  for (CFFTSetup*& setup : mSetups) {
    releaseFFTSetup(setup);
    setup = nullptr;
  }
}

CError* CFFTConvolver::CSetups::acquire()
{
  CError* first = nullptr;
  for (int32_t i = 0; i < kSetupCount; ++i)
    if (!mSetups[i])
      keepFirst(first, acquireFFTSetup(kFirstSetupOrder + i, &mSetups[i]));
  return first;
}

CFFTConvolver::CFFTConvolver(CAudioBufferPool* pool, CSetups* shared)
    : mPool(pool), mHead(pool), mPhaseSlot(0), mSetups(shared ? shared : &mOwnSetups)
{
  CUnfairLockGuard guard(gSlots.lock);
  for (int32_t i = 1; i < kPhaseSlots; ++i)
    if (gSlots.users[i] < gSlots.users[mPhaseSlot])
      mPhaseSlot = i;
  ++gSlots.users[mPhaseSlot];
  // Small pool blocks without a failure path: running out here is fatal, as
  // in the containers.
  for (CFFTConvStage*& stage : mStages)
    stage = new CFFTConvStage();
}

CFFTConvolver::~CFFTConvolver()
{
  {
    CUnfairLockGuard guard(gSlots.lock);
    --gSlots.users[mPhaseSlot];
  }
  for (CFFTConvStage* stage : mStages)
    delete stage;
}

int32_t CFFTConvolver::phaseSlotUsers(int32_t slot)
{
  CUnfairLockGuard guard(gSlots.lock);
  return gSlots.users[slot];
}

void CFFTConvolver::setStageCount(int32_t count)
{
  // A stage dropped gives back its buffers and nodes; its record stays.
  for (int32_t i = count; i < mStageCount; ++i)
    mStages[i]->release();
  mStageCount = count;
}

CError* CFFTConvolver::loadStage(int32_t index, int32_t order, int32_t delay, const double* data, int32_t remaining,
                                 int32_t count, double scale)
{
  CFFTConvStage* stage = mStages[index];
  // An existing stage keeps running with its layout; one that never came up
  // is set up again.
  if (!stage->isRunnable() || stage->order() != order) {
    const int32_t size = int32_t(1) << order;
    const int32_t shift = size * kShifts[index][mPhaseSlot] / 16;
    if (CError* e = stage->init(mPool, order, shift, delay, isImmediateOrder(order),
                                mSetups->forOrder(order + 1)))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  if (CError* e = stage->setPartitions(count, data, remaining, scale))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

int32_t CFFTConvolver::planStages(int32_t length, int32_t& headTaps, CStagePlan* stages)
{
  const int32_t firstOrder = length <= 65536 ? 4 : 5;
  headTaps = earliestStart(firstOrder);
  if (length <= headTaps) {
    headTaps = length;
    return 0;
  }
  int32_t offset = headTaps; // start of the next stage's segment
  int32_t delay = 0;
  int32_t used = 0;
  while (offset < length) {
    const int32_t order = firstOrder + 2 * used;
    const int32_t size = int32_t(1) << order;
    const int32_t remaining = length - offset;
    int32_t count;
    int32_t overshoot = 0;
    if (used == kMaxStages - 1) {
      count = (remaining + size - 1) / size; // the last stage takes the rest
    } else {
      // Up to where the next stage can start; what the last partition reaches
      // beyond delays the next stage.
      const int32_t span = earliestStart(order + 2) - offset;
      count = (span + size - 1) / size;
      overshoot = count * size - span;
      if (int64_t(count) * size > remaining)
        count = (remaining + size - 1) / size;
    }
    stages[used] = {order, delay, offset, count};
    ++used;
    offset += count * size;
    delay = overshoot;
  }
  return used;
}

void CFFTConvolver::addBufferNeeds(int32_t length, CBufferNeeds& needs)
{
  CStagePlan plans[kMaxStages];
  int32_t headTaps = 0;
  const int32_t stages = planStages(length < 1 ? 1 : length, headTaps, plans);
  // The head's history and coefficients; a new history is taken before
  // the old one goes.
  needs.add(2 * headTaps * int32_t(sizeof(double)), 2);
  needs.add(headTaps * int32_t(sizeof(double)), 1);
  for (int32_t i = 0; i < stages; ++i) {
    const int32_t nodeBytes = 2 * (int32_t(1) << plans[i].order) * int32_t(sizeof(double));
    if (plans[i].delay > 0)
      needs.add(plans[i].delay * int32_t(sizeof(double)), 1);
    const int32_t nodes = CFFTConvStage::kFrameNodes + 3 * plans[i].count;
    needs.add(nodeBytes, nodes);
    needs.records += nodes;
  }
}

CError* CFFTConvolver::setImpulse(const double* data, int32_t length, double scale)
{
  CError* first = mSetups->acquire();
  const double zeroTap = 0.0;
  if (length < 1) {
    data = &zeroTap;
    length = 1;
  }
  CStagePlan plans[kMaxStages];
  int32_t headTaps = 0;
  const int32_t used = planStages(length, headTaps, plans);
  if (mStageCount > 0 && (used == 0 || mStages[0]->order() != plans[0].order))
    setStageCount(0);
  keepFirst(first, mHead.setTaps(data, headTaps, scale));
  for (int32_t i = 0; i < used; ++i)
    keepFirst(first, loadStage(i, plans[i].order, plans[i].delay, data + plans[i].offset,
                               length - plans[i].offset, plans[i].count, scale));
  setStageCount(used);
  return first;
}

void CFFTConvolver::reset()
{
  mHead.reset();
  for (int32_t i = 0; i < mStageCount; ++i)
    mStages[i]->requestReset();
}

void CFFTConvolver::process(const double* in, double* out, int32_t n)
{
  mHead.process(in, out, n);
  for (int32_t i = 0; i < mStageCount; ++i)
    mStages[i]->process(in, out, n);
}

} // namespace zan
