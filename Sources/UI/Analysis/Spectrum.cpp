/*
 * Draws one spectrum curve, fed either by spectrum packets of a named source at the visualisation
 * exchange or, for a static display, by data loaded from a UI parameter or a file. Packets are
 * copied into per-channel slots of a CSpectrumCurve and mark it dirty. prepare then maps the view
 * rectangles and the two min-max ranges into curve geometry, recomputes the points and builds a
 * fill item and a line item, which draw hands to the drawer. Holding drops incoming packets and
 * defers channel resets until release. An interval timer disables channels that stayed silent
 * longer than the timeout.
 */
#include "Sources/UI/Analysis/Spectrum.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Analysis/AnalysisMath.h"
#include "Sources/UI/Analysis/SpectrumData.h"
#include "Sources/UI/Analysis/SpectrumFiles.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/ProgressBar.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/ColorSwatch.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cmath>
#include <optional>

namespace zan {

namespace {

// Adapts a member attribute handler to the plain function signature that the handler map binds; a
// returned error passes through unwrapped.
template <CError* (CSpectrum::*Handler)(CAttrValue&)>
CError* spectrumAttrHandler(CObject* object, CAttrValue& value)
{
  return (static_cast<CSpectrum*>(object)->*Handler)(value);
}

// The same adapter for argument-free event handlers, which adds the object's full name to any
// returned error.
template <CError* (CSpectrum::*Handler)()>
CError* spectrumPlainHandler(CObject* object)
{
  if (CError* e = (static_cast<CSpectrum*>(object)->*Handler)())
    return ZAN_ERROR_PASS(e, object->getFullName());
  return nullptr;
}

// The five settings the display makes bridged UI parameters for, in
// creation order: bridge attribute, child name.
struct CBridgedSetting
{
  const char* bridgeAttribute;
  const char* childName;
};
// init creates a child only for the entries whose bridge attribute is non-empty, in this order.
const CBridgedSetting kBridged[] = {{"slope-bridge", "ui-param-slope"},
                                    {"smoothing-bridge", "ui-param-smoothing"},
                                    {"offset-bridge", "ui-param-offset"},
                                    {"align0db-bridge", "ui-param-align0db"},
                                    {"antialias-bridge", "ui-param-antialias"}};

// The part of a full name after its last ".".
CString lastSegment(const CString& fullName)
{
  // Example: "ui.spectrum.ui-param-slope" gives "ui-param-slope"; a name without any "." comes
  // back whole.
  int32_t start = 0;
  for (int32_t i = 0; i < fullName.length(); ++i)
    if (fullName.unitAt(i) == '.')
      start = i + 1;
  CString name;
  name.appendSubstring(fullName, start, uint32_t(fullName.length() - start));
  return name;
}

// The text a channel list holds for packet channel c: "1" for channel 0.
CString channelLabel(uint32_t c)
{
  CString label;
  // Adds c to the code of the character '1', so channel 0 gives "1" and channel 1 gives "2".
  label.appendUnit(int32_t(49u + c));
  return label;
}

void copySpectrum(CAudioVizDataSpectrum& to, const CAudioVizDataSpectrum& from)
{
  to.channel = from.channel;
  to.group = from.group;
  to.band = from.band;
  to.time = from.time;
  to.exportSlot = from.exportSlot;
  // Values are cleared and then refilled, and capacity is reserved up front when too small, so the
  // loop below adds without repeated growth.
  to.values.clear();
  if (to.values.capacity() < from.values.count())
    to.values.reserve(from.values.count());
  for (double v : from.values)
    to.values.add(v);
  to.scalar1 = from.scalar1;
  to.scalar2 = from.scalar2;
  to.scalar3 = from.scalar3;
  to.scalar4 = from.scalar4;
  to.scalar5 = from.scalar5;
}

// An analysis reports to the progress window and stops when it is closed
// or cancelled.
class CProgressBarAnalysisProgress : public CSpectrumAnalysisProgress
{
public:
  explicit CProgressBarAnalysisProgress(CProgressBar& bar) : mBar(bar) {}
  bool isCancelled() override { return mBar.cancelled(); }
  CError* setProgress(double fraction) override { return mBar.setProgress(fraction); }

private:
  CProgressBar& mBar;
};

// A null parameter is skipped, so reads and analyses without a target parameter still succeed.
void storeBytes(CUIParam* param, uint32_t element, const CByteBuffer& bytes)
{
  if (param)
    param->setValueData(int32_t(element), 0, bytes);
}

// The element changes only when the whole file was read.
CError* readInto(CError* (*read)(const CString&, CByteBuffer&), const CString& path, CUIParam* param,
                 uint32_t element)
{
  CByteBuffer bytes;
  // On a read error the bytes are dropped and the parameter keeps its old data.
  if (CError* e = read(path, bytes))
    return e;
  storeBytes(param, element, bytes);
  return nullptr;
}

} // namespace

// Indexed like mParams; the switch in onUIParamChange relies on this order: filled, static filled,
// slope, smoothing, offset, align 0 dB, antialias.
const char* const CSpectrum::kParamNames[kParamCount] = {
    "ui-param-filled-display", "ui-param-static-filled-display", "ui-param-slope",    "ui-param-smoothing",
    "ui-param-offset",         "ui-param-align0db",              "ui-param-antialias"};

CSpectrum::CSpectrum() = default;

CSpectrum::~CSpectrum()
{
  // The curve is owned by the display, and init replaces it.
  delete mCurve;
}

CObject* CSpectrum::createObject()
{
  return createInPool<CSpectrum>();
}

void CSpectrum::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  CAttrHandlerMap& attrs = record->attrHandlers;
  attrs.bind("color-index", &spectrumAttrHandler<&CSpectrum::attrColorIndex>);
  attrs.bind("is-filled", &spectrumAttrHandler<&CSpectrum::attrIsFilled>);
  attrs.bind("is-imported", &spectrumAttrHandler<&CSpectrum::attrIsImported>);
  attrs.bind("gain-shift", &spectrumAttrHandler<&CSpectrum::attrGainShift>);
  CEventMap& events = record->events;
  events.bindPlain("audio-channel-list-update", &spectrumPlainHandler<&CSpectrum::onAudioChannelListUpdate>);
  events.bindPlain("audio-channel-names-update", &spectrumPlainHandler<&CSpectrum::onAudioChannelNamesUpdate>);
  events.bindPlain("audio-group-name-update", &spectrumPlainHandler<&CSpectrum::onAudioGroupNameUpdate>);
  // "freeze" carries parameters ("source", "state"), so it is bound with a lambda instead of the
  // plain adapter.
  events.bindWithParams("freeze", [](CObject* object, CAttrList& parameters) -> CError* {
    if (CError* e = static_cast<CSpectrum*>(object)->onHoldState(parameters))
      return ZAN_ERROR_PASS(e, object->getFullName());
    return nullptr;
  });
  events.bindPlain("group-change", &spectrumPlainHandler<&CSpectrum::onGroupChange>);
  events.bindPlain("min-max-freq-update", &spectrumPlainHandler<&CSpectrum::onMinMaxFreqUpdate>);
  events.bindPlain("min-max-update", &spectrumPlainHandler<&CSpectrum::onMinMaxUpdate>);
  events.bindPlain("update-timer", &spectrumPlainHandler<&CSpectrum::onUpdateTimer>);
}

