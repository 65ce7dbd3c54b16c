/*
 * Implements the caption view by keeping one CCaptionText record in step with the view and handing
 * measuring and drawing to it. The class record binds five attribute handlers. init points the
 * record at the view and its scale, and initChilds copies fixed sizes into the compact ones and
 * assigns colour slots. Font and title changes remeasure through updateCompactSize before
 * redrawing, and area updates copy the total rect into the record and ask the solver to measure
 * again when the drawing scale changes. prepare has the record build its drawing entries on the
 * main thread, and draw only paints them.
 */
#include "Sources/UI/Controls/Caption.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Views/ViewColors.h"

#include <cmath>

namespace zan {

namespace {

// Exact texts: case matters.
int32_t captionAlignment(const CString& text, const char* far)
{
  // far is compared first, so a text is checked against "right" or "bottom" before "center";
  // "left", "top" or an empty text all end at -1.
  if (text == far)
    return 1;
  if (text == "center")
    return 0;
  return -1;
}

} // namespace

CCaption::CCaption()
{
  // -1 means no colour slot; the slots become 0 and 1 only in initChilds, and only when the view
  // has a colour record.
  mText.textSlot = -1;
  mText.shadowSlot = -1;
  // Zero until init stores the real drawing scale.
  mText.scale = 0.0;
}

CCaption::~CCaption() = default;

CObject* CCaption::createObject()
{
  return createInPool<CCaption>();
}

void CCaption::initObjectClass(CObjectClass* record)
{
  // The base registers the view's handlers first; the five bindings below add the caption's own.
  CView::initObjectClass(record);
  CAttrHandlerMap& attrs = record->attrHandlers;
  attrs.bind("font-name", &controlAttrStub<CCaption, &CCaption::attrFontName>);
  attrs.bind("text-alignment", &controlAttrStub<CCaption, &CCaption::attrTextAlignment>);
  attrs.bind("text-alignment-v", &controlAttrStub<CCaption, &CCaption::attrTextAlignmentV>);
  attrs.bind("text-color", &controlAttrStub<CCaption, &CCaption::attrTextColor>);
  attrs.bind("title", &controlAttrStub<CCaption, &CCaption::attrTitle>);
}

CError* CCaption::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // The record keeps a pointer back to this view.
  mText.view = this;
  // Read once here; a later change of "right-side-gap" does not reach the record.
  mText.rightGap = getAttrDouble("right-side-gap");
  // Measured at the window's scale from the start: a caption whose area
  // never moves (at its parent's origin, empty until measured) would
  // otherwise wait for an area update that never comes.
  mText.scale = drawingScale();
  return nullptr;
}

CError* CCaption::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // A fixed size is the compact size too, so a parent that sizes by its
  // children's compact sizes sees it.
  const CString& width = getAttrString("width");
  // E.g. width "120" also becomes compact-width "120"; a "compact" width is left for
  // updateCompactSize to fill from the measured text.
  if (width != "compact")
    if (CError* e = setAttribute("compact-width", width, true))
      return ZAN_ERROR_PASS(e, getFullName());
  const CString& height = getAttrString("height");
  if (height != "compact")
    if (CError* e = setAttribute("compact-height", height, true))
      return ZAN_ERROR_PASS(e, getFullName());
  // Without a colour record both slots stay -1, and attrTextColor writes nothing either.
  if (CViewColors* record = colors()) {
    record->setSlotName(0, getAttrString("text-color"));
    mText.textSlot = 0;
    const CString& shadow = getAttrString("shadow-color");
    // An empty "shadow-color" leaves shadowSlot at -1, so no shadow slot is named.
    if (!shadow.isEmpty()) {
      record->setSlotName(1, shadow);
      mText.shadowSlot = 1;
    }
  }
  return nullptr;
}

// Attributes ---------------------------------------------------------------------------

CError* CCaption::attrFontName(CAttrValue& value)
{
  const CString& path = value.getString();
  if (path.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CCaption_attrFontName_FontNameEmpty Attribute 'font-name' is empty");
  // An object at the path that is not a font gives the same "not found" report as no object.
  auto* font = dynamic_cast<CFontObject*>(findObject(path));
  if (!font)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CCaption_attrFontName_NoFont Font '%1' not found.", path);
  // Setting the same font again neither remeasures nor redraws.
  if (font == mText.font)
    return nullptr;
  // Stored before measuring, so updateCompactSize lays out with the new font.
  mText.font = font;
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  return nullptr;
}

void CCaption::setAlignment(int32_t& field, const CString& text, const char* far)
{
  const int32_t a = captionAlignment(text, far);
  // Redraws only on a real change; "left" after "top" both give -1 and cause no redraw.
  if (a != field) {
    field = a;
    invalidate();
  }
}

CError* CCaption::attrTextAlignment(CAttrValue& value)
{
  setAlignment(mText.alignH, value.getString(), "right");
  return nullptr;
}

CError* CCaption::attrTextAlignmentV(CAttrValue& value)
{
  setAlignment(mText.alignV, value.getString(), "bottom");
  return nullptr;
}

CError* CCaption::attrTextColor(CAttrValue& value)
{
  // Always writes slot 0, the text slot; the view redraws even when it has no colour record.
  if (CViewColors* record = colors())
    record->setSlotName(0, value.getString());
  invalidate();
  return nullptr;
}

CError* CCaption::attrTitle(CAttrValue& value)
{
  const CString& title = value.getString();
  // An unchanged title neither remeasures nor raises "title-changed", so listeners see one event
  // per real change.
  if (title == mText.text)
    return nullptr;
  mText.text = title;
  // Measured before the event, so a listener that reads the compact size already gets the new
  // title's size.
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  if (CError* e = runEventBridged("title-changed", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Size and area ----------------------------------------------------------------------

CError* CCaption::updateCompactSize()
{
  // fine is false: the compact size does not keep the last advance's fraction.
  mText.layout(mText.textWidth, mText.textHeight, false);
  // The layout is in device pixels; dividing by the scale gives view units, e.g. 150 device pixels
  // at scale 1.5 give a compact width of 100.
  const double scale = drawingScale();
  if (getAttrString("width") == "compact")
    if (CError* e = setAttrDouble("compact-width", mText.textWidth / scale, true))
      return ZAN_ERROR_PASS(e, getFullName());
  // Whole device pixels up, so the text's last row is never cut.
  if (getAttrString("height") == "compact")
    if (CError* e = setAttrDouble("compact-height", std::ceil(mText.textHeight) / scale, true))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CCaption::getTextSize(double& width, double& height, bool fine)
{
  mText.layout(width, height, fine);
}

CError* CCaption::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  CViewArea* a = area();
  const CLayoutRect& r = a->totalRect();
  // The record draws at the full total rect; its alignment works inside these bounds.
  mText.x = r.x;
  mText.y = r.y;
  mText.width = r.width;
  mText.height = r.height;
  mText.rightInset = a->value(CViewArea::kInnerRight);
  const double scale = drawingScale();
  // init stored the scale already, so the first update at an unchanged scale does not mark the
  // content again.
  if (scale != mText.scale) {
    mText.scale = scale;
    // Measured again at the new scale, unless this pass is measuring it.
    if (a->solver() && !a->runMarker(CViewAreaSolver::kContentSizeList))
      a->solver()->markContentChanged(a);
  }
  return nullptr;
}

// Drawing ------------------------------------------------------------------------------

bool CCaption::prepare()
{
  // Returns false when the record has nothing to draw, e.g. no font.
  return mText.draw();
}

void CCaption::draw(CSector* context)
{
  mText.drawImages(context);
}

} // namespace zan
