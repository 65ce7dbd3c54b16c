/*
 * Hands out numbers from a counter that skips 0, files each renderer in a map under its number,
 * and finds or drops renderers by number; clearWindowRendererRegistry empties the global instance.
 */
#include "Sources/UI/Window/WindowRendererRegistry.h"

namespace zan {

CWindowRendererRegistry gWindowRendererRegistry;

uint32_t CWindowRendererRegistry::add(CWindowRenderer* renderer)
{
  // After 2^32 - 1 renderers the count wraps; 0 stays "not filed".
  if (++mLastNumber == 0)
    ++mLastNumber;
  mRenderers.findOrAdd(mLastNumber)->value = renderer;
  return mLastNumber;
}

void CWindowRendererRegistry::remove(uint32_t number)
{
  // Skipping 0 costs nothing, since add never hands it out.
  if (number != 0)
    mRenderers.removeKey(number);
}

CWindowRenderer* CWindowRendererRegistry::find(uint32_t number) const
{
  const auto* node = mRenderers.find(number);
  return node ? node->value : nullptr;
}

void clearWindowRendererRegistry()
{
  gWindowRendererRegistry.clear();
}

} // namespace zan
