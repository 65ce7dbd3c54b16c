// Focus, keys, pointer, undo history, clipboard, caret blink, tab groups
// and on-screen keys of the editable read-out.

#include "Sources/UI/Text/ReadOutAlt.h"
#include "Sources/UI/Text/TextInputParams.h"

#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Text/TabGroup.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

using textinput::boolOf;
using textinput::doubleOf;
using textinput::intOf;

// text[0, from) + insert + text[to, end), both ends cut to the text.
CString spliced(const CString& text, int32_t from, const CString& insert, int32_t to)
{
  // Both ends are clamped before cutting, with from kept in [0, n] and to in [from, n], so an
  // inverted range inserts without removing anything. For "abcd" with from 3 and to 1, to becomes
  // 3 and the result is "abc" + insert + "d".
  const int32_t n = text.length();
  from = std::max(0, std::min(from, n));
  to = std::max(from, std::min(to, n));
  CString out = text.substr(0, uint32_t(from));
  out.append(insert);
  out.appendSubstring(text, to, uint32_t(n - to));
  return out;
}

// Takes the report and destroys it; a null report is ignored.
void dropReport(CError* e)
{
  // Editing keys go on when a text cannot be stored.
  if (e)
    CError::destroy(e);
}

} // namespace

// Caret, selection and history ------------------------------------------------------------

void CReadOutAlt::touchCaret()
{
  // Shows the caret and makes the next blink tick pass without toggling, so the caret stays solid
  // for at least one full interval after it moves.
  mIsCaretVisible = true;
  mSkipBlink = true;
}

bool CReadOutAlt::hasSelection() const
{
  // An end of -1 marks no selection, and a range whose ends are equal also counts as none.
  return mSelStart >= 0 && mSelEnd >= 0 && mSelStart != mSelEnd;
}

void CReadOutAlt::setCaretAndSelection(int32_t caret, int32_t selStart, int32_t selEnd, bool keepAnchor)
{
  if (caret != mCaret)
    touchCaret();
  // The old caret's x must be measured before the caret changes. Compensation runs only when the
  // caller asks for it and the text is scrolled horizontally.
  const bool compensate = keepAnchor && mScrollX != 0.0;
  const double before = compensate ? charX(mCaret, false) : 0.0;
  mCaret = clamp(caret);
  mSelStart = clamp(selStart);
  mSelEnd = clamp(selEnd);
  if (compensate) {
    // Keeps the characters before the caret in place in a scrolled text.
    mScrollX += charX(mCaret, false) - before;
    invalidate();
  }
  updateCaretRect(false);
  updateSelectionRect();
}

void CReadOutAlt::pushHistory()
{
  // Advances the index, sizes the history to Index + 1 entries and writes the caret and text into
  // the slot at the new index.
  mHistory.Index += 1;
  mHistory.resize(mHistory.Index + 1);
  ReadOutSnapshot& snapshot = mHistory.Snapshots[mHistory.Index];
  snapshot.Caret = mCaret;
  snapshot.Text = mEditText;
}

void CReadOutAlt::stepHistory(int32_t delta)
{
  // Undo from the newest snapshot first records the current text so that redo can return to it.
  // Equal-text snapshots are skipped, so a step always changes the text. With ["", "a", "ab"],
  // index 2 and text "ab", a step of -1 pushes "ab" (index 3), skips slot 2 and restores "a" at
  // index 1.
  if (delta < 0 && mHistory.Index == mHistory.Snapshots.count() - 1)
    pushHistory();
  int32_t i = mHistory.Index + delta;
  const int32_t count = mHistory.Snapshots.count();
  while (i >= 0 && i < count && mHistory.Snapshots[i].Text == mEditText)
    i += delta;
  // Past either end nothing is restored and the index stays where it was.
  if (i < 0 || i >= count)
    return;
  const ReadOutSnapshot& snapshot = mHistory.Snapshots[i];
  dropReport(setEditText(snapshot.Text));
  // The stored caret is clamped to the restored text, and any selection is dropped.
  const int32_t caret = clamp(snapshot.Caret);
  if (caret != mCaret)
    touchCaret();
  mCaret = caret;
  mSelStart = mSelEnd = -1;
  updateCaretRect(false);
  updateSelectionRect();
  mHistory.Index = i;
}

