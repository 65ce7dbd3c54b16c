/*
 * Builds a row of buttons at run time from a value list, one per entry, and tracks which one is
 * active. Each button gets a holder child carrying its "index" parameter and seven commands that
 * send its mouse events back to this selector, so a release arrives in onButtonReleased with the
 * button's index. A change in the title list runs "rebuild-buttons", which discards the buttons,
 * builds them again and then keeps or resets the active index by comparing entry keys.
 * CSelectorFPS adds a link in both directions: "value" selects the button whose title reads as
 * that number, and a button the user releases writes its title into the shared attribute.
 */
#include "Sources/UI/Controls/Selector.h"

#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Lists/ValueList.h"

namespace zan {

namespace {

// One command per row: the name of its child, the button event it listens for, and the selector
// event it runs.
struct CommandRow
{
  const char* name;
  const char* onEvent;
  const char* runEvent;
};

// The button events the selector hears, in the order they are made.
constexpr CommandRow kCommands[] = {
    {"cmd-release", "mouse-release", "button-released"},
    {"cmd-cancel", "mouse-cancel-r", "button-cancelled-r"},
    {"cmd-press-r", "mouse-press-r", "button-pressed-r"},
    {"cmd-release-r", "mouse-release-r", "button-released-r"},
    {"cmd-enter", "mouse-enter", "button-enter"},
    {"cmd-exit", "mouse-exit", "button-exit"},
    {"cmd-xbutton", "mouse-xbutton-release", "button-xbutton"},
};

// findOrInsert keeps one node per name, so reusing a list overwrites the value set earlier.
void selectorSetText(CAttrList& list, const char* name, const CString& value)
{
  list.findOrInsert(name)->value.setString(value);
}

} // namespace

void CSelector::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  record->attrHandlers.bind("active-button", &controlAttrStub<CSelector, &CSelector::attrActiveButton>);
  CEventMap& events = record->events;
  // "button-released" is the only event whose handler changes state; the other button events are
  // bound to handlers that accept and ignore them.
  events.bindWithParams("button-released", &controlParamStub<CSelector, &CSelector::onButtonReleased>);
  events.bindWithParams("button-enter", &controlParamStub<CSelector, &CSelector::onButtonEnter>);
  events.bindWithParams("button-exit", &controlParamStub<CSelector, &CSelector::onButtonExit>);
  events.bindWithParams("button-cancelled-r", &controlParamStub<CSelector, &CSelector::onButtonCancelledR>);
  events.bindWithParams("button-pressed-r", &controlParamStub<CSelector, &CSelector::onButtonPressedR>);
  events.bindWithParams("button-released-r", &controlParamStub<CSelector, &CSelector::onButtonReleasedR>);
  events.bindWithParams("button-xbutton", &controlParamStub<CSelector, &CSelector::onButtonXbutton>);
  events.bindPlain("rebuild-buttons", &controlPlainStub<CSelector, &CSelector::onRebuildButtons>);
}

// Splits at the separator's last occurrence: "a;b;c" with ";" gives the title "a;b" and the key
// "c". An empty or missing separator gives the whole entry for both.
CString CSelector::titleOf(const CString& entry, const CString& separator)
{
  const int32_t at = separator.isEmpty() ? -1 : entry.findLast(separator);
  return at < 0 ? entry : entry.substr(0, uint32_t(at));
}

CString CSelector::keyOf(const CString& entry, const CString& separator)
{
  const int32_t at = separator.isEmpty() ? -1 : entry.findLast(separator);
  return at < 0 ? entry : entry.substr(at + separator.length());
}

