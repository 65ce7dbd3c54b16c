#pragma once
// "ui:state-switch": sets attributes of other objects by the values of
// plug-in parameters. Its states are "ui:state-data" objects below it (at
// any depth): a condition "if" over parameter values, the objects
// "state-target" (blank-separated paths), the attributes named by
// "state-attrs" with the values written on the state, and optionally a
// "state-tag" with which the switch re-creates its own "target" objects. A
// state without "if" belongs to the default state. After every change of a
// parameter a condition reads, every conditional state that holds is
// applied in registration order, or the default state when none holds.
//
// Conditions ("ui.drymute-bridge != 0", "a=1 2 3|b=0&c[2]=!4"): groups
// split at "|" (any holds), conditions at "&" (all hold), a condition is
// [bridge[ "[" element "]" ][ "!" ] "="][ "!" ]values, values integers
// split at blanks; a condition without bridge reads the default bridge
// ("bridge", or "*simple-value*" with "is-simple-value"). The switch makes
// one UI parameter child "ui-param-dynamic" per bridge named, its element
// bound to the switch's "element"; bridges are kept by full name, so a
// path relative to the switch finds its parameter as well.
//
// Main thread, inside the editor's object tree. States, conditions and
// target references are owned; the UI parameters are children.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cstdint>

namespace zan {

class CUIParam;

// One condition: the bridge's value (element, rounded) is one of values,
// or none of them when negated.
struct CStateCondition
{
  CString bridge;
  int32_t element = 0;
  uint8_t negated = 0;
  CArray<int32_t> values;
};

// Conditions that must all hold.
struct CStateConditionGroup
{
  COwnedArray<CStateCondition> conditions;
};

// Groups of which one must hold; none: the expression does not hold.
using CStateExpression = COwnedArray<CStateConditionGroup>;

struct CSwitchState
{
  CStateExpression expression;
  // Target text (blank-separated paths) to the attributes set on them.
  CMap<CString, CAttrList> targetAttrs;
  CString tag;
};

class CStateSwitch : public CObject, public CUIParamUpdateHandler
{
public:
  // The key of a UI parameter without bridge (a simple attribute).
  static constexpr const char* kSimpleValue = "*simple-value*";

  CStateSwitch() = default;
  ~CStateSwitch() override = default;

  static CObject* createObject();

  // Targets, default bridge, the states (their conditions make the UI
  // parameters), then one forced evaluation.
  [[nodiscard]] CError* initChilds() override;

  // A "ui:state-data" object, or every such object below object.
  [[nodiscard]] CError* registerState(CObject* object);
  // Evaluates and applies; nothing before init ends unless forced.
  [[nodiscard]] CError* updateStates(bool force);
  [[nodiscard]] CError* applyState(CSwitchState& state);
  // Re-creates every target from the template or type tag. A target that
  // is the switch or holds it is refused: nothing is destroyed.
  [[nodiscard]] CError* setStateTag(const CString& tag);

  // Conditions (StateSwitchConditions.cpp).
  [[nodiscard]] CError* buildExpression(const CString& text, CStateExpression& expression);
  [[nodiscard]] CError* ensureBridgeParam(const CString& bridge);
  bool evaluateExpression(const CStateExpression& expression);

  void performRegisterUIParam(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  const CString& getBridgeName() const { return mBridgeName; }
  const CString& getCurrentTag() const { return mCurrentTag; }
  int32_t getStateCount() const { return mStates.count(); }
  // The UI parameter kept under a bridge's full name (or kSimpleValue).
  CUIParam* findUIParam(const CString& key) const;

private:
  [[nodiscard]] CError* parseCondition(const CString& text, CStateCondition& condition);

  CString mBridgeName;
  CSwitchState mDefaultState;
  CString mCurrentTag;
  COwnedArray<CSwitchState> mStates;
  COwnedArray<CTarget<CObject*>> mTargets;
  CMap<CString, CUIParam*> mUIParams;
  uint8_t mInitialised = 0;
};

} // namespace zan