bool CReadOutAlt::isWordBreak(int32_t code) const
{
  const int32_t n = mWordBreakChars.length();
  for (int32_t i = 0; i < n; ++i)
    if (mWordBreakChars.unitAt(i) == code)
      return true;
  return false;
}

// Word starts are the non-break units at 0 or after a break. Going back from inside a word gives
// that word's start; otherwise the result is the neighbouring start, or 0 or n past the ends. For
// "ab cd" (starts 0 and 3): pos 4 back gives 3, pos 3 back gives 0, pos 1 forward gives 3 and pos
// 4 forward gives 5. A pos before the first start gives 0.
int32_t CReadOutAlt::findWordStop(int32_t pos, int32_t dir) const
{
  const int32_t n = mEditText.length();
  CArray<int32_t, 16> starts;
  for (int32_t i = 0; i < n; ++i)
    if (!isWordBreak(mEditText.unitAt(i)) && (i == 0 || isWordBreak(mEditText.unitAt(i - 1))))
      starts.add(i);
  int32_t k = -1;
  for (int32_t j = 0; j < starts.count() && starts[j] <= pos; ++j)
    k = j;
  if (k < 0)
    return 0;
  if (dir < 0 && starts[k] < pos)
    return starts[k];
  const int32_t j = k + dir;
  if (j < 0)
    return 0;
  if (j >= starts.count())
    return n;
  return starts[j];
}

void CReadOutAlt::moveCaret(int32_t target, bool shift)
{
  if (!shift) {
    if (target != mCaret)
      touchCaret();
    mCaret = clamp(target);
    mSelStart = mSelEnd = -1;
  } else {
    // With shift the anchor is the existing selection start, or else the old caret, and the
    // selection runs from the anchor to the new caret.
    const int32_t anchor = hasSelection() ? mSelStart : mCaret;
    if (target != mCaret)
      touchCaret();
    mCaret = clamp(target);
    mSelStart = clamp(anchor);
    mSelEnd = mCaret;
  }
  updateCaretRect(false);
  updateSelectionRect();
}

void CReadOutAlt::insertText(const CString& text, bool isWordBreakChar)
{
  // The first ordinary character after a pending group records a snapshot, so a run of typing up
  // to the next word break undoes as one step. Word-break characters only set the pending flag, in
  // onKeyPress.
  if (!isWordBreakChar && mUndoGroupPending) {
    mUndoGroupPending = false;
    pushHistory();
  }
  if (!hasSelection()) {
    // Without a caret the text goes to the end.
    const int32_t at = mCaret < 0 ? mEditText.length() : std::min(mCaret, mEditText.length());
    dropReport(setEditText(spliced(mEditText, at, text, at)));
    // Passing true keeps the scrolled text under the caret steady as it advances.
    setCaretAndSelection(at + text.length(), -1, -1, true);
    return;
  }
  const int32_t lo = std::min(mSelStart, mSelEnd);
  const int32_t hi = std::max(mSelStart, mSelEnd);
  dropReport(setEditText(spliced(mEditText, lo, text, hi)));
  // Replacing a selection puts the caret after the inserted text, with no scroll compensation.
  const int32_t caret = clamp(lo + text.length());
  if (caret != mCaret)
    touchCaret();
  mCaret = caret;
  mSelStart = mSelEnd = -1;
  updateCaretRect(false);
  updateSelectionRect();
}

