#include "Sources/UI/Controls/SimpleSlider.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Controls/MultiChangeDisplay.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewColors.h"

#include <cmath>

namespace zan {

namespace {

enum Piece : int32_t { kPieceStart, kPieceMiddle, kPieceEnd };
enum Prepared : int32_t { kTrackStart, kTrackMiddle, kTrackEnd, kShadow, kThumb, kPushedThumb };

int32_t nearestPixel(double a)
{
  return int32_t(std::round(a));
}

} // namespace

CSimpleSlider::CSimpleSlider() = default;
CSimpleSlider::~CSimpleSlider() = default;

CObject* CSimpleSlider::createObject()
{
  return createZeroedInPool<CSimpleSlider>();
}

void CSimpleSlider::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  record->attrHandlers.bind("ui-style-shadow-hidden",
                            &controlAttrStub<CSimpleSlider, &CSimpleSlider::attrUiStyleShadowHidden>);
}

CError* CSimpleSlider::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mGlobalSettings.init(this, CString("ui.global-settings"), gEmptyString, nullptr, gEmptyString);
  mHover = false;
  mShadowHidden = false;
  mVertical = getAttrBool("is-vertical");
  mValue = 0.0;
  for (int32_t& slot : mPieceSlots)
    slot = addClipArea();
  return nullptr;
}

CError* CSimpleSlider::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = findObjectChecked(mController, CString(".ui-param-controller")))
    return ZAN_ERROR_PASS(e, getFullName());
  mMultiChangeDisplay.init(this, gEmptyString, gEmptyString, nullptr, "multichange-display");
  return nullptr;
}

// Values and activity -----------------------------------------------------------

CError* CSimpleSlider::onUIParamChange(CUIParam* param, int32_t, int32_t)
{
  const double v = param->getNormValue(0, -1)[0];
  if (std::fabs(v - mValue) > (std::fabs(v) + std::fabs(mValue)) * 2.2204461e-16) {
    mValue = v;
    invalidate();
  }
  return nullptr;
}

void CSimpleSlider::onUIParamActivate(CUIParam*)
{
  CError::printAndDestroy(setDisabled(getAttrBool("is-disabled")));
}

void CSimpleSlider::onUIParamDeactivate(CUIParam*)
{
  CError::printAndDestroy(setDisabled(true));
}

CError* CSimpleSlider::attrUiStyleShadowHidden(CAttrValue& value)
{
  mShadowHidden = value.getBool();
  invalidate();
  return nullptr;
}

// Geometry -----------------------------------------------------------------------

CError* CSimpleSlider::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  getImageSize(0, true, mThumbSize[0], mThumbSize[1], true);
  const CLayoutRect& r = area()->totalRect();
  const int32_t axis = mVertical ? 1 : 0;
  const int32_t cross = 1 - axis;
  const double length = mVertical ? r.height : r.width;
  mTravel = length - mThumbSize[axis];
  getAlignedImageCoords(0, true, -1, -1, 1, mOrigin[0], mOrigin[1]);
  mThumb[0] = mOrigin[0];
  mThumb[1] = mOrigin[1];
  mThumb[cross] += nearestPixel((mVertical ? r.width : r.height) * 0.5);

  double s2[2] = {0.0, 0.0};
  double s4[2] = {0.0, 0.0};
  getImageSize(2, true, s2[0], s2[1], true);
  getImageSize(4, true, s4[0], s4[1], true);
  const double startLength = s2[axis];
  const double endLength = s4[axis];
  const double crossLength = mVertical ? r.width : r.height;
  const double spans[3][2] = {{0.0, startLength}, {startLength, length - endLength}, {length - endLength, length}};
  for (int32_t i = 0; i < 3; ++i) {
    CLayoutRect slot;
    if (mVertical)
      slot = CLayoutRect{0.0, spans[i][0], crossLength, spans[i][1] - spans[i][0]};
    else
      slot = CLayoutRect{spans[i][0], 0.0, spans[i][1] - spans[i][0], crossLength};
    setClipArea(mPieceSlots[i], slot);
    mPieces[i][0] = mThumb[0];
    mPieces[i][1] = mThumb[1];
  }
  mPieces[kPieceStart][axis] = mOrigin[axis] + nearestPixel(startLength * 0.5);
  mPieces[kPieceMiddle][axis] = mOrigin[axis];
  mPieces[kPieceEnd][axis] = mOrigin[axis] + nearestPixel(length - endLength * 0.5);
  placeThumb();
  return nullptr;
}

void CSimpleSlider::placeThumb()
{
  const int32_t axis = mVertical ? 1 : 0;
  mThumb[axis] = mOrigin[axis] + nearestPixel(mThumbSize[axis] * 0.5 + mValue * mTravel);
}

