// The knob's geometry, zero tick and image layers.

#include "Sources/UI/Controls/Knob.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/ColorPickerMath.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageLayer.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewColors.h"
#include "Sources/UI/Views/ViewStateData.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cmath>

namespace zan {

namespace {

constexpr double kPaintEpsilon = 2.2204461e-16;
constexpr double kPi = 3.141592653589793;

// Rounds half away from zero, then narrows to 32 bits.
int32_t knobRoundToInt(double v)
{
  return int32_t(roundHalfAwayToInt64(v));
}

// The value is clamped to 0..1 before scaling. Example: 0.5 gives 127.5, which rounds to 128.
uint8_t unitByte(double c)
{
  const double limited = c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c);
  return uint8_t(knobRoundToInt(limited * 255.0));
}

} // namespace

// Example: first 10, last 20, u 0.37 gives 13.7, which rounds to 14. An empty range yields −1,
// which callers treat as "draw nothing".
int32_t CKnobRange::frameAt(double u) const
{
  if (isEmpty())
    return -1;
  const double limited = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
  return knobRoundToInt(first + (last - first) * limited);
}

// Example: a display range of −12..36 has span 48, so zero sits at t = 0.25.
double CKnob::zeroTickFraction(double d0, double d1)
{
  // An empty display range has no zero on it; nor has a range that is not
  // a number.
  const double span = d1 - d0;
  if (!(span != 0.0))
    return -1.0;
  const double t = -d0 / span;
  // A zero that falls too near either end, or near the middle of the arc, gets no tick. A
  // non-finite t also gets none.
  if (!std::isfinite(t) || t < 0.05 || t > 0.95 || (t > 0.45 && t < 0.55))
    return -1.0;
  return t;
}

void CKnob::placeZeroTick(double d0, double d1)
{
  mZeroTickX = mZeroTickY = 0;
  const double t = zeroTickFraction(d0, d1);
  if (t < 0.0)
    return;
  // The tick sweeps 270°: t = 0 gives 225°, t = 0.5 gives 90° (straight up, since y is subtracted)
  // and t = 1 gives −45°.
  const double alpha = (225.0 - 270.0 * t) * kPi / 180.0;
  mZeroTickX = mImageX + knobRoundToInt(std::cos(alpha) * mOuterRadiusPx);
  mZeroTickY = mImageY - knobRoundToInt(std::sin(alpha) * mOuterRadiusPx);
}

// A non-empty range name in the current look's state data wins; otherwise the "image-set-range"
// attribute is used.
const CString& CKnob::currentRangeName()
{
  CViewStateData* data = stateData();
  return data && !data->currentLook.imageSetRange.isEmpty() ? data->currentLook.imageSetRange
                                                             : getAttrString("image-set-range");
}

// An empty name means the current range. With no set, or no range of that name, a default
// CKnobRange is returned.
CKnobRange CKnob::findRangePair(const CString& name)
{
  CKnobRange pair;
  const CImageSet* set = imageSet();
  if (!set)
    return pair;
  const auto* node = set->getRanges().find(name.isEmpty() ? currentRangeName() : name);
  if (!node)
    return pair;
  pair.first = int32_t(node->value.firstSlot);
  pair.last = int32_t(node->value.lastSlot);
  return pair;
}

int32_t CKnob::viewRangeFirst()
{
  const CImageSet* set = imageSet();
  return set ? set->findRange(currentRangeName(), getFullName()) : 0;
}