CError* CSelector::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // The separator is read before the buttons are built because their titles are cut with it.
  mSeparator = getAttrString("separator-char");
  mTitleList.init(this, CString(), CString(), this, CString("button-title-list"));
  mTitleList.listen(CString("values-changed"), CString("rebuild-buttons"));
  if (CError* e = rebuildButtons())
    return ZAN_ERROR_PASS(e, getFullName());
  // Applied after the buttons exist because setActiveButton walks mButtons. Since mActive starts
  // at kNotApplied, even kNone is applied and clears every "is-active".
  if (CError* e = setActiveButton(getAttrInt("active-button"), false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSelector::buildButton(int32_t i, CAttrList& attributes)
{
  CView* made = nullptr;
  // The button is named "button<i>". Its holder and the "param" child under the holder carry
  // "index" = i, which the commands pass as event parameters.
  if (CError* e = createChild(made, getAttrString("button-tag"), "button" + CString::fromInt(i), false, nullptr,
                              &attributes))
    return ZAN_ERROR_PASS(e, getFullName());
  CObject* holder = nullptr;
  if (CError* e = made->createChild(holder, getAttrString("run-event-params-tag"), CString("run-event-params"), false,
                                    nullptr, nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  CAttrList param;
  selectorSetText(param, "attr", CString("index"));
  param.findOrInsert("value")->value.setInt(i);
  CObject* index = nullptr;
  if (CError* e = holder->createChild(index, getAttrString("param-data-tag"), CString("param"), false, nullptr, &param))
    return ZAN_ERROR_PASS(e, getFullName());

  CAttrList command;
  // Every command targets this selector by its full name and takes its parameters from the holder,
  // so the event that runs carries the button's index.
  selectorSetText(command, "run-event-target", getFullName());
  selectorSetText(command, "run-event-params", holder->getFullName());
  const CString& commandTag = getAttrString("view-command-tag");
  for (const CommandRow& row : kCommands) {
    selectorSetText(command, "on-event", CString(row.onEvent));
    selectorSetText(command, "run-event", CString(row.runEvent));
    // Only the last row, the xbutton command, also forwards the "xbutton" parameter.
    if (&row == &kCommands[6])
      selectorSetText(command, "run-event-forward-params", CString("xbutton"));
    CObject* made2 = nullptr;
    if (CError* e = made->createChild(made2, commandTag, CString(row.name), false, nullptr, &command))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  // The button is recorded only after all its children were made. When an earlier step fails, it
  // is left out of mButtons.
  mButtons.add(made);
  return nullptr;
}

CError* CSelector::rebuildButtons()
{
  CString previousTitle;
  for (int32_t i = 0; i < mButtons.count(); ++i) {
    CView* old = mButtons[i];
    // The active button's full entry is kept so that restoreActiveButton can compare keys after
    // the rebuild.
    if (i == mActive)
      previousTitle = old->getAttrString("real-title");
    if (CError* e = old->setAttrInt("is-hidden", 1, true))
      return ZAN_ERROR_PASS(e, getFullName());
    old->releaseBridged();
  }
  mButtons.clear();

  // "button-count" is used only while the title list is unresolved; then every button is titled
  // "?". A resolved list sets the count to its number of entries.
  int32_t count = getAttrInt("button-count");
  CStringArray entries;
  const bool resolved = mTitleList.find() != nullptr;
  if (CValueList* list = mTitleList.find()) {
    for (int32_t i = 0; i < list->items.count(); ++i)
      entries.add(list->items[i]);
    count = entries.count();
  }

  CAttrList attributes;
  selectorSetText(attributes, "placement", CString("left"));
  selectorSetText(attributes, "width", getAttrString("button-width"));
  // Height, inner border and colour are passed on only when set on the selector.
  for (const char* name : {"height", "inner-border", "color"}) {
    const CString& value = getAttrString(CString("button-") + name);
    if (!value.isEmpty())
      selectorSetText(attributes, name, value);
  }
  attributes.findOrInsert("is-right-click-allowed")->value.setInt(getAttrBool("is-right-click-allowed") ? 1 : 0);

  for (int32_t i = 0; i < count; ++i) {
    // The attribute list is reused, so "is-active" and both titles are overwritten for each
    // button. The new buttons start with mActive's state.
    attributes.findOrInsert("is-active")->value.setInt(i == mActive ? 1 : 0);
    const CString entry = resolved && i < entries.count() ? entries[i] : CString("?");
    selectorSetText(attributes, "real-title", entry);
    selectorSetText(attributes, "title", titleOf(entry, mSeparator));
    if (CError* e = buildButton(i, attributes))
      return e;
  }

  if (area())
    if (CError* e = updateLayout())
      return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = refreshActiveButton())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = restoreActiveButton(previousTitle))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSelector::refreshActiveButton()
{
  if (CError* e = setActiveButton(mActive, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// mActive is reset to kNone and set only when index names an existing button, so 5 on three
// buttons leaves none active. The "is-active" of every button is rewritten.
CError* CSelector::setActiveButton(int32_t index, bool)
{
  if (index == mActive)
    return nullptr;
  mActive = kNone;
  for (int32_t i = 0; i < mButtons.count(); ++i) {
    if (i == index)
      mActive = i;
    if (CError* e = mButtons[i]->setAttrInt("is-active", i == index ? 1 : 0, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Nothing happens without an active button or a previous title. For example, "30;30" replaced by
// "60;60" at the same index changes the key, so the first button takes over.
CError* CSelector::restoreActiveButton(const CString& previousTitle)
{
  if (mActive < 0 || previousTitle.isEmpty())
    return nullptr;
  // A shorter list lost the active entry: none stays active.
  if (mActive >= mButtons.count()) {
    if (CError* e = setActiveButton(kNone, false))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  const CString before = keyOf(previousTitle, mSeparator);
  const CString now = keyOf(mButtons[mActive]->getAttrString("real-title"), mSeparator);
  if (before == now)
    return nullptr;
  // kNotApplied makes the next call run even when mActive is already 0, so the "is-active" flags
  // are rewritten.
  mActive = kNotApplied;
  if (CError* e = setActiveButton(0, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSelector::attrActiveButton(CAttrValue& value)
{
  bool ok = false;
  // Text that is not a number selects the first button.
  const int32_t index = value.getString().trim().toInt(0, &ok);
  if (CError* e = setActiveButton(ok ? index : 0, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSelector::onButtonReleased(CAttrList& parameters)
{
  // A missing or unreadable "index" gives kNone, which leaves no button active. This is the only
  // caller that passes byUser as true.
  int32_t index = kNone;
  if (CAttrList::Node* node = parameters.find("index")) {
    bool ok = false;
    const int32_t read = node->value.getString().trim().toInt(kNone, &ok);
    index = ok ? read : kNone;
  }
  if (CError* e = setActiveButton(index, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// These events are accepted and ignored.
CError* CSelector::onButtonEnter(CAttrList&) { return nullptr; }
CError* CSelector::onButtonExit(CAttrList&) { return nullptr; }
CError* CSelector::onButtonCancelledR(CAttrList&) { return nullptr; }
CError* CSelector::onButtonPressedR(CAttrList&) { return nullptr; }
CError* CSelector::onButtonReleasedR(CAttrList&) { return nullptr; }
CError* CSelector::onButtonXbutton(CAttrList&) { return nullptr; }

// Runs when the title list reports "values-changed".
CError* CSelector::onRebuildButtons()
{
  if (CError* e = rebuildButtons())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Frame-rate selector ---------------------------------------------------------------

CObject* CSelectorFPS::createObject()
{
  return createZeroedInPool<CSelectorFPS>();
}

void CSelectorFPS::initObjectClass(CObjectClass* record)
{
  CSelector::initObjectClass(record);
  record->attrHandlers.bind("value", &controlAttrStub<CSelectorFPS, &CSelectorFPS::attrValue>);
}

CError* CSelectorFPS::initChilds()
{
  // The base class builds the buttons and applies "active-button"; the match on "value" then
  // overrides that choice.
  if (CError* e = CSelector::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mSharedAttribute.init(this, CString(), CString(), this, CString("shared-attribute"));
  if (CError* e = selectButtonByValue())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Each title is read as an integer, and a title that is not a number reads as 0: with value 60,
// the title "60" matches. The result goes through the "active-button" attribute, which reaches
// setActiveButton with byUser false, so nothing is written back.
CError* CSelectorFPS::selectButtonByValue()
{
  const int32_t value = getAttrInt("value");
  int32_t found = kNone;
  for (int32_t i = 0; i < mButtons.count() && found == kNone; ++i)
    if (mButtons[i]->getAttrString("title").trim().toInt(0) == value)
      found = i;
  if (CError* e = setAttrInt("active-button", found, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSelectorFPS::setActiveButton(int32_t index, bool byUser)
{
  const int32_t before = mActive;
  if (CError* e = CSelector::setActiveButton(index, byUser))
    return ZAN_ERROR_PASS(e, getFullName());
  // Only a change the user made to an existing button is written, which keeps value-driven
  // selections from feeding back into the shared attribute.
  if (mActive == before || !byUser || index < 0 || index >= mButtons.count())
    return nullptr;
  if (CSharedAttribute* shared = mSharedAttribute.find())
    if (CError* e = shared->setValue(mButtons[index]->getAttrString("title")))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Each new "value" selects the button again.
CError* CSelectorFPS::attrValue(CAttrValue&)
{
  if (CError* e = selectButtonByValue())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
