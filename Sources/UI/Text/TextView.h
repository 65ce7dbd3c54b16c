#pragma once
// "ui:textview", the framework's general text element: a label, a list of
// paragraphs (from a dynamic list, a value list or its own definition
// children) with hover, selection and an active item, a popup list whose
// items open sub-lists, and an editable text. It can open a temporary edit
// box over one of its paragraphs and takes the edited text back, and it
// serves the on-screen keyboard.
//
// Ownership: the view owns its text layout (CTextWrapper), its draw
// records, strings, arrays and targets. The edit box, the click-to-edit
// timer and the tab-group value list are objects of the tree; the view
// keeps only their names or a plain pointer.
// Threads: main thread only, except draw, which tile workers run (several
// at once for one view); draw only reads the prepared records and the
// layout fields that prepare left. No locks.
// Failures are reports with a location line of this class and the view's
// full name; a handler stops at the first failure and keeps what it set.
//
// Files: TextView.cpp (object, attributes, paragraph list, edit-box
// bookkeeping), TextViewInput.cpp (focus, keys, tab groups, popup lists,
// pointer, edit box, on-screen keyboard), TextViewDraw.cpp (area updates,
// content size, scrolling, prepare and draw).

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CColor;
class CDynList;
class CGlobalSettings;
class CImage;
class CImageLayer;
class CValueList;
struct CPrepareJob;

// One prepared glyph or inline image of a visible line.
struct CTextCharDraw
{
  double X0 = 0.0;
  double X1 = 0.0;
  int32_t PixelX = 0;
  int32_t PixelY = 0;
  CPrepareJob* Layers[8] = {};
  int32_t LayerCount = 0;
};

// One visible line: its records left to right and the sub-list arrow.
struct CTextLineDraw
{
  double StartY = 0.0;
  uint8_t HasRule = 0;
  COwnedArray<CTextCharDraw> Chars;
  uint8_t HasArrow = 0;
  int32_t ArrowX = 0;
  int32_t ArrowY = 0;
  CPrepareJob* ArrowLayer = nullptr;
};

class CTextView : public CView, public CTextWrapperOwner
{
public:
  CTextView();
  ~CTextView() override;

  static CObject* createObject();
  // CView's names, then the 16 attributes and 8 events in table order.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;
  // Leaves the tab group, then detaches as every view.
  void detach() override;

  // Focus and keys (TextViewInput.cpp) ---------------------------------------

  [[nodiscard]] CError* onBlur() override;
  [[nodiscard]] CError* onFocus(CAttrList& parameters) override;
  [[nodiscard]] CError* onKeyPress(CAttrList& parameters) override;

  // Pointer (TextViewInput.cpp) ----------------------------------------------

