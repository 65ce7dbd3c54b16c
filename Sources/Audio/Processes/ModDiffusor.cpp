#include "Sources/Audio/Processes/ModDiffusor.h"

#include "Sources/Audio/Graph/AudioBufferPoolSet.h"
#include "Sources/Audio/Graph/FFTConvolver.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamLookahead.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace zan {

namespace {

// The spatial types' envelopes, env(x) = amplitude * shape(x) * exp(rate * x)
// at x = j / n, shape 1 or sin(pi x). Ours: only hints of the originals
// survive (Closest starts at 6.24 and falls to 1/100 at x = 1, Very Close
// falls to 1/20, Far rises from 0 to 3.22 in the middle and back). The others
// carry the mean energy of Closest, so the type moves the sound, not its
// level; Far keeps its hinted peak, about 0.9 dB above them.
struct CEnvelope
{
  double amplitude;
  bool sine;
  double rate;
};

const CEnvelope kEnvelopes[CModDiffusorModule::kEnvelopeTypes] = {
    // "Closest": dense at once, gone quickly (1/100 at the end).
    {6.24, false, -4.605170185988091},
    // "Very Close": dense at once, a slower fall (1/20).
    {5.038892330672012, false, -2.995732273553991},
    // "Close": a soft onset peaking near 30 % of the length, then falling.
    {7.77516654683571, true, -2.302585092994046},
    // "Far": swells to the middle and fades out.
    {3.22, true, 0.0},
    // "Very Far": builds to a late peak near 63 %.
    {1.3663760618675223, true, 1.3862943611198906},
    // "Farthest": long and late, peaking near 73 %.
    {0.571875017354875, true, 2.772588722239781},
};

// Tail trim: a follower at 200 Hz whose energy must stay below -140 dB.
constexpr double kTrimOmega = 1256.6370614359173; // 2 pi 200
constexpr double kTrimThreshold = 9.999999999999998e-15;
constexpr double kTrimMargin = 0.005;

int32_t toInt32(double v, int32_t lowest, int32_t highest)
{
  const int64_t r = roundHalfAwayToInt64(v);
  return int32_t(std::min<int64_t>(std::max<int64_t>(r, lowest), highest));
}

} // namespace

CModDiffusorModule::CModDiffusorModule() = default;

void CModDiffusorModule::reset()
{
  // Nothing sounds after a reset: a change under way ends now, one that
  // waited is loaded at once.
  if (mChanging)
    finishChange();
  if (mChangePending) {
    mChangePending = false;
    readSettings();
    loadImpulse(mConvolvers);
    noteLoaded();
  }
  for (CFFTConvolver* c : mConvolvers)
    if (c)
      c->reset();
  mSounding = false;
}

CModDiffusorModule::CBandPass CModDiffusorModule::designBandPass(double f, double fs, double bw, double gain)
{
  const double kbw = std::exp2(-0.4624125 * bw);
  double r = std::min(2.0 * f / fs, 0.99);
  double q = std::min(2.0 * f / fs * kbw, 0.98);
  if (std::fabs(r - 0.5) < 0.01) {
    r *= 0.99;
    q *= 0.99;
  }
  const double a = q * q;
  const double b = r * r;
  const double P = 0.5000000000000001;
  const double H = 0.4999999999999999;
  const double t = P * (a * a + b * b) - 2.0 * P * a * b;
  const double z = P * (a * a + b * b) - 2.0 * a * b;
  const double G0 = t / (z + H * a * (4.0 * b * b + 0.25));
  const double G1 = t / (z + H * a * (b * b + 1.0));
  const double tn = std::tan(M_PI * r / 2.0);
  const double T = tn * tn;
  const double I = 1.0 / ((G0 - 1.0) * (G1 - 1.0));
  const double S1 = std::sqrt(I * (2.0 * T * G0 * (G1 - 1.0) + (G0 - G1) - T * T * G0 * (G1 - 1.0)));
  const double S2 = std::sqrt(-1.0 / (G1 - 1.0));
  const double Q = std::sqrt(I * ((G0 - G1) - T * T * G0 * (G1 - 1.0) + 2.0 * T * (G1 - 1.0) +
                                  2.0 * T * (G0 - 1.0) * (G1 - 1.0) * S2));
  const double u = 1.0 / (T + S2 + Q);
  const double sg1 = std::sqrt(G1);
  return {gain * (S1 + S2 * sg1) * u, -2.0 * gain * S2 * sg1 * u, gain * (S2 * sg1 - S1) * u, -2.0 * (T - S2) * u,
          (Q - T - S2) * u};
}

