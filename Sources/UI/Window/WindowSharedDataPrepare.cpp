// The prepare pass: the image layers that views will draw in this paint,
// one job per distinct layer and drawing scale, run on the main thread and
// as many pooled workers as the work estimate calls for.

#include "Sources/UI/Window/WindowSharedData.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Runtime/WorkerThreadPool.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/ImageLayer.h"
#include "Sources/Other/Raster/LinearBitmap.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zan {

namespace {

// A pooled worker that drains one scale group by calling runPrepareJob until it returns false. It
// shares that group's pending and prepared maps with the main thread and the other workers;
// runPrepareJob touches those maps only under mPrepareLock.
class CPrepareThread : public CWorkerThread
{
public:
  CPrepareThread(CWindowSharedData* shared, CPrepareGroup* group) : mShared(shared), mGroup(group) {}
  ~CPrepareThread() override = default;

  CError* run() override
  {
    while (mShared->runPrepareJob(mGroup)) {
    }
    return nullptr;
  }

private:
  CWindowSharedData* mShared;
  CPrepareGroup* mGroup;
};

// Fills one waiting job from the rendition, using the colour, opacity and opacity flag that
// addPrepareJob stored in its draw info.
void fillJob(CPrepareJob* job, const CImageLayer* rendition)
{
  CImageDrawInfo& info = job->info;
  // A request without a colour draws nothing.
  static const CColor kNoColor;
  // Without a colour, the default CColor and an opacity of 0.0 go in, whatever requestedOpacity
  // holds.
  const bool hasColor = info.requestedColor != nullptr;
  CLinearBitmap::prepareImageDraw(info, *rendition, hasColor ? *info.requestedColor : kNoColor,
                                  info.ignoreColorOpacity != 0, hasColor ? info.requestedOpacity : 0.0);
}

} // namespace

// Gives the number of extra workers beside the main thread: ceil(37% of the processors), capped at
// 9, less one. For 8 processors, ceil(2.96) = 3 gives 2. For 32, ceil(11.84) = 12 is capped to 9,
// giving 8. For 1, ceil(0.37) = 1 gives 0.
int32_t CWindowSharedData::prepareLimit(uint32_t processors)
{
  return std::min(int32_t(std::ceil(processors * 0.37)), 9) - 1;
}

void CWindowSharedData::destroyPrepareData()
{
  for (CPrepareGroup* group : mPrepareGroups)
    delete group;
  mPrepareGroups.clear();
  for (CPrepareJob* block : mPrepareBlocks)
    CMemPool::free(block);
  mPrepareBlocks.clear();
  // All three list heads pointed into the freed blocks, so they are reset.
  mFreeJobs = mUsedJobs = mUsedTail = nullptr;
}

// Pops a free record, carving a new pooled block of kPrepareBlock records when none is left, and
// pushes it on the used list. mUsedTail is set only by the first push after a recycle, so it stays
// the oldest used record.
CPrepareJob* CWindowSharedData::takePrepareJob()
{
  if (!mFreeJobs) {
    auto* block = static_cast<CPrepareJob*>(CMemPool::allocateOrAbort(sizeof(CPrepareJob) * kPrepareBlock));
    mPrepareBlocks.add(block);
    // In index order, the last on top.
    for (int32_t i = 0; i < kPrepareBlock; ++i) {
      CPrepareJob* job = new (block + i) CPrepareJob();
      job->next = mFreeJobs;
      mFreeJobs = job;
    }
  }
  CPrepareJob* job = mFreeJobs;
  mFreeJobs = job->next;
  job->next = mUsedJobs;
  mUsedJobs = job;
  if (!mUsedTail)
    mUsedTail = job;
  return job;
}

CPrepareGroup* CWindowSharedData::findPrepareGroup(double scale)
{
  for (CPrepareGroup* group : mPrepareGroups)
    if (group->scale == scale)
      return group;
  auto* group = new CPrepareGroup();
  group->scale = scale;
  mPrepareGroups.add(group);
  return group;
}

