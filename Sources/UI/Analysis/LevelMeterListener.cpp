/*
 * Receives meter packets by viz name from the viz exchange and keeps them per channel and per band
 * for its owner. Packets are checked for range, band filter, name and group, then mapped to
 * channel slots through the optional channel list. Band values are combined into per-channel
 * values (in decibels unless the owner shows raw data), and channel values into per-band values,
 * using the owner's combo modes. Per-channel combinations are cached until the modes or the set of
 * bands with data change. A timer clears bands and channels not refreshed within
 * "inactive-timeout". Owner notifications need a non-negative owner index, which attachToOwner
 * sets.
 */
#include "Sources/UI/Analysis/LevelMeterListener.h"

#include "Sources/Core/Runtime/Clock.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/AnalysisMath.h"
#include "Sources/UI/Analysis/LevelMeterListenerOwner.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"

#include <cmath>

namespace zan {

namespace {

// Turns a member function with no arguments into an event handler for this class and passes on its
// error unchanged.
template <CError* (CLevelMeterListener::*M)()>
CError* listenerEventStub(CObject* object)
{
  if (CError* e = (static_cast<CLevelMeterListener*>(object)->*M)())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Grows or cuts an array to n entries, new ones set to fill.
template <class T>
void resizeFilled(CMeterArray<T>& array, int32_t n, T fill)
{
  // Reserves before growing so the add loop does not reallocate repeatedly.
  if (array.capacity() < n)
    array.reserve(n);
  while (array.count() < n)
    array.add(fill);
  while (array.count() > n)
    array.removeAt(array.count() - 1);
}

// The combo arithmetic, one value at a time in the order given, so that the
// combinations need no copies of the values.
class CCombo
{
public:
  // Max starts at -1e15 and min at 1e15, so the first value always replaces them; the other modes
  // start from 0.
  explicit CCombo(uint32_t mode)
      : mMode(mode),
        mValue(mode == CLevelMeterListenerOwner::kComboMax ? -1e15
                                                           : (mode == CLevelMeterListenerOwner::kComboMin ? 1e15 : 0.0))
  {
  }

  void add(double v)
  {
    switch (mMode) {
    case CLevelMeterListenerOwner::kComboMax:
      if (v > mValue)
        mValue = v;
      break;
    case CLevelMeterListenerOwner::kComboMin:
      if (v < mValue)
        mValue = v;
      break;
    // RMS adds squares: 0.3 and 0.4 give 0.25, and finish returns sqrt(0.25/2) ≈ 0.354.
    case CLevelMeterListenerOwner::kComboRms:
      mValue += v * v;
      break;
    default:
      mValue += v;
      break;
    }
    ++mCount;
  }

  // False (and 0.0) for no values.
  bool finish(double& out) const
  {
    // With no values added, even max and min report failure instead of returning their ±1e15 start
    // values.
    if (mCount <= 0) {
      out = 0.0;
      return false;
    }
    // Only kComboAvg divides the sum; any mode that is not max, min or RMS ends with the plain
    // sum.
    if (mMode == CLevelMeterListenerOwner::kComboAvg)
      out = mValue / mCount;
    else if (mMode == CLevelMeterListenerOwner::kComboRms)
      out = std::sqrt(mValue / mCount);
    else
      out = mValue;
    return true;
  }

private:
  uint32_t mMode;
  double mValue;
  int32_t mCount = 0;
};

} // namespace

CLevelMeterListener::~CLevelMeterListener() = default;

CObject* CLevelMeterListener::createObject()
{
  return createInPool<CLevelMeterListener>();
}

void CLevelMeterListener::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindPlain("audio-channels-list-update", &listenerEventStub<&CLevelMeterListener::onAudioChannelsListUpdate>);
  record->events.bindPlain("group-per-channel-list-update",
                           &listenerEventStub<&CLevelMeterListener::onGroupPerChannelListUpdate>);
  record->events.bindPlain("update-timer", &listenerEventStub<&CLevelMeterListener::onUpdateTimer>);
}

CError* CLevelMeterListener::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // The owner is the parent object and must exist.
  if (CError* e = findObjectChecked(mOwner, "^"))
    return ZAN_ERROR_PASS(e, getFullName());
  mGroupSelector.init(this, gEmptyString, gEmptyString, nullptr, "group-selector");
  mGroupSelector.required = 1;
  // Silent level and the fixed flag are reset, so packets may grow the band count until
  // setBandCount fixes it.
  mSilentLevel = 0.0;
  mBandCountFixed = false;
  mIgnoreAllChannelMeters = getAttrBool("is-ignore-all-channel-meters");
  mRawMode = getAttrBool("is-raw-mode");
  // The initial band count is clamped to 0..kMaxBands.
  mBandCountSetting = getAttrInt("init-band-count");
  if (mBandCountSetting < 0)
    mBandCountSetting = 0;
  else if (mBandCountSetting > kMaxBands)
    mBandCountSetting = kMaxBands;
  // A viz name is required; packets are matched against it.
  mVizName = getAttrString("viz-name");
  if (mVizName.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CLevelMeterListener_init_NoVizName Visual object name is not defined.");
  // The exchange is required; listening starts only when it is found, and mListening records that
  // for detachListeners.
  mExchange.init(this, "ui.viz-exchange", gEmptyString, nullptr, gEmptyString);
  mExchange.required = 1;
  if (CVizExchange* exchange = mExchange.getChecked()) {
    exchange->listenViz(this, mVizName, -1, CVizExchange::kAny, CVizExchange::kAny);
    mListening = true;
  }
  // The timer is created only for a timeout above 0.01 seconds, with an interval equal to the
  // timeout; its ticks reach onUpdateTimer.
  mTimeout = getAttrDouble("inactive-timeout");
  if (!(mTimeout > 0.01))
    return nullptr;
  CAttrList attributes;
  attributes.findOrInsert("interval")->value.setDouble(mTimeout);
  if (CError* e = createChild(mUpdateTimer, getAttrString("interval-timer-tag"), "update-timer", false, nullptr,
                              &attributes))
    return ZAN_ERROR_PASS(e, getFullName());
  listenObject(mUpdateTimer->getFullName(), "tick", "update-timer");
  return nullptr;
}

CError* CLevelMeterListener::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // The group list is bound after the children exist, and its value changes rebuild
  // mGroupPerChannel.
  mGroupPerChannelList.init(this, ".group-per-channel-values", "group-per-channel-list-update", nullptr, gEmptyString);
  mGroupPerChannelList.listen("values-changed", "group-per-channel-list-update");
  return nullptr;
}

