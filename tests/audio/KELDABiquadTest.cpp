// Block calls, the filter workspace and the biquad blocks with their
// two-track coefficient fade, checked against a plain per-sample model.

#include "Sources/Audio/Filters/KELDABiquad.h"
#include "tests/audio/SignalTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using zan::CAudioBufferPool;
using zan::CAudioBufferPoolSet;
using zan::CKELDABiquadState;
using zan::CKELDACall;
using zan::CKELDAFilterWorkspace;

constexpr double kPi = 3.14159265358979323846;

using Coefficients = std::vector<double>; // b0, b1, b2, a1, a2

// RBJ-style shapes for each kind at a normalised frequency; every one is
// stable, so the model and the blocks can run for long.
Coefficients sectionOfKind(int32_t kind, double f, double q)
{
  // Normalised frequency is in cycles per sample, so f = 0.02 gives w0 ≈ 0.1257 rad; alpha sets
  // the bandwidth from q.
  const double w0 = 2 * kPi * f, cs = std::cos(w0), alpha = std::sin(w0) / (2 * q);
  // Every coefficient below is divided by a0, so the leading denominator term becomes 1 and is not
  // returned.
  const double a0 = 1 + alpha;
  Coefficients b;
  switch (kind) {
  case zan::kBiquadLowPass:
    b = {(1 - cs) / 2, 1 - cs, (1 - cs) / 2};
    break;
  case zan::kBiquadHighPass:
    b = {(1 + cs) / 2, -(1 + cs), (1 + cs) / 2};
    break;
  case zan::kBiquadBandPass:
    b = {alpha, 0, -alpha};
    break;
  case zan::kBiquadNotch:
    b = {1, -2 * cs, 1};
    break;
  // Any kind not named above, kBiquadGeneral included, gets a peaking shape whose numerator and
  // denominator use √2 and 1/√2 on alpha, giving a centre gain of 2.
  default: { // a peak of 2
    b = {1 + alpha * 1.4142135623730951, -2 * cs, 1 - alpha * 1.4142135623730951};
    const double a0p = 1 + alpha / 1.4142135623730951;
    // Returns early because the peak normalises by its own denominator term, not by a0.
    return {b[0] / a0p, b[1] / a0p, b[2] / a0p, -2 * cs / a0p, (1 - alpha / 1.4142135623730951) / a0p};
  }
  }
  // The order is b0, b1, b2, a1, a2, with a1 and a2 as the recurrence subtracts them.
  return {b[0] / a0, b[1] / a0, b[2] / a0, -2 * cs / a0, (1 - alpha) / a0};
}

// The fade as the design states it, one sample at a time, with the weights
// taken from the cosine itself rather than from the recurrence.
struct FadeModel
{
  // a holds the filter now sounding, b the fade's target and p a target queued during a fade, each
  // in the form store() writes.
  double a[5], b[5], p[5];
  // w1/w2 is the state of the sounding filter, which carries on as the new one; v1/v2 is a copy
  // that keeps running the old filter alone during a fade.
  double w1 = 0, w2 = 0, v1 = 0, v2 = 0;
  bool pending = false;
  // remaining counts the fade's samples left and j the samples done; length is the fade length,
  // e.g. 48000 Hz gives floor(1200.5) = 1200 and 44100 Hz gives floor(1103.0) = 1103.
  int32_t remaining = 0, j = 0, length;

  FadeModel(const Coefficients& c, double rate) : length(int32_t(std::floor(rate * 0.025 + 0.5))) { store(a, c); }

  static void store(double* s, const Coefficients& c)
  {
    // Negating a1 and a2 lets section() add both feedback terms.
    s[0] = c[0], s[1] = c[1], s[2] = c[2], s[3] = -c[3], s[4] = -c[4];
  }

  void update(const Coefficients& c)
  {
    // During a fade a new target only overwrites p, so of several quick updates only the last one
    // fades in once the running fade ends.
    if (remaining) {
      store(p, c);
      pending = true;
      return;
    }
    store(b, c);
    start();
  }