int64_t CModDiffusorModule::tailLength(double f, double fs, double bw)
{
  const double fb = f * bw;
  if (!(fb > 0.0) || !std::isfinite(fb))
    return -1;
  const double e = std::ceil(4.0 * fs / fb);
  return e < 9.0e18 ? int64_t(e) : INT64_MAX;
}

int32_t CModDiffusorModule::bandSeed(const CSettings& s, int32_t band)
{
  // 32-bit arithmetic that wraps, as the stored seeds expect.
  uint32_t seed = s.channelSeed ? uint32_t(s.channelSlot) * 128u : 0u;
  seed += uint32_t(s.seed) * (s.rnd == 1 ? 16384u : 2048u);
  seed += uint32_t(band);
  return int32_t(seed);
}

double CModDiffusorModule::makeNoise(int32_t rnd, int32_t seed, double* out, int32_t n)
{
  double energy = 0.0;
  if (rnd == 1) {
    CMokHash g;
    g.start(uint64_t(int64_t(seed)));
    for (int32_t j = 0; j < n; ++j) {
      const uint64_t o1 = g.step();
      const uint64_t o2 = g.step();
      const int64_t v = int64_t(o1 & 0xFFFFFFFFu) + int64_t(o2 & 0xFFFFFFFFu) - int64_t(o1 >> 32) - int64_t(o2 >> 32);
      out[j] = double(v);
      energy += out[j] * out[j];
    }
    return energy;
  }
  uint32_t x = uint32_t(seed);
  for (int32_t j = 0; j < n; ++j) {
    uint32_t sum = 0;
    for (int k = 0; k < 3; ++k) {
      x = x * 30013u + 30011u;
      sum += x & 0xFFFFFFu;
    }
    out[j] = double(sum) * (1.0 / 16777216.0) - 1.5;
    energy += out[j] * out[j];
  }
  return energy;
}

void CModDiffusorModule::applyEnvelope(int32_t type, double scale, double* data, int32_t n)
{
  if (type < 0 || type >= kEnvelopeTypes || n <= 0)
    return;
  const CEnvelope& env = kEnvelopes[type];
  // Recurrences instead of a sine and an exponential per sample.
  const double ratio = std::exp(env.rate / double(n));
  double level = scale * env.amplitude;
  if (!env.sine) {
    for (int32_t j = 0; j < n; ++j) {
      data[j] *= level;
      level *= ratio;
    }
    return;
  }
  const double w = M_PI / double(n);
  const double k = 2.0 * std::cos(w);
  double s = 0.0;
  double sPrevious = -std::sin(w);
  for (int32_t j = 0; j < n; ++j) {
    data[j] *= level * s;
    const double next = k * s - sPrevious;
    sPrevious = s;
    s = next;
    level *= ratio;
  }
}

int32_t CModDiffusorModule::impulseLength(const CSettings& s)
{
  const int64_t cap = int64_t(kMaxImpulseSeconds * s.sampleRate);
  int64_t m = 0;
  for (int32_t i = 0; i < s.bandCount; ++i) {
    const int64_t tail = tailLength(s.freqs[i], s.sampleRate, s.bandwidth);
    const int64_t length = roundHalfAwayToInt64(s.times[i] * s.sampleRate);
    if (tail < 0 || length <= 0)
      continue;
    m = std::max(m, std::min(length, cap) + std::min(tail, cap));
  }
  return int32_t(std::min(m, cap));
}

