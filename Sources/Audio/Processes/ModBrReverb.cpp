#include "Sources/Audio/Processes/ModBrReverb.h"

#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamLookahead.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zan {

namespace {

constexpr double kReverbPi = 3.14159265358979323846;
// 2000 samples at 44.1 kHz.
constexpr double kLineBlockSeconds = 0.045351473922902494;
constexpr double kLengthFadeSeconds = 0.01;
constexpr double kDampingFadeSeconds = 0.015;
// -40 dB per decay time of recirculation: 2^(-kDecay * S / T).
constexpr double kDecay = 6.643856189774724;
constexpr int32_t kShortestLoop = 32;
// Lines that run side by side: two 256-bit vectors' worth, or two 512-bit
// ones' (kWideGroupLines) where the processor has those. Two vectors' worth
// of independent recursions hide the latency of each sample's chain.
constexpr int32_t kGroupLines = 8;
constexpr int32_t kWideGroupLines = 16;
// Operators made ahead at most; a range reaching beyond makes the rest when
// the count gets there.
constexpr int32_t kMaxOperatorRoom = 256;

// What a slot yields when no storage with a layout serves it.
constexpr double kBuiltInDefaults[CModBrReverb::kSlotCount] = {3.0,    0.5,  2.0,  2.0, 5.0, 5000.0, 0.01,
                                                               0.01,   1.0,  0.0,  0.1, 0.0,  1.0};

int32_t roundToInt(double x)
{
  return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, roundHalfAwayToInt64(x))));
}

// The lengths of operator k's lines for the given shortest delay, loop and
// width, following the order of the set-up exactly.
struct CLengthWalk
{
  double d, dStep, s, sStep, w1;

  CLengthWalk(double preDelay, double space, double width, double delayRamp, double lenRamp, int32_t rampType,
              int32_t n)
  {
    sStep = std::pow(lenRamp, 1.0 / n);
    s = space;
    if (rampType == 0) {
      d = preDelay;
      dStep = std::pow(delayRamp, 1.0 / n);
    } else {
      d = preDelay * delayRamp * std::pow(delayRamp, -1.0 / n);
      dStep = std::pow(delayRamp, -1.0 / n);
    }
    w1 = 1.0 + 0.02 * width * width;
  }

  double widthOf(int32_t k, int32_t side) const { return (side + k) % 2 == 0 ? 1.0 : w1; }
  void next()
  {
    d *= dStep;
    s *= sStep;
  }
};

} // namespace

// Line ---------------------------------------------------------------------------

double CModBrReverbDelay::coef(double f, double rate)
{
  const double c = std::cos(2.0 * kReverbPi * f / rate);
  return c - 1.0 + std::sqrt((2.0 - c) * (2.0 - c) - 1.0);
}

void CModBrReverbDelay::startFade(const CPair& from, const CPair& to)
{
  CDamping& d = damping;
  const double step = kReverbPi / d.fadeLength;
  d.from = from;
  d.to = to;
  d.c = 0.5;
  d.cPrevious = 0.5 * std::sin(kReverbPi / 2 - step);
  d.k = 2.0 * std::cos(step);
  d.remaining = d.fadeLength;
}

void CModBrReverbDelay::setupDamping(double rate)
{
  CDamping& d = damping;
  d.fadeLength = std::max(1, roundToInt(kDampingFadeSeconds * rate));
  const CPair target = {coef(d.fHi, rate), coef(d.fLo, rate)};
  if (d.remaining > 0) {
    d.pendingPair = target;
    d.pending = true;
    return;
  }
  startFade({d.aHi, d.aLo}, target);
}

void CModBrReverbDelay::initDamping(double rate)
{
  CDamping& d = damping;
  d.fadeLength = std::max(1, roundToInt(kDampingFadeSeconds * rate));
  d.aHi = coef(d.fHi, rate);
  d.aLo = coef(d.fLo, rate);
  d.remaining = 0;
  d.pending = false;
  d.lp1 = d.lp2 = 0.0;
  d.initialised = true;
}

void CModBrReverbDelay::clearLine()
{
  clear();
  CDamping& d = damping;
  d.lp1 = d.lp2 = 0.0;
  if (d.remaining > 0) {
    const CPair settled = d.pending ? d.pendingPair : d.to;
    d.aHi = settled.hi;
    d.aLo = settled.lo;
    d.remaining = 0;
    d.pending = false;
  }
}

void CModBrReverbDelay::retire(CAudioBufferPool* pool, int32_t blockSize, int32_t crossfadeLength)
{
  outputGain = 0.0;
  settleFades();
  damping = CDamping();
  init(pool, blockSize, crossfadeLength, false, 0);
}

void CModBrReverbDelay::CRamp::start(int32_t length)
{
  length = std::max(1, length);
  const double step = kReverbPi / length;
  c = 0.5;
  cPrevious = 0.5 * std::sin(kReverbPi / 2 - step);
  k = 2.0 * std::cos(step);
  left = length;
}

void CModBrReverbDelay::setOutputGain(double g, bool fade, int32_t length)
{
  if (!fade) {
    outputGain = g;
    gainRamp.left = 0;
    return;
  }
  if (g == outputGain && gainRamp.left <= 0)
    return;
  gainFrom = currentGain();
  outputGain = g;
  gainRamp.start(length);
}

void CModBrReverbDelay::mixFeedback(const double* in, const double* fb, double* dst, int32_t n, double gain)
{
  filter(in, fb, dst, n, gain);
}

void CModBrReverbDelay::mixInput(const double* in, double* dst, int32_t n)
{
  filter(in, nullptr, dst, n, 0.0);
}

// The loop value of the line, sample by sample in increasing order (fb may
// reach into dst): x, then lp1 := lp1 + aHi (x - lp1), lp2 := lp2 + aLo
// (lp1 - lp2), dst := lp1 - lp2.
void CModBrReverbDelay::filter(const double* in, const double* fb, double* dst, int32_t n, double gain)
{
  CDamping& d = damping;
  double lp1 = d.lp1, lp2 = d.lp2;
  int32_t i = 0;
  while (i < n) {
    if (d.remaining <= 0) {
      const double aHi = d.aHi, aLo = d.aLo;
      if (fb) {
        for (; i < n; ++i) {
          const double x = in[i] + gain * fb[i];
          lp1 = lp1 + aHi * (x - lp1);
          lp2 = lp2 + aLo * (lp1 - lp2);
          dst[i] = lp1 - lp2;
        }
      } else {
        for (; i < n; ++i) {
          const double x = in[i] + dst[i];
          lp1 = lp1 + aHi * (x - lp1);
          lp2 = lp2 + aLo * (lp1 - lp2);
          dst[i] = lp1 - lp2;
        }
      }
      break;
    }
    const int32_t start = i;
    const int32_t end = i + std::min(n - i, d.remaining);
    double c = d.c, cPrevious = d.cPrevious;
    const double k = d.k;
    for (; i < end; ++i) {
      const double x = fb ? in[i] + gain * fb[i] : in[i] + dst[i];
      const double aHi = (0.5 + c) * d.from.hi + (0.5 - c) * d.to.hi;
      const double aLo = (0.5 + c) * d.from.lo + (0.5 - c) * d.to.lo;
      lp1 = lp1 + aHi * (x - lp1);
      lp2 = lp2 + aLo * (lp1 - lp2);
      dst[i] = lp1 - lp2;
      const double next = k * c - cPrevious;
      cPrevious = c;
      c = next;
    }
    d.c = c;
    d.cPrevious = cPrevious;
    d.remaining -= end - start;
    if (d.remaining == 0) {
      d.aHi = d.to.hi;
      d.aLo = d.to.lo;
      if (d.pending) {
        d.pending = false;
        startFade(d.to, d.pendingPair);
      }
    }
  }
  d.lp1 = lp1;
  d.lp2 = lp2;
}