void CReadOutAlt::deleteKey(bool forward, bool ctrl)
{
  if (hasSelection()) {
    // The snapshot comes before the removal so that undo restores the selected text. The pending
    // flag makes the next typing start a fresh undo step.
    pushHistory();
    mUndoGroupPending = true;
    const int32_t lo = std::min(mSelStart, mSelEnd);
    const int32_t hi = std::max(mSelStart, mSelEnd);
    dropReport(setEditText(spliced(mEditText, lo, CString(), hi)));
    setCaretAndSelection(lo, -1, -1, false);
    return;
  }
  // A caret of -1 means none; a forward delete then does nothing.
  const int32_t caret = std::min(mCaret, mEditText.length());
  if (forward) {
    if (caret < 0)
      return;
    // A plain single-unit delete records no snapshot; it joins the current undo group.
    int32_t end = caret + 1;
    if (ctrl) {
      pushHistory();
      mUndoGroupPending = true;
      // Deletes up to the next word start. For "ab cd" with the caret at 0, the stop is 3 and the
      // text becomes "cd".
      end = findWordStop(caret + 1, +1);
    }
    dropReport(setEditText(spliced(mEditText, caret, CString(), end)));
    // Text after the caret is removed, so the caret index stays where it is.
    updateCaretRect(false);
    return;
  }
  if (caret <= 0)
    return;
  int32_t start = caret - 1;
  if (ctrl) {
    pushHistory();
    mUndoGroupPending = true;
    // For "ab cd", a caret at 5 stops at 3 and removes "cd"; a caret at 3 stops at 0 and removes
    // "ab ".
    start = findWordStop(caret - 1, -1);
  }
  dropReport(setEditText(spliced(mEditText, start, CString(), caret)));
  setCaretAndSelection(start, -1, -1, false);
}

// Focus ------------------------------------------------------------------------------------------

CString CReadOutAlt::cursorTimerPath()
{
  // The timer is looked up below the root view, or below this view when it has no root.
  CObject* rootObject = rootView() ? static_cast<CObject*>(rootView()) : this;
  return rootObject->makeFullName(".window-renderer.cursor-timer");
}

bool CReadOutAlt::isVirtualKeyboardShown()
{
  if (!mIsVirtualKeyboardAllowed)
    return false;
  // Missing global settings count as the keyboard being off.
  CGlobalSettings* settings = mGlobalSettings.find();
  return settings && settings->showVirtualKeyboard;
}