int32_t CModDiffusorModule::trimLength(const double* impulse, int32_t m, double fs)
{
  const double c2 = std::cos(kTrimOmega / fs);
  const double a = c2 - 1.0 + std::sqrt((2.0 - c2) * (2.0 - c2) - 1.0);
  double e = 0.0;
  for (int32_t j = m - 1; j >= 0; --j) {
    e += (impulse[j] * impulse[j] - e) * a;
    if (e > kTrimThreshold)
      return int32_t(std::min<int64_t>(m, int64_t(j) + roundHalfAwayToInt64(fs * kTrimMargin)));
  }
  return m;
}

int32_t CModDiffusorModule::buildImpulse(const CSettings& s, double* impulse, double* noise)
{
  const int32_t m = impulseLength(s);
  std::fill(impulse, impulse + m, 0.0);
  for (int32_t i = 0; i < s.bandCount; ++i) {
    const int64_t tail = tailLength(s.freqs[i], s.sampleRate, s.bandwidth);
    const int64_t length = std::min<int64_t>(roundHalfAwayToInt64(s.times[i] * s.sampleRate), m);
    if (tail < 0 || length <= 0)
      continue;
    const int32_t n = int32_t(length);
    const double energy = makeNoise(s.rnd, bandSeed(s, i), noise, n);
    const double c = std::cos(M_PI * s.drymix[i]);
    if (s.type >= 0 && s.type < kEnvelopeTypes) {
      const double g = energy > 0.0 ? (0.41 * c + 0.41) / std::sqrt(energy) : 0.0;
      applyEnvelope(s.type, g, noise, n);
    }
    noise[0] += 0.5 - 0.5 * c;
    const CBandPass f = designBandPass(s.freqs[i], s.sampleRate, s.bandwidth, s.gain);
    const int32_t end = int32_t(std::min<int64_t>(length + tail, m));
    double w1 = 0.0;
    double w2 = 0.0;
    for (int32_t j = 0; j < end; ++j) {
      const double x = j < n ? noise[j] : 0.0;
      const double w = x + f.a1 * w1 + f.a2 * w2;
      impulse[j] += f.b0 * w + f.b1 * w1 + f.b2 * w2;
      w2 = w1;
      w1 = w;
    }
  }
  return trimLength(impulse, m, s.sampleRate);
}

void CModDiffusorModule::readSettings(CSettings& s, double rate, int32_t slot, CReadParam read, const void* context)
{
  s.sampleRate = rate;
  s.bandCount = toInt32(read(context, kIndexBandCount, 0.0, 0), 0, kMaxBands);
  s.bandwidth = read(context, kIndexBandwidth, 1.0, 0);
  s.gain = read(context, kIndexGain, 1.0, 0);
  s.type = toInt32(read(context, kIndexType, 0.0, 0), INT32_MIN, INT32_MAX);
  s.seed = toInt32(read(context, kIndexSeed, 0.0, 0), INT32_MIN, INT32_MAX);
  s.rnd = toInt32(read(context, kIndexRnd, 0.0, 0), INT32_MIN, INT32_MAX);
  s.channelSeed = read(context, kIndexChannelSeed, 0.0, 0) >= 0.5;
  s.channelSlot = slot;
  for (int32_t i = 0; i < s.bandCount; ++i) {
    s.freqs[i] = read(context, kIndexFreqs, 1000.0, i);
    s.times[i] = read(context, kIndexTime, 0.01, i);
    s.drymix[i] = read(context, kIndexDrymix, 0.0, i);
  }
}

bool CModDiffusorModule::sameSettings(const CSettings& a, const CSettings& b)
{
  if (a.sampleRate != b.sampleRate || a.bandCount != b.bandCount || a.bandwidth != b.bandwidth || a.gain != b.gain ||
      a.type != b.type || a.seed != b.seed || a.rnd != b.rnd || a.channelSeed != b.channelSeed ||
      a.channelSlot != b.channelSlot)
    return false;
  for (int32_t i = 0; i < a.bandCount; ++i)
    if (a.freqs[i] != b.freqs[i] || a.times[i] != b.times[i] || a.drymix[i] != b.drymix[i])
      return false;
  return true;
}

void CModDiffusorModule::readSettings()
{
  readSettings(mSettings, sampleRate, channelSlot,
               [](const void* context, int32_t index, double fallback, int32_t offset) {
                 const auto* m = static_cast<const CModDiffusorModule*>(context);
                 return m->readParam(m->mParams[index], fallback, offset);
               },
               this);
}

