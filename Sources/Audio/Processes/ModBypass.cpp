#include "Sources/Audio/Processes/ModBypass.h"

#include "Sources/Audio/Params/AudioParamStorage.h"

namespace zan {

void CModBypassModule::bindParams()
{
  regParam(0, &mEnable, &mEnableChanged);
  regParam(1, &mGroupSolo, &mGroupSoloChanged);
}

void CModBypassModule::init()
{
  // Its noise reaches rendered output, which must repeat to the bit in a
  // fresh process.
  mNoise.startFromCountedSeed();
}

void CModBypassModule::prepare()
{
  // Port 1's channels move only with a layout change, which prepares anew.
  if (initialPrepare)
    owner->findPortChannels(mDry, laneSources, channelCount, 1);
  const double e = readParam(mEnable, 0.0);
  mMain = e < 0.5;
  mSilent = 0;
  passesInput = 0;
  if (!mMain && !mDry[0]) {
    mSilent = 1;
    return;
  }
  // Soloed groups: element 0 of the group is at least 0.5; defaults do not
  // count.
  bool anySoloed = false;
  bool ownSoloed = false;
  const CAudioParamStorage* solo = mGroupSolo;
  if (solo && solo->isInitialised())
    for (int32_t g = 0; g < solo->getGroupCount(); ++g)
      if (solo->getElementCount(g) > 0 && solo->getGroupValues(g)[0] >= 0.5) {
        anySoloed = true;
        ownSoloed = ownSoloed || uint32_t(g) == groupIndex;
      }
  if (anySoloed && !ownSoloed) {
    mSilent = 1;
    mMain = 0;
  }
  passesInput = mMain;
}

void CModBypassModule::process()
{
  for (uint32_t c = 0; c < channelCount; ++c) {
    double*& out = streams[c].buffer;
    if (mMain) {
      out = takeInput(c);
    } else if (mSilent || !mDry[c]) {
      out = allocBlock();
      if (out)
        fillDenormNoise(mNoise, out, int32_t(blockLength));
    } else {
      out = mDry[c]->buffer;
      if (out)
        CAudioBufferPool::addRef(out);
    }
  }
}

CObject* CModBypassDef::createObject()
{
  return createInPool<CModBypassDef>();
}

CAudioProcessBase* CModBypassDef::newProcess()
{
  return new (std::nothrow) CModBypass;
}

} // namespace zan