void CLevelMeterListener::detachListeners()
{
  // Stops listening before the base detaches; clearing required lets find fail quietly when the
  // exchange is already gone.
  if (mListening) {
    mExchange.required = 0;
    if (CVizExchange* exchange = mExchange.find())
      exchange->unlistenViz(this, mVizName);
    mListening = false;
  }
  CObject::detachListeners();
}

double CLevelMeterListener::now() const
{
  // A clock set on the object replaces the monotonic clock, so tests can drive time.
  const uint64_t ns = clock ? clock() : monotonicRawNanoseconds();
  // Returns seconds since module start; the unsigned difference is read as signed, so a clock
  // behind the start gives a negative time.
  return double(int64_t(ns - moduleStartNanoseconds())) * 1e-9;
}

void CLevelMeterListener::attachToOwner(int32_t index, CValueList* channelsList, CValueList* labelsList)
{
  // Both lists route their changes to the same reset handler. A reset runs only when a list or an
  // initial band count exists to size the arrays.
  mOwnerIndex = index;
  if (channelsList) {
    mChannelsList = channelsList;
    listenObject(channelsList->getFullName(), "values-changed", "audio-channels-list-update");
  }
  if (labelsList) {
    mLabelsList = labelsList;
    listenObject(labelsList->getFullName(), "values-changed", "audio-channels-list-update");
  }
  if (channelsList || labelsList || mBandCountSetting > 0)
    resetVizData();
}