  void start()
  {
    // The old filter's copy starts from the live state, so both paths agree on the first fade
    // sample.
    v1 = w1, v2 = w2;
    remaining = length;
    j = 0;
  }

  static double section(const double* s, double x, double& s1, double& s2)
  {
    // Direct form II: w is the input plus the stored, already negated, feedback terms.
    const double w = x + s[3] * s1 + s[4] * s2;
    const double y = s[0] * w + s[1] * s1 + s[2] * s2;
    s2 = s1, s1 = w;
    return y;
  }

  double step(double x)
  {
    // Outside a fade the model is the plain section on a.
    if (remaining <= 0)
      return section(a, x, w1, w2);
    // c runs from 0.5 at j = 0 towards -0.5, so gNew rises from 0 to nearly 1; with length 1200, j
    // = 600 gives both weights 0.5.
    const double c = 0.5 * std::cos(j * kPi / length);
    const double gNew = 0.5 - c, gOld = 0.5 + c;
    double m[5];
    for (int i = 0; i < 5; ++i)
      m[i] = gOld * a[i] + gNew * b[i];
    // At j = 0, gNew is 0, so the first fade sample is exactly the old filter's output.
    const double y = gNew * section(m, x, w1, w2) + gOld * section(a, x, v1, v2);
    ++j;
    // On the fade's last sample the target becomes the sounding filter and keeps the live state; a
    // queued target then starts a fresh fade from that state.
    if (--remaining == 0) {
      std::memcpy(a, b, sizeof a);
      if (pending) {
        std::memcpy(b, p, sizeof b);
        pending = false;
        start();
      }
    }
    return y;
  }
};

// One section run through the block calls, as the filter module does.
struct Section
{
  // Member order matters: pool is taken from context, and state is allocated from pool with the
  // size set gives, so each is declared after what it uses.
  CAudioBufferPoolSet context;
  CAudioBufferPool* pool = context.getPool(0);
  const zan::CKELDABlockSet* set;
  void* state;

  Section(int32_t kind, const Coefficients& c, double rate)
      : set(zan::biquadBlockSet(CKELDAFilterWorkspace::get(&context), kind)), state(pool->alloc(set->stateSize))
  {
    // The init block receives the coefficients together with the sample rate.
    runSetUp(set->init, c, rate);
  }
  ~Section() { CAudioBufferPool::release(state); }

  void runSetUp(const zan::CKELDABlockDesc* block, const Coefficients& c, double rate)
  {
    // Room for the five coefficients b0, b1, b2, a1, a2; the blocks take pooled buffers, not the
    // vector.
    auto* buffer = static_cast<double*>(pool->alloc(5 * sizeof(double)));
    std::copy(c.begin(), c.end(), buffer);
    // Count 0; buffer 0 is the state, buffer 1 the coefficients and the scalar is the rate.
    zan::runKELDABlock(&context, block, 0, state, buffer, rate);
    CAudioBufferPool::release(buffer);
  }
  // An update passes rate 0, so the fade length set at init is the one used.
  void update(const Coefficients& c) { runSetUp(set->update, c, 0); }

  // In place in a pooled buffer, in blocks of the given size.
  std::vector<double> run(const std::vector<double>& in, int32_t block)
  {
    std::vector<double> out;
    auto* buffer = static_cast<double*>(pool->alloc(block * int32_t(sizeof(double))));
    for (size_t at = 0; at < in.size(); at += size_t(block)) {
      // The last chunk can be short: 700 samples in blocks of 64 are ten of 64 and one of 60.
      const int32_t n = int32_t(std::min(in.size() - at, size_t(block)));
      std::copy(in.begin() + long(at), in.begin() + long(at) + n, buffer);
      // The arguments are output, state and input, and here output and input are the same buffer,
      // so the block runs in place.
      zan::runKELDABlock3(&context, set->process, n, buffer, state, buffer);
      out.insert(out.end(), buffer, buffer + n);
    }
    CAudioBufferPool::release(buffer);
    return out;
  }

  // Exposes the fields the tests check, such as remaining, pendingFlag and setA.
  const CKELDABiquadState& view() const { return *static_cast<const CKELDABiquadState*>(state); }
};

