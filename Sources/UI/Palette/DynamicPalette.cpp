#include "Sources/UI/Palette/DynamicPalette.h"

#include "Sources/UI/Views/ViewConsoleLine.h"

namespace zan {

CDynamicPalette::CDynamicPalette() = default;
CDynamicPalette::~CDynamicPalette() = default;

CObject* CDynamicPalette::createObject()
{
  return createInPool<CDynamicPalette>();
}

CError* CDynamicPalette::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mFallback.setCurved(69, 69, 69, 0.5, 1.0, 0.0);
  return nullptr;
}

void CDynamicPalette::registerColor(const CColor* color, const CString& name, const CString& hoverName)
{
  mColors.findOrAdd(name)->value = color;
  if (!hoverName.isEmpty())
    mHoverColors.findOrAdd(hoverName)->value = color;
}

const CColor* CDynamicPalette::getColor(const CString& name, double position)
{
  // One ramp per colour until the gradients come: every position gives it.
  (void)position;
  if (auto* node = mColors.find(name))
    return node->value;
  if (auto* node = mHoverColors.find(name))
    return node->value;
  writeViewConsoleLine(getFullName(), "Color not found: '%s'", name.getNarrow().narrow());
  return &mFallback;
}

CError* CDynamicPalette::notifyUpdated()
{
  if (CError* e = runEventBridged("dynamic-palette-updated", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