  [[nodiscard]] CError* onMouseEnter() override;
  [[nodiscard]] CError* onMouseExit() override;
  [[nodiscard]] CError* onMouseTopExit() override;
  [[nodiscard]] CError* onMouseMove(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseReleaseR(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseWheel(CAttrList& parameters) override;
  // A popup list hears this from its sub-list once a choice was made there;
  // it runs the commands of "popup-closed" (a popup list closes on them).
  [[nodiscard]] CError* onPopupClosed() override;

  [[nodiscard]] CError* dumpDebug(CObject* object, int32_t depth, const CStringArray* extra) override;

  // Area updates and drawing (TextViewDraw.cpp) ----------------------------

  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  void draw(CSector* context) override;
  bool prepare() override;

  // Attribute handlers, in table order -----------------------------------------

  [[nodiscard]] virtual CError* attrFontName(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsParagraphHoverable(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsParagraphSelectable(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsTextWrapped(CAttrValue& value);
  [[nodiscard]] virtual CError* attrLineHeightModifier(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMaxTextHeight(CAttrValue& value);
  [[nodiscard]] virtual CError* attrParagraphHoverColor(CAttrValue& value);
  [[nodiscard]] virtual CError* attrParagraphSelectColor(CAttrValue& value);
  [[nodiscard]] virtual CError* attrParagraphSelectTextColor(CAttrValue& value);
  [[nodiscard]] virtual CError* attrParagraphSpacing(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextAlignment(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextAlignmentV(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextColor(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextColor1(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTextColor2(CAttrValue& value);
  [[nodiscard]] virtual CError* attrTitle(CAttrValue& value);

  // Event handlers, in table order ---------------------------------------------

  [[nodiscard]] virtual CError* onAutoClick(CAttrList& parameters);
  [[nodiscard]] virtual CError* onCopy();
  [[nodiscard]] virtual CError* onCursorTimer();
  [[nodiscard]] virtual CError* onEditboxTextChanged(CAttrList& parameters);
  [[nodiscard]] virtual CError* onEditboxTimer();
  [[nodiscard]] virtual CError* onPaste();
  [[nodiscard]] virtual CError* onTextSourceUpdate();
  [[nodiscard]] virtual CError* onVirtualKeyboardPress(CAttrList& parameters);

  // Raises "text-changed".
  [[nodiscard]] virtual CError* notifyTextChanged();
  // Sets "compact-width" and "compact-height" from the text; the layout
  // solver calls it for an area marked for measuring.
  [[nodiscard]] CError* updateCompactSize() override;

  // Operations for other classes ----------------------------------------------

  // The edit box over a paragraph (-1: the selected one) at the next area
  // update; check runs the rename check first.
  [[nodiscard]] CError* requestParagraphEdit(int32_t paragraph, bool check);
  void closeEditBox();
  // Moves the selection to the nearest existing paragraph.
  [[nodiscard]] CError* applySelectedParagraph(bool notify);
  [[nodiscard]] CError* updateFromTextSource();
  // Asks the window to give the key focus to a view (empty: none).
  [[nodiscard]] CError* changeKeyFocus(const CString& viewName, bool isTab);
  [[nodiscard]] CError* focusNextInTabGroup(bool backward);
  [[nodiscard]] CError* openPopupList(int32_t paragraph, bool& opened);
  [[nodiscard]] CError* openEditBox();
  [[nodiscard]] CError* openVirtualKeyboard();
  void updateRemoveGlyphHover(double x, double y);
  [[nodiscard]] CError* updateScrollRatios();
  [[nodiscard]] CError* scrollToParagraph(double onlyBelowTop);
  // Scrolls the selected paragraph into view.
  [[nodiscard]] CError* revealSelectedParagraph();
  void placeRemoveGlyph(bool alsoPrepare);

  // A right press keeps the key focus on a text view, and only text views
  // get "auto-click".
  bool isTextView() const override { return true; }

  // CTextWrapperOwner -------------------------------------------------------------

  double textScale() override;
  void updateHighlightAreas() override;
  void invalidateTextRect(double x, double y, double width, double height) override;
  void invalidateText() override;
  void markTextAreaChanged() override;

  // State read by subclasses and tests ------------------------------------------

  CTextWrapper* layout() const { return mLayout; }
  bool hasKeyFocus() const { return mHasKeyFocus; }
  bool hasNoItems() const { return mHasNoItems; }
  bool isEditBoxOnClick() const { return mIsEditBoxOnClick; }
  bool isEditBoxOnSingleClick() const { return mIsEditBoxOnSingleClick; }
  bool isEditBoxOnDblClick() const { return mIsEditBoxOnDblClick; }
  bool isEditBoxRequested() const { return mIsEditBoxRequested; }
  bool isVirtualKeyboardRequested() const { return mIsVirtualKeyboardRequested; }
  bool isOverRemoveGlyph() const { return mIsOverRemoveGlyph; }
  bool isGlyphPressed() const { return mIsGlyphPressed; }
  bool isHighlightShown() const { return mHighlightShown; }
  const CString& editBoxPath() const { return mEditBoxPath; }
  int32_t editParagraph() const { return mEditParagraph; }
  const CString& tabGroupListPath() const { return mTabGroupListPath; }
  const CString& textAtFocus() const { return mTextAtFocus; }
  const CString& titleText() const { return mTitleText; }
  const CStringArray& sourceItems() const { return mSourceItems; }
  int32_t dynListId() const { return mDynListId; }
  double disabledParagraphOpacity() const { return mDisabledParagraphOpacity; }
  const int32_t* removeGlyphRect() const { return mRemoveGlyphRect; }
  const COwnedArray<CTextLineDraw>& lineDrawList() const { return mLineDrawList; }
  int32_t caretClip() const { return int32_t(mCaretClip); }
  int32_t hoverClip() const { return int32_t(mHoverClip); }
  int32_t selectClip() const { return int32_t(mSelectClip); }
  int32_t selectionClip(int32_t i) const { return int32_t(mSelectionClips[i]); }
  CObject* editBoxTimer() const { return mEditBoxTimer; }
  void setPendingHoverPoint(double x, double y)
  {
    mPendingHoverPoint[0] = x;
    mPendingHoverPoint[1] = y;
  }

protected:
  // The dynamic list of the text source, or null.
  CDynList* textSourceList();
  // Sets an attribute to a text as it is: no reference expansion; handler
  // and listeners run.
  [[nodiscard]] CError* setTextLiterally(const char* name, const CString& text);

private:
  [[nodiscard]] CError* joinTabGroup();
  [[nodiscard]] CError* findRemoveGlyph();
  [[nodiscard]] CError* setColorSlotName(int32_t slot, const CString& name);
  [[nodiscard]] CError* setColorSlotAttr(int32_t slot, CAttrValue& value);
  CString cutAtSeparator(const CString& text) const;
  void requestAreaRedraw();
  void markContentChanged();
  [[nodiscard]] CError* removeParagraphAt(double x, double y);
  [[nodiscard]] CError* sendPopupResult(int32_t after);
  [[nodiscard]] CError* runCommandsOf(const char* event, CAttrList* parameters);
  void clearHover();
  // The colour of slot s when the slot-colour object has one of its own.
  const CColor* ownSlotColor(int32_t slot);
  // The colour of layer k of a record (prepare); may set the line colour.
  const CColor* layerColor(const TextLine& line, const TextChar& c, int32_t layer, const CColor*& lineColor);
  void setClipFromText(uint32_t slot, double x, double y, double w, double h);
  double windowScale() const;

  uint32_t mDrawClip = 1;
  CTextWrapper* mLayout = nullptr;
  uint32_t mCaretClip = 0;
  double mDisabledParagraphOpacity = 0.0;
  bool mDoSendSameResult = false;
  bool mDoUpdateWhenFocused = false;
  const CColor* mHoverColor = nullptr;
  const CColor* mSelectColor = nullptr;
  const CColor* mSelectTextColor = nullptr;
  CPrepareJob* mRemoveGlyphLayer = nullptr;
  int32_t mRemoveGlyphRect[4] = {0, 0, 0, 0};
  CTarget<CDynList*> mTextSourceList;
  CImageLayer* mDynListArrowImage = nullptr;
  int32_t mDynListId = 0;
  int32_t mDynListParentId = 0;
  int32_t mDynListParentItem = 0;
  CString mEditBoxPath;
  int32_t mEditRequestParagraph = -1;
  CObject* mEditBoxTimer = nullptr;
  int32_t mEditParagraph = -1;
  double mPendingHoverPoint[2] = {0.0, 0.0};
  CString mFontName;
  CTarget<CGlobalSettings*> mGlobalSettings;
  bool mHighlightShown = false;
  uint32_t mHoverClip = 0;
  bool mIsAcceptEnter = false;
  bool mIsEditBoxOnClick = false;
  bool mEditBoxJustClosed = false;
  bool mIsEditBoxOnDblClick = false;
  bool mIsEditBoxOnSingleClick = false;
  bool mHasKeyFocus = false;
  bool mIsPressed = false;
  bool mHasNoItems = false;
  bool mIsOverRemoveGlyph = false;
  bool mIsGlyphPressed = false;
  bool mIsSelectAllOnFocus = false;
  bool mIsTextWrapped = false;
  bool mIsVirtualKeyboardAllowed = false;
  double mLastTextHeight = 0.0;
  int32_t mMaxParagraphLength = 0;
  double mMaxTextHeight = 0.0;
  bool mIsEditBoxRequested = false;
  bool mIsVirtualKeyboardRequested = false;
  CString mTextAtFocus;
  CImage* mRemoveGlyph = nullptr;
  int32_t mScrollParagraph = -1;
  double mScrollToSelectionUntil = 0.0;
  TextRect* mSelectionRects = nullptr;
  uint32_t mSelectClip = 0;
  uint32_t mSelectionClips[3] = {0, 0, 0};
  CString mSeparatorChar;
  CString mTabGroupListPath;
  CTarget<CValueList*> mTextSourceValues;
  CStringArray mSourceItems;
  CString mTitleText;
  COwnedArray<CTextLineDraw> mLineDrawList;
};

} // namespace zan
