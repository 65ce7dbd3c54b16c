// Where the window renderer's window goes: the alignment to its opener, the
// popup flip, stored positions, the native frame following the root view,
// keeping the window on screen and the opener watch. Screen points, origin
// top left, y down.

#include "Sources/UI/Window/WindowRenderer.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Views/SectorMap.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Window/WindowPlacement.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zan {

namespace {

CViewAreaScale* scaleOf(CWindowRenderer* window)
{
  CView* root = window ? window->rootView() : nullptr;
  return root && root->area() ? root->area()->scaleRecord() : nullptr;
}

// The window's user-interface scale: total over pixel scale.
double uiScaleOf(CWindowRenderer* window)
{
  const CViewAreaScale* s = scaleOf(window);
  return s ? s->drawingScale * s->invPixelScale : 1.0;
}

CAppData* positionStore(bool global)
{
  return global ? static_cast<CAppData*>(gAppDataGlobal) : static_cast<CAppData*>(gAppDataLocal);
}

// The opener view named by the root's "opener".
CView* openerViewOf(CView* root)
{
  return root ? dynamic_cast<CView*>(root->findObject(root->getAttrString("opener"))) : nullptr;
}

bool placementDiffers(double a, double b)
{
  return std::fabs(a - b) > std::max(std::fabs(a), std::fabs(b)) * DBL_EPSILON;
}

} // namespace

void CWindowRenderer::rootSizeInPoints(double& width, double& height)
{
  width = height = 0.0;
  CView* root = rootView();
  if (root == nullptr || root->area() == nullptr)
    return;
  const double inverse = root->area()->scaleRecord()->invPixelScale;
  width = root->area()->value(CViewArea::kWidth) * inverse;
  height = root->area()->value(CViewArea::kHeight) * inverse;
}

