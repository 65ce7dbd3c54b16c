// The ruler's layout after every placement, and the drawing of its hairlines.

#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Controls/Ruler/RulerArea.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewColors.h"

#include <cmath>

namespace zan {

namespace {

constexpr double kRulerEpsilon = 2.2204461e-16;

bool rulerNearlyEqual(double a, double b)
{
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * kRulerEpsilon;
}

// lo <= v <= hi, where v nearly at either end counts as inside.
bool between(double v, double lo, double hi)
{
  return (v >= lo && v <= hi) || rulerNearlyEqual(v, lo) || rulerNearlyEqual(v, hi);
}

// Snapped to 1/128 pixel, then to a whole pixel.
int32_t snap(double v)
{
  return int32_t(roundHalfAway(roundHalfAway(v * 128.0) / 128.0));
}

// The form of a label text: before the first ";" (long) or after it.
CString formOf(const CString& text, bool useShort)
{
  const int32_t at = text.find(CString(";"));
  if (at < 0)
    return text;
  return useShort ? text.substr(at + 1) : text.substr(0, uint32_t(at));
}

constexpr int64_t kCoordinateLimit = int64_t(1) << 30;

int32_t clampCoordinate(int64_t v)
{
  return int32_t(v < -kCoordinateLimit ? -kCoordinateLimit : (v > kCoordinateLimit ? kCoordinateLimit : v));
}

} // namespace

CError* CRuler::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = layoutRuler())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CRuler::placeHairlinePoints(double originX, double originY, const CLayoutRect& clip)
{
  for (auto& level : mHairlinePoints)
    level.value.clear();
  for (const auto& level : mScale.levelHairlines) {
    CRulerPointArray& points = mHairlinePoints.findOrAdd(level.key)->value;
    for (const CRulerHairline& hairline : level.value) {
      if (mIsVertical) {
        const double a = hairline.position + originY;
        if (between(a, clip.y, clip.y + clip.height))
          points.add(CRulerPoint{snap(originX), snap(a)});
      } else {
        const double a = hairline.position + originX;
        if (between(a, clip.x, clip.x + clip.width))
          points.add(CRulerPoint{snap(a), snap(originY)});
      }
    }
  }
}

bool CRuler::useShortLabels(double labelWidth)
{
  if (!mIsUseInChannelLabels || !mFont)
    return true;
  for (const CRulerLabel* label : mScale.labels) {
    const CString longForm = formOf(label->text, false);
    if (longForm.length() < 2)
      continue;
    if (mIsVertical)
      return true;
    CCaptionText measure;
    measure.font = mFont;
    measure.scale = drawingScale();
    measure.text = longForm;
    double width = 0.0;
    double height = 0.0;
    measure.layout(width, height, false);
    if (width > labelWidth)
      return true;
  }
  return false;
}

void CRuler::leaveCaptionArea()
{
  if (mCaptionAreaName.isEmpty())
    return;
  if (auto* previous = dynamic_cast<CRulerArea*>(findObject(mCaptionAreaName)))
    previous->release(this);
  mCaptionAreaName = CString();
}

COwnedArray<CCaptionText>* CRuler::prepareCaptions(CRulerArea* labelArea, int32_t count)
{
  if (!labelArea) {
    leaveCaptionArea();
    return nullptr;
  }
  if (labelArea->getFullName() != mCaptionAreaName) {
    leaveCaptionArea();
    mCaptionAreaName = labelArea->getFullName();
  }
  // Only this ruler's captions: others sharing the area keep theirs.
  COwnedArray<CCaptionText>& captions = labelArea->captionsOf(this);
  while (captions.count() > count)
    captions.removeAt(0);
  while (captions.count() < count) {
    CCaptionText* caption = captions.addNew();
    caption->textSlot = 0;
    caption->shadowSlot = -1;
    caption->font = mFont;
    caption->rightGap = 2.0;
    caption->alignH = mLabelTextAlign;
    caption->alignV = mIsVertical ? 0 : -1;
    caption->view = labelArea;
  }
  return &captions;
}

CError* CRuler::prepareLabelViews(int32_t count)
{
  const int32_t existing = mLabelViews.count();
  for (int32_t i = count; i < existing; ++i)
    mLabelViews[i]->setOpacity(0.0);
  for (int32_t i = existing; i < count; ++i) {
    CAttrList attributes;
    attributes.findOrInsert("element")->value.setInt(i);
    attributes.findOrInsert("opacity")->value.setInt(0);
    attributes.findOrInsert("title")->value.setText(gEmptyString);
    attributes.findOrInsert("tab-group")->value.setText(getAttrString("tab-group"));
    if (mIsVertical)
      attributes.findOrInsert("text-alignment-v")->value.setText("center");
    attributes.findOrInsert("virtual-keyboard-tag")->value.setText(getAttrString("virtual-keyboard-tag"));
    CView* view = nullptr;
    if (CError* e = createChild(view, mLabelReadoutTag, "label", true, nullptr, &attributes))
      return ZAN_ERROR_PASS(e, getFullName());
    mLabelViews.add(view);
    mReadoutTitles.addNew();
  }
  return nullptr;
}