CError* CKnob::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  // Image position, pixel radii and zero tick are all rebuilt from the fresh rect. Both radii
  // scale with the width only.
  mImageX = mImageY = 0;
  // A knob smaller than its set draws the dial shrunk to its size.
  fitImageToArea(0, true);
  getAlignedImageCoords(0, true, -1, -1, 1, mImageX, mImageY);
  const CLayoutRect& r = area()->totalRect();
  mCenterPxX = mCenterX * r.width;
  mCenterPxY = mCenterY * r.height;
  mInnerRadiusPx = mInnerRadius * r.width;
  mOuterRadiusPx = mOuterRadius * r.width;
  mZeroTickX = mZeroTickY = 0;
  // Without a UI param, mZeroTickX and mZeroTickY stay 0, which the layered painter reads as "no
  // zero tick".
  if (mUIParam)
    placeZeroTick(mUIParam->normToDisplay(0, 0.0), mUIParam->normToDisplay(0, 1.0));
  const CImageSet* set = imageSet();
  auto has = [set](const char* name) { return set && set->getRanges().find(CString(name)); };
  // A set with "KnobTeeth" is toothed even if it also has "BG"; a set with neither range name is
  // plain.
  mStyle = has("KnobTeeth") ? kStyleToothed : (has("BG") ? kStyleLayered : kStylePlain);
  // Every slot is reset first, so slots the chosen style does not look up stay default.
  for (CKnobRange& pair : mRanges)
    pair = CKnobRange{};
  // kLayeredNames is indexed by the slot constant itself, and kToothedNames by its offset from
  // kKnobPointer. Both arrays must follow the enum order.
  static const char* const kLayeredNames[] = {nullptr, "Indicator", "LED", "Color", "ColorHover", "Hairlines",
                                              "HairlineZero"};
  static const char* const kToothedNames[] = {"KnobPointer", "KnobLight", "KnobTeeth", "KnobStatic",
                                              "KnobStaticColor"};
  if (mStyle == kStylePlain) {
    mRanges[kBase] = findRangePair(gEmptyString);
  } else if (mStyle == kStyleLayered) {
    mRanges[kBase] = findRangePair("Base");
    for (int32_t i = kIndicator; i <= kHairlineZero; ++i)
      mRanges[i] = findRangePair(kLayeredNames[i]);
  } else {
    for (int32_t i = kKnobPointer; i <= kKnobStaticColor; ++i)
      mRanges[i] = findRangePair(kToothedNames[i - kKnobPointer]);
  }
  return nullptr;
}

// An image or layer out of range, a missing set or missing shared data makes this a silent no-op.
// Each added entry is recorded twice: once in the draw list and once in mDrawnLayers.
void CKnob::addLayer(int32_t image, int32_t layer, int32_t x, int32_t y, double opacity)
{
  const CImageSet* set = imageSet();
  if (!set || image < 0 || image >= set->getImageCount() || !sharedData())
    return;
  CImage* picture = set->getImage(image);
  if (!picture || layer < 0 || layer >= picture->layers.count())
    return;
  CImageLayer* l = &picture->layers[layer];
  const CColor* color = colors() ? colors()->getColorBySlot(l->colorSlot) : nullptr;
  CDrawEntry entry;
  entry.x = x;
  entry.y = y;
  prepareImageLayer(entry.job, l, color, false, false, opacity);
  mDrawList.add(entry);
  mDrawnLayers.add(CDrawnLayer{image, layer, opacity});
}

// Entries are drawn in list order, so the light is laid over the pointer, the pointer over the
// teeth, and the teeth over the static image.
void CKnob::addToothedLayers()
{
  const CKnobRange& pointer = mRanges[kKnobPointer];
  const CKnobRange& teeth = mRanges[kKnobTeeth];
  if (mRanges[kKnobStatic].first >= 0 && !mRanges[kKnobStatic].isEmpty())
    addLayer(mRanges[kKnobStatic].first, 0, mImageX, mImageY, 1.0);
  if (!teeth.isEmpty()) {
    // Example: pointer range 0..100 with value 0.5 gives s = 50; a teeth range 10..17 has 8
    // frames, and 50 % 8 = 2 picks frame 12.
    const int32_t s = knobRoundToInt((pointer.last - pointer.first) * mValue);
    // The remainder keeps the sign of s, as before the first value.
    addLayer(s % (teeth.last - teeth.first + 1) + teeth.first, 0, mImageX, mImageY, 1.0);
  }
  addLayer(pointer.frameAt(mValue), 0, mImageX, mImageY, 1.0);
  if (mRanges[kKnobStaticColor].first >= 0 && !mRanges[kKnobStaticColor].isEmpty())
    addLayer(mRanges[kKnobStaticColor].first, 0, mImageX, mImageY, 1.0);
  addLayer(mRanges[kKnobLight].frameAt(mValue), 0, mImageX, mImageY, 1.0);
}