CError* CSimpleSlider::updateCompactSize()
{
  double w = 0.0;
  double h = 0.0;
  getImageSize(0, true, w, h, true);
  const double s = drawingScale();
  if (CError* e = setAttrDouble("compact-width", s > 0.0 ? w / s : 0.0, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrDouble("compact-height", s > 0.0 ? h / s : 0.0, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

bool CSimpleSlider::isOverThumb(double x, double y)
{
  if (!area())
    return false;
  const CLayoutRect& r = area()->totalRect();
  const double tx = mThumb[0] - r.x;
  const double ty = mThumb[1] - r.y;
  const double hw = kHitBox * mThumbSize[0];
  const double hh = kHitBox * mThumbSize[1];
  return tx - hw <= x && x <= tx + hw && ty - hh <= y && y <= ty + hh;
}

bool CSimpleSlider::isDragging() const
{
  return mController && mController->isDragActive();
}

// Painting -------------------------------------------------------------------------

const CColor* CSimpleSlider::paletteColor(const char* name, bool hover)
{
  CViewColors* record = colors();
  if (hover && record)
    record->findOrAddState(CString("Hover"));
  CDynamicPalette* palette = record && record->rootColors ? record->rootColors->palette : nullptr;
  if (!palette)
    return nullptr;
  CString path(name);
  if (hover)
    path.append(CString("_Hover"));
  return palette->getColor(path, 0.0);
}

bool CSimpleSlider::prepare()
{
  placeThumb();
  const CColor* pit = paletteColor("CSSliderBarPit", false);
  for (int32_t i = 0; i < 3; ++i)
    drawImageSet(mImages[kTrackStart + i], 2 + i, true, false, pit, 1.0);
  if (!mShadowHidden)
    drawImageSet(mImages[kShadow], 5, true, false, paletteColor("Shadow", false), 1.0);
  const CColor* bar = paletteColor("CSSliderBar", mHover);
  drawImageSet(mImages[kThumb], 0, true, false, bar, 1.0);
  drawImageSet(mImages[kPushedThumb], 1, true, false, bar, 1.0);
  return true;
}

void CSimpleSlider::draw(CSector* context)
{
  for (int32_t i = 0; i < 3; ++i)
    drawImage(context, mImages[kTrackStart + i], mPieces[i][0], mPieces[i][1], mPieceSlots[i], false, false);
  const bool dragging = isDragging();
  if (!mShadowHidden && !dragging)
    drawImage(context, mImages[kShadow], mThumb[0], mThumb[1], 1, false, false);
  drawImage(context, mImages[dragging ? kPushedThumb : kThumb], mThumb[0], mThumb[1], 1, false, false);
}

// Input -----------------------------------------------------------------------------

CError* CSimpleSlider::onMouseMove(CAttrList& parameters)
{
  const bool over = isOverThumb(eventDouble(parameters, "x"), eventDouble(parameters, "y"));
  if (over != mHover) {
    mHover = over;
    invalidate();
  }
  if (mController)
    mController->drag(eventBool(parameters, "is-shift"), false, true);
  if (CMultiChangeDisplay* display = mMultiChangeDisplay.find())
    if (CError* e = display->refresh())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSimpleSlider::onMousePress(CAttrList& parameters)
{
  const bool doubleClick = eventBool(parameters, "is-double-click");
  const double x = eventDouble(parameters, "x");
  const double y = eventDouble(parameters, "y");
  bool alt = eventBool(parameters, "is-alt");
  CUIParam* param = mController ? mController->uiParam() : nullptr;
  // A parameter of one group has nothing to edit across groups.
  if (param && param->getBridge() && param->isActive() && param->getBridge()->isSingleGroup())
    alt = false;
  if (!mController || !isOverThumb(x, y))
    return nullptr;
  if (doubleClick) {
    mController->resetElements(0, 1);
    return nullptr;
  }
  const CLayoutRect& r = area()->totalRect();
  mGrab[0] = x - (mThumb[0] - r.x);
  mGrab[1] = y - (mThumb[1] - r.y);
  mController->startDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  // The slider's own speed: twice the drag precision, no sensitivity.
  CGlobalSettings* settings = mGlobalSettings.find();
  const double precision = settings ? settings->dragPrecision : 0.0;
  double inverseScale = 1.0;
  if (CView* root = rootViewObject())
    if (CViewAreaScale* scale = root->area()->scaleRecord())
      inverseScale = scale->invPixelScale;
  mController->dragInfo().speed = 2.0 * precision * inverseScale;
  if (CMultiChangeDisplay* display = mMultiChangeDisplay.find()) {
    if (CError* e = display->show(alt))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = display->refresh())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  invalidate();
  return nullptr;
}

CError* CSimpleSlider::onMouseRelease(CAttrList&)
{
  if (!isDragging())
    return nullptr;
  mController->endDrag();
  if (CMultiChangeDisplay* display = mMultiChangeDisplay.find())
    if (CError* e = display->show(false))
      return ZAN_ERROR_PASS(e, getFullName());
  placeThumb();
  const CLayoutRect& r = area()->totalRect();
  const double x = mThumb[0] - r.x + mGrab[0];
  const double y = mThumb[1] - r.y + mGrab[1];
  setMousePosLocal(x, y);
  mHover = isOverThumb(x, y);
  invalidate();
  return nullptr;
}

CError* CSimpleSlider::onMouseWheel(CAttrList& parameters)
{
  if (mController)
    mController->wheel(0, 1, eventBool(parameters, "is-shift"), eventDouble(parameters, "delta"));
  return nullptr;
}

CError* CSimpleSlider::onMouseExit()
{
  if (mHover) {
    mHover = false;
    invalidate();
  }
  return nullptr;
}

} // namespace zan