// Channel stamps and the timeout check use the window's shared frame time, or 0 when the view has
// no shared data.
double CSpectrum::now() const
{
  const CWindowSharedData* shared = sharedData();
  return shared ? shared->frameTime : 0.0;
}

void CSpectrum::redraw()
{
  invalidate();
}

// The child UI parameter gets its bridge and a group selector taken from "group-selector-base".
// The created pointer is not kept here; mParams is filled through performRegisterUIParam.
CError* CSpectrum::createParamChild(const char* name, const CString& tag, const CString& bridge)
{
  CAttrList attributes;
  attributes.findOrInsert("bridge")->value.setString(bridge);
  attributes.findOrInsert("group-selector")->value.setString(getAttrString("group-selector-base"));
  CUIParam* child = nullptr;
  return createChild(child, tag, name, false, nullptr, &attributes);
}

CError* CSpectrum::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // mIsImported starts true, so an import slot follows the "is-filled" attribute until
  // "is-imported" turns false.
  mIsResetPending = mIsFilled = false;
  mIsImportSlot = getAttrBool("is-imported");
  mIsImported = true;
  mIsAntialiased = mIsHeld = false;
  mIsSecondary = getAttrBool("is-secondary");
  mIsStatic = getAttrBool("is-static");
  mIsStaticFilled = false;
  // Both flags start set, so the first prepare always rebuilds geometry and curve.
  mIsLayoutChanged = mIsCurveDirty = true;
  mItemCount = 0;
  // A repeated init replaces the curve and drops any earlier channel data.
  delete mCurve;
  mCurve = new CSpectrumCurve();

  mColorSwatch.init(this, gEmptyString, gEmptyString, nullptr, "color-swatch");
  mColorSwatch.required = 1;
  mGroupSelector.init(this, gEmptyString, gEmptyString, nullptr, "group-selector");
  mGroupSelector.required = 1;
  mGroupSelector.listen("group-change", "group-change");

  mVizName = getAttrString("viz-name");
  // Live displays need a source name and static ones must not have one; either mismatch fails
  // init.
  if (!mIsStatic && mVizName.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CSpectrum_init_NoVizName Visual object name is not defined.");
  if (mIsStatic && !mVizName.isEmpty())
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CSpectrum_init_StaticVizName Visual object name is defined for static spectrum.");
  mExportSlot = getAttrInt("export-slot");
  const CString& exportGroup = getAttrString("export-group");
  // An empty "export-group" listens to any group; otherwise its integer value is handed to the
  // exchange as the group to listen for.
  const uint32_t group = exportGroup.isEmpty() ? CVizExchange::kAny : uint32_t(getAttrInt("export-group"));

  if (!mIsStatic) {
    mExchange.init(this, "ui.viz-exchange", gEmptyString, nullptr, gEmptyString);
    mExchange.required = 1;
    // mListening records that registration happened, so detach unlistens only in that case.
    if (CVizExchange* exchange = mExchange.getChecked()) {
      exchange->listenViz(this, mVizName, mExportSlot, group, CVizExchange::kAny);
      mListening = true;
    }
    mInactiveTimeout = getAttrDouble("inactive-timeout");
    // The timer child exists only for timeouts above 0.01 on live displays. Its "tick" is routed
    // to the "update-timer" event, which runs onUpdateTimer.
    if (mInactiveTimeout > 0.01) {
      CAttrList attributes;
      attributes.findOrInsert("interval")->value.setDouble(mInactiveTimeout);
      if (CError* e = createChild(mTimer, getAttrString("interval-timer-tag"), "update-timer", false, nullptr,
                                  &attributes))
        return ZAN_ERROR_PASS(e, getFullName());
      listenObject(mTimer->getFullName(), "tick", "update-timer");
    }
  }

  for (const CBridgedSetting& setting : kBridged) {
    const CString& bridge = getAttrString(setting.bridgeAttribute);
    if (bridge.isEmpty())
      continue;
    // Comparing against the table's own first pointer picks out the slope entry. It is the only
    // one whose tag comes from the "ui-param-tag" attribute; the others use "ui:ui-param".
    const bool isSlope = setting.childName == kBridged[0].childName;
    const CString tag = isSlope ? getAttrString("ui-param-tag") : CString("ui:ui-param");
    if (CError* e = createParamChild(setting.childName, tag, bridge))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

void CSpectrum::updateCurveColor(int32_t index)
{
  // Cleared first, so without a palette the curve keeps no color.
  mCurveColor = nullptr;
  CViewColors* record = colors();
  CDynamicPalette* palette = record && record->rootColors ? record->rootColors->palette : nullptr;
  if (!palette)
    return;
  CColorSwatch* swatch = mColorSwatch.find();
  // The swatch turns the index into a color name; without a swatch the empty name is looked up.
  mCurveColor = palette->getColor(swatch ? swatch->nameAt(index) : gEmptyString, 0.0);
}

CError* CSpectrum::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  updateCurveColor(getAttrInt("color-index"));
  CViewColors* record = colors();
  CDynamicPalette* palette = record && record->rootColors ? record->rootColors->palette : nullptr;
  // All three opacity colors are optional; prepare treats a null one as opacity 1.
  mFillOpacity = palette ? palette->getColor("SpectrumFillOpacity", 0.0) : nullptr;
  mLineOpacity = palette ? palette->getColor("SpectrumLineOpacity", 0.0) : nullptr;
  mSecondaryOpacity = palette ? palette->getColor("SpectrumSecondaryOpacity", 0.0) : nullptr;

  // The three lists are found by relative names, and each one's "values-changed" is routed to its
  // own update event.
  mChannelList.init(this, ".audio-channel-list", gEmptyString, nullptr, gEmptyString);
  mChannelList.required = 1;
  mChannelList.listen("values-changed", "audio-channel-list-update");
  mChannelNamesList.init(this, ".audio-channel-names", gEmptyString, nullptr, gEmptyString);
  mChannelNamesList.required = 1;
  mChannelNamesList.listen("values-changed", "audio-channel-names-update");
  mGroupNameList.init(this, ".audio-group-name", gEmptyString, nullptr, gEmptyString);
  mGroupNameList.required = 1;
  mGroupNameList.listen("values-changed", "audio-group-name-update");
  mLevelRange.init(this, gEmptyString, gEmptyString, nullptr, "min-max");
  mLevelRange.required = 1;
  mLevelRange.listen("min-max-update", "min-max-update");
  mFreqRange.init(this, gEmptyString, gEmptyString, nullptr, "min-max-freq");
  mFreqRange.required = 1;
  mFreqRange.listen("min-max-update", "min-max-freq-update");

  // Reads the current list contents once, then sizes and clears the channels and builds the curve
  // with the first geometry.
  if (CError* e = onAudioChannelListUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = onAudioChannelNamesUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = onAudioGroupNameUpdate())
    return ZAN_ERROR_PASS(e, getFullName());
  resetChannels();
  updateCurve();
  return nullptr;
}

void CSpectrum::detach()
{
  // Sets the hold button's "is-active" to 0 and forgets the button; an error there is only
  // printed.
  if (mHoldButton)
    CError::printAndDestroy(mHoldButton->setAttrInt("is-active", 0, true));
  mHoldButton = nullptr;
  if (mListening) {
    mExchange.required = 0;
    if (CVizExchange* exchange = mExchange.find())
      exchange->unlistenViz(this, mVizName);
    mListening = false;
  }
  CView::detach();
}

CError* CSpectrum::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  // Only flags the change; prepare decides whether the new size is large enough to rebuild.
  mIsLayoutChanged = true;
  return nullptr;
}