using zantest::noise;
using zantest::peak;

// Block calls -----------------------------------------------------------------

uint32_t refCount(void* buffer)
{
  // The count is read from the pool's header in front of the buffer.
  return CAudioBufferPool::header(buffer)->refCount;
}

// Snapshot of the latest call recordCall saw, with reference counts of the first three buffers
// taken while the block ran.
struct Seen
{
  int32_t count;
  double scalar;
  double* args[5];
  uint32_t refs[3];
};
Seen gSeen;

void recordCall(CKELDACall* call)
{
  // refs starts zeroed; an argument that is null keeps a count of 0.
  gSeen = {call->count, call->scalar, {call->arg0, call->arg1, call->arg2, call->arg3, call->arg4}, {}};
  for (int i = 0; i < 3; ++i)
    gSeen.refs[i] = gSeen.args[i] ? refCount(gSeen.args[i]) : 0;
}

TEST(KELDABlockCall, HoldsAReferenceOnEachBufferWhileTheBlockRunsAndRecyclesItsRecord)
{
  // Descriptors hold the function, the number of buffers the call passes and a name.
  const zan::CKELDABlockDesc two = {&recordCall, 2, "two"};
  const zan::CKELDABlockDesc three = {&recordCall, 3, "three"};
  CAudioBufferPoolSet context;
  CAudioBufferPool* pool = context.getPool(0);
  void* b[3] = {pool->alloc(64), pool->alloc(64), pool->alloc(64)};

  zan::runKELDABlock(&context, &two, 17, b[0], b[1], 2.5);
  EXPECT_EQ(gSeen.count, 17);
  EXPECT_EQ(gSeen.scalar, 2.5);
  EXPECT_EQ(gSeen.args[0], b[0]);
  EXPECT_EQ(gSeen.args[1], b[1]);
  for (int i = 2; i < 5; ++i)
    EXPECT_EQ(gSeen.args[i], nullptr) << i;
  // A count of 2 is the owner's reference plus the one the call holds while the block runs.
  EXPECT_EQ(gSeen.refs[0], 2u);
  EXPECT_EQ(gSeen.refs[1], 2u);

  // The record of the first call serves the second.
  CKELDACall* recycled = context.takeCall();
  context.recycleCall(recycled);
  zan::runKELDABlock3(&context, &three, 5, b[0], b[1], b[2]);
  // The three-buffer form passes no scalar, so it is 0.
  EXPECT_EQ(gSeen.scalar, 0.0);
  EXPECT_EQ(gSeen.args[2], b[2]);
  EXPECT_EQ(gSeen.args[3], nullptr);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(gSeen.refs[i], 2u) << i;
  EXPECT_EQ(context.takeCall(), recycled);
  context.recycleCall(recycled);

  // A descriptor holding more buffers than a call passes touches no stale
  // argument of the recycled record; without a context the record is local.
  zan::runKELDABlock(&context, &three, 1, b[0], nullptr, 0);
  EXPECT_EQ(gSeen.args[2], nullptr);
  // With no context the call still takes its references, as the count of 2 on b[2] shows.
  zan::runKELDABlock3(nullptr, &three, 1, b[0], b[1], b[2]);
  EXPECT_EQ(gSeen.refs[2], 2u);

  // Once the calls are done each buffer is back to the owner's single reference.
  for (void* buffer : b) {
    EXPECT_EQ(refCount(buffer), 1u);
    CAudioBufferPool::release(buffer);
  }
}

TEST(KELDABlockCall, ABufferReleasedByItsOwnerLivesUntilTheCallEnds)
{
  CAudioBufferPoolSet context;
  CAudioBufferPool* pool = context.getPool(0);
  void* state = pool->alloc(zan::kBiquadStateSize);
  auto* coefficients = static_cast<double*>(pool->alloc(40));
  const double flat[5] = {1, 0, 0, 0, 0};
  std::copy(flat, flat + 5, coefficients);
  // The init call holds references on both buffers only while it runs.
  zan::runKELDABlock(&context, &zan::gKELDABiquadInit, 0, state, coefficients, 48000);
  // The call has dropped its reference, so this release is the last one and the buffer goes back
  // to the pool.
  CAudioBufferPool::release(coefficients);
  // Back on its list: the next request of that size gets the same buffer.
  EXPECT_EQ(pool->alloc(40), coefficients);
  CAudioBufferPool::release(coefficients);
  CAudioBufferPool::release(state);
}