CModBrReverbDelay::CCursor CModBrReverbDelay::cursorBehind(int32_t length)
{
  // Back from the write position a block at a time: lengths stay below the
  // capacity, and the walk spares two divisions per cursor and block.
  int32_t block = int32_t(mWriteBlock);
  int32_t offset = int32_t(mWriteOffset) - length;
  while (offset < 0) {
    offset += mBlockSize;
    block = block == 0 ? mBlockCount - 1 : block - 1;
  }
  if (!mTable[block])
    ensureBlock(block);
  return {this, block, offset};
}

void CModBrReverbDelay::steadyCursors(CCursor& write, CCursor& feedback, CCursor& output)
{
  write = cursorBehind(0);
  feedback = cursorBehind(feedbackTap().length);
  output = cursorBehind(outputTap().length);
}

// Lines side by side ---------------------------------------------------------------

namespace {

// Lines in the lanes of a vector: an even line, the odd one after it, and so
// on. 128-bit vectors everywhere, 256-bit ones on processors with AVX and
// 512-bit ones on processors with AVX-512; the operations are the same (no
// fused multiply-add), so are the results.
typedef double CPairVec __attribute__((vector_size(16)));
typedef double CQuadVec __attribute__((vector_size(32)));
typedef double COctVec __attribute__((vector_size(64)));

// The rings are larger than the caches: each line's feedback is fetched
// this many samples ahead.
constexpr int32_t kPrefetchAhead = 64;

// Vectors move through memory and references only: a function that
// returned one would differ in its calling convention with and without AVX.
// Loads and stores are typed (not byte copies), so the compiler knows they
// leave the lines' pointers alone.
template <class Vec>
struct CUnaligned
{
  typedef Vec Type __attribute__((aligned(8)));
};

template <class Vec>
inline __attribute__((always_inline)) void loadVec(Vec& v, const double* p)
{
  v = *reinterpret_cast<const typename CUnaligned<Vec>::Type*>(p);
}

template <class Vec>
inline __attribute__((always_inline)) void storeVec(double* p, const Vec& v)
{
  *reinterpret_cast<typename CUnaligned<Vec>::Type*>(p) = v;
}

// L rows of L samples (one line's each) to L columns (one sample of L
// lines each); its own inverse.
inline __attribute__((always_inline)) void transpose(CPairVec* r)
{
  const CPairVec c0 = __builtin_shufflevector(r[0], r[1], 0, 2);
  const CPairVec c1 = __builtin_shufflevector(r[0], r[1], 1, 3);
  r[0] = c0;
  r[1] = c1;
}

inline __attribute__((always_inline)) void transpose(CQuadVec* r)
{
  const CQuadVec t0 = __builtin_shufflevector(r[0], r[2], 0, 1, 4, 5);
  const CQuadVec t1 = __builtin_shufflevector(r[1], r[3], 0, 1, 4, 5);
  const CQuadVec t2 = __builtin_shufflevector(r[0], r[2], 2, 3, 6, 7);
  const CQuadVec t3 = __builtin_shufflevector(r[1], r[3], 2, 3, 6, 7);
  r[0] = __builtin_shufflevector(t0, t1, 0, 4, 2, 6);
  r[1] = __builtin_shufflevector(t0, t1, 1, 5, 3, 7);
  r[2] = __builtin_shufflevector(t2, t3, 0, 4, 2, 6);
  r[3] = __builtin_shufflevector(t2, t3, 1, 5, 3, 7);
}

// The quad transpose in each 256-bit half: rows holding four samples of
// line k, then four of line k + 4, to columns holding one sample of lines
// 0 ... 7; its own inverse.
inline __attribute__((always_inline)) void transposeHalves(COctVec* r)
{
  const COctVec t0 = __builtin_shufflevector(r[0], r[2], 0, 1, 8, 9, 4, 5, 12, 13);
  const COctVec t1 = __builtin_shufflevector(r[1], r[3], 0, 1, 8, 9, 4, 5, 12, 13);
  const COctVec t2 = __builtin_shufflevector(r[0], r[2], 2, 3, 10, 11, 6, 7, 14, 15);
  const COctVec t3 = __builtin_shufflevector(r[1], r[3], 2, 3, 10, 11, 6, 7, 14, 15);
  r[0] = __builtin_shufflevector(t0, t1, 0, 8, 2, 10, 4, 12, 6, 14);
  r[1] = __builtin_shufflevector(t0, t1, 1, 9, 3, 11, 5, 13, 7, 15);
  r[2] = __builtin_shufflevector(t2, t3, 0, 8, 2, 10, 4, 12, 6, 14);
  r[3] = __builtin_shufflevector(t2, t3, 1, 9, 3, 11, 5, 13, 7, 15);
}

// How a batch moves between the rings and the lanes: S samples of a
// vector's L lines, one vector (column) per sample. Pairs and quads read
// S = L samples of each line as one vector and turn them by a transpose.
template <class Vec>
struct CBatch
{
  static constexpr int L = int(sizeof(Vec) / sizeof(double));
  static constexpr int S = L;

  static inline __attribute__((always_inline)) void load(Vec* column, const double* const* fb, int32_t i)
  {
#pragma GCC unroll 4
    for (int l = 0; l < L; ++l) {
      __builtin_prefetch(fb[l] + i + kPrefetchAhead);
      loadVec(column[l], fb[l] + i);
    }
    transpose(column);
  }
  static inline __attribute__((always_inline)) void store(double* const* dst, int32_t i, Vec* column)
  {
    transpose(column);
#pragma GCC unroll 4
    for (int l = 0; l < L; ++l)
      storeVec(dst[l] + i, column[l]);
  }
};

// Octs read four samples of each line, two lines to a row.
template <>
struct CBatch<COctVec>
{
  static constexpr int L = 8;
  static constexpr int S = 4;