// Look-ahead ---------------------------------------------------------------------------

// An impulse built for one set of settings; the samples follow the record.
struct CModDiffusorImpulse
{
  CModDiffusorModule::CSettings settings;
  int32_t length;

  double* samples() { return reinterpret_cast<double*>(this + 1); }

  static CModDiffusorImpulse* make(const CModDiffusorModule::CSettings& s, const double* impulse, int32_t length)
  {
    void* block = CMemPool::allocate(sizeof(CModDiffusorImpulse) + uint64_t(length) * sizeof(double));
    if (!block)
      return nullptr;
    auto* record = new (block) CModDiffusorImpulse{s, length};
    std::copy(impulse, impulse + length, record->samples());
    return record;
  }
  static void destroy(CModDiffusorImpulse* record)
  {
    if (record)
      CMemPool::free(record);
  }
};

// On the thread that changes the parameters, before the change reaches the
// audio side: the impulse for the new settings, and the convolver's pool
// supplied with what loading it takes beside the impulse in place. The
// module takes the impulse without a lock and gives it back the same way.
class CModDiffusorLookahead : public CAudioParamLookahead
{
public:
  CModDiffusorLookahead(CAudioParamCollector* collector, CAudioBufferPool& pool)
      : CAudioParamLookahead(collector), mPool(pool)
  {
  }
  ~CModDiffusorLookahead() override
  {
    stopWatching();
    CModDiffusorImpulse::destroy(mReady.exchange(nullptr));
    freeReturned();
  }

  // Index reads param's mirror, or constant values (a definition's).
  void setSource(int32_t index, CAudioParam* param, const CAudioParamStorage* constant)
  {
    mSources[index] = {param ? watch(param) : -1, constant};
  }

  // Audio side --------------------------------------------------------------

  // The module's rate, group, element and slot, as its prepare sees them.
  void publishService(double rate, uint32_t group, uint32_t element, int32_t slot)
  {
    mRate.store(rate, std::memory_order_relaxed);
    mGroup.store(group, std::memory_order_relaxed);
    mElement.store(element, std::memory_order_relaxed);
    mSlot.store(slot, std::memory_order_release);
  }
  // The impulse lengths the running and the incoming convolvers hold.
  void noteLoaded(int32_t running, int32_t incoming)
  {
    mLoaded.store(running, std::memory_order_release);
    mIncomingLoaded.store(incoming, std::memory_order_release);
  }
  CModDiffusorImpulse* takeReady() { return mReady.exchange(nullptr, std::memory_order_acq_rel); }
  // An impulse for other settings waits for a later prepare, unless a newer
  // one came meanwhile.
  void keepReady(CModDiffusorImpulse* record)
  {
    CModDiffusorImpulse* none = nullptr;
    if (!mReady.compare_exchange_strong(none, record, std::memory_order_acq_rel))
      giveBack(record);
  }
  void giveBack(CModDiffusorImpulse* record) { mReturned.push(record); }

protected:
  void prepareAhead() override
  {
    freeReturned();
    const double rate = mRate.load(std::memory_order_acquire);
    if (!(rate > 0.0))
      return; // not laid out yet: the first prepare builds its own
    mGroupNow = int32_t(mGroup.load(std::memory_order_relaxed));
    mElementNow = int32_t(mElement.load(std::memory_order_relaxed));
    auto settings = std::make_unique<CModDiffusorModule::CSettings>();
    CModDiffusorModule::readSettings(*settings, rate, mSlot.load(std::memory_order_acquire), &readMirror, this);
    if (mBuilt && CModDiffusorModule::sameSettings(*settings, *mBuilt))
      return;
    const int32_t m = CModDiffusorModule::impulseLength(*settings);
    std::vector<double> impulse(size_t(std::max(m, 1))), noise(size_t(std::max(m, 1)));
    const int32_t length = CModDiffusorModule::buildImpulse(*settings, impulse.data(), noise.data());
    supplyFor(length);
    CModDiffusorImpulse* record = CModDiffusorImpulse::make(*settings, impulse.data(), length);
    if (!record)
      return;
    CModDiffusorImpulse::destroy(mReady.exchange(record, std::memory_order_acq_rel));
    mBuilt = std::move(settings);
    mBuiltLength = length;
  }

private:
  struct CSource
  {
    int32_t mirror = -1;
    const CAudioParamStorage* constant = nullptr;
  };

