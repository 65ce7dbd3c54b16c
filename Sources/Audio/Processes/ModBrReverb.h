#pragma once
// The reverberation module ("audio:modBrReverb"): a bank of 2N damped
// feedback delay lines, N the operator count. The two inputs are cross-mixed
// into a left- and a right-dominant signal; even lines take the first, odd
// lines the second, and every line's output, scaled by its own gain, is summed
// into output channel 0 (even lines) or 1 (odd lines). Each line closes a loop
// of its own length through a band-pass of two one-pole sections (the
// damping) and is read at a separate output delay.
//
// Threads: made where the graph is built; prepare, process and reset run on
// the thread that runs the graph's blocks, and nothing else touches the
// lines. Every line's ring is sized for the longest lengths the automatable
// pre-delay, space and width can reach, so their automation takes nothing
// from the system. Memory for a change of the mode parameters (the operator
// count, the ramps) is made before the change reaches the audio side: the
// module's look-ahead, on the thread that makes the change, stocks a block
// reserve for the lines' rings, which take their blocks from it without a
// lock; lines beyond the operator count wait as spares with their tables.
// Only a layout change (set-up, off the audio thread) makes or deletes
// lines.
//
// While the module sounds a change is faded: lengths and feedback gains by
// the lines' own crossfades, damping coefficients by theirs, output gains and
// the cross gain along a raised cosine over the length crossfade; a line that
// comes takes
// its input in along one, and lines a smaller operator count leaves out fade
// their output to silence first and become spares after. Before anything
// sounded (set-up, after a reset) everything takes effect at once.

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Graph/DSPModDelay.h"
#include "Sources/Audio/Graph/DelayBlockReserve.h"
#include "Sources/Core/Runtime/Array.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zan {

class CAudioParamInfo;
class CAudioParamStorage;
class CModBrReverbLookahead;

// One line: the delay line's feedback path filtered by the damping.
class CModBrReverbDelay : public CDSPModDelay
{
public:
  // Coefficient pairs (high corner, low corner).
  struct CPair
  {
    double hi;
    double lo;
  };

  // The damping: a low-pass at fHi followed by the removal of a low-pass at
  // fLo; coefficient changes crossfade over Ld samples, one queued at most.
  struct CDamping
  {
    bool initialised = false;
    double fHi = 0.0;
    double fLo = 0.0;
    double lp1 = 0.0;
    double aHi = 0.0;
    double lp2 = 0.0;
    double aLo = 0.0;
    int32_t fadeLength = 0;
    int32_t remaining = 0; // > 0 while a fade runs
    CPair from = {};
    CPair to = {};
    CPair pendingPair = {};
    double c = 0.0, cPrevious = 0.0, k = 0.0;
    bool pending = false;
  };

  // A raised cosine from 0.5 down to -0.5 over a fade's samples: what it
  // comes from weighs 0.5 + c, where it goes 0.5 - c.
  struct CRamp
  {
    double c = 0.0, cPrevious = 0.0, k = 0.0;
    int32_t left = 0; // > 0 while it runs

    void start(int32_t length);
    // This sample's c, then the next.
    double step()
    {
      const double now = c;
      c = k * c - cPrevious;
      cPrevious = now;
      --left;
      return now;
    }
  };

  // The coefficient a of y := y + a (x - y), 3 dB down at f.
  static double coef(double f, double rate);

  // The output gain becomes g: at once, or along a raised cosine over length
  // samples from the gain heard now (a fade under way turns there).
  void setOutputGain(double g, bool fade, int32_t length);
  // The gain the next sample takes.
  double currentGain() const
  {
    return gainRamp.left > 0 ? (0.5 + gainRamp.c) * gainFrom + (0.5 - gainRamp.c) * outputGain : outputGain;
  }
  // A line that comes while the module sounds: its input rises from silence
  // over length samples, so what its taps read fades in too.
  void fadeInInput(int32_t length) { inputRamp.start(length); }
  // Gain and input fades end where they were going.
  void settleFades()
  {
    gainRamp.left = 0;
    inputRamp.left = 0;
  }