TEST(KELDAFilterWorkspace, OnePerContextWithOneSetPerKind)
{
  CAudioBufferPoolSet context;
  CKELDAFilterWorkspace* workspace = CKELDAFilterWorkspace::get(&context);
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(CKELDAFilterWorkspace::get(&context), workspace);
  // The workspace is registered in its context under the key 0xFFFF.
  EXPECT_EQ(context.findWorkspace(0xFFFF), workspace);
  EXPECT_EQ(workspace->owner(), &context);
  // Sets are made on first request, so a new workspace has none.
  EXPECT_EQ(workspace->setCount(), 0u);

  const char* names[] = {"KELDA_fltbiqcommon", "KELDA_fltbiqlp", "KELDA_fltbiqhp", "KELDA_fltbiqbp",
                         "KELDA_fltbiqnotch"};
  for (int32_t kind = 0; kind < zan::kBiquadKindCount; ++kind) {
    const zan::CKELDABlockSet* set = zan::biquadBlockSet(workspace, kind);
    ASSERT_NE(set, nullptr);
    // Each kind's set is stored under the id 11 plus the kind, and asking again returns the same
    // set.
    EXPECT_EQ(workspace->findSet(11 + uint32_t(kind)), set);
    EXPECT_EQ(zan::biquadBlockSet(workspace, kind), set);
    EXPECT_STREQ(set->init->name, "KELDA_fltbiqi");
    EXPECT_STREQ(set->update->name, "KELDA_fltbiqu");
    EXPECT_STREQ(set->process->name, names[kind]);
    EXPECT_EQ(set->init->bufferCount, 2u);
    EXPECT_EQ(set->process->bufferCount, 3u);
    // Every kind shares the init and update blocks and a 224-byte state; only the process block
    // differs.
    EXPECT_EQ(set->stateSize, 224u);
  }
  EXPECT_EQ(workspace->setCount(), 5u);
  // Kinds outside 0 to 4 give no set.
  EXPECT_EQ(zan::biquadBlockSet(workspace, 5), nullptr);
  EXPECT_EQ(zan::biquadBlockSet(workspace, -1), nullptr);
}

TEST(KELDAFilterWorkspace, GoesWithItsContext)
{
  // Counting live blocks before and after shows the workspace and its five sets are freed with the
  // context.
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  {
    CAudioBufferPoolSet context;
    for (int32_t kind = 0; kind < zan::kBiquadKindCount; ++kind)
      zan::biquadBlockSet(CKELDAFilterWorkspace::get(&context), kind);
  }
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
}

// Biquad blocks ------------------------------------------------------------------

TEST(KELDABiquad, FadeLengthIs25MillisecondsRoundedHalfAway)
{
  struct Case
  {
    double rate;
    int32_t length;
  };
  // 44100 × 0.025 = 1102.5 rounds up to 1103 and 20 Hz gives 0.5, so 1; a rate of 1, 0 or NaN
  // still gives the minimum of 1.
  for (const Case& c : {Case{44100, 1103}, Case{48000, 1200}, Case{22050, 551}, Case{384000, 9600}, Case{20, 1},
                        Case{1, 1}, Case{0, 1}, Case{NAN, 1}})
    EXPECT_EQ(zan::biquadFadeLength(c.rate), c.length) << c.rate;
}

TEST(KELDABiquad, WithoutUpdatesItIsThePlainSection)
{
  const Coefficients c = sectionOfKind(zan::kBiquadGeneral, 0.02, 0.7);
  Section section(zan::kBiquadGeneral, c, 48000);
  FadeModel model(c, 48000);
  const std::vector<double> in = noise(700, 1);
  // 700 samples in blocks of 64 end with a short block of 60.
  const std::vector<double> out = section.run(in, 64);
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_NEAR(out[i], model.step(in[i]), 1e-12) << i;
}

