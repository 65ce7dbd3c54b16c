/*
 * Builds one product instance and runs it block by block. init creates the root object and the
 * "plugin" child from the audio object's template, finds the instance's objects, and creates the
 * main and output processes from the shared definition. It links them, runs a one-sample priming
 * block and stocks the pool set. process cuts a host block into sub-blocks. Each sub-block applies
 * the queued parameter changes, copies the host's input into pool buffers on the input link, runs
 * the main graph and copies the output stage's lanes back. The environment's lock guards its
 * sample rate, processing flag and time counters.
 */
#include "tools/graphhost/GraphHost.h"

#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Graph/FiniteSamples.h"
#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Interface/AudioVizCollector.h"
#include "Sources/Audio/Params/AudioCCTable.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/Processes/ModOutput.h"
#include "Sources/Core/Objects/Application.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Platform/UnfairLock.h"

#include <cstring>

namespace zan {

namespace {

// Context string attached to every error this file creates or passes on.
const char* const kLocation = "tools/graphhost/GraphHost";

} // namespace

// Tears down in the reverse order of init: both processes are disconnected, then deleted, then the
// root tree is destroyed. Each step is skipped when init stopped before that member was set.
CGraphHost::~CGraphHost()
{
  if (mMain)
    mMain->disconnect();
  if (mOutputProcess)
    mOutputProcess->disconnect();
  delete mMain;
  delete mOutputProcess;
  if (mRoot)
    CObject::destroyObject(mRoot);
}

CError* CGraphHost::init(const COptions& options)
{
  // Keeps the channel count within the fixed arrays of kMaxChannels entries used for records,
  // silence and sub-block pointers; the 16 in the message is kMaxChannels.
  if (options.channels < 1 || options.channels > kMaxChannels)
    return ZAN_ERROR_NEW(CString(kLocation), "Channel count %1 is not between 1 and 16.", CString::fromInt(int32_t(options.channels)));
  CApplication* application = CApplication::get();
  if (!application)
    return ZAN_ERROR_NEW(CString(kLocation), "@zanstr_CAudioWrapper_init_NoApp No application object created.");
  mChannels = options.channels;

  // The instance's tree, its "plugin" made from the audio object's template.
  if (CError* e = application->initRootObject(mRoot, CString()))
    return ZAN_ERROR_PASS(e, CString(kLocation));
  // audioPath is looked up from the root, "shared::audio" by default. Its "plugin-tag" attribute
  // names the template that the child "plugin" is created from.
  CObject* audio = mRoot->findObject(options.audioPath);
  if (!audio)
    return ZAN_ERROR_NEW(CString(kLocation), "@zanstr_CObject_findObjectChecked_FindError Unable to find object '%1' ('%2') at %3.",
                         options.audioPath, mRoot->makeFullName(options.audioPath), mRoot->getFullName());
  CObject* made = nullptr;
  if (CError* e = mRoot->createChild(made, audio->getAttrString("plugin-tag"), CString("plugin"), true, nullptr, nullptr))
    return ZAN_ERROR_PASS(e, CString(kLocation));
  // The instance is found again by name, so mPlugin is the object reachable as "plugin", the
  // prefix of every path below.
  mPlugin = mRoot->findObject(CString("plugin"));
  if (!mPlugin)
    return ZAN_ERROR_NEW(CString(kLocation), "@zanstr_CObject_findObjectChecked_FindError Unable to find object '%1' ('%2') at %3.",
                         CString("plugin"), mRoot->makeFullName(CString("plugin")), mRoot->getFullName());

  // The objects the wrapper works with.
  CAudioEnv* env = nullptr;
  CAudioParamCollector* collector = nullptr;
  CAudioVizCollector* vizCollector = nullptr;
  // Each lookup runs only while no earlier one failed, so e holds the first failure, which is
  // passed on once.
  CError* e = mRoot->findObjectChecked(mRoot, env, CString("plugin.audio-env"));
  if (!e)
    e = mRoot->findObjectChecked(mRoot, collector, CString("plugin.param-collector"));
  if (!e)
    e = mRoot->findObjectChecked(mRoot, vizCollector, CString("plugin.viz-collector"));
  if (!e)
    e = mRoot->findObjectChecked(mRoot, mInterfaceBase, CString("plugin.interface-base"));
  if (!e)
    e = mRoot->findObjectChecked(mRoot, mExtParams, CString("plugin.ext-param-list"));
  if (!e)
    e = mRoot->findObjectChecked(mRoot, mCCTable, CString("plugin.cctable"));
  if (!e)
    e = mRoot->findObjectChecked(mRoot, mRegistry, CString("plugin.param-registry"));
  if (e)
    return ZAN_ERROR_PASS(e, CString(kLocation));
  // The context is filled before createProcess receives its address below.
  mContext.env = env;
  mContext.poolSet = &mPoolSet;
  mContext.collector = collector;
  mContext.vizCollector = vizCollector;
  // Pool 0 of the set serves both the processes and the input blocks of feedInput.
  mPool = mPoolSet.getPool(0);
  if (!mPool)
    return ZAN_ERROR_NEW(CString(kLocation), "Out of memory.");
  {
    // The sample rate is written under the environment's lock, like every other write to the
    // environment in this file.
    CUnfairLockGuard spin(env->lock);
    env->sampleRate = options.sampleRate;
  }

  // The main graph and the output stage, linked as the wrapper links them.
  CAudioProcessDefBase* mainDef = nullptr;
  CAudioProcessDefBase* outputDef = nullptr;
  // The definitions sit under the audio object as "modMain" and "modOutput". Both processes are
  // named under "plugin" and share the one context and pool.
  e = mRoot->findObjectChecked(mRoot, mainDef, options.audioPath + CString(".modMain"));
  if (!e)
    e = CAudioProcessDefBase::createProcess(mainDef, mMain, CString("plugin.modMain"), &mContext, 0, 0, mPool, false, false);
  if (!e)
    e = mRoot->findObjectChecked(mRoot, outputDef, options.audioPath + CString(".modOutput"));
  if (!e)
    e = CAudioProcessDefBase::createProcess(outputDef, mOutputProcess, CString("plugin.modOutput"), &mContext, 0, 0, mPool,
                                            false, false);
  if (e)
    return ZAN_ERROR_PASS(e, CString(kLocation));
  // readOutput needs the CModOutput interface (collectInputs, port, inputLane), so an output
  // process of any other type fails init here.
  mOutput = dynamic_cast<CModOutput*>(mOutputProcess);
  if (!mOutput)
    return ZAN_ERROR_NEW(CString(kLocation),
                         "@zanstr_CAudioWrapper_init_InvalidOutProcessType Output process object '%1' is not of required "
                         "'CModOutput' type.",
                         options.audioPath + CString(".modOutput"));
  // Input link 0 carries the host's samples into the main graph, and the main graph's output 0
  // feeds the output stage's input 0.
  mInputLink = mMain->addInputLink(0, 0);
  mMain->linkOutput(mOutputProcess, 0, 0);

  // The start-up steps of the registries, then the program.
  collector->bindAllParams();
  if (options.program >= 0)
    selectProgram(options.program);

  // Channel c gets id c; with 2 channels, records 0 and 1 form the layout at the given sample
  // rate.
  CAudioChannelRecord records[kMaxChannels];
  for (uint32_t c = 0; c < mChannels; ++c)
    records[c].id = int32_t(c);
  mInputLink->setLayout(records, mChannels, options.sampleRate);
  {
    CUnfairLockGuard spin(env->lock);
    env->processingActive = true;
  }

  // The priming block: one silent sample.
  {
    // One sample of silence runs through the whole chain under the same floating-point mode as
    // process; its output lands in a scratch array and is dropped.
    CFlushToZeroScope mode;
    double silence[kMaxChannels] = {};
    double discard[kMaxChannels] = {};
    const double* in[kMaxChannels];
    double* out[kMaxChannels];
    for (uint32_t c = 0; c < mChannels; ++c) {
      in[c] = &silence[c];
      out[c] = &discard[c];
    }
    runSubBlock(in, out, 1, [](CAudioProcessBase* main) { main->process(); });
  }
  // The pools are stocked for buffers of up to kMaxSubBlock doubles, 512 × 8 = 4096 bytes.
  stockPools();
  return nullptr;
}

// Does nothing while init has not found the registry; the host itself is passed as the second
// argument.
void CGraphHost::selectProgram(int32_t index)
{
  if (mRegistry)
    mRegistry->setCurrentProgram(index, this);
}

// Zero until init has set the environment.
uint32_t CGraphHost::latency() const
{
  return mContext.env ? mContext.env->latency : 0;
}

// Splits n into sub-blocks of at most kMaxSubBlock samples and offsets every channel pointer by
// the samples done. For example, n = 1200 runs 512, 512 and 176, while n = 0 runs nothing.
// Flush-to-zero holds for the whole call.
void CGraphHost::process(const double* const* in, double* const* out, uint32_t n)
{
  CFlushToZeroScope mode;
  const double* subIn[kMaxChannels];
  double* subOut[kMaxChannels];
  for (uint32_t done = 0; done < n;) {
    const uint32_t length = n - done < kMaxSubBlock ? n - done : kMaxSubBlock;
    for (uint32_t c = 0; c < mChannels; ++c) {
      subIn[c] = in[c] + done;
      subOut[c] = out[c] + done;
    }
    runSubBlock(subIn, subOut, length, [](CAudioProcessBase* main) { main->process(); });
    done += length;
  }
}

// Only taking the queue happens under the lock; the changes are applied and the list destroyed
// after the lock is released.
void CGraphHost::applyChangeQueue()
{
  CAudioParamChangeList* list;
  {
    CUnfairLockGuard spin(mContext.env->lock);
    list = mContext.collector->takeAudioQueue();
  }
  CAudioParamCollector::applyAudioChanges(list);
  CAudioParamChangeList::destroy(list);
}

// Each channel gets a fresh pool block of n doubles, filled by takeFiniteSamples with stride 1.
// blockLength tells the graph how many samples each buffer holds.
void CGraphHost::feedInput(const double* const* in, uint32_t n)
{
  for (uint32_t c = 0; c < mChannels; ++c) {
    auto* block = static_cast<double*>(mPool->alloc(int32_t(n * sizeof(double))));
    if (block)
      takeFiniteSamples(in[c], 1, block, n); // as the wrapper takes a host's samples
    mInputLink->record(c).buffer = block; // null: the graph reads silence
  }
  mInputLink->blockLength = n;
}

void CGraphHost::readOutput(double* const* out, uint32_t n)
{
  // Copies the lanes of the output stage's port 0, up to the channel count. For example, 2 lanes
  // into 4 channels fill channels 0–1 and zero channels 2–3. When collectInputs fails, every
  // channel is zeroed.
  uint32_t lanes = 0;
  if (mOutput->collectInputs()) {
    const CAudioProcessPort& port = mOutput->port(0);
    lanes = port.laneCount < mChannels ? port.laneCount : mChannels;
    for (uint32_t k = 0; k < lanes; ++k)
      std::memcpy(out[k], mOutput->inputLane(0, int32_t(k)), n * sizeof(double));
    mOutput->releaseInputs();
  }
  for (uint32_t c = lanes; c < mChannels; ++c)
    std::memset(out[c], 0, n * sizeof(double));
  // Time advances by n / sampleRate each sub-block; 512 samples at 44100 Hz add about 0.01161 s.
  // The position then follows the processed time.
  CAudioEnv* env = mContext.env;
  CUnfairLockGuard spin(env->lock);
  env->processedTime += double(n) / env->sampleRate;
  env->positionTime = env->processedTime;
}

void CGraphHost::stockPools()
{
  mPoolSet.stock(int32_t(kMaxSubBlock * sizeof(double)), CAudioBufferPoolSet::kStockPerClass,
                 CAudioBufferPoolSet::kWideFactor, CAudioBufferPoolSet::kStockPerWideClass);
}

} // namespace zan
