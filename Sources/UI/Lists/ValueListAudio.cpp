// The audio value list's set-up, roles and generated entries; its routing
// labels are in ValueListRouting.cpp.

#include "Sources/UI/Lists/ValueListAudio.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/FloatFormat.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Logic/UIParam.h"

namespace zan {

namespace {

const CString kUpdateValues("update-values");
const CString kGroupChange("group-change");
// Counts and ranges come from the audio side: a list never grows past this.
constexpr int64_t kMaxEntries = 4096;

// Pairs an attribute text with a mode constant; findKey searches the tables in row order.
struct CNamedKey
{
  const char* name;
  uint32_t key;
};

// The texts accepted by the "mode" attribute; any other text makes init fail.
const CNamedKey kModes[] = {
    {"manual", CValueListAudio::kManual},           {"audio-groups", CValueListAudio::kGroups},
    {"audio-curgroup", CValueListAudio::kCurrentGroup}, {"audio-channels", CValueListAudio::kChannels},
    {"audio-ins", CValueListAudio::kInputs},        {"audio-min-max", CValueListAudio::kMinMax},
    {"audio-outs", CValueListAudio::kOutputs},      {"audio-routing-labels", CValueListAudio::kRoutingLabels},
    {"audio-enum-value", CValueListAudio::kEnumValue}, {"audio-param-values", CValueListAudio::kParamValues},
};

// The texts accepted by "routing-label-mode" when the mode is audio-routing-labels; any other text
// makes init fail.
const CNamedKey kLabelModes[] = {
    {"full", CValueListAudio::kLabelsFull},
    {"active-channels", CValueListAudio::kLabelsActiveChannels},
    {"active-channel-names", CValueListAudio::kLabelsActiveChannelNames},
    {"active-in-channel-labels", CValueListAudio::kLabelsActiveInChannelLabels},
    {"active-groups", CValueListAudio::kLabelsActiveGroups},
    {"active-groups-with-channels", CValueListAudio::kLabelsActiveGroupsWithChannels},
    {"active-group-per-channel", CValueListAudio::kLabelsGroupPerChannel},
};

struct CRoleName
{
  const char* name;
  int32_t role;
};

// A parameter that registers under one of these names fills that role; makeRoleParam creates
// children with exactly these names.
const CRoleName kRoleNames[] = {
    {"ui-param-grouping", CValueListAudio::kGrouping},
    {"ui-param-group-names", CValueListAudio::kGroupNames},
    {"ui-param-in-channel-names", CValueListAudio::kInChannelNames},
    {"ui-param-in-routing", CValueListAudio::kInRouting},
    {"ui-param-ms-pairs", CValueListAudio::kMsPairs},
    {"ui-param-sidechain", CValueListAudio::kSidechain},
    {"ui-param-channel-mute", CValueListAudio::kChannelMute},
    {"ui-param-value", CValueListAudio::kValue},
    {"ui-param-group-color", CValueListAudio::kGroupColor},
};

// Leaves key untouched when no row matches.
template <size_t N>
bool findKey(const CNamedKey (&table)[N], const CString& text, uint32_t& key)
{
  for (const CNamedKey& row : table)
    if (text == row.name) {
      key = row.key;
      return true;
    }
  return false;
}

// Bounds a count from the audio side to kMaxEntries; a negative count passes through, and the
// loops over it then run zero times.
int64_t capped(int64_t count)
{
  return count < kMaxEntries ? count : kMaxEntries;
}

// One stub is instantiated per attribute method, so the attribute table can hold a plain function.
template <CError* (CValueListAudio::*M)(CAttrValue&)>
CError* valueListAttrStub(CObject* object, CAttrValue& value)
{
  if (CError* e = (static_cast<CValueListAudio*>(object)->*M)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Handler for "group-change", whose parameters carry the new group index.
[[nodiscard]] CError* valueListBindGroupChange(CObject* object, CAttrList& parameters)
{
  if (CError* e = static_cast<CValueListAudio*>(object)->onGroupChange(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CValueListAudio::CValueListAudio() = default;

CObject* CValueListAudio::createObject()
{
  return createInPool<CValueListAudio>();
}

void CValueListAudio::initObjectClass(CObjectClass* record)
{
  // The base bindings come first, so "max-capacity" and "update-values" stay handled alongside the
  // audio attributes.
  CValueList::initObjectClass(record);
  record->attrHandlers.bind("routing-label-show-all-groups",
                            &valueListAttrStub<&CValueListAudio::attrRoutingLabelShowAllGroups>);
  record->attrHandlers.bind("value-count", &valueListAttrStub<&CValueListAudio::attrValueCount>);
  record->events.bindWithParams(kGroupChange, &valueListBindGroupChange);
}

// Set-up ----------------------------------------------------------------------------

CError* CValueListAudio::init()
{
  if (CError* e = CValueList::init())
    return ZAN_ERROR_PASS(e, getFullName());
  const CString& modeText = getAttrString("mode");
  // An unknown text leaves mMode at its default, but init returns the error before mMode is used.
  if (!findKey(kModes, modeText, mMode))
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CValueListAudio_init_InvalidMode Invalid value list mode specified: %1",
                         modeText);
  // Definition nodes are not made from the template, whose default is true.
  mHideReserve = attributes.find("is-hide-reserve") ? getAttrBool("is-hide-reserve") : 1;

  // The interface-client event that signals a change in the counts this mode lists; modes without
  // one never listen to the client.
  const char* countEvent = nullptr;
  switch (mMode) {
    case kGroups:
      // Required roles hold mReady at 0 until a parameter has registered for each one; see
      // updateUIParamActivity.
      mRequiredRoles.add(kGroupNames);
      countEvent = "update-group-count";
      break;
    case kChannels:
      countEvent = "update-internal-channel-count";
      break;
    case kInputs:
    case kOutputs:
      countEvent = "update-io-channel-counts";
      break;
    case kRoutingLabels: {
      for (int32_t role : {kInRouting, kGroupNames, kInChannelNames, kGrouping})
        mRequiredRoles.add(role);
      const CString& labelText = getAttrString("routing-label-mode");
      if (!findKey(kLabelModes, labelText, mRoutingLabelMode))
        return ZAN_ERROR_NEW(getFullName(),
                             "@zanstr_CValueListAudio_init_InvalidRoutingLabelMode Invalid routing label mode specified: %1",
                             labelText);
      // The two group-based label modes need no group selector; every other label mode follows the
      // current group.
      if (mRoutingLabelMode != kLabelsActiveGroups && mRoutingLabelMode != kLabelsActiveGroupsWithChannels)
        initGroupSelector();
      countEvent = "update-io-channel-counts";
      break;
    }
    case kCurrentGroup:
      mRequiredRoles.add(kGroupNames);
      initGroupSelector();
      break;
    case kMinMax:
      mFormat = getAttrString("format");
      mMaxValue = getAttrDouble("max-value");
      mMinValue = getAttrDouble("min-value");
      {
        const CString& id = getAttrString("format-id");
        // knob-circle maps to 1, automation-string and normal map to 2, and anything else maps to
        // -1, which makes generateMinMax ask the value parameter for element texts instead of the
        // bridge.
        mFormatId = id == "knob-circle" ? 1 : (id == "automation-string" || id == "normal" ? 2 : -1);
      }
      break;
    case kEnumValue:
    case kParamValues:
      mRequiredRoles.add(kValue);
      break;
    default:
      break;
  }
  if (countEvent) {
    // The client is required and must exist at init; its count event then raises this list's own
    // "update-values", which rebuilds.
    mInterfaceClient.init(this, "ui.interface-client", gEmptyString, nullptr, gEmptyString);
    mInterfaceClient.required = 1;
    if (!mInterfaceClient.find())
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CValueListAudio_updateValues_NoInterfaceClient Unable to locate interface client.");
    mInterfaceClient.listen(countEvent, kUpdateValues);
  }

  // Second pass: creates the parameter children that fill the roles; the first error stops the
  // remaining creations.
  CError* e = nullptr;
  const CString& bridge = getAttrString("bridge");
  switch (mMode) {
    case kGroups:
    case kCurrentGroup:
      e = makeRoleParam("ui-param-group-names", "ui.group-names-bridge", nullptr);
      break;
    case kInputs:
      e = makeRoleParam("ui-param-in-channel-names", "ui.in-channel-names-bridge", nullptr);
      break;
    case kMinMax:
    case kEnumValue:
    case kParamValues:
      if (!bridge.isEmpty())
        e = makeRoleParam("ui-param-value", bridge, &getAttrString("group-selector"));
      break;
    case kRoutingLabels: {
      const char* const always[][2] = {{"ui-param-in-channel-names", "ui.in-channel-names-bridge"},
                                        {"ui-param-group-names", "ui.group-names-bridge"},
                                        {"ui-param-grouping", "ui.grouping-bridge"},
                                        {"ui-param-in-routing", "ui.in-routing-bridge"}};
      const char* const optional[][2] = {{"ui-param-ms-pairs", "ui.ms-pairs-bridge"},
                                          {"ui-param-sidechain", "ui.sidechain-bridge"},
                                          {"ui-param-channel-mute", "ui.sidechain-mute-bridge"}};
      for (const auto& p : always)
        if (!e)
          e = makeRoleParam(p[0], p[1], nullptr);
      // Optional bridges are created only when an object with that path exists, so the ms-pairs,
      // sidechain and mute roles may stay empty; they are not in mRequiredRoles.
      for (const auto& p : optional)
        if (!e && findObject(p[1]))
          e = makeRoleParam(p[0], p[1], nullptr);
      break;
    }
    default:
      break;
  }
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CValueListAudio::makeRoleParam(const char* name, const CString& bridge, const CString* groupSelector)
{
  CAttrList attrs;
  attrs.findOrInsert("bridge")->value.setText(bridge);
  if (groupSelector)
    attrs.findOrInsert("group-selector")->value.setText(*groupSelector);
  CString tag = getAttrString("ui-param-tag");
  // What the template gives every list of the definition data.
  if (tag.isEmpty())
    tag = "ui:ui-param";
  CUIParam* made = nullptr;
  // The child is named after the role, so performRegisterUIParam can match it to kRoleNames when
  // it registers.
  if (CError* e = createChild(made, tag, name, false, nullptr, &attrs))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CValueListAudio::initGroupSelector()
{
  // Bound through the "group-selector" attribute and listening for "group-change"; the starting
  // group is read at once so the first build uses it, and it stays at its default when no selector
  // is found.
  mGroupSelector.init(this, gEmptyString, gEmptyString, nullptr, "group-selector");
  mGroupSelector.required = 1;
  mGroupSelector.listen(kGroupChange, kGroupChange);
  if (CParamGroupSelector* selector = mGroupSelector.find())
    mCurrentGroup = selector->getGroupIndex();
}

// Roles -----------------------------------------------------------------------------

CUIParam* CValueListAudio::getRoleParam(int32_t role) const
{
  // Returns the parameter whatever its activity; activeRole adds the activity check.
  const auto* node = mRoleParams.find(role);
  return node ? node->value.param : nullptr;
}

CUIParam* CValueListAudio::activeRole(int32_t role) const
{
  const auto* node = mRoleParams.find(role);
  return node && node->value.active ? node->value.param : nullptr;
}

// Names not in kRoleNames are ignored; a second registration under the same name replaces both the
// parameter and the activity of that role.
void CValueListAudio::performRegisterUIParam(CUIParam* param)
{
  const CString name = param->getName();
  for (const CRoleName& row : kRoleNames) {
    if (name != row.name)
      continue;
    CRoleEntry& entry = mRoleParams.findOrAdd(row.role)->value;
    entry.param = param;
    entry.active = param->isActive() ? 1 : 0;
    return;
  }
}

CError* CValueListAudio::updateUIParamActivity(CUIParam* param, bool active)
{
  // Until every required role has a parameter, the list is not ready and the activity change
  // itself is not recorded.
  for (int32_t role : mRequiredRoles)
    if (!mRoleParams.find(role)) {
      mReady = 0;
      return nullptr;
    }
  // Checks every registered role, optional ones included, so an inactive sidechain parameter also
  // keeps the list unready.
  auto allActive = [this] {
    for (const auto& node : mRoleParams)
      if (!node.value.active)
        return false;
    return true;
  };
  const bool wasReady = allActive();
  for (auto& node : mRoleParams)
    if (node.value.param == param)
      node.value.active = active ? 1 : 0;
  const bool ready = allActive();
  mReady = ready ? 1 : 0;
  // Rebuilds only when readiness flips: activating one of several inactive parameters leaves the
  // list as it was.
  if (ready == wasReady)
    return nullptr;
  if (CError* e = updateValues())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CValueListAudio::onUIParamActivate(CUIParam* param)
{
  // The callback returns nothing, so rebuild errors are printed and discarded here.
  CError::printAndDestroy(updateUIParamActivity(param, true));
}

void CValueListAudio::onUIParamDeactivate(CUIParam* param)
{
  CError::printAndDestroy(updateUIParamActivity(param, false));
}

// A value change in any role parameter rebuilds the whole list.
CError* CValueListAudio::onUIParamChange(CUIParam*, int32_t, int32_t)
{
  if (CError* e = updateValues())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CValueListAudio::attrRoutingLabelShowAllGroups(CAttrValue& value)
{
  const uint8_t show = value.getBool() ? 1 : 0;
  if (show == mShowAllGroups)
    return nullptr;
  mShowAllGroups = show;
  if (CError* e = updateValues())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CValueListAudio::attrValueCount(CAttrValue& value)
{
  const int32_t count = value.getInt();
  if (count == mValueCount)
    return nullptr;
  mValueCount = count;
  if (CError* e = updateValues())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CValueListAudio::onGroupChange(CAttrList& parameters)
{
  // A missing index reads as -1, meaning no current group.
  const int32_t group = eventInt(parameters, "index", -1);
  if (group == mCurrentGroup)
    return nullptr;
  mCurrentGroup = group;
  if (CError* e = updateValues())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Entries ---------------------------------------------------------------------------

CString CValueListAudio::roleText(int32_t role, int32_t element, bool questionWhenEmpty) const
{
  // The text is empty when the role has no parameter; with questionWhenEmpty, a missing or empty
  // name shows "?".
  CString text;
  if (CUIParam* param = getRoleParam(role))
    param->getValueText(element, text, kDisplayFull, mCurrentGroup, 0);
  if (questionWhenEmpty && text.isEmpty())
    text = "?";
  return text;
}

CError* CValueListAudio::generateValues(CStringArray& target)
{
  // clear also removes the empty entry and manual items already in target, so the whole list stays
  // empty until the roles are ready.
  if (!mReady) {
    target.clear();
    return nullptr;
  }
  CAudioInterfaceClient* client = mInterfaceClient.find();
  switch (mMode) {
    case kManual:
      // Manual items are collected here only when updateValues did not already add them, so they
      // appear once; collected here, they count as generated entries that max-capacity can trim.
      if (!addManualItems)
        collectItems(this, target);
      break;
    case kGroups:
      // One entry per group, named through the group-names role; without a client there are no
      // entries.
      for (int64_t g = 0; client && g < capped(client->getGroupCount()); ++g)
        target.add(roleText(kGroupNames, int32_t(g), true));
      break;
    case kCurrentGroup:
      // With no current group the single entry is "?".
      target.add(mCurrentGroup != -1 ? roleText(kGroupNames, mCurrentGroup, true) : CString("?"));
      break;
    case kChannels:
      for (int64_t i = 0; client && i < capped(client->getInternalChannelCount()); ++i)
        target.add(CString().appendUnit(int32_t(49 + i)));
      break;
    case kInputs: {
      const int64_t n = client ? capped(client->getInputChannelCount()) : 0;
      const int64_t sidechains = client ? client->getSidechainChannelCount() : 0;
      for (int64_t i = 0; i < n; ++i) {
        CString text = roleText(kInChannelNames, int32_t(i), true);
        // The last inputs, as many as there are sidechains, are bracketed: with 6 inputs and 2
        // sidechains, inputs 4 and 5 (zero-based) read "(name)".
        if (i >= n - sidechains) {
          CString bracketed("(");
          bracketed.append(text).append(")");
          text = bracketed;
        }
        target.add(text);
      }
      break;
    }
    case kMinMax:
      generateMinMax(target);
      break;
    case kOutputs:
      // Outputs are numbered from 1: three outputs give OUT1, OUT2 and OUT3.
      for (int64_t i = 1; client && i <= capped(client->getOutputChannelCount()); ++i) {
        CString text("OUT");
        target.add(text.append(CString::fromInt64(i)));
      }
      break;
    case kRoutingLabels:
      if (CError* e = collectRoutingLabels(target))
        return ZAN_ERROR_PASS(e, getFullName());
      break;
    case kEnumValue:
      generateEnumValues(target);
      break;
    case kParamValues:
      if (CUIParam* value = getRoleParam(kValue)) {
        // The element count and the texts follow the current group, shown in compact form, unlike
        // the full texts of the other modes.
        const int64_t n = capped(value->getElementCount(mCurrentGroup));
        for (int64_t i = 0; i < n; ++i) {
          CString text;
          value->getValueText(int32_t(i), text, kDisplayCompact, mCurrentGroup, 0);
          target.add(text);
        }
      }
      break;
    default:
      break;
  }
  return nullptr;
}

void CValueListAudio::generateMinMax(CStringArray& target)
{
  const int32_t n = mValueCount;
  if (n <= 0)
    return;
  CUIParam* value = getRoleParam(kValue);
  // With a value parameter the format string is not used, so it only has to be valid when min and
  // max are interpolated.
  const bool formatOk = value || isFloatFormat(mFormat.getNarrow().narrow());
  if (!formatOk) {
    CString line("Value list format refused (one floating-point conversion expected): ");
    line.append(mFormat).append(" // ").append(getFullName());
    writeConsole(line.getNarrow().narrow(), true);
  }
  for (int32_t i = 0; i < n; ++i) {
    // t spreads n points evenly over 0 to 1: n = 5 gives 0, 0.25, 0.5, 0.75 and 1, and a single
    // value sits at 0.5; so min 0 and max 100 with n = 5 give 0, 25, 50, 75 and 100.
    const double t = n == 1 ? 0.5 : double(i) / double(n - 1);
    CString text;
    if (!value) {
      // A refused format still adds an empty text for each value, so the count stays n.
      if (formatOk)
        formatFloat(mFormat, mMinValue + (mMaxValue - mMinValue) * t, text);
    } else if (mFormatId == -1) {
      // Format id -1 asks the parameter for element i itself rather than for a normalised
      // position.
      value->getValueText(i, text, kDisplayFull, mCurrentGroup, 0);
    } else if (CParamBridge* bridge = value->getBridge()) {
      bridge->normToText(text, 0, mFormatId, t);
    }
    target.add(text);
  }
}

void CValueListAudio::generateEnumValues(CStringArray& target)
{
  CUIParam* value = getRoleParam(kValue);
  if (!value)
    return;
  // Index mode takes the range from attributes and asks the parameter for texts by index;
  // otherwise the range is the parameter's plain minimum and maximum, rounded.
  const bool indexMode = getAttrBool("is-enum-index-mode");
  int64_t lo = getAttrInt("enum-min-index");
  int64_t hi = getAttrInt("enum-max-index");
  if (!indexMode) {
    lo = roundHalfAwayToInt64(value->getMinValue(0));
    hi = roundHalfAwayToInt64(value->getMaxValue(0));
  }
  // The range of texts and raw items, which are no states.
  if (hi == 8388608 || hi <= lo)
    return;
  // Caps the range at kMaxEntries values: lo 0 with hi 9999 becomes hi 4095.
  hi = lo + capped(hi - lo + 1) - 1;
  CParamBridge* bridge = value->getBridge();
  bool numbering = false;
  for (int64_t i = lo; i <= hi;) {
    CString text;
    if (indexMode) {
      value->getValueText(int32_t(i), text, kDisplayFull, mCurrentGroup, 0);
      target.add(text);
      ++i;
      continue;
    }
    // Once numbering has started, 0 is skipped when the list also adds the empty entry.
    if (numbering && i == 0 && addEmptyValue) {
      ++i;
      continue;
    }
    if (numbering) {
      text = CString::fromInt64(i);
      // With a separator and the empty entry, each number becomes i, the separator, then i again,
      // so after the cut its title and its value are both i.
      if (!separator.isEmpty() && addEmptyValue)
        text.append(separator).append(CString::fromInt64(i));
    } else if (bridge) {
      bridge->plainToText(text, 0, kDisplayFull, double(i));
    }
    // A "Reserve" text at the low end switches to plain numbering and retries the same i without
    // adding it, so lo itself then appears as a number unless the skip for 0 above applies.
    if (i == lo && !numbering && text == "Reserve") {
      numbering = true;
      continue;
    }
    // Past the low end, with hiding on, "Reserve" ends the list, dropping it and everything after
    // it; with hiding off, it is listed like any other text.
    if (mHideReserve && text == "Reserve")
      break;
    target.add(text);
    ++i;
  }
}

} // namespace zan
