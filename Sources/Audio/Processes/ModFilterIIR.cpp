/*
 * Filters the first channel through a cascade of biquad blocks whose coefficients a generator
 * derives from the module's parameters. The "type" parameter picks the generator from the
 * gen-array, and the other bound parameters are forwarded to it by name. setUp, run once from
 * init, binds those parameters. prepare and update re-read them and call regenerate only when the
 * type or a value changed. regenerate turns the generator's filter points into per-point state
 * buffers, and process runs those states in order, each stage's output feeding the next.
 */
#include "Sources/Audio/Processes/ModFilterIIR.h"

#include "Sources/Audio/Filters/AudioFilterGenArray.h"
#include "Sources/Audio/Filters/KELDABiquad.h"
#include "Sources/Audio/Params/AudioParamAllocDef.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace zan {

CModFilterIIRModule::~CModFilterIIRModule()
{
  clear();
}

void CModFilterIIRModule::bindParams()
{
  regParam(0, &mType, &mTypeChanged);
}

CAudioBufferPoolSet* CModFilterIIRModule::blockContext() const
{
  return context ? context->poolSet : nullptr;
}

void CModFilterIIRModule::setUp()
{
  CAudioProcessDefBase* def = owner->getDef();
  if (!def)
    return;
  // An error from the lookup is printed, destroyed and treated as having no gen-array, which keeps
  // update from doing anything.
  if (CError* e = def->findObjectByAttr(mGenArray, CString("gen-array"), false)) {
    CError::print(e);
    CError::destroy(e);
    mGenArray = nullptr;
  }
  if (!mGenArray) {
    char line[1024];
    const CString& path = def->getAttrString("gen-array");
    if (owner->getFullName().isEmpty())
      std::snprintf(line, sizeof line, "The 'gen-array' '%s' not found.", path.getNarrow().narrow());
    else
      std::snprintf(line, sizeof line, "The 'gen-array' '%s' not found. // %s", path.getNarrow().narrow(),
                    owner->getFullName().getNarrow().narrow());
    writeConsole(line, true);
  }
  const auto& allocs = def->allocations();
  // Counted with the same filter as the loop below, so the reservation holds every binding
  // exactly.
  int32_t forwarded = 0;
  for (auto* n = allocs.first(); n; n = allocs.next(n)) {
    const CString& name = n->value->paramName();
    if (n->key != 0 && name != "count" && name != "index" && name != "points")
      ++forwarded;
  }
  // The terminal writes through the addresses of the entries: no growth
  // after this.
  mBindings.reserve(forwarded);
  uint32_t index = 0;
  for (auto* n = allocs.first(); n; n = allocs.next(n)) {
    const CString& name = n->value->paramName();
    if (n->key == 0 || name == "count" || name == "index" || name == "points")
      continue;
    // mNames maps a parameter name to its position in mBindings and mValues, which the generator
    // reads through CFilterParamSet; a repeated name keeps its last position.
    mNames.findOrAdd(name)->value = index++;
    mBindings.add(nullptr);
    regParam(n->key, &mBindings[mBindings.count() - 1], &mValuesChanged);
  }
  mValues.reserve(forwarded);
}

void CModFilterIIRModule::init()
{
  if (mSetUpPending) {
    mSetUpPending = 0;
    setUp();
  }
  // Every kind's block set is in place before automation can switch the
  // filter type on the audio thread, where adding one would take memory.
  if (CAudioBufferPoolSet* c = blockContext())
    for (int32_t kind = 0; kind < kBiquadKindCount; ++kind)
      biquadBlockSet(CKELDAFilterWorkspace::get(c), kind);
  clear();
  // Forces the next update to take the type and all values afresh.
  mFirstUpdate = 1;
}

void CModFilterIIRModule::clear()
{
  destroyFilterPoints(mPoints, 0);
  for (int32_t i = mStates.count() - 1; i >= 0; --i)
    if (mStates[i].buffer)
      CAudioBufferPool::release(mStates[i].buffer);
  mStates.clear();
}

bool CModFilterIIRModule::boundValues() const
{
  // An empty list counts as bound; any unset or empty-storage binding stops update.
  for (const CAudioParamStorage* b : mBindings)
    if (!b || b == &gEmptyParamStorage)
      return false;
  return true;
}

void CModFilterIIRModule::prepare()
{
  if (initialPrepare) {
    clear();
    mFirstUpdate = 1;
    mSounding = false;
  }
  update();
}

