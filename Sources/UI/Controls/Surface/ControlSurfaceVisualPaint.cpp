// The surface's painting: prepare decides once a frame what is drawn, in
// which order, with which image, colour and opacity, into the draw list;
// draw replays the list into each tile. The records and the band colours
// they point at stay untouched until the next prepare, so several tile
// workers may replay one list at once.

#include "Sources/UI/Controls/Surface/ControlSurfaceVisual.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewColors.h"

#include <algorithm>

namespace zan {

namespace {

// Image indices of the surface's image set (before the range).
constexpr int32_t kKnobSelected = 1;
// Offsets added to a track's imageBase for the far end, the body (clipped to the track's slot) and
// the near end; updatePointViews measures the same far (|2) and near (+4) images.
constexpr int32_t kTrackFar = 2;
constexpr int32_t kTrackBody = 3;
constexpr int32_t kTrackNear = 4;
// Offset of the shadow drawn under unselected knobs unless shadows are hidden.
constexpr int32_t kKnobShadow = 5;
// Offsets of the overlay images from a point's imageBase: the selection overlay, and for bases
// below 10 the read-out one.
constexpr int32_t kSelectionOverlay = 10;
constexpr int32_t kReadoutOverlay = 20;
// Variants added to point images below 10 and to overlays in 10..29. Example: base 0 with band
// hiding draws 300, and its selection overlay 310.
constexpr int32_t kBandHidingVariant = 300;
constexpr int32_t kEndPointVariant = 400;
// The snap-add marker uses image 0 at half opacity.
constexpr int32_t kSnapAddMarker = 0;
// Rubber-band border images, tiled along x (50) and along y (60).
constexpr int32_t kAreaBorderH = 50;
constexpr int32_t kAreaBorderV = 60;

// Colour slots set at init.
constexpr int32_t kSlotSelectBackground = 0;
// Slot 2 colours segments of editable layers; updatePointViews gives segments of other layers slot
// 3.
constexpr int32_t kSlotSegment = 2;
constexpr int32_t kSlotCrosshair = 4;
constexpr int32_t kSlotAnchorLine = 5;
constexpr int32_t kSlotBandModifier = 6;

// Half away from zero: 2.5 gives 3, -2.5 gives -3.
int32_t roundPixel(double v) { return int32_t(roundHalfAwayToInt64(v)); }

} // namespace

// Outside prepare mFramePalette is null, so each call resolves the palette again; null without a
// palette.
const CColor* CControlSurfaceVisual::paletteColor(const CString& name)
{
  // Found once a frame by prepare; a look-up by path costs more than the
  // colour itself.
  CDynamicPalette* palette = mFramePalette ? mFramePalette : mPalette.find();
  return palette ? palette->getColor(name, 0.0) : nullptr;
}

const CColor* CControlSurfaceVisual::slotColor(int32_t slot)
{
  CViewColors* record = colors();
  return record ? record->getColorBySlot(slot) : nullptr;
}

// Records past mDrawCount are reused, and a new one is allocated only when the list is used up.
// Every field except the points is reset, because a reused record still carries the previous
// frame's values. Holding records by pointer keeps their addresses stable as the vector grows.
CControlSurfaceVisual::CDrawRecord& CControlSurfaceVisual::addDrawRecord()
{
  if (mDrawCount == mDrawList.size())
    mDrawList.push_back(std::make_unique<CDrawRecord>());
  CDrawRecord& r = *mDrawList[mDrawCount++];
  r.kind = CDrawRecord::kImage;
  r.x = r.y = 0;
  r.clipSlot = 1;
  r.tileX = r.tileY = 0;
  r.fillColor = nullptr;
  r.shade = 255;
  r.imageIndex = 0;
  r.color = nullptr;
  r.opacity = 1.0;
  r.image.jobs.clear();
  r.image.width = r.image.height = 0;
  r.curve = CCurveInfo();
  return r;
}

// drawImageSet prepares the image jobs here, at prepare time, so draw only replays them.
void CControlSurfaceVisual::addImageRecord(int32_t n, int32_t x, int32_t y, int32_t clipSlot, const CColor* color,
                                           double opacity, bool tileX, bool tileY)
{
  CDrawRecord& r = addDrawRecord();
  r.kind = CDrawRecord::kImage;
  r.x = x;
  r.y = y;
  r.clipSlot = clipSlot;
  r.tileX = tileX ? 1 : 0;
  r.tileY = tileY ? 1 : 0;
  r.imageIndex = n;
  r.color = color;
  r.opacity = opacity;
  drawImageSet(r.image, n, true, false, color, opacity);
}

void CControlSurfaceVisual::addFillRecord(int32_t clipSlot, const CColor* color)
{
  CDrawRecord& r = addDrawRecord();
  r.kind = CDrawRecord::kFill;
  r.clipSlot = clipSlot;
  r.fillColor = color;
}

// At most 4 points are kept and extra ones are dropped; without a brush cache the pen is null.
void CControlSurfaceVisual::addCurveRecord(const CCurvePoint* points, int32_t count, double width,
                                           const CColor* color, double opacity)
{
  CDrawRecord& r = addDrawRecord();
  r.kind = CDrawRecord::kCurve;
  const int32_t kept = std::min(count, 4);
  for (int32_t i = 0; i < kept; ++i)
    r.points[i] = points[i];
  r.curve.count = kept;
  r.curve.color = color;
  r.curve.shade = 255;
  r.curve.opacity = opacity;
  r.curve.pen = gBrushCache ? &gBrushCache->get(width) : nullptr;
  drawCurve(r.curve, false, false, false, 0, 1.35, 0.85, 1.0);
}

// The read-out point is always highlighted. Inside an open non-zoom selection area, an in-bounds
// point is highlighted only when its layer is active and shown and is either editable or already
// holds the point in the selection; this also means a selected point on an inactive layer loses
// its highlight there.
bool CControlSurfaceVisual::isHighlightedPoint(const CDisplayPoint& d)
{
  if (d.ref == mReadoutPoint)
    return true;
  const bool selected = mSelection && mSelection->contains(d.ref);
  if (isSelectionAreaOpen && !isZoomRectangle && isInSelectionBounds(d.x, d.y)) {
    const CLayerData* r = getLayer(d.ref.layer);
    return r && !r->isInactive && !r->isPointsHidden && (r->isEditable || selected);
  }
  return selected;
}

// bandColors is index-aligned with displayPoints; existing entries are kept, so colours that
// earlier records point at stay at the same address.
void CControlSurfaceVisual::resizeBandColors()
{
  if (bandColors.size() > displayPoints.size())
    bandColors.resize(displayPoints.size());
  while (bandColors.size() < displayPoints.size())
    bandColors.push_back(std::make_unique<CBandColor>());
}

// The hue is converted to RGB and combined with colour slot 6; the returned pointer refers to the
// record, which must outlive the frame's draw.
const CColor* CControlSurfaceVisual::bandColorFor(CBandColor& record, double hue)
{
  double rgb[3] = {0.0, 0.0, 0.0};
  CColor::fromHue(hue, rgb[0], rgb[1], rgb[2]);
  record.update(rgb, slotColor(kSlotBandModifier), true);
  return &record.color;
}

// Clip slots are grown lazily by display index and kept for later frames.
int32_t CControlSurfaceVisual::pointClipSlot(size_t index)
{
  while (mPointClipSlots.size() <= index)
    mPointClipSlots.push_back(addClipArea());
  return mPointClipSlots[index];
}

// Returns false before touching the list when nothing could be drawn, or while a simple-xy sweep
// runs. Band hiding applies only during a point drag with no selection area open. The three passes
// run in paint order, bottom to top. The frame palette is cleared afterwards so that later lookups
// resolve it again.
bool CControlSurfaceVisual::prepare()
{
  prepareModel();
  if (!CControlSurfaceEvents::prepare())
    return false;
  if (!mIsSliderMode && !isSelectionAreaOpen && displaySegments.empty() && !mIsSimpleXY && displayPoints.empty() &&
      !mIsCrosshairShown)
    return false;
  if (mIsSimpleXY && isSweepRunning())
    return false;
  const bool bandHiding = mIsBandHidingEnabled && isPointDragActive && !isSelectionAreaOpen;
  mDrawCount = 0;
  resizeBandColors();
  mFramePalette = mPalette.find();
  prepareSlidersAndLines();
  preparePoints(bandHiding);
  prepareOverlays(bandHiding);
  mFramePalette = nullptr;
  return true;
}

// In slider mode each track gets three images tinted "CSSliderBarPit", of which only the body is
// clipped, and neither crosshair nor segments are drawn. Otherwise the crosshair needs both line
// slots to be at least 2, and the hovered segment gets the hovered brush unless its ends were
// re-ordered.
void CControlSurfaceVisual::prepareSlidersAndLines()
{
  const double scale = drawingScaleOf();
  if (mIsSliderMode) {
    const CColor* pit = paletteColor(CString("CSSliderBarPit"));
    for (const CSliderTrack& t : sliderTracks) {
      addImageRecord(t.imageBase + kTrackFar, t.farEnd[0], t.farEnd[1], 1, pit, 1.0);
      addImageRecord(t.imageBase + kTrackBody, t.farEnd[0], t.farEnd[1], t.clipSlot, pit, 1.0);
      addImageRecord(t.imageBase + kTrackNear, t.nearEnd[0], t.nearEnd[1], 1, pit, 1.0);
    }
    return;
  }
  if (mIsCrosshairShown && !isPanning && hLineClipSlot >= 2 && vLineClipSlot >= 2) {
    const CColor* line = slotColor(kSlotCrosshair);
    addFillRecord(hLineClipSlot, line);
    addFillRecord(vLineClipSlot, line);
  }
  if (!mIsDrawSegments)
    return;
  for (size_t i = 0; i < displaySegments.size(); ++i) {
    const CDisplaySegment& s = displaySegments[i];
    const bool hovered = int32_t(i) == hoveredSegment && !isDragTargetReordered;
    const CCurvePoint line[2] = {{s.line[0], s.line[1]}, {s.line[2], s.line[3]}};
    addCurveRecord(line, 2, (hovered ? mBrushHoveredSegment : mBrushSegment) * scale, slotColor(s.colorSlot),
                   1.0);
  }
  const CLayerData* current = getLayer(mCurrentLayer);
  CUIParam* xy = current ? current->param(kParamXY) : nullptr;
  // In simple-xy, with no segments and a bridged XY parameter on the current layer, a horizon is
  // stroked across the plot at half height.
  if (mIsSimpleXY && displaySegments.empty() && xy && xy->getBridge()) {
    const double y = areaY + plotRect.y + plotRect.height * 0.5;
    const CCurvePoint line[2] = {{areaX + plotRect.x, y}, {areaX + plotRect.x + plotRect.width, y}};
    addCurveRecord(line, 2, mBrushHorizon * scale, slotColor(kSlotSegment), 1.0);
  }
}

// Per point, skipped layers and band hiding come first; then an optional 1-px anchor fill, the
// knob shadow, and the point image. Inactive layers draw at 0.25 opacity, and out-of-range
// non-slider points are halved to 0.125. The band hue is the area-relative x: areaX 100, areaW 400
// and ix 300 give 0.5.
void CControlSurfaceVisual::preparePoints(bool bandHiding)
{
  const bool colorize = isColorizedBands() && areaW > 0.0;
  for (size_t i = 0; i < displayPoints.size(); ++i) {
    const CDisplayPoint& d = displayPoints[i];
    const CLayerData* layer = getLayer(d.ref.layer);
    if (!layer || isSweepPoint(d.ref) || layer->isFreeformDrawing || layer->isPointsHidden)
      continue;
    if (bandHiding && !isHighlightedPoint(d))
      continue;
    if (d.isAnchorLine) {
      const int32_t slot = pointClipSlot(i);
      setClipArea(slot, CLayoutRect{d.x, 0.0, 1.0, areaH});
      addFillRecord(slot, slotColor(kSlotAnchorLine));
    }
    const bool hovered =
        (isFreeformStroke && layer->isEditable && !layer->isInactive) ||
        std::find(draggedPoints.begin(), draggedPoints.end(), d.ref) != draggedPoints.end() || d.ref == hoveredPoint;
    CString name = d.colorName;
    if (hovered)
      name.append(CString("_Hover"));
    const CColor* color = paletteColor(name);
    int32_t n = d.imageBase;
    if (mIsSliderMode) {
      if (mSelection && mSelection->contains(d.ref)) {
        n += kKnobSelected;
      } else if (!mIsShadowHidden) {
        addImageRecord(d.imageBase + kKnobShadow, d.ix, d.iy, 1, paletteColor(CString("Shadow")), 1.0);
      }
    } else if (n < 10) {
      if (mIsBandHidingEnabled && isHighlightedPoint(d))
        n += kBandHidingVariant;
      else if (d.isEndPoint)
        n += kEndPointVariant;
    }
    double opacity = layer->isInactive ? 0.25 : 1.0;
    if (!d.isInRange && !mIsSliderMode)
      opacity *= 0.5;
    const CColor* override = color;
    if (colorize && !d.isUncolored)
      override = bandColorFor(*bandColors[i], (d.ix - areaX) / areaW);
    addImageRecord(n, d.ix, d.iy, 1, override, opacity);
  }

  // The marker is shown only away from (0,0), which updateHover uses for none, and either with no
  // button held or with a snap add pending; its position mirrors updatePointViews, with x spanning
  // width - 1.
  const double* snap = mSnapAddPos;
  if (mIsSnapAddBand && (snap[0] != 0.0 || snap[1] != 0.0) && (!isButtonHeld || isSnapAddPending)) {
    const int32_t x = roundPixel(areaX + snap[0] * (plotRect.width - 1.0) + plotRect.x);
    const int32_t y = roundPixel((1.0 - snap[1]) * plotRect.height + plotRect.y + areaY);
    const CColor* color = paletteColor(CString("CSPoint"));
    if (isColorizedBands() && areaW > 0.0)
      color = bandColorFor(snapBandColor, snap[0]);
    addImageRecord(kSnapAddMarker, x, y, 1, color, 0.5);
  }
}

// Overlays are skipped in slider mode and during band hiding. The read-out point gets its +20
// image at full opacity, and n in 40..49 moves up by 30, e.g. base 30 gives 40 and then 70. Other
// highlighted points get +10 at half opacity.
void CControlSurfaceVisual::prepareOverlays(bool bandHiding)
{
  if (mIsSliderMode)
    return;
  const CColor* line = paletteColor(CString("CSSelectLine"));
  if (!bandHiding) {
    for (const CDisplayPoint& d : displayPoints) {
      const CLayerData* layer = getLayer(d.ref.layer);
      if (!layer || isSweepPoint(d.ref) || layer->isFreeformDrawing || !isHighlightedPoint(d))
        continue;
      int32_t n = d.imageBase + kSelectionOverlay;
      double opacity = 0.5;
      if (d.ref == mReadoutPoint) {
        n = d.imageBase < 10 ? d.imageBase + kReadoutOverlay : d.imageBase + kSelectionOverlay;
        opacity = 1.0;
        if (n >= 40 && n < 50)
          n += 30;
      }
      const int32_t variant = mIsBandHidingEnabled ? kBandHidingVariant : (d.isEndPoint ? kEndPointVariant : 0);
      if (variant) {
        if (n >= 10 && n < 20)
          n += variant;
        if (n >= 20 && n < 30)
          n += variant;
      }
      addImageRecord(n, d.ix, d.iy, 1, line, opacity);
    }
  }
  // The rubber band's fill and borders share its clip slot: c[0] and c[2] tile image 50 along x,
  // and c[1] and c[3] tile image 60 along y.
  if (isSelectionAreaOpen && areaClipSlot >= 2) {
    addFillRecord(areaClipSlot, slotColor(kSlotSelectBackground));
    const int32_t(&c)[4][2] = areaCornerImages;
    addImageRecord(kAreaBorderH, c[0][0], c[0][1], areaClipSlot, line, 1.0, true, false);
    addImageRecord(kAreaBorderH, c[2][0], c[2][1], areaClipSlot, line, 1.0, true, false);
    addImageRecord(kAreaBorderV, c[1][0], c[1][1], areaClipSlot, line, 1.0, false, true);
    addImageRecord(kAreaBorderV, c[3][0], c[3][1], areaClipSlot, line, 1.0, false, true);
  }
}

// Only the first mDrawCount records are replayed, in order; records past that count are left from
// earlier frames and are skipped.
void CControlSurfaceVisual::draw(CSector* context)
{
  for (size_t i = 0; i < mDrawCount; ++i) {
    const CDrawRecord& r = *mDrawList[i];
    switch (r.kind) {
    case CDrawRecord::kImage:
      drawImage(context, r.image, r.x, r.y, r.clipSlot, r.tileX != 0, r.tileY != 0);
      break;
    case CDrawRecord::kFill:
      fillRect(context, r.clipSlot, r.fillColor, r.shade);
      break;
    case CDrawRecord::kCurve: {
      // The points live in the record; the curve is copied so that the
      // list stays read-only here.
      CCurveInfo curve = r.curve;
      curve.points = r.points;
      callDrawer(context, curve);
      break;
    }
    default:
      break;
    }
  }
}

} // namespace zan