CError* CRuler::layoutRuler()
{
  CView* ruled = mRuledView.find();
  if (!ruled || !ruled->area())
    return nullptr;
  // Without a range object the scale keeps the range it had.
  if (const CMinMax* range = mMinMax.find()) {
    mScale.isLog = range->isLog() ? 1 : 0;
    mScale.power = range->getScalePower();
    mScale.minValue = range->getMin();
    mScale.maxValue = range->getMax();
  }
  const double s = drawingScale();
  mScale.uiScale = s;
  const CLayoutRect T = ruled->area()->totalRect();
  const CLayoutRect C = ruled->area()->clipRect();
  const int32_t placement = area()->placementKind();
  mIsVertical = (placement == CViewArea::kPlaceLeft || placement == CViewArea::kPlaceRight) ? 1 : 0;

  const double thickness = mIsMaxed ? 0.0 : s * mRulerSize;
  if (mIsVertical)
    area()->setFixedWidth(thickness);
  else
    area()->setFixedHeight(thickness);

  if (!mIsSpanExternal) {
    mScale.startPos = mIsVertical ? 0.0 : T.width - 1.0;
    mScale.endPos = mIsVertical ? T.height - 1.0 : 0.0;
  }
  mScale.visibleStart = mIsVertical ? C.y - T.y : C.x - T.x;
  mScale.visibleEnd = mScale.visibleStart + (mIsVertical ? C.height : C.width);

  if (!mScale.lineCountParam) {
    const CString& path = getAttrString("line-count-ui-param");
    if (!path.isEmpty())
      mScale.lineCountParam = dynamic_cast<CUIParam*>(findObject(path));
  }
  if (!mScale.displayParam && hasDeclaredParams() && active)
    mScale.displayParam = getRegisteredParam(mScaleParamId);

  mScale.build(mIsVertical);

  double originX;
  double originY;
  if (mIsVertical) {
    originY = T.y;
    originX = placement == CViewArea::kPlaceRight ? C.x + C.width : C.x;
  } else {
    originX = T.x;
    originY = placement == CViewArea::kPlaceBottom ? C.y + C.height : C.y;
  }
  placeHairlinePoints(originX, originY, C);

  if (!mIsShowLabels)
    mScale.labels.clear();
  const int32_t m = mScale.labels.count();

  // Caption holders; a ruler without its area still places hairlines and read-outs.
  CRulerArea* labelArea = nullptr;
  COwnedArray<CCaptionText>* captions = nullptr;
  if (!mIsLabelReadout) {
    if (!getAttrString("label-area-path").isEmpty())
      labelArea = mLabelArea.getChecked();
    captions = prepareCaptions(labelArea, m);
  } else if (CError* e = prepareLabelViews(m)) {
    return ZAN_ERROR_PASS(e, getFullName());
  }

  const double W = mIsVertical ? mRulerSize * s : mScale.labelSize * s;
  const double H = mIsVertical ? mScale.labelSize * s : mRulerSize * s;
  const bool useShort = useShortLabels(W);
  const double k = (mLabelShift + mRulerSize) * s;
  const double halfLabel = std::floor(mScale.labelSize * 0.5 * s);
  const bool farSide = placement == (mIsVertical ? CViewArea::kPlaceRight : CViewArea::kPlaceBottom);
  CView* readoutMin = mReadoutMin.find();
  CView* readoutMax = mReadoutMax.find();
  const bool placeReadouts = readoutMin && readoutMax;
  const CLayoutRect& own = area()->totalRect();
  bool minShown = false;
  bool maxShown = false;
  CRulerLabelUnion labelUnion;

  for (int32_t i = 0; i < m; ++i) {
    const CRulerLabel& label = mScale.labels[i];
    CCaptionText* caption = captions ? &(*captions)[i] : nullptr;
    CView* view = mIsLabelReadout ? mLabelViews[i] : nullptr;
    const CString text = formOf(label.text, useShort);

    // The nearest hairline of any level anchors the label.
    double anchor = label.position;
    double nearest = 999999.0;
    for (const auto& level : mScale.levelHairlines)
      for (const CRulerHairline& hairline : level.value) {
        const double d = std::fabs(hairline.position - label.position);
        if (d < nearest) {
          nearest = d;
          anchor = hairline.position;
        }
      }

    double bx;
    double by;
    bool visible;
    if (!mIsVertical) {
      const double x = anchor + T.x;
      visible = between(x, C.x, C.x + C.width);
      bx = x - halfLabel;
      if (!mIsMaxed)
        by = farSide ? C.y + C.height + s * mLabelShift : C.y - k;
      else
        by = farSide ? C.y + C.height - k : C.y + s * mLabelShift;
    } else {
      const double y = anchor + T.y;
      visible = between(y, C.y, C.y + C.height);
      by = y - halfLabel;
      if (!mIsMaxed)
        bx = farSide ? C.x + C.width + s * mLabelShift : C.x - k;
      else
        bx = farSide ? C.x + C.width - k : C.x + s * mLabelShift;
    }
    if (!visible) {
      if (caption)
        caption->text = CString();
      if (view)
        view->setOpacity(0.0);
      continue;
    }

    if (caption) {
      caption->text = text;
      caption->scale = s;
      caption->layout(caption->textWidth, caption->textHeight, false);
      caption->x = roundHalfAway(bx);
      caption->y = roundHalfAway(by);
      caption->width = roundHalfAway(W);
      caption->height = roundHalfAway(H);
      labelUnion.add(caption->x, caption->y, caption->width, caption->height);
    }
    if (view) {
      CString& title = mReadoutTitles[i];
      if (text != title) {
        title = text;
        if (CError* e = view->setAttribute("title", text, true))
          return ZAN_ERROR_PASS(e, getFullName());
      }
      CViewArea* va = view->area();
      va->setFixedWidth(W);
      va->setFixedHeight(H);
      va->setOuterBorderLeft(bx);
      va->setOuterBorderTop(by);
    }

    bool hidden = false;
    if (mIsMaxed) {
      if (!mIsVertical)
        hidden = bx < T.x - 0.3 * W || bx + W > T.x + T.width + 0.3 * W;
      else
        hidden = by < T.y - 0.3 * H || by + H > T.y + T.height + 0.3 * H;
    }
    if (hidden && caption)
      caption->text = CString();
    if (view)
      view->setOpacity(hidden ? 0.0 : 1.0);

    if (placeReadouts) {
      const bool isMax = rulerNearlyEqual(label.position, mScale.startPos);
      const bool isMin = !isMax && rulerNearlyEqual(label.position, mScale.endPos);
      if (isMax || isMin) {
        CView* readout = isMax ? readoutMax : readoutMin;
        double qx = bx - own.x;
        double qy = by - own.y;
        double w = W;
        if (mIsMaxed) {
          const double o = isMax ? mReadoutOffsetMax : mReadoutOffsetMin;
          if (!mIsVertical) {
            qy -= mReadoutOffsetInside * s;
            qx += o * s;
          } else {
            qx -= mReadoutOffsetInside * s;
            qy += o * s;
          }
          w = W + s * mReadoutWidthIncr;
        }
        CViewArea* ra = readout->area();
        ra->setFixedWidth(w);
        ra->setOuterBorderLeft(qx);
        ra->setOuterBorderTop(qy);
        if (mIsHovered || mIsEditboxShown)
          (isMax ? maxShown : minShown) = true;
      }
    }
  }

  if (readoutMin)
    readoutMin->setOpacity(minShown ? 1.0 : 0.0);
  if (readoutMax)
    readoutMax->setOpacity(maxShown ? 1.0 : 0.0);

  // The area takes the union of its rulers' labels, this one's among them.
  if (captions)
    labelArea->fitLabels(this, labelUnion);

  if (CError* e = runEventBridged("hairlines-update", false))
    return ZAN_ERROR_PASS(e, getFullName());
  invalidate();
  return nullptr;
}