// UI parameters --------------------------------------------------------------------------

void CSpectrum::performRegisterUIParam(CUIParam* param)
{
  // Parameters are matched by the last segment of their full name; an unmatched parameter is
  // ignored.
  const CString name = lastSegment(param->getFullName());
  for (int32_t i = 0; i < kParamCount; ++i)
    if (name == kParamNames[i])
      mParams[i] = param;
}

CError* CSpectrum::onUIParamChange(CUIParam* param, int32_t, int32_t)
{
  int32_t index = -1;
  // Identity lookup among the registered parameters; a parameter that never registered changes
  // nothing.
  for (int32_t i = 0; i < kParamCount; ++i)
    if (param && mParams[i] == param)
      index = i;
  if (index < 0)
    return nullptr;
  const double v = param->getValue(0)[0];
  bool changed = false;
  // Each setter sets changed from its own comparison, so the single field touched decides whether
  // to redraw.
  const auto setFlag = [&](bool& field, bool value) {
    changed = field != value;
    field = value;
  };
  const auto setInt = [&](int32_t& field) {
    // Rounded half away from zero, e.g. 2.5 gives 3 and -1.5 gives -2.
    const int32_t value = int32_t(roundHalfAwayToInt64(v));
    changed = field != value;
    field = value;
  };
  switch (index) {
  case kFilledParam:
    // While an import slot shows imported data, its fill comes from the "is-filled" attribute
    // instead of this parameter.
    if (!(mIsImportSlot && mIsImported))
      setFlag(mIsFilled, v >= 0.5);
    break;
  case kStaticFilledParam:
    if (mIsStatic)
      setFlag(mIsStaticFilled, v >= 0.5);
    break;
  case kSlopeParam:
    if (isDoubleChanged(v, mCurve->slope)) {
      mCurve->slope = v;
      changed = true;
    }
    break;
  case kSmoothingParam:
    setInt(mCurve->smoothing);
    break;
  case kOffsetParam:
    setInt(mCurve->offsetMode);
    break;
  case kAlign0dBParam:
    setFlag(mCurve->isAlign0dB, v >= 0.5);
    break;
  // The antialias parameter is the only index left for this branch.
  default:
    setFlag(mIsAntialiased, v >= 0.5);
    break;
  }
  if (!changed)
    return nullptr;
  // Only slope, smoothing, offset and align 0 dB change curve data. Fill and antialias just
  // redraw, since prepare reads those flags each time.
  if (index >= kSlopeParam && index <= kAlign0dBParam)
    mIsCurveDirty = true;
  redraw();
  return nullptr;
}

