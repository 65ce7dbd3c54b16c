/*
 * Splits the container's input into frequency bands at run time and runs one module per band, each
 * made from the container's own definition. init binds the crossover-frequency and band-count
 * parameters and looks up the low-pass, optional high-pass and optional pre definitions. prepare
 * runs after a layout change or a change of either parameter. It works out the band count, marks
 * which port numbers exist, rewires every band's ports, then grows or shrinks the band list and
 * rebuilds the run list. Each band holds, per port, a low-pass, a high-pass and a pre process.
 * With a high-pass definition, band 0 reads the container input and each later band reads the
 * previous band's high-pass, so the rest of the spectrum cascades down the bands.
 */
#include "Sources/Audio/Graph/AudioProcessMB.h"

#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <algorithm>

namespace zan {

namespace {

// Checks only the upper bound and returns null past the end; port is expected to be at least 0.
CAudioProcessBase* entry(CArray<CAudioProcessBase*>& list, int32_t port)
{
  return port < list.count() ? list[port] : nullptr;
}

// Does nothing when either end is null, so callers can pass band processes that failed to be made.
// port is the destination's input port; the source side always uses output 0.
void link(CAudioProcessBase* from, CAudioProcessBase* to, int32_t port, bool on)
{
  if (!from || !to)
    return;
  if (on)
    from->linkOutput(to, port, 0);
  else
    from->unlinkOutput(to, port, 0);
}

} // namespace

CAudioProcessMB::CBand::~CBand()
{
  for (CArray<CAudioProcessBase*>* list : {&pre, &lowPass, &highPass})
    for (CAudioProcessBase* p : *list)
      delete p;
  delete module;
}

CAudioProcessMB::CAudioProcessMB()
{
  mLeaf = false;
}

CAudioProcessMB::~CAudioProcessMB() = default;

CError* CAudioProcessMB::init()
{
  CAudioProcessDefBase* def = getDef();
  if (def->multibandFreqParam().isEmpty())
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioProcessMB_init_NoMBFreqParamDefined No 'multiband-freq-param' attribute defined.");
  if (def->multibandCountParam().isEmpty())
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioProcessMB_init_NoMBCountParamDefined No 'multiband-count-param' attribute defined.");
  // The frequency parameter is watched over all elements, because each element holds one
  // crossover. The count parameter is watched for this process's own group and element only.
  bindParamByName(CAudioProcessDefBaseInit::resolveParamName(def->multibandFreqParam(), getFullName()), &mFreqValue,
                  &mFreqMask, false, true);
  bindParamByName(CAudioProcessDefBaseInit::resolveParamName(def->multibandCountParam(), getFullName()),
                  &mCountValue, &mCountMask, false, false);
  mRunList.clear();
  // The pre and high-pass definitions are optional; dynamic_cast leaves them null when they are
  // missing or of another type. The low-pass lookup, by contrast, fails init when it returns an
  // error.
  mPreDef = dynamic_cast<CAudioProcessDefBase*>(def->findObject(def->multibandPre()));
  if (CError* e = def->findObjectByAttr(mLowPassDef, CString("multiband-lp"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  mHighPassDef = dynamic_cast<CAudioProcessDefBase*>(def->findObject(def->multibandHighPass()));
  mLowPassName = getFullName() + CString(".lp");
  mHighPassName = getFullName() + CString(".hp");
  mPreName = getFullName() + CString(".pre");
  mModuleName = getFullName() + CString(".mod");
  CStringArray pieces;
  // A comma list of ports that bypass the filters; entries that are non-numeric or negative are
  // dropped.
  def->multibandPassPorts().split(pieces, ',', true, true);
  for (int32_t i = 0; i < pieces.count(); ++i) {
    bool ok = false;
    const int32_t port = pieces[i].toInt(0, &ok);
    if (ok && port >= 0)
      mPassPorts.add(port);
  }
  return nullptr;
}

bool CAudioProcessMB::isPassThrough(int32_t port) const
{
  return mPassPorts.indexOf(port) >= 0;
}

void CAudioProcessMB::createBandProcess(CAudioProcessDefBase* def, CAudioProcessBase*& out, const CString& name,
                                        int32_t band)
{
  CError* e = CAudioProcessDefBase::createProcess(def, out, name, getContext(), getGroup(), band, getPool(), true, true);
  if (e) {
    CError::print(e);
    CError::destroy(e);
  }
}

void CAudioProcessMB::prepare()
{
  // The masks are set by the parameter watches, so nothing is rebuilt while the layout and both
  // parameters are unchanged.
  if (!isLayoutChanged() && !mFreqMask && !mCountMask)
    return;
  int32_t requested = 1;
  // The count is clamped to int32_t before the cast. An uninitialised count parameter leaves the
  // request at 1.
  if (mCountValue && mCountValue->isInitialised())
    requested = int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(
                                                         INT32_MAX, roundHalfAwayToInt64(paramValue(mCountValue, getGroup(), 0)))));
  // Each accepted crossover adds one band, up to the requested number. For example, with a request
  // of 3 at 48000 Hz (Nyquist 24000) and crossovers 200, 2000 and 30000, the result is 3 bands.
  // Crossovers of 2000 then 200 give 2, because the second value is not ascending. An
  // uninitialised frequency parameter keeps a single band.
  int32_t bands = 1;
  if (mFreqValue && mFreqValue->isInitialised()) {
    const CAudioParamLayout& layout = mFreqValue->getLayout();
    const int32_t g = layout.singleGroup ? 0 : getGroup();
    const int32_t size = std::max<int32_t>(1, layout.elementSize);
    const double* values = nullptr;
    int32_t count = 0;
    // Uses the group's own values when it has elements, and otherwise the base values. Either way,
    // values[i * size] is the first value of element i.
    if (g < mFreqValue->getGroupCount() && mFreqValue->getElementCount(g) > 0) {
      values = mFreqValue->getGroupValues(g);
      count = mFreqValue->getElementCount(g);
    } else {
      values = mFreqValue->getBaseValues().data();
      count = mFreqValue->getBaseValues().count() / size;
    }
    const double nyquist = getSampleRate() * 0.5;
    double previous = 0.0;
    for (int32_t i = 0; i < count && bands < requested; ++i) {
      const double f = values[i * size];
      // The negated test also stops on NaN. A crossover equal to the previous one is accepted, and
      // the first one must be at least 0.
      if (!(f < nyquist && f >= previous))
        break;
      previous = f;
      ++bands;
    }
  }
  int32_t highest = -1;
  for (int32_t i = 0; i < portCount(); ++i)
    highest = std::max(highest, port(i).index);
  // mPortFlags is indexed by port number and holds 1 where a port with that index exists; with no
  // ports it stays empty.
  mPortFlags.clear();
  for (int32_t p = 0; p <= highest; ++p)
    mPortFlags.add(0);
  for (int32_t i = 0; i < portCount(); ++i)
    mPortFlags[port(i).index] = 1;
  // Existing bands are rewired before the count changes. Only the band at index bands - 1 is wired
  // as the last one, and bands above the new count are then removed by setBandCount.
  for (int32_t b = mBands.count() - 1; b >= 0; --b)
    syncBandPorts(mBands[b], int32_t(mBands[b].index) == bands - 1);
  setBandCount(bands);
  buildRunList();
}

void CAudioProcessMB::syncBandPorts(CBand& band, bool last)
{
  // Grown to cover both the current port flags and older connections, so that ports which have
  // disappeared can still be disconnected.
  const int32_t n = std::max(mPortFlags.count(), band.connected.count());
  while (band.connected.count() < n)
    band.connected.add(0);
  for (CArray<CAudioProcessBase*>* list : {&band.pre, &band.lowPass, &band.highPass})
    while (list->count() < n)
      list->add(nullptr);
  for (int32_t p = 0; p < n; ++p) {
    const bool now = p < mPortFlags.count() && mPortFlags[p];
    if (band.connected[p] && !now) {
      disconnectBandPort(band, p, last);
      band.connected[p] = 0;
    } else if (now && !band.connected[p]) {
      connectBandPort(band, p, last);
      band.connected[p] = 1;
    }
  }
  // Trailing unconnected entries are trimmed, and whatever the trimmed process entries still hold
  // is deleted with them.
  int32_t length = band.connected.count();
  while (length > 0 && !band.connected[length - 1])
    --length;
  while (band.connected.count() > length)
    band.connected.removeAt(band.connected.count() - 1);
  for (CArray<CAudioProcessBase*>* list : {&band.pre, &band.lowPass, &band.highPass})
    while (list->count() > length) {
      delete (*list)[list->count() - 1];
      list->removeAt(list->count() - 1);
    }
}

CAudioProcessBase* CAudioProcessMB::previousHighPass(const CBand& band, int32_t port)
{
  // Band 0 has no previous band. An index past the list also yields null.
  if (band.index == 0 || int32_t(band.index) > mBands.count())
    return nullptr;
  return entry(mBands[int32_t(band.index) - 1].highPass, port);
}

// A band process that could not be made leaves its part of the wiring out.
void CAudioProcessMB::connectBandPort(CBand& band, int32_t p, bool last)
{
  CAudioProcessBase* module = band.module;
  // Pass-through ports go straight from the container input into the module, with no filters.
  if (isPassThrough(p)) {
    if (module)
      addForward(p, module, p);
    return;
  }
  // The last band takes the previous band's high-pass output directly when a high-pass definition
  // exists. A single band (index 0 and last) takes the input directly. Without a high-pass
  // definition, a last band above index 0 is wired like an inner one.
  if ((last && mHighPassDef) || (band.index == 0 && last)) {
    if (band.index == 0) {
      if (module)
        addForward(p, module, p);
    } else {
      link(previousHighPass(band, p), module, p, true);
    }
    return;
  }
  createBandProcess(mLowPassDef, band.lowPass[p], mLowPassName, int32_t(band.index));
  CAudioProcessBase* lp = band.lowPass[p];
  // Without a high-pass definition, every band's low-pass is fed from the container input.
  if (!mHighPassDef) {
    if (lp)
      addForward(p, lp, 0);
    link(lp, module, p, true);
    return;
  }
  createBandProcess(mHighPassDef, band.highPass[p], mHighPassName, int32_t(band.index));
  CAudioProcessBase* hp = band.highPass[p];
  // Band 0 feeds both filters from the input; each later band feeds both from the previous band's
  // high-pass.
  if (band.index == 0) {
    if (lp)
      addForward(p, lp, 0);
    if (hp)
      addForward(p, hp, 0);
  } else {
    CAudioProcessBase* previous = previousHighPass(band, p);
    link(previous, lp, 0, true);
    link(previous, hp, 0, true);
  }
  CAudioProcessBase* feed = lp;
  // When a pre definition exists, the pre process sits between the low-pass and the module.
  if (mPreDef) {
    createBandProcess(mPreDef, band.pre[p], mPreName, int32_t(band.index));
    link(lp, band.pre[p], 0, true);
    feed = band.pre[p];
  }
  link(feed, module, p, true);
}

// Every link and forward this port's wiring can have is undone, whichever
// way the band was wired: a band removed as the last one may have been wired
// as an inner one, and no process may be deleted while another links into it.
void CAudioProcessMB::disconnectBandPort(CBand& band, int32_t p, bool)
{
  CAudioProcessBase* module = band.module;
  CAudioProcessBase* lp = entry(band.lowPass, p);
  CAudioProcessBase* hp = entry(band.highPass, p);
  CAudioProcessBase* pre = entry(band.pre, p);
  CAudioProcessBase* previous = previousHighPass(band, p);
  if (module)
    removeForward(p, module, p);
  link(previous, module, p, false);
  if (lp)
    removeForward(p, lp, 0);
  if (hp)
    removeForward(p, hp, 0);
  link(previous, lp, 0, false);
  link(previous, hp, 0, false);
  link(lp, pre, 0, false);
  link(lp, module, p, false);
  link(pre, module, p, false);
  // Each remaining process is disconnected and deleted, and its entry is set to null, so that
  // neither trimming nor the band destructor deletes it again.
  for (CArray<CAudioProcessBase*>* list : {&band.pre, &band.lowPass, &band.highPass})
    if (p < list->count() && (*list)[p]) {
      (*list)[p]->disconnect();
      delete (*list)[p];
      (*list)[p] = nullptr;
    }
}

void CAudioProcessMB::addBand(bool last)
{
  CBand* band = mBands.addNew();
  band->index = uint32_t(mBands.count() - 1);
  // The module is made from the container's own definition, with the band index passed to it.
  createBandProcess(getDef(), band->module, mModuleName, int32_t(band->index));
  syncBandPorts(*band, last);
  // Every band's module is an output child, so the modules deliver the output together.
  if (band->module)
    addOutputChild(band->module);
}

void CAudioProcessMB::removeLastBand()
{
  // All connected ports are unwired and the module leaves the output children and is disconnected
  // before the band entry is removed.
  CBand& band = mBands[mBands.count() - 1];
  for (int32_t p = 0; p < band.connected.count(); ++p)
    if (band.connected[p]) {
      disconnectBandPort(band, p, true);
      band.connected[p] = 0;
    }
  if (band.module) {
    removeOutputChild(band.module);
    band.module->disconnect();
  }
  mBands.removeAt(mBands.count() - 1);
}

// n is at least 1 here, because prepare never computes fewer bands. A last band wired straight
// from its predecessor cannot stay in place once bands follow it, so on growth it is removed and
// rebuilt as an inner band. For example, with a high-pass definition, going from 2 to 4 removes
// band 1 and then adds bands 1, 2 and 3, with 3 as the last. Shrinking from 4 to 2 keeps only band
// 0 and re-adds band 1 as the last.
void CAudioProcessMB::setBandCount(int32_t n)
{
  const int32_t current = mBands.count();
  if (n > current) {
    if (current == 1 || (mHighPassDef && current >= 1))
      removeLastBand();
    while (mBands.count() < n)
      addBand(mBands.count() == n - 1);
  } else if (n < current) {
    const int32_t keep = n < 2 || mHighPassDef ? n - 1 : n;
    while (mBands.count() > keep)
      removeLastBand();
    if (n == 1 || mHighPassDef)
      addBand(true);
  }
}

// Each band runs low-pass, pre, high-pass, then module, and every band comes before the next. A
// band's high-pass therefore runs before the next band reads from it.
void CAudioProcessMB::buildRunList()
{
  mRunList.clear();
  for (int32_t b = 0; b < mBands.count(); ++b) {
    CBand& band = mBands[b];
    for (CArray<CAudioProcessBase*>* list : {&band.lowPass, &band.pre, &band.highPass})
      for (CAudioProcessBase* p : *list)
        if (p)
          mRunList.add(p);
    if (band.module)
      mRunList.add(band.module);
  }
}

void CAudioProcessMB::process()
{
  // Inputs are released only after a successful collect.
  if (collectInputs())
    releaseInputs();
  for (CAudioProcessBase* p : mRunList)
    p->process();
}

void CAudioProcessMB::reset()
{
  CAudioProcessBase::reset();
  for (CAudioProcessBase* p : mRunList)
    p->reset();
}

void CAudioProcessMB::disconnect()
{
  // The band processes are disconnected before the container itself.
  for (CAudioProcessBase* p : mRunList)
    p->disconnect();
  CAudioProcessBase::disconnect();
}

} // namespace zan
