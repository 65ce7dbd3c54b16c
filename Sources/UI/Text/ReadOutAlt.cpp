// Object, binding, measuring, caret and selection rectangles, prepare and
// draw of the editable read-out.

#include "Sources/UI/Text/ReadOutAlt.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaSolver.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Text/ReadOut.h"
#include "Sources/UI/Text/TabGroup.h"
#include "Sources/UI/Views/SectorMap.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

// Glyph slots used when a character has no glyph of its own (kQuestionMark) and for the three-dot
// overflow mark drawn in prepare (kDot).
constexpr int32_t kQuestionMark = 63;
constexpr int32_t kDot = 46;

// Entry for the event table: calls member M on the object, cast to CReadOutAlt, with the event's
// parameters, and passes any failure on with an empty location.
template <CError* (CReadOutAlt::*M)(CAttrList&)>
CError* readOutEventStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<CReadOutAlt*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Equal within the relative tolerance of a double's last bit, so that a
// recomputation without a real change requests no redraw.
bool readOutNearlyEqual(double a, double b)
{
  // A zero equals only a zero, since the tolerance scales with the two magnitudes; 1.0 and 1.0 +
  // 1e-16 count as equal.
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

// Compares two rectangles stored as x, y, width, height, each field with that tolerance.
bool sameRect(const double* a, const double* b)
{
  for (int k = 0; k < 4; ++k)
    if (!readOutNearlyEqual(a[k], b[k]))
      return false;
  return true;
}

// The slot is the character code. The result is the first image layer at that slot, or null when
// the slot is outside the font's images, the image is missing or it has no layers.
CImageLayer* filledLayer(const CFont* font, int32_t slot)
{
  if (slot < 0 || slot >= font->getImageCount())
    return nullptr;
  CImage* image = font->getImage(uint32_t(slot));
  return image && !image->layers.isEmpty() ? &image->layers[0] : nullptr;
}

// Maps an alignment name to -1, 0 or 1: the far name the caller passes ("right" or "bottom") gives
// 1, "center" gives 0, and any other text, empty included, gives -1 (left or top).
int32_t readOutAlignment(const CString& text, const char* far)
{
  if (text == far)
    return 1;
  if (text == "center")
    return 0;
  return -1;
}

// The regular face of the font object, or null when there is no font object.
CFont* altRegularFont(const CFontObject* font)
{
  return font ? font->getFont(CFontObject::kRegular) : nullptr;
}

} // namespace

// Snapshot history ----------------------------------------------------------------------

void ReadOutHistory::resize(int32_t n)
{
  // Trims from the end, so the surviving snapshots keep their indices. The count > 0 test stops
  // the loop at empty when n is negative.
  while (Snapshots.count() > n && Snapshots.count() > 0)
    Snapshots.removeAt(Snapshots.count() - 1);
  while (Snapshots.count() < n)
    Snapshots.addNew();
}

// Leaves the index at -1, no current snapshot.
void ReadOutHistory::clear()
{
  Snapshots.clear();
  Index = -1;
}

// Resizing first reuses the existing snapshot objects; each caret and text is then copied and the
// index is taken over.
void ReadOutHistory::copyFrom(const ReadOutHistory& source)
{
  resize(source.Snapshots.count());
  for (int32_t i = 0; i < source.Snapshots.count(); ++i) {
    Snapshots[i].Caret = source.Snapshots[i].Caret;
    Snapshots[i].Text = source.Snapshots[i].Text;
  }
  Index = source.Index;
}

// Object ------------------------------------------------------------------------------------

CReadOutAlt::CReadOutAlt() = default;
CReadOutAlt::~CReadOutAlt() = default;

CObject* CReadOutAlt::createObject()
{
  return createInPool<CReadOutAlt>();
}

