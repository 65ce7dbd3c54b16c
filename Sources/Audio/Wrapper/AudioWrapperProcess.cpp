// The wrapper's audio path: processing states, the input layout, host
// blocks cut into sub-blocks at the change records, the host setters and
// the conversion of host samples to and from the graph's 64-bit buffers.

#include "Sources/Audio/Wrapper/AudioWrapper.h"

#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Graph/FiniteSamples.h"
#include "Sources/Audio/Graph/FlushToZeroScope.h"
#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Interface/AudioVizCollector.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Processes/ModOutput.h"
#include "Sources/Platform/UnfairLock.h"

#include <cmath>
#include <cstring>

namespace zan {

namespace {

constexpr uint32_t kAllClients = CAudioInterfaceBase::kNone;

template <class Sample>
void storeSamples(const double* in, Sample* out, uint32_t stride, uint32_t n)
{
  for (uint32_t i = 0; i < n; ++i)
    out[size_t(i) * stride] = Sample(in[i]);
}

template <class Sample>
void zeroSamples(Sample* out, uint32_t stride, uint32_t n)
{
  for (uint32_t i = 0; i < n; ++i)
    out[size_t(i) * stride] = Sample(0);
}

} // namespace

void CAudioWrapper::startProcessing()
{
  if (!audioEnv)
    return;
  CFlushToZeroScope mode;
  {
    CUnfairLockGuard spin(audioEnv->lock);
    if (audioEnv->processingActive)
      return;
    audioEnv->processingActive = true;
  }
  interfaceBase->startViz(kAllClients);
  if (!isVizAlwaysActive)
    interfaceBase->clearClient();
  resetProcessing();
  bufferPoolSet->stock(int32_t(kMaxSubBlock * sizeof(double)), CAudioBufferPoolSet::kStockPerClass,
                       CAudioBufferPoolSet::kWideFactor, CAudioBufferPoolSet::kStockPerWideClass);
}

void CAudioWrapper::stopProcessing()
{
  if (!audioEnv)
    return;
  CFlushToZeroScope mode;
  {
    CUnfairLockGuard spin(audioEnv->lock);
    if (!audioEnv->processingActive)
      return;
    audioEnv->processingActive = false;
  }
  resetProcessing();
  modMain->reset();
  modOutputProcess->reset();
  if (!isVizAlwaysActive)
    interfaceBase->stopViz(kAllClients);
  processContext.vizCollector->clearData();
  if (isVizAlwaysActive)
    interfaceBase->clearClient();
}

void CAudioWrapper::updateChannelLayout()
{
  uint32_t inputs = 0;
  double rate = 0.0;
  {
    CUnfairLockGuard spin(audioEnv->lock);
    if (!layoutChanged)
      return;
    layoutChanged = false;
    inputs = inputChannelCount < kMaxInputSlots ? inputChannelCount : kMaxInputSlots;
    rate = audioEnv->sampleRate;
  }
  interfaceBase->updateIoChannelCounts(kAllClients);
  CAudioChannelRecord records[kMaxInputSlots];
  for (uint32_t i = 0; i < inputs; ++i)
    records[i].id = int32_t(i);
  inputLink->setLayout(records, inputs, rate);
}

void CAudioWrapper::advanceTime(uint32_t length)
{
  CUnfairLockGuard spin(audioEnv->lock);
  audioEnv->processedTime += double(length) / audioEnv->sampleRate;
}

void CAudioWrapper::resetProcessing()
{
  updateChannelLayout();
  sortChanges();
  changeApplyIndex = 0;
  blockPosition = 0;
  while (changeApplyIndex < changes.count() && changes[changeApplyIndex].offset == 0)
    applyChange(changes[changeApplyIndex]);
  updateBlockState(true, 1);
  const uint32_t channels = inputLink->channelCount();
  for (uint32_t c = 0; c < channels; ++c) {
    auto* buffer = static_cast<double*>(bufferPool->alloc(int32_t(sizeof(double))));
    if (buffer)
      buffer[0] = 0.0;
    CAudioChannelRecord& record = inputLink->record(c);
    if (record.buffer)
      CAudioBufferPool::release(record.buffer);
    record.buffer = buffer;
  }
  inputLink->blockLength = 1;
  const uint32_t latency = audioEnv->latency;
  modMain->process();
  if (modOutput->collectInputs())
    modOutput->releaseInputs();
  inputLink->releaseBuffers();
  advanceTime(1);
  if (audioEnv->latency != latency)
    setLatencyChanged();
  changes.clear();
}

void CAudioWrapper::reserveChanges()
{
  const int32_t params = extParamList && extParamList->count() > 0 ? extParamList->count() : 1;
  const int32_t room = params * kChangesPerHostParam;
  if (changes.capacity() < room)
    changes.reserve(room);
  if (changeScratch.capacity() < room)
    changeScratch.reserve(room);
  // Every record a host call applies may be queued before the next takes
  // the queue: as many blocks for their copies, and the lists.
  if (!recordsStocked && processContext.collector) {
    processContext.collector->stockAudioRecords(room + 2);
    processContext.collector->reserveHostNotifications(room);
    recordsStocked = true;
  }
}

bool CAudioWrapper::queueChange(const CChangeRecord& record)
{
  if (changes.count() >= changes.capacity() || changes.count() >= changeScratch.capacity())
    return false;
  changes.add(record);
  return true;
}

void CAudioWrapper::sortChanges()
{
  // Bottom-up merge sort through the scratch array: stable, and within the
  // reserved room, so the audio thread allocates nothing.
  const int32_t n = changes.count();
  if (n < 2)
    return;
  bool sorted = true;
  for (int32_t i = 1; i < n && sorted; ++i)
    sorted = !compareChanges(changes[i], changes[i - 1]);
  if (sorted)
    return;
  changeScratch.clear();
  for (int32_t i = 0; i < n; ++i)
    changeScratch.add(changes[i]);
  CChangeRecord* from = &changes[0];
  CChangeRecord* to = &changeScratch[0];
  for (int32_t width = 1; width < n; width *= 2) {
    for (int32_t lo = 0; lo < n; lo += 2 * width) {
      const int32_t mid = lo + width < n ? lo + width : n;
      const int32_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      int32_t a = lo, b = mid, o = lo;
      while (a < mid && b < hi)
        to[o++] = compareChanges(from[b], from[a]) ? from[b++] : from[a++];
      while (a < mid)
        to[o++] = from[a++];
      while (b < hi)
        to[o++] = from[b++];
    }
    CChangeRecord* t = from;
    from = to;
    to = t;
  }
  if (from != &changes[0])
    std::memcpy(static_cast<void*>(&changes[0]), from, size_t(n) * sizeof(CChangeRecord));
  changeScratch.clear();
}

void CAudioWrapper::applyChange(const CChangeRecord& record)
{
  ++changeApplyIndex;
  if (record.kind == 1)
    setParamValue(record);
  else if (record.kind == 0)
    applyKind0Change(record);
}

void CAudioWrapper::applyQueuedChanges()
{
  // A host call without samples still runs on the audio thread.
  CAudioThreadScope audioThread;
  sortChanges();
  blockPosition = 0;
  for (changeApplyIndex = 0; changeApplyIndex < changes.count();)
    applyChange(changes[changeApplyIndex]);
  changes.clear();
  changeApplyIndex = 0;
}

void CAudioWrapper::processBlock(const void* const* inputs, void* const* outputs, int32_t sampleCount)
{
  CFlushToZeroScope mode;
  CAudioThreadScope audioThread;
  const uint32_t latency = audioEnv->latency;
  sortChanges();
  changeApplyIndex = 0;
  blockPosition = 0;
  bool first = true;
  for (uint32_t remaining = sampleCount > 0 ? uint32_t(sampleCount) : 0; remaining > 0;) {
    uint32_t length = remaining < kMaxSubBlock ? remaining : kMaxSubBlock;
    bool applied = false;
    while (changeApplyIndex < changes.count()) {
      const CChangeRecord& record = changes[changeApplyIndex];
      if (record.offset == blockPosition) {
        applyChange(record);
        applied = true;
        continue;
      }
      // Sorted and applied up to here: the offset lies ahead.
      const uint32_t ahead = record.offset - blockPosition;
      length = ahead < length ? ahead : length;
      break;
    }
    if (first || applied) {
      updateBlockState(first, length);
      first = false;
    }
    const uint32_t sidechain = sidechainChannelCount < inputChannelCount ? sidechainChannelCount : inputChannelCount;
    readInputs(inputs, length, blockPosition, inputInterleaved, inputIs64, 0, inputChannelCount - sidechain);
    if (sidechain > 0)
      readInputs(sidechainBuffers, length, blockPosition, sidechainInterleaved, sidechainIs64,
                 inputChannelCount - sidechain, sidechain);
    modMain->process();
    writeOutputs(modOutput, outputs, length, blockPosition);
    blockPosition += length;
    advanceTime(length);
    remaining -= length;
  }
  if (audioEnv->latency != latency)
    setLatencyChanged();
  changes.clear();
  changeApplyIndex = 0;
}

void CAudioWrapper::updateBlockState(bool first, uint32_t length)
{
  CAudioVizCollector* viz = processContext.vizCollector;
  CAudioVizCollector::CEnableChanges* enables = nullptr;
  bool refresh = false;
  CAudioParamChangeList* queue;
  {
    CUnfairLockGuard spin(audioEnv->lock);
    if (first) {
      audioEnv->positionTime = audioEnv->processedTime + double(length) / audioEnv->sampleRate;
      audioEnv->vizRate = audioEnv->requestedVizRate;
      if (viz) {
        refresh = viz->takeExportConfigChanged();
        enables = viz->takePendingEnables();
      }
    }
    queue = processContext.collector->takeAudioQueue();
  }
  if (first && viz)
    viz->processBlock(enables, refresh);
  CAudioParamCollector::applyAudioChanges(queue);
  CAudioParamChangeList::destroy(queue);
  CAudioVizCollector::destroyEnableChanges(enables);
}

void CAudioWrapper::setLatencyChanged()
{
  latencyAcknowledged = false;
  if (hostLatencyChangeParam)
    hostLatencyChangeParam->setValue(0, this, nullptr, 1.0);
}

void CAudioWrapper::acknowledgeLatencyChange()
{
  if (latencyAcknowledged)
    return;
  latencyAcknowledged = true;
  if (hostLatencyChangeParam)
    hostLatencyChangeParam->setValue(0, this, nullptr, 0.0);
}

void CAudioWrapper::setParamValue(const CChangeRecord& record)
{
  if (extParamList && record.index >= 0 && record.index < extParamList->count())
    extParamList->at(record.index)->setNormalized(record.value);
}

void CAudioWrapper::setHostTempo(double tempo)
{
  // A tempo that is not a number would differ from the stored one in every
  // block; the last finite one stays.
  if (!useHostBpm || !std::isfinite(tempo) || tempo == hostTempo)
    return;
  hostTempo = tempo;
  if (hostBpmParam)
    hostBpmParam->setValue(0, this, nullptr, tempo);
}

void CAudioWrapper::setSampleRate(double rate)
{
  if (!audioEnv || !std::isfinite(rate) || rate < kMinSampleRate || rate > kMaxSampleRate)
    return;
  {
    CUnfairLockGuard spin(audioEnv->lock);
    if (audioEnv->sampleRate != rate) {
      audioEnv->sampleRate = rate;
      layoutChanged = true;
    }
  }
  interfaceBase->updateSampleRate(kAllClients);
}

void CAudioWrapper::setHostTrackName(const CString& name)
{
  if (!hostTrackNameParam)
    return;
  CAudioParamLock lock(hostTrackNameParam, nullptr);
  const CString current = hostTrackNameParam->getString(0, 0);
  if (current.length() != name.length() || current != name) {
    CAudioParamChangeContext context;
    hostTrackNameParam->setString(0, 0, name, this, &lock, &context);
  }
  lock.unlock();
}

void CAudioWrapper::readInputs(const void* const* buffers, uint32_t length, uint32_t position, bool interleaved,
                               bool is64, uint32_t firstChannel, uint32_t channelCount)
{
  // Slots outside the link's layout would keep their buffers past the block.
  const uint32_t slots = inputLink->channelCount();
  if (firstChannel >= slots)
    return;
  if (channelCount > slots - firstChannel)
    channelCount = slots - firstChannel;
  const int32_t n = int32_t(length);
  for (uint32_t k = 0; k < channelCount; ++k) {
    auto* buffer = static_cast<double*>(bufferPool->alloc(int32_t(length * sizeof(double))));
    CAudioChannelRecord& record = inputLink->record(firstChannel + k);
    if (record.buffer)
      CAudioBufferPool::release(record.buffer);
    record.buffer = buffer; // null: the graph reads silence
    if (!buffer)
      continue;
    const void* source = nullptr;
    uint32_t stride = 1;
    if (buffers) {
      source = interleaved ? buffers[0] : buffers[k];
      if (interleaved && channelCount > 1)
        stride = channelCount;
    }
    if (!source) {
      if (useDenorm)
        fillDenormNoise(noiseState, buffer, n);
      else
        std::memset(buffer, 0, length * sizeof(double));
      continue;
    }
    // Interleaved frames hold channel k at offset k; a planar channel (or
    // the one channel of an interleaved block) starts at its own pointer.
    const size_t first = size_t(position) * stride + (stride > 1 ? k : 0);
    if (is64)
      takeFiniteSamples(static_cast<const double*>(source) + first, stride, buffer, length);
    else
      takeFiniteSamples(static_cast<const float*>(source) + first, stride, buffer, length);
    // After the check: noise added to a NaN would leave it one.
    if (useDenorm)
      addDenormNoise64(noiseState, buffer, buffer, n);
  }
  inputLink->blockLength = length;
}

void CAudioWrapper::writeOutputs(CModOutput* stage, void* const* outputs, uint32_t length, uint32_t position)
{
  const uint32_t channels =
      stage->outputChannelCount < kMaxOutputChannels ? stage->outputChannelCount : kMaxOutputChannels;
  const bool is64 = stage->outputIs64;
  const bool interleaved = stage->outputInterleaved;
  const uint32_t stride = interleaved ? channels : 1;
  uint32_t fill[kMaxOutputChannels] = {};
  // Where channel ch's sample i goes; null: not written.
  auto target = [&](uint32_t ch, uint32_t i) -> void* {
    if (!outputs)
      return nullptr;
    if (interleaved) {
      void* frames = outputs[0];
      if (!frames)
        return nullptr;
      const size_t at = (size_t(position) + i) * stride + ch;
      return is64 ? static_cast<void*>(static_cast<double*>(frames) + at)
                  : static_cast<void*>(static_cast<float*>(frames) + at);
    }
    void* channel = outputs[ch];
    if (!channel)
      return nullptr;
    const size_t at = size_t(position) + i;
    return is64 ? static_cast<void*>(static_cast<double*>(channel) + at)
                : static_cast<void*>(static_cast<float*>(channel) + at);
  };
  if (stage->collectInputs()) {
    const uint32_t block = stage->getBlockLength();
    for (int32_t p = 0; p < stage->portCount(); ++p) {
      CAudioProcessPort& port = stage->port(p);
      for (uint32_t k = 0; k < port.laneCount; ++k) {
        const int32_t lane = port.slots[k].record.lane();
        if (lane < 0 || uint32_t(lane) >= channels)
          continue;
        const uint32_t ch = uint32_t(lane);
        const uint32_t left = length - fill[ch];
        const uint32_t n = left < block ? left : block;
        if (void* to = target(ch, fill[ch])) {
          const double* from = stage->inputLane(port.index, int32_t(k));
          if (is64 && !interleaved)
            std::memcpy(to, from, n * sizeof(double));
          else if (is64)
            storeSamples(from, static_cast<double*>(to), stride, n);
          else
            storeSamples(from, static_cast<float*>(to), stride, n);
        }
        fill[ch] += n;
      }
    }
    stage->releaseInputs();
  }
  for (uint32_t ch = 0; ch < channels; ++ch) {
    if (fill[ch] >= length)
      continue;
    void* to = target(ch, fill[ch]);
    if (!to)
      continue;
    if (is64)
      zeroSamples(static_cast<double*>(to), stride, length - fill[ch]);
    else
      zeroSamples(static_cast<float*>(to), stride, length - fill[ch]);
  }
}

} // namespace zan
