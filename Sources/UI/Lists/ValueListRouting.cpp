// The audio value list's routing labels: how inputs feed internal channels
// and how those are grouped, from tables built anew for every rebuild.

#include "Sources/UI/Lists/ValueListAudio.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Lists/DynListColorSwatch.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Logic/UIParam.h"

namespace zan {

namespace {

// Counts from the audio side: no table grows past this.
constexpr int32_t kMaxChannels = 4096;

// Counts at or above kMaxChannels are cut to kMaxChannels, so every loop over a count from the
// audio side stays bounded; for example 5000 gives 4096 and 12 stays 12.
int32_t cappedCount(int64_t count)
{
  return count < kMaxChannels ? int32_t(count) : kMaxChannels;
}

// Component 0 of an element, rounded half away from zero.
int64_t routingRoundedValue(CUIParam* param, int32_t element, int32_t group)
{
  return roundHalfAwayToInt64(param->getValue(element, group)[0]);
}

// One text unit whose code is a fixed offset plus the channel index, so consecutive channels get
// consecutive units.
CString channelCharacter(int32_t channel)
{
  return CString().appendUnit(49 + channel);
}

// Lookup tables keyed by internal channel: names by input, inputsOf as the inputs routed into a
// channel, muted as a set, pairs as pair id to members, pairRole as member to pair id (plus 1000
// for the second member), sidechainOf as channel to source channel, and groupCount as group to
// labelled-channel count.
struct CRoutingTables
{
  CStringArray names;
  CMap<int32_t, CArray<int32_t>> inputsOf;
  CMap<int32_t, uint8_t> muted;
  CMap<int32_t, CArray<int32_t>> pairs;
  CMap<int32_t, int32_t> pairRole;
  CMap<int32_t, int32_t> sidechainOf;
  CMap<int32_t, int32_t> groupCount;