// Channels and packets -------------------------------------------------------------------

void CSpectrum::setChannelCount(int32_t n)
{
  if (n < 0)
    n = 0;
  // Returns early when both the curve and the stamp array already hold n entries; shrinking drops
  // the stamps of removed channels.
  if (mCurve->getChannelCount() == n && int32_t(mChannelTimes.size()) == n)
    return;
  mCurve->setChannelCount(n);
  mChannelTimes.resize(size_t(n), 0.0);
}

void CSpectrum::resetChannels()
{
  if (mIsStatic || !mCurve)
    return;
  // While held, the reset is only remembered and runs on release.
  if (mIsHeld) {
    mIsResetPending = true;
    return;
  }
  int32_t n = mCurve->getChannelCount();
  // Only channel-list mode (export slot -1) takes the count from the list, capped at kMaxChannels;
  // export slots keep the current count.
  if (mExportSlot == -1) {
    CValueList* list = mChannelList.find();
    n = list ? std::min(list->items.count(), kMaxChannels) : 0;
  }
  setChannelCount(n);
  // Every channel stays disabled until a new packet for it arrives.
  for (uint8_t& flag : mCurve->channelEnabled)
    flag = 0;
  mIsCurveDirty = true;
  redraw();
}

void CSpectrum::processVizData(const CString& vizName, const CAudioVizData& data)
{
  // Static or held displays drop packets, as do packets of other types or of other source names.
  if (mIsStatic || mIsHeld || !mCurve || data.type != CAudioVizData::kSpectrum || vizName != mVizName)
    return;
  const auto& packet = static_cast<const CAudioVizDataSpectrum&>(data);
  int32_t c = -1;
  if (mExportSlot == -1) {
    CParamGroupSelector* selector = mGroupSelector.find();
    CValueList* list = mChannelList.find();
    // Packets of any group other than the selector's current group are dropped.
    if (!selector || !list || int32_t(packet.group) != selector->getGroupIndex())
      return;
    const int32_t n = std::min(list->items.count(), kMaxChannels);
    setChannelCount(n);
    if (packet.channel >= uint32_t(kMaxChannels))
      return;
    // The packet channel is looked up by its label in the list, first match wins; e.g. channel 0
    // gives "1", and the list ["2", "1"] maps it to slot 1.
    const CString label = channelLabel(packet.channel);
    for (int32_t i = 0; i < n && c < 0; ++i)
      if (list->items[i] == label)
        c = i;
    if (c < 0)
      return;
  } else if (mExportSlot >= 0) {
    // Another instance's channel numbers: below 0 or past the cap they
    // would index outside the arrays.
    if (packet.exportSlot != mExportSlot || packet.channel >= uint32_t(kMaxChannels))
      return;
    // The channel is used as the slot directly, and the curve grows to hold it; e.g. channel 5 on
    // a 2-channel curve gives 6 channels.
    c = int32_t(packet.channel);
    if (c >= mCurve->getChannelCount())
      setChannelCount(c + 1);
  } else {
    // Export slots below -1 take no packets at all.
    return;
  }
  // The stamp lets onUpdateTimer disable this channel once it has been silent longer than the
  // timeout.
  mChannelTimes[size_t(c)] = now();
  copySpectrum(*mCurve->channels[size_t(c)], packet);
  mCurve->channelEnabled[size_t(c)] = 1;
  mIsCurveDirty = true;
  redraw();
}

