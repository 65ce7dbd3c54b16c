// The state switch's conditions: parsing "if", the UI parameter of every
// bridge a condition names, and evaluation.

#include "Sources/UI/Logic/StateSwitch.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"

namespace zan {

// Splits the text at "|" into groups and each group at "&" into conditions. A group and each
// condition are appended to expression before they are parsed, so on an error the expression keeps
// what was parsed up to that point. Example: "a=1 2|b=0&c[2]=!4" gives two groups, the first with
// one condition and the second with two.
CError* CStateSwitch::buildExpression(const CString& text, CStateExpression& expression)
{
  CStringArray groups;
  text.split(groups, '|', true, true);
  if (groups.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CStateSwitch_buildExpression_CondGroupsEmpty Condition group list cannot "
                                        "be empty: '%1'",
                         text);
  for (int32_t g = 0; g < groups.count(); ++g) {
    CStateConditionGroup* group = expression.addNew();
    CStringArray conditions;
    groups[g].split(conditions, '&', true, true);
    if (conditions.isEmpty())
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CStateSwitch_buildExpression_CondsEmpty Condition list cannot be empty: '%1'",
                           groups[g]);
    for (int32_t c = 0; c < conditions.count(); ++c)
      if (CError* e = parseCondition(conditions[c], *group->conditions.addNew()))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Splits at "=": two pieces give the name and the values, one piece takes the default bridge with
// the whole text as values, and any other count fails. Example: "c[2]!=4" gives the name "c[2]!"
// and the values "4", which become bridge c, element 2, negated, values {4}.
CError* CStateSwitch::parseCondition(const CString& text, CStateCondition& condition)
{
  CStringArray pieces;
  text.split(pieces, '=', true, true);
  CString name;
  CString values;
  if (pieces.count() == 2) {
    name = pieces[0].trim();
    values = pieces[1].trim();
  } else if (pieces.count() == 1) {
    if (mBridgeName.isEmpty())
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CStateSwitch_buildExpression_NoDefBridge Default bridge name is not set.");
    name = mBridgeName;
    values = pieces[0].trim();
  } else {
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CStateSwitch_buildExpression_BadSyntax Invalid 'if' attribute syntax.");
  }
  // A trailing "!" on the name ("a!=1") and a leading "!" on the values ("a=!1") set the same
  // flag, so writing both ("a!=!1") still negates only once.
  if (!name.isEmpty() && name.unitAt(name.length() - 1) == '!') {
    condition.negated = 1;
    name = name.substr(0, uint32_t(name.length() - 1)).trim();
  }
  // The closing bracket is searched only after the opening one, and without it the name keeps its
  // "[" unchanged and the element stays 0.
  const int32_t open = name.find("[");
  const int32_t close = open >= 0 ? name.find("]", open + 1) : -1;
  if (close >= 0) {
    condition.element = name.substr(open + 1, uint32_t(close - open - 1)).toInt(0);
    name = name.substr(0, uint32_t(open)).trim();
  }
  if (!values.isEmpty() && values.unitAt(0) == '!') {
    condition.negated = 1;
    values = values.substr(1).trim();
  }
  // Kept by full name, as the UI parameter of the bridge is kept: a path
  // relative to the switch then finds its parameter too.
  condition.bridge = name == kSimpleValue ? name : makeFullName(name);
  CStringArray list;
  values.split(list, ' ', true, true);
  if (list.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CStateSwitch_buildExpression_ValuesEmpty Value list cannot be empty: '%1'",
                         text);
  // Every blank-separated piece must parse as an integer, and a "!" inside the list fails.
  // Example: "a=1 !2" is refused, while "a=!1 2" is accepted.
  for (int32_t i = 0; i < list.count(); ++i) {
    if (list[i].unitAt(0) == '!')
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CStateSwitch_buildExpression_NotNotAllowed The '!' sign is only allowed before the "
                           "list of values: '%1'",
                           values);
    bool ok = false;
    const int32_t v = list[i].toInt(0, &ok);
    if (!ok)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CStateSwitch_buildExpression_InvalidValue Invalid integer value '%1'",
                           list[i]);
    condition.values.add(v);
  }
  // Runs for every condition, so a bridge named by several conditions or states reuses the UI
  // parameter made for the first one.
  if (CError* e = ensureBridgeParam(condition.bridge))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Returns at once when a UI parameter is already kept under this key. Otherwise the path must
// resolve to a CParamBridge, or the call fails, and a "ui-param-dynamic" child is created on that
// bridge's full name with the switch's own "group-selector".
CError* CStateSwitch::ensureBridgeParam(const CString& bridge)
{
  if (mUIParams.find(bridge))
    return nullptr;
  CParamBridge* found = nullptr;
  if (CError* e = findObjectChecked(found, bridge))
    return ZAN_ERROR_PASS(e, getFullName());
  // By scheme: a template's own "element" would replace a value given as a
  // creation attribute.
  CAttrList scheme;
  scheme.findOrInsert("bridge")->value.setText(found->getFullName());
  scheme.findOrInsert("element")->value.setText("{*/^ element}");
  scheme.findOrInsert("group-selector")->value.setText(getAttrString("group-selector"));
  CUIParam* made = nullptr;
  CError* e = createChild(made, "ui:ui-param", "ui-param-dynamic", false, &scheme, nullptr);
  if (made)
    made->scheme = nullptr; // the list lives only for this call
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Tries the groups in order and returns true at the first group whose conditions all hold; an
// empty expression gives false. A condition without a UI parameter is written to the console and
// skipped, so it does not make its group fail.
bool CStateSwitch::evaluateExpression(const CStateExpression& expression)
{
  for (const CStateConditionGroup* group : expression) {
    bool holds = true;
    for (const CStateCondition* condition : group->conditions) {
      CUIParam* param = findUIParam(condition->bridge);
      if (!param) {
        CString line("No UIParam for ");
        line.append(condition->bridge);
        if (!getFullName().isEmpty())
          line.append(" // ").append(getFullName());
        writeConsole(line.getNarrow().narrow(), true);
        continue;
      }
      // Reads component 0 of the condition's element in the current group and rounds it half away
      // from zero. Example: 1.5 becomes 2 and -0.5 becomes -1.
      const int64_t v = roundHalfAwayToInt64(param->getValue(condition->element, -1)[0]);
      bool matches = false;
      for (int32_t value : condition->values)
        matches = matches || v == value;
      // The condition fails when the match equals the negation. Example: values {1 2 3} and v = 2
      // give a match, so the condition holds unless negated, and negated it fails.
      if (matches == (condition->negated != 0)) {
        holds = false;
        break;
      }
    }
    if (holds)
      return true;
  }
  return false;
}

} // namespace zan