void CLevelMeterListener::setSuspended(bool suspended)
{
  // Repeated calls with the same state do nothing; resuming resets data, and the flag must be
  // cleared first because resetVizData returns while suspended.
  if (suspended == mSuspended)
    return;
  mSuspended = suspended;
  if (!suspended)
    resetVizData();
}

bool CLevelMeterListener::setChannelCount(int32_t n)
{
  // Negative counts become 0; returns false and notifies nobody when the count is unchanged.
  if (n < 0)
    n = 0;
  const int32_t old = mChannelLevel.count();
  if (n == old)
    return false;
  // All per-channel arrays are kept at the same length, so a channel index is valid in each of
  // them.
  resizeFilled<uint8_t>(mChannelHasData, n, 0);
  resizeFilled(mChannelTime, n, 0.0);
  resizeFilled(mChannelPeak, n, kSilentDecibels);
  resizeFilled(mChannelLevel, n, kSilentDecibels);
  resizeFilled<uint8_t>(mCombinedState, n, 0);
  resizeFilled(mCombinedPeak, n, 0.0);
  resizeFilled(mCombinedLevel, n, 0.0);
  while (mPeakPerBand.count() > n)
    mPeakPerBand.removeAt(mPeakPerBand.count() - 1);
  while (mLevelPerBand.count() > n)
    mLevelPerBand.removeAt(mLevelPerBand.count() - 1);
  while (mPeakPerBand.count() < n)
    mPeakPerBand.addNew();
  while (mLevelPerBand.count() < n)
    mLevelPerBand.addNew();
  // Channels added by this call start at the decibel form of the silent level, not the
  // kSilentDecibels fill.
  const double silent = levelToDecibels(mSilentLevel);
  for (int32_t c = old; c < n; ++c) {
    mChannelHasData[c] = 0;
    mChannelPeak[c] = silent;
    mChannelLevel[c] = silent;
  }
  // The owner is told about every change in the channel count.
  if (mOwner)
    mOwner->onChannelsChanged(mOwnerIndex);
  return true;
}

void CLevelMeterListener::setBandCount(int32_t n, bool fixed)
{
  // Counts are clamped to 0..kMaxBands.
  if (n < 0)
    n = 0;
  else if (n > kMaxBands)
    n = kMaxBands;
  const int32_t old = mBandLevel.count();
  resizeFilled<uint8_t>(mBandHasData, n, 0);
  resizeFilled(mBandTime, n, 0.0);
  // Added bands start at the raw silent level with no data.
  resizeFilled(mBandPeak, n, mSilentLevel);
  resizeFilled(mBandLevel, n, mSilentLevel);
  for (int32_t b = old; b < n; ++b) {
    mBandHasData[b] = 0;
    mBandPeak[b] = mSilentLevel;
    mBandLevel[b] = mSilentLevel;
  }
  // When the count grows, only the added bands start dirty; when it shrinks, the flags are cut.
  if (mBandDirty.count() < n)
    resizeFilled<uint8_t>(mBandDirty, n, 1);
  else
    resizeFilled<uint8_t>(mBandDirty, n, 0);
  // A fixed count is remembered as the setting and stops processVizData from adding bands.
  if (fixed) {
    mBandCountSetting = n;
    mBandCountFixed = true;
  }
  // Cached channel combinations depend on the band set, so they are dropped.
  forgetCombined();
}

bool CLevelMeterListener::getChannelValue(int32_t channel, bool peak, double& value) const
{
  // An index out of range gives kSilentDecibels and false.
  if (channel < 0 || channel >= mChannelLevel.count()) {
    value = kSilentDecibels;
    return false;
  }
  // The stored value is returned even when the channel has no data; the return value tells whether
  // it has.
  value = peak ? mChannelPeak[channel] : mChannelLevel[channel];
  return channelHasData(channel);
}

