#include "Sources/UI/Views/View.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Views/ViewStateData.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cmath>
#include <new>

namespace zan {

namespace {

template <CError* (CView::*M)(CAttrValue&)>
CError* viewAttrStub(CObject* object, CAttrValue& value)
{
  if (CError* e = (static_cast<CView*>(object)->*M)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

template <CError* (CView::*M)()>
CError* viewPlainStub(CObject* object)
{
  if (CError* e = (static_cast<CView*>(object)->*M)())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

template <CError* (CView::*M)(CAttrList&)>
CError* viewEventStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<CView*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

int32_t roundEdge(double v)
{
  const double stepped = roundHalfAway(v * 128.0) / 128.0;
  return int32_t(roundHalfAwayToInt64(stepped));
}

} // namespace

CIntRect toIntRect(const CLayoutRect& rect)
{
  const int32_t x0 = roundEdge(rect.x);
  const int32_t y0 = roundEdge(rect.y);
  const int32_t x1 = roundEdge(rect.x + rect.width);
  const int32_t y1 = roundEdge(rect.y + rect.height);
  return CIntRect{x0, y0, x1 - x0, y1 - y0};
}

CIntRect intersectKeepingOrigin(const CIntRect& rect, const CIntRect& parent)
{
  const int32_t x = std::max(rect.x, parent.x);
  const int32_t y = std::max(rect.y, parent.y);
  const int64_t right = std::min(rect.right(), parent.right());
  const int64_t bottom = std::min(rect.bottom(), parent.bottom());
  if (right <= x || bottom <= y)
    return CIntRect{x, y, 0, 0};
  return CIntRect{x, y, int32_t(right - x), int32_t(bottom - y)};
}

CView::CView() = default;

CView::~CView()
{
  delete mLocalPopupPath;
  destroyClipSlots();
  destroySectorMap();
  // A view destroyed without detach still gives its use of the record back.
  CViewColors::release(mColors);
}

CObject* CView::createObject()
{
  return createInPool<CView>();
}

void CView::destroyClipSlots()
{
  for (int32_t i = mClipSlots.count() - 1; i >= 0; --i) {
    mClipSlots[i]->~CViewClipSlot();
    CMemPool::free(mClipSlots[i]);
  }
  mClipSlots.clear();
}

void CView::destroySectorMap()
{
  if (!mSectorMap)
    return;
  mSectorMap->~CSectorMap();
  CMemPool::free(mSectorMap);
  mSectorMap = nullptr;
}

void CView::initObjectClass(CObjectClass* record)
{
  CViewBaseCtlEvents::initObjectClass(record);
  CAttrHandlerMap& attrs = record->attrHandlers;
  attrs.bind("color", &viewAttrStub<&CView::attrColor>);
  attrs.bind("debug-area", &viewAttrStub<&CView::attrDebugArea>);
  attrs.bind("image-set", &viewAttrStub<&CView::attrImageSet>);
  attrs.bind("image-set-range", &viewAttrStub<&CView::attrImageSetRange>);
  attrs.bind("is-gradient-animated", &viewAttrStub<&CView::attrIsGradientAnimated>);
  CEventMap& events = record->events;
  events.bindPlain("close-window", &viewPlainStub<&CView::onCloseWindow>);
  events.bindWithParams("drop-files", &viewEventStub<&CView::onDropFiles>);
  events.bindPlain("dynamic-palette-updated", &viewPlainStub<&CView::onDynamicPaletteUpdated>);
  events.bindPlain("gradient-timer", &viewPlainStub<&CView::onGradientTimer>);
  events.bindPlain("minimize-window", &viewPlainStub<&CView::onMinimizeWindow>);
  events.bindWithParams("pre-close-window", &viewEventStub<&CView::onPreCloseWindow>);
  events.bindPlain("popup-closed", &viewPlainStub<&CView::onPopupClosed>);
  events.bindWithParams("popup-created", &viewEventStub<&CView::onPopupCreated>);
  // "popup-result" is entered before "popup-toggle", unlike the handler order.
  events.bindWithParams("popup-result", &viewEventStub<&CView::onPopupResult>);
  events.bindWithParams("popup-toggle", &viewEventStub<&CView::onPopupToggle>);
  events.bindPlain("request-view-area-updates", &viewPlainStub<&CView::onRequestViewAreaUpdates>);
}

// Lifecycle -------------------------------------------------------------------

CError* CView::init()
{
  if (CError* e = CViewBaseCtlEvents::init())
    return ZAN_ERROR_PASS(e, getFullName());
  const bool isRoot = parentView() == nullptr;
  if (isRoot) {
    destroySectorMap();
    mSectorMap = new (CMemPool::allocateOrAbort(sizeof(CSectorMap))) CSectorMap();
  }
  if (CError* e = findObjectChecked(mShared, "ui.window-shared-data"))
    return ZAN_ERROR_PASS(e, getFullName());
  mAutoRatioX = getAttrBool("is-auto-ratio-x");
  mAutoRatioY = getAttrBool("is-auto-ratio-y");
  setDebugArea(false);

  CViewColors::release(mColors);
  mColors = nullptr;
  mColorShared = false;
  const CString& sharedPath = getAttrString("shared-color");
  if (!isRoot && !sharedPath.isEmpty()) {
    CView* owner = dynamic_cast<CView*>(findObject(sharedPath));
    // A view not initialised yet has no record to lend.
    if (!owner || !owner->mColors)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CView_init_NoSharedColor Unable to find shared color.");
    mColors = owner->mColors;
    mColors->retain();
    mColorShared = true;
  } else {
    mColors = CViewColors::create(getFullName());
  }
  const CString& disabledName = getAttrString("disabled-color");
  if (!disabledName.isEmpty()) {
    mColors->disabledColorName = disabledName;
    mColors->disabledTextColorName = disabledName;
    mColors->markForResolution();
  }

  mRoot = dynamic_cast<CView*>(rootView());
  if (!mRoot)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CView_init_NoRootView Unable to find root view.");
  if (!isRoot) {
    mParent = dynamic_cast<CView*>(parent);
    if (!mParent)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CView_init_NoSectorMap Unable to find sector map.");
  } else {
    CDynamicPalette* palette = nullptr;
    if (CError* e = findObjectChecked(palette, "ui.palette"))
      return ZAN_ERROR_PASS(e, getFullName());
    if (mColors->palette != palette) {
      mColors->palette = palette;
      mColors->markForResolution();
    }
    listenObject(palette->getFullName(), "dynamic-palette-updated", "dynamic-palette-updated");
    mWindowDraggable = getAttrBool("is-window-draggable");
    mParent = nullptr;
  }

  addClipArea();
  addClipArea();
  if (mColorShared)
    return nullptr;

  mColors->setRootColors(mRoot->mColors);
  mColors->setColorName("Panel");
  CViewStateData* data = stateData();
  mColors->currentState = mColors->findOrAddState(data ? data->currentLook.colorState : gEmptyString);

  const CString& slots = getAttrString("color-slots");
  if (!slots.isEmpty()) {
    CStringArray pieces;
    slots.split(pieces, '|', false, true);
    for (int32_t i = 0; i < pieces.count(); ++i)
      mColors->setSlotName(i, pieces[i] == "." ? gEmptyString : pieces[i]);
  }
  return nullptr;
}

CError* CView::initAttrs()
{
  if (CError* e = CViewBaseCtlEvents::initAttrs())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CView::initChilds()
{
  if (CError* e = CViewBaseCtlEvents::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (!mParent) {
    if (CError* e = updateLayout())
      return ZAN_ERROR_PASS(e, getFullName());
    if (CWindowRenderer* renderer = getWindowRenderer())
      if (CError* e = renderer->runEvent("content-ready"))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = runEventBridged("view-ready", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CView::detach()
{
  CViewColors::release(mColors);
  mColors = nullptr;
  if (area() && mRoot && mRoot->mSectorMap && mRoot != this)
    mRoot->mSectorMap->invalidateViewArea(this, area()->clipRect());
  CViewBaseCtlEvents::detach();
}

// Placement layer --------------------------------------------------------------

void CView::updateSectorPlacement(const CLayoutRect& rect, CViewBasePlacement* view)
{
  if (mRoot && mRoot->mSectorMap)
    mRoot->mSectorMap->invalidateView(rect, static_cast<CViewBase*>(view));
}

CError* CView::refreshHover()
{
  if (CError* e = updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  if (!mShared || mShared->hitTestView(getWindowRenderer(), false, false) != this)
    return nullptr;
  if (CError* e = mShared->updateHover(this))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

double CView::getTime()
{
  return mShared ? mShared->frameTime : 0.0;
}

bool CView::prepare()
{
  return true;
}

void CView::draw(CSector* context)
{
  (void)context;
}

// Attribute and event handlers ------------------------------------------------------

CError* CView::attrColor(CAttrValue& value)
{
  if (mColorShared)
    return nullptr;
  mColors->setColorName(value.getString());
  invalidate();
  return nullptr;
}

CError* CView::attrDebugArea(CAttrValue& value)
{
  const bool on = value.getBool();
  if (on != isDebugArea()) {
    setDebugArea(on);
    invalidate();
  }
  return nullptr;
}

CError* CView::attrImageSet(CAttrValue& value)
{
  (void)value;
  CImageSetObject* object = nullptr;
  if (CError* e = findObjectByAttr(object, "image-set", false))
    return ZAN_ERROR_PASS(e, getFullName());
  mImageSet = object ? object->getImageSet() : nullptr;
  invalidate();
  return nullptr;
}

CError* CView::attrImageSetRange(CAttrValue& value)
{
  (void)value;
  if (CError* e = updateCompactSize())
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  return nullptr;
}

CError* CView::attrIsGradientAnimated(CAttrValue& value)
{
  const bool on = value.getBool();
  if (on == mGradientAnimated)
    return nullptr;
  mGradientAnimated = on;
  if (on) {
    mGradientStart = getTime();
    useRender(kRenderGradient, true);
  }
  for (int32_t i = 0; i < children.count(); ++i)
    if (dynamic_cast<CView*>(children[i]))
      if (CError* e = children[i]->setAttrInt("is-gradient-animated", on ? 1 : 0, true))
        return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CView::onDynamicPaletteUpdated()
{
  if (mColors)
    mColors->markForResolution();
  invalidate();
  return nullptr;
}

CError* CView::onGradientTimer()
{
  if (mGradientAnimated) {
    const double phase = 0.5 + 0.5 * std::sin((getTime() - mGradientStart) * 6.366197723675814 - 1.5707963267948966);
    if (mColors)
      mColors->setPhase(phase);
  } else {
    if (mColors && mColors->gradientPhase != 0.0) {
      mColors->gradientPhase = 0.0;
      mColors->markForResolution();
    }
    useRender(kRenderGradient, false);
  }
  invalidate();
  return nullptr;
}

CError* CView::onRenderTick()
{
  if (CError* e = CViewBaseCtlEvents::onRenderTick())
    return ZAN_ERROR_PASS(e, getFullName());
  if (usesRender(kRenderGradient))
    if (CError* e = onGradientTimer())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CView::onRequestViewAreaUpdates()
{
  mAreaUpdatesRequested = true;
  return nullptr;
}

const CString& CView::lastPopupName() const
{
  return mLocalPopupPath ? *mLocalPopupPath : gEmptyString;
}

// Window links ----------------------------------------------------------------------

CWindowRenderer* CView::getWindowRenderer()
{
  CViewBasePlacement* root = rootView();
  if (!root)
    return nullptr;
  const CString& path = root->getAttrString("window");
  if (path.isEmpty())
    return nullptr;
  return dynamic_cast<CWindowRenderer*>(findObject(path));
}

CHIDInfo* CView::getHIDInfo()
{
  return mShared ? &mShared->hidInfo : nullptr;
}

bool CView::getMousePos(double& x, double& y, bool useClip, bool local)
{
  CWindowRenderer* renderer = getWindowRenderer();
  if (!renderer || !renderer->isNativeWindowOpen() || !mShared || !area()) {
    x = -1.0;
    y = -1.0;
    return false;
  }
  CError::printAndDestroy(renderer->updateActualPos(false));
  const double scale = area()->scaleRecord()->pixelScale;
  x = (mShared->hidInfo.x - renderer->contentOriginX()) * scale;
  y = (mShared->hidInfo.y - renderer->contentOriginY()) * scale;
  if (!local)
    return renderer->isPointerInside();
  const CLayoutRect& r = useClip ? area()->clipRect() : area()->totalRect();
  x -= r.x;
  y -= r.y;
  return -0.01 < x && x < r.width + 0.01 && -0.01 < y && y < r.height + 0.01;
}

void CView::setMousePos(double x, double y)
{
  CWindowRenderer* renderer = getWindowRenderer();
  if (!renderer || !area())
    return;
  CError::printAndDestroy(renderer->runEvent("update-window-origin"));
  const double s = area()->scaleRecord()->invPixelScale;
  CAttrList parameters;
  parameters.findOrAdd("x")->value.setDouble(renderer->getAttrDouble("actual-x") + x * s);
  parameters.findOrAdd("y")->value.setDouble(renderer->getAttrDouble("actual-y") + y * s);
  CError::printAndDestroy(renderer->runEvent("move-mouse-cursor", parameters));
}

void CView::setMousePosLocal(double x, double y)
{
  if (!area())
    return;
  setMousePos(x + area()->totalRect().x, y + area()->totalRect().y);
}

void CView::setMousePosScreen(double x, double y)
{
  CWindowRenderer* renderer = getWindowRenderer();
  if (!renderer)
    return;
  CAttrList parameters;
  parameters.findOrAdd("x")->value.setDouble(x);
  parameters.findOrAdd("y")->value.setDouble(y);
  CError::printAndDestroy(renderer->runEvent("move-mouse-cursor", parameters));
}

bool CView::isPointerInWindow()
{
  CWindowRenderer* renderer = getWindowRenderer();
  return renderer && renderer->isPointerInside();
}

double CView::getPointerScale()
{
  CWindowRenderer* renderer = getWindowRenderer();
  return renderer && renderer->isNativeWindowOpen() ? renderer->getPointerScale() : 1.0;
}

void CView::getWindowOrigin(double& x, double& y)
{
  x = y = 0.0;
  CWindowRenderer* renderer = getWindowRenderer();
  if (!renderer || !renderer->isNativeWindowOpen())
    return;
  CError::printAndDestroy(renderer->updateActualPos(false));
  x = renderer->contentOriginX();
  y = renderer->contentOriginY();
}

void* CView::getNativeWindow()
{
  CWindowRenderer* renderer = getWindowRenderer();
  return renderer ? renderer->nativeHandles()[0] : nullptr;
}

void* const* CView::getNativeHandles()
{
  CWindowRenderer* renderer = getWindowRenderer();
  return renderer ? renderer->nativeHandles() : nullptr;
}

CView* CView::getMainRootView()
{
  CWindowRenderer* renderer = getWindowRenderer();
  CWindowRenderer* main = renderer ? renderer->findMainWindow() : nullptr;
  return main ? main->rootView() : nullptr;
}

void CView::setCursorVisible(bool visible)
{
  if (mShared)
    mShared->setCursorVisible(visible);
}

// Colours ------------------------------------------------------------------------------

const CColor* CView::getSlotColor(CViewColors* record, int32_t index)
{
  return record ? record->getSlotColor(index) : nullptr;
}

int32_t CView::selectColorState(const CString& name)
{
  if (!mColors)
    return 0;
  if (mColorShared)
    return mColors->currentState;
  mColors->currentState = mColors->findOrAddState(name);
  return mColors->currentState;
}

// Clip slots -----------------------------------------------------------------------------

int32_t CView::addClipArea()
{
  auto* slot = new (CMemPool::allocateOrAbort(sizeof(CViewClipSlot))) CViewClipSlot();
  if (!mClipSlots.isEmpty())
    slot->parent = mClipSlots[0];
  mClipSlots.add(slot);
  return mClipSlots.count() - 1;
}

void CView::setClipArea(int32_t n, const CLayoutRect& rect)
{
  if (n < 2 || !area())
    return;
  CIntRect r = toIntRect(rect);
  r.x += roundEdge(area()->totalRect().x);
  r.y += roundEdge(area()->totalRect().y);
  CViewClipSlot& slot = *mClipSlots[n];
  slot.base = r;
  slot.current = intersectKeepingOrigin(r, mClipSlots[0]->current);
}

void CView::clearClipArea(int32_t n)
{
  if (n < 2)
    return;
  CViewClipSlot& slot = *mClipSlots[n];
  slot.base = CIntRect{0, 0, 0, 0};
  slot.current = intersectKeepingOrigin(slot.base, mClipSlots[0]->current);
}

bool CView::clipSlotToContext(const CViewClipSlot& slot, const CSector* context, CIntRect& out)
{
  const CIntRect moved{slot.current.x - context->originX, slot.current.y - context->originY, slot.current.width,
                       slot.current.height};
  const CIntRect cut = moved.intersect(context->clip);
  if (cut.isEmpty())
    return false;
  out = cut;
  return true;
}

bool CView::getOpaqueRectInContext(const CViewClipSlot& slot, const CSector* context, CIntRect& out)
{
  if (!slot.hasOpaque)
    return false;
  out = CIntRect{slot.opaque.x - context->originX, slot.opaque.y - context->originY, slot.opaque.width,
                 slot.opaque.height};
  return true;
}

void CView::updateClipSlots(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (mClipSlots.count() < 2)
    return;
  CViewClipSlot& s0 = *mClipSlots[0];
  s0.base = s0.current = toIntRect(clip);
  CViewClipSlot& s1 = *mClipSlots[1];
  s1.base = toIntRect(total);
  s1.current = intersectKeepingOrigin(s1.base, s0.current);
  s1.hasOpaque = false;
  if (area() && area()->hasOpaqueBorder()) {
    CLayoutRect o = total;
    area()->getOpaqueRect(o);
    if (!o.isEmpty()) {
      const double x = std::max(o.x, clip.x);
      const double y = std::max(o.y, clip.y);
      const double right = std::min(o.x + o.width, clip.x + clip.width);
      const double bottom = std::min(o.y + o.height, clip.y + clip.height);
      o = CLayoutRect{x, y, right - x, bottom - y};
    }
    if (o.width > 0 && o.height > 0 && !o.isEmpty()) {
      s1.hasOpaque = true;
      s1.opaque = CIntRect{int32_t(std::floor(o.x)), int32_t(std::floor(o.y)), int32_t(std::ceil(o.width)),
                           int32_t(std::ceil(o.height))};
    }
  }
  for (int32_t i = 2; i < mClipSlots.count(); ++i)
    mClipSlots[i]->current = intersectKeepingOrigin(mClipSlots[i]->base, s0.current);
}

} // namespace zan