void CWindowSharedData::addPrepareJob(CPrepareJob* job, CImageLayer* layer, const CColor* color, bool opacityIsFinal,
                                      double opacity, double scale)
{
  CImageDrawInfo& info = job->info;
  info.requestedColor = color;
  info.requestedOpacity = opacity;
  info.ignoreColorOpacity = opacityIsFinal ? 1 : 0;
  if (layer->encoded) {
    fillJob(job, layer);
    return;
  }
  CPrepareGroup* group = findPrepareGroup(scale);
  if (auto* done = group->prepared.find(layer->serial)) {
    fillJob(job, done->value);
    return;
  }
  // Tested before findOrAdd, which creates the entry. A later job for a layer already pending only
  // joins its list and adds no count or work.
  const bool isNew = !group->pending.find(layer->serial);
  CPrepareGroup::CPending& pending = group->pending.findOrAdd(layer->serial)->value;
  pending.layer = layer;
  pending.jobs.add(job);
  if (!isNew)
    return;
  ++group->jobCount;

  const int32_t w = layer->width;
  const int32_t h = layer->height;
  // At the layer's own scale, the work is just its pixel count and workB gains nothing.
  if (scale == layer->scale) {
    group->workA += int64_t(w) * h;
    return;
  }
  // Example: layer scale 1, scale 2, w = h = 10, offsetX 0.3, offsetY 0. Then ex = 10.3, and
  // 128·2·10.3 = 2636.8 truncates to 2636, which /128 = 20.59, so W = 21. With H = 20, workA gains
  // 420 and workB gains 420 times bytesPerPixel.
  const double r = scale * (1.0 / layer->scale);
  const double ex = layer->offsetX + w - std::floor(r * layer->offsetX) / r;
  const double ey = layer->offsetY + h - std::floor(r * layer->offsetY) / r;
  const int32_t W = int32_t(std::ceil(std::trunc(128.0 * r * ex) / 128.0));
  const int32_t H = int32_t(std::ceil(std::trunc(128.0 * r * ey) / 128.0));
  group->workA += int64_t(W) * H;
  group->workB += int64_t(std::max(w * h, W * H) * layer->bytesPerPixel);
}

// Takes the first pending layer under the lock and renders it outside the lock, so that workers
// render in parallel. It then records the rendition and fills every job that waited on it.
bool CWindowSharedData::runPrepareJob(CPrepareGroup* group)
{
  CImageLayer* layer;
  uint64_t serial;
  CArray<CPrepareJob*, 8> jobs;
  int32_t n;
  {
    CUnfairLockGuard guard(mPrepareLock);
    auto* first = group->pending.first();
    if (!first)
      return false;
    serial = first->key;
    layer = first->value.layer;
    // Copied out because the entry is removed on the next line.
    jobs = first->value.jobs;
    group->pending.remove(first);
    n = group->jobCount--;
  }
  CImageLayer* rendition = layer->getRendition(group->scale);
  {
    CUnfairLockGuard guard(mPrepareLock);
    // Once recorded, a later addPrepareJob for this serial at this scale fills its job at once.
    group->prepared.findOrAdd(serial)->value = rendition;
  }
  for (CPrepareJob* job : jobs)
    fillJob(job, rendition);
  // True only when at least 2 were counted before the decrement. With 3 pending, the calls read 3,
  // 2 and 1, and the third returns false.
  return n >= 2;
}

void CWindowSharedData::runPreparePass(int32_t limit)
{
  for (CPrepareGroup* group : mPrepareGroups) {
    const int32_t n = group->jobCount;
    group->lastWorkers = 0;
    if (n == 0)
      continue;
    // Example: workA = 100000 and workB = 0 give t = 4.375 and k = 4, which a limit of 2 cuts to
    // 2.
    const double t = double(35 * group->workA + 14 * group->workB) * 1.25e-6;
    const int64_t k = roundHalfAwayToInt64(t);
    // At most n - 1, since the main thread also takes jobs. A negative limit or a zero estimate
    // leaves the whole group to the main thread.
    const int32_t workers = int32_t(std::min<int64_t>({k, int64_t(limit), int64_t(n - 1)}));
    group->workA = 0;
    group->workB = 0;
    if (workers < 1) {
      while (runPrepareJob(group)) {
      }
      continue;
    }
    CWorkerThreadPool pool;
    for (int32_t i = 0; i < workers; ++i)
      CError::printAndDestroy(pool.runJob(new CPrepareThread(this, group)));
    // Keeps the pool's own count, not the requested one.
    group->lastWorkers = pool.countWorkers();
    pool.startAll();
    while (runPrepareJob(group)) {
    }
    CError::printAndDestroy(pool.waitAll(true));
    pool.clear();
  }
  // The used records wait, untouched, for the next paint's prepare phase.
  if (mUsedJobs) {
    // The oldest used record links to the free head, so the whole used list becomes free in one
    // step.
    mUsedTail->next = mFreeJobs;
    mFreeJobs = mUsedJobs;
    mUsedJobs = mUsedTail = nullptr;
  }
}

} // namespace zan