  // Starts, or queues behind the running one, the fade to the coefficients
  // of the current fHi and fLo.
  void setupDamping(double rate);
  // The coefficients at once, the filter state emptied, no fade.
  void initDamping(double rate);
  // clear, the filter state emptied and a running fade settled at its
  // queued or target pair.
  void clearLine();
  // Back to the state of a line just made and set up with init (its blocks
  // go back to the reserve, its table's room stays): a spare.
  void retire(CAudioBufferPool* pool, int32_t blockSize, int32_t crossfadeLength);

  // Steady: both taps in use and still, the damping, the gain and the input
  // not fading. A steady line runs as processDual would, so the module may
  // run it beside others.
  bool isSteady() const
  {
    return isDual() && !outputTap().fading && !feedbackTap().fading && damping.remaining <= 0 &&
           gainRamp.left <= 0 && inputRamp.left <= 0;
  }
  // A position in the ring that moves on without dividing.
  struct CCursor
  {
    CModBrReverbDelay* line;
    int32_t block;
    int32_t offset;

    double* at() const { return line->mTable[block] + offset; }
    int32_t left() const { return line->mBlockSize - offset; }
    void move(int32_t n)
    {
      offset += n;
      if (offset == line->mBlockSize) {
        offset = 0;
        if (++block == line->mBlockCount)
          block = 0;
        line->ensureBlock(block);
      }
    }
  };
  // The cursors of the write position and of the feedback and output taps.
  void steadyCursors(CCursor& write, CCursor& feedback, CCursor& output);
  // After a chunk of n samples written and read by the module.
  void advanceSteady(int32_t n) { advanceWrite(n); }

  // The output gain; while gainRamp runs, where its fade from gainFrom goes.
  double outputGain = 0.0;
  double gainFrom = 0.0;
  CRamp gainRamp;
  CRamp inputRamp;
  CDamping damping;

protected:
  void mixFeedback(const double* in, const double* fb, double* dst, int32_t n, double gain) override;
  void mixInput(const double* in, double* dst, int32_t n) override;

private:
  void ensureBlock(int32_t block) { samplesAt(uint32_t(block) * uint32_t(mBlockSize)); }
  // The cursor length samples behind the write position (at most the
  // capacity), its block in place.
  CCursor cursorBehind(int32_t length);
  // x[i] = in[i] + gain * fb[i] (fb null: x[i] = in[i] + dst[i]), then the
  // damping into dst.
  void filter(const double* in, const double* fb, double* dst, int32_t n, double gain);
  void startFade(const CPair& from, const CPair& to);
};

class CModBrReverb : public CAudioProcessBase
{
public:
  enum Slot : int32_t
  {
    kOpCount,
    kVolRamp,
    kDelayRamp,
    kLenRamp,
    kDampLo,
    kDampHi,
    kPreDelay,
    kSpace,
    kTime,
    kWidth,
    kCrossGain,
    kRampType,
    kMakeupGain,
    kSlotCount
  };

  // The mode parameters: what the lines' ring lengths follow.
  struct CMode
  {
    int32_t operators;
    double delayRamp;
    double lenRamp;
    int32_t rampType;
    // The longest pre-delay, space and width the lines must hold.
    double preDelay;
    double space;
    double width;
  };

  CModBrReverb();
  // Deletes the look-ahead, then the lines, last first.
  ~CModBrReverb() override;

  void reset() override;
  void prepare() override;
  void process() override;
  void bindParams() override;

  // The value of a slot, or its built-in default where it found no storage.
  double slotValue(int32_t slot) const;
  int32_t operatorCount() const { return mOperators; }
  // The lines in service: 2 x the operators, then the lines still fading
  // out after the count fell.
  int32_t lineCount() const { return mLines.count(); }
  CModBrReverbDelay& line(int32_t j) { return *mLines[j]; }
  // The cross gain the lines' inputs take next (while it fades, on the
  // way to crossGain).
  double currentCrossGain() const
  {
    return mCrossRamp.left > 0 ? (0.5 + mCrossRamp.c) * mCrossFrom + (0.5 - mCrossRamp.c) * mCrossGain : mCrossGain;
  }
  double crossGain() const { return mCrossGain; }
  int32_t spareLineCount() const { return mSpareLines.count(); }
  const CDelayBlockReserve& blockReserve() const { return mReserve; }

