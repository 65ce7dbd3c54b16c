// The window renderer's scales: the root area's scale record from the UI
// scale, the backing scale and the retina switch, and the events that
// change them.

#include "Sources/UI/Window/WindowRenderer.h"

#include "Sources/Audio/Wrapper/UIScale.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cfloat>
#include <cmath>

namespace zan {

// Sets the root area's pixel scale and its drawing scale, which is the UI scale times the pixel
// scale; for example, UI 1.5 with backing 2 gives 3.0. The initial call ignores the backing scale
// and the unchanged check, and it returns before the relayout.
CError* CWindowRenderer::updatePixelScale(bool initial)
{
  CView* root = rootView();
  CViewArea* area = root ? root->area() : nullptr;
  if (area == nullptr)
    return nullptr;
  double ui = this->root ? this->root->getAttrDouble("VisualScale") : 0.0;
  // Only an exact zero passes this test, because |x| <= |x|*eps holds for 0 alone; a zero, or a
  // missing root that yields 0.0, falls back to the global UI scale.
  if (std::fabs(ui) <= std::fabs(ui) * DBL_EPSILON)
    ui = getUIScale();
  double pixel = 1.0;
  if (!initial && nativeView) {
    pixel = nativeView->backingScale();
    // Backing scales that are non-positive, tiny or NaN (NaN fails the comparison) fall back to 1.
    if (!(pixel > 0.01))
      pixel = 1.0;
  }
  CWindowSharedData* shared = windowSharedData.find();
  CWindowRenderer* main = shared ? shared->getMainWindow() : nullptr;
  // Before any main window is set, the main-window renderer reads its own retina switch.
  if (main == nullptr && isMainWindow)
    main = this;
  // The main window's retina mode forces a pixel scale of 2 and overrides the backing scale.
  if (main && main->getAttrBool("is-retina-mode"))
    pixel = 2.0;
  const double total = ui * pixel;
  CViewAreaScale* record = area->scaleRecord();
  // If both scales are unchanged, no relayout and no repaint are done.
  if (!initial && record->pixelScale == pixel && record->drawingScale == total)
    return nullptr;
  record->pixelScale = pixel;
  record->invPixelScale = 1.0 / pixel;
  record->drawingScale = total;
  record->invDrawingScale = 1.0 / total;
  area->setPixelScale(total, pixel);
  if (initial)
    return nullptr;
  // The window position is restored first, then the layout runs at the new scale, then placement,
  // then the whole root is repainted.
  if (CError* e = restoreWindowPosition())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = root->updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updatePlacement())
    return ZAN_ERROR_PASS(e, getFullName());
  root->invalidate();
  return nullptr;
}

CError* CWindowRenderer::attrIsRetinaMode(CAttrValue& value)
{
  CWindowSharedData* shared = windowSharedData.find();
  // Only the main window forwards the switch to the other registered windows; names that no longer
  // resolve, and this window itself, are skipped.
  if (shared && shared->getMainWindow() == this) {
    for (int32_t i = 0; i < shared->windowList.count(); ++i) {
      auto* window = dynamic_cast<CWindowRenderer*>(findObject(shared->windowList[i]));
      if (window == nullptr || window == this)
        continue;
      if (CError* e = window->setAttributeValue(CString("is-retina-mode"), value, true))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  if (CError* e = updatePixelScale(false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onUpdatePixelSize()
{
  layerSetupPending = true;
  if (CError* e = updatePixelScale(false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CWindowRenderer::onUpdateWindowScale(CAttrList& params)
{
  CAttrList::Node* mode = params.find("mode");
  const int32_t m = mode ? mode->value.getInt() : 0;
  // Mode 1 comes before a scale change and only stores the window position; mode 2 comes after it
  // and rescales, which restores that position. Any other mode fails, and so does a missing one,
  // which reads as 0.
  if (m == 1) {
    storeWindowPosition();
    return nullptr;
  }
  if (m == 2) {
    if (CError* e = updatePixelScale(false))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  return ZAN_ERROR_NEW(getFullName(), "@zanstr_CWindowRenderer_onUpdateWindowScale_InvalidMode Invalid mode.");
}

} // namespace zan
