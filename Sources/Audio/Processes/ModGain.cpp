#include "Sources/Audio/Processes/ModGain.h"

#include <cmath>

namespace zan {

namespace {

// The double nearest to 2.2204461e-16, a little above the double epsilon.
constexpr double kTolerance = 2.2204461e-16;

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
  mNoise.startFromProcessSeed();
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
    const double* in = inputSamples(c);
    const double f = mFactor;
    for (uint32_t i = 0; i < blockLength; ++i)
      out[i] = in[i] * f;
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
