#include "Sources/UI/Logic/ParamGroupController.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"

namespace zan {

namespace {

[[nodiscard]] CError* bindCopyGroupFrom(CObject* object, CAttrList& parameters)
{
  if (CError* e = static_cast<CParamGroupController*>(object)->onCopyGroupFrom(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

[[nodiscard]] CError* bindControllerGroupChange(CObject* object, CAttrList& parameters)
{
  if (CError* e = static_cast<CParamGroupController*>(object)->onGroupChange(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

[[nodiscard]] CError* bindResetGroup(CObject* object)
{
  if (CError* e = static_cast<CParamGroupController*>(object)->onResetGroup())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CObject* CParamGroupController::createObject()
{
  return createInPool<CParamGroupController>();
}

void CParamGroupController::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindWithParams("copy-group-from", &bindCopyGroupFrom);
  record->events.bindWithParams("group-change", &bindControllerGroupChange);
  record->events.bindPlain("reset-group", &bindResetGroup);
}

void CParamGroupController::addBridge(CObject* owner, const CString& path)
{
  mBridges.addNew()->init(owner, path, gEmptyString, nullptr, gEmptyString);
}

CError* CParamGroupController::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, "interface-client");
  mInterfaceClient.required = 1;
  mGroupSelector.init(this, gEmptyString, gEmptyString, nullptr, "group-selector");
  mGroupSelector.required = 1;
  for (int32_t i = 0; i < children.count(); ++i) {
    CObject* child = children[i];
    const CString& bridge = child->getAttrString("bridge");
    if (!bridge.isEmpty()) {
      addBridge(child, bridge);
      continue;
    }
    const CString& other = child->getAttrString("object");
    if (other.isEmpty())
      continue;
    auto* controller = dynamic_cast<CParamGroupController*>(findObject(other));
    if (!controller || controller == this)
      continue;
    for (int32_t k = 0; k < controller->getBridgeCount(); ++k) {
      const CTarget<CParamBridge*>& copied = controller->getBridgeReference(k);
      addBridge(copied.owner, copied.defaultPath);
    }
  }
  return nullptr;
}

void CParamGroupController::detachListeners()
{
  while (!mBridges.isEmpty())
    mBridges.removeAt(mBridges.count() - 1);
  CObject::detachListeners();
}

bool CParamGroupController::resolve(CAudioInterfaceClient*& client, int32_t& group)
{
  client = mInterfaceClient.getChecked();
  CParamGroupSelector* selector = mGroupSelector.getChecked();
  if (!client || !selector)
    return false;
  group = selector->getGroupIndex();
  return true;
}

CError* CParamGroupController::onCopyGroupFrom(CAttrList& parameters)
{
  auto* node = parameters.find("text");
  CString text = node ? node->value.getString() : CString();
  const int32_t at = text.findLast(";");
  if (at >= 0)
    text = text.substr(at + 1);
  const int32_t n = text.toInt(0);
  CAudioInterfaceClient* client = nullptr;
  int32_t destination = 0;
  if (n <= 0 || !resolve(client, destination) || n - 1 == destination)
    return nullptr;
  const int32_t source = n - 1;
  CString title("Group ");
  title.append(client->getGroupName(source)).append(" to ").append(client->getGroupName(destination)).append(" copy");
  const CString& name = getAttrString("title");
  if (!name.isEmpty())
    title.append(" (").append(name).append(")");
  const uint32_t id = client->createUndoData(title, 0, CParamInterfaceClient::kNone);
  for (CTarget<CParamBridge*>* reference : mBridges)
    if (CParamBridge* bridge = reference->find())
      bridge->copyGroup(source, destination, int32_t(id));
  if (id != CParamInterfaceClient::kNone)
    client->submitUndoData(id, CString());
  return nullptr;
}

CError* CParamGroupController::onGroupChange(CAttrList&)
{
  return nullptr;
}

CError* CParamGroupController::onResetGroup()
{
  CAudioInterfaceClient* client = nullptr;
  int32_t group = 0;
  if (!resolve(client, group))
    return nullptr;
  const CString& name = getAttrString("title");
  CString title;
  if (name.isEmpty()) {
    title = "Group ";
    title.append(client->getGroupName(group)).append(" reset");
  } else {
    title = name;
    title.append(" (").append(client->getGroupName(group)).append(") reset");
  }
  const uint32_t id = client->createUndoData(title, 0, CParamInterfaceClient::kNone);
  for (CTarget<CParamBridge*>* reference : mBridges)
    if (CParamBridge* bridge = reference->find())
      bridge->resetParam(group, -1, int32_t(id), false, false);
  if (id != CParamInterfaceClient::kNone)
    client->submitUndoData(id, CString());
  return nullptr;
}

} // namespace zan
