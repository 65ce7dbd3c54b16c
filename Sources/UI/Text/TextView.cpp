#include "Sources/UI/Text/TextView.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Text/TabGroup.h"
#include "Sources/UI/Views/ViewColors.h"

#include <new>

namespace zan {

namespace {

template <CError* (CTextView::*M)(CAttrValue&)>
CError* textViewAttrStub(CObject* object, CAttrValue& value)
{
  if (CError* e = (static_cast<CTextView*>(object)->*M)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

template <CError* (CTextView::*M)()>
CError* textViewPlainStub(CObject* object)
{
  if (CError* e = (static_cast<CTextView*>(object)->*M)())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

template <CError* (CTextView::*M)(CAttrList&)>
CError* textViewEventStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<CTextView*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

const CString& stringParam(CAttrList& parameters, const char* name)
{
  CAttrList::Node* node = parameters.find(name);
  return node ? node->value.getString() : gEmptyString;
}

} // namespace

CTextView::CTextView() = default;

CTextView::~CTextView()
{
  delete mLayout;
}

CObject* CTextView::createObject()
{
  return createInPool<CTextView>();
}

void CTextView::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  CAttrHandlerMap& attrs = record->attrHandlers;
  attrs.bind("font-name", &textViewAttrStub<&CTextView::attrFontName>);
  attrs.bind("is-paragraph-hoverable", &textViewAttrStub<&CTextView::attrIsParagraphHoverable>);
  attrs.bind("is-paragraph-selectable", &textViewAttrStub<&CTextView::attrIsParagraphSelectable>);
  attrs.bind("is-text-wrapped", &textViewAttrStub<&CTextView::attrIsTextWrapped>);
  attrs.bind("line-height-modifier", &textViewAttrStub<&CTextView::attrLineHeightModifier>);
  attrs.bind("max-text-height", &textViewAttrStub<&CTextView::attrMaxTextHeight>);
  attrs.bind("paragraph-hover-color", &textViewAttrStub<&CTextView::attrParagraphHoverColor>);
  attrs.bind("paragraph-select-color", &textViewAttrStub<&CTextView::attrParagraphSelectColor>);
  attrs.bind("paragraph-select-text-color", &textViewAttrStub<&CTextView::attrParagraphSelectTextColor>);
  attrs.bind("paragraph-spacing", &textViewAttrStub<&CTextView::attrParagraphSpacing>);
  attrs.bind("text-alignment", &textViewAttrStub<&CTextView::attrTextAlignment>);
  attrs.bind("text-alignment-v", &textViewAttrStub<&CTextView::attrTextAlignmentV>);
  attrs.bind("text-color", &textViewAttrStub<&CTextView::attrTextColor>);
  attrs.bind("text-color1", &textViewAttrStub<&CTextView::attrTextColor1>);
  attrs.bind("text-color2", &textViewAttrStub<&CTextView::attrTextColor2>);
  attrs.bind("title", &textViewAttrStub<&CTextView::attrTitle>);
  CEventMap& events = record->events;
  events.bindWithParams("auto-click", &textViewEventStub<&CTextView::onAutoClick>);
  events.bindPlain("copy", &textViewPlainStub<&CTextView::onCopy>);
  events.bindPlain("cursor-timer", &textViewPlainStub<&CTextView::onCursorTimer>);
  events.bindWithParams("editbox-text-changed", &textViewEventStub<&CTextView::onEditboxTextChanged>);
  events.bindPlain("editbox-timer", &textViewPlainStub<&CTextView::onEditboxTimer>);
  events.bindPlain("paste", &textViewPlainStub<&CTextView::onPaste>);
  events.bindPlain("text-source-update", &textViewPlainStub<&CTextView::onTextSourceUpdate>);
  events.bindWithParams("virtual-keyboard-press", &textViewEventStub<&CTextView::onVirtualKeyboardPress>);
}

// Lifecycle -----------------------------------------------------------------------

CError* CTextView::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mDisabledParagraphOpacity = getAttrDouble("disabled-paragraph-opacity");
  mSeparatorChar = getAttrString("separator-char");
  mDrawClip = 1;
  mIsAcceptEnter = getAttrBool("is-accept-enter");
  mIsEditBoxOnDblClick = getAttrBool("is-editbox-on-dblclick");
  mIsEditBoxOnSingleClick = !mIsEditBoxOnDblClick && getAttrBool("is-editbox-on-singleclick");
  mIsEditBoxOnClick = !mIsEditBoxOnDblClick && getAttrBool("is-editbox-on-click");
  mIsSelectAllOnFocus = getAttrBool("is-select-all-on-focus");
  mIsVirtualKeyboardAllowed = getAttrBool("is-virtual-keyboard-allowed");
  mDoSendSameResult = getAttrBool("do-send-same-result");
  mDoUpdateWhenFocused = getAttrBool("do-update-when-focused");
  mMaxParagraphLength = getAttrInt("max-paragraph-length");
  if (CError* e = joinTabGroup())
    return ZAN_ERROR_PASS(e, getFullName());

  mCaretClip = uint32_t(addClipArea());
  mHoverClip = uint32_t(addClipArea());
  mSelectClip = uint32_t(addClipArea());
  for (uint32_t& slot : mSelectionClips)
    slot = uint32_t(addClipArea());

  delete mLayout;
  mLayout = new (CMemPool::allocateOrAbort(sizeof(CTextWrapper))) CTextWrapper(this);
  mLayout->IsPassword = getAttrBool("is-password");
  mLayout->IsReadOnly = getAttrBool("is-read-only");
  mLayout->setAcceptChars(getAttrString("accept-chars"));
  mLayout->setActivePrefix(getAttrString("active-paragraph-prefix"));
  mLayout->AllowNoParagraphs = getAttrBool("allow-no-paragraphs");
  mIsTextWrapped = getAttrBool("is-text-wrapped");
  mLayout->setTextWrapped(mIsTextWrapped);
  mLayout->MaxParagraphLength = mMaxParagraphLength;
  mSelectionRects = mLayout->SelectionRects;

  mGlobalSettings.init(this, "ui.global-settings", gEmptyString, nullptr, gEmptyString);
  mGlobalSettings.required = 1;
  if (getAttrBool("is-paragraph-removable"))
    if (CError* e = findRemoveGlyph())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::joinTabGroup()
{
  mTabGroupListPath = zan::tabGroupListPath(getAttrString("tab-group"));
  return zan::joinTabGroup(this, mTabGroupListPath);
}

CError* CTextView::findRemoveGlyph()
{
  CImageSetObject* holder = nullptr;
  if (CError* e = findObjectByAttr(holder, "remove-paragraph-image-set", false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!holder)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CTextView_init_BadRemoveParagraphImageSet Image set not found");
  CImageSet* set = holder->getImageSet();
  mRemoveGlyph = nullptr;
  if (set) {
    const int32_t slot = set->findRange(getAttrString("remove-paragraph-glyph"));
    if (slot < set->getImageCount())
      mRemoveGlyph = set->getImage(slot);
  }
  if (!mRemoveGlyph)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CTextView_init_BadRemoveGlyph Glyph not found");
  return nullptr;
}

CError* CTextView::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setColorSlotName(3, getAttrString("text-color")))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setColorSlotName(4, getAttrString("text-color1")))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setColorSlotName(5, getAttrString("text-color2")))
    return ZAN_ERROR_PASS(e, getFullName());