  static inline __attribute__((always_inline)) void load(COctVec* column, const double* const* fb, int32_t i)
  {
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      __builtin_prefetch(fb[k] + i + kPrefetchAhead);
      __builtin_prefetch(fb[k + 4] + i + kPrefetchAhead);
      CQuadVec low, high;
      loadVec(low, fb[k] + i);
      loadVec(high, fb[k + 4] + i);
      column[k] = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
    transposeHalves(column);
  }
  static inline __attribute__((always_inline)) void store(double* const* dst, int32_t i, COctVec* column)
  {
    transposeHalves(column);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const CQuadVec low = __builtin_shufflevector(column[k], column[k], 0, 1, 2, 3);
      const CQuadVec high = __builtin_shufflevector(column[k], column[k], 4, 5, 6, 7);
      storeVec(dst[k] + i, low);
      storeVec(dst[k + 4] + i, high);
    }
  }
};

// A and B of sample i in every pair of lanes: ab holds A, B, A, B for
// each sample, so a vector of either width loads them as they are.
template <class Vec>
inline __attribute__((always_inline)) void inputAt(Vec& in, const double* ab, int32_t i)
{
  loadVec(in, ab + 4 * i);
}

// An oct takes them twice.
inline __attribute__((always_inline)) void inputAt(COctVec& in, const double* ab, int32_t i)
{
  CQuadVec quad;
  loadVec(quad, ab + 4 * i);
  in = __builtin_shufflevector(quad, quad, 0, 1, 2, 3, 0, 1, 2, 3);
}

// A group's feedback gains and damping, line beside line: gathered from the
// lines once a block, read into lanes and the state stored back for each
// chunk, given back to the lines after the block.
struct CGroupLanes
{
  double gain[kWideGroupLines], aHi[kWideGroupLines], aLo[kWideGroupLines];
  double lp1[kWideGroupLines], lp2[kWideGroupLines];

  CGroupLanes(CModBrReverbDelay* const* lines, int32_t count)
  {
    for (int32_t j = 0; j < count; ++j) {
      gain[j] = lines[j]->feedbackTap().gain;
      aHi[j] = lines[j]->damping.aHi;
      aLo[j] = lines[j]->damping.aLo;
      lp1[j] = lines[j]->damping.lp1;
      lp2[j] = lines[j]->damping.lp2;
    }
  }
  void giveBack(CModBrReverbDelay* const* lines, int32_t count) const
  {
    for (int32_t j = 0; j < count; ++j) {
      lines[j]->damping.lp1 = lp1[j];
      lines[j]->damping.lp2 = lp2[j];
    }
  }
};

// The lines' damping state in lanes (the group's lines from `first` on),
// and back.
template <class Vec, int V>
struct CLaneState
{
  static constexpr int L = int(sizeof(Vec) / sizeof(double));
  Vec gain[V], aHi[V], aLo[V], lp1[V], lp2[V];

  CLaneState(const CGroupLanes& group, int32_t first)
  {
    for (int v = 0; v < V; ++v) {
      const int32_t at = first + L * v;
      loadVec(gain[v], group.gain + at);
      loadVec(aHi[v], group.aHi + at);
      loadVec(aLo[v], group.aLo + at);
      loadVec(lp1[v], group.lp1 + at);
      loadVec(lp2[v], group.lp2 + at);
    }
  }
  void store(CGroupLanes& group, int32_t first) const
  {
    for (int v = 0; v < V; ++v) {
      storeVec(group.lp1 + first + L * v, lp1[v]);
      storeVec(group.lp2 + first + L * v, lp2[v]);
    }
  }
  // One sample of vector v's lines, feedback f to loop value: the operations
  // of the line's own hook.
  inline __attribute__((always_inline)) void step(int v, const Vec& in, Vec& f)
  {
    const Vec x = in + gain[v] * f;
    lp1[v] = lp1[v] + aHi[v] * (x - lp1[v]);
    lp2[v] = lp2[v] + aLo[v] * (lp1[v] - lp2[v]);
    f = lp1[v] - lp2[v];
  }
};

// V vectors of steady lines over samples [from, c) of a chunk, a sample at a
// time: each line's loop values in the order and with the operations of its
// own hook, only the lines' independent recursions interleaved. ab holds A,
// B, A, B per sample; dst and fb are the lines' write and feedback positions
// at the chunk's start.
template <class Vec, int V>
inline __attribute__((always_inline)) void steadyLanes(CGroupLanes& lanes, int32_t first, double* const* dst,
                                                       const double* const* fb, const double* ab, int32_t from,
                                                       int32_t c)
{
  constexpr int L = CLaneState<Vec, V>::L;
  CLaneState<Vec, V> state(lanes, first);
  for (int32_t i = from; i < c; ++i) {
    Vec in;
    inputAt(in, ab, i);
    // Unrolled, so the recursions' state stays in registers.
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
      // A loop shorter than the chunk reads what this chunk wrote: each
      // sample is stored before the next one is read.
      Vec f;
#pragma GCC unroll 8
      for (int l = 0; l < L; ++l)
        f[l] = fb[L * v + l][i];
      state.step(v, in, f);
#pragma GCC unroll 8
      for (int l = 0; l < L; ++l)
        dst[L * v + l][i] = f[l];
    }
  }
  state.store(lanes, first);
}

// The same over samples [0, c), c a multiple of the batch's S samples, a
// batch at a time: each line's samples are read and stored as vectors, the
// lanes turned by transposes. Every loop must be at least S samples long,
// so a batch never reads what it writes.
template <class Vec, int V>
inline __attribute__((always_inline)) void steadyBatches(CGroupLanes& lanes, int32_t first, double* const* dst,
                                                         const double* const* fb, const double* ab, int32_t c)
{
  constexpr int L = CBatch<Vec>::L;
  constexpr int S = CBatch<Vec>::S;
  CLaneState<Vec, V> state(lanes, first);
  for (int32_t i = 0; i < c; i += S) {
    Vec in[S];
#pragma GCC unroll 4
    for (int s = 0; s < S; ++s)
      inputAt(in[s], ab, i + s);
    // All vectors' columns first, then the steps sample by sample across
    // the vectors, so independent recursions alternate in the instruction
    // stream.
    Vec r[V][S];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v)
      CBatch<Vec>::load(r[v], fb + L * v, i);
#pragma GCC unroll 4
    for (int s = 0; s < S; ++s)
#pragma GCC unroll 8
      for (int v = 0; v < V; ++v)
        state.step(v, in[s], r[v][s]);
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v)
      CBatch<Vec>::store(dst + L * v, i, r[v]);
  }
  state.store(lanes, first);
}

// A chunk of c samples: whole batches where the loops allow, the rest
// sample by sample.
template <class Vec, int V>
inline __attribute__((always_inline)) void steadyRun(CGroupLanes& lanes, int32_t first, double* const* dst,
                                                     const double* const* fb, const double* ab, int32_t c,
                                                     bool batches)
{
  constexpr int32_t S = CBatch<Vec>::S;
  const int32_t whole = batches ? c / S * S : 0;
  if (whole > 0)
    steadyBatches<Vec, V>(lanes, first, dst + first, fb + first, ab, whole);
  if (whole < c)
    steadyLanes<Vec, V>(lanes, first, dst + first, fb + first, ab, whole, c);
}

