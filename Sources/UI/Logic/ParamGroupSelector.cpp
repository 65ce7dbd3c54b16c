#include "Sources/UI/Logic/ParamGroupSelector.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/UIParam.h"

namespace zan {

namespace {

const CString kUpdateGroupCount("update-group-count");

[[nodiscard]] CError* bindGroupIndex(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CParamGroupSelector*>(object)->attrGroupIndex(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

[[nodiscard]] CError* bindUpdateGroupCount(CObject* object)
{
  if (CError* e = static_cast<CParamGroupSelector*>(object)->onUpdateGroupCount())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

int32_t toInt32(double v)
{
  const int64_t r = roundHalfAwayToInt64(v);
  if (r > INT32_MAX)
    return INT32_MAX;
  return r < INT32_MIN ? INT32_MIN : int32_t(r);
}

} // namespace

CObject* CParamGroupSelector::createObject()
{
  return createZeroedInPool<CParamGroupSelector>();
}

void CParamGroupSelector::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("group-index", &bindGroupIndex);
  record->events.bindPlain(kUpdateGroupCount, &bindUpdateGroupCount);
}

CError* CParamGroupSelector::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // A selector is no view: a missing group parameter only hands the index
  // over to "group-index".
  disableWhenAbsent = 0;
  mGroupParamId = registerUIParam(".ui-param-group", true);
  mLastGroup = -1;
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, "interface-client");
  mInterfaceClient.listen(kUpdateGroupCount, kUpdateGroupCount);
  mActiveGroupsList.init(this, gEmptyString, kUpdateGroupCount, nullptr, "active-groups-list");
  mActiveGroupsList.listen("values-changed", kUpdateGroupCount);
  return nullptr;
}

CError* CParamGroupSelector::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mActiveGroupsList.find();
  if (CError* e = runEventBridged("group-selector-ready", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

int32_t CParamGroupSelector::parseItemGroup(const CString& item)
{
  const int32_t at = item.findLast(";");
  if (at < 0)
    return 0;
  const int32_t number = item.substr(at + 1).toInt(0);
  return number == INT32_MIN ? -1 : number - 1;
}

CString CParamGroupSelector::getItemTitle(const CString& item)
{
  const int32_t at = item.findLast(";");
  return at < 0 ? item : item.substr(0, uint32_t(at));
}

int32_t CParamGroupSelector::getGroupIndex()
{
  int32_t g = mGroupIndex;
  CUIParam* param = getRegisteredParam(mGroupParamId);
  if (active && param) {
    g = toInt32(param->getValue(0, -1)[0]);
  } else if (g < 0) {
    return g;
  }
  CValueList* list = mActiveGroupsList.find();
  if (!list || list->items.isEmpty())
    return g;
  int32_t firstValid = -1;
  for (int32_t i = 0; i < list->items.count(); ++i) {
    const int32_t item = parseItemGroup(list->items[i]);
    if (item < 0)
      continue;
    if (item == g)
      return g;
    if (firstValid < 0)
      firstValid = item;
  }
  return firstValid >= 0 ? firstValid : 0;
}

CError* CParamGroupSelector::setGroupIndex(int32_t index)
{
  CUIParam* param = getRegisteredParam(mGroupParamId);
  if (active && param) {
    CParamValue value;
    value[0] = double(index);
    param->setValue(0, -1, value);
    return nullptr;
  }
  mGroupIndex = index;
  if (CError* e = updateGroup())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CParamGroupSelector::getActiveGroups(CArray<int32_t>& groups)
{
  groups.clear();
  CValueList* list = mActiveGroupsList.getChecked();
  if (!list)
    return;
  for (int32_t i = 0; i < list->items.count(); ++i) {
    const int32_t g = parseItemGroup(list->items[i]);
    if (g >= 0 && groups.indexOf(g) < 0)
      groups.add(g);
  }
}

CError* CParamGroupSelector::updateGroup()
{
  const int32_t g = getGroupIndex();
  if (g == mLastGroup)
    return nullptr;
  mLastGroup = g;
  CAttrList parameters;
  parameters.findOrInsert("index")->value.setInt(g);
  if (CError* e = runEventBridged("group-change", parameters, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CParamGroupSelector::attrGroupIndex(CAttrValue& value)
{
  if (CError* e = setGroupIndex(value.getInt()))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CParamGroupSelector::onUpdateGroupCount()
{
  if (CError* e = updateGroup())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CParamGroupSelector::onRegisteredUIParamChange(CUIParamChange&)
{
  if (CError* e = updateGroup())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