CError* CSpectrum::onUpdateTimer()
{
  // The negated comparison also rejects a NaN timeout.
  if (mIsStatic || mIsHeld || !(mInactiveTimeout >= 0.01))
    return nullptr;
  CVizExchange* exchange = mExchange.find();
  // Nothing times out while the exchange is missing or inactive, so the last curve stays.
  if (!exchange || !exchange->isActive())
    return nullptr;
  const double t = now();
  bool cleared = false;
  bool anyLeft = false;
  for (size_t c = 0; c < mCurve->channelEnabled.size(); ++c) {
    uint8_t& flag = mCurve->channelEnabled[c];
    // E.g. timeout 0.5, last packet at 10.0 and a tick at 10.6: the channel is disabled.
    if (flag && t - mChannelTimes[c] > mInactiveTimeout) {
      flag = 0;
      cleared = true;
    }
    anyLeft = anyLeft || flag;
  }
  if (!cleared)
    return nullptr;
  // With every channel silent, the full reset runs instead and also re-sizes channel-list displays
  // from the list.
  if (!anyLeft) {
    resetChannels();
    return nullptr;
  }
  mIsCurveDirty = true;
  redraw();
  return nullptr;
}

void CSpectrum::setHold(bool held)
{
  mIsHeld = held;
  // Releasing runs a reset that was deferred while held.
  if (!held && mIsResetPending) {
    mIsResetPending = false;
    resetChannels();
  }
}

