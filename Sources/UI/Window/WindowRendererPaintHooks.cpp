// The opening steps a paint calls at the first paint of an opening, until
// the native window's opening sequence provides them: the pixel scale the
// root area already has, and a frame that needs no update.

#include "Sources/UI/Window/WindowRenderer.h"

namespace zan {

CError* CWindowRenderer::updatePixelScale(bool initial)
{
  (void)initial;
  return nullptr;
}

void CWindowRenderer::updateWindowSize()
{
  frameUpdatePending = false;
}

} // namespace zan