bool CLevelMeterListener::combineValues(const double* values, int32_t n, double& out, uint32_t mode)
{
  // Combines a plain array with one combo mode; n of 0 or less gives 0.0 and false.
  CCombo combo(mode);
  for (int32_t i = 0; i < n; ++i)
    combo.add(values[i]);
  return combo.finish(out);
}

bool CLevelMeterListener::combineChannel(int32_t channel, double& peak, double& level) const
{
  // Both outputs stay at the silent level when the channel cannot be combined.
  peak = mSilentLevel;
  level = mSilentLevel;
  if (!mOwner || !channelHasData(channel))
    return false;
  const CMeterArray<double>& peaks = mPeakPerBand[channel];
  const CMeterArray<double>& levels = mLevelPerBand[channel];
  CCombo peakCombo(mOwner->peakComboMode);
  CCombo levelCombo(mOwner->comboMode);
  // Only bands that carry data join, and only up to the shorter of the channel's peak and level
  // arrays.
  for (int32_t b = 0; b < peaks.count() && b < levels.count(); ++b)
    if (bandHasData(b)) {
      peakCombo.add(peaks[b]);
      levelCombo.add(levels[b]);
    }
  // The peak failing means no band joined, so the level combination is not used.
  if (!peakCombo.finish(peak))
    return false;
  return levelCombo.finish(level);
}

bool CLevelMeterListener::getCombinedChannel(int32_t channel, double& peak, double& level)
{
  // An index outside the cache is computed directly, without caching.
  if (!mOwner || channel < 0 || channel >= mCombinedState.count())
    return combineChannel(channel, peak, level);
  // Changed owner combo modes make every cached result stale.
  if (mOwner->comboMode != mCombinedComboMode || mOwner->peakComboMode != mCombinedPeakComboMode)
    forgetCombined();
  // Cache states: 0 not computed, 1 combined, 2 failed; failures are cached too, so they are not
  // recomputed.
  if (mCombinedState[channel] == 0) {
    const bool combined = combineChannel(channel, peak, level);
    keepCombined(channel, combined, peak, level);
  }
  peak = mCombinedPeak[channel];
  level = mCombinedLevel[channel];
  return mCombinedState[channel] == 1;
}

void CLevelMeterListener::forgetCombined()
{
  for (uint8_t& state : mCombinedState)
    state = 0;
  if (mOwner) {
    mCombinedComboMode = mOwner->comboMode;
    mCombinedPeakComboMode = mOwner->peakComboMode;
  }
}

void CLevelMeterListener::keepCombined(int32_t channel, bool ok, double peak, double level)
{
  // The modes are checked again so that a result is never stored under modes that no longer match
  // the cache.
  if (mOwner && (mOwner->comboMode != mCombinedComboMode || mOwner->peakComboMode != mCombinedPeakComboMode))
    forgetCombined();
  mCombinedState[channel] = ok ? 1 : 2;
  mCombinedPeak[channel] = peak;
  mCombinedLevel[channel] = level;
}

bool CLevelMeterListener::combineBand(int32_t band, double& peak, double& level) const
{
  peak = mSilentLevel;
  level = mSilentLevel;
  // Combines one band across every channel that has data and holds that band.
  if (!mOwner || !bandHasData(band))
    return false;
  CCombo peakCombo(mOwner->peakComboMode);
  CCombo levelCombo(mOwner->comboMode);
  // At most kMaxChannels channels take part.
  for (int32_t c = 0; c < mPeakPerBand.count() && c < kMaxChannels; ++c)
    if (channelHasData(c) && band < mPeakPerBand[c].count() && band < mLevelPerBand[c].count()) {
      peakCombo.add(mPeakPerBand[c][band]);
      levelCombo.add(mLevelPerBand[c][band]);
    }
  if (!peakCombo.finish(peak))
    return false;
  return levelCombo.finish(level);
}