// The taps of a group's lines (count of them, from line `first` on) summed
// into the outputs over samples [from, c), a vector of samples at a time:
// each output sample adds its lines in the order of their numbers, as line
// after line would. Returns where it stopped (a whole number of vectors).
template <class Vec, int Count>
inline __attribute__((always_inline)) int32_t sumLanes(double* out0, double* out1, const double* const* taps,
                                                       const double* gains, int32_t first, int32_t from,
                                                       int32_t c)
{
  constexpr int32_t L = int32_t(sizeof(Vec) / sizeof(double));
  const int32_t end = from + (c - from) / L * L;
  const bool sets = first == 0; // lines 0 and 1 set their outputs
  for (int32_t i = from; i < end; i += L) {
#pragma GCC unroll 2
    for (int p = 0; p < 2; ++p) {
      double* out = p == 0 ? out0 : out1;
      Vec acc, t;
      loadVec(t, taps[p] + i);
      if (sets) {
        acc = gains[p] * t;
      } else {
        loadVec(acc, out + i);
        acc = acc + gains[p] * t;
      }
#pragma GCC unroll 8
      for (int k = p + 2; k < Count; k += 2) {
        loadVec(t, taps[k] + i);
        acc = acc + gains[k] * t;
      }
      storeVec(out + i, acc);
    }
  }
  return end;
}

template <class Vec>
inline __attribute__((always_inline)) int32_t sumLanes(double* out0, double* out1, const double* const* taps,
                                                       const double* gains, int32_t count, int32_t first,
                                                       int32_t from, int32_t c)
{
  switch (count) {
  case 2:
    return sumLanes<Vec, 2>(out0, out1, taps, gains, first, from, c);
  case 4:
    return sumLanes<Vec, 4>(out0, out1, taps, gains, first, from, c);
  case 6:
    return sumLanes<Vec, 6>(out0, out1, taps, gains, first, from, c);
  case 8:
    return sumLanes<Vec, 8>(out0, out1, taps, gains, first, from, c);
  case 10:
    return sumLanes<Vec, 10>(out0, out1, taps, gains, first, from, c);
  case 12:
    return sumLanes<Vec, 12>(out0, out1, taps, gains, first, from, c);
  case 14:
    return sumLanes<Vec, 14>(out0, out1, taps, gains, first, from, c);
  default:
    return sumLanes<Vec, 16>(out0, out1, taps, gains, first, from, c);
  }
}

void sumGroup(double* out0, double* out1, const double* const* taps, const double* gains, int32_t count,
              int32_t first, int32_t from, int32_t c)
{
  from = sumLanes<CPairVec>(out0, out1, taps, gains, count, first, from, c);
  for (int32_t p = 0; p < 2; ++p)
    for (int32_t i = from; i < c; ++i) {
      int32_t k = p;
      double acc = first == 0 ? gains[k] * taps[k][i] : p == 0 ? out0[i] : out1[i];
      for (k += first == 0 ? 2 : 0; k < count; k += 2)
        acc = acc + gains[k] * taps[k][i];
      (p == 0 ? out0 : out1)[i] = acc;
    }
}

// The loop values of a group's count lines (even, at most 8) over a chunk.
void steadyKernel(CGroupLanes& lanes, double* const* dst, const double* const* fb, const double* ab, int32_t count,
                  int32_t c, bool batches)
{
  switch (count / 2) {
  case 1:
    steadyRun<CPairVec, 1>(lanes, 0, dst, fb, ab, c, batches);
    break;
  case 2:
    steadyRun<CPairVec, 2>(lanes, 0, dst, fb, ab, c, batches);
    break;
  case 3:
    steadyRun<CPairVec, 3>(lanes, 0, dst, fb, ab, c, batches);
    break;
  default:
    steadyRun<CPairVec, 4>(lanes, 0, dst, fb, ab, c, batches);
    break;
  }
}

// The same in 256-bit vectors, a pair left over in a 128-bit one.
__attribute__((target("avx"))) void steadyKernelAvx(CGroupLanes& lanes, double* const* dst, const double* const* fb,
                                                   const double* ab, int32_t count, int32_t c, bool batches)
{
  const int32_t quads = count / 4;
  if (quads == 1)
    steadyRun<CQuadVec, 1>(lanes, 0, dst, fb, ab, c, batches);
  else if (quads == 2)
    steadyRun<CQuadVec, 2>(lanes, 0, dst, fb, ab, c, batches);
  if (count % 4 != 0)
    steadyRun<CPairVec, 1>(lanes, 4 * quads, dst, fb, ab, c, batches);
}

__attribute__((target("avx"))) void sumGroupAvx(double* out0, double* out1, const double* const* taps,
                                                const double* gains, int32_t count, int32_t first, int32_t c)
{
  const int32_t from = sumLanes<CQuadVec>(out0, out1, taps, gains, count, first, 0, c);
  sumGroup(out0, out1, taps, gains, count, first, from, c);
}

// Up to 16 lines in 512-bit vectors; what a smaller last group leaves over
// in a 256-bit and a 128-bit one. AVX-512 has fused multiply-adds: the file
// is built without contraction, so the products round as the other paths'.
__attribute__((target("avx512f"))) void steadyKernelAvx512(CGroupLanes& lanes, double* const* dst,
                                                         const double* const* fb, const double* ab,
                                                         int32_t count, int32_t c, bool batches)
{
  int32_t done = 0;
  if (count >= 16) {
    steadyRun<COctVec, 2>(lanes, 0, dst, fb, ab, c, batches);
    done = 16;
  } else if (count >= 8) {
    steadyRun<COctVec, 1>(lanes, 0, dst, fb, ab, c, batches);
    done = 8;
  }
  if (count - done >= 4) {
    steadyRun<CQuadVec, 1>(lanes, done, dst, fb, ab, c, batches);
    done += 4;
  }
  if (count - done >= 2)
    steadyRun<CPairVec, 1>(lanes, done, dst, fb, ab, c, batches);
}

__attribute__((target("avx512f"))) void sumGroupAvx512(double* out0, double* out1, const double* const* taps,
                                                     const double* gains, int32_t count, int32_t first, int32_t c)
{
  int32_t from = sumLanes<COctVec>(out0, out1, taps, gains, count, first, 0, c);
  from = sumLanes<CQuadVec>(out0, out1, taps, gains, count, first, from, c);
  sumGroup(out0, out1, taps, gains, count, first, from, c);
}

bool hasAvx()
{
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}

bool hasAvx512()
{
  static const bool avx512 = __builtin_cpu_supports("avx512f");
  return avx512;
}

