#pragma once
// "ui:readout-alt": a one-line read-out of one element of a UI parameter
// that the user can edit in place. It keeps its own string, measures each
// character with the glyphs of one font, draws the glyphs itself and has
// its own caret, selection, horizontal scroll and undo history; the edited
// text goes to the parameter when the read-out loses the key focus (or at
// once after "paste").
//
// Geometry is in content pixels (relative to the view's area); glyph draw
// records are window pixels. A text wider than its box is right-aligned;
// while focused the caret scrolls it, otherwise "..." stands in for the
// characters cut at the left.
//
// Ownership: the read-out owns its strings, snapshots and draw records; the
// UI parameter ("ui-param") is its child, the font belongs to the shared
// data, the tab-group list to the root view.
// Threads: main thread only, except draw, which tile workers run (several
// at once); draw only reads the flags, the draw records and the clip slots.
// Failures are reports with a location line and the view's full name.
//
// Files: ReadOutAlt.cpp (object, binding, geometry, prepare and draw),
// ReadOutAltInput.cpp (focus, keys, pointer, history, clipboard, blink, tab
// groups, on-screen keyboard).

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CFontObject;
class CGlobalSettings;
class CImageLayer;
class CUIParam;
struct CPrepareJob;

// One undo step: the text and where the caret stood.
struct ReadOutSnapshot : public CZanMemAllocator
{
  int32_t Caret = 0;
  CString Text;
};

// Snapshots and the index of the current one (-1: none).
struct ReadOutHistory
{
  COwnedArray<ReadOutSnapshot> Snapshots;
  int32_t Index = -1;

  // Appends empty snapshots or frees those past n, the last first.
  void resize(int32_t n);
  void clear();
  void copyFrom(const ReadOutHistory& source);
};

// A glyph to blit at window pixels (X, Y).
struct ReadOutGlyphDraw
{
  int32_t X = 0;
  int32_t Y = 0;
  CPrepareJob* Job = nullptr;
};

class CReadOutAlt : public CView, public CUIParamUpdateHandler
{
public:
  CReadOutAlt();
  ~CReadOutAlt() override;

  static CObject* createObject();
  // The view's names, then the six attributes and four events in table
  // order.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;
  // Leaves the tab group, then detaches as every view.
  void detach() override;

  // Focus, keys and pointer (ReadOutAltInput.cpp) ---------------------------