void CReadOutAlt::initObjectClass(CObjectClass* record)
{
  // The view's attributes and events are bound first; the six attributes and four events below are
  // added to them.
  CView::initObjectClass(record);
  CAttrHandlerMap& attrs = record->attrHandlers;
  attrs.bind("element", &controlAttrStub<CReadOutAlt, &CReadOutAlt::attrElement>);
  attrs.bind("font-name", &controlAttrStub<CReadOutAlt, &CReadOutAlt::attrFontName>);
  attrs.bind("text-alignment", &controlAttrStub<CReadOutAlt, &CReadOutAlt::attrTextAlignment>);
  attrs.bind("text-alignment-v", &controlAttrStub<CReadOutAlt, &CReadOutAlt::attrTextAlignmentV>);
  attrs.bind("text-color", &controlAttrStub<CReadOutAlt, &CReadOutAlt::attrTextColor>);
  attrs.bind("title", &controlAttrStub<CReadOutAlt, &CReadOutAlt::attrTitle>);
  CEventMap& events = record->events;
  events.bindPlain("copy", &controlPlainStub<CReadOutAlt, &CReadOutAlt::onCopy>);
  events.bindPlain("cursor-timer", &controlPlainStub<CReadOutAlt, &CReadOutAlt::onCursorTimer>);
  events.bindPlain("paste", &controlPlainStub<CReadOutAlt, &CReadOutAlt::onPaste>);
  // The only event that carries parameters, so it goes through readOutEventStub rather than the
  // plain stub.
  events.bindWithParams("virtual-keyboard-press", &readOutEventStub<&CReadOutAlt::onVirtualKeyboardPress>);
}

CError* CReadOutAlt::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // No element until initChilds sets one. setElement ignores a repeat of the current element, so
  // starting at -1 lets any element from the attributes, 0 included, take effect.
  mElement = -1;
  mGlobalSettings.init(this, "ui.global-settings", gEmptyString, nullptr, gEmptyString);
  mGlobalSettings.required = 1;
  // Three clip areas in a fixed order: caret, selection, text. Their slots are used by
  // setClipArea, draw and xorClipArea.
  mCaretClip = uint32_t(addClipArea());
  mSelectionClip = uint32_t(addClipArea());
  mTextClip = uint32_t(addClipArea());
  setAcceptChars(getAttrString("accept-chars"));
  mIsSelectAllOnFocus = getAttrBool("is-select-all-on-focus");
  mIsVirtualKeyboardAllowed = getAttrBool("is-virtual-keyboard-allowed");
  mMaxParagraphLength = getAttrInt("max-paragraph-length");
  mWordBreakChars = getAttrString("word-break-chars");

  const CString bridge = getAttrString("bridge");
  const CString shared = getAttrString("shared-attribute");
  // A parameter child is made only when "bridge" or "shared-attribute" names one. The pointer the
  // read-out keeps is set through performRegisterUIParam.
  if (!bridge.isEmpty() || !shared.isEmpty()) {
    CObject* param = nullptr;
    if (CError* e = createReadOutParam(this, "ui-param", bridge, shared, param))
      return ZAN_ERROR_PASS(e, getFullName());
  }

  // The path is kept so that detach leaves the same list it joined here.
  mTabGroupListPath = zan::tabGroupListPath(getAttrString("tab-group"));
  if (CError* e = joinTabGroup(this, mTabGroupListPath))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // Applied after the children exist, so a parameter is registered by then; without one setElement
  // does nothing.
  if (CError* e = setElement(getAttrInt("element")))
    return ZAN_ERROR_PASS(e, getFullName());
  // A fixed width or height is copied into "compact-width" or "compact-height". For "compact"
  // those values come from the measured text in updateCompactSize instead.
  const CString& width = getAttrString("width");
  if (width != "compact")
    if (CError* e = setAttribute("compact-width", width, true))
      return ZAN_ERROR_PASS(e, getFullName());
  const CString& height = getAttrString("height");
  if (height != "compact")
    if (CError* e = setAttribute("compact-height", height, true))
      return ZAN_ERROR_PASS(e, getFullName());
  // Color slot 0 is the text color that prepare reads.
  if (CError* e = setColorSlotName(getAttrString("text-color")))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CReadOutAlt::detach()
{
  // Leaves with the same list path that init joined.
  leaveTabGroup(this, mTabGroupListPath);
  CView::detach();
}

