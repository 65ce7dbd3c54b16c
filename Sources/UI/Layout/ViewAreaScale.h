#pragma once
// The scales of one window, shared by every area of its tree: one record per
// root area. The window renderer writes it on the UI thread when the
// window's scale changes (then calls CViewArea::setPixelScale); views read
// it while they draw.

#include "Sources/Core/Runtime/MemPool.h"

namespace zan {

struct CViewAreaScale : public CZanMemAllocator
{
  double pixelScale = 1.0;   // the display's backing scale factor
  double invPixelScale = 1.0;
  double drawingScale = 1.0; // user-interface scale × pixel scale
  double invDrawingScale = 1.0;
};

static_assert(sizeof(CViewAreaScale) == 32, "views read the four fields in order");

} // namespace zan
