#include "Sources/Audio/Processes/ModDiffusor.h"

#include "Sources/Audio/Graph/FFTConvolver.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>
#include <new>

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

CModDiffusorModule::~CModDiffusorModule()
{
  for (CFFTConvolver* c : mConvolvers)
    delete c;
  for (CFFTConvolver* c : mIncoming)
    delete c;
}

void CModDiffusorModule::bindParams()
{
  for (int32_t i = 0; i < kIndexCount; ++i)
    regParam(i, &mParams[i], &mChanged[i]);
}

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

void CModDiffusorModule::readSettings()
{
  CSettings& s = mSettings;
  s.sampleRate = sampleRate;
  s.bandCount = toInt32(readParam(mParams[kIndexBandCount], 0.0), 0, kMaxBands);
  s.bandwidth = readParam(mParams[kIndexBandwidth], 1.0);
  s.gain = readParam(mParams[kIndexGain], 1.0);
  s.type = toInt32(readParam(mParams[kIndexType], 0.0), INT32_MIN, INT32_MAX);
  s.seed = toInt32(readParam(mParams[kIndexSeed], 0.0), INT32_MIN, INT32_MAX);
  s.rnd = toInt32(readParam(mParams[kIndexRnd], 0.0), INT32_MIN, INT32_MAX);
  s.channelSeed = readParam(mParams[kIndexChannelSeed], 0.0) >= 0.5;
  s.channelSlot = channelSlot;
  for (int32_t i = 0; i < s.bandCount; ++i) {
    s.freqs[i] = readParam(mParams[kIndexFreqs], 1000.0, i);
    s.times[i] = readParam(mParams[kIndexTime], 0.01, i);
    s.drymix[i] = readParam(mParams[kIndexDrymix], 0.0, i);
  }
}

bool CModDiffusorModule::loadImpulse(CFFTConvolver** convolvers, CFFTConvolver** also)
{
  const int32_t m = impulseLength(mSettings);
  double small[2][8];
  double* impulse = small[0];
  double* noise = small[1];
  if (m > 8) {
    impulse = static_cast<double*>(mScratch.alloc(int32_t(m * sizeof(double))));
    noise = static_cast<double*>(mScratch.alloc(int32_t(m * sizeof(double))));
  }
  // Without scratch memory the impulse keeps what it was.
  const bool loaded = impulse && noise;
  if (loaded) {
    mImpulseLength = buildImpulse(mSettings, impulse, noise);
    for (CFFTConvolver** set : {convolvers, also})
      for (uint32_t c = 0; set && c < channelCount; ++c) {
        if (!set[c])
          set[c] = new CFFTConvolver(pool);
        // A stage that could not load is left out until a later load: the
        // module has no one to tell.
        if (CError* e = set[c]->setImpulse(impulse, mImpulseLength, 1.0))
          CError::destroy(e);
      }
  }
  if (m > 8) {
    if (impulse)
      CAudioBufferPool::release(impulse);
    if (noise)
      CAudioBufferPool::release(noise);
  }
  return loaded;
}

void CModDiffusorModule::prepare()
{
  readSettings();
  bool ready = mSounding && !initialPrepare;
  for (uint32_t c = 0; c < channelCount && ready; ++c)
    ready = mConvolvers[c] && mIncoming[c];
  if (!ready) {
    mChanging = false;
    mChangePending = false;
    // The incoming convolvers take the same impulse, so their stages and
    // buffers are there when the first change comes.
    if (loadImpulse(mConvolvers, mIncoming)) {
      for (uint32_t c = 0; c < channelCount; ++c)
        if (initialPrepare || !mSounding)
          mConvolvers[c]->reset();
    }
    return;
  }
  if (mChanging) {
    mChangePending = true;
    return;
  }
  beginChange();
}

void CModDiffusorModule::beginChange()
{
  if (!loadImpulse(mIncoming))
    return;
  for (uint32_t c = 0; c < channelCount; ++c)
    mIncoming[c]->reset();
  // The incoming output is the whole convolution once its history spans the
  // impulse: from its (length - 1)th sample on.
  mWarmLeft = std::max(0, mImpulseLength - 1);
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