// A = left + x right and B = right + x left, apart and, where ab is given,
// as A, B, A, B per sample. Left and right may be the same lane.
void crossMix(const double* __restrict left, const double* __restrict right, double x, double* __restrict a,
              double* __restrict b, double* __restrict ab, int32_t n)
{
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) {
    CPairVec l, r;
    loadVec(l, left + i);
    loadVec(r, right + i);
    const CPairVec av = l + x * r;
    const CPairVec bv = r + x * l;
    storeVec(a + i, av);
    storeVec(b + i, bv);
    if (ab) {
      const CPairVec ab0 = __builtin_shufflevector(av, bv, 0, 2);
      const CPairVec ab1 = __builtin_shufflevector(av, bv, 1, 3);
      storeVec(ab + 4 * i, ab0);
      storeVec(ab + 4 * i + 2, ab0);
      storeVec(ab + 4 * i + 4, ab1);
      storeVec(ab + 4 * i + 6, ab1);
    }
  }
  for (; i < n; ++i) {
    a[i] = left[i] + x * right[i];
    b[i] = right[i] + x * left[i];
    if (ab) {
      ab[4 * i] = ab[4 * i + 2] = a[i];
      ab[4 * i + 1] = ab[4 * i + 3] = b[i];
    }
  }
}

// out := g * tap (first) or out += g * tap; the two never overlap.
void sumTap(double* __restrict out, const double* __restrict tap, double g, int32_t n, bool first)
{
  if (first) {
    for (int32_t i = 0; i < n; ++i)
      out[i] = g * tap[i];
  } else {
    for (int32_t i = 0; i < n; ++i)
      out[i] += g * tap[i];
  }
}

} // namespace

// Look-ahead -------------------------------------------------------------------------

// On the thread that changes the mode parameters, before the change reaches the
// audio side: the block reserve stocked for the rings the new mode takes. A
// line that stays counts with the larger of its old and new rings, since a
// ring whose length fades keeps its old length until the fade ends.
class CModBrReverbLookahead : public CAudioParamLookahead
{
public:
  // One of the mode slots: a parameter's mirror, or the slot's constant value.
  struct CSlotSource
  {
    int32_t mirror = -1;
    double value = 0.0;
  };

  CModBrReverbLookahead(CAudioParamCollector* collector, CDelayBlockReserve& reserve,
                        const std::atomic<int32_t>& leavingBlocks, int32_t group, int32_t element)
      : CAudioParamLookahead(collector), mReserve(reserve), mLeavingBlocks(leavingBlocks), mGroup(group),
        mElement(element)
  {
  }
  ~CModBrReverbLookahead() override { stopWatching(); }

  CSlotSource slots[CModBrReverb::kSlotCount];
  // The reach of pre-delay, space and width (the ranges' tops).
  double preDelay = 0.0, space = 0.0, width = 0.0;

  // Layout change: the rate, and the rings in place now for the mode; then
  // the reserve stocked for them and the mirrors' mode together.
  void restart(double rate, const CModBrReverb::CMode& mode, const CArray<int32_t>& blocks)
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mRate = rate;
    mBlocks = blocks;
    mStocked = modeKey(mode);
    prepareAhead();
  }

  // Audio side: the mode prepare has just applied.
  void noteApplied(const CModBrReverb::CMode& mode) { mApplied.store(modeKey(mode), std::memory_order_release); }

  // The ramps and counts that decide the rings, in one word.
  static uint64_t modeKey(const CModBrReverb::CMode& mode)
  {
    uint64_t key = 1469598103934665603ull;
    auto mix = [&key](uint64_t v) {
      key ^= v;
      key *= 1099511628211ull;
    };
    uint64_t bits;
    mix(uint64_t(uint32_t(mode.operators)));
    std::memcpy(&bits, &mode.delayRamp, sizeof bits);
    mix(bits);
    std::memcpy(&bits, &mode.lenRamp, sizeof bits);
    mix(bits);
    mix(uint64_t(uint32_t(mode.rampType)));
    return key;
  }

protected:
  void prepareAhead() override
  {
    const int32_t blockSize = mReserve.blockSamples();
    if (blockSize <= 0 || !(mRate > 0.0))
      return;
    CModBrReverb::CMode mode;
    mode.operators = std::max(1, std::min(roundToInt(value(CModBrReverb::kOpCount)), INT32_MAX / 2));
    mode.delayRamp = value(CModBrReverb::kDelayRamp);
    mode.lenRamp = value(CModBrReverb::kLenRamp);
    mode.rampType = roundToInt(value(CModBrReverb::kRampType));
    mode.preDelay = preDelay;
    mode.space = space;
    mode.width = width;
    mNext.clear();
    for (int32_t j = 0; j < 2 * mode.operators; ++j)
      mNext.add(0);
    CModBrReverb::ringBlocks(mode, mRate, blockSize, mNext.data());
    // Lines that stay may fade from their old ring; lines taken away keep
    // theirs while their output fades out, as do those taken away by
    // earlier changes whose fades still run. The audio side keeps fewer
    // blocks only once it applied the mode stocked for last: that one may
    // still be on its way.
    int32_t need = mLeavingBlocks.load(std::memory_order_acquire);
    for (int32_t j = 0; j < std::max(mNext.count(), mBlocks.count()); ++j)
      need += std::max(j < mNext.count() ? mNext[j] : 0, j < mBlocks.count() ? mBlocks[j] : 0);
    mReserve.stockFor(need, mApplied.load(std::memory_order_acquire) == mStocked);
    mBlocks = mNext;
    mStocked = modeKey(mode);
  }

private:
  double value(int32_t slot) const
  {
    const CSlotSource& source = slots[slot];
    return source.mirror >= 0 ? mirrorValue(source.mirror, mGroup, mElement, kBuiltInDefaults[slot]) : source.value;
  }

  CDelayBlockReserve& mReserve;
  const std::atomic<int32_t>& mLeavingBlocks;
  int32_t mGroup;
  int32_t mElement;
  double mRate = 0.0;
  CArray<int32_t> mBlocks; // per line, as last stocked for
  CArray<int32_t> mNext;
  uint64_t mStocked = 0; // the key of the mode last stocked for
  std::atomic<uint64_t> mApplied{0};
};

// Module ----------------------------------------------------------------------------

CModBrReverb::CModBrReverb() = default;

CModBrReverb::~CModBrReverb()
{
  // No change may reach the reserve from here on.
  mLookahead.reset();
  for (int32_t j = mLines.count() - 1; j >= 0; --j)
    delete mLines[j];
  for (int32_t j = mSpareLines.count() - 1; j >= 0; --j)
    delete mSpareLines[j];
  if (mSideBySide)
    CMemPool::free(mSideBySide);
}

