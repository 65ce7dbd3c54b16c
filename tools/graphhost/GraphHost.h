#pragma once
// The small graph host of the tests, the benchmarks and the render tool: one
// instance of the product built as the plug-in wrapper builds it (root
// object, the instance template named by the audio object's "plugin-tag",
// the instance's objects, a buffer pool set, the main graph and the output
// stage), without a plug-in boundary. Blocks run as sub-blocks of at most
// 512 samples, each after the change queue was applied, with flush-to-zero
// and denormals-are-zero set. After the priming block the pools hold buffers
// for every sub-block length, so a running host takes nothing from the
// system.
//
// init, selectProgram and the destructor belong to one thread (the host's);
// process to one other thread at a time (the audio thread). Parameters may be
// set from any thread: their changes reach the graph through the queue.

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Audio/Graph/FlushToZeroScope.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CAudioCCTable;
class CAudioEnv;
class CAudioExtParamList;
class CAudioInterfaceBase;
class CAudioParamCollector;
class CAudioParamRegistry;
class CModOutput;
class CObject;

class CGraphHost
{
public:
  static constexpr uint32_t kMaxSubBlock = 512;
  static constexpr uint32_t kMaxChannels = 16;

  struct COptions
  {
    // The shared definition object of the instance: its "plugin-tag", its
    // "modMain" and "modOutput".
    CString audioPath = "shared::audio";
    double sampleRate = 44100.0;
    // Channels in and out, lane c carrying channel c.
    uint32_t channels = 2;
    // Made current before the priming block; -1 keeps the start-up program.
    int32_t program = 0;
  };

  CGraphHost() = default;
  ~CGraphHost();
  CGraphHost(const CGraphHost&) = delete;
  CGraphHost& operator=(const CGraphHost&) = delete;

  // Builds the instance, binds its parameters (the registries' start-up
  // makes their initial program current), selects the program, runs the
  // priming block and stocks the pools. Needs a running application. Called
  // once; a failure leaves a host that only its destructor may use.
  [[nodiscard]] CError* init(const COptions& options);

  // One host block of n samples: in[c] and out[c] for each of the channels.
  // in and out may be the same arrays.
  void process(const double* const* in, double* const* out, uint32_t n);

  // Makes program index of the master registry current (host thread); its
  // values reach the graph at the next sub-block.
  void selectProgram(int32_t index);

  // The environment's latency in samples, as the output stage set it.
  uint32_t latency() const;

  CObject* instance() const { return mPlugin; }
  CAudioEnv* env() const { return mContext.env; }
  CAudioParamCollector* collector() const { return mContext.collector; }
  CAudioParamRegistry* registry() const { return mRegistry; }
  CAudioExtParamList* extParams() const { return mExtParams; }
  CAudioProcessBase* mainProcess() const { return mMain; }
  CAudioProcessBase* outputProcess() const { return mOutputProcess; }
  CAudioBufferPoolSet& poolSet() { return mPoolSet; }

  // One sub-block of at most kMaxSubBlock samples without the floating-point
  // mode (the caller sets it): the queue, the input, the main graph, the
  // output. The benchmark times the graph's processes through
  // runMainGraph in place of the main graph's process slot.
  template <class RunMain>
  void runSubBlock(const double* const* in, double* const* out, uint32_t n, RunMain&& runMain);

private:
  void applyChangeQueue();
  void feedInput(const double* const* in, uint32_t n);
  void readOutput(double* const* out, uint32_t n);
  void stockPools();

  CObject* mRoot = nullptr;
  CObject* mPlugin = nullptr;
  CAudioParamRegistry* mRegistry = nullptr;
  CAudioExtParamList* mExtParams = nullptr;
  CAudioCCTable* mCCTable = nullptr;
  CAudioInterfaceBase* mInterfaceBase = nullptr;
  CAudioBufferPoolSet mPoolSet;
  CAudioBufferPool* mPool = nullptr;
  CAudioProcessContext mContext;
  CAudioProcessBase* mMain = nullptr;
  CAudioProcessBase* mOutputProcess = nullptr;
  CModOutput* mOutput = nullptr;
  CAudioProcessLink* mInputLink = nullptr;
  uint32_t mChannels = 0;
};

template <class RunMain>
void CGraphHost::runSubBlock(const double* const* in, double* const* out, uint32_t n, RunMain&& runMain)
{
  applyChangeQueue();
  feedInput(in, n);
  runMain(mMain);
  readOutput(out, n);
}

} // namespace zan