void CKnob::addLayeredLayers()
{
  // Layered frames are offsets from the first slot of the view's current range. add skips a range
  // whose frameAt gives −1.
  const int32_t base = viewRangeFirst();
  auto add = [&](const CKnobRange& pair, double u, int32_t x, int32_t y, double opacity) {
    const int32_t frame = pair.frameAt(u);
    if (frame >= 0)
      addLayer(base + frame, 0, x, y, opacity);
  };
  add(mRanges[kHairlines], 0.0, mImageX, mImageY, 1.0);
  // A position of (0, 0) is the marker placeZeroTick leaves when there is no tick.
  if (mZeroTickX != 0 || mZeroTickY != 0)
    add(mRanges[kHairlineZero], 0.0, mZeroTickX, mZeroTickY, 1.0);
  addLayer(base, 0, mImageX, mImageY, 1.0);
  // This holds only for a fade level that is non-zero and finite. The hover layer's opacity is the
  // fade level times colour slot 4's opacity.
  if (std::fabs(mFadeLevel) * kPaintEpsilon < std::fabs(mFadeLevel)) {
    const CColor* glow = colors() ? colors()->getColorBySlot(4) : nullptr;
    add(mRanges[kColorHover], 0.0, mImageX, mImageY, mFadeLevel * (glow ? glow->getOpacity() : 1.0));
  }
  // s is the value in whole degrees over 270. Example: value 0.5 gives s = 135, and (135 + 45) %
  // 10 = 0 picks the base range's first frame; s = 139 gives 4/9.
  const int32_t s = knobRoundToInt(mValue * 270.0);
  // The texture turns with the dial: one pass of its frames per 10 degrees.
  add(mRanges[kBase], double((s + 45) % 10) / 9.0, mImageX, mImageY, 1.0);
  // q is the value snapped to whole degrees, so the LED and indicator step one degree at a time.
  const double q = double(s) / 270.0;
  add(mRanges[kLed], q, mImageX, mImageY, 1.0);
  add(mRanges[kColor], 0.0, mImageX, mImageY, 1.0);
  add(mRanges[kIndicator], q, mImageX, mImageY, 1.0);
}

// prepare calls this only after checking imageSet, so set is non-null here. Image 200 is drawn
// first, when the set has it.
void CKnob::addPlainLayers()
{
  const CImageSet* set = imageSet();
  if (set->getImageCount() > 200 && set->getImage(200))
    addLayer(200, 0, mImageX, mImageY, 1.0);
  const int32_t frame = mRanges[kBase].frameAt(mValue);
  addLayer(frame, 0, mImageX, mImageY, 1.0);
  addLayer(frame, 1, mImageX, mImageY, 1.0);
  // Layer 2 comes from the current range's first frame, not from the value's frame, so it does not
  // turn with the value.
  addLayer(findRangePair(gEmptyString).first, 2, mImageX, mImageY, 1.0);
}

