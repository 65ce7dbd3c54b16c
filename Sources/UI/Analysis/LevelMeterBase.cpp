/*
 * Implements the shared model behind level-meter views. It reads its options at init and binds the
 * group selector, the source, the out value list and, optionally, the channel names. After its
 * children exist it attaches the listeners and applies the registered UI parameters. Each time a
 * listener reports new levels, it exports per-channel texts and folds the first listener's
 * combined channel values into the "sum-peak" and "sum-value" attributes. The threshold table is
 * rebuilt when the threshold parameters, the band filter, the groups or the selected group change.
 */
#include "Sources/UI/Analysis/LevelMeterBase.h"

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Core/Runtime/FloatFormat.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Analysis/AnalysisMath.h"
#include "Sources/UI/Analysis/LevelMeterListener.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Logic/UIParam.h"

#include <cmath>

namespace zan {

namespace {

// Attribute handler: forwards the raw attribute value to attrAcceptSingleBand and passes on any
// error unchanged.
CError* bindAcceptSingleBand(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CLevelMeterBase*>(object)->attrAcceptSingleBand(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Event handler for "group-change"; the event's parameters are not used.
CError* meterBindGroupChange(CObject* object, CAttrList&)
{
  if (CError* e = static_cast<CLevelMeterBase*>(object)->onGroupChange())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Event handler for "source-state"; hands the whole parameter list to onSourceState.
CError* bindSourceState(CObject* object, CAttrList& parameters)
{
  if (CError* e = static_cast<CLevelMeterBase*>(object)->onSourceState(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Multiplies the squared level of the "ls" and "rs" channels in the RMS sum when surround combo is
// on.
constexpr double kSurroundWeight = 1.41;

} // namespace

CObject* CLevelMeterBase::createObject()
{
  return createInPool<CLevelMeterBase>();
}

void CLevelMeterBase::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  // The handler is bound under the same name that init reads back with getAttrInt, so the
  // attribute can change after init and still update the filter.
  record->attrHandlers.bind("accept-single-band", &bindAcceptSingleBand);
  record->events.bindWithParams("group-change", &meterBindGroupChange);
  record->events.bindWithParams("source-state", &bindSourceState);
}

CError* CLevelMeterBase::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // The selector is marked required; the event it sends is routed to this object's own
  // "group-change" handler.
  mGroupSelector.init(this, gEmptyString, gEmptyString, nullptr, "group-selector");
  mGroupSelector.required = 1;
  mGroupSelector.listen("group-change", "group-change");
  bandFilter = getAttrInt("accept-single-band");
  mIsAlwaysShowAllChannels = getAttrBool("is-always-show-all-channels");
  // The always-show option also fixes the initial state, and onUIParamChange leaves it alone while
  // the option is set.
  showAllChannels = mIsAlwaysShowAllChannels;
  mIsExportPeaks = getAttrBool("is-export-peaks");
  mIsInverted = getAttrBool("is-inverted");
  mIsMultibandDisplay = getAttrBool("is-multiband-display");
  mIsRawData = getAttrBool("is-raw-data");
  mIsSurroundCombo = getAttrBool("is-surround-combo");
  // Only the presence of "threshold-bridge" matters here; without it updateThresholds does
  // nothing.
  mHasThresholdBridge = !getAttrString("threshold-bridge").isEmpty();
  mIsThresholdInverse = getAttrBool("is-threshold-inverse");
  mIsZerobase = getAttrBool("is-zerobase");
  // The format is parsed once here and reused by every formatValue call.
  mOutFormat.prepare(getAttrString("out-format"));
  mOutValueList.init(this, gEmptyString, gEmptyString, nullptr, "out-value-list");
  return nullptr;
}

CError* CLevelMeterBase::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // Listeners must be attached before updateThresholds and the corrected-frequency step below,
  // since both read them.
  if (CError* e = initListeners(this))
    return ZAN_ERROR_PASS(e, getFullName());
  // The channel names are looked up only when "use-channel-routing" is set, and they are used only
  // by the surround combo in onLevelsUpdated.
  if (getAttrBool("use-channel-routing"))
    if (CError* e = findObjectByAttr(mChannelNames, "audio-channels-names", false))
      return ZAN_ERROR_PASS(e, getFullName());
  updateThresholds();
  if (listeners.isEmpty())
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CLevelMeterBase_init_NoListeners At least one listener object is required.");
  // Applies an already registered corrected-frequency parameter once, so the listeners start with
  // its element count as band or channel count.
  if (mCorrFreqsParam)
    if (CError* e = onUIParamChange(mCorrFreqsParam, 0, 0))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CLevelMeterBase::detach()
{
  // Deactivates the source before the view detaches; an error is printed and dropped because
  // detach cannot return one.
  if (CObject* source = mSource.find())
    CError::printAndDestroy(source->setAttrInt("is-active", 0, true));
  CView::detach();
}

void CLevelMeterBase::performRegisterUIParam(CUIParam* param)
{
  const CString name = param->getName();
  // Registration matches exact names; any other name is ignored, and registering the same name
  // twice keeps the later parameter.
  if (name == "ui-param-corr-freqs")
    mCorrFreqsParam = param;
  else if (name == "ui-param-show-all-channels")
    mShowAllChannelsParam = param;
  else if (name == "ui-param-threshold")
    mThresholdParam = param;
  else if (name == "ui-param-threshold-enabled")
    mThresholdEnabledParam = param;
}

CError* CLevelMeterBase::onUIParamChange(CUIParam* param, int32_t, int32_t)
{
  if (!param)
    return nullptr;
  // The element count becomes the band count (fixed, so packets cannot grow it) in multiband
  // display, or else the channel count, capped at kMaxChannels.
  if (param == mCorrFreqsParam) {
    const int32_t n = param->getElementCount();
    for (CLevelMeterListener* listener : listeners) {
      if (isMultibandDisplay())
        listener->setBandCount(n, true);
      else
        listener->setChannelCount(n < CLevelMeterListener::kMaxChannels ? n : CLevelMeterListener::kMaxChannels);
    }
    updateThresholds();
  } else if (param == mShowAllChannelsParam) {
    // A value of 0.5 or more turns showing all channels on.
    if (!mIsAlwaysShowAllChannels)
      showAllChannels = param->getValue(0)[0] >= 0.5;
  } else if (param == mThresholdParam || param == mThresholdEnabledParam) {
    updateThresholds();
  }
  return nullptr;
}

void CLevelMeterBase::updateThresholds()
{
  // Without a bridge or listeners the table keeps its old contents.
  if (!mHasThresholdBridge || listeners.isEmpty())
    return;
  // The table is cleared and the view repainted before the enabled check, so a disabled threshold
  // leaves the table empty.
  mThresholds.clear();
  invalidate();
  // A positive band filter picks the parameter element; 0 or a negative filter uses element 0.
  const int32_t element = bandFilter > 0 ? bandFilter : 0;
  if (mThresholdEnabledParam && mThresholdEnabledParam->getValue(element)[0] < 0.5)
    return;
  mCurrentThreshold = 0;
  CParamGroupSelector* selector = mGroupSelector.find();
  const int32_t currentGroup = selector ? selector->getGroupIndex() : -1;
  bool fixedToFirst = false;
  if (mThresholdParam) {
    CParamBridge* bridge = mThresholdParam->getBridge();
    // When the parameter's bridge covers a single group, the current threshold stays at index 0.
    fixedToFirst = bridge && mThresholdParam->isActive() && bridge->isSingleGroup();
  }
  // One threshold is made per channel of the first listener, keyed by channel index and valued
  // from that channel's group.
  const CMeterArray<int32_t>& groups = listeners[0]->getGroupPerChannel();
  for (int32_t i = 0; i < groups.count(); ++i) {
    const int32_t g = groups[i];
    double value = 0.0;
    if (mThresholdParam) {
      CString text;
      // The value is taken from the full display text for group g; text that does not parse gives
      // 0.0.
      mThresholdParam->getValueText(element, text, kDisplayFull, g, 0);
      bool ok = false;
      value = parseDouble(text, &ok);
      if (!ok)
        value = 0.0;
    }
    mThresholds.findOrAdd(i)->value = mIsThresholdInverse ? -value : value;
    // The last channel whose group is the selected group becomes the current threshold; e.g.
    // groups {0,1,1} with group 1 selected give index 2.
    if (selector && g == currentGroup && !fixedToFirst)
      mCurrentThreshold = i;
  }
}

CError* CLevelMeterBase::attrAcceptSingleBand(CAttrValue& value)
{
  bool ok = false;
  // Text that is not an integer sets the filter to 0.
  const int32_t band = value.getString().toInt(0, &ok);
  bandFilter = ok ? band : 0;
  updateThresholds();
  return nullptr;
}

CError* CLevelMeterBase::onSourceState(CAttrList& parameters)
{
  CAttrList::Node* source = parameters.find("source");
  const CString path = source ? source->value.getString() : CString();
  // The source is re-bound to the path given in "source"; a missing parameter binds an empty path.
  mSource.init(this, path, gEmptyString, nullptr, gEmptyString);
  bool resume = false;
  if (CAttrList::Node* state = parameters.find("state")) {
    bool ok = false;
    // Listeners resume only when "state" parses as a true boolean; a missing or unparseable state
    // suspends them.
    resume = state->value.getString().toBool(false, &ok) && ok;
  }
  for (CLevelMeterListener* listener : listeners)
    listener->setSuspended(!resume);
  return nullptr;
}

CError* CLevelMeterBase::onGroupChange()
{
  // On a group change the current source is deactivated first, then every listener is resumed and
  // the thresholds follow the new group.
  if (CObject* source = mSource.find())
    if (CError* e = source->setAttrInt("is-active", 0, true))
      return ZAN_ERROR_PASS(e, getFullName());
  for (CLevelMeterListener* listener : listeners)
    listener->setSuspended(false);
  updateThresholds();
  return nullptr;
}

CError* CLevelMeterBase::onLevelsUpdated()
{
  // Export runs even when there are no listeners; exportValues itself returns early in that case.
  if (CError* e = exportValues())
    return ZAN_ERROR_PASS(e, getFullName());
  if (listeners.isEmpty())
    return nullptr;
  CLevelMeterListener* first = listeners[0];
  double sumPeak = 0.0;
  double sumLevel = 0.0;
  int32_t n = 0;
  // Sums over the first listener's channels only; channels whose combination fails are skipped and
  // do not count in n.
  for (int32_t c = 0; c < first->getChannelCount(); ++c) {
    double weight = 1.0;
    // With surround combo and channel names, an "lfe" channel is left out, and the name is
    // compared in lower case.
    if (mIsSurroundCombo && mChannelNames) {
      const CString name = c < mChannelNames->items.count() ? mChannelNames->items[c].toLower() : CString();
      if (name == "lfe")
        continue;
      if (name == "ls" || name == "rs")
        weight = kSurroundWeight;
    }
    double peak = 0.0;
    double level = 0.0;
    if (!first->getCombinedChannel(c, peak, level))
      continue;
    // The first counted channel seeds the peak; after that the peak combo mode picks the minimum,
    // and any other mode picks the maximum.
    if (n == 0)
      sumPeak = peak;
    else if (peakComboMode == kComboMin ? peak < sumPeak : peak > sumPeak)
      sumPeak = peak;
    // The weight applies only in RMS mode; the other modes add the plain level.
    sumLevel += comboMode == kComboRms ? weight * level * level : level;
    ++n;
  }
  if (n > 0) {
    // The sum is divided by the channel count, not by the weights: levels 0.5 and 0.5 in RMS mode
    // give (0.25+0.25)/2 = 0.25, and the square root of that is 0.5.
    sumLevel /= n;
    if (comboMode == kComboRms)
      sumLevel = std::sqrt(sumLevel);
  } else {
    sumPeak = 0.0;
    sumLevel = 0.0;
  }
  // Unless raw data is shown, both sums are converted to decibels before they are stored and
  // published.
  if (!isRawData()) {
    sumPeak = levelToDecibels(sumPeak);
    sumLevel = levelToDecibels(sumLevel);
  }
  mSumPeak = sumPeak;
  mSumLevel = sumLevel;
  // Each sum keeps its own last value and text, so an unchanged value is not formatted again.
  if (CError* e = publishSum("sum-peak", sumPeak, mSumPeakMade, mSumPeakText))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = publishSum("sum-value", sumLevel, mSumLevelMade, mSumLevelText))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CLevelMeterBase::publishSum(const char* name, double v, double& made, CString& text)
{
  // The last value starts as NaN, which never compares equal, so the first call always formats;
  // the attribute is written only when the text changes.
  if (!(v == made)) {
    CString next;
    formatValue(v, next);
    made = v;
    if (next != text) {
      text = next;
      return setAttrString(name, text, true);
    }
  }
  // Set by someone else meanwhile?
  if (getAttrString(name) == text)
    return nullptr;
  // Reached when the value or text is unchanged but the attribute no longer holds the last text
  // made; the text is written again.
  return setAttrString(name, text, true);
}

CError* CLevelMeterBase::exportValues()
{
  // Does nothing without a bound value list or without listeners.
  CValueList* list = mOutValueList.find();
  if (!list || listeners.isEmpty())
    return nullptr;
  CLevelMeterListener* first = listeners[0];
  const CMeterArray<int32_t>& groups = first->getGroupPerChannel();
  const int32_t n = first->getChannelCount();
  // The three caches follow the first listener's channel count: they are cut from the end or grown
  // with empty text, 0.0 and "no value".
  while (mExportTexts.count() > n)
    mExportTexts.removeAt(mExportTexts.count() - 1);
  while (mExportTexts.count() < n)
    mExportTexts.addNew();
  while (mExportValues.count() > n)
    mExportValues.removeAt(mExportValues.count() - 1);
  while (mExportValues.count() < n)
    mExportValues.add(0.0);
  while (mExportHasValue.count() > n)
    mExportHasValue.removeAt(mExportHasValue.count() - 1);
  while (mExportHasValue.count() < n)
    mExportHasValue.add(0);
  for (int32_t c = 0; c < n; ++c) {
    double value = CLevelMeterListener::kSilentDecibels;
    // The value starts as kSilentDecibels; getChannelValue overwrites it for any channel in range,
    // even one without data.
    bool has = first->getChannelValue(c, mIsExportPeaks, value);
    // A channel without data shows another channel of its group that has some.
    if (!has && c < groups.count())
      for (int32_t k = 0; k < groups.count() && !has; ++k)
        has = k != c && groups[k] == groups[c] && first->getChannelValue(k, mIsExportPeaks, value);
    // A channel with no data of its own or from its group loses its text only when it last had a
    // value, so the list clears once and then stays empty.
    if (!has) {
      if (mExportHasValue[c])
        mExportTexts[c] = CString();
      mExportHasValue[c] = 0;
      continue;
    }
    // Same value as the last export: the cached text is kept without formatting again.
    if (mExportHasValue[c] && mExportValues[c] == value)
      continue;
    formatValue(value, mExportTexts[c]);
    mExportValues[c] = value;
    mExportHasValue[c] = 1;
  }
  // The list is rewritten only when its items or titles differ from the texts.
  if (list->items == mExportTexts && list->titles == mExportTexts)
    return nullptr;
  if (CError* e = list->setValues(mExportTexts))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CString CLevelMeterBase::formatValue(double v) const
{
  CString text;
  formatValue(v, text);
  return text;
}

void CLevelMeterBase::formatValue(double v, CString& text) const
{
  // Any value below kInfinityLevel, e.g. -300, reads "-inf" without using the format.
  if (v < kInfinityLevel) {
    text = "-inf";
    return;
  }
  mOutFormat.format(v, text);
  // Formatted text is cut to at most 31 units.
  if (text.length() > 31)
    text = text.substr(0, 31);
  // "-0.0" reads as "0.0".
  if (text.length() > 1 && text.unitAt(0) == '-') {
    // Strips the minus when only zeros and dots follow it, e.g. "-0.00" becomes "0.00"; "-0.01"
    // keeps its sign.
    bool onlyZeros = true;
    for (int32_t i = 1; i < text.length() && onlyZeros; ++i)
      onlyZeros = text.unitAt(i) == '0' || text.unitAt(i) == '.';
    if (onlyZeros)
      text = text.substr(1);
  }
}

} // namespace zan