void CModBrReverb::bindParams()
{
  CAudioParam* params[kSlotCount] = {};
  for (int32_t i = 0; i < kSlotCount; ++i) {
    const CAudioParamInfo* info = nullptr;
    bindParam(i, &mValues[i], &mMasks[i], &info, &params[i]);
    mRangeTop[i] = -std::numeric_limits<double>::infinity();
    if (info && info->getRangeCount() > 0)
      mRangeTop[i] = std::max(info->getMinValue(0), info->getMaxValue(0));
  }
  CAudioProcessContext* context = getContext();
  const int32_t modeSlots[] = {kOpCount, kDelayRamp, kLenRamp, kRampType};
  bool anyParam = false;
  for (int32_t slot : modeSlots)
    anyParam = anyParam || params[slot];
  if (!anyParam || !context || !context->collector)
    return;
  // Only a parameter that changes needs a look-ahead; slots reading constant
  // values keep them.
  mLookahead =
      std::make_unique<CModBrReverbLookahead>(context->collector, mReserve, mLeavingBlocks, getGroup(), getElement());
  for (int32_t slot : modeSlots) {
    mLookahead->slots[slot].value = slotValue(slot);
    if (params[slot])
      mLookahead->slots[slot].mirror = mLookahead->watch(params[slot]);
  }
  mLookahead->preDelay = reach(kPreDelay);
  mLookahead->space = reach(kSpace);
  mLookahead->width = reach(kWidth);
}

double CModBrReverb::slotValue(int32_t slot) const
{
  const CAudioParamStorage* holder = mValues[slot];
  if (!holder || !holder->isInitialised())
    return kBuiltInDefaults[slot];
  return paramValue(holder, getGroup(), getElement());
}

double CModBrReverb::reach(int32_t slot) const
{
  return std::max(slotValue(slot), mRangeTop[slot]);
}

CModBrReverb::CMode CModBrReverb::currentMode() const
{
  CMode mode;
  mode.operators = mOperators;
  mode.delayRamp = slotValue(kDelayRamp);
  mode.lenRamp = slotValue(kLenRamp);
  mode.rampType = roundToInt(slotValue(kRampType));
  mode.preDelay = reach(kPreDelay);
  mode.space = reach(kSpace);
  mode.width = reach(kWidth);
  return mode;
}

int32_t CModBrReverb::operatorRoom() const
{
  const double top = mRangeTop[kOpCount];
  const int32_t room = std::isfinite(top) ? roundToInt(top) : 0;
  return std::max(mOperators, std::min(room, kMaxOperatorRoom));
}

void CModBrReverb::prepare()
{
  const double rate = getSampleRate();
  const bool layoutChanged = isLayoutChanged();
  const int32_t blockSize = roundToInt(rate * kLineBlockSeconds);
  const int32_t fadeLength = roundToInt(rate * kLengthFadeSeconds);
  // Below one operator the outputs would stay unwritten.
  mOperators = std::max(1, std::min(roundToInt(slotValue(kOpCount)), INT32_MAX / 2));
  if (layoutChanged) {
    CAudioChannelRecord records[2];
    for (int32_t c = 0; c < 2; ++c) {
      records[c].id = c;
      records[c].group = 0;
      records[c].latency = uint32_t(getInputLatency());
    }
    setOutputLayout(records, 2, rate);
    const CAudioProcessPort& in = port(0);
    mLeftSlot = -1;
    mRightSlot = -1;
    for (uint32_t k = 0; k < in.laneCount; ++k) {
      if (mLeftSlot < 0 && in.slots[k].record.id == 0)
        mLeftSlot = int32_t(k);
      if (mRightSlot < 0 && in.slots[k].record.id == 1)
        mRightSlot = int32_t(k);
    }
    if (mLeftSlot < 0)
      mLeftSlot = 0;
    if (mRightSlot < 0)
      mRightSlot = in.laneCount >= 2 ? 1 : 0;
    rebuildLines(rate, blockSize, fadeLength);
    mSounding = false;
  }
  setActiveLines(2 * mOperators, blockSize, fadeLength);
  noteLeavingBlocks();

  const bool modeChanged = layoutChanged || mMasks[kOpCount] || mMasks[kVolRamp] || mMasks[kDelayRamp] ||
                           mMasks[kLenRamp] || mMasks[kRampType];
  if (modeChanged)
    reserveRings(rate);
  setupLines(rate);

  if (layoutChanged || mMasks[kOpCount] || mMasks[kDampLo] || mMasks[kDampHi]) {
    const double hi = slotValue(kDampHi);
    const double lo = slotValue(kDampLo);
    for (CModBrReverbDelay* line : mLines) {
      line->damping.fHi = hi;
      line->damping.fLo = lo;
      // A line that has not sounded yet takes them at once, as it takes its
      // lengths.
      if (!line->damping.initialised || line->isCleared())
        line->initDamping(rate);
      else
        line->setupDamping(rate);
    }
  }
  if (layoutChanged)
    for (CModBrReverbDelay* line : mLines)
      line->clearLine();
  // Rings take their blocks when they first touch them; what shrinking
  // rings left beyond the reserve's keep count goes back now.
  if (mLookahead && modeChanged)
    mLookahead->noteApplied(currentMode());
  mReserve.settle();
}

void CModBrReverb::rebuildLines(double rate, int32_t blockSize, int32_t fadeLength)
{
  for (int32_t j = mLines.count() - 1; j >= 0; --j)
    delete mLines[j];
  mLines.clear();
  for (int32_t j = mSpareLines.count() - 1; j >= 0; --j)
    delete mSpareLines[j];
  mSpareLines.clear();
  mReserve.setBlockSamples(blockSize);
  // Made once here rather than taken from the buffer pool every block: a
  // buffer four blocks long needs a stock in each class such lengths reach.
  if (!mSideBySide)
    mSideBySide = static_cast<double*>(CMemPool::allocateOrAbort(uint64_t(4 * kMaxBlockLength) * sizeof(double)));

  // Every line gets a table for the longest ring the ranges allow, so no
  // later mode re-maps into a new one.
  const int32_t room = 2 * operatorRoom();
  mLines.reserve(room);
  mSpareLines.reserve(room);
  CMode widest = currentMode();
  widest.delayRamp = std::max(widest.delayRamp, mRangeTop[kDelayRamp]);
  widest.lenRamp = std::max(widest.lenRamp, mRangeTop[kLenRamp]);
  const double wide = std::max(1.0, 1.0 + 0.02 * widest.width * widest.width);
  const double longest = rate * std::max(wide * widest.preDelay * std::max(1.0, widest.delayRamp),
                                         widest.space * std::max(1.0, widest.lenRamp));
  const int32_t tableRoom = CDSPModDelayBase::blocksFor(roundToInt(longest) + 2, blockSize);
  for (int32_t j = 0; j < room; ++j) {
    auto* line = new CModBrReverbDelay;
    line->useReserve(&mReserve);
    line->init(getPool(), blockSize, fadeLength, false, 0);
    line->reserveTable(tableRoom);
    mSpareLines.add(line);
  }

  CArray<int32_t> blocks;
  for (int32_t j = 0; j < 2 * mOperators; ++j)
    blocks.add(0);
  const CMode mode = currentMode();
  const int32_t need = ringBlocks(mode, rate, blockSize, blocks.data());
  if (mLookahead) {
    mLookahead->noteApplied(mode);
    mLookahead->restart(rate, mode, blocks);
  } else {
    mReserve.stockFor(need, true);
  }
}