bool CRuler::prepare()
{
  if (!mIsShowHairlines)
    return false;
  CViewColors* record = colors();
  CDynamicPalette* palette = record && record->rootColors ? record->rootColors->palette : nullptr;
  mHairlineColor = palette ? palette->getColor(record->colorName, 0.0) : nullptr;
  return true;
}

void CRuler::draw(CSector* context)
{
  if (!mIsShowHairlines || mHairlineLengths.count() < 4)
    return;
  const double s = drawingScale();
  const int64_t g = roundHalfAwayToInt64(3.0 * s);
  const int64_t longest = roundHalfAwayToInt64(mHairlineLengths[3] * s);
  const int32_t placement = area()->placementKind();
  for (const auto& level : mHairlinePoints) {
    if (level.key < 0 || level.key > 3)
      continue;
    const int64_t len = roundHalfAwayToInt64(mHairlineLengths[level.key] * s);
    const int64_t d = mIsHairlineInward ? 0 : longest - len;
    for (const CRulerPoint& p : level.value) {
      int64_t x1 = p.x;
      int64_t y1 = p.y;
      int64_t x2 = p.x;
      int64_t y2 = p.y;
      switch (placement) {
      case CViewArea::kPlaceTop:
        y1 = p.y - g - d;
        y2 = p.y - g - len + 1 - d;
        break;
      case CViewArea::kPlaceBottom:
        y1 = p.y + g + d;
        y2 = p.y + g + len - 1 + d;
        break;
      case CViewArea::kPlaceLeft:
        x1 = p.x - g - 1 - d;
        x2 = p.x - g - len - d;
        break;
      case CViewArea::kPlaceRight:
        x1 = p.x + g + d;
        x2 = p.x + g + len - 1 + d;
        break;
      default:
        break;
      }
      drawLine(context, clampCoordinate(x1), clampCoordinate(y1), clampCoordinate(x2), clampCoordinate(y2),
               mHairlineColor, 255, 1.0);
    }
  }
}

} // namespace zan