double CLevelMeterListener::getChannelsSummary(bool peak, int32_t mode) const
{
  // mode > 0 takes the maximum, starting from kSilentDecibels; mode < 0 the minimum, starting from
  // its negation; mode 0 the average of channels with data.
  double result = mode > 0 ? kSilentDecibels : (mode < 0 ? -kSilentDecibels : 0.0);
  int32_t n = 0;
  for (int32_t c = 0; c < mChannelLevel.count(); ++c) {
    if (!channelHasData(c))
      continue;
    const double v = peak ? mChannelPeak[c] : mChannelLevel[c];
    if (mode == 0)
      result += v;
    else if (mode > 0 ? v > result : v < result)
      result = v;
    ++n;
  }
  // No channel with data gives kSilentDecibels for every mode.
  if (n == 0)
    return kSilentDecibels;
  return mode == 0 ? result / n : result;
}

void CLevelMeterListener::clearBands()
{
  // Resets the band values and flags, empties each channel's band arrays, and drops cached
  // combinations.
  for (int32_t b = 0; b < mBandLevel.count(); ++b) {
    mBandPeak[b] = mSilentLevel;
    mBandLevel[b] = mSilentLevel;
    mBandHasData[b] = 0;
  }
  for (uint8_t& d : mBandDirty)
    d = 0;
  for (int32_t c = 0; c < mPeakPerBand.count(); ++c) {
    mPeakPerBand[c].clear();
    mLevelPerBand[c].clear();
  }
  forgetCombined();
}

void CLevelMeterListener::printLevelsUpdated()
{
  // Errors are printed rather than returned, since the packet path that calls this returns no
  // error.
  if (mOwner && mOwnerIndex >= 0)
    CError::printAndDestroy(mOwner->onLevelsUpdated());
}

void CLevelMeterListener::resetVizData()
{
  // A suspended listener keeps its data until it resumes.
  if (mSuspended)
    return;
  // The band count becomes free again, and all data flags and cached results are cleared before
  // resizing.
  mBandCountFixed = false;
  for (uint8_t& f : mBandHasData)
    f = 0;
  for (uint8_t& f : mChannelHasData)
    f = 0;
  forgetCombined();
  // The channel count follows the routing list, capped at kMaxChannels; without a list it is kept.
  if (mChannelsList)
    setChannelCount(mChannelsList->items.count() < kMaxChannels ? mChannelsList->items.count() : kMaxChannels);
  // The band count returns to the configured setting without fixing it.
  setBandCount(mBandCountSetting, false);
  clearBands();
  // Nothing is reported before attachToOwner has given an index.
  if (!mOwner || mOwnerIndex < 0)
    return;
  // In raw mode the owner gets one raw call with index -1 and zero values instead of the channel
  // and band calls.
  if (mRawMode) {
    mOwner->onRawLevels(mOwnerIndex, -1, 0.0, 0.0, 0.0);
    return;
  }
  mOwner->onChannelLevels(mOwnerIndex, -1, 0.0);
  mOwner->onBandLevels(mOwnerIndex, -1, -1.0);
  printLevelsUpdated();
}

bool CLevelMeterListener::matchesSlot(int32_t slot, int32_t channel) const
{
  // Without a channel list, slot and channel index are the same.
  if (!mChannelsList)
    return slot == channel;
  CString label;
  // With a list, the slot's entry must equal the one-unit text of code 49 plus the channel index.
  label.appendUnit(49 + channel);
  return mChannelsList->items[slot] == label;
}