void CModFilterIIRModule::update()
{
  if (!boundValues() || !mGenArray)
    return;
  const int32_t count = mBindings.count();
  bool changed = false;
  // Rounded half away from zero, so 2.5 selects type 3.
  const int32_t type = int32_t(roundHalfAwayToInt64(readParam(mType, 0.0)));
  if (mFirstUpdate || type != mTypeIndex) {
    // On a type switch the old points and states go, so that regenerate allocates fresh states
    // with the new generator's block sets. The first update already follows a clear from init or
    // the initial prepare.
    if (!mFirstUpdate)
      clear();
    mFirstUpdate = 0;
    mTypeIndex = type;
    mGenerator = mGenArray->getGen(type);
    mValues.clear();
    for (int32_t i = 0; i < count; ++i)
      mValues.add(readParam(mBindings[i], 0.0));
    changed = true;
  } else {
    for (int32_t i = 0; i < count; ++i) {
      const double v = readParam(mBindings[i], 0.0);
      // A NaN counts as equal to anything.
      if (v != mValues[i] && !std::isnan(v) && !std::isnan(mValues[i])) {
        mValues[i] = v;
        changed = true;
      }
    }
  }
  // Without a generator for the type nothing is left, and process passes every channel through.
  if (!mGenerator) {
    clear();
    return;
  }
  if (changed)
    regenerate();
}

double* CModFilterIIRModule::coefficientBuffer(int32_t i) const
{
  const CFilterPoint& p = mPoints[i];
  // Sized for one point's numerator and denominator; the caller releases it, and a failed
  // allocation gives null.
  auto* c = static_cast<double*>(pool->alloc(int32_t(sizeof p.numerator + sizeof p.denominator)));
  if (c)
    p.copyCoefficients(c);
  return c;
}

void CModFilterIIRModule::regenerate()
{
  destroyFilterPoints(mPoints, 0);
  const CFilterParamSet params = {&mNames, mValues.count(), mValues.data()};
  mGenerator->generateFilter(mPoints, params, blockContext(), sampleRate);
  // A single point without a block set drops all points and states, leaving the filter bypassed.
  for (const CFilterPoint& p : mPoints)
    if (!p.blockSet) {
      clear();
      return;
    }
  for (int32_t i = 0; i < mPoints.count(); ++i) {
    double* c = coefficientBuffer(i);
    if (!c)
      continue;
    // A point that already has a state keeps it, so the filter's memory survives a coefficient
    // change.
    if (i < mStates.count()) {
      // A glide needs something heard; before that the coefficients are
      // set at once.
      const CKELDABlockDesc* block = mSounding ? mStates[i].set.update : mStates[i].set.init;
      runKELDABlock(blockContext(), block, 0, mStates[i].buffer, c, sampleRate);
    } else {
      const CKELDABlockSet& set = *mPoints[i].blockSet;
      void* state = pool->alloc(int32_t(set.stateSize));
      // A failed allocation leaves the point without a state.
      if (state) {
        mStates.add({state, set});
        runKELDABlock(blockContext(), set.init, 0, state, c, sampleRate);
      }
    }
    CAudioBufferPool::release(c);
  }
}

void CModFilterIIRModule::reset()
{
  mSounding = false;
  // Each state is re-initialised with its point's current coefficients, and its buffer is replaced
  // when missing or smaller than the block set needs.
  for (int32_t i = 0; i < mPoints.count() && i < mStates.count(); ++i) {
    double* c = coefficientBuffer(i);
    if (!c)
      continue;
    CBandState& s = mStates[i];
    if (!s.buffer || CAudioBufferPool::header(s.buffer)->capacity < int32_t(s.set.stateSize)) {
      if (s.buffer)
        CAudioBufferPool::release(s.buffer);
      s.buffer = pool->alloc(int32_t(s.set.stateSize));
    }
    if (s.buffer)
      runKELDABlock(blockContext(), s.set.init, 0, s.buffer, c, sampleRate);
    CAudioBufferPool::release(c);
  }
}

void CModFilterIIRModule::process()
{
  // From here on, regenerate glides coefficients through the update block instead of setting them
  // at once.
  mSounding = true;
  // One cascade of states per instance: it filters the first channel, and
  // further channels (a whole-mode terminal) pass as they are.
  for (uint32_t c = 0; c < channelCount; ++c) {
    if (mStates.isEmpty() || c > 0) {
      streams[c].buffer = takeInput(c);
      continue;
    }
    // The blocks hold references on their buffers: silence must be a pooled
    // buffer too.
    double* in = takeInput(c);
    if (!in) {
      in = allocBlock();
      if (in)
        std::memset(in, 0, blockLength * sizeof(double));
    }
    // Each stage writes a fresh block from the previous one and releases its input; a failed
    // allocation ends the chain with a null buffer for the channel.
    for (int32_t k = 0; k < mStates.count() && in; ++k) {
      double* out = allocBlock();
      if (out)
        runKELDABlock3(blockContext(), mStates[k].set.process, int32_t(blockLength), out, mStates[k].buffer, in);
      CAudioBufferPool::release(in);
      in = out;
    }
    streams[c].buffer = in;
  }
}

CObject* CModFilterIIRDef::createObject()
{
  return createInPool<CModFilterIIRDef>();
}

CAudioProcessBase* CModFilterIIRDef::newProcess()
{
  return new (std::nothrow) CModFilterIIR;
}

} // namespace zan