  [[nodiscard]] CError* onBlur() override;
  [[nodiscard]] CError* onFocus(CAttrList& parameters) override;
  [[nodiscard]] CError* onKeyPress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseEnter() override;
  [[nodiscard]] CError* onMouseExit() override;
  [[nodiscard]] CError* onMouseMove(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;

  // Area, size and drawing ------------------------------------------------------

  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  [[nodiscard]] CError* updateCompactSize() override;
  void draw(CSector* context) override;
  bool prepare() override;

  // CUIParamUpdateHandler -----------------------------------------------------------

  void performRegisterUIParam(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  // Shows the element's value text, "default-value" when it has none.
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  // Attribute and event handlers, in table order ---------------------------------

  [[nodiscard]] virtual CError* attrElement(CAttrValue& value);
  [[nodiscard]] virtual CError* attrFontName(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextAlignment(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextAlignmentV(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextColor(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTitle(CAttrValue& value);
  [[nodiscard]] virtual CError* onCopy();
  [[nodiscard]] virtual CError* onCursorTimer();
  [[nodiscard]] virtual CError* onPaste();
  [[nodiscard]] virtual CError* onVirtualKeyboardPress(CAttrList& parameters);

  // Binding ----------------------------------------------------------------------------

  [[nodiscard]] CError* setElement(int32_t element);
  [[nodiscard]] CError* updateActivity();
  // Writes the edit text (or "default-value" for an empty one) to the
  // parameter as one gesture, unless it is the parameter's text already.
  void commitToUIParam();

  // Text and geometry ------------------------------------------------------------------

  // Filters, cuts to the longest length, stores, measures and redraws.
  [[nodiscard]] CError* setEditText(const CString& text);
  // The characters that may be stored, in order.
  CString filterText(const CString& text) const;
  bool isAcceptedChar(int32_t code) const;
  void setAcceptChars(const CString& text);
  void layoutText();
  void updateCaretRect(bool forceRedraw);
  void updateSelectionRect();
  double charX(int32_t index, bool withScroll) const;
  int32_t charIndexAt(bool withScroll, double x) const;

  // State read by tests ---------------------------------------------------------------

  const CString& editText() const { return mEditText; }
  const CString& committedText() const { return mCommittedText; }
  int32_t caret() const { return mCaret; }
  int32_t selStart() const { return mSelStart; }
  int32_t selEnd() const { return mSelEnd; }
  int32_t element() const { return mElement; }
  bool hasFocus() const { return mHasFocus; }
  bool isCaretVisible() const { return mIsCaretVisible; }
  bool isOverflowing() const { return mIsOverflowing; }
  double overflowLeft() const { return mOverflowLeft; }
  double textX() const { return mTextX; }
  double textTop() const { return mTextTop; }
  double textWidth() const { return mTextWidth; }
  double textHeight() const { return mTextHeight; }
  double baseline() const { return mBaseline; }
  double scrollX() const { return mScrollX; }
  int32_t textAlignment() const { return mTextAlignment; }
  int32_t textAlignmentV() const { return mTextAlignmentV; }
  const CArray<double, 8>& charXs() const { return mCharX; }
  const double* caretRect() const { return mCaretRect; }
  const double* selectionRect() const { return mSelectionRect; }
  const CArray<ReadOutGlyphDraw, 4>& glyphDraws() const { return mGlyphDraws; }
  const ReadOutHistory& history() const { return mHistory; }
  const CString& tabGroupListPath() const { return mTabGroupListPath; }
  CUIParam* uiParam() const { return mUIParam; }
  CFontObject* font() const { return mFont; }
  int32_t caretClip() const { return int32_t(mCaretClip); }
  int32_t selectionClip() const { return int32_t(mSelectionClip); }
  int32_t textClip() const { return int32_t(mTextClip); }
  int32_t maxParagraphLength() const { return mMaxParagraphLength; }

private:
  // Input (ReadOutAltInput.cpp).
  void touchCaret();
  void setCaretAndSelection(int32_t caret, int32_t selStart, int32_t selEnd, bool keepAnchor);
  void pushHistory();
  void stepHistory(int32_t delta);
  int32_t findWordStop(int32_t pos, int32_t dir) const;
  bool isWordBreak(int32_t code) const;
  bool hasSelection() const;
  void moveCaret(int32_t target, bool shift);
  void insertText(const CString& text, bool isWordBreak);
  void deleteKey(bool forward, bool ctrl);
  [[nodiscard]] CError* releaseFocus();
  [[nodiscard]] CError* focusNextInTabGroup(bool backward);
  bool isVirtualKeyboardShown();
  CString cursorTimerPath();

  // Geometry (ReadOutAlt.cpp).
  int32_t clamp(int32_t position) const;
  CImageLayer* glyphOf(int32_t code, double& opacity) const;
  double scale() const;
  double innerBorder(int32_t which) const;
  void setRect(double* field, uint32_t slot, const double* rect);
  CString valueTextOf() const;
  [[nodiscard]] CError* setColorSlotName(const CString& name);
  [[nodiscard]] CError* mirrorTitle();

  CArray<double, 8> mCharX;
  double mCaretRect[4] = {0, 0, 0, 0};
  uint32_t mCaretClip = 0;
  bool mIsCaretVisible = true;
  bool mSkipBlink = false;
  int32_t mCaret = -1;
  double mTextTop = 0.0;
  bool mIgnoreFocusClick = false;
  int32_t mElement = 0; // -1 (none) from init on
  ReadOutHistory mSavedHistory;
  CString mCommittedText;
  CFontObject* mFont = nullptr;
  CTarget<CGlobalSettings*> mGlobalSettings;
  ReadOutHistory mHistory;
  CMap<int32_t, uint8_t> mAcceptChars;
  bool mHasFocus = false;
  bool mIsHovered = false;
  bool mIsPressed = false;
  bool mIsSelectAllOnFocus = false;
  bool mIsVirtualKeyboardAllowed = false;
  double mLastScale = 0.0;
  int32_t mMaxParagraphLength = -1;
  bool mUndoGroupPending = false;
  bool mHistoryInitPending = false;
  bool mIsVirtualKeyboardRequested = false;
  double mSelectionRect[4] = {0, 0, 0, 0};
  uint32_t mSelectionClip = 0;
  int32_t mSelStart = -1;
  int32_t mSelEnd = -1;
  CString mTabGroupListPath;
  CString mEditText;
  int32_t mTextAlignment = -1;
  int32_t mTextAlignmentV = -1;
  uint32_t mTextClip = 0;
  double mOverflowLeft = 0.0;
  // The text is wider than its box (kept apart from mOverflowLeft, which is
  // 0 for a box without a left border).
  bool mIsOverflowing = false;
  double mTextX = 0.0;
  double mBaseline = 0.0;
  double mScrollX = 0.0;
  double mTextWidth = 0.0;
  double mTextHeight = 0.0;
  CUIParam* mUIParam = nullptr;
  CString mWordBreakChars;
  CArray<ReadOutGlyphDraw, 4> mGlyphDraws;
};

} // namespace zan