  if (getAttrString("title").isEmpty()) {
    mLayout->clearParagraphs();
    mTextSourceList.init(this, gEmptyString, gEmptyString, nullptr, "text-source");
    if (CDynList* list = mTextSourceList.find()) {
      (void)list;
      mDynListParentId = getAttrInt("dynamic-list-parent-id");
      mDynListParentItem = getAttrInt("dynamic-list-parent-item");
      mTextSourceList.listen("dynamic-list-updated", "text-source-update");
      if (CImage* arrow = CImageSetObject::findImage("is.button", "DynListArrow", false))
        mDynListArrowImage = arrow->layers.count() > 0 ? &arrow->layers[0] : nullptr;
      if (CError* e = updateFromTextSource())
        return ZAN_ERROR_PASS(e, getFullName());
    } else {
      mTextSourceValues.init(this, gEmptyString, gEmptyString, nullptr, "text-source");
      mTextSourceValues.required = getAttrBool("is-text-source-forced") ? 1 : 0;
      mTextSourceValues.listen("values-changed", "text-source-update");
      if (mTextSourceValues.find()) {
        if (CError* e = updateFromTextSource())
          return ZAN_ERROR_PASS(e, getFullName());
      } else {
        CStringArray texts;
        CValueList::collectItems(this, texts);
        for (const CString* t : texts)
          mLayout->addParagraph(*t);
        if (CError* e = updateCompactSize())
          return ZAN_ERROR_PASS(e, getFullName());
      }
    }
  }