void CModBrReverb::setActiveLines(int32_t count, int32_t blockSize, int32_t fadeLength)
{
  if (!mSounding || count >= mLines.count()) {
    const int32_t before = mLines.count();
    setLineCount(count, blockSize, fadeLength);
    if (mSounding)
      for (int32_t j = before; j < count; ++j)
        mLines[j]->fadeInInput(fadeLength);
  }
  // Lines beyond count stay until their gains (set by setupLines) faded out.
}

void CModBrReverb::retireFadedLines()
{
  const int32_t active = 2 * mOperators;
  int32_t count = mLines.count();
  while (count > active && mLines[count - 1]->gainRamp.left <= 0)
    --count;
  if (count == mLines.count())
    return;
  setLineCount(count, mLines[0]->blockSize(), mLines[0]->crossfadeLength());
  noteLeavingBlocks();
  mReserve.settle();
}

void CModBrReverb::noteLeavingBlocks()
{
  int32_t blocks = 0;
  for (int32_t j = 2 * mOperators; j < mLines.count(); ++j)
    blocks += mLines[j]->blockCount();
  mLeavingBlocks.store(blocks, std::memory_order_release);
}

void CModBrReverb::setLineCount(int32_t count, int32_t blockSize, int32_t fadeLength)
{
  while (mLines.count() > count) {
    CModBrReverbDelay* line = mLines[mLines.count() - 1];
    mLines.removeAt(mLines.count() - 1);
    line->retire(getPool(), line->blockSize(), line->crossfadeLength());
    mSpareLines.add(line);
  }
  while (mLines.count() < count) {
    CModBrReverbDelay* line;
    if (!mSpareLines.isEmpty()) {
      line = mSpareLines[mSpareLines.count() - 1];
      mSpareLines.removeAt(mSpareLines.count() - 1);
    } else {
      // Past the room made at the layout change: only where a range is
      // unknown or larger than the lines made ahead.
      line = new CModBrReverbDelay;
      line->useReserve(&mReserve);
      line->init(getPool(), blockSize, fadeLength, false, 0);
    }
    mLines.add(line);
  }
}

void CModBrReverb::setupLines(double rate)
{
  // The cross-mix feeds every line: a step of it would step all their
  // inputs. While the module sounds it fades like the output gains.
  const double cross = slotValue(kCrossGain);
  if (mSounding && cross != mCrossGain) {
    mCrossFrom = currentCrossGain();
    mCrossRamp.start(roundToInt(rate * kLengthFadeSeconds));
  } else if (!mSounding) {
    mCrossRamp.left = 0;
  }
  mCrossGain = cross;
  const int32_t n = mOperators;
  const double time = slotValue(kTime);
  const double gStep = std::pow(slotValue(kVolRamp), 1.0 / (2 * n));
  CLengthWalk walk(slotValue(kPreDelay), slotValue(kSpace), slotValue(kWidth), slotValue(kDelayRamp),
                   slotValue(kLenRamp), roundToInt(slotValue(kRampType)), n);
  // The gains before the normalisation, which needs their sum.
  CArray<double, 128> gains;
  gains.reserve(2 * n);
  double g = 1.0;
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double feedback = std::pow(2.0, -kDecay * walk.s / time);
    for (int32_t side = 0; side < 2; ++side) {
      CModBrReverbDelay& line = *mLines[2 * k + side];
      gains.add(g);
      sum = sum + 0.5 * g;
      line.setDelay(roundToInt(walk.widthOf(k, side) * walk.d * rate));
      line.setFeedback(std::max(kShortestLoop, roundToInt(rate * walk.s)), feedback);
      g = g * gStep;
    }
    walk.next();
  }
  const double makeup = slotValue(kMakeupGain);
  const double scale = 1.0 + n / 24.0;
  const int32_t fadeLength = roundToInt(rate * kLengthFadeSeconds);
  // A gain that steps would step the output: a sounding line fades to it, as
  // its lengths do; lines past the count fade to silence.
  for (int32_t j = 0; j < mLines.count(); ++j) {
    CModBrReverbDelay& line = *mLines[j];
    const double target = j < 2 * n ? gains[j] * makeup * scale / sum : 0.0;
    line.setOutputGain(target, mSounding && !line.isCleared(), fadeLength);
  }
}

// The lengths reached with pre-delay, space and width at the top of their
// ranges (or where they are now, when higher), a sample of rounding to spare.
void CModBrReverb::ringLengths(const CMode& mode, double rate, int32_t* lengths)
{
  const int32_t n = mode.operators;
  CLengthWalk walk(mode.preDelay, mode.space, mode.width, mode.delayRamp, mode.lenRamp, mode.rampType, n);
  // Width widens only odd positions; both widths are covered.
  const double wide = std::max(1.0, walk.w1);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t loop = std::max(kShortestLoop, roundToInt(rate * walk.s));
    const int32_t delay = roundToInt(wide * walk.d * rate);
    lengths[2 * k] = lengths[2 * k + 1] = std::max(loop, delay) + 1;
    walk.next();
  }
}

int32_t CModBrReverb::ringBlocks(const CMode& mode, double rate, int32_t blockSize, int32_t* blocks)
{
  ringLengths(mode, rate, blocks);
  int32_t sum = 0;
  for (int32_t j = 0; j < 2 * mode.operators; ++j) {
    blocks[j] = CDSPModDelayBase::blocksFor(blocks[j], blockSize);
    sum += blocks[j];
  }
  return sum;
}

// The lines' minimum lengths from the mode at the reach of pre-delay, space
// and width.
void CModBrReverb::reserveRings(double rate)
{
  const CMode mode = currentMode();
  CArray<int32_t, 128> lengths;
  lengths.reserve(2 * mode.operators);
  for (int32_t j = 0; j < 2 * mode.operators; ++j)
    lengths.add(0);
  ringLengths(mode, rate, lengths.data());
  // Lines fading out keep their rings until they are spares.
  for (int32_t j = 0; j < mLines.count() && j < lengths.count(); ++j)
    if (mLines[j]->minimumLength() != lengths[j])
      mLines[j]->setMinimumLength(lengths[j]);
}