// The fade, including queued targets and fades that end inside a block, by
// the model and independent of how the signal is cut into blocks.
TEST(KELDABiquad, UpdatesFadeAsTheModelWhateverTheBlockSizes)
{
  struct Update
  {
    size_t at;
    double f;
  };
  struct Case
  {
    const char* what;
    double rate;
    std::vector<Update> updates;
  };
  // At 48000 Hz a fade is 1200 samples: an update at 100 fades through sample 1299, so one at 1299
  // is queued and one at 1300 starts at once.
  const std::vector<Case> cases = {
      {"one update", 48000, {{300, 0.05}}},
      {"one update at 44.1 kHz", 44100, {{1, 0.05}}},
      {"quick succession: only the last queued target fades in", 48000,
       {{100, 0.05}, {400, 0.2}, {500, 0.01}, {900, 0.11}}},
      {"an update on a fade's last sample", 48000, {{100, 0.05}, {1299, 0.2}}},
      {"an update the sample after a fade ends", 48000, {{100, 0.05}, {1300, 0.2}}},
      {"a queued target whose fade also queues", 48000, {{0, 0.05}, {10, 0.2}, {1500, 0.3}, {2600, 0.07}}},
  };
  const Coefficients start = sectionOfKind(zan::kBiquadGeneral, 0.02, 0.7);
  const std::vector<double> in = noise(5000, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FadeModel model(start, c.rate);
    std::vector<double> expected;
    size_t next = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      // The model takes an update before sample i, matching the section, which runs up to u.at and
      // then updates.
      while (next < c.updates.size() && c.updates[next].at == i)
        model.update(sectionOfKind(zan::kBiquadGeneral, c.updates[next++].f, 0.7));
      expected.push_back(model.step(in[i]));
    }
    // The recurrence drifts from the cosine by rounding over a fade.
    const double tolerance = 1e-10 * peak(expected);
    std::vector<double> first;
    // Sizes from 1 to 1500 put fade ends inside blocks, and 1500 is longer than a whole fade.
    for (int32_t block : {1, 7, 256, 512, 1500}) {
      SCOPED_TRACE(block);
      Section section(zan::kBiquadGeneral, start, c.rate);
      std::vector<double> out;
      size_t at = 0;
      for (const Update& u : c.updates) {
        const std::vector<double> part(in.begin() + long(at), in.begin() + long(u.at));
        const std::vector<double> done = section.run(part, block);
        out.insert(out.end(), done.begin(), done.end());
        section.update(sectionOfKind(zan::kBiquadGeneral, u.f, 0.7));
        at = u.at;
      }
      const std::vector<double> rest = section.run(std::vector<double>(in.begin() + long(at), in.end()), block);
      out.insert(out.end(), rest.begin(), rest.end());
      ASSERT_EQ(out.size(), expected.size());
      for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], tolerance) << "sample " << i;
      // Cutting the signal differently changes nothing at all.
      if (first.empty())
        first = out;
      else
        EXPECT_EQ(out, first);
      // The last update, at 2600, fades out by sample 3800, well inside the 5000 samples run.
      EXPECT_EQ(section.view().remaining, 0);
      EXPECT_EQ(section.view().pendingFlag, 0);
    }
  }
}

