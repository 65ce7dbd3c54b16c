#include "Sources/Audio/Processes/ModGain.h"

#include <cmath>
#include <emmintrin.h>

namespace zan {

namespace {

// The double nearest to 2.2204461e-16, a little above the double epsilon.
constexpr double kTolerance = 2.2204461e-16;

// Two SSE2 pairs a step: the build's -O2 leaves a loop of unknown length
// scalar.
void scaleBlock(const double* in, double* out, uint32_t n, double factor)
{
  const __m128d f = _mm_set1_pd(factor);
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_pd(out + i, _mm_mul_pd(_mm_loadu_pd(in + i), f));
    _mm_storeu_pd(out + i + 2, _mm_mul_pd(_mm_loadu_pd(in + i + 2), f));
  }
  for (; i < n; ++i)
    out[i] = in[i] * factor;
}

} // namespace

bool CModGainModule::scales(double factor)
{
  return std::fabs(factor - 1.0) > std::fabs(factor) * kTolerance + kTolerance;
}

void CModGainModule::bindParams()
{
  regParam(0, &mGain, &mGainChanged);
  regParam(1, &mMute, &mMuteChanged);
  regParam(2, &mPhaseInvert, &mPhaseInvertChanged);
}

void CModGainModule::init()
{
  // Its noise reaches rendered output, which must repeat to the bit in a
  // fresh process.
  mNoise.startFromCountedSeed();
}

void CModGainModule::prepare()
{
  mMuted = readParam(mMute, 0.0) >= 0.5;
  if (mMuted) {
    mFactor = 0.0;
  } else {
    const double g = readParam(mGain, 1.0);
    mFactor = readParam(mPhaseInvert, 0.0) >= 0.5 ? -g : g;
  }
  mActive = scales(mFactor);
  passesInput = !mActive;
}

void CModGainModule::process()
{
  for (uint32_t c = 0; c < channelCount; ++c) {
    if (!mActive) {
      streams[c].buffer = takeInput(c);
      continue;
    }
    double* out = allocBlock();
    streams[c].buffer = out;
    if (!out)
      continue;
    if (mMuted) {
      fillDenormNoise(mNoise, out, int32_t(blockLength));
      continue;
    }
    scaleBlock(inputSamples(c), out, blockLength, mFactor);
  }
}

CObject* CModGainDef::createObject()
{
  return createInPool<CModGainDef>();
}

CAudioProcessBase* CModGainDef::newProcess()
{
  return new (std::nothrow) CModGain;
}

} // namespace zan