void CModBrReverb::process()
{
  if (!collectInputs())
    return;
  const int32_t n = int32_t(getBlockLength());
  const double* left = inputLane(0, mLeftSlot);
  const double* right = inputLane(0, mRightSlot);
  double* a = allocBlock();
  double* b = allocBlock();
  double* t = allocBlock();
  double* out0 = allocBlock();
  double* out1 = allocBlock();
  if (!a || !b || !t || !out0 || !out1) {
    for (double* block : {a, b, t, out0, out1})
      if (block)
        CAudioBufferPool::release(block);
    releaseInputs();
    return;
  }
  // A and B interleaved as well (A, B, A, B per sample), the inputs of even
  // and odd lines side by side; without them every line runs alone.
  double* ab = mLinesSideBySide ? mSideBySide : nullptr;
  if (mCrossRamp.left > 0) {
    // Sample by sample while the cross-mix fades; the interleaved copy too.
    for (int32_t i = 0; i < n; ++i) {
      const double x = mCrossRamp.left > 0 ? currentCrossGain() : mCrossGain;
      if (mCrossRamp.left > 0)
        mCrossRamp.step();
      a[i] = left[i] + x * right[i];
      b[i] = right[i] + x * left[i];
      if (ab) {
        ab[4 * i] = ab[4 * i + 2] = a[i];
        ab[4 * i + 1] = ab[4 * i + 3] = b[i];
      }
    }
  } else {
    crossMix(left, right, mCrossGain, a, b, ab, n);
  }
  // Groups of lines in line order; within a group, each sample's taps are
  // summed in line order too, so every output sums its lines in the order
  // of their numbers whichever way a group runs.
  const int32_t width = vectorBits();
  const int32_t groupLines = width == 512 ? kWideGroupLines : kGroupLines;
  const int32_t lines = mLines.count();
  for (int32_t first = 0; first < lines; first += groupLines) {
    const int32_t count = std::min(groupLines, lines - first);
    bool steady = ab != nullptr;
    for (int32_t j = first; j < first + count && steady; ++j)
      steady = mLines[j]->isSteady();
    if (!steady) {
      for (int32_t j = first; j < first + count; ++j)
        runLine(j, j % 2 == 0 ? a : b, t, j % 2 == 0 ? out0 : out1, n);
      continue;
    }
    runSteadyGroup(first, count, ab, out0, out1, n, width);
  }
  CAudioBufferPool::release(t);
  CAudioBufferPool::release(a);
  CAudioBufferPool::release(b);
  setOutputBuffer(0, out0, true);
  setOutputBuffer(1, out1, true);
  publishOutputs();
  releaseInputs();
  mSounding = true;
  if (mLines.count() > 2 * mOperators)
    retireFadedLines();
}

void CModBrReverb::runLine(int32_t j, const double* in, double* t, double* out, int32_t n)
{
  CModBrReverbDelay& line = *mLines[j];
  // A line that came in a sounding block takes its input in along the ramp.
  double* faded = nullptr;
  if (line.inputRamp.left > 0 && (faded = allocBlock()) != nullptr) {
    CModBrReverbDelay::CRamp& r = line.inputRamp;
    int32_t i = 0;
    for (; i < n && r.left > 0; ++i)
      faded[i] = (0.5 - r.step()) * in[i];
    std::copy(in + i, in + n, faded + i);
    in = faded;
  }
  line.process(in, t, n);
  if (faded)
    CAudioBufferPool::release(faded);
  if (line.gainRamp.left <= 0) {
    sumTap(out, t, line.outputGain, n, j < 2);
    return;
  }
  CModBrReverbDelay::CRamp& r = line.gainRamp;
  for (int32_t i = 0; i < n; ++i) {
    double g = line.outputGain;
    if (r.left > 0) {
      const double c = r.step();
      g = (0.5 + c) * line.gainFrom + (0.5 - c) * line.outputGain;
    }
    out[i] = j < 2 ? g * t[i] : out[i] + g * t[i];
  }
}

int32_t CModBrReverb::vectorBits() const
{
  if (!mWideVectors || !hasAvx())
    return 128;
  return mVectors512 && hasAvx512() ? 512 : 256;
}

void CModBrReverb::runSteadyGroup(int32_t first, int32_t count, const double* ab, double* out0, double* out1,
                                  int32_t n, int32_t width)
{
  CModBrReverbDelay* const* group = &mLines[first];
  // Per line: write, feedback and output cursors.
  CModBrReverbDelay::CCursor cursors[3 * kWideGroupLines];
  double gains[kWideGroupLines];
  int32_t shortestLoop = INT32_MAX;
  for (int32_t j = 0; j < count; ++j) {
    gains[j] = group[j]->outputGain;
    shortestLoop = std::min(shortestLoop, group[j]->feedbackTap().length);
    if (group[j]->isCleared())
      group[j]->process(nullptr, nullptr, 0); // ends the cleared state as processing does
    group[j]->steadyCursors(cursors[3 * j], cursors[3 * j + 1], cursors[3 * j + 2]);
  }
  const bool batches = shortestLoop >= (width > 128 ? 4 : 2);
  CGroupLanes lanes(group, count);
  double* dst[kWideGroupLines];
  const double* fb[kWideGroupLines];
  const double* taps[kWideGroupLines];
  for (int32_t done = 0; done < n;) {
    // The chunk every line's own processing would allow, for all of them;
    // the output taps split it further where their blocks end.
    int32_t c = std::min(n - done, int32_t(CDSPModDelayBase::kMaxChunk));
    for (int32_t j = 0; j < count; ++j)
      c = std::min({c, cursors[3 * j].left(), cursors[3 * j + 1].left()});
    for (int32_t j = 0; j < count; ++j) {
      dst[j] = cursors[3 * j].at();
      fb[j] = cursors[3 * j + 1].at();
    }
    if (width == 512)
      steadyKernelAvx512(lanes, dst, fb, ab + 4 * done, count, c, batches);
    else if (width == 256)
      steadyKernelAvx(lanes, dst, fb, ab + 4 * done, count, c, batches);
    else
      steadyKernel(lanes, dst, fb, ab + 4 * done, count, c, batches);
    for (int32_t s = 0; s < c;) {
      int32_t m = c - s;
      for (int32_t j = 0; j < count; ++j)
        m = std::min(m, cursors[3 * j + 2].left());
      for (int32_t j = 0; j < count; ++j)
        taps[j] = cursors[3 * j + 2].at();
      if (width == 512)
        sumGroupAvx512(out0 + done + s, out1 + done + s, taps, gains, count, first, m);
      else if (width == 256)
        sumGroupAvx(out0 + done + s, out1 + done + s, taps, gains, count, first, m);
      else
        sumGroup(out0 + done + s, out1 + done + s, taps, gains, count, first, 0, m);
      for (int32_t j = 0; j < count; ++j)
        cursors[3 * j + 2].move(m);
      s += m;
    }
    for (int32_t j = 0; j < count; ++j) {
      group[j]->advanceSteady(c);
      cursors[3 * j].move(c);
      cursors[3 * j + 1].move(c);
    }
    done += c;
  }
  lanes.giveBack(group, count);
}

void CModBrReverb::reset()
{
  CAudioProcessBase::reset();
  mCrossRamp.left = 0;
  for (CModBrReverbDelay* line : mLines) {
    line->clearLine();
    line->settleFades();
  }
  mSounding = false;
  // Lines on their way out are spares now.
  if (mLines.count() > 2 * mOperators)
    retireFadedLines();
}

// Definition ------------------------------------------------------------------------

CObject* CModBrReverbDef::createObject()
{
  return createInPool<CModBrReverbDef>();
}

CAudioProcessBase* CModBrReverbDef::newProcess()
{
  return new CModBrReverb;
}

} // namespace zan