  const int32_t maxItems = getAttrInt("max-item-count");
  if (maxItems > 0) {
    mLayout->updateLayout();
    const double height =
        ((maxItems + 1) * (mLayout->FontAscent + mLayout->FontDescent) + maxItems * mLayout->ParagraphSpacing) /
        windowScale();
    if (CError* e = setAttrDouble("max-text-height", height, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  mLayout->selectParagraph(getAttrInt("selected-paragraph"));
  mScrollParagraph = mLayout->SelectedParagraph;
  mScrollToSelectionUntil = getTime() + 1.0;
  markContentChanged();
  return nullptr;
}

// Paragraph list --------------------------------------------------------------------

CDynList* CTextView::textSourceList()
{
  return mTextSourceList.owner ? mTextSourceList.find() : nullptr;
}

CString CTextView::cutAtSeparator(const CString& text) const
{
  if (mSeparatorChar.isEmpty())
    return text;
  const int32_t at = text.findLast(mSeparatorChar);
  return at >= 0 ? text.substr(0, uint32_t(at)) : text;
}

CError* CTextView::updateFromTextSource()
{
  mHasNoItems = false;
  CStringArray items;
  int32_t selection = -1;
  CValueList* values = nullptr;
  if (CDynList* list = textSourceList()) {
    mDynListId = list->getListItemFlags(mDynListParentId, mDynListParentItem);
    mSourceItems.clear();
    list->itemCache.removeKey(mDynListId);
    list->getListItems(mDynListId, mSourceItems);
    for (int32_t i = 0; i < mSourceItems.count(); ++i) {
      CString t = cutAtSeparator(mSourceItems[i]);
      if (CDynList::getItemFlag(list, mDynListId, i))
        t = setListItemEnabled(t, false);
      items.add(t);
    }
    selection = list->getListSelection(mDynListId);
  } else if (mTextSourceValues.owner && (values = mTextSourceValues.find()) != nullptr) {
    mSourceItems = values->items;
    // Absent means every value: a typed read alone would give 0, value 0.
    const int32_t single = getAttrString("text-source-single-value").isEmpty()
                               ? -1
                               : getAttrInt("text-source-single-value");
    if (single >= 0) {
      items.add(single < mSourceItems.count() ? cutAtSeparator(mSourceItems[single]) : CString());
    } else {
      for (const CString* t : mSourceItems)
        items.add(cutAtSeparator(*t));
    }
  }

  if (items.isEmpty()) {
    if (CError* e = setAttrInt("is-disabled", 1, true))
      return ZAN_ERROR_PASS(e, getFullName());
    mLayout->clearParagraphs();
    mHasNoItems = true;
  } else if (CError* e = setAttrInt("is-disabled", 0, true)) {
    return ZAN_ERROR_PASS(e, getFullName());
  }
  // Paragraphs already holding their text keep their wrapping and state.
  while (mLayout->paragraphCount() > items.count())
    mLayout->removeParagraph(mLayout->paragraphCount() - 1);
  for (int32_t i = 0; i < items.count(); ++i) {
    if (i >= mLayout->paragraphCount())
      mLayout->addParagraph(items[i]);
    else if (!(mLayout->Paragraphs[i].RawText == items[i]))
      mLayout->setParagraphText(i, items[i]);
  }
  if (mHasNoItems)
    mLayout->addParagraph(getAttrString("no-items-title"));
  if (selection >= 0)
    mLayout->setActiveParagraph(selection);
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  updateHighlightAreas();
  invalidate();
  if (CError* e = runEventBridged("text-source-updated", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::applySelectedParagraph(bool notify)
{
  mLayout->updateLayout();
  const int32_t current = mLayout->SelectedParagraph;
  const int32_t n = mLayout->paragraphCount();
  const int32_t target = n == 0 ? -1 : (current < 0 ? 0 : (current < n - 1 ? current : n - 1));
  if (target == current && !mLayout->paragraphAt(target).IsUnavailable)
    return nullptr;
  if (notify)
    if (CError* e = runEventBridged("selected-paragraph-changed", false))
      return ZAN_ERROR_PASS(e, getFullName());
  mLayout->selectParagraph(target);
  return nullptr;
}

// Edit-box bookkeeping ------------------------------------------------------------

CError* CTextView::requestParagraphEdit(int32_t paragraph, bool check)
{
  const CString& event = getAttrString("editbox-can-rename-event");
  if (check && !event.isEmpty()) {
    CObject* target = findObject(getAttrString("editbox-can-rename-target"));
    if (!target)
      return nullptr;
    if (CError* e = target->runEvent(event))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  mEditRequestParagraph = paragraph;
  mIsEditBoxRequested = true;
  requestAreaRedraw();
  return nullptr;
}

void CTextView::closeEditBox()
{
  if (!mEditBoxPath.isEmpty()) {
    if (CObject* box = findObject(mEditBoxPath)) {
      CString inner = mEditBoxPath;
      inner.append(".readout");
      unlistenObject(inner, "editbox-text-changed");
      box->releaseBridged();
    }
  }
  mEditBoxPath = CString();
  mEditParagraph = -1;
  invalidate();
  if (CError* e = runEventBridged("editbox-hidden", false)) {
    // Closing always completes; the listener's failure is only shown.
    CError::print(e);
    CError::destroy(e);
  }
}

CError* CTextView::onEditboxTextChanged(CAttrList& parameters)
{
  mEditBoxJustClosed = true;
  closeEditBox();
  CAttrList::Node* cancelled = parameters.find("is-cancelled");
  if (cancelled && cancelled->value.getBool())
    return nullptr;
  CString text = stringParam(parameters, "text");
  if (text.isEmpty())
    text = getAttrString("editbox-empty-value");
  int32_t p = 0;
  if (!mIsEditBoxOnDblClick && !mIsEditBoxOnSingleClick) {
    CAttrList::Node* index = parameters.find("paragraph-index");
    p = index ? index->value.getInt() : 0;
  }
  if (mLayout->paragraphAt(p).RawText == text)
    return nullptr;
  mLayout->setParagraphText(p, text);
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = notifyTextChanged())
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  if (CError* e = updateScroller())
    return ZAN_ERROR_PASS(e, getFullName());
  CAttrList result;
  result.findOrInsert("paragraph-index")->value.setInt(p);
  if (CError* e = runEventBridged("paragraph-text-changed", result, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::onEditboxTimer()
{
  if (mEditBoxTimer) {
    unlistenObject(mEditBoxTimer->getFullName(), "tick");
    mEditBoxTimer->releaseBridged();
    mEditBoxTimer = nullptr;
  }
  if (CError* e = requestParagraphEdit(-1, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::onTextSourceUpdate()
{
  if (CError* e = updateFromTextSource())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::notifyTextChanged()
{
  if (CError* e = runEventBridged("text-changed", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Attribute handlers --------------------------------------------------------------

CError* CTextView::attrFontName(CAttrValue& value)
{
  const CString name = value.getString();
  if (name.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CTextView_attrFontName_FontNameEmpty Attribute 'font-name' is empty");
  if (name == mFontName)
    return nullptr;
  mFontName = name;
  CFontObject* font = dynamic_cast<CFontObject*>(findObject(name));
  if (!font)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CTextView_attrFontName_NoFont Font '%1' not found.", name);
  if (CError* e = mLayout->setFontObject(font))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::attrIsParagraphHoverable(CAttrValue& value)
{
  mLayout->IsParagraphHoverable = value.getBool();
  return nullptr;
}

CError* CTextView::attrIsParagraphSelectable(CAttrValue& value)
{
  mLayout->IsParagraphSelectable = value.getBool();
  return nullptr;
}

CError* CTextView::attrIsTextWrapped(CAttrValue& value)
{
  const bool on = value.getBool();
  if (on != mIsTextWrapped) {
    mIsTextWrapped = on;
    mLayout->setTextWrapped(on);
  }
  return nullptr;
}

CError* CTextView::attrLineHeightModifier(CAttrValue& value)
{
  mLayout->setLineHeightModifier(value.getDouble());
  return nullptr;
}

CError* CTextView::attrMaxTextHeight(CAttrValue& value)
{
  mMaxTextHeight = value.getDouble();
  requestAreaRedraw();
  return nullptr;
}

CError* CTextView::setColorSlotName(int32_t slot, const CString& name)
{
  if (CViewColors* record = colors())
    record->setSlotName(slot, name);
  return nullptr;
}

// Every colour attribute names one slot and redraws, changed or not.
CError* CTextView::setColorSlotAttr(int32_t slot, CAttrValue& value)
{
  if (CError* e = setColorSlotName(slot, value.getString()))
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  return nullptr;
}

CError* CTextView::attrParagraphHoverColor(CAttrValue& value) { return setColorSlotAttr(0, value); }
CError* CTextView::attrParagraphSelectColor(CAttrValue& value) { return setColorSlotAttr(1, value); }
CError* CTextView::attrParagraphSelectTextColor(CAttrValue& value) { return setColorSlotAttr(2, value); }
CError* CTextView::attrTextColor(CAttrValue& value) { return setColorSlotAttr(3, value); }
CError* CTextView::attrTextColor1(CAttrValue& value) { return setColorSlotAttr(4, value); }
CError* CTextView::attrTextColor2(CAttrValue& value) { return setColorSlotAttr(5, value); }

CError* CTextView::attrParagraphSpacing(CAttrValue& value)
{
  mLayout->setParagraphSpacing(value.getDouble());
  return nullptr;
}

CError* CTextView::attrTextAlignment(CAttrValue& value)
{
  const CString& text = value.getString();
  const uint32_t alignment = text == "left"      ? CTextWrapper::kLeft
                             : text == "right"   ? CTextWrapper::kRight
                             : text == "justify" ? CTextWrapper::kJustify
                                                 : CTextWrapper::kCentre;
  if (alignment != mLayout->TextAlignment) {
    mLayout->setTextAlignment(alignment);
    invalidate();
  }
  return nullptr;
}

CError* CTextView::attrTextAlignmentV(CAttrValue& value)
{
  const bool top = value.getString() == "top";
  if (top != (mLayout->IsTopAligned != 0)) {
    mLayout->setTopAligned(top);
    invalidate();
  }
  return nullptr;
}

CError* CTextView::attrTitle(CAttrValue& value)
{
  if (mHasKeyFocus && !mDoUpdateWhenFocused)
    return nullptr;
  const CString text = value.getString();
  if (mLayout->paragraphAt(0).Text == text && mLayout->paragraphCount() < 2)
    return nullptr;
  mTitleText = text;
  mLayout->clearParagraphs();
  mLayout->addParagraph(mTitleText);
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  if (mHasKeyFocus)
    mLayout->selectAll(true);
  if (CError* e = runEventBridged("title-changed", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CTextView::setTextLiterally(const char* name, const CString& text)
{
  if (CError* e = setAttrString(name, text, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Debug dump ------------------------------------------------------------------------

CError* CTextView::dumpDebug(CObject* object, int32_t depth, const CStringArray* extra)
{
  if (object && object != this)
    return CView::dumpDebug(object, depth, extra);
  CStringArray lines;
  if (extra)
    lines = *extra;
  mLayout->dumpLayout(lines);
  if (CError* e = CView::dumpDebug(object, depth, &lines))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Owner side of the layout --------------------------------------------------------

double CTextView::windowScale() const
{
  return drawingScale();
}

double CTextView::textScale()
{
  return windowScale();
}

void CTextView::invalidateTextRect(double x, double y, double width, double height)
{
  invalidateRect(CLayoutRect{x, y, width, height});
}

void CTextView::invalidateText()
{
  invalidate();
}

void CTextView::markTextAreaChanged()
{
  requestAreaRedraw();
}

void CTextView::requestAreaRedraw()
{
  if (CViewArea* a = area())
    a->requestRedraw();
}

void CTextView::markContentChanged()
{
  CViewArea* a = area();
  if (a && a->solver() && !a->isInRunningPass())
    a->solver()->markContentChanged(a);
}

} // namespace zan