CError* CReadOutAlt::onFocus(CAttrList& parameters)
{
  // The text at focus is kept so that onBlur can tell whether to report a change.
  mCommittedText = mEditText;
  mHasFocus = true;
  const bool isTab = boolOf(parameters, "is-tab");
  // Tab focus always selects everything. A click that focuses with select-on-focus sets
  // mIgnoreFocusClick, so the press does not collapse the selection before release.
  if (mIsSelectAllOnFocus || isTab) {
    const int32_t n = mEditText.length();
    if (mCaret != n)
      touchCaret();
    mCaret = n;
    mSelStart = 0;
    mSelEnd = n;
    updateCaretRect(false);
    updateSelectionRect();
    if (!isTab)
      mIgnoreFocusClick = true;
  }
  mHistory.clear();
  // The first snapshot waits for the first key press of this focus.
  mHistoryInitPending = true;
  invalidate();
  listenObject(cursorTimerPath(), "tick", "cursor-timer");
  if (isVirtualKeyboardShown()) {
    mIsVirtualKeyboardRequested = true;
    if (CWindowRenderer* renderer = getWindowRenderer())
      renderer->keyFocusGraceEnd = (sharedData() ? sharedData()->frameTime : 0.0) + 0.2;
    if (CViewArea* a = area())
      a->requestRedraw();
  }
  if (CError* e = runCommand("focus", &parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::onBlur()
{
  // An error from the toggle returns before any focus state is cleared.
  if (isVirtualKeyboardShown()) {
    CAttrList none;
    if (CError* e = runEvent("popup-toggle", none))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  mHasFocus = false;
  invalidate();
  unlistenObject(cursorTimerPath(), "tick");
  if (CError* e = runCommand("blur", nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  if (mCaret != -1)
    touchCaret();
  // -1 marks no caret and no selection.
  mCaret = mSelStart = mSelEnd = -1;
  updateCaretRect(false);
  updateSelectionRect();
  if (CError* e = mirrorTitle())
    return ZAN_ERROR_PASS(e, getFullName());
  // A change event is sent only when the text differs from its value at focus. It reports
  // paragraph 0, not cancelled.
  if (mEditText == mCommittedText)
    return nullptr;
  mCommittedText = mEditText;
  commitToUIParam();
  CAttrList result;
  result.findOrInsert("text")->value.setLiteralString(mEditText);
  result.findOrInsert("paragraph-index")->value.setInt(0);
  result.findOrInsert("is-cancelled")->value.setInt(0);
  if (CError* e = runEventBridged("editbox-text-changed", result, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::releaseFocus()
{
  if (CWindowRenderer* renderer = getWindowRenderer())
    renderer->keyFocusGraceEnd = 0.0;
  if (CError* e = loseFocus())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::focusNextInTabGroup(bool backward)
{
  // This view is both the owner and the view to skip.
  CView* candidate = nextTabGroupMember(this, mTabGroupListPath, backward, this);
  if (!candidate)
    return nullptr;
  if (CError* e = changeWindowKeyFocus(this, candidate->getFullName(), true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Keys -------------------------------------------------------------------------------------------

CError* CReadOutAlt::onKeyPress(CAttrList& parameters)
{
  const bool ctrl = boolOf(parameters, "is-ctrl");
  const bool shift = boolOf(parameters, "is-shift");
  const int32_t code = intOf(parameters, "keycode");
  // Codes below 1 are ignored, which includes the -1 that pressVirtualKey can send.
  if (code < 1)
    return nullptr;
  // The first key press records the starting snapshot and keeps a copy of that history for Escape.
  if (mHistoryInitPending) {
    mHistoryInitPending = false;
    pushHistory();
    mSavedHistory.copyFrom(mHistory);
  }
  // Codes from 1 to 0xDFFF are typed as a single code unit; higher codes are the editing keys
  // below.
  if (code <= 0xDFFF) {
    // At the length limit typing is dropped, even when a selection would be replaced.
    if (mMaxParagraphLength >= 1 && mEditText.length() >= mMaxParagraphLength)
      return nullptr;
    if (mAcceptChars.count() > 0 && !mAcceptChars.find(code))
      return nullptr;
    const bool wordBreak = isWordBreak(code);
    if (wordBreak)
      mUndoGroupPending = true;
    CString one;
    one.appendUnit(code);
    insertText(one, wordBreak);
    return nullptr;
  }
  const int32_t n = mEditText.length();
  switch (code) {
  case CTextWrapper::kKeyEscape:
    // Reverts to the text recorded at the first key press, then releases focus. When that matches
    // the text at focus, onBlur sends no change event.
    mHistory.copyFrom(mSavedHistory);
    stepHistory(-1);
    if (CError* e = releaseFocus())
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  case CTextWrapper::kKeyForwardDelete:
  case CTextWrapper::kKeyBackspace:
    deleteKey(code == CTextWrapper::kKeyForwardDelete, ctrl);
    return nullptr;
  case CTextWrapper::kKeyTab:
    if (CError* e = focusNextInTabGroup(shift))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  case CTextWrapper::kKeyReturn:
    if (CError* e = releaseFocus())
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  case CTextWrapper::kKeyHome:
  case CTextWrapper::kKeyPageUp:
  case CTextWrapper::kKeyUp:
    moveCaret(0, shift);
    return nullptr;
  case CTextWrapper::kKeyEnd:
  case CTextWrapper::kKeyPageDown:
  case CTextWrapper::kKeyDown:
    moveCaret(n, shift);
    return nullptr;
  case CTextWrapper::kKeyLeft:
  case CTextWrapper::kKeyRight: {
    const bool left = code == CTextWrapper::kKeyLeft;
    int32_t target;
    // Without shift, a selection collapses to its left or right edge. Ctrl jumps by word stops,
    // and the target is clamped to [0, n].
    if (!shift && hasSelection())
      target = left ? std::min(mSelStart, mSelEnd) : std::max(mSelStart, mSelEnd);
    else if (ctrl)
      target = findWordStop(mCaret, left ? -1 : +1);
    else
      target = mCaret + (left ? -1 : 1);
    moveCaret(std::max(0, std::min(target, n)), shift);
    return nullptr;
  }
  case CTextWrapper::kKeySelectAll:
    setCaretAndSelection(n, 0, n, false);
    return nullptr;
  case CTextWrapper::kKeyCut:
  case CTextWrapper::kKeyCopy:
    if (hasSelection()) {
      // Both ends are clamped to the text length before copying.
      const int32_t lo = std::min(std::min(mSelStart, mSelEnd), n);
      const int32_t hi = std::min(std::max(mSelStart, mSelEnd), n);
      CClipboard::setText(mEditText.substr(lo, uint32_t(hi - lo)));
      if (code == CTextWrapper::kKeyCut) {
        // Setting the pending flag makes insertText record a snapshot before the cut, so undo
        // brings the text back.
        mUndoGroupPending = true;
        insertText(CString(), false);
      }
    }
    return nullptr;
  case CTextWrapper::kKeyPaste: {
    CString clip;
    CClipboard::getText(clip);
    // Pasted text goes through filterText; an empty result changes nothing. The pending flag
    // records an undo snapshot before insertion.
    const CString t = filterText(clip);
    if (!t.isEmpty()) {
      mUndoGroupPending = true;
      insertText(t, false);
    }
    return nullptr;
  }
  case CTextWrapper::kKeyUndo:
    stepHistory(-1);
    return nullptr;
  case CTextWrapper::kKeyRedo:
    stepHistory(+1);
    return nullptr;
  default:
    return nullptr;
  }
}

// Pointer --------------------------------------------------------------------------------------------

CError* CReadOutAlt::onMousePress(CAttrList& parameters)
{
  mIsPressed = true;
  // The click that focused the view with select-all keeps that selection until release and only
  // marks an undo group.
  if (mIgnoreFocusClick) {
    mUndoGroupPending = true;
    return nullptr;
  }
  // A double click selects the whole text, with the caret at the end.
  if (boolOf(parameters, "is-double-click")) {
    const int32_t n = mEditText.length();
    if (n != mCaret)
      touchCaret();
    mCaret = n;
    mSelStart = 0;
    mSelEnd = mCaret;
  } else {
    const int32_t p = clamp(charIndexAt(true, doubleOf(parameters, "x")));
    if (p != mCaret)
      touchCaret();
    // The collapsed selection start stays as the anchor that onMouseMove extends.
    mCaret = mSelStart = mSelEnd = p;
  }
  updateCaretRect(false);
  updateSelectionRect();
  mUndoGroupPending = true;
  return nullptr;
}

CError* CReadOutAlt::onMouseMove(CAttrList& parameters)
{
  // Dragging only selects after a press while focused, and never during the focusing click.
  if (!mHasFocus || !mIsPressed || mIgnoreFocusClick)
    return nullptr;
  const int32_t p = clamp(charIndexAt(true, doubleOf(parameters, "x")));
  if (p != mCaret)
    touchCaret();
  mCaret = p;
  mSelStart = clamp(mSelStart);
  mSelEnd = mCaret;
  updateCaretRect(false);
  updateSelectionRect();
  return nullptr;
}

CError* CReadOutAlt::onMouseRelease(CAttrList&)
{
  mIsPressed = false;
  mIgnoreFocusClick = false;
  return nullptr;
}

CError* CReadOutAlt::onMouseEnter()
{
  mIsHovered = true;
  invalidate();
  return nullptr;
}

CError* CReadOutAlt::onMouseExit()
{
  mIsHovered = false;
  invalidate();
  return nullptr;
}

// Blink, clipboard, on-screen keys ---------------------------------------------------------------

CError* CReadOutAlt::onCursorTimer()
{
  // One tick is skipped after any caret change.
  if (mSkipBlink) {
    mSkipBlink = false;
    return nullptr;
  }
  mIsCaretVisible = !mIsCaretVisible;
  updateCaretRect(true);
  return nullptr;
}

CError* CReadOutAlt::onCopy()
{
  // Copies the whole text, not the selection.
  CClipboard::setText(mEditText);
  return nullptr;
}

CError* CReadOutAlt::onPaste()
{
  CString clip;
  CClipboard::getText(clip);
  // Replaces the whole text without an undo snapshot. An error returns before the caret is reset
  // or the value committed.
  if (CError* e = setEditText(clip))
    return ZAN_ERROR_PASS(e, getFullName());
  if (mCaret != -1)
    touchCaret();
  mCaret = mSelStart = mSelEnd = -1;
  updateCaretRect(false);
  updateSelectionRect();
  commitToUIParam();
  return nullptr;
}

CError* CReadOutAlt::onVirtualKeyboardPress(CAttrList& parameters)
{
  if (CError* e = pressVirtualKey(this, parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