CError* CSpectrum::onHoldState(CAttrList& parameters)
{
  CAttrList::Node* source = parameters.find("source");
  const CString path = source ? source->value.getString() : CString();
  // The sender named by "source" becomes the hold button, which detach and group changes later
  // switch off.
  if (CError* e = findObjectChecked(mHoldButton, path))
    return ZAN_ERROR_PASS(e, getFullName());
  bool ok = false;
  bool state = false;
  if (CAttrList::Node* node = parameters.find("state"))
    state = node->value.getString().toBool(false, &ok);
  // A missing or unparsable state holds the display.
  if (!ok) {
    mIsHeld = true;
    return nullptr;
  }
  // State true releases the hold and runs a deferred reset; state false holds.
  mIsHeld = !state;
  if (state && mIsResetPending) {
    mIsResetPending = false;
    resetChannels();
  }
  return nullptr;
}

CError* CSpectrum::onGroupChange()
{
  // A group change always ends the hold first, so the reset below runs at once instead of being
  // deferred.
  if (mHoldButton)
    if (CError* e = mHoldButton->setAttrInt("is-active", 0, true))
      return ZAN_ERROR_PASS(e, getFullName());
  mIsHeld = false;
  resetChannels();
  return nullptr;
}

CError* CSpectrum::onMinMaxFreqUpdate()
{
  // A range change only marks the curve dirty; prepare re-reads the ranges in geometryStep.
  requestUpdate();
  return nullptr;
}

CError* CSpectrum::onMinMaxUpdate()
{
  requestUpdate();
  return nullptr;
}

CError* CSpectrum::onAudioChannelListUpdate()
{
  resetChannels();
  return nullptr;
}

CError* CSpectrum::onAudioChannelNamesUpdate()
{
  if (mIsStatic)
    return nullptr;
  // Names are joined with "+", e.g. ["L", "R"] gives "L+R"; a missing list leaves the empty
  // string.
  mChannelNames = CString();
  if (CValueList* list = mChannelNamesList.find()) {
    for (int32_t i = 0; i < list->items.count(); ++i) {
      if (i > 0)
        mChannelNames.appendChar('+');
      mChannelNames.append(list->items[i]);
    }
  }
  return nullptr;
}

CError* CSpectrum::onAudioGroupNameUpdate()
{
  if (mIsStatic)
    return nullptr;
  // Only the first item is taken; an empty or missing list keeps the previous name.
  if (CValueList* list = mGroupNameList.find())
    if (list->items.count() > 0)
      mGroupName = list->items[0];
  return nullptr;
}

// Attributes -----------------------------------------------------------------------------

CError* CSpectrum::attrColorIndex(CAttrValue& value)
{
  updateCurveColor(value.getInt());
  redraw();
  return nullptr;
}

CError* CSpectrum::attrIsFilled(CAttrValue& value)
{
  // Outside imported mode the attribute is ignored and the filled parameter decides.
  if (mIsImportSlot && mIsImported) {
    mIsFilled = value.getBool();
    redraw();
  }
  return nullptr;
}

CError* CSpectrum::attrIsImported(CAttrValue& value)
{
  mIsImported = value.getBool();
  if (!mIsImportSlot)
    return nullptr;
  // Switching to imported takes the "is-filled" attribute; switching back takes the filled
  // parameter at the 0.5 threshold. A redraw follows only when the fill really changed.
  const bool before = mIsFilled;
  if (mIsImported)
    mIsFilled = getAttrBool("is-filled");
  else if (CUIParam* filled = mParams[kFilledParam])
    mIsFilled = filled->getValue(0)[0] >= 0.5;
  if (before != mIsFilled)
    redraw();
  return nullptr;
}

CError* CSpectrum::attrGainShift(CAttrValue& value)
{
  // The shift is stored on the curve and takes effect in the rebuild at the next prepare.
  if (mCurve)
    mCurve->gainShift = value.getDouble();
  mIsCurveDirty = true;
  redraw();
  return nullptr;
}

// Geometry and drawing -------------------------------------------------------------------

void CSpectrum::requestUpdate()
{
  mIsCurveDirty = true;
  redraw();
}