TEST(KELDABiquad, AFadeLastsLSamplesAndBeginsWithExactlyTheOldFiltersOutput)
{
  const Coefficients before = sectionOfKind(zan::kBiquadGeneral, 0.02, 0.7);
  const Coefficients after = sectionOfKind(zan::kBiquadGeneral, 0.2, 3);
  const std::vector<double> in = noise(1600, 3);
  for (double rate : {44100.0, 48000.0}) {
    SCOPED_TRACE(rate);
    // At 48000 Hz this is 1200 and at 44100 Hz it is 1103.
    const int32_t length = zan::biquadFadeLength(rate);
    Section fading(zan::kBiquadGeneral, before, rate);
    Section still(zan::kBiquadGeneral, before, rate);
    fading.run(std::vector<double>(in.begin(), in.begin() + 100), 100);
    still.run(std::vector<double>(in.begin(), in.begin() + 100), 100);
    fading.update(after);
    EXPECT_EQ(fading.view().remaining, length);
    // The first sample after the update equals the unfaded section's output bit for bit, because
    // the new filter's weight starts at 0.
    EXPECT_EQ(fading.run({in[100]}, 1)[0], still.run({in[100]}, 1)[0]);
    // Samples 101 to 98 + length are length − 2 samples; with sample 100 that leaves exactly one
    // fade sample.
    fading.run(std::vector<double>(in.begin() + 101, in.begin() + 100 + length - 1), 512);
    EXPECT_EQ(fading.view().remaining, 1);
    fading.run({in[99 + size_t(length)]}, 1);
    EXPECT_EQ(fading.view().remaining, 0);
    // From here on the section is the new filter, its state continuous.
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(fading.view().setA[i], i < 3 ? after[size_t(i)] : -after[size_t(i)]) << i;
  }
}

TEST(KELDABiquad, ZeroSamplesChangeNothing)
{
  Section section(zan::kBiquadGeneral, sectionOfKind(zan::kBiquadGeneral, 0.02, 0.7), 48000);
  section.run(noise(10, 4), 10);
  section.update(sectionOfKind(zan::kBiquadGeneral, 0.1, 0.7));
  section.run(noise(10, 5), 10);
  std::vector<unsigned char> saved(zan::kBiquadStateSize);
  std::memcpy(saved.data(), section.state, saved.size());
  double out[2] = {7, 7};
  const double in[2] = {1, 1};
  for (int32_t n : {0, -3}) {
    // Fields are descriptor, count, scalar, then output, state and input and two unused arguments.
    zan::CKELDACall call{section.set->process, n, 0, out, static_cast<double*>(section.state),
                         const_cast<double*>(in), nullptr, nullptr, nullptr};
    section.set->process->fn(&call);
  }
  EXPECT_EQ(std::memcmp(saved.data(), section.state, saved.size()), 0);
  // With a count of 0 or below the block writes no output.
  EXPECT_EQ(out[0], 7);
}

// Each variant on its kind's coefficients is the general block, fades
// included, to rounding.
TEST(KELDABiquad, VariantsMatchTheGeneralBlockOnTheirKindsCoefficients)
{
  const std::vector<double> in = noise(4000, 6);
  // Kinds from low pass up to the last one each have a variant block.
  for (int32_t kind = zan::kBiquadLowPass; kind < zan::kBiquadKindCount; ++kind) {
    SCOPED_TRACE(kind);
    Section variant(kind, sectionOfKind(kind, 0.01, 0.7), 48000);
    Section general(zan::kBiquadGeneral, sectionOfKind(kind, 0.01, 0.7), 48000);
    std::vector<double> a, b;
    // At 48000 Hz a fade takes 1200 samples while updates come every 1000, so later updates arrive
    // mid-fade and are queued.
    for (double f : {0.1, 0.3, 0.05}) {
      const std::vector<double> part(in.begin() + long(a.size()), in.begin() + long(a.size()) + 1000);
      const std::vector<double> va = variant.run(part, 256), vb = general.run(part, 256);
      a.insert(a.end(), va.begin(), va.end());
      b.insert(b.end(), vb.begin(), vb.end());
      variant.update(sectionOfKind(kind, f, 2));
      general.update(sectionOfKind(kind, f, 2));
    }
    const double tolerance = 1e-12 * peak(b);
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_NEAR(a[i], b[i], tolerance) << i;
    // Not the same block in disguise: it ignores the coefficients a shape
    // fixes.
    Coefficients skewed = sectionOfKind(kind, 0.1, 2);
    // b2 is a coefficient these shapes fix; raising it changes the general block's output but not
    // the variant's.
    skewed[2] += 0.25;
    Section odd(kind, skewed, 48000);
    Section oddGeneral(zan::kBiquadGeneral, skewed, 48000);
    EXPECT_NE(odd.run(in, 512), oddGeneral.run(in, 512));
  }
}

} // namespace
