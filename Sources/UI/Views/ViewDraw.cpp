// The view's drawing helpers: drawView with its offscreen passes, fills,
// lines, image lists and curves, all in tile coordinates and cut to the
// tile's clip. Tile workers run them several at once for one view; they
// write only the tile (its target, range name and colour state).

#include "Sources/UI/Views/View.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageLayer.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Other/Raster/Opacity.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Views/ViewStateData.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>
#include <cmath>

namespace zan {

// Chooses the colour states that draw uses. With colours of its own, current comes from the
// current look, and target comes from the target look only during a look morph; otherwise target
// equals current. With shared colours, both take the shared current state, or 0 when there are no
// colours. The colours are then resolved.
void CView::prepareColorStates()
{
  CViewStateData* data = stateData();
  if (mColors && !mColorShared) {
    mColorStateCurrent = selectColorState(data ? data->currentLook.colorState : gEmptyString);
    mColorStateTarget = data && data->lookMorphRunning ? mColors->findOrAddState(data->targetLook.colorState)
                                                       : mColorStateCurrent;
  } else {
    mColorStateCurrent = mColorStateTarget = mColors ? mColors->currentState : 0;
  }
  if (mColors)
    mColors->resolve();
}

// Looks the slot up in the colour state the tile carries. Returns null when the view has no
// colours.
const CColor* CView::slotColorIn(const CSector* context, int32_t slot)
{
  return mColors ? mColors->getColorBySlot(slot, context->colorState) : nullptr;
}

// Draws the view into the tile. Below 0.99 opacity the view draws on offscreenA, a copy of the
// tile, which is blended back at that opacity. During a look morph, the current look is drawn on
// offscreenB and blended at 1 - t, then the target look on offscreenC at t; a side whose weight is
// 0.01 or less is skipped. Example: t = 0.25 blends the current look at 0.75 and the target at
// 0.25.
void CView::drawView(CSector* context)
{
  CLinearBitmap* start = context->target;
  const CIntRect clip = context->clip;
  const double o = effectiveOpacity();
  if (o < 0.99) {
    context->offscreenA.copyRect(*start, clip);
    context->target = &context->offscreenA;
  }
  CViewStateData* data = stateData();
  if (data && data->lookMorphRunning) {
    const double t = data->mix;
    CLinearBitmap* previous = context->target;
    context->offscreenB.copyRect(*previous, clip);
    context->target = &context->offscreenB;
    context->rangeName = data->currentLook.imageSetRange;
    if (1.0 - t > 0.01) {
      context->colorState = mColorStateCurrent;
      draw(context);
      previous->blendRect(context->offscreenB, clip, 1.0 - t);
    }
    // offscreenC is copied after the first blend, so the target look is drawn over a background
    // that already holds the current look.
    context->offscreenC.copyRect(*previous, clip);
    context->target = &context->offscreenC;
    context->rangeName = data->targetLook.imageSetRange;
    if (t > 0.01) {
      context->colorState = mColorStateTarget;
      draw(context);
      previous->blendRect(context->offscreenC, clip, t);
    }
  } else {
    context->rangeName = data ? data->currentLook.imageSetRange : gEmptyString;
    context->colorState = mColorStateCurrent;
    draw(context);
  }
  // The tile's own target is restored before the debug overlay and the opacity blend write to it.
  context->target = start;
  if (isDebugArea())
    drawBrightenRect(context, 1);
  if (o < 0.99)
    start->blendRect(context->offscreenA, clip, o);
}

// Applies xorRect to the part of clip slot n that lies inside the tile, and does nothing when the
// slot misses the tile.
void CView::drawBrightenRect(CSector* context, int32_t n)
{
  CIntRect r;
  if (clipSlotToContext(*mClipSlots[n], context, r))
    context->target->xorRect(r, 0, 255, 255, 64);
}

void CView::xorClipArea(CSector* context, int32_t n)
{
  CIntRect r = context->clip;
  // Slot 1 stands for the whole tile clip and is used without intersection. Other slots are cut to
  // the tile and skipped when they miss it.
  if (n != 1 && !clipSlotToContext(*mClipSlots[n], context, r))
    return;
  context->target->xorRect(r, 0xFF, 0xFF, 0xFF, 0x40);
}

// Fills slot n with the colour, using the disabled colour instead while the view is drawn
// disabled. A null colour draws nothing. The fill gets the view's draw opacity.
void CView::fillRect(CSector* context, int32_t n, const CColor* color, uint32_t shade)
{
  CIntRect r = context->clip;
  if (n != 1 && !clipSlotToContext(*mClipSlots[n], context, r))
    return;
  // Resolved in prepare; the look-up only reads here.
  if (isDrawnDisabled() && mColors && mColors->disabledColor)
    color = mColors->disabledColor;
  if (!color)
    return;
  context->target->fillRect(r, *color, shade, effectiveDrawOpacity());
}

// Draws only straight lines along an axis. When x1 and x2 differ, a horizontal line is drawn at y1
// and y2 is ignored; otherwise a vertical line is drawn at x1. The ends are moved into tile
// coordinates and clamped to the clip. Example: originX 100, x from 90 to 130, clip x 0 and right
// 20 gives columns 0 to 19.
void CView::drawLine(CSector* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const CColor* color,
                     uint32_t shade, double opacity)
{
  if (!color)
    return;
  // The line's opacity is combined with the colour's own opacity. Below kOpacityMin nothing is
  // drawn.
  const int32_t o = opacityUnits(opacity, color->getOpacity());
  if (o < kOpacityMin)
    return;
  // The line is white unless the shade is at most 255 and the colour has a ramp.
  CPixel p{255, 255, 255, 255};
  if (shade <= 255 && color->getRamp())
    p = color->getShade(shade);
  const CIntRect& clip = context->clip;
  if (x1 != x2) {
    const int32_t y = y1 - context->originY;
    if (y < clip.y || y >= clip.bottom())
      return;
    const int32_t a = std::max(std::min(x1, x2) - context->originX, clip.x);
    const int32_t b = std::min(std::max(x1, x2) - context->originX, int32_t(clip.right() - 1));
    context->target->drawHLine(a, b, y, p.r, p.g, p.b, o);
    return;
  }
  const int32_t x = x1 - context->originX;
  if (x < clip.x || x >= clip.right())
    return;
  const int32_t a = std::max(std::min(y1, y2) - context->originY, clip.y);
  const int32_t b = std::min(std::max(y1, y2) - context->originY, int32_t(clip.bottom() - 1));
  context->target->drawVLine(x, a, b, p.r, p.g, p.b, o);
}

// With useRange, index n is offset by the start of the image-set range: the current look's range
// when it has one, otherwise the image-set-range attribute. An image without layers gives null, so
// callers may read layers[0] without checking.
CImage* CView::findImage(int32_t n, bool useRange)
{
  if (!mImageSet)
    return nullptr;
  int32_t index = n;
  if (useRange) {
    CViewStateData* data = stateData();
    const CString& range = data && !data->currentLook.imageSetRange.isEmpty() ? data->currentLook.imageSetRange
                                                                              : getAttrString("image-set-range");
    index += mImageSet->findRange(range, getFullName());
  }
  CImage* image = mImageSet->getImage(index);
  return image && !image->layers.isEmpty() ? image : nullptr;
}

// Uses the first layer's size plus its extra size, multiplied by drawingScale * mImageFit /
// layer.scale and truncated. Example: width 40, layer scale 2, drawing scale 1.5 and fit 1 give 40
// * 0.75 = 30.
void CView::scaledImageSize(const CImage* image, int32_t& width, int32_t& height)
{
  const CImageLayer& layer = image->layers[0];
  const double k = drawingScale() * mImageFit / layer.scale;
  width = int32_t(std::trunc(k * (layer.width + layer.extraWidth)));
  height = int32_t(std::trunc(k * (layer.height + layer.extraHeight)));
}

// Takes a job from the shared data and queues the layer. While the view is drawn disabled, the
// colour is replaced by the disabled text colour or the disabled colour when that colour exists.
// The job gets opacity times the draw opacity, and the scale drawingScale * mImageFit.
void CView::prepareImageLayer(CPrepareJob*& job, CImageLayer* layer, const CColor* color, bool disabledText,
                              bool opacityIsFinal, double opacity)
{
  job = mShared->takePrepareJob();
  if (isDrawnDisabled() && mColors) {
    mColors->resolve();
    const CColor* disabled = disabledText ? mColors->disabledTextColor : mColors->disabledColor;
    if (disabled)
      color = disabled;
  }
  mShared->addPrepareJob(job, layer, color, opacityIsFinal, opacity * effectiveDrawOpacity(),
                         drawingScale() * mImageFit);
}

// Fills the list with one prepared job per layer of image n, plus the image's scaled size. The
// list is cleared first, so a missing image or missing shared data leaves it empty and drawImage
// draws nothing. When a colour is given, it is used for the first layer.
void CView::drawImageSet(CViewImageList& list, int32_t n, bool useRange, bool opacityIsFinal, const CColor* color,
                         double opacity)
{
  CImage* image = findImage(n, useRange);
  list.jobs.clear();
  if (!image || !mShared)
    return;
  const int32_t count = image->layers.count();
  const CColor* disabled = nullptr;
  if (isDrawnDisabled() && mColors) {
    mColors->resolve();
    disabled = mColors->disabledColor;
  }
  for (int32_t i = 0; i < count; ++i) {
    CImageLayer& layer = image->layers[i];
    const CColor* c = disabled ? disabled : mColors->getColorBySlot(layer.colorSlot);
    if (i == 0 && color)
      c = color;
    CPrepareJob* job = nullptr;
    prepareImageLayer(job, &layer, c, false, opacityIsFinal, opacity);
    list.jobs.add(job);
  }
  scaledImageSize(image, list.width, list.height);
}

// Without tiling, each job is drawn once at (x, y) in tile coordinates, cut to r. With tiling, the
// image repeats every list.width or list.height along the tiled axis, across the whole tile.
void CView::drawImage(CSector* context, const CViewImageList& list, int32_t x, int32_t y, int32_t n, bool tileX,
                      bool tileY)
{
  if (list.jobs.isEmpty())
    return;
  CIntRect r = context->clip;
  if (n != 1 && !clipSlotToContext(*mClipSlots[n], context, r))
    return;
  const int32_t x0 = context->originX;
  const int32_t y0 = context->originY;
  if (!tileX && !tileY) {
    for (CPrepareJob* job : list.jobs)
      context->target->drawImage(job->info, x - x0, y - y0, r);
    return;
  }
  if (list.width < 1 || list.height < 1)
    return;
  // The first column (row) that starts at or before the tile's edge.
  auto firstStart = [](int32_t position, int32_t edge, int32_t size) {
    // Examples with size 8 and edge 20: position 5 gives 20 - 15 % 8 = 13, and position 30 gives
    // 30 - 2 * 8 = 14. Both start at or before 20 and end after it.
    if (position <= edge)
      return edge - (edge - position) % size;
    return position - ((position - edge + size - 1) / size) * size;
  };
  const int32_t startX = tileX ? firstStart(x, x0, list.width) : x;
  const int32_t startY = tileY ? firstStart(y, y0, list.height) : y;
  // On an axis that is not tiled, the loop runs once: its end is start + 1 and its step is 1.
  const int32_t endX = tileX ? x0 + context->local.width : startX + 1;
  const int32_t endY = tileY ? y0 + context->local.height : startY + 1;
  for (int32_t gy = startY; gy < endY; gy += tileY ? list.height : 1)
    for (int32_t gx = startX; gx < endX; gx += tileX ? list.width : 1) {
      // Each tile paints its own step alone. At a scale that makes the image
      // a fraction of a pixel wider than the step (110 %: 2.2 pixels, step 2),
      // its rendition holds one more column, which the next tile would paint
      // over: translucent pixels blended twice, a seam at every step.
      const CIntRect step{tileX ? gx - x0 : r.x, tileY ? gy - y0 : r.y, tileX ? list.width : r.width,
                          tileY ? list.height : r.height};
      const CIntRect cell = r.intersect(step);
      if (cell.isEmpty())
        continue;
      for (CPrepareJob* job : list.jobs)
        context->target->drawImage(job->info, gx - x0, gy - y0, cell);
    }
}

// Places image n inside the base rectangle of clip slot `slot`. An alignment of 1 puts it at the
// far edge, 0 centres it with rounding half away from zero, and any other value puts it at the
// start. Example: base x 10, width 100, image 31 gives 10 + 35 = 45. Returns false when there is
// no image.
bool CView::getAlignedImageCoords(int32_t n, bool useRange, int32_t alignH, int32_t alignV, int32_t slot, int32_t& x,
                                  int32_t& y)
{
  if (slot == 0)
    writeViewConsoleLine(getFullName(), "getAlignedImageCoords CLIP 0");
  CImage* image = findImage(n, useRange);
  if (!image)
    return false;
  int32_t w, h;
  scaledImageSize(image, w, h);
  const CIntRect& b = mClipSlots[slot]->base;
  auto align = [](int32_t a, int32_t start, int32_t size, int32_t extent) {
    if (a == 1)
      return start + size - extent;
    if (a == 0)
      return start + int32_t(roundHalfAwayToInt64((size - extent) * 0.5));
    return start;
  };
  x = align(alignH, b.x, b.width, w);
  y = align(alignV, b.y, b.height, h);
  return true;
}

// The unscaled size is the first layer's size divided by layer.scale. The scaled size also uses
// drawingScale * mImageFit. Both are truncated, and both are 0 when there is no image.
void CView::getImageSize(int32_t n, bool useRange, double& width, double& height, bool scaled)
{
  width = height = 0.0;
  CImage* image = findImage(n, useRange);
  if (!image)
    return;
  const CImageLayer& layer = image->layers[0];
  const double f = scaled ? drawingScale() * mImageFit : 1.0;
  width = std::trunc((layer.width + layer.extraWidth) / layer.scale * f);
  height = std::trunc((layer.height + layer.extraHeight) / layer.scale * f);
}

// Shrinks mImageFit so the image fits the area's total rectangle, keeping its shape by taking the
// smaller ratio. Example: a 200 x 100 image in a 150 x 100 area gives min(0.75, 1) = 0.75. The fit
// is 1 when there is no image or area, or when the area is at most a pixel short.
void CView::fitImageToArea(int32_t n, bool useRange)
{
  mImageFit = 1.0;
  CImage* image = findImage(n, useRange);
  if (!image || !area())
    return;
  const CImageLayer& layer = image->layers[0];
  const double k = drawingScale() / layer.scale;
  const double w = k * (layer.width + layer.extraWidth);
  const double h = k * (layer.height + layer.extraHeight);
  const CLayoutRect& r = area()->totalRect();
  // A view sized to the image may come out a pixel short at some scales.
  if (w <= 0.0 || h <= 0.0 || (r.width >= w - 1.0 && r.height >= h - 1.0))
    return;
  mImageFit = std::max(0.0, std::min(r.width / w, r.height / h));
}

// Returns the first layer's slot colour and shade, or null and 0 when there is no image.
void CView::getImageFrame(int32_t n, bool useRange, const CColor*& color, int32_t& shade)
{
  color = nullptr;
  shade = 0;
  CImage* image = findImage(n, useRange);
  if (!image)
    return;
  color = getSlotColor(mColors, image->layers[0].colorSlot);
  shade = image->layers[0].shade;
}

// The routine is chosen even for curves of fewer than two points. For two or more points, the
// opacity is multiplied by the draw opacity, and a thin gradient graph also gets the area's top,
// its height, a, b, c and the mode.
void CView::drawCurve(CCurveInfo& curve, bool thin, bool graph, bool gradient, uint8_t mode, double a, double b,
                      double c)
{
  curve.routine = CCurveInfo::chooseRoutine(curve.count, thin, graph, gradient, curve.pen);
  if (curve.count < 2)
    return;
  curve.opacity *= effectiveDrawOpacity();
  if (thin && graph && gradient && area()) {
    curve.areaHeight = area()->totalRect().height;
    curve.areaTop = area()->totalRect().y;
    curve.g1 = a;
    curve.g2 = b;
    curve.g3 = c;
    curve.mode = mode;
  }
}

void CView::callDrawer(CSector* context, const CCurveInfo& curve)
{
  // The negative origin moves view coordinates into the tile.
  curve.draw(*context->target, -context->originX, -context->originY, context->clip);
}

} // namespace zan
