#include "Sources/UI/Controls/SpotlightBase.h"

#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/LinearBitmap.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewColors.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

// The table's rational approximation of e^(-x) at x = 0.07 i; the far level
// is the same expression at i = 100.
constexpr double kNumerator = 11.768513091756;
constexpr double kLinear = 0.7445819484211781;
constexpr double kQuadratic = 5.82967906616499;
constexpr double kFarFactor = 0.0017196962734455372;
constexpr double kStep = 0.07;
// (1.5 / radius)^2 x 100 / 7 maps the squared distance to table positions.
constexpr double kSpread = 14.285714285714285;

bool sameLevel(double a, double b)
{
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

} // namespace

CObject* CSpotlightBase::createObject()
{
  return createInPool<CSpotlightBase>();
}

CError* CSpotlightBase::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mGeometryDirty = true;
  mRadius = 0.0;
  mLastLevel = -1.0;
  mBrightness = getAttrDouble("brightness");
  CViewColors* record = colors();
  CDynamicPalette* palette = record && record->rootColors ? record->rootColors->palette : nullptr;
  mColor = palette ? palette->getColor(getAttrString("color"), 0.0) : nullptr;
  mUseWindowSizeCenter = getAttrBool("use-window-size-center");
  return nullptr;
}

CError* CSpotlightBase::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  mGeometryDirty = true;
  return nullptr;
}

double CSpotlightBase::lengthOf(const char* name, double reference)
{
  const CString& text = getAttrString(name);
  bool ok = false;
  if (text.matchWildcard("*%")) {
    const double percent = parseDouble(text.substr(0, uint32_t(text.length() - 1)), &ok);
    return ok ? percent * 0.01 * reference : 0.0;
  }
  const double units = parseDouble(text, &ok);
  return ok ? units * area()->drawingScale() : 0.0;
}

void CSpotlightBase::updateGeometry()
{
  CView* reference = mUseWindowSizeCenter && rootViewObject() ? rootViewObject() : this;
  const CLayoutRect& window = reference->area()->totalRect();
  const CLayoutRect& own = area()->totalRect();
  mCenterX = lengthOf("center-x", window.width) + lengthOf("offset-x", own.x);
  mCenterY = lengthOf("center-y", window.height) + lengthOf("offset-y", own.y);
  mRadius = lengthOf("radius", std::max(own.width, own.height));
}

bool CSpotlightBase::prepare()
{
  if (mGeometryDirty) {
    mGeometryDirty = false;
    updateGeometry();
  }
  const CLayoutRect& own = area()->totalRect();
  mAreaX = own.x;
  mAreaY = own.y;
  double L = mColor ? mColor->getOpacity() * kFullLevel * mBrightness : 0.0;
  // Beyond full strength the blend would overflow its bytes.
  L = std::isnan(L) ? 0.0 : std::min(std::max(L, 0.0), kFullLevel);
  mLit = L > 0 && mRadius > 0 && std::isfinite(mRadius);
  if (sameLevel(L, mLastLevel))
    return true;
  mLastLevel = L;
  for (int32_t i = 0; i < kTableSize - 1; ++i) {
    const double x = kStep * i;
    mTable[i] = (kNumerator - x) * L / (kLinear * i + kNumerator + (x * x + kQuadratic) * x * x);
  }
  mTable[kTableSize - 1] = L * kFarFactor;
  return true;
}

void CSpotlightBase::draw(CSector* context)
{
  if (!mLit)
    return;
  CIntRect r;
  if (!clipSlotToContext(clipSlot(0), context, r))
    return;
  const CPixel light = mColor->getShade(255);
  const double q = (1.5 / mRadius) * (1.5 / mRadius) * kSpread;
  const double cx = mAreaX + mCenterX;
  const double cy = mAreaY + mCenterY;
  const double far = mTable[kTableSize - 1];
  CLinearBitmap& target = *context->target;
  for (int32_t y = r.y; y < r.bottom(); ++y) {
    const double dy = double(y + context->originY) - cy;
    const double dy2 = dy * dy;
    CPixel* p = target.row(y);
    for (int32_t x = r.x; x < r.right(); ++x) {
      const double dx = double(x + context->originX) - cx;
      const double k = (dx * dx + dy2) * q;
      double level = far;
      // Also false for NaN, so no undefined conversion follows.
      if (k < kTableSize - 1) {
        const int32_t i = int32_t(k);
        level = mTable[i] + (mTable[i + 1] - mTable[i]) * (k - i);
      }
      const uint32_t o = uint32_t(level);
      // Unsigned: a darker light wraps and comes back below the channel.
      p[x].r = uint8_t((((uint32_t(light.r) - p[x].r) * o) >> 15) + p[x].r);
      p[x].g = uint8_t((((uint32_t(light.g) - p[x].g) * o) >> 15) + p[x].g);
      p[x].b = uint8_t((((uint32_t(light.b) - p[x].b) * o) >> 15) + p[x].b);
    }
  }
}

} // namespace zan