  static double readMirror(const void* context, int32_t index, double fallback, int32_t offset)
  {
    const auto* self = static_cast<const CModDiffusorLookahead*>(context);
    const CSource& source = self->mSources[index];
    const int32_t element = self->mElementNow + offset;
    if (source.mirror >= 0)
      return self->mirrorValue(source.mirror, self->mGroupNow, element, fallback);
    if (!source.constant || !source.constant->isInitialised())
      return fallback;
    return CAudioProcessBase::paramValue(source.constant, self->mGroupNow, element);
  }

  // What the impulse in place or the last one built holds, whichever is
  // larger per list, and what the new one will take.
  void supplyFor(int32_t length)
  {
    // The running convolvers keep theirs; the new impulse goes to the
    // incoming ones beside what they hold (either may be the one built last).
    // One convolver a set: the product runs a module per lane, never a whole
    // terminal; a whole one would need channelCount times these.
    CFFTConvolver::CBufferNeeds old, loaded, incoming, now;
    CFFTConvolver::addBufferNeeds(mBuiltLength, old);
    CFFTConvolver::addBufferNeeds(mLoaded.load(std::memory_order_acquire), loaded);
    CFFTConvolver::addBufferNeeds(mIncomingLoaded.load(std::memory_order_acquire), incoming);
    CFFTConvolver::addBufferNeeds(length, now);
    auto need = [](int32_t old, int32_t loaded, int32_t incoming, int32_t now) {
      return std::max(old, loaded) + std::max(old, incoming) + now;
    };
    for (int32_t list = 0; list < CAudioBufferPool::kListCount - 1; ++list) {
      const int32_t bytes = (list + 1) * CAudioBufferPool::kGranule;
      const int32_t wanted = need(old.counts[list], loaded.counts[list], incoming.counts[list], now.counts[list]);
      const int32_t made = mPool.madeCount(bytes);
      if (wanted > made)
        mPool.supply(bytes, wanted - made);
    }
    // The stages' nodes, the same way.
    const int32_t wanted = need(old.records, loaded.records, incoming.records, now.records);
    const int32_t made = mPool.madeRecordCount();
    if (wanted > made)
      mPool.supplyRecords(wanted - made);
  }

  void freeReturned()
  {
    while (void* record = mReturned.pop())
      CModDiffusorImpulse::destroy(static_cast<CModDiffusorImpulse*>(record));
  }

  CAudioBufferPool& mPool;
  CSource mSources[CModDiffusorModule::kIndexCount];
  std::atomic<double> mRate{0.0};
  std::atomic<uint32_t> mGroup{0};
  std::atomic<uint32_t> mElement{0};
  std::atomic<int32_t> mSlot{0};
  std::atomic<int32_t> mLoaded{0};
  std::atomic<int32_t> mIncomingLoaded{0};
  std::atomic<CModDiffusorImpulse*> mReady{nullptr};
  CAtomicLifo mReturned;
  // Under mMutex: the settings last built for and their length.
  std::unique_ptr<CModDiffusorModule::CSettings> mBuilt;
  int32_t mBuiltLength = 0;
  int32_t mGroupNow = 0;
  int32_t mElementNow = 0;
};

// Module ---------------------------------------------------------------------------------

CModDiffusorModule::~CModDiffusorModule()
{
  // Nothing may reach the convolvers' pool from here on.
  giveBack(mPendingImpulse);
  mLookahead.reset();
  for (CFFTConvolver* c : mConvolvers)
    delete c;
  for (CFFTConvolver* c : mIncoming)
    delete c;
}