void CSpectrum::geometryStep()
{
  CSpectrumCurve& c = *mCurve;
  const CLayoutRect& total = lastTotalRect();
  const CLayoutRect& clip = lastClipRect();
  // A total width below one unit empties the frequency span and the point count, so prepare draws
  // nothing.
  if (total.width < 1.0) {
    c.freqMin = c.freqMax = 0.0;
    c.pointCount = 0;
  } else {
    // t0 and t1 are the clip's edges as fractions of the total width; e.g. total x 0, width 200
    // with clip x 50, width 100 give 0.25 and 0.75, which the frequency range maps to the visible
    // frequencies.
    const double t0 = (clip.x - total.x) / total.width;
    const double t1 = t0 + clip.width / total.width;
    if (CMinMax* range = mFreqRange.find()) {
      c.freqMin = mapMinMax(t0, range->getMin(), range->getMax(), range->getScalePower(), range->isLog());
      c.freqMax = mapMinMax(t1, range->getMin(), range->getMax(), range->getScalePower(), range->isLog());
    }
    // A width past any screen would only allocate.
    c.pointCount = int32_t(std::min(std::max(roundHalfAway(clip.width), 0.0), 1e6));
  }
  // Without a min-max object, the previous level bounds stay.
  if (CMinMax* levels = mLevelRange.find()) {
    c.levelMin = levels->getMin();
    c.levelMax = levels->getMax();
  }
  c.originX = clip.x;
  c.top = total.y;
  // The bottom is the last row inside the total rect, e.g. y 10 with height 100 gives 109.
  c.bottom = total.y - 1.0 + total.height;
}

void CSpectrum::updateCurve()
{
  geometryStep();
  // Geometry goes first, because the curve update uses the span, levels and point count set there.
  mCurve->update();
}

bool CSpectrum::prepare()
{
  if (mIsLayoutChanged) {
    mIsLayoutChanged = false;
    // After a layout change, a rebuild is requested only for a non-degenerate size.
    if (lastTotalRect().width >= 1e-5 && lastTotalRect().height >= 1e-5)
      requestUpdate();
  }
  // The curve is recomputed once per dirty period, however many packets arrived since the last
  // frame.
  if (mIsCurveDirty) {
    mIsCurveDirty = false;
    updateCurve();
  }
  const int32_t n = mCurve->getPointCount();
  // Fewer than two points make no curve, so draw submits nothing.
  if (n < 2) {
    mItemCount = 0;
    return false;
  }
  mPoints.resize(size_t(n));
  const double* xy = mCurve->getPoints();
  // The curve's points are interleaved x, y pairs.
  for (int32_t i = 0; i < n; ++i)
    mPoints[size_t(i)] = {xy[2 * i], xy[2 * i + 1]};

  // With antialiasing, the line uses a cached brush requested with 1.5 times the drawing scale;
  // without it, no brush.
  const CBrush* brush = mIsAntialiased && gBrushCache ? &gBrushCache->get(1.5 * drawingScale()) : nullptr;
  // A secondary display scales both fill and line opacity by the secondary opacity color.
  const double f = mIsSecondary && mSecondaryOpacity ? mSecondaryOpacity->getOpacity() : 1.0;
  const bool filled = mIsStatic ? mIsStaticFilled : mIsFilled;
  if (filled) {
    mFillItem = CCurveInfo();
    mFillItem.points = mPoints.data();
    mFillItem.count = n;
    mFillItem.color = mCurveColor;
    mFillItem.shade = 255;
    mFillItem.opacity = (mFillOpacity ? mFillOpacity->getOpacity() : 1.0) * f;
    mFillItem.featheredEdge = brush ? 1 : 0;
    drawCurve(mFillItem, true, true, true, 0, 1.35, 0.85, 1.0);
  }
  // Without fill the line reuses mFillItem, so draw's first item is the line when the count is 1
  // and the fill when it is 2.
  CCurveInfo& line = filled ? mLineItem : mFillItem;
  line = CCurveInfo();
  line.points = mPoints.data();
  line.count = n;
  line.color = mCurveColor;
  line.shade = 255;
  line.opacity = f;
  line.pen = brush;
  drawCurve(line, brush == nullptr, true, false, 0, 1.35, 0.85, 1.0);
  // Tells draw how many of the two items to submit.
  mItemCount = filled ? 2 : 1;
  return true;
}

void CSpectrum::draw(CSector* context)
{
  // Submits the items prepare built, fill before line.
  if (mItemCount >= 1)
    callDrawer(context, mFillItem);
  if (mItemCount >= 2)
    callDrawer(context, mLineItem);
}

// Data -----------------------------------------------------------------------------------

