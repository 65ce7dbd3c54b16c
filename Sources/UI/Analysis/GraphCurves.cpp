// The response graph's curves: the frequency range of the visible part, the
// curve records, the draw list and the two queries of the control surface.

#include "Sources/UI/Analysis/Graph.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/BrushCache.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Analysis/FilterResponse.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceExtern.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Views/ViewColors.h"

#include <cmath>

namespace zan {

namespace {

constexpr double kEps = 2.2204461e-16;
constexpr double kFarPixels = 1048576.0;

bool isZero(double a)
{
  return std::fabs(a) <= kEps * std::fabs(a);
}

bool contains(const CArray<int32_t, 16>& list, int32_t band)
{
  return list.indexOf(band) >= 0;
}

// The frequency of a fraction u of the range.
double frequencyAt(double u, double fmin, double fmax, double power, bool isLog)
{
  double t = std::min(std::max(u, 0.0), 1.0);
  if (std::fabs(power - 1.0) > kEps * std::fabs(power) + kEps)
    t = std::pow(t, 1.0 / power);
  if (isLog)
    return std::exp(std::log(fmax / fmin) * t + std::log(fmin));
  return fmin + t * (fmax - fmin);
}

} // namespace

void CGraph::updateFrequencyRange()
{
  const CLayoutRect& total = lastTotalRect();
  const CLayoutRect& clip = lastClipRect();
  if (total.width < 1e-5 || total.height < 1e-5)
    return;
  mClipX = clip.x;
  mClipY = clip.y;
  CMinMax* range = mFreqRange.find();
  if (!range)
    return;
  const double u0 = (clip.x - total.x) / total.width;
  const double u1 = u0 + clip.width / total.width;
  const double fmin = range->getMin(), fmax = range->getMax();
  if (range->isLog() && !(fmin > 0.0 && fmax > 0.0))
    return;
  const double f0 = frequencyAt(u0, fmin, fmax, range->getScalePower(), range->isLog());
  const double f1 = frequencyAt(u1, fmin, fmax, range->getScalePower(), range->isLog());
  if (!(f0 > 0.0) || !(f1 > f0) || !std::isfinite(f1))
    return;
  const double width = roundHalfAway(clip.width);
  const uint32_t n = width >= 1.0 ? uint32_t(std::min(width, 1e6)) : 0u;
  for (CTarget<CFilterResponse*>* target : {&mResponse, &mAltCurrentResponse, &mAltSummaryResponse})
    if (CFilterResponse* response = target->find())
      response->setFrequencyRange(n, f0, f1);
  mCurvesDirty = true;
}

CGraphCurve* CGraph::newCurveRecord()
{
  return mCurves.addNew();
}

void CGraph::addCurve(CFilterResponse* response, int32_t n, bool weighted, int32_t band)
{
  CMinMax* gainRange = mGainRange.find();
  if (!gainRange)
    return;
  const double gmin = gainRange->getMin(), gmax = gainRange->getMax();
  const double span = gmax - gmin;
  if (span == 0.0 || !std::isfinite(span))
    return;
  const CLayoutRect& total = lastTotalRect();
  const CLayoutRect& clip = lastClipRect();
  const double ax = total.y, ah = total.height;
  const double off = ah > 0.0 ? (clip.y - ax) / ah : 0.0;
  // A level that is not finite, or absurdly far outside the range (a -2000
  // dB stop band over a narrow range), must not reach the rasteriser's
  // fixed-point coordinates: held a million pixels beyond the area, where
  // only the clipped part of a 1 px step is drawn.
  const double yLow = ax - kFarPixels, yHigh = ax + ah + kFarPixels;
  const auto toY = [&](double v) {
    const double y = mClipY - off * ah + ah * ((gmin - v) / span + 1.0);
    if (!(y == y))
      return yHigh;
    return std::min(std::max(y, yLow), yHigh);
  };
  const bool isMain = response == mResponse.find();

  const CDoubleBuffer* values = nullptr;
  const CDoubleBuffer* second = nullptr;
  CGraphCurve* record = nullptr;
  if (n == 0) {
    values = response->getSummaryCurve(mSummaryWithoutLast);
    record = newCurveRecord();
    record->band = band;
    record->penWidth = mSummaryPen;
    record->isSummary = 1;
    record->colorSlot = isMain ? kSummaryColor : kSummaryAltColor;
    record->isAlt = isMain ? 0 : 1;
  } else {
    const int32_t k = n - 1;
    if (isMain && !mAllBandsShown) {
      if (!contains(mCurrentList, k) && !contains(mPreviousList, k))
        return;
      if (weighted && !contains(mCurrentList, k) && !mFading)
        return;
    }
    if (weighted) {
      values = response->getWeightedFilterCurve(k);
      record = newCurveRecord();
      record->band = band;
      record->colorSlot = kWeightedColor;
      record->penWidth = mWeightedPen;
    } else {
      values = response->getFilterCurve(k);
      if (mStackedFills)
        second = response->getSummaryCurve(false);
      record = newCurveRecord();
      record->band = band;
      record->penWidth = mCurrentPen;
      if (isMain) {
        record->colorSlot = kCurrentColor;
        record->isCurrent = k == mCurrentGraph ? 1 : 0;
      } else {
        record->colorSlot = kCurrentAltColor;
        record->isAlt = 1;
      }
    }
    if (isMain) {
      const double offOpacity = !weighted && mAllBandsShown ? 0.5 : 0.0;
      const bool in = weighted ? k == mCurrentGraph : contains(mCurrentList, k);
      const bool was = contains(mPreviousList, k);
      record->startOpacity = was ? 1.0 : offOpacity;
      record->endOpacity = in ? 1.0 : offOpacity;
      record->isColorized = band >= 0 && (in || was) ? 1 : 0;
    }
  }

  if (values && values->count() >= 2) {
    const int32_t count = values->count();
    const int32_t secondCount = second ? second->count() : 0;
    record->isFlat = 1;
    record->points.reserve(count);
    if (secondCount > 0)
      record->secondPoints.reserve(std::min(count, secondCount));
    for (int32_t i = 0; i < count; ++i) {
      double v = (*values)[i];
      if (v != 0.0)
        record->isFlat = 0;
      if (i < secondCount) {
        const double s = (*second)[i];
        v = s - v;
        record->secondPoints.add(CCurvePoint{mClipX + i, toY(s)});
      }
      record->points.add(CCurvePoint{mClipX + i, toY(v)});
    }
    record->isGraph = 1;
    if (n == 0)
      record->isFlat = 0;
    return;
  }
  if (!mEmptyResponseShown) {
    record->isFlat = 1;
    return;
  }
  const double middle = mClipY + (0.5 - off) * ah;
  record->points.add(CCurvePoint{mClipX, middle});
  record->points.add(CCurvePoint{mClipX + total.width, middle});
  record->isGraph = 0;
  record->isFlat = 0;
}

CError* CGraph::rebuildCurves()
{
  CControlSurfaceExtern* surface = mControlSurface.find();
  mCurves.clear();
  CFilterResponse* main = mResponse.find();
  CFilterResponse* altCurrent = mAltCurrentResponse.find();
  CFilterResponse* altSummary = mAltSummaryResponse.find();
  if (mRecomputeDirty) {
    mRecomputeDirty = false;
    for (CFilterResponse* response : {main, altCurrent, altSummary})
      if (response)
        response->isSummaryDirty = 1;
  }
  if (altCurrent && mAltCurrentActive >= 0 && mAltCurrentIndex >= 0)
    addCurve(altCurrent, mAltCurrentIndex + 1, false, -1);
  if (altSummary && mAltSummaryActive >= 0)
    addCurve(altSummary, 0, true, -1);
  if (main) {
    if (mUseWeights) {
      addCurve(main, 0, true, -1);
      if (mCurrentGraph >= 0)
        addCurve(main, mCurrentGraph + 1, true, -1);
      if (mPreviousGraph >= 0 && mPreviousGraph != mCurrentGraph)
        addCurve(main, mPreviousGraph + 1, true, -1);
    }
    for (int32_t k = 0; k < main->getFilterCount(); ++k)
      addCurve(main, k + 1, false, k);
    addCurve(main, 0, false, -1);
  }
  if (surface)
    if (CError* e = surface->onGraphChanged())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

bool CGraph::prepare()
{
  if (mFrequencyDirty) {
    mFrequencyDirty = false;
    updateFrequencyRange();
  }
  if (mCurvesDirty) {
    mCurvesDirty = false;
    // A failing surface does not stop the drawing.
    CError::printAndDestroy(rebuildCurves());
  }
  const double areaHeight = lastTotalRect().height;
  if (CRuler* ruler = mZeroLevelRuler.find())
    if (areaHeight > 0.0)
      mZeroLevel = ruler->scale().valueToPos(false, false, 0.0) / areaHeight;

  mDrawItems.clear();
  bool any = false;
  for (const CGraphCurve* record : mCurves)
    any = any || record->points.count() >= 2;
  if (!any)
    return false;

  const int32_t n = mCurves.count();
  mPens.clear();
  mColors.clear();
  mFillOpacities.clear();
  CControlSurfaceExtern* surface = mControlSurface.find();
  const bool colorized = surface && surface->isColorizedBands();
  CViewColors* record = colors();
  const double scale = drawingScale();
  for (int32_t r = 0; r < n; ++r) {
    const CGraphCurve& curve = mCurves[r];
    const CColor* color = nullptr;
    double fill = 0.0;
    if (colorized && curve.band >= 0) {
      while (mBandColors.count() < n)
        mBandColors.addNew();
      while (mBandColors.count() > n)
        mBandColors.removeAt(mBandColors.count() - 1);
      double rgb[3];
      CColor::fromHue(surface->getBandHue(curve.band), rgb[0], rgb[1], rgb[2]);
      mBandColors[r].update(rgb, mColorModifier, true);
      color = &mBandColors[r].color;
      fill = curve.isColorized ? mFillOpacity : 0.0;
    } else if (record) {
      color = record->getColorBySlot(curve.colorSlot);
    }
    mColors.add(color);
    mFillOpacities.add(fill);
    mPens.add(gBrushCache ? &gBrushCache->get(curve.penWidth * scale) : nullptr);
  }

  for (int pass = 0; pass < 2; ++pass) {
    const bool fills = pass == 0;
    for (int32_t r = 0; r < n; ++r) {
      const CGraphCurve& curve = mCurves[r];
      const double o = curve.opacityAt(mFadeFactor);
      if ((mAllBandsShown && curve.isFlat) || curve.points.count() < 2 || o == 0.0)
        continue;
      if (fills && mFillOpacities[r] == 0.0)
        continue;
      CCurveInfo& item = *mDrawItems.addNew();
      item.points = curve.points.data();
      item.count = curve.points.count();
      item.color = mColors[r];
      item.shade = 255;
      if (fills) {
        item.opacity = mFillOpacities[r] * o;
        if (mStackedFills && curve.secondPoints.count() >= 2) {
          // The summary may be shorter than the band: never read past it.
          item.secondPoints = curve.secondPoints.data();
          item.count = std::min(item.count, curve.secondPoints.count());
          item.betweenCurves = 1;
        }
        drawCurve(item, true, curve.isGraph != 0, true, 1, 1.0, mFillDamping, mZeroLevel);
      } else {
        item.opacity = o;
        item.pen = mPens[r];
        drawCurve(item, false, curve.isGraph != 0, false, 0, 0.0, 0.0, 0.0);
      }
    }
  }
  return true;
}

void CGraph::draw(CSector* context)
{
  for (const CCurveInfo* item : mDrawItems)
    callDrawer(context, *item);
}

// Queries of the control surface --------------------------------------------------------

void CGraph::findNearestCurvePoint(const double position[2], double result[2], bool currentOnly, double maxDistance)
{
  result[0] = 0.0;
  result[1] = 0.0;
  if (mCurves.isEmpty())
    return;
  const CLayoutRect& total = lastTotalRect();
  const CLayoutRect& clip = lastClipRect();
  if (clip.width < 1e-5 || clip.height < 1e-5)
    return;
  double best = maxDistance * drawingScale();
  for (const CGraphCurve* curve : mCurves) {
    if (curve->isAlt || curve->isFlat || curve->points.count() < 2)
      continue;
    if (currentOnly ? !curve->isCurrent : !curve->isSummary)
      continue;
    for (int32_t i = 0; i + 1 < curve->points.count(); ++i) {
      const CCurvePoint& p = curve->points[i];
      const CCurvePoint& q = curve->points[i + 1];
      double ax = p.x - total.x, ay = p.y - total.y;
      const double dx = q.x - p.x, dy = q.y - p.y;
      const double t = (position[0] - ax) * dx + (position[1] - ay) * dy;
      if (t > 0.0 && !isZero(t)) {
        const double l = dx * dx + dy * dy;
        if (l <= t) {
          ax = q.x - total.x;
          ay = q.y - total.y;
        } else {
          ax += t / l * dx;
          ay += t / l * dy;
        }
      }
      const double d = std::hypot(position[0] - ax, position[1] - ay);
      if (d < best) {
        best = d;
        result[0] = ax;
        result[1] = ay;
      }
    }
  }
}

double CGraph::getCurveLevel(int32_t band, uint8_t* found, double x, double fallback)
{
  if (found)
    *found = 0;
  if (mCurves.isEmpty())
    return fallback;
  const CLayoutRect& total = lastTotalRect();
  const CLayoutRect& clip = lastClipRect();
  if (clip.width < 1e-5 || clip.height < 1e-5)
    return fallback;
  const CGraphCurve* match = nullptr;
  for (const CGraphCurve* curve : mCurves) {
    // The main response's summary: the alt summary, when shown, comes first.
    if (band == -1 ? curve->isSummary != 0 && !curve->isAlt : curve->band == band) {
      match = curve;
      break;
    }
  }
  if (!match || match->points.isEmpty())
    return fallback;
  const int32_t m = match->points.count();
  const double u = ((x * total.width + total.x - clip.x) * total.width) / (clip.width * m);
  if (!(u <= 1.0) && (std::fabs(u - 1.0) > kEps * std::fabs(u) + kEps || !(u == u)))
    return fallback;
  const double p = (m - 1) * std::max(u, 0.0);
  const int32_t i = std::min(int32_t(p), m - 1);
  const double f = p - i;
  const double y0 = match->points[i].y;
  const double ym = match->points[std::max(i - 1, 0)].y;
  const double y1 = match->points[std::min(i + 1, m - 1)].y;
  const double y2 = match->points[std::min(i + 2, m - 1)].y;
  const double y = y0 + f * (0.5 * (y1 - ym) +
                             f * ((-2.5 * y0 + ym + 2.0 * y1 - 0.5 * y2) + f * (1.5 * (y0 - y1) + 0.5 * (y2 - ym))));
  if (found)
    *found = 1;
  return (total.y - y) / total.height + 1.0;
}

} // namespace zan