  // A channel whose entry holds an empty list counts the same as one with no entry.
  bool hasInputs(int32_t channel) const
  {
    const auto* node = inputsOf.find(channel);
    return node && !node->value.isEmpty();
  }
  // The names of a channel's inputs joined by "+", "?" for an input
  // without a name.
  CString inputsText(int32_t channel) const
  {
    CString text;
    const auto* node = inputsOf.find(channel);
    if (!node)
      return text;
    // For example, inputs {0, 5} with three names give names[0] followed by "+?".
    for (int32_t i = 0; i < node->value.count(); ++i) {
      if (i > 0)
        text.append("+");
      const int32_t input = node->value[i];
      text.append(input < names.count() ? names[input] : CString("?"));
    }
    return text;
  }
};

} // namespace

// Rebuilds every table from the role parameters on each call, then appends to target according to
// mRoutingLabelMode.
CError* CValueListAudio::collectRoutingLabels(CStringArray& target)
{
  CAudioInterfaceClient* client = mInterfaceClient.find();
  CUIParam* inNames = getRoleParam(kInChannelNames);
  CUIParam* groupNames = getRoleParam(kGroupNames);
  CUIParam* grouping = getRoleParam(kGrouping);
  CUIParam* inRouting = getRoleParam(kInRouting);
  // Without the client or any of the four required roles, nothing is added and no error is
  // returned, so the list stays empty.
  if (!client || !inNames || !groupNames || !grouping || !inRouting)
    return nullptr;
  const int32_t group = mCurrentGroup;
  const uint32_t mode = mRoutingLabelMode;
  CRoutingTables t;

  // Component 0 at or above 0.5 marks a channel muted; muted channels get no label in any mode,
  // and -1 in group-per-channel mode.
  if (CUIParam* mute = activeRole(kChannelMute)) {
    const int32_t n = cappedCount(mute->getElementCount(group));
    for (int32_t i = 0; i < n; ++i)
      if (mute->getValue(i, group)[0] >= 0.5)
        t.muted.findOrAdd(i);
  }
  // Names follow the client's input count, not the name parameter's element count.
  const int32_t inputs = cappedCount(client->getInputChannelCount());
  for (int32_t j = 0; j < inputs; ++j)
    t.names.add(roleText(kInChannelNames, j, true));

  // Input j holds a 1-based internal channel, and 0 or out of range means unrouted. For example,
  // value 3 on input 1 adds input 1 to channel 2's list. Only inputs that have a name slot are
  // read.
  const int32_t routed = cappedCount(inRouting->getElementCount(group));
  for (int32_t j = 0; j < routed && j < t.names.count(); ++j) {
    const int64_t r = routingRoundedValue(inRouting, j, group);
    if (r > 0 && r <= kMaxChannels)
      t.inputsOf.findOrAdd(int32_t(r - 1))->value.add(j);
  }

  // Element u holds a 1-based pair id, and only channels with inputs join. Only pairs of exactly
  // two get roles. For example, channels 0 and 1 both set to 1 give pairs[0]={0,1}, pairRole[0]=0
  // and pairRole[1]=1000.
  if (CUIParam* ms = activeRole(kMsPairs)) {
    const int32_t n = cappedCount(ms->getElementCount(group));
    for (int32_t u = 0; u < n; ++u) {
      const int64_t r = routingRoundedValue(ms, u, group);
      if (r > 0 && r <= kMaxChannels && t.inputsOf.find(u))
        t.pairs.findOrAdd(int32_t(r - 1))->value.add(u);
    }
    for (const auto& pair : t.pairs)
      if (pair.value.count() == 2) {
        t.pairRole.findOrAdd(pair.value[0])->value = pair.key;
        t.pairRole.findOrAdd(pair.value[1])->value = pair.key + 1000;
      }
  }

  // Unlike routing, the value here is a 0-based source channel; a negative value or a channel
  // pointing at itself gives no sidechain.
  if (CUIParam* side = activeRole(kSidechain)) {
    const int32_t n = cappedCount(side->getElementCount(group));
    for (int32_t c = 0; c < n; ++c) {
      const int64_t r = routingRoundedValue(side, c, group);
      if (r >= 0 && r != c && r < kMaxChannels && t.inputsOf.find(c))
        t.sidechainOf.findOrAdd(c)->value = int32_t(r);
    }
  }

  const int32_t channels = cappedCount(grouping->getElementCount(group));
  // One entry per grouping element: the group number as text, or -1 for a muted channel, a channel
  // without inputs, or a channel in another group when not showing all groups. For example, a fed
  // channel in current group 2 gives "2".
  if (mode == kLabelsGroupPerChannel) {
    for (int32_t c = 0; c < channels; ++c) {
      int64_t shown = -1;
      if (!t.muted.find(c)) {
        const int64_t g = routingRoundedValue(grouping, c, group);
        if ((g == group || mShowAllGroups) && t.hasInputs(c))
          shown = g;
      }
      target.add(CString::fromInt64(shown));
    }
    return nullptr;
  }

  // In the group modes every unmuted channel's group gets a groupCount entry, even a channel
  // without inputs, and the group entries are only written after this loop.
  const bool byGroup = mode == kLabelsActiveGroups || mode == kLabelsActiveGroupsWithChannels;
  for (int32_t c = 0; c < channels; ++c) {
    if (t.muted.find(c))
      continue;
    const int64_t g64 = routingRoundedValue(grouping, c, group);
    // Clamped to int32 so an extreme value cannot wrap when it is used as a key or compared with
    // the group.
    const int32_t g = g64 < INT32_MIN ? INT32_MIN : (g64 > INT32_MAX ? INT32_MAX : int32_t(g64));
    if (byGroup)
      t.groupCount.findOrAdd(g);
    else if (g != group && !mShowAllGroups)
      continue;
    CString label;
    bool several = false;
    // A paired channel gets "m(" as the first member or "s(" as the second, followed by both
    // members' input texts; the name modes below replace this.
    if (const auto* role = t.pairRole.find(c)) {
      const int32_t p = role->value < 1000 ? role->value : role->value - 1000;
      const CArray<int32_t>& pair = t.pairs.find(p)->value;
      label = role->value < 1000 ? "m(" : "s(";
      label.append(t.inputsText(pair[0])).append(" & ").append(t.inputsText(pair[1])).append(")");
    } else if (t.hasInputs(c)) {
      label = t.inputsText(c);
      several = t.inputsOf.find(c)->value.count() > 1;
    }
    // Adds the first named input of the channel itself, with ";" and the channel unit in
    // in-channel-labels mode, and then clears label, so these modes add at most one entry per
    // channel.
    if (mode == kLabelsActiveChannelNames || mode == kLabelsActiveInChannelLabels) {
      if (const auto* node = t.inputsOf.find(c)) {
        label = CString();
        for (int32_t input : node->value) {
          if (input >= t.names.count())
            continue;
          CString entry = t.names[input];
          if (mode == kLabelsActiveInChannelLabels)
            entry.append(";").append(channelCharacter(c));
          target.add(entry);
          break;
        }
      }
    }
    if (label.isEmpty())
      continue;
    // With-channels counts labelled channels per group, active-channels adds only the channel
    // unit, and full builds the complete label.
    if (mode == kLabelsActiveGroupsWithChannels) {
      ++t.groupCount.findOrAdd(g)->value;
    } else if (mode == kLabelsActiveChannels) {
      target.add(channelCharacter(c));
    } else if (mode == kLabelsFull) {
      // For example, a channel fed by A and B becomes "(A+B)"; a sidechain source with inputs then
      // appends "/" and its inputs, and the channel unit follows inside [SUP] tags.
      if (several) {
        CString bracketed("(");
        label = bracketed.append(label).append(")");
      }
      if (const auto* source = t.sidechainOf.find(c))
        if (t.hasInputs(source->value))
          label.append("/").append(t.inputsText(source->value));
      label.append("[SUP]").append(channelCharacter(c)).append("[/SUP]");
      target.add(label);
    }
  }
  if (!byGroup)
    return nullptr;

  // When the selector is bound here it may change mCurrentGroup, which decides below which group
  // entry is disabled.
  if (getAttrBool("routing-label-disable-current") && !mGroupSelector.find())
    initGroupSelector();
  CStringArray colorNames;
  CUIParam* colors = activeRole(kGroupColor);
  if (colors) {
    CDynListColorSwatch* swatch = nullptr;
    if (CError* e = findObjectByAttr(swatch, "group-color-swatch", true))
      return ZAN_ERROR_PASS(e, getFullName());
    // Dropping cached entry 0 makes the swatch regenerate its colour names; a missing swatch fails
    // the whole rebuild.
    swatch->itemCache.removeKey(0);
    swatch->getListItems(0, colorNames);
  }
  // With-channels skips groups that have no labelled channel; active-groups lists every group that
  // has an unmuted channel.
  for (const auto& node : t.groupCount) {
    if (mode == kLabelsActiveGroupsWithChannels && node.value == 0)
      continue;
    const int32_t g = node.key;
    CString label = roleText(kGroupNames, g, true);
    if (colors && !colorNames.isEmpty()) {
      // The colour index comes from element 0 of the colour parameter in group g.
      const int64_t ci = routingRoundedValue(colors, 0, g);
      // An index outside the names adds no colour name.
      if (ci >= 0 && ci < colorNames.count()) {
        CString named = colorNames[int32_t(ci)];
        label = named.append(" ").append(label);
      }
    }
    // For example, group 0 named "Drums" gives "Drums;1"; the current group's entry is marked
    // disabled.
    label.append(";").append(CString::fromInt64(int64_t(g) + 1));
    if (g == mCurrentGroup)
      label = setListItemEnabled(label, false);
    target.add(label);
  }
  return nullptr;
}

} // namespace zan