void CLevelMeterListener::processVizData(const CString& vizName, const CAudioVizData& data)
{
  if (mSuspended || !mOwner || data.type != CAudioVizData::kMeter)
    return;
  const auto& packet = static_cast<const CAudioVizDataMeter&>(data);
  // Channel and band are read as signed values before the range check.
  const int32_t channel = int32_t(packet.channel);
  int32_t band = int32_t(packet.band);
  // Outside input: a negative or huge index would index before an array or
  // grow it without bound.
  if (channel < 0 || channel >= kMaxChannels || band < 0 || band >= kMaxBands)
    return;
  // The band filter drops most packets of a frame: it goes before the name.
  if (mOwner->bandFilter >= 0) {
    if (band != mOwner->bandFilter)
      return;
    // A filtered band is stored as band 0, so the listener holds one band.
    band = 0;
  }
  // The name is compared after the cheaper band filter, which drops most packets.
  if (vizName != mVizName)
    return;
  // Without its group selector a packet cannot be placed.
  CParamGroupSelector* selector = mGroupSelector.find();
  if (!selector)
    return;
  // Packets of another group pass only when the owner always shows all channels and all-channel
  // meters are not ignored.
  if (int32_t(packet.group) != selector->getGroupIndex()) {
    if (mIgnoreAllChannelMeters || !mOwner->isAlwaysShowAllChannels())
      return;
  }
  int32_t slots = 0;
  if (mChannelsList) {
    // With a channel list, the list (capped) gives the slots; otherwise the count grows to hold
    // the channel, e.g. channel 3 with 2 slots gives 4.
    slots = mChannelsList->items.count() < kMaxChannels ? mChannelsList->items.count() : kMaxChannels;
  } else {
    slots = channel + 1 > mChannelLevel.count() ? channel + 1 : mChannelLevel.count();
  }
  setChannelCount(slots);
  const double time = now();
  const double stamp = packet.time;
  const double level = packet.value1;
  const double peak = packet.value2;
  // Only the first matching slot takes the packet; each branch below returns after it.
  for (int32_t slot = 0; slot < slots; ++slot) {
    if (!matchesSlot(slot, channel))
      continue;
    // Raw mode hands time stamp, level and peak to the owner and stores nothing.
    if (mRawMode) {
      mOwner->onRawLevels(mOwnerIndex, slot, stamp, level, peak);
      return;
    }
    CMeterArray<double>& peaks = mPeakPerBand[slot];
    CMeterArray<double>& levels = mLevelPerBand[slot];
    // The slot's band arrays grow to hold the band, with new entries 0.0.
    if (peaks.count() < band + 1)
      resizeFilled(peaks, band + 1, 0.0);
    if (levels.count() < band + 1)
      resizeFilled(levels, band + 1, 0.0);
    if (band >= mBandLevel.count()) {
      // With a fixed band count, a band beyond it is ignored for this slot, and the loop goes on
      // to the next slot.
      if (mBandCountFixed)
        continue;
      setBandCount(band + 1, false);
    }
    // The packet's first value is the level and its second the peak.
    peaks[band] = peak;
    levels[band] = level;
    if (mBandDirty.count() < band + 1)
      resizeFilled<uint8_t>(mBandDirty, band + 1, 1);
    // Marks the band for updateBands and stamps channel and band with the local time, which the
    // timer compares against.
    mBandDirty[band] = 1;
    mChannelHasData[slot] = 1;
    mChannelTime[slot] = time;
    // A band that starts to carry data joins every channel's combination.
    if (!mBandHasData[band])
      forgetCombined();
    mBandHasData[band] = 1;
    mBandTime[band] = time;
    double combinedPeak = 0.0;
    double combinedLevel = 0.0;
    // The channel is combined again and cached; on success the stored values are in decibels
    // unless the owner shows raw data.
    const bool combined = combineChannel(slot, combinedPeak, combinedLevel);
    keepCombined(slot, combined, combinedPeak, combinedLevel);
    if (combined) {
      const bool raw = mOwner->isRawData();
      mChannelPeak[slot] = raw ? combinedPeak : levelToDecibels(combinedPeak);
      mChannelLevel[slot] = raw ? combinedLevel : levelToDecibels(combinedLevel);
      if (mOwnerIndex >= 0)
        mOwner->onChannelLevels(mOwnerIndex, slot, stamp);
    }
    // Band values and the owner's sums are refreshed after every accepted packet.
    if (mOwnerIndex >= 0) {
      updateBands(stamp);
      printLevelsUpdated();
    }
    return;
  }
}

