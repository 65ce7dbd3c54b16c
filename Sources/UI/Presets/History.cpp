/*
 * Keeps the undo and redo buttons and the history list in step with the interface client's undo
 * history, and moves the history position only through that client. initChilds finds the children
 * and subscribes to the client's "undo-history-changed" as "history-change". onHistoryChange
 * copies the history into the list, mirrors the position into the select button when there is one,
 * then sets both buttons' disabled state. Clicks and popup results only ask the client for a new
 * position; the list and buttons change only when "history-change" arrives.
 */
#include "Sources/UI/Presets/History.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Presets/PresetManager.h"

namespace zan {

namespace {

// Position value meaning no current entry; updateButtons disables both buttons for it.
const uint32_t kNoPosition = 0xFFFFFFFFu;

} // namespace

CObject* CHistory::createObject()
{
  return createInPool<CHistory>();
}

void CHistory::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  using C = CHistory;
  record->events.bindPlain("history-change", &controlPlainStub<C, &C::onHistoryChange>);
  record->events.bindPlain("redo-clicked", &controlPlainStub<C, &C::onRedoClicked>);
  record->events.bindPlain("undo-clicked", &controlPlainStub<C, &C::onUndoClicked>);
}

CError* CHistory::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectChecked(mRedoButton, CString(".button-redo")))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectChecked(mUndoButton, CString(".button-undo")))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectChecked(mHistoryList, CString(".history-list")))
    return ZAN_ERROR_PASS(e, getFullName());
  // Reset so that, without "is-log-enabled", the pointer is null and onHistoryChange skips the
  // select button.
  mSelectButton = nullptr;
  if (getAttrBool("is-log-enabled"))
    if (CError* e = findObjectChecked(mSelectButton, CString(".button-select")))
      return ZAN_ERROR_PASS(e, getFullName());
  mInterfaceClient.init(this, gEmptyString, CString("history-change"), nullptr, CString("interface-client"));
  mInterfaceClient.required = 1;
  mInterfaceClient.listen(CString("undo-history-changed"), CString("history-change"));
  return nullptr;
}

CError* CHistory::onHistoryChange()
{
  CParamInterfaceClient* c = mInterfaceClient.find();
  if (!c || !mHistoryList)
    return nullptr;
  const uint32_t position = c->getUndoHistoryPos();
  if (CError* e = mHistoryList->setValues(c->getUndoHistory()))
    return ZAN_ERROR_PASS(e, getFullName());
  if (mSelectButton)
    if (CError* e = mSelectButton->setAttrInt(CString("selected-item"), int32_t(position), true))
      return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateButtons(position))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Example: with 3 entries at position 2, redo is disabled (last entry) and undo enabled; at
// position 0 undo is disabled; an empty list or kNoPosition disables both, and the check on n == 0
// comes before n - 1 is used.
CError* CHistory::updateButtons(uint32_t position)
{
  const uint32_t n = uint32_t(mHistoryList->items.count());
  const bool none = n == 0 || position == kNoPosition;
  const int32_t redoDisabled = none || position == n - 1 ? 1 : 0;
  const int32_t undoDisabled = none || position == 0 ? 1 : 0;
  if (CError* e = mRedoButton->setAttrInt(CString("is-disabled"), redoDisabled, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = mUndoButton->setAttrInt(CString("is-disabled"), undoDisabled, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CHistory::moveTo(uint32_t position)
{
  if (CParamInterfaceClient* c = mInterfaceClient.find())
    c->setUndoHistoryPos(position);
}

// Asks for the entry one before the client's current position; nothing here touches the list or
// the buttons.
CError* CHistory::onUndoClicked()
{
  if (CParamInterfaceClient* c = mInterfaceClient.find())
    moveTo(c->getUndoHistoryPos() - 1);
  return nullptr;
}

CError* CHistory::onRedoClicked()
{
  if (CParamInterfaceClient* c = mInterfaceClient.find())
    moveTo(c->getUndoHistoryPos() + 1);
  return nullptr;
}

// The popup's "index" is used directly as the history position, so a missing index moves to entry
// 0.
CError* CHistory::onPopupResult(CAttrList& parameters)
{
  moveTo(uint32_t(CPresetManager::intParameter(parameters, "index", 0)));
  return nullptr;
}

} // namespace zan