void CModDiffusorModule::bindParams()
{
  for (int32_t i = 0; i < kIndexCount; ++i)
    regParam(i, &mParams[i], &mChanged[i]);
  CAudioParamCollector* collector = context ? context->collector : nullptr;
  if (!collector || !owner)
    return;
  bool anyParam = false;
  for (int32_t i = 0; i < kIndexCount; ++i)
    anyParam = anyParam || owner->sourceParam(i);
  // Constant settings make one impulse, at the first prepare.
  if (!anyParam)
    return;
  mLookahead = std::make_unique<CModDiffusorLookahead>(collector, mConvolverPool);
  for (int32_t i = 0; i < kIndexCount; ++i)
    mLookahead->setSource(i, owner->sourceParam(i), mParams[i]);
}


void CModDiffusorModule::prepare()
{
  readSettings();
  if (mLookahead)
    mLookahead->publishService(sampleRate, groupIndex, elementIndex, channelSlot);
  bool ready = mSounding && !initialPrepare;
  for (uint32_t c = 0; c < channelCount && ready; ++c)
    ready = mConvolvers[c] && mIncoming[c];
  if (!ready) {
    mChanging = false;
    mChangePending = false;
    // The incoming convolvers take the same impulse, so their stages and
    // buffers are there when the first change comes.
    if (loadImpulse(mConvolvers, mIncoming)) {
      mIncomingLength = mImpulseLength;
      for (uint32_t c = 0; c < channelCount; ++c)
        mConvolvers[c]->reset();
    }
  } else if (mChanging) {
    // Taken now, while it is the one built for these settings; a newer
    // change replaces it.
    mChangePending = true;
    giveBack(mPendingImpulse);
    mPendingImpulse = takeReadyImpulse();
  } else {
    beginChange();
  }
  noteLoaded();
}

void CModDiffusorModule::noteLoaded()
{
  if (mLookahead)
    mLookahead->noteLoaded(mChanging ? mIncomingLength : mImpulseLength, mIncomingLength);
}

CModDiffusorImpulse* CModDiffusorModule::takeReadyImpulse()
{
  CModDiffusorImpulse* ready = mLookahead ? mLookahead->takeReady() : nullptr;
  if (ready && !sameSettings(ready->settings, mSettings)) {
    mLookahead->keepReady(ready);
    ready = nullptr;
  }
  return ready;
}

void CModDiffusorModule::giveBack(CModDiffusorImpulse*& impulse)
{
  if (impulse && mLookahead)
    mLookahead->giveBack(impulse);
  impulse = nullptr;
}

bool CModDiffusorModule::loadImpulse(CFFTConvolver** convolvers, CFFTConvolver** also)
{
  CModDiffusorImpulse* ready = nullptr;
  if (mPendingImpulse && sameSettings(mPendingImpulse->settings, mSettings))
    std::swap(ready, mPendingImpulse);
  giveBack(mPendingImpulse);
  if (!ready)
    ready = takeReadyImpulse();
  const int32_t m = ready ? 0 : impulseLength(mSettings);
  double small[2][8];
  double* scratch[2] = {small[0], small[1]};
  if (m > 8) {
    scratch[0] = static_cast<double*>(mScratch.alloc(int32_t(m * sizeof(double))));
    scratch[1] = static_cast<double*>(mScratch.alloc(int32_t(m * sizeof(double))));
  }
  const double* impulse = nullptr;
  if (ready) {
    impulse = ready->samples();
    mImpulseLength = ready->length;
    ++mTaken;
  } else if (scratch[0] && scratch[1]) {
    // Without scratch memory the impulse keeps what it was.
    mImpulseLength = buildImpulse(mSettings, scratch[0], scratch[1]);
    impulse = scratch[0];
    ++mBuiltHere;
  }
  if (impulse)
    for (CFFTConvolver** set : {convolvers, also})
      for (uint32_t c = 0; set && c < channelCount; ++c) {
        if (!set[c])
          set[c] = new CFFTConvolver(&mConvolverPool, sharedSetups());
        // A stage that could not load is left out until a later load: the
        // module has no one to tell.
        if (CError* e = set[c]->setImpulse(impulse, mImpulseLength, 1.0))
          CError::destroy(e);
      }
  giveBack(ready);
  if (m > 8)
    for (double* block : scratch)
      if (block)
        CAudioBufferPool::release(block);
  return impulse != nullptr;
}