void CLevelMeterListener::updateBands(double stamp)
{
  // Only dirty bands are combined; a band that fails to combine stays dirty and is tried on the
  // next packet.
  for (int32_t b = 0; b < mBandDirty.count() && b < mBandLevel.count(); ++b) {
    if (!mBandDirty[b])
      continue;
    double peak = 0.0;
    double level = 0.0;
    if (!combineBand(b, peak, level))
      continue;
    mBandPeak[b] = peak;
    mBandLevel[b] = level;
    mBandDirty[b] = 0;
    if (mOwnerIndex >= 0)
      mOwner->onBandLevels(mOwnerIndex, b, stamp);
  }
}

CError* CLevelMeterListener::onAudioChannelsListUpdate()
{
  resetVizData();
  return nullptr;
}

CError* CLevelMeterListener::onGroupPerChannelListUpdate()
{
  // Without the list the old groups are kept; entries that are not integers of 0 or more are
  // dropped.
  CValueList* list = mGroupPerChannelList.find();
  if (list) {
    mGroupPerChannel.clear();
    for (int32_t i = 0; i < list->items.count(); ++i) {
      const int32_t g = list->items[i].toInt(-1);
      if (g >= 0)
        mGroupPerChannel.add(g);
    }
  }
  if (!mOwner)
    return nullptr;
  // The owner hears of every rebuild; its thresholds follow the groups.
  mOwner->onGroupsChanged();
  // When other groups are shown too, no channel loses its data.
  if (!mIgnoreAllChannelMeters && mOwner->isAlwaysShowAllChannels())
    return nullptr;
  // Without a selector nothing is known to differ.
  CParamGroupSelector* selector = mGroupSelector.find();
  if (!selector)
    return nullptr;
  const int32_t current = selector->getGroupIndex();
  bool any = false;
  // Channels whose group is unknown or is not the selected group lose their data flag.
  for (int32_t c = 0; c < mChannelHasData.count(); ++c) {
    const int32_t g = c < mGroupPerChannel.count() ? mGroupPerChannel[c] : -1;
    if (g != current) {
      mChannelHasData[c] = 0;
      any = true;
    }
  }
  if (any)
    forgetCombined();
  if (any && mOwnerIndex >= 0)
    mOwner->onBandLevels(mOwnerIndex, -1, 0.0);
  return nullptr;
}

CError* CLevelMeterListener::onUpdateTimer()
{
  // Ticks do nothing when the timeout is disabled.
  if (mTimeout < 0.01)
    return nullptr;
  CVizExchange* exchange = mExchange.find();
  // Nothing expires while the exchange is missing or inactive, so the meters keep their last
  // values.
  if (!exchange || !exchange->isActive())
    return nullptr;
  const double t = now();
  bool active = false;
  bool expired = false;
  for (int32_t b = 0; b < mBandHasData.count(); ++b) {
    if (!mBandHasData[b])
      continue;
    // With a timeout of 0.5, a band last fed at 10.0 expires on a tick at 10.6 because 0.6 ≥ 0.5.
    if (t - mBandTime[b] >= mTimeout) {
      mBandHasData[b] = 0;
      forgetCombined();
      expired = true;
    } else {
      active = true;
    }
  }
  // The owner is told only when the last active band expired on this tick.
  if (!active && expired && mOwner && mOwnerIndex >= 0) {
    mOwner->onBandLevels(mOwnerIndex, -1, -1.0);
    if (CError* e = mOwner->onLevelsUpdated())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  active = false;
  expired = false;
  // Channels expire the same way; when none is left active after one expired, all data is reset.
  for (int32_t c = 0; c < mChannelHasData.count(); ++c) {
    if (!mChannelHasData[c])
      continue;
    if (t - mChannelTime[c] >= mTimeout) {
      mChannelHasData[c] = 0;
      forgetCombined();
      expired = true;
    } else {
      active = true;
    }
  }
  if (!active && expired)
    resetVizData();
  return nullptr;
}

} // namespace zan