  // The minimum ring length of each of the 2 x operators lines (a sample of
  // rounding to spare): the longest of its loop and output delay.
  static void ringLengths(const CMode& mode, double rate, int32_t* lengths);
  // Blocks the rings of the mode take, line by line into blocks (2 x
  // operators of them), at that block length; returns their sum.
  static int32_t ringBlocks(const CMode& mode, double rate, int32_t blockSize, int32_t* blocks);

protected:
  // What bindParams binds; a benchmark points the slots at storages of its
  // own.
  const CAudioParamStorage* mValues[kSlotCount] = {};
  uint32_t mMasks[kSlotCount] = {};
  // The largest value the parameter of a slot can take (-inf: unknown).
  double mRangeTop[kSlotCount] = {};
  // Steady lines run side by side; off, every line runs alone (the results
  // are the same to the bit).
  bool mLinesSideBySide = true;
  // Side by side in 256-bit vectors where the processor has them; off,
  // 128-bit ones everywhere (the same results again).
  bool mWideVectors = true;
  // With mWideVectors, 512-bit ones where the processor has those; off, 256
  // bits at most (the same results again).
  bool mVectors512 = true;

private:
  // Lengths, feedback gains and output gains of every line.
  void setupLines(double rate);
  // The widest vectors in bits (128, 256 or 512) that the flags and the
  // processor allow.
  int32_t vectorBits() const;
  // Lines first to first + count (count even, at most 8, or 16 in 512-bit
  // vectors, all steady) over the block, their taps summed into the
  // outputs in line order.
  void runSteadyGroup(int32_t first, int32_t count, const double* ab, double* out0, double* out1, int32_t n,
                      int32_t width);
  // One line by its own processing, summed like the others.
  void runLine(int32_t j, const double* in, double* t, double* out, int32_t n);
  // The ring of every line sized for the longest lengths pre-delay, space
  // and width can reach.
  void reserveRings(double rate);
  double reach(int32_t slot) const;
  // The mode the slots give now.
  CMode currentMode() const;
  // Layout change: every line and spare made anew for the rate, as many as
  // the operator count's range allows, the reserve stocked for the mode.
  void rebuildLines(double rate, int32_t blockSize, int32_t fadeLength);
  // Spares into service (or, past them, new lines) and back, to count lines.
  void setLineCount(int32_t count, int32_t blockSize, int32_t fadeLength);
  // count lines in service: while the module sounds, lines beyond it fade
  // out first (one that comes back before it is gone is kept), lines that
  // come fade their input in.
  void setActiveLines(int32_t count, int32_t blockSize, int32_t fadeLength);
  // Lines at the end that faded out become spares.
  void retireFadedLines();
  // The blocks the lines fading out hold, for the look-ahead.
  void noteLeavingBlocks();
  // The largest operator count the slot's range allows, within bounds.
  int32_t operatorRoom() const;

  int32_t mOperators = 0;
  CArray<CModBrReverbDelay*, 8> mLines;
  CArray<CModBrReverbDelay*, 8> mSpareLines;
  CDelayBlockReserve mReserve;
  std::unique_ptr<CModBrReverbLookahead> mLookahead;
  double mCrossGain = 0.0;
  double mCrossFrom = 0.0;
  CModBrReverbDelay::CRamp mCrossRamp;
  int32_t mLeftSlot = 0;
  int32_t mRightSlot = 0;
  // A block ran since the last reset or layout change.
  bool mSounding = false;
  // A and B interleaved (A, B, A, B per sample) for the lines run side by
  // side: four times the longest block, made with the lines.
  double* mSideBySide = nullptr;
  // Ring blocks of the lines fading out (the audio side writes, the
  // look-ahead reads): the reserve must cover them besides the new mode.
  std::atomic<int32_t> mLeavingBlocks{0};
};

class CModBrReverbDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();
  CAudioProcessBase* newProcess() override;
};

} // namespace zan
