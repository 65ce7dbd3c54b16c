// The view's command table and the run of an event's commands.

#include "Sources/UI/Views/ViewBaseState.h"

#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Views/ViewCommand.h"
#include "Sources/UI/Views/ViewConsoleLine.h"

namespace zan {

// Registers a command under an event. The event's list is created on first use. A command already
// in that list is not added again, so registering it twice still gives one entry and one run per
// event.
void CViewBaseState::addViewCommand(const CString& event, CViewCommand* command)
{
  // findOrAdd gives a new event an empty list, so the add below always has a list to go into.
  CViewCommandList& list = createStateData()->commands.findOrAdd(event)->value;
  if (list.indexOf(command) < 0)
    list.add(command);
}

// Removes the first occurrence of the command. When the event's list becomes empty, the event's
// entry is dropped, so runCommand finds no entry rather than an empty list. Nothing happens when
// there is no state data or no entry for the event.
void CViewBaseState::removeViewCommand(const CString& event, CViewCommand* command)
{
  if (!mStateData)
    return;
  auto* entry = mStateData->commands.find(event);
  if (!entry)
    return;
  entry->value.removeFirst(command);
  if (entry->value.isEmpty())
    mStateData->commands.remove(entry);
}

// Runs the event's commands in the order they were registered and stops at the first error, which
// is passed up with this view's full name. Returns null when the event has no commands.
CError* CViewBaseState::runCommand(const CString& event, CAttrList* parameters)
{
  if (!mStateData)
    return nullptr;
  const auto* entry = mStateData->commands.find(event);
  if (!entry || entry->value.isEmpty())
    return nullptr;
  // A command's actions may detach commands of this event (destroying
  // them): walk a copy and skip those that left the table meanwhile.
  const CViewCommandList snapshot = entry->value;
  for (int32_t i = 0; i < snapshot.count(); ++i) {
    // The table is looked up again for each command because an earlier command may have removed
    // this one or the whole entry. Example: with commands A and B, if A removes B, then B is no
    // longer found in the live list and is skipped.
    const auto* now = mStateData ? mStateData->commands.find(event) : nullptr;
    if (!now || now->value.indexOf(snapshot[i]) < 0)
      continue;
    if (CError* e = runOneCommand(snapshot[i], event, parameters))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Reads the command's state-target attribute and looks it up as a path from this view. Returns
// null when the path is empty or when the object found is not a CViewBaseState.
CViewBaseState* CViewBaseState::findStateTarget(CViewCommand* command)
{
  const CString path = command->getAttrString("state-target");
  return path.isEmpty() ? nullptr : dynamic_cast<CViewBaseState*>(findObject(path));
}

// Checks the command's conditions first, then runs each action that is present, in a fixed order:
// run-event, set-state, unset-state, toggle-state, set-attr, toggle-attr, reset-shared-attr. The
// first error skips the remaining actions.
CError* CViewBaseState::runOneCommand(CViewCommand* command, const CString& event, CAttrList* parameters)
{
  // condition-state-set requires the named state to be active, and condition-state-unset requires
  // it to be inactive. Either condition, when given, also skips the command while a morph is
  // running.
  const CString setCondition = command->getAttrString("condition-state-set");
  if (!setCondition.isEmpty() && (!isStateActive(setCondition) || isMorphRunning()))
    return nullptr;
  const CString unsetCondition = command->getAttrString("condition-state-unset");
  if (!unsetCondition.isEmpty() && (isStateActive(unsetCondition) || isMorphRunning()))
    return nullptr;

  if (CError* e = runCommandEvent(command, event, parameters))
    return ZAN_ERROR_PASS(e, getFullName());

  // State switches act on the view at state-target, found again for each
  // (a switch may change the tree); none without one.
  const CString setNames = command->getAttrString("set-state");
  // When the target is not found, the switch is skipped without a message or an error.
  if (!setNames.isEmpty())
    if (CViewBaseState* view = findStateTarget(command))
      if (CError* e = view->setState(setNames, false))
        return ZAN_ERROR_PASS(e, getFullName());
  const CString unsetNames = command->getAttrString("unset-state");
  if (!unsetNames.isEmpty())
    if (CViewBaseState* view = findStateTarget(command))
      if (CError* e = view->unsetState(unsetNames, false))
        return ZAN_ERROR_PASS(e, getFullName());
  const CString toggleName = command->getAttrString("toggle-state");
  if (!toggleName.isEmpty())
    if (CViewBaseState* view = findStateTarget(command))
      if (CError* e = view->toggleState(toggleName, false))
        return ZAN_ERROR_PASS(e, getFullName());

  const CString setAttr = command->getAttrString("set-attr");
  if (!setAttr.isEmpty()) {
    // When the target path finds nothing, the attribute is set on this view.
    CObject* object = findObject(command->getAttrString("set-attr-target"));
    if (!object)
      object = this;
    if (CError* e = object->setAttribute(setAttr, command->getAttrString("set-attr-value"), true))
      return ZAN_ERROR_PASS(e, getFullName());
  }

  const CString toggleAttr = command->getAttrString("toggle-attr");
  if (!toggleAttr.isEmpty()) {
    CObject* object = findObject(command->getAttrString("toggle-attr-target"));
    if (!object)
      object = this;
    // An attribute that is absent counts as off. Example: an absent attribute is set to 1, and an
    // attribute whose value reads true is set to 0.
    auto* current = object->attributes.find(toggleAttr);
    const bool on = current && current->value.getBool();
    if (CError* e = object->setAttrInt(toggleAttr, on ? 0 : 1, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }

  // Sets a CSharedAttribute back to the text of its def-value. A path that leads to any other kind
  // of object is ignored.
  const CString sharedPath = command->getAttrString("reset-shared-attr");
  if (!sharedPath.isEmpty())
    if (auto* shared = dynamic_cast<CSharedAttribute*>(findObject(sharedPath))) {
      const CString defaultValue = shared->getAttrString("def-value");
      if (CError* e = shared->setValue(defaultValue))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  return nullptr;
}

// Sends run-event to each path listed in run-event-target. A bridged command posts the event and
// does not check for an error. Otherwise the target's runEvent is called, and its error stops the
// loop. A path that finds nothing writes a console line and the loop moves on.
CError* CViewBaseState::runCommandEvent(CViewCommand* command, const CString& event, CAttrList* parameters)
{
  const CString runEventName = command->getAttrString("run-event");
  if (runEventName.isEmpty())
    return nullptr;
  CStringArray paths;
  command->getAttrString("run-event-target").split(paths, ' ', true, true);
  const bool bridged = command->getAttrBool("is-run-event-bridged");
  for (int32_t i = 0; i < paths.count(); ++i) {
    CObject* target = findObject(paths[i]);
    // Built anew for each target: a handler may change what it receives.
    CAttrList list;
    // The parameters are built before the target check, so a bad param-data child is reported as
    // an error even when the target is missing.
    if (CError* e = buildCommandParameters(command, parameters, list))
      return ZAN_ERROR_PASS(e, getFullName());
    if (!target) {
      writeViewConsoleLine(getFullName(), "Target not found: '%s' (command %s)", paths[i].getNarrow().narrow(),
                           event.getNarrow().narrow());
      continue;
    }
    if (bridged) {
      target->postEventBridged(getFullName(), runEventName, list);
      continue;
    }
    if (CError* e = target->runEvent(runEventName, list))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Fills the list in three steps. First come the ui:param-data children of the object at
// run-event-params, resolved from the command rather than the view, each giving attr and value
// text. Then comes the source's popup-tag. Last, the incoming parameters named in
// run-event-forward-params are copied, overwriting param entries with the same name. Example:
// forwarding "x y" when only x was passed copies x alone.
CError* CViewBaseState::buildCommandParameters(CViewCommand* command, CAttrList* parameters, CAttrList& list)
{
  const CString paramsPath = command->getAttrString("run-event-params");
  if (CObject* source = paramsPath.isEmpty() ? nullptr : command->findObject(paramsPath)) {
    for (int32_t k = 0; k < source->children.count(); ++k) {
      CObject* child = source->children[k];
      // The first child with any other tag fails the whole build, and the caller returns that
      // error.
      if (child->tag != "ui:param-data")
        return ZAN_ERROR_NEW(getFullName(),
                             "@zanstr_CViewBaseState_runCommand_NoParamData Unexpected tag '%1', expected <param>.",
                             child->tag);
      list.findOrInsert(child->getAttrString("attr"))->value.setText(child->getAttrString("value"));
    }
    const CString popupTag = source->getAttrString("popup-tag");
    if (!popupTag.isEmpty())
      list.findOrInsert("popup-tag")->value.setText(popupTag);
  }
  const CString forward = command->getAttrString("run-event-forward-params");
  if (parameters && !forward.isEmpty()) {
    CStringArray names;
    forward.split(names, ' ', true, true);
    for (int32_t k = 0; k < names.count(); ++k)
      if (auto* node = parameters->find(names[k]))
        list.findOrInsert(names[k])->value.copyFrom(node->value);
  }
  return nullptr;
}

} // namespace zan