namespace {

// Kept by the graph's pool set: the convolvers of all its diffusors run on
// the graph's thread one after another, so one work area per order serves
// them all.
class CDiffusorSetupsWorkspace : public CKELDAContextWorkspace
{
public:
  CFFTConvolver::CSetups setups;
};

} // namespace

CFFTConvolver::CSetups* CModDiffusorModule::sharedSetups() const
{
  CAudioBufferPoolSet* poolSet = context ? context->poolSet : nullptr;
  if (!poolSet)
    return nullptr;
  constexpr uint32_t key = CAudioBufferPoolSet::kConvolverSetupsKey;
  if (CKELDAContextWorkspace* found = poolSet->findWorkspace(key))
    return &static_cast<CDiffusorSetupsWorkspace*>(found)->setups;
  auto* workspace = new CDiffusorSetupsWorkspace;
  poolSet->adoptWorkspace(key, workspace);
  return &workspace->setups;
}

void CModDiffusorModule::beginChange()
{
  const int32_t running = mImpulseLength;
  if (!loadImpulse(mIncoming))
    return;
  mIncomingLength = mImpulseLength;
  mImpulseLength = running;
  for (uint32_t c = 0; c < channelCount; ++c)
    mIncoming[c]->reset();
  // The incoming output is the whole convolution once its history spans the
  // impulse: from its (length - 1)th sample on.
  mWarmLeft = std::max(0, mIncomingLength - 1);
  const uint32_t length = owner ? owner->crossfadeLength() : 0;
  mFadeLength = int32_t(std::max<uint32_t>(1, length));
  mFadeLeft = mFadeLength;
  const double x = M_PI / double(mFadeLength);
  mRampG = 0.5;
  mRampPrevious = 0.5 * std::cos(x);
  mRampK = 2.0 * std::cos(x);
  mChanging = true;
}

void CModDiffusorModule::finishChange()
{
  for (uint32_t c = 0; c < channelCount; ++c)
    std::swap(mConvolvers[c], mIncoming[c]);
  std::swap(mImpulseLength, mIncomingLength);
  mChanging = false;
}

void CModDiffusorModule::mixChange(double* out, const double* incoming, int32_t n, int32_t warm, int32_t fade,
                                   double& g, double& gPrevious) const
{
  const int32_t i = std::min(n, warm);
  CAudioProcessTerminalBase::fadeAlong(out + i, out + i, incoming + i, uint32_t(n - i), uint32_t(fade), mRampK, g,
                                       gPrevious);
}

void CModDiffusorModule::process()
{
  mSounding = true;
  const int32_t n = int32_t(blockLength);
  double g = mRampG;
  double gPrevious = mRampPrevious;
  for (uint32_t c = 0; c < channelCount; ++c) {
    double* out = allocBlock();
    streams[c].buffer = out;
    if (!out)
      continue;
    if (!mConvolvers[c]) {
      std::memset(out, 0, blockLength * sizeof(double));
      continue;
    }
    const double* in = inputSamples(c);
    mConvolvers[c]->process(in, out, n);
    if (!mChanging)
      continue;
    // Every channel fades along the same ramp.
    g = mRampG;
    gPrevious = mRampPrevious;
    double* incoming = allocBlock();
    if (!incoming)
      continue;
    mIncoming[c]->process(in, incoming, n);
    mixChange(out, incoming, n, mWarmLeft, mFadeLeft, g, gPrevious);
    CAudioBufferPool::release(incoming);
  }
  if (!mChanging)
    return;
  mRampG = g;
  mRampPrevious = gPrevious;
  const int32_t warmed = std::min(n, mWarmLeft);
  mWarmLeft -= warmed;
  mFadeLeft -= std::min(n - warmed, mFadeLeft);
  if (mWarmLeft > 0 || mFadeLeft > 0)
    return;
  finishChange();
  if (mChangePending) {
    mChangePending = false;
    readSettings();
    beginChange();
  }
  noteLoaded();
}

CObject* CModDiffusorDef::createObject()
{
  return createInPool<CModDiffusorDef>();
}

CAudioProcessBase* CModDiffusorDef::newProcess()
{
  return new (std::nothrow) CModDiffusor;
}

} // namespace zan