CError* CWindowRenderer::setWindowPosFromAttrs(CAttrValue&)
{
  requestedPos[0] = getAttrInt("x");
  requestedPos[1] = getAttrInt("y");
  if (CError* e = updatePlacement())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CView* CWindowRenderer::laidOutRoot(double& width, double& height)
{
  CView* root = rootView();
  if (initState < kChildsDone || root == nullptr || root->area() == nullptr)
    return nullptr;
  width = root->area()->value(CViewArea::kWidth);
  height = root->area()->value(CViewArea::kHeight);
  return width < 1.0 || height < 1.0 ? nullptr : root;
}

CError* CWindowRenderer::updatePlacement()
{
  double width = 0.0, height = 0.0;
  CView* root = laidOutRoot(width, height);
  if (root == nullptr)
    return nullptr;
  if (sectorMap)
    sectorMap->resize(root, width, height, root->area()->scaleRecord()->pixelScale);
  if (!isEmbedded) {
    CWindowRenderer* opener = root->getAttrBool("is-window-centered-at-parent") ? findOpenerWindow() : nullptr;
    if (opener) {
      printAndDrop(opener->updateActualPos(true));
      double w = 0.0, h = 0.0, ow = 0.0, oh = 0.0;
      rootSizeInPoints(w, h);
      opener->rootSizeInPoints(ow, oh);
      requestedPos[0] = opener->contentOriginX() + (ow - w) * 0.5;
      requestedPos[1] = opener->contentOriginY() + (oh - h) * 0.5;
      if (CError* e = setAttrDouble("x", requestedPos[0], false))
        return ZAN_ERROR_PASS(e, getFullName());
      if (CError* e = setAttrDouble("y", requestedPos[1], false))
        return ZAN_ERROR_PASS(e, getFullName());
    } else if (!root->getAttrBool("is-window-alignment-auto")) {
      if (CError* e = flipPopupAboveOpener())
        return ZAN_ERROR_PASS(e, getFullName());
    } else if (CError* e = createWindow()) {
      return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  if (!isOpened)
    return nullptr;
  if (paintCount != 0) {
    int32_t wanted[4];
    getNativeFrame(wanted);
    if (wanted[2] != nativeFrame[2] || wanted[3] != nativeFrame[3]) {
      frameUpdatePending = true; // the render tick applies it
      return nullptr;
    }
    if (wanted[0] == nativeFrame[0] && wanted[1] == nativeFrame[1])
      return nullptr;
  }
  updateWindowSize();
  return nullptr;
}

CError* CWindowRenderer::createWindow()
{
  CView* root = rootView();
  if (root == nullptr || root->area() == nullptr)
    return nullptr;
  CViewArea* area = root->area();
  if (area->value(CViewArea::kWidth) < 1.0 || area->value(CViewArea::kHeight) < 1.0)
    return nullptr;
  const CString alignment = root->getAttrString("window-alignment");
  CView* openerView = nullptr;
  CWindowRenderer* openerWindow = nullptr;
  CNativeRect opener, openerRoot;
  const CNativeRect own{0.0, 0.0, area->value(CViewArea::kWidth), area->value(CViewArea::kHeight)};
  if (alignment != CString("bottom") && alignment != CString("cursor")) {
    openerView = openerViewOf(root);
    openerWindow = openerView ? openerView->getWindowRenderer() : nullptr;
    if (openerView && openerView->area()) {
      const CLayoutRect& r = openerView->area()->totalRect();
      opener = {r.x, r.y, r.width, r.height};
      CView* openerRootView = openerWindow ? openerWindow->rootView() : nullptr;
      if (openerRootView && openerRootView->area())
        openerRoot = {0.0, 0.0, openerRootView->area()->value(CViewArea::kWidth),
                      openerRootView->area()->value(CViewArea::kHeight)};
    }
  }
  CAlignmentOffsets offsets;
  if (CError* e = alignmentOffsets(alignment, opener, openerRoot, own, offsets))
    return ZAN_ERROR_PASS(e, getFullName());

  requestedPos[0] = initialPos[0];
  requestedPos[1] = initialPos[1];
  if (alignment == CString("cursor")) {
    CWindowSharedData* shared = windowSharedData.find();
    requestedPos[0] = (shared ? shared->hidInfo.x : 0.0) + 5.0;
    requestedPos[1] = (shared ? shared->hidInfo.y : 0.0) + 3.0;
    if (CError* e = setAttrDouble("x", requestedPos[0], false))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = setAttrDouble("y", requestedPos[1], false))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  if (openerView && openerView->area()) {
    const CViewAreaScale* ownScale = area->scaleRecord();
    const double sOpener = openerView->area()->scaleRecord()->drawingScale;
    const double ratio = ownScale->drawingScale / sOpener;
    const double x = offsets.dx * ratio + offsets.ex;
    if (x != 0.0) {
      requestedPos[0] = x * ownScale->invPixelScale + initialPos[0];
      if (CError* e = setAttrDouble("x", requestedPos[0], false))
        return ZAN_ERROR_PASS(e, getFullName());
    }
    const double y = offsets.dy * ratio + offsets.ey;
    if (y != 0.0) {
      requestedPos[1] = y * ownScale->invPixelScale + initialPos[1];
      if (CError* e = setAttrDouble("y", requestedPos[1], false))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  if (CError* e = flipPopupAboveOpener())
    return ZAN_ERROR_PASS(e, getFullName());
  if (isMainWindow && !isEmbedded) {
    const CNativeRect r = mainScreenRect();
    double w = 0.0, h = 0.0;
    rootSizeInPoints(w, h);
    requestedPos[0] = r.x + (r.width - w) * 0.5;
    requestedPos[1] = r.y + (r.height - h) * 0.5;
    if (CError* e = setAttrDouble("x", requestedPos[0], false))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = setAttrDouble("y", requestedPos[1], false))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

CError* CWindowRenderer::flipPopupAboveOpener()
{
  CView* root = rootView();
  if (!isPopupWindow || root == nullptr || root->area() == nullptr)
    return nullptr;
  const CString& alignment = root->getAttrString("window-alignment");
  if (alignment != CString("bottom") && alignment != CString("bottom-local-center"))
    return nullptr;
  double w = 0.0, h = 0.0;
  rootSizeInPoints(w, h);
  if (w < 1.0 || h < 1.0)
    return nullptr;
  CView* openerView = openerViewOf(root);
  CWindowRenderer* openerWindow = openerView ? openerView->getWindowRenderer() : nullptr;
  if (openerWindow == nullptr || openerView->area() == nullptr)
    return nullptr;
  CNativeRect visible;
  double origin[2];
  if (!openerWindow->getWindowScreenRects(visible, origin))
    return nullptr;
  const double bottomLimit = visible.y + visible.height - 50.0;
  double anchor = 0.0;
  if (root->getAttrBool("is-manual-coords")) {
    if (initialPos[1] + h <= bottomLimit)
      return nullptr;
    anchor = initialPos[1];
  } else {
    const CLayoutRect& o = openerView->area()->totalRect();
    CView* openerRoot = openerWindow->rootView();
    const double rh = openerRoot && openerRoot->area() ? openerRoot->area()->value(CViewArea::kHeight) : 0.0;
    const CViewAreaScale* own = root->area()->scaleRecord();
    const double sOpener = openerView->area()->scaleRecord()->drawingScale;
    const double top = o.y * own->drawingScale / (own->pixelScale * sOpener);
    if (requestedPos[1] + h <= bottomLimit && o.height * 0.5 + o.y <= rh * 0.5)
      return nullptr;
    anchor = origin[1] + top;
  }
  const double newY = anchor - h;
  if (newY < visible.y + 50.0)
    return nullptr;
  requestedPos[1] = newY;
  if (CError* e = setAttrDouble("y", newY, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

bool CWindowRenderer::popupOpenerScreen(CNativeRect& visible)
{
  CView* openerView = openerViewOf(rootView());
  CWindowRenderer* openerWindow = openerView ? openerView->getWindowRenderer() : nullptr;
  double origin[2];
  return openerWindow && openerWindow != this && openerWindow->getWindowScreenRects(visible, origin) &&
         visible.width >= 1.0;
}

CError* CWindowRenderer::capPopupWidthAtOpening()
{
  // A popup is as wide as its widest item at least (its "min-width"), which
  // may be wider than any screen; the cap wins over that minimum.
  CView* root = rootView();
  CNativeRect visible;
  if (!isPopupWindow || isEmbedded || root == nullptr || root->area() == nullptr || !popupOpenerScreen(visible))
    return nullptr;
  double w = 0.0, h = 0.0;
  rootSizeInPoints(w, h);
  if (w <= visible.width)
    return nullptr;
  if (CError* e = root->setAttrDouble("max-width", std::floor(visible.width) / uiScaleOf(this), true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = root->updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::fitOnScreenAtOpening()
{
  // A window opened with its buttons off the screen cannot be used: unlike
  // the rule for a dropped window (constrainWindow), nothing may stick out.
  // Popups keep their alignment and flip, but not a side off the screen.
  if (isPopupWindow && !isEmbedded) {
    CNativeRect visible;
    double w = 0.0, h = 0.0;
    rootSizeInPoints(w, h);
    if (w < 1.0 || !popupOpenerScreen(visible))
      return nullptr;
    const double x = std::max(visible.x, std::min(visible.x + visible.width - w, requestedPos[0]));
    if (!placementDiffers(x, requestedPos[0]))
      return nullptr;
    requestedPos[0] = x;
    if (CError* e = setAttrDouble("x", x, false))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  CWindowRenderer* main = findMainWindow();
  if (isEmbedded || isMainWindow || main == nullptr || main == this)
    return nullptr;
  CNativeRect visible;
  double mainOrigin[2];
  if (!main->getWindowScreenRects(visible, mainOrigin) || visible.width < 1.0 || visible.height < 1.0)
    return nullptr;
  double w = 0.0, h = 0.0;
  rootSizeInPoints(w, h);
  if (w < 1.0 || h < 1.0)
    return nullptr;
  double x = requestedPos[0], y = requestedPos[1];
  const double bottom = visible.y + visible.height;
  CView* openerView = openerViewOf(rootView());
  CWindowRenderer* openerWindow = openerView ? openerView->getWindowRenderer() : nullptr;
  if (y + h > bottom && openerWindow && openerWindow != this && openerView->area()) {
    printAndDrop(openerWindow->updateActualPos(true));
    const CLayoutRect& o = openerView->area()->totalRect();
    const double inverse = openerView->area()->scaleRecord()->invPixelScale;
    const double top = openerWindow->contentOriginY() + o.y * inverse;
    const double below = openerWindow->contentOriginY() + (o.y + o.height) * inverse;
    // Below its opener and no room there: right above it, when that fits.
    if (y >= below - 1.0 && top - h >= visible.y)
      y = top - h;
  }
  x = std::max(visible.x, std::min(visible.x + visible.width - w, x));
  y = std::max(visible.y, std::min(bottom - h, y));
  if (!placementDiffers(x, requestedPos[0]) && !placementDiffers(y, requestedPos[1]))
    return nullptr;
  requestedPos[0] = x;
  requestedPos[1] = y;
  if (CError* e = setAttrDouble("x", x, false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrDouble("y", y, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::restoreWindowPosition()
{
  CView* root = rootView();
  if (!isPositionStored || root == nullptr || !root->getAttrBool("is-window-position-storing-enabled"))
    return nullptr;
  CWindowRenderer* opener = findOpenerWindow();
  CString key("winpos-");
  if (opener) {
    CView* openerRoot = opener->rootView();
    const CString openerId = openerRoot ? openerRoot->getAttrString("window-position-id") : CString();
    if (openerId.isEmpty()) {
      writeViewConsoleLine(getFullName(), "Parent window position ID is empty.");
      return nullptr;
    }
    key.append(openerId);
    key.append(CString("-"));
  }
  const CString& id = root->getAttrString("window-position-id");
  if (id.isEmpty())
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CWindowRenderer_restoreWindowPosition_NoWinPosId Window position ID is empty.");
  key.append(id);
  CAppData* store = positionStore(isPositionStoredGlobally);
  if (store == nullptr)
    return nullptr;
  CString value;
  store->getString(value, key, CString());
  if (value.isEmpty())
    return nullptr;
  CNativeRect visible;
  if (opener) {
    printAndDrop(opener->updateActualPos(true));
    if (!screenRectAt(opener->contentOriginX(), opener->contentOriginY(), visible))
      return nullptr;
  }
  int32_t storedX = 0, storedY = 0;
  if (!parseStoredPosition(std::string(value.getNarrow().narrow()), storedX, storedY))
    return nullptr;
  double x = storedX, y = storedY;
  if (opener) {
    const double ui = uiScaleOf(opener);
    x = opener->contentOriginX() + x * ui;
    y = opener->contentOriginY() + y * ui;
  } else if (!screenRectAt(x, y, visible)) {
    return nullptr;
  }
  double w = 0.0, h = 0.0;
  rootSizeInPoints(w, h);
  x = std::max(std::min(x, visible.x + visible.width - w), visible.x);
  y = std::max(std::min(y, visible.y + visible.height - h), visible.y);
  if (CError* e = setAttrDouble("x", x, false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrDouble("y", y, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CWindowRenderer::storeWindowPosition()
{
  CView* root = rootView();
  if (!isPositionStored || !hasPointerMoved || root == nullptr)
    return;
  CAppData* store = positionStore(isPositionStoredGlobally);
  if (store == nullptr)
    return;
  CWindowRenderer* opener = findOpenerWindow();
  CString key("winpos-");
  if (opener) {
    CView* openerRoot = opener->rootView();
    if (openerRoot)
      key.append(openerRoot->getAttrString("window-position-id"));
    key.append(CString("-"));
  }
  key.append(root->getAttrString("window-position-id"));
  printAndDrop(updateActualPos(true));
  double x = contentOriginX(), y = contentOriginY();
  if (opener) {
    printAndDrop(opener->updateActualPos(true));
    const double ui = uiScaleOf(opener);
    x = (x - opener->contentOriginX()) / ui;
    y = (y - opener->contentOriginY()) / ui;
  }
  CString value;
  value.assignUtf8(formatStoredPosition(x, y).c_str());
  store->setString(key, value, this);
}

void CWindowRenderer::updateWindowSize()
{
  frameUpdatePending = false;
  int32_t wanted[4];
  getNativeFrame(wanted);
  if (std::equal(wanted, wanted + 4, nativeFrame))
    return;
  std::copy(wanted, wanted + 4, nativeFrame);
  if (nativeView == nullptr)
    return;
  if (isEmbedded) {
    nativeView->setFrame({0.0, 0.0, double(wanted[2]), double(wanted[3])});
    nativeView->requestRedraw({0, 0, wanted[2], wanted[3]});
    return;
  }
  CNativeRect frame{double(wanted[0]), double(wanted[1]), double(wanted[2]), double(wanted[3])};
  nativeView->setFrame(frame);
  // A window manager may refuse the width asked for; one narrower try.
  if (placementDiffers(nativeView->frame().width, frame.width)) {
    frame.width -= 1.0;
    nativeView->setFrame(frame);
  }
}

CError* CWindowRenderer::constrainWindow()
{
  if (isEmbedded)
    return nullptr;
  CNativeRect visible;
  double origin[2];
  if (!getWindowScreenRects(visible, origin))
    return nullptr;
  double w = 0.0, h = 0.0;
  rootSizeInPoints(w, h);
  if (w > visible.width * 0.8 || h > visible.height * 0.8 || w < 1.0 || h < 1.0)
    return nullptr;
  const double x = origin[0], y = origin[1];
  if (y >= visible.y) {
    const bool offRight = x + w - (visible.x + visible.width) > w * (2.0 / 3.0);
    const bool offLeft = visible.x - x > w * (2.0 / 3.0);
    const bool offBottom = y + h - (visible.y + visible.height) > h * (2.0 / 3.0);
    if (!offRight && !offLeft && !offBottom)
      return nullptr;
  }
  const double newX = std::max(visible.x, std::min(visible.x + visible.width - w, x));
  const double newY = std::max(visible.y, std::min(visible.y + visible.height - h, y));
  if (!placementDiffers(newX, x) && !placementDiffers(newY, y))
    return nullptr;
  if (CError* e = setAttrDouble("x", newX, false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrDouble("y", newY, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::updateActualPos(bool originOnly)
{
  if (nativeView) {
    const CNativeRect frame = nativeView->screenFrame();
    mContentOriginX = frame.x;
    mContentOriginY = frame.y;
    if (!originOnly) {
      requestedPos[0] = mContentOriginX;
      requestedPos[1] = mContentOriginY;
    }
  }
  if (originOnly)
    return nullptr;
  if (CError* e = setAttrDouble("actual-x", mContentOriginX, false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrDouble("actual-y", mContentOriginY, false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrDouble("x", requestedPos[0], false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrDouble("y", requestedPos[1], false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

bool CWindowRenderer::getWindowScreenRects(CNativeRect& visible, double origin[2])
{
  if (nativeView == nullptr)
    return false;
  const CNativeRect frame = nativeView->screenFrame();
  origin[0] = frame.x;
  origin[1] = frame.y;
  // The screen that shows the window: the one under its centre, else its
  // corner, else the main one (a window dragged mostly off the left or the
  // bottom has neither on a screen and must still come back).
  visible = CNativeRect();
  if (!screenRectAt(frame.x + frame.width * 0.5, frame.y + frame.height * 0.5, visible) &&
      !screenRectAt(frame.x, frame.y, visible))
    visible = mainScreenRect();
  return true;
}

CError* CWindowRenderer::onConstrainWindow()
{
  if (CError* e = constrainWindow())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onUpdateWindowBounds(CAttrList& params)
{
  if (CError* e = updatePlacement())
    return ZAN_ERROR_PASS(e, getFullName());
  CAttrList::Node* winsize = params.find("is-winsize");
  if (winsize && winsize->value.getBool())
    if (CError* e = constrainWindow())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onUpdateWindowOrigin()
{
  if (CError* e = updateActualPos(false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onUpdateActualPosTimer()
{
  if (CError* e = updateActualPos(true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onPopupPositionTimer()
{
  CView* watched = nullptr;
  if (isPopupWindow) {
    // Its own opener: under a sub-list the shared data's opener is the
    // sub-list's, an item in this very window.
    watched = openerViewOf(rootView());
    CWindowSharedData* shared = windowSharedData.find();
    if (watched == nullptr && shared && shared->getActivePopupWindow() == this)
      watched = dynamic_cast<CView*>(shared->findObject(shared->popupOpenerPath));
  } else if (isHelperWindow) {
    CView* root = rootView();
    watched = root ? dynamic_cast<CView*>(root->parent) : nullptr;
  }
  CWindowRenderer* window = watched ? watched->getWindowRenderer() : nullptr;
  if (window == nullptr || !window->isOpened || window->nativeView == nullptr)
    return nullptr;
  const CNativeRect frame = window->nativeWindow ? window->nativeWindow->screenFrame() : CNativeRect();
  if (openerPos[0] == 0.0 && openerPos[1] == 0.0) {
    openerPos[0] = frame.x;
    openerPos[1] = frame.y;
  }
  if (frame.x == openerPos[0] && frame.y == openerPos[1])
    return nullptr;
  if (isHelperWindow)
    if (CError* e = window->runEvent("focus-lost"))
      return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = runEvent("close-window"))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
