// Focus, keys, tab groups, popup lists, pointer input, the edit box and the
// on-screen keyboard of the text view.

#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Text/TextInputParams.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Text/TabGroup.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cmath>
#include <cstdio>

namespace zan {

namespace {

using textinput::boolOf;
using textinput::doubleOf;
using textinput::intOf;

void inputSetText(CAttrList& list, const char* name, const CString& text)
{
  // Inserts the attribute if it is missing, then sets its text.
  list.findOrInsert(name)->value.setText(text);
}

void inputSetInt(CAttrList& list, const char* name, int32_t value)
{
  list.findOrInsert(name)->value.setInt(value);
}

// Four decimals, the value first rounded half away at 1e-4.
CString fixed4(double v)
{
  char text[64];
  // 1.23456 becomes 12345.6, rounds to 12346 and prints as "1.2346".
  std::snprintf(text, sizeof text, "%.4f", roundHalfAway(v * 10000.0) / 10000.0);
  return CString(text);
}

} // namespace

// Focus and keys ------------------------------------------------------------------

CError* CTextView::onFocus(CAttrList& parameters)
{
  mHasKeyFocus = true;
  // The first paragraph's text is kept so onBlur can restore it on cancel.
  mTextAtFocus = mLayout->paragraphAt(0).Text;
  CObject* rootObject = rootView() ? static_cast<CObject*>(rootView()) : this;
  // Cursor timer ticks reach onCursorTimer through "cursor-timer"; onBlur stops listening.
  listenObject(rootObject->makeFullName(".window-renderer.cursor-timer"), "tick", "cursor-timer");
  if (CError* e = updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  // All text is selected on focus when configured, or when focus arrived by Tab.
  mLayout->beginEditing(mIsSelectAllOnFocus || boolOf(parameters, "is-tab"), mIsSelectAllOnFocus);
  CGlobalSettings* settings = mGlobalSettings.find();
  // The keyboard opens on the next area update. The renderer's key focus grace ends 0.2 seconds
  // after this frame.
  if (mIsVirtualKeyboardAllowed && settings && settings->showVirtualKeyboard) {
    mIsVirtualKeyboardRequested = true;
    if (CWindowRenderer* renderer = getWindowRenderer())
      renderer->keyFocusGraceEnd = (sharedData() ? sharedData()->frameTime : 0.0) + 0.2;
    requestAreaRedraw();
  }
  // Focus commands run last, after editing has begun.
  if (CError* e = runCommand("focus", &parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::onBlur()
{
  CGlobalSettings* settings = mGlobalSettings.find();
  // With the on-screen keyboard in use, an empty popup-toggle is sent first.
  if (mIsVirtualKeyboardAllowed && settings && settings->showVirtualKeyboard) {
    CAttrList none;
    if (CError* e = runEvent("popup-toggle", none))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  mHasKeyFocus = false;
  mLayout->endEditing();
  CObject* rootObject = rootView() ? static_cast<CObject*>(rootView()) : this;
  unlistenObject(rootObject->makeFullName(".window-renderer.cursor-timer"), "tick");
  // The cancel flag is read before the blur commands run.
  const bool cancelled = mLayout->IsCancelled != 0;
  if (CError* e = runCommand("blur", nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  if (cancelled) {
    // The restored text is the user's own: never expanded.
    if (CError* e = setTextLiterally("title", mTextAtFocus))
      return ZAN_ERROR_PASS(e, getFullName());
  } else if (CError* e = notifyTextChanged()) {
    return ZAN_ERROR_PASS(e, getFullName());
  }
  CAttrList result;
  // The result carries the first paragraph's text literally, the paragraph index and the cancel
  // flag.
  result.findOrInsert("text")->value.setLiteralString(mLayout->paragraphAt(0).Text);
  inputSetInt(result, "paragraph-index", getAttrInt("paragraph-index"));
  inputSetInt(result, "is-cancelled", cancelled ? 1 : 0);
  if (CError* e = runEventBridged("editbox-text-changed", result, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::onCursorTimer()
{
  // Called on each timer tick while focused.
  mLayout->blinkCaret();
  return nullptr;
}

CError* CTextView::onKeyPress(CAttrList& parameters)
{
  const bool ctrl = boolOf(parameters, "is-ctrl");
  const bool shift = boolOf(parameters, "is-shift");
  const int32_t key = intOf(parameters, "keycode");
  // With mIsAcceptEnter, Return drops key focus by focusing an empty name.
  if (mIsAcceptEnter && key == CTextWrapper::kKeyReturn) {
    if (CError* e = changeKeyFocus(gEmptyString, false))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  // Tab without Ctrl moves within the tab group, backward with Shift.
  if (key == CTextWrapper::kKeyTab && !ctrl) {
    if (CError* e = focusNextInTabGroup(shift))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  bool finished = false;
  // Other keys go to the layout. Compact size is updated after every edit; a finishing command
  // clears the grace and drops focus.
  mLayout->runEditCommand(key, ctrl, shift, finished);
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  if (finished) {
    if (CWindowRenderer* renderer = getWindowRenderer())
      renderer->keyFocusGraceEnd = 0.0;
    if (CError* e = loseFocus())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

CError* CTextView::changeKeyFocus(const CString& viewName, bool isTab)
{
  // Delegates to changeWindowKeyFocus for this view.
  return changeWindowKeyFocus(this, viewName, isTab);
}

CError* CTextView::focusNextInTabGroup(bool backward)
{
  // In a temporary edit box, temp-editbox-owner (set by openEditBox) names the owner whose tab
  // group is walked; otherwise this view is the owner.
  CTextView* owner = dynamic_cast<CTextView*>(findObject(getAttrString("temp-editbox-owner")));
  if (!owner)
    owner = this;
  CView* candidate = nextTabGroupMember(owner, owner->mTabGroupListPath, backward, this);
  if (!candidate)
    return nullptr;
  CTextView* text = dynamic_cast<CTextView*>(candidate);
  // A candidate that edits on click opens an edit box for its first paragraph instead of receiving
  // focus directly.
  if (text && (text->mIsEditBoxOnDblClick || text->mIsEditBoxOnSingleClick)) {
    if (CError* e = text->requestParagraphEdit(0, true))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  if (CError* e = changeKeyFocus(candidate->getFullName(), true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::onAutoClick(CAttrList& parameters)
{
  const int32_t old = mLayout->SelectedParagraph;
  // The popup opens only when the press changed the selection.
  mLayout->pressParagraphAt(doubleOf(parameters, "y"));
  if (mLayout->SelectedParagraph != old) {
    bool opened = false;
    if (CError* e = openPopupList(mLayout->SelectedParagraph, opened))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

CError* CTextView::openPopupList(int32_t paragraph, bool& opened)
{
  // opened stays false when there is no source list or the item has no sub-list.
  opened = false;
  CDynList* list = textSourceList();
  if (!list)
    return nullptr;
  CAttrList none;
  // This empty popup-toggle is sent before the item is checked, so it runs even when no popup
  // follows.
  if (CError* e = runEvent("popup-toggle", none))
    return ZAN_ERROR_PASS(e, getFullName());
  // Flags of -1 mean the item has no sub-list.
  if (list->getListItemFlags(mDynListId, paragraph) == -1)
    return nullptr;
  opened = true;
  CAttrList popup;
  inputSetText(popup, "popup-tag", "ui:window-app-popup-list");
  inputSetInt(popup, "is-local-popup", 1);
  inputSetInt(popup, "is-popup-window", 0);
  inputSetInt(popup, "is-same-width", 0);
  popup.findOrInsert("original-opener")->value.setString("{original-opener}");
  inputSetInt(popup, "popup-dynamic-list-parent-id", mDynListId);
  inputSetInt(popup, "popup-dynamic-list-parent-item", paragraph);
  inputSetText(popup, "popup-inner-border", "LR6");
  inputSetText(popup, "popup-result-target-redirect-attr", "original-opener");
  inputSetText(popup, "popup-text-alignment", "left");
  inputSetInt(popup, "shift-x", -5);
  // The popup lines up with the paragraph's top in layout units; an index out of range gives 0.
  const double startY = paragraph >= 0 && paragraph < mLayout->paragraphCount()
                            ? mLayout->paragraphAt(paragraph).StartY
                            : 0.0;
  popup.findOrInsert("shift-y")->value.setDouble(startY / windowScale());
  inputSetText(popup, "window-alignment", "right");
  // A sub-list of a popup list is as wide as that list's window: a compact
  // popup list measures nothing (its list takes the width it is given).
  if (CViewBasePlacement* root = rootView(); root && root != this)
    if (const CString& width = root->getAttrString("popup-width"); !width.isEmpty())
      popup.findOrInsert("popup-width")->value.setString(width);
  if (CError* e = runEvent("popup-toggle", popup))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::onCopy()
{
  // Copies the whole text, then collapses the selection again.
  mLayout->selectAll(false);
  mLayout->copySelection();
  mLayout->collapseSelection(true);
  return nullptr;
}

// Pointer -------------------------------------------------------------------------------

CError* CTextView::runCommandsOf(const char* event, CAttrList* parameters)
{
  // Runs the commands bound to an event and adds this view's name to their error.
  if (CError* e = runCommand(event, parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CTextView::clearHover()
{
  // A point at (-1, -1), outside the view, clears the hover.
  mLayout->trackPointer(false, -1.0, -1.0);
}

CError* CTextView::onMouseEnter()
{
  if (CError* e = setState("hover", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return runCommandsOf("mouse-enter", nullptr);
}

CError* CTextView::onMouseExit()
{
  if (CError* e = unsetState("hover", false))
    return ZAN_ERROR_PASS(e, getFullName());
  // An error from the mouse-exit commands is returned as is, with the hover left in place.
  if (CError* e = runCommandsOf("mouse-exit", nullptr))
    return e;
  clearHover();
  return nullptr;
}

CError* CTextView::onMouseTopExit()
{
  clearHover();
  return nullptr;
}

CError* CTextView::onMouseMove(CAttrList& parameters)
{
  // A real move drops any hover point still pending from removeParagraphAt.
  mPendingHoverPoint[0] = mPendingHoverPoint[1] = 0.0;
  const double x = doubleOf(parameters, "x");
  const double y = doubleOf(parameters, "y");
  // A hover index out of range counts as -1.
  auto hovered = [this] {
    const int32_t h = mLayout->HoverParagraph;
    return h < mLayout->paragraphCount() ? h : -1;
  };
  const int32_t before = hovered();
  // Dragging selects only while this view was pressed and the left button is down.
  mLayout->trackPointer(mIsPressed && boolOf(parameters, "is-button-l"), x, y);
  // A hover change resets the renderer's auto click.
  if (hovered() != before)
    if (CWindowRenderer* renderer = getWindowRenderer())
      if (CError* e = renderer->runEvent("reset-auto-click"))
        return ZAN_ERROR_PASS(e, getFullName());
  updateRemoveGlyphHover(x, y);
  return runCommandsOf("mouse-move", &parameters);
}

void CTextView::updateRemoveGlyphHover(double x, double y)
{
  // Without a glyph, both glyph flags are cleared.
  if (!mRemoveGlyph) {
    mIsOverRemoveGlyph = false;
    mIsGlyphPressed = false;
    return;
  }
  // Recomputes the glyph rect without preparing its image.
  placeRemoveGlyph(false);
  const CLayoutRect& r = area()->totalRect();
  const int64_t px = roundHalfAwayToInt64(r.x + x);
  const int64_t py = roundHalfAwayToInt64(r.y + y);
  // The hit box grows by 4 scaled pixels on every side. For example, a glyph at 272 and 20 wide at
  // scale 2 is hit for 264 <= px < 300.
  const int64_t m = roundHalfAwayToInt64(4.0 * windowScale());
  const int32_t* g = mRemoveGlyphRect;
  const bool over = g[0] - m <= px && px < g[0] + g[2] + m && g[1] - m <= py && py < g[1] + g[3] + m;
  // The hovered paragraph is repainted only when the over-state flips.
  if (over != mIsOverRemoveGlyph) {
    mIsOverRemoveGlyph = over;
    mLayout->invalidateParagraph(mLayout->HoverParagraph);
  }
}

CError* CTextView::onMousePress(CAttrList& parameters)
{
  bool dbl = boolOf(parameters, "is-double-click");
  const double x = doubleOf(parameters, "x");
  const double y = doubleOf(parameters, "y");
  updateRemoveGlyphHover(x, y);
  // A double click counts as single on the glyph, outside any line, or on an unavailable
  // paragraph. The parameter is rewritten so mouse-press commands see the same.
  if (dbl && (mIsOverRemoveGlyph || !mLayout->findLine(y, true) || mLayout->isUnavailableAt(y))) {
    dbl = false;
    parameters.findOrInsert("is-double-click")->value.setBool(false);
  }
  mIsPressed = true;
  // A press on the glyph only arms removal on release; the layout never sees it.
  if (mIsOverRemoveGlyph) {
    mIsGlyphPressed = true;
    mLayout->invalidateParagraph(mLayout->HoverParagraph);
    return nullptr;
  }
  // In read-only text, a single click opens the edit box only with mIsEditBoxOnSingleClick. A
  // double click opens it with mIsEditBoxOnDblClick; otherwise it sets mEditBoxJustClosed and
  // reports the double click on a selected paragraph.
  if (mLayout->IsReadOnly) {
    if (mIsEditBoxOnSingleClick && !dbl) {
      if (CError* e = requestParagraphEdit(0, true))
        return ZAN_ERROR_PASS(e, getFullName());
    } else if (!dbl) {
    } else if (mIsEditBoxOnDblClick) {
      if (CError* e = requestParagraphEdit(0, true))
        return ZAN_ERROR_PASS(e, getFullName());
    } else {
      mEditBoxJustClosed = true;
      if (mLayout->SelectedParagraph >= 0)
        if (CError* e = runEventBridged("paragraph-dbl-clicked", false))
          return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  // Every press not on the glyph reaches the layout, whether or not an edit was requested.
  mLayout->pressAt(dbl, x, y);
  return runCommandsOf("mouse-press", &parameters);
}

CError* CTextView::onMouseRelease(CAttrList& parameters)
{
  mIsPressed = false;
  const double x = doubleOf(parameters, "x");
  const double y = doubleOf(parameters, "y");
  // A release outside any line or on an unavailable paragraph does nothing more.
  if (!mLayout->findLine(y, true) || mLayout->isUnavailableAt(y))
    return nullptr;
  if (mIsGlyphPressed) {
    mIsGlyphPressed = false;
    // A glyph press followed by a release removes the hovered paragraph.
    return removeParagraphAt(x, y);
  }
  const int32_t before = mLayout->SelectedParagraph;
  mLayout->pressParagraphAt(y);
  const int32_t after = mLayout->SelectedParagraph;
  const bool changed = after != before;
  const int32_t hover = mLayout->HoverParagraph;
  // sameItem: the selection is unchanged, and the hovered paragraph is valid and available.
  const bool sameItem = !changed && after >= 0 && hover >= 0 && hover < mLayout->paragraphCount() &&
                        !mLayout->paragraphAt(hover).IsUnavailable;
  // A result is sent on a change, or on every release with mDoSendSameResult.
  if (changed || mDoSendSameResult)
    if (CError* e = sendPopupResult(after))
      return ZAN_ERROR_PASS(e, getFullName());
  // Clicking the selected item again closes the window when configured, unless the item opens a
  // sub-list.
  if (sameItem && getAttrBool("is-selected-paragraph-click-cancels")) {
    CDynList* list = textSourceList();
    if (!list || list->getListItemFlags(mDynListId, after) == -1)
      if (CError* e = runEvent("close-window"))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  // Any pending edit timer is destroyed on each release, so a later click starts a fresh delay.
  if (mEditBoxTimer) {
    unlistenObject(mEditBoxTimer->getFullName(), "tick");
    CObject::destroyObject(mEditBoxTimer);
    mEditBoxTimer = nullptr;
  }
  // mEditBoxJustClosed consumes exactly one release. Otherwise a repeat click on the same item
  // with mIsEditBoxOnClick starts a timer with the paragraph-click-edit-delay interval.
  if (mEditBoxJustClosed) {
    mEditBoxJustClosed = false;
  } else if (sameItem && mIsEditBoxOnClick) {
    CAttrList attributes;
    attributes.findOrInsert("interval")->value.setDouble(getAttrDouble("paragraph-click-edit-delay"));
    if (CError* e = createChild(mEditBoxTimer, getAttrString("interval-timer-tag"), "editbox-timer", false, nullptr,
                                &attributes))
      return ZAN_ERROR_PASS(e, getFullName());
    listenObject(mEditBoxTimer->getFullName(), "tick", "editbox-timer");
  }
  // An item that opens a sub-list is no choice yet: the commands that answer
  // a choice (a popup list closes on them) wait for the sub-list's.
  CDynList* source = textSourceList();
  if (source && after >= 0 && source->getListItemFlags(mDynListId, after) != -1)
    return nullptr;
  return runCommandsOf("mouse-release", &parameters);
}

CError* CTextView::sendPopupResult(int32_t after)
{
  // Order: selection event, edit box closed, sub-list opened; an opened sub-list or a missing
  // target ends it here.
  if (CError* e = runEventBridged("selected-paragraph-changed", false))
    return ZAN_ERROR_PASS(e, getFullName());
  closeEditBox();
  CObject* target = findObject(getAttrString("result-target"));
  bool opened = false;
  if (CError* e = openPopupList(after, opened))
    return ZAN_ERROR_PASS(e, getFullName());
  if (opened || !target)
    return nullptr;
  const CString indexAttr = getAttrString("result-target-index-attr");
  // The index goes to the target only when an attribute name is configured.
  if (!indexAttr.isEmpty())
    if (CError* e = target->setAttrInt(indexAttr, after, true))
      return ZAN_ERROR_PASS(e, getFullName());
  const CString redirect = getAttrString("result-target-redirect-attr");
  if (redirect.isEmpty())
    return nullptr;
  // The receiver is the object named by the target's redirect attribute.
  CObject* receiver = findObject(target->getAttrString(redirect));
  if (!receiver)
    return nullptr;
  CAttrList result;
  // The item's parameters are copied first, so list-id, index, text and source-popup override
  // same-named ones.
  CDynList* list = textSourceList();
  if (list) {
    CStringMap params;
    if (CError* e = list->getListItemParams(mDynListId, after, params))
      return ZAN_ERROR_PASS(e, getFullName());
    for (auto& node : params)
      result.findOrInsert(node.key)->value.setText(node.value);
  }
  // Without a source list, list-id is -1.
  inputSetInt(result, "list-id", list ? mDynListId : -1);
  inputSetInt(result, "index", after);
  // Text comes from mSourceItems when the index is in range, else from the paragraph's raw text.
  const CString& itemText = after >= 0 && after < mSourceItems.count() ? mSourceItems[after]
                                                                        : mLayout->paragraphAt(after).RawText;
  result.findOrInsert("text")->value.setString(itemText);
  CObject* rootObject = rootView() ? static_cast<CObject*>(rootView()) : this;
  inputSetText(result, "source-popup", rootObject->getFullName());
  if (CError* e = receiver->runEvent("popup-result", result))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::removeParagraphAt(double x, double y)
{
  const int32_t h = mLayout->HoverParagraph;
  CValueList* values = mTextSourceValues.owner ? mTextSourceValues.find() : nullptr;
  // Needs a value list and a hovered paragraph.
  if (!values || h == -1)
    return nullptr;
  CViewArea* a = area();
  const bool scroller = a->hasScrollSupport();
  // The scroll position is saved in pixels and restored as a ratio after removal. For example,
  // offset 0.5 of 1000 gives 500; at a new height of 900 that is 0.5556, then clamped to 1 -
  // ratio.
  const double offset = (scroller ? a->value(CViewArea::kOffsetY) : 0.0) * mLayout->TextHeight;
  CStringArray copy = values->items;
  // An index past the value list leaves the copy unchanged.
  if (h < copy.count())
    copy.removeAt(h);
  // Removing the selected paragraph clears the selection; a selection after it moves down by one.
  const int32_t s = mLayout->SelectedParagraph;
  if (s == h)
    mLayout->selectParagraph(-1);
  else if (s > h)
    mLayout->selectParagraph(s - 1);
  mLayout->removeParagraph(h);
  mLayout->HoverParagraph = -1;
  // The value list is written only after the layout paragraph is removed.
  if (CError* e = values->setValues(copy))
    return ZAN_ERROR_PASS(e, getFullName());
  mLayout->updateLayout();
  const double ratio = scroller ? a->value(CViewArea::kRatioY) : 1.0;
  double offsetY = mLayout->TextHeight > 0.0 ? offset / mLayout->TextHeight : 0.0;
  offsetY = std::max(0.0, std::min(offsetY, 1.0 - ratio));
  if (CError* e = setAttrDouble("offset-y", offsetY, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateScroller())
    return ZAN_ERROR_PASS(e, getFullName());
  const CLayoutRect& r = a->totalRect();
  // The point is stored in window coordinates for the next prepare to re-track the hover.
  mPendingHoverPoint[0] = r.x + x;
  mPendingHoverPoint[1] = r.y + y;
  return nullptr;
}

CError* CTextView::onMouseReleaseR(CAttrList& parameters)
{
  // With is-right-click-selects, a right release also acts as a left release.
  if (getAttrBool("is-right-click-selects"))
    if (CError* e = onMouseRelease(parameters))
      return ZAN_ERROR_PASS(e, getFullName());
  return runCommandsOf("mouse-release-r", &parameters);
}

CError* CTextView::onMouseWheel(CAttrList& parameters)
{
  // The wheel drops key focus and the focus grace before scrolling.
  if (CWindowRenderer* renderer = getWindowRenderer())
    renderer->keyFocusGraceEnd = 0.0;
  if (CError* e = loseFocus())
    return ZAN_ERROR_PASS(e, getFullName());
  // Scrolling needs a scrollable view whose children are initialized.
  if (!isScrollable() || initState < kChildsDone)
    return nullptr;
  if (CError* e = passMouseWheelToScroller(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  double x = 0.0;
  double y = 0.0;
  // The hover is re-tracked at the pointer, if it lies inside the view, because the content moved
  // under it.
  if (getMousePos(x, y, false, true)) {
    const CLayoutRect& r = area()->totalRect();
    if (x >= 0.0 && x < r.width && y >= 0.0 && y < r.height)
      mLayout->trackPointer(false, x, y);
  }
  return nullptr;
}

CError* CTextView::onPopupClosed()
{
  if (CError* e = CView::onPopupClosed())
    return ZAN_ERROR_PASS(e, getFullName());
  return runCommandsOf("popup-closed", nullptr);
}

CError* CTextView::onPaste()
{
  // The paste replaces the selection inside one editing span, then reports the change.
  mLayout->beginEditing(true, true);
  mLayout->deleteSelection(true);
  mLayout->pasteText();
  mLayout->endEditing();
  if (CError* e = notifyTextChanged())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Edit box --------------------------------------------------------------------------------

CError* CTextView::openEditBox()
{
  // Any open box is closed first. The paragraph is mEditRequestParagraph when set, else the
  // selected one, and it is scrolled into view before its StartY is read for placement.
  closeEditBox();
  const int32_t p = mEditRequestParagraph >= 0 ? mEditRequestParagraph : mLayout->SelectedParagraph;
  mScrollParagraph = p;
  if (CError* e = scrollToParagraph(0.0))
    return ZAN_ERROR_PASS(e, getFullName());
  mEditParagraph = p;
  const TextParagraph& paragraph = mLayout->paragraphAt(p);

  CAttrList attributes;
  // With inherit given, the value "inherit" takes the fallback attribute's value; without it, an
  // empty value takes the fallback text.
  auto copyOr = [this](const char* name, const char* inherit, const char* fallback) {
    const CString& own = getAttrString(name);
    if (inherit && own == "inherit")
      return getAttrString(fallback);
    if (!inherit && own.isEmpty())
      return CString(fallback);
    return own;
  };
  inputSetText(attributes, "accept-chars", getAttrString("accept-chars"));
  inputSetText(attributes, "virtual-keyboard-tag", copyOr("virtual-keyboard-tag", nullptr, "ui:virtual-keyboard"));
  inputSetInt(attributes, "max-paragraph-length", mMaxParagraphLength);
  inputSetInt(attributes, "paragraph-index", p);
  inputSetText(attributes, "placement", getAttrString("editbox-placement"));
  inputSetText(attributes, "placement-match", getFullName());
  inputSetText(attributes, "readout-placement", getAttrString("editbox-readout-placement"));
  inputSetText(attributes, "readout-placement-match", getFullName());
  inputSetText(attributes, "tab-group", getAttrString("tab-group"));
  inputSetText(attributes, "text-alignment", copyOr("editbox-text-alignment", "inherit", "text-alignment"));
  inputSetText(attributes, "text-alignment-v", copyOr("editbox-text-alignment-v", "inherit", "text-alignment-v"));
  inputSetText(attributes, "temp-editbox-owner", getFullName());
  // The paragraph's text may be what a user typed: it reaches the box as it is.
  attributes.findOrInsert("title")->value.setLiteralString(paragraph.RawText);
  // The box is stacked 10000 above this view.
  inputSetInt(attributes, "z-index", zIndex() + 10000);
  const bool full = getAttrBool("is-editbox-full");
  const double scale = windowScale();
  inputSetText(attributes, "width", "100%");
  if (full) {
    inputSetText(attributes, "height", "100%");
  } else {
    // On the paragraph's row, as wide as the view less its margins.
    CString border("L");
    // Builds, for example, "L4.0000 R4.0000 T12.5000" from an inner left border of 8 at scale 2.
    border.append(fixed4(area() ? area()->value(CViewArea::kInnerLeft) / scale : 0.0));
    border.append(" R");
    border.append(fixed4(area() ? area()->value(CViewArea::kInnerRight) / scale : 0.0));
    border.append(" T");
    border.append(fixed4(paragraph.StartY / scale));
    inputSetText(attributes, "outer-border", border);
  }
  CObject* box = nullptr;
  if (CError* e = createChild(box, getAttrString("editbox-popup-tag"), "temp-editbox", false, nullptr, &attributes))
    return ZAN_ERROR_PASS(e, getFullName());
  // Its text view fills it, so a compact box would shrink to its frame: one
  // line of the row inside the frame's borders.
  auto* boxView = dynamic_cast<CView*>(box);
  // The row height is the first line's height, or the paragraph's when it has no lines, plus the
  // box's top and bottom frame, in layout units.
  if (!full && boxView && boxView->area()) {
    const double lineHeight = paragraph.Lines.count() > 0 ? paragraph.Lines[0].Height : paragraph.Height;
    const double frame = boxView->area()->value(CViewArea::kInnerTop) + boxView->area()->value(CViewArea::kInnerBottom);
    if (CError* e = box->setAttribute("height", fixed4((lineHeight + frame) / scale), true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  mEditBoxPath = box->getFullName();
  CString inner = mEditBoxPath;
  inner.append(".readout");
  // The inner readout's text-change event, which its onBlur sends, is routed back to this view.
  listenObject(inner, "editbox-text-changed", "editbox-text-changed");
  // Focus moves to the readout as if by Tab.
  if (CError* e = changeKeyFocus(inner, true))
    return ZAN_ERROR_PASS(e, getFullName());
  // The hover is cleared and the view repainted.
  clearHover();
  invalidate();
  if (CError* e = runEventBridged("editbox-shown", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// On-screen keyboard ------------------------------------------------------------------

CError* CTextView::openVirtualKeyboard()
{
  // The line typed into: the first one (a name box holds one paragraph).
  double lineHeight = 0.0;
  // The line height is 0 when there is no paragraph or no line.
  if (mLayout->paragraphCount() > 0 && mLayout->paragraphAt(0).Lines.count() > 0)
    lineHeight = mLayout->paragraphAt(0).Lines[0].Height;
  return openViewVirtualKeyboard(this, lineHeight);
}

CError* CTextView::onVirtualKeyboardPress(CAttrList& parameters)
{
  return pressVirtualKey(this, parameters);
}

// Detach ------------------------------------------------------------------------------------

void CTextView::detach()
{
  // The view leaves its tab group before the base detaches it.
  leaveTabGroup(this, mTabGroupListPath);
  CView::detach();
}

} // namespace zan
