#pragma once
// "ui:value-list": a value list whose entries come from the audio side,
// in the mode its "mode" names: group names, the current group's name,
// channel numbers, input names, output names, a scale between a minimum
// and a maximum ("audio-min-max"), the states of an enumeration, the texts
// of a parameter's elements, or routing labels. It reads the audio side
// through UI parameters it makes as its own children (by role, from the
// template named by "ui-param-tag"), the interface client at
// "ui.interface-client" and the group selector named by "group-selector";
// each change of them rebuilds it, and its consumers see "values-changed".
// While a required role is absent or an entry inactive (`ready` false) the
// list is empty.
//
// Main thread, inside the editor's object tree. The UI parameters are its
// children; the client and selector are found through references.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cstdint>

namespace zan {

class CAudioInterfaceClient;
class CParamGroupSelector;
class CUIParam;

class CValueListAudio : public CValueList, public CUIParamUpdateHandler
{
public:
  enum Mode : uint32_t
  {
    kManual = 0,
    kGroups = 1,
    kCurrentGroup = 2,
    kChannels = 3,
    kInputs = 4,
    kMinMax = 5,
    kOutputs = 6,
    kRoutingLabels = 7,
    kEnumValue = 8,
    kParamValues = 9,
  };
  // Roles of the UI parameters, recognised by their own names.
  enum Role : int32_t
  {
    kGrouping = 0,
    kGroupNames = 1,
    kInChannelNames = 2,
    kInRouting = 3,
    kMsPairs = 6,
    kSidechain = 7,
    kChannelMute = 8,
    kValue = 9,
    kGroupColor = 10,
  };
  // Routing label kinds ("routing-label-mode").
  enum LabelMode : uint32_t
  {
    kLabelsFull = 0,
    kLabelsActiveChannels = 1,
    kLabelsActiveChannelNames = 2,
    kLabelsActiveInChannelLabels = 3,
    kLabelsActiveGroups = 4,
    kLabelsActiveGroupsWithChannels = 5,
    kLabelsGroupPerChannel = 6,
  };

  CValueListAudio();
  ~CValueListAudio() override = default;

  static CObject* createObject();
  // CValueList's names, then "routing-label-show-all-groups", "value-count"
  // and "group-change".
  static void initObjectClass(CObjectClass* record);

  // Reads the mode and its settings, binds client and selector as the mode
  // needs and makes the mode's UI parameters.
  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* generateValues(CStringArray& target) override;

  void performRegisterUIParam(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  [[nodiscard]] virtual CError* attrRoutingLabelShowAllGroups(CAttrValue& value);
  [[nodiscard]] virtual CError* attrValueCount(CAttrValue& value);
  [[nodiscard]] virtual CError* onGroupChange(CAttrList& parameters);

  // Binds the selector named by "group-selector" and takes its group;
  // without a selector the current group stays as it is.
  void initGroupSelector();
  // Recomputes `ready` after an activity change; rebuilds when it flipped.
  [[nodiscard]] CError* updateUIParamActivity(CUIParam* param, bool active);
  // The routing labels of the label mode (mode "audio-routing-labels").
  [[nodiscard]] CError* collectRoutingLabels(CStringArray& target);

  uint32_t getMode() const { return mMode; }
  bool isReady() const { return mReady != 0; }
  int32_t getCurrentGroup() const { return mCurrentGroup; }
  // The UI parameter received under a role, or null.
  CUIParam* getRoleParam(int32_t role) const;

private:
  struct CRoleEntry
  {
    uint8_t active = 0;
    CUIParam* param = nullptr;
  };

  // A UI parameter child of the mode, made from "ui-param-tag".
  [[nodiscard]] CError* makeRoleParam(const char* name, const CString& bridge, const CString* groupSelector);
  // The role's parameter when its entry is active (optional roles).
  CUIParam* activeRole(int32_t role) const;
  // The role parameter's text of element e (display mode 0, current
  // group); "?" for an empty text when asked.
  CString roleText(int32_t role, int32_t element, bool questionWhenEmpty) const;
  void generateMinMax(CStringArray& target);
  void generateEnumValues(CStringArray& target);

  CMap<int32_t, CRoleEntry> mRoleParams;
  int32_t mCurrentGroup = -1;
  CString mFormat;
  int32_t mFormatId = -1;
  CTarget<CParamGroupSelector*> mGroupSelector;
  CTarget<CAudioInterfaceClient*> mInterfaceClient;
  uint8_t mReady = 1;
  uint8_t mHideReserve = 0;
  uint8_t mShowAllGroups = 0;
  uint32_t mMode = kManual;
  CArray<int32_t> mRequiredRoles;
  uint32_t mRoutingLabelMode = kLabelsFull;
  int32_t mValueCount = 0;
  double mMinValue = 0.0;
  double mMaxValue = 0.0;
};

} // namespace zan
