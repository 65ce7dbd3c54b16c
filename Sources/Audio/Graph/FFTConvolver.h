#pragma once
// Zero-latency convolution of a stream with a long impulse: a direct FIR head
// takes the first taps, up to five FFT stages with blocks growing four-fold
// take the rest, each delayed so that its latency equals the start of its
// segment. Convolvers take phase slots (0 … 7, the least used first) that
// stagger their stages' frame boundaries, so that no block pays for many
// transforms at once.
//
// Audio thread, apart from construction and destruction (phase slots are
// counted under a process-wide spin lock). Construction makes the records of
// all stages, kept until destruction: a load that needs more stages than the
// last never takes a record from the framework pool, which another thread
// may have drained. The first setImpulse acquires FFT setups for every order
// the stages may use (or those of a set the convolver shares), so later
// impulses never wait on the setup cache, and takes the buffers and node
// records the processing needs from the pool: process allocates nothing.

#include "Sources/Audio/Graph/FFTConvStage.h"
#include "Sources/Audio/Graph/FIRHead.h"

#include <cstdint>

namespace zan {

class CError;

class CFFTConvolver : public CZanMemAllocator
{
public:
  static constexpr int32_t kPhaseSlots = 8;
  static constexpr int32_t kMaxStages = 5;
  // Transform orders of the stages: 5 … 13 with first blocks of 16, 6 … 14 with 32.
  static constexpr int32_t kFirstSetupOrder = 5;
  static constexpr int32_t kSetupCount = 10;
  // Stages up to this order are immediate: their short latency lets the next
  // stage start early, so the small blocks need few partitions; their
  // transforms are small enough to need no spreading.
  static constexpr int32_t kLastImmediateOrder = 8;

  // One stage of an impulse's layout: block order, output delay, first tap
  // of its segment and partition count.
  struct CStagePlan
  {
    int32_t order;
    int32_t delay;
    int32_t offset;
    int32_t count;
  };
  // The layout of an impulse of length taps (at least 1): the head's tap
  // count and up to kMaxStages stages; returns the stage count.
  static int32_t planStages(int32_t length, int32_t& headTaps, CStagePlan* stages);

  // Buffers, by the pool's lists, a convolver takes from its pool to load an
  // impulse of length taps and run it: the head's, each stage's frame
  // buffers and delay, its partitions twice (the running set and the one
  // waiting for a frame boundary) and the spectra of its frames; and the
  // pool records of the stages' nodes, one per frame, partition or spectrum
  // buffer.
  struct CBufferNeeds
  {
    int32_t counts[CAudioBufferPool::kListCount] = {};
    int32_t records = 0;
    void add(int32_t bytes, int32_t n) { counts[CAudioBufferPool::listIndex(bytes)] += n; }
  };
  static void addBufferNeeds(int32_t length, CBufferNeeds& needs);

  // FFT setups of every order the stages may use. Convolvers given one set
  // share its work areas, so they must run on one thread, one at a time (as
  // the convolvers of one graph do); the set outlives them.
  class CSetups
  {
  public:
    CSetups() = default;
    ~CSetups();
    CSetups(const CSetups&) = delete;
    CSetups& operator=(const CSetups&) = delete;

    // Acquires the orders still missing; the first failure is reported.
    [[nodiscard]] CError* acquire();
    // The setup of a transform order; null before acquire or where it failed.
    CFFTSetup* forOrder(int32_t order) const { return mSetups[order - kFirstSetupOrder]; }

  private:
    CFFTSetup* mSetups[kSetupCount] = {};
  };

  // shared: a set of setups to use instead of the convolver's own.
  explicit CFFTConvolver(CAudioBufferPool* pool, CSetups* shared = nullptr);
  ~CFFTConvolver();
  CFFTConvolver(const CFFTConvolver&) = delete;
  CFFTConvolver& operator=(const CFFTConvolver&) = delete;

  // Loads length taps of data times scale. While the first stage keeps its
  // block size, the stream goes on: each stage takes its new partitions at its
  // next frame boundary. A length below 1 loads one zero tap. A stage whose
  // setup or buffers failed is reported and left out until a later load.
  [[nodiscard]] CError* setImpulse(const double* data, int32_t length, double scale);

  // Forgets the stream: head history now, the stages at their next process.
  void reset();

  // out[i] = the convolution at in[i]; in and out must not overlap.
  void process(const double* in, double* out, int32_t n);

  int32_t phaseSlot() const { return mPhaseSlot; }
  const CFIRHead& head() const { return mHead; }
  int32_t stageCount() const { return mStageCount; }
  const CFFTConvStage& stage(int32_t index) const { return *mStages[index]; }

  // How many convolvers hold the slot.
  static int32_t phaseSlotUsers(int32_t slot);

private:
  // The stage at index with the given layout, set up again when it is not
  // running (or failed) or has another order.
  [[nodiscard]] CError* loadStage(int32_t index, int32_t order, int32_t delay, const double* data,
                                  int32_t remaining, int32_t count, double scale);
  void setStageCount(int32_t count);

  CAudioBufferPool* mPool;
  CFIRHead mHead;
  CFFTConvStage* mStages[kMaxStages] = {};
  int32_t mStageCount = 0; // the first ones in use; the others hold no buffers
  int32_t mPhaseSlot;
  // Released after the stages are gone.
  CSetups mOwnSetups;
  CSetups* mSetups;
};

} // namespace zan