void CSpectrum::getDisplayCurve(CSpectrumDisplayCurve& out)
{
  if (mCurve)
    mCurve->getDisplayCurve(out);
  else
    out = CSpectrumDisplayCurve();
}

bool CSpectrum::hasData()
{
  if (!mCurve || mCurve->getChannelCount() < 1)
    return false;
  bool any = false;
  for (uint8_t flag : mCurve->channelEnabled)
    any = any || flag;
  const CAudioVizDataSpectrum* combined = mCurve->getCombined();
  // Data counts only with an enabled channel and a combined packet whose scalar2 is at least 1.
  return any && combined && combined->scalar2 >= 1;
}

const CAudioVizDataSpectrum* CSpectrum::getStaticPacket() const
{
  if (!mIsStatic || !mCurve || mCurve->getChannelCount() < 1)
    return nullptr;
  // Static displays keep their data in channel 0.
  return mCurve->channels[0];
}

CError* CSpectrum::loadFromParam(CUIParam* param, uint32_t element)
{
  // Loading always resizes to a single channel; a missing or empty value disables it.
  setChannelCount(1);
  const CByteBuffer* bytes = param ? param->getValueData(int32_t(element), 0) : nullptr;
  if (!bytes || bytes->size() == 0) {
    mCurve->channelEnabled[0] = 0;
  } else {
    CSpectrumData data;
    // A decode error returns before channel 0 is touched.
    if (CError* e = data.loadFromMemory(*bytes))
      return ZAN_ERROR_PASS(e, getFullName());
    // The decoded data takes the current group and channel names.
    data.toVizData(*mCurve->channels[0], mGroupName, mChannelNames);
    mCurve->channelEnabled[0] = 1;
    mChannelTimes[0] = now();
  }
  requestUpdate();
  return nullptr;
}

CError* CSpectrum::storeToParam(CUIParam* param, uint32_t element)
{
  const CAudioVizDataSpectrum* combined = mCurve ? mCurve->getCombined() : nullptr;
  // Nothing is written without a parameter or a combined packet, or when scalar2 is 0; the
  // parameter then keeps its value.
  if (!param || !combined || combined->scalar2 == 0)
    return nullptr;
  CSpectrumData data;
  // The combined packet is saved with the current group and channel names.
  data.fromVizData(*combined, mGroupName, mChannelNames, false);
  CByteBuffer bytes;
  if (CError* e = data.saveToBuffer(bytes))
    return ZAN_ERROR_PASS(e, getFullName());
  param->setValueData(int32_t(element), 0, bytes);
  return nullptr;
}

// Files ----------------------------------------------------------------------------------

CError* CSpectrum::readFromCSVFile(const CString& path, CUIParam* param, uint32_t element)
{
  if (CError* e = readInto(&CSpectrumFiles::readCSV, path, param, element))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSpectrum::readFromFile(const CString& path, CUIParam* param, uint32_t element)
{
  if (CError* e = readInto(&CSpectrumFiles::readFile, path, param, element))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSpectrum::writeToFile(const CString& path)
{
  // A display without channels writes an empty spectrum.
  const CAudioVizDataSpectrum none;
  // Only channel 0 is written, with the current group and channel names.
  const CAudioVizDataSpectrum& packet = mCurve && mCurve->getChannelCount() > 0 ? *mCurve->channels[0] : none;
  if (CError* e = CSpectrumFiles::writeFile(path, packet, mGroupName, mChannelNames))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSpectrum::analyzeFile(CWaveFile& file, CProgressBar* progress, uint32_t mode, int32_t fftSize,
                               int32_t windowType, CUIParam* param, uint32_t element, const uint8_t* cancel,
                               double overlap)
{
  CSpectrumAnalysisSettings settings;
  settings.mode = mode;
  settings.fftSize = fftSize;
  settings.windowType = windowType;
  settings.overlap = overlap;
  CProgressBarAnalysisProgress* adapter = nullptr;
  // The adapter lives in the optional for the whole call; without a progress bar, null is passed.
  std::optional<CProgressBarAnalysisProgress> bar;
  if (progress)
    adapter = &bar.emplace(*progress);
  CByteBuffer bytes;
  bool isDone = false;
  if (CError* e = CSpectrumFiles::analyzeToDataSet(file, settings, adapter, cancel, bytes, isDone))
    return ZAN_ERROR_PASS(e, getFullName());
  // The bytes are stored only when isDone is set; otherwise the parameter keeps its value.
  if (isDone)
    storeBytes(param, element, bytes);
  return nullptr;
}

} // namespace zan
