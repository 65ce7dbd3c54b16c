// The state switch's states, targets and their application; its conditions
// are in StateSwitchConditions.cpp.

#include "Sources/UI/Logic/StateSwitch.h"

#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"

namespace zan {

namespace {

const char* const kReservedNames[] = {"full-name", "if", "state-attrs", "state-tag", "state-target"};

bool isReserved(const CString& name)
{
  for (const char* reserved : kReservedNames)
    if (name == reserved)
      return true;
  return false;
}

} // namespace

CObject* CStateSwitch::createObject()
{
  return createZeroedInPool<CStateSwitch>();
}

CError* CStateSwitch::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  CStringArray paths;
  getAttrString("target").split(paths, ' ', true, true);
  for (int32_t i = 0; i < paths.count(); ++i) {
    CTarget<CObject*>* target = mTargets.addNew();
    target->init(this, paths[i], gEmptyString, nullptr, gEmptyString);
    target->required = 1;
  }
  mBridgeName = getAttrString("bridge");
  if (mBridgeName.isEmpty() && getAttrBool("is-simple-value"))
    mBridgeName = kSimpleValue;
  if (CError* e = registerState(this))
    return ZAN_ERROR_PASS(e, getFullName());
  mInitialised = 1;
  if (CError* e = updateStates(true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CStateSwitch::registerState(CObject* object)
{
  if (object->tag != "ui:state-data") {
    // By index: building conditions adds UI parameters to the switch.
    for (int32_t i = 0; i < object->children.count(); ++i)
      if (CError* e = registerState(object->children[i]))
        return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  const CString condition = object->getAttrString("if");
  const CString tag = object->getAttrString("state-tag");
  const CString targetText = object->getAttrString("state-target");
  CStringArray names;
  object->getAttrString("state-attrs").split(names, ' ', false, true);
  if (names.isEmpty() && tag.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CStateSwitch_registerState_NoStateAttrs Both state-attrs and state-tag are "
                                        "empty in %1",
                         object->getFullName());
  CAttrList values;
  for (int32_t i = 0; i < names.count(); ++i) {
    if (isReserved(names[i]))
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CStateSwitch_registerState_ReservedStateName Reserved attribute name specified in "
                           "state-attrs in %1",
                           object->getFullName());
    values.findOrInsert(names[i])->value.setText(object->getAttrString(names[i]));
  }
  CSwitchState* state = &mDefaultState;
  if (!condition.isEmpty()) {
    state = mStates.addNew();
    if (CError* e = buildExpression(condition, state->expression))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (!tag.isEmpty())
    state->tag = tag;
  CAttrList& attrs = state->targetAttrs.findOrAdd(targetText)->value;
  for (auto& node : values)
    attrs.findOrInsert(node.key)->value.copyFrom(node.value);
  return nullptr;
}

CError* CStateSwitch::updateStates(bool force)
{
  if (!mInitialised && !force)
    return nullptr;
  CArray<int32_t> holding;
  for (int32_t i = 0; i < mStates.count(); ++i)
    if (evaluateExpression(mStates[i].expression))
      holding.add(i);
  if (holding.isEmpty()) {
    if (CError* e = applyState(mDefaultState))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  for (int32_t i : holding)
    if (CError* e = applyState(mStates[i]))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CStateSwitch::applyState(CSwitchState& state)
{
  if (!state.tag.isEmpty())
    if (CError* e = setStateTag(state.tag))
      return ZAN_ERROR_PASS(e, getFullName());
  for (auto& entry : state.targetAttrs) {
    CStringArray paths;
    entry.key.split(paths, ' ', true, true);
    for (int32_t i = 0; i < paths.count(); ++i) {
      CObject* target = nullptr;
      if (CError* e = findObjectChecked(target, paths[i]))
        return ZAN_ERROR_PASS(e, getFullName());
      if (CError* e = target->applyScheme(entry.value, true))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  return nullptr;
}

CError* CStateSwitch::setStateTag(const CString& tag)
{
  if (tag == mCurrentTag)
    return nullptr;
  // Re-creating an object that holds the switch would destroy the switch
  // while it runs.
  for (CTarget<CObject*>* target : mTargets) {
    CObject* object = target->find();
    if (object && isSelfOrDescendantOf(object->getFullName()))
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CStateSwitch_setStateTag_TargetHoldsSwitch Target '%1' holds the state switch; "
                           "it is not re-created.",
                           object->getFullName());
  }
  for (CTarget<CObject*>* target : mTargets) {
    CObject* object = target->find();
    if (!object || !object->parent)
      continue;
    CObject* parent = object->parent;
    const CString name = object->getName();
    destroyObject(object);
    CObject* made = nullptr;
    if (CError* e = parent->createChild(made, tag, name, false, nullptr, nullptr))
      return ZAN_ERROR_PASS(e, getFullName());
    target->init(this, made->getFullName(), gEmptyString, nullptr, gEmptyString);
    target->required = 1;
  }
  mCurrentTag = tag;
  return nullptr;
}

void CStateSwitch::performRegisterUIParam(CUIParam* param)
{
  const CString key = param->getBridge() ? param->getBridge()->getFullName() : CString(kSimpleValue);
  mUIParams.findOrAdd(key)->value = param;
}

CError* CStateSwitch::onUIParamChange(CUIParam*, int32_t, int32_t)
{
  if (CError* e = updateStates(false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CUIParam* CStateSwitch::findUIParam(const CString& key) const
{
  const auto* node = mUIParams.find(key);
  return node ? node->value : nullptr;
}

} // namespace zan