CError* CReadOutAlt::setColorSlotName(const CString& name)
{
  // Without a colors record the name is dropped and no failure is reported.
  if (CViewColors* record = colors())
    record->setSlotName(0, name);
  return nullptr;
}

// Binding ------------------------------------------------------------------------------------

void CReadOutAlt::performRegisterUIParam(CUIParam* param)
{
  // The last registered parameter is the one bound.
  mUIParam = param;
}

void CReadOutAlt::onUIParamActivate(CUIParam* param)
{
  // Only the bound parameter affects activity.
  if (param != mUIParam)
    return;
  // This callback cannot return a failure, so it is printed and freed here.
  if (CError* e = updateActivity()) {
    CError::print(e);
    CError::destroy(e);
  }
}

void CReadOutAlt::onUIParamDeactivate(CUIParam* param)
{
  // Both activation and deactivation recompute the disabled state from isActive, so one path
  // serves both.
  onUIParamActivate(param);
}

CString CReadOutAlt::valueTextOf() const
{
  CString text;
  // Empty without a parameter or while the element is -1.
  if (mUIParam && mElement >= 0)
    mUIParam->getValueText(mElement, text, -1, -1, 0);
  return text;
}

CError* CReadOutAlt::onUIParamChange(CUIParam*, int32_t, int32_t)
{
  // An empty value text falls back to "default-value". The text goes through the "title"
  // attribute, whose handler attrTitle passes it to setEditText, so it is filtered and cut like
  // typed text.
  CString text = valueTextOf();
  if (text.isEmpty())
    text = getAttrString("default-value");
  // A value text is shown as it is, braces included.
  if (CError* e = setAttrString("title", text, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::setElement(int32_t element)
{
  // Without a parameter mElement is left as it was, even when a different element is asked for.
  if (!mUIParam || element == mElement)
    return nullptr;
  mElement = element;
  // Activity first, then the text for the new element; onUIParamChange ignores its arguments.
  if (CError* e = updateActivity())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = onUIParamChange(mUIParam, 0, 0))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::updateActivity()
{
  // Disabled only while a parameter is bound and inactive; without a parameter the read-out stays
  // enabled.
  const bool disabled = mUIParam && !mUIParam->isActive();
  if (CError* e = setDisabled(disabled))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CReadOutAlt::commitToUIParam()
{
  if (!mUIParam)
    return;
  const CString current = valueTextOf();
  // An emptied edit text commits "default-value", the same text that onUIParamChange shows for an
  // empty value.
  const CString text = mEditText.isEmpty() ? CString(getAttrString("default-value")) : mEditText;
  // When the text already equals the parameter's text, no edit gesture is opened.
  if (current == text)
    return;
  // beginEdit and endEdit bracket the single setValueText, so the change is one gesture.
  mUIParam->beginEdit(false, -1, nullptr, false);
  mUIParam->setValueText(mElement, text, 0);
  mUIParam->endEdit(false);
}

// Text ------------------------------------------------------------------------------------------

bool CReadOutAlt::isAcceptedChar(int32_t code) const
{
  // Codes outside 1 to 0xDFFF are refused whatever the set holds. An empty set accepts every code
  // in range.
  if (code < 1 || code > 0xDFFF)
    return false;
  return mAcceptChars.count() == 0 || mAcceptChars.find(code) != nullptr;
}

CString CReadOutAlt::filterText(const CString& text) const
{
  CString out;
  const int32_t n = text.length();
  for (int32_t i = 0; i < n; ++i) {
    // Works per code unit. Example: with the accepted set "0123456789." the text "12a.5" becomes
    // "12.5".
    const int32_t c = text.unitAt(i);
    if (isAcceptedChar(c))
      out.appendUnit(c);
  }
  return out;
}

void CReadOutAlt::setAcceptChars(const CString& text)
{
  // The set is rebuilt from scratch, duplicates collapse in the map, and out-of-range codes are
  // skipped. An "accept-chars" made only of such codes leaves the set empty, which accepts
  // everything.
  mAcceptChars.clear();
  const int32_t n = text.length();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = text.unitAt(i);
    if (c >= 1 && c <= 0xDFFF)
      mAcceptChars.findOrAdd(c);
  }
}

CError* CReadOutAlt::mirrorTitle()
{
  // The attribute mirrors the edit text; its queued handler finds the same
  // text and changes nothing.
  if (CError* e = setAttrString("title", mEditText, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::setEditText(const CString& text)
{
  // Filtering comes before the cut, so the limit counts accepted characters; a limit below 1 means
  // no limit. Example: limit 4 and "12a345" filter to "12345", which is cut to "1234".
  CString t = filterText(text);
  if (mMaxParagraphLength >= 1 && t.length() > mMaxParagraphLength)
    t = t.substr(0, uint32_t(mMaxParagraphLength));
  if (t == mEditText)
    return nullptr;
  mEditText = t;
  // A shorter text (a new value while editing, say) pulls the caret and
  // the selection back inside it.
  if (clamp(mCaret) != mCaret)
    touchCaret();
  // clamp keeps -1 (no caret) at -1 and limits other positions to the text length. Example: a
  // caret at 5 in the new text "12" moves to 2.
  mCaret = clamp(mCaret);
  mSelStart = clamp(mSelStart);
  mSelEnd = clamp(mSelEnd);
  // Mirrors first, then measures. updateCompactSize lays the text out, which also moves the caret
  // and selection rectangles.
  if (CError* e = mirrorTitle())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  return nullptr;
}

// Attributes --------------------------------------------------------------------------------------

CError* CReadOutAlt::attrElement(CAttrValue& value)
{
  // Same path as in initChilds; it is ignored while no parameter is bound.
  if (CError* e = setElement(value.getInt()))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::attrFontName(CAttrValue& value)
{
  const CString& path = value.getString();
  // An empty path, an unknown object, or an object that is not a font object is a failure, and the
  // current font stays.
  if (path.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CReadOutAlt_attrFontName_FontNameEmpty Attribute 'font-name' is empty");
  auto* font = dynamic_cast<CFontObject*>(findObject(path));
  if (!font)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CReadOutAlt_attrFontName_NoFont Font '%1' not found.", path);
  // The same font needs no new measurement.
  if (font == mFont)
    return nullptr;
  mFont = font;
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  return nullptr;
}

CError* CReadOutAlt::attrTextAlignment(CAttrValue& value)
{
  const int32_t a = readOutAlignment(value.getString(), "right");
  if (a != mTextAlignment) {
    mTextAlignment = a;
    // Text positions depend on the alignment, so the text is laid out again before the redraw.
    layoutText();
    invalidate();
  }
  return nullptr;
}

CError* CReadOutAlt::attrTextAlignmentV(CAttrValue& value)
{
  const int32_t a = readOutAlignment(value.getString(), "bottom");
  if (a != mTextAlignmentV) {
    mTextAlignmentV = a;
    layoutText();
    invalidate();
  }
  return nullptr;
}

CError* CReadOutAlt::attrTextColor(CAttrValue& value)
{
  // Only the name of slot 0 changes; prepare picks up the color on its next pass.
  if (CError* e = setColorSlotName(value.getString()))
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  return nullptr;
}

CError* CReadOutAlt::attrTitle(CAttrValue& value)
{
  if (CError* e = setEditText(value.getString()))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Geometry -------------------------------------------------------------------------------------

double CReadOutAlt::scale() const
{
  return drawingScale();
}

double CReadOutAlt::innerBorder(int32_t which) const
{
  CViewArea* a = area();
  // Without an area every border counts as 0.
  return a ? a->value(which) : 0.0;
}

int32_t CReadOutAlt::clamp(int32_t position) const
{
  // Positions run from -1 (none) to the text length (after the last character). Example: with
  // length 3, 7 becomes 3 and -4 becomes -1.
  return std::max(-1, std::min(position, mEditText.length()));
}

double CReadOutAlt::charX(int32_t index, bool withScroll) const
{
  // The left edge of character index from the text origin, optionally shifted by the scroll. A
  // negative index gives the origin itself, and an index past the table gives the full width.
  double x = mTextX + (withScroll ? mScrollX : 0.0);
  if (index >= 0)
    x += index < mCharX.count() ? mCharX[index] : mTextWidth;
  return x;
}

int32_t CReadOutAlt::charIndexAt(bool withScroll, double x) const
{
  // A point left of the text gives 0. Otherwise the first character whose left 60% reaches past x
  // wins. Example: for a character spanning 10 to 20, x = 15 gives i (10 + 6 = 16 > 15), while x =
  // 17 gives i + 1.
  if (x < charX(0, withScroll))
    return 0;
  const int32_t n = mEditText.length();
  for (int32_t i = 0; i < n; ++i) {
    const double left = charX(i, withScroll);
    if (left + 0.6 * (charX(i + 1, withScroll) - left) > x)
      return i;
  }
  // Past every character: the end position.
  return n;
}

CImageLayer* CReadOutAlt::glyphOf(int32_t code, double& opacity) const
{
  const CFont* f = altRegularFont(mFont);
  // Opacity is 1 for a font's own glyph and 0.5 for the question-mark glyph drawn in its place.
  // That glyph is used only when the font has at least 64 images, so slot kQuestionMark exists.
  opacity = 1.0;
  if (!f)
    return nullptr;
  if (CImageLayer* own = filledLayer(f, code))
    return own;
  opacity = 0.5;
  return f->getImageCount() >= 64 ? filledLayer(f, kQuestionMark) : nullptr;
}

void CReadOutAlt::layoutText()
{
  const CFont* f = altRegularFont(mFont);
  const int32_t n = mEditText.length();
  // Without a font everything is zero and the offset table has one entry, so charX and the caret
  // still work.
  if (!f) {
    mCharX.clear();
    mCharX.add(0.0);
    mTextTop = mTextX = mBaseline = mTextWidth = mTextHeight = 0.0;
    setClipArea(int32_t(mTextClip), CLayoutRect{});
    updateCaretRect(false);
    updateSelectionRect();
    return;
  }
  const double s = scale();
  // One height for every character: ascent plus descent at the drawing scale.
  mTextHeight = (f->ascent + f->descent) * s;
  mCharX.clear();
  mCharX.reserve(n + 1);
  double x = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    // Each offset is the sum of the advances before it. Advances are floored so glyphs start on
    // whole pixels, except the last, which is rounded half away and fixes the width; a code
    // without a glyph adds nothing. Example: advances 7.6 and 7.6 at scale 1 give offsets 0, 7,
    // 15.
    mCharX.add(x);
    double opacity = 1.0;
    if (const CImageLayer* layer = glyphOf(mEditText.unitAt(i), opacity)) {
      const double w = layer->advance * s * layer->inverseScale;
      x += i == n - 1 ? roundHalfAway(w) : std::floor(w);
    }
  }
  mCharX.add(x);
  mTextWidth = x;

  const double l = innerBorder(CViewArea::kInnerLeft);
  const double t = innerBorder(CViewArea::kInnerTop);
  const double r = innerBorder(CViewArea::kInnerRight);
  const double b = innerBorder(CViewArea::kInnerBottom);
  const CLayoutRect box = area() ? area()->totalRect() : CLayoutRect{};
  const double availW = box.width - l - r;
  const double availH = box.height - t - b;
  // An overflowing text is always right-aligned, and its left limit is the left border, where
  // drawing and the caret stop; otherwise the limit is 0.
  mIsOverflowing = mTextWidth > availW;
  mOverflowLeft = mIsOverflowing ? l : 0.0;
  const int32_t alignment = mIsOverflowing ? 1 : mTextAlignment;
  // Right alignment keeps 2 scaled pixels free, the caret's width. Example: box 100, borders 4 and
  // 4, text 50, scale 1 give x = 4 + 92 - 50 - 2 = 44.
  if (alignment == 1)
    mTextX = l + availW - mTextWidth - 2.0 * s;
  else if (alignment == 0)
    mTextX = l + (availW - mTextWidth) * 0.5;
  else
    mTextX = l;
  if (mTextAlignmentV == 1)
    mTextTop = t + availH - mTextHeight;
  else if (mTextAlignmentV == 0)
    mTextTop = t + (availH - mTextHeight) * 0.5;
  else
    mTextTop = t;
  mBaseline = mTextTop + f->ascent * s;
  // Glyphs are clipped to the inner box.
  setClipArea(int32_t(mTextClip), CLayoutRect{l, t, availW, availH});
  // The caret and selection rectangles depend on the new offsets, so they follow every layout.
  updateCaretRect(false);
  updateSelectionRect();
}

void CReadOutAlt::setRect(double* field, uint32_t slot, const double* rect)
{
  // Both the old and the new rectangle are invalidated, so the old caret or selection is erased
  // and the new one drawn. The clip slot moves with it for the xor in draw.
  invalidateRect(CLayoutRect{field[0], field[1], field[2], field[3]});
  std::copy(rect, rect + 4, field);
  setClipArea(int32_t(slot), CLayoutRect{rect[0], rect[1], rect[2], rect[3]});
  invalidateRect(CLayoutRect{rect[0], rect[1], rect[2], rect[3]});
}

void CReadOutAlt::updateCaretRect(bool forceRedraw)
{
  const double m = mOverflowLeft;
  const double w = 2.0 * scale();
  double rect[4] = {0, 0, 0, 0};
  double scroll = 0.0;
  if (mCaret >= 0) {
    // The scroll starts from the current one only while the text overflows, otherwise from 0. It
    // is raised until the caret reaches the left limit, then, while overflowing, lowered so the
    // text's left edge does not pass that limit, then capped by r.
    double sc = mIsOverflowing ? mScrollX : 0.0;
    const double cx = charX(mCaret, false);
    if (sc + cx < m)
      sc = m - cx;
    if (mIsOverflowing && m < sc + mTextX)
      sc = m - mTextX;
    const double r = charX(mEditText.length(), false) + cx - charX(mCaret + 1, false) + w;
    if (r < sc + cx)
      sc = r - cx;
    scroll = sc;
    // The caret is drawn one pixel left of the character edge, 2 scaled pixels wide and as tall as
    // the text. One that would start farther left than the limit minus its width keeps an empty
    // rectangle and is not shown.
    const double x = sc + cx - 1.0;
    if (x >= m - w) {
      rect[0] = x;
      rect[1] = mTextTop;
      rect[2] = w;
      rect[3] = mTextHeight;
    }
  }
  // A scroll change moves every glyph, so the whole view is redrawn.
  if (!readOutNearlyEqual(scroll, mScrollX)) {
    mScrollX = scroll;
    invalidate();
  }
  // Only a moved caret changes its clip; forceRedraw repaints an unmoved one.
  if (!sameRect(rect, mCaretRect))
    setRect(mCaretRect, mCaretClip, rect);
  else if (forceRedraw)
    invalidateRect(CLayoutRect{mCaretRect[0], mCaretRect[1], mCaretRect[2], mCaretRect[3]});
}

void CReadOutAlt::updateSelectionRect()
{
  double rect[4] = {0, 0, 0, 0};
  // A selection needs both ends set and different; the ends may come in either order.
  if (mSelStart >= 0 && mSelEnd >= 0 && mSelStart != mSelEnd) {
    const int32_t lo = std::min(mSelStart, mSelEnd);
    const int32_t hi = std::max(mSelStart, mSelEnd);
    const double x1 = charX(lo, true);
    const double x2 = charX(hi, true);
    // The left edge is held at the overflow limit, so a part scrolled out of view is not
    // highlighted.
    const double xs = std::max(mOverflowLeft, x1);
    rect[0] = xs;
    rect[1] = mTextTop;
    rect[2] = x2 - xs;
    rect[3] = mTextHeight;
    // A non-empty rectangle is also clipped to the inner box, with the borders rounded half away,
    // and it becomes zero-size when nothing is left. Example: box width 100, right border 4,
    // selection 90 to 110 gives width 96 - 90 = 6.
    if (rect[2] >= 1e-5 && rect[3] >= 1e-5) {
      const double lr = roundHalfAway(innerBorder(CViewArea::kInnerLeft));
      const double tr = roundHalfAway(innerBorder(CViewArea::kInnerTop));
      const double rr = roundHalfAway(innerBorder(CViewArea::kInnerRight));
      const double br = roundHalfAway(innerBorder(CViewArea::kInnerBottom));
      const CLayoutRect box = area() ? area()->totalRect() : CLayoutRect{};
      const double x = std::max(xs, lr);
      const double width = std::min(xs + rect[2], box.width - rr) - x;
      const double y = std::max(mTextTop, tr);
      const double height = std::min(mTextTop + rect[3], box.height - br) - y;
      if (width <= 0 || height <= 0) {
        rect[2] = rect[3] = 0.0;
      } else {
        rect[0] = x;
        rect[1] = y;
        rect[2] = width;
        rect[3] = height;
      }
    }
  }
  if (!sameRect(rect, mSelectionRect))
    setRect(mSelectionRect, mSelectionClip, rect);
}

// Size and area ----------------------------------------------------------------------------------

CError* CReadOutAlt::updateCompactSize()
{
  // Lays out first, so the measured width and height are current.
  layoutText();
  const double s = scale();
  // Only "compact" sides follow the text. Values are stored unscaled, and the height is rounded up
  // in pixels first. Example: height 13.2 at scale 2 gives 14 / 2 = 7.
  if (getAttrString("width") == "compact")
    if (CError* e = setAttrDouble("compact-width", mTextWidth / s, true))
      return ZAN_ERROR_PASS(e, getFullName());
  if (getAttrString("height") == "compact")
    if (CError* e = setAttrDouble("compact-height", std::ceil(mTextHeight) / s, true))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  const double s = scale();
  // A new scale changes the measured content size, so the solver is told, unless the area already
  // carries the content-size marker.
  if (!(s == mLastScale)) {
    mLastScale = s;
    CViewArea* a = area();
    if (a && a->solver() && !a->runMarker(CViewAreaSolver::kContentSizeList))
      a->solver()->markContentChanged(a);
  }
  layoutText();
  // Caret and selection are saved, cleared and laid out once, then restored (clamped to the text)
  // and laid out again. This recomputes the scroll and rectangles from an empty state; touchCaret
  // runs whenever the caret position changes.
  const int32_t caret = mCaret;
  const int32_t selStart = mSelStart;
  const int32_t selEnd = mSelEnd;
  if (mCaret != -1)
    touchCaret();
  mCaret = mSelStart = mSelEnd = -1;
  updateCaretRect(false);
  updateSelectionRect();
  if (clamp(caret) != mCaret)
    touchCaret();
  mCaret = clamp(caret);
  mSelStart = clamp(selStart);
  mSelEnd = clamp(selEnd);
  updateCaretRect(false);
  updateSelectionRect();
  // A pending request for the on-screen keyboard is cleared and served here.
  if (mIsVirtualKeyboardRequested) {
    mIsVirtualKeyboardRequested = false;
    if (CError* e = openViewVirtualKeyboard(this))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Prepare and draw --------------------------------------------------------------------------------

bool CReadOutAlt::prepare()
{
  // Focus or hover selects the "Hover" color state, otherwise the default state.
  selectColorState(mHasFocus || mIsHovered ? CString("Hover") : CString());
  const CFont* f = altRegularFont(mFont);
  // Without a font the previous records are kept; without shared data they are cleared and no new
  // ones are made.
  if (!f)
    return true;
  mGlyphDraws.clear();
  if (!sharedData())
    return true;
  const CColor* color = getSlotColor(colors(), 0);
  const CLayoutRect origin = area() ? area()->totalRect() : CLayoutRect{};
  const double s = scale();
  double limit = mOverflowLeft;
  CImageLayer* dot = nullptr;
  double dw = 0.0;
  // An unfocused overflowing text gets three dots at the left when the font has a dot glyph. The
  // cut limit moves right by three dot widths to make room.
  if (!mHasFocus && mIsOverflowing && f->getImageCount() >= kDot + 1) {
    dot = filledLayer(f, kDot);
    if (dot) {
      dw = std::floor(s * dot->advance * dot->inverseScale);
      limit = mOverflowLeft + 3.0 * dw;
    }
  }
  // One row in window pixels for every glyph.
  const int32_t y = roundToPixel(origin.y + mBaseline);
  double firstX = 0.0;
  const int32_t n = mEditText.length();
  for (int32_t i = 0; i < n; ++i) {
    const double x = charX(i, true);
    // When unfocused, characters whose left edge lies left of the limit are skipped. When focused,
    // all are recorded and the text clip cuts them.
    if (!mHasFocus && limit > x)
      continue;
    const int32_t code = mEditText.unitAt(i);
    double opacity = 1.0;
    CImageLayer* layer = glyphOf(code, opacity);
    if (!layer)
      continue;
    ReadOutGlyphDraw* record = mGlyphDraws.add(ReadOutGlyphDraw{roundToPixel(origin.x + x), y, nullptr});
    prepareImageLayer(record->Job, layer, color, true, false, opacity);
    // firstX is the left edge of the first drawn character whose code is not 32. The dots go one,
    // two and three dot widths left of it: with firstX 30 and dw 4 they sit at 26, 22 and 18.
    if (code != 32 && firstX == 0.0)
      firstX = x;
  }
  if (dot)
    for (int k = 1; k <= 3; ++k) {
      ReadOutGlyphDraw* record = mGlyphDraws.add(ReadOutGlyphDraw{roundToPixel(origin.x + firstX - k * dw), y, nullptr});
      prepareImageLayer(record->Job, dot, color, true, false, 1.0);
    }
  return true;
}

void CReadOutAlt::draw(CSector* context)
{
  CIntRect clip;
  // Glyphs are blitted only when the text clip overlaps this sector, clipped to it and shifted by
  // the sector's origin. Records with no job, no layer or zero opacity are skipped.
  if (clipSlotToContext(clipSlot(int32_t(mTextClip)), context, clip))
    for (const ReadOutGlyphDraw& record : mGlyphDraws) {
      if (!record.Job || !record.Job->info.layer || record.Job->info.opacity == 0)
        continue;
      context->target->drawImage(record.Job->info, record.X - context->originX, record.Y - context->originY, clip);
    }
  // Caret and selection show only while focused. A selection is shown by xoring its clip area and
  // hides the caret, which otherwise appears only while mIsCaretVisible is set.
  if (!mHasFocus)
    return;
  if (hasSelection()) {
    xorClipArea(context, int32_t(mSelectionClip));
    return;
  }
  if (mCaret >= 0 && mIsCaretVisible)
    xorClipArea(context, int32_t(mCaretClip));
}

} // namespace zan