// Each of the ramp's shades scales the base colour by k/255 and is then reshaped in HSV. Up to k =
// 193, saturation is ×1.65 and value ×1. From k = 242 on, saturation is ×1 and value ×1.35.
// Between the two, both blend linearly, e.g. k = 218 gives t ≈ 0.51.
void CKnob::fillHighlightRamp(CColor& color, double r, double g, double b)
{
  color.countChange();
  color.setOpacity(1.0);
  for (uint32_t k = 0; k < CColor::kShadeCount; ++k) {
    const double shade = double(k) / 255.0;
    const CHSV hsv = convertRGBToHSV(CRGB{r * shade, g * shade, b * shade});
    double t = (double(k) - 193.0) / 49.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double s = hsv.s * (1.0 + 0.65 * (1.0 - t));
    const double v = hsv.v * (1.0 + 0.35 * t);
    const double sixths = 6.0 * hsv.h;
    const double whole = std::floor(sixths);
    const double f = sixths - whole;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double u = v * (1.0 - s * (1.0 - f));
    double rgb[3];
    // This is the standard six-sector HSV-to-RGB step. A boosted saturation above 1 can make p
    // negative, and unitByte clamps that to 0.
    switch (int32_t(whole) % 6) {
    case 0: rgb[0] = v, rgb[1] = u, rgb[2] = p; break;
    case 1: rgb[0] = q, rgb[1] = v, rgb[2] = p; break;
    case 2: rgb[0] = p, rgb[1] = v, rgb[2] = u; break;
    case 3: rgb[0] = p, rgb[1] = q, rgb[2] = v; break;
    case 4: rgb[0] = u, rgb[1] = p, rgb[2] = v; break;
    default: rgb[0] = v, rgb[1] = p, rgb[2] = q; break;
    }
    color.setShade(k, unitByte(rgb[0]), unitByte(rgb[1]), unitByte(rgb[2]));
  }
}

void CKnob::setRawColorSlot(int32_t slot, const CColor& color)
{
  if (CViewColors* record = colors())
    record->setRawSlotColor(slot, &color);
}

// The ramp is rebuilt only when the source colour object or its change count differs from the last
// build. The source's brightest shade (ramp[255]) is the base, or white when it has no ramp.
void CKnob::updatePointerColor()
{
  CViewColors* record = colors();
  // A borrowed record is another view's: its slots stay as they are.
  if (!mIsUseKnobPointerColor || !record || isColorShared() || !record->rootColors ||
      !record->rootColors->palette)
    return;
  // No swatch entry: the palette's fallback, without its "not found" line
  // at every redraw.
  CDynamicPalette* palette = record->rootColors->palette;
  const CColor* source =
      mPointerColorName.isEmpty() ? &palette->fallbackColor() : palette->getColor(mPointerColorName, 0.0);
  if (source == mPointerColorSource && int32_t(source->getChangeCount()) == mPointerColorStamp)
    return;
  double r = 1.0, g = 1.0, b = 1.0;
  if (const CPixel* ramp = source->getRamp()) {
    r = ramp[255].r / 255.0;
    g = ramp[255].g / 255.0;
    b = ramp[255].b / 255.0;
  }
  fillHighlightRamp(mPointerColor, r, g, b);
  mPointerColorSource = source;
  mPointerColorStamp = int32_t(source->getChangeCount());
  setRawColorSlot(2, mPointerColor);
}

// The pointer colour is refreshed before the layers are built, because addLayer reads slot colours
// while preparing each job. The draw list is rebuilt on every call, and the result is true in
// every case.
bool CKnob::prepare()
{
  updatePointerColor();
  mDrawList.clear();
  mDrawnLayers.clear();
  if (!imageSet())
    return true;
  if (mStyle == kStyleToothed)
    addToothedLayers();
  else if (mStyle == kStyleLayered)
    addLayeredLayers();
  else
    addPlainLayers();
  return true;
}

// Entries hold view coordinates, so the sector origin is subtracted to land in the target's space.
void CKnob::draw(CSector* context)
{
  const int32_t x0 = context->originX;
  const int32_t y0 = context->originY;
  for (const CDrawEntry& entry : mDrawList)
    context->target->drawImage(entry.job->info, entry.x - x0, entry.y - y0, context->clip);
}

} // namespace zan
