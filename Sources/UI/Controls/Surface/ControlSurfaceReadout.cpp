// The cursor read-out: the "curpos-…" attributes for what lies under the
// pointer or the point being handled, the crosshair lines and the layer's
// ui-param-hover.

#include "Sources/UI/Controls/Surface/ControlSurfaceEditing.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceMath.h"

#include "Sources/Audio/Converters/AudioParamConverterFreq.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zan {

namespace {

// Writes a rectangle as x, y, width, height into a four-slot array, the layout used for the
// crosshair rectangles.
void setRect(double r[4], double x, double y, double w, double h)
{
  r[0] = x;
  r[1] = y;
  r[2] = w;
  r[3] = h;
}

// True only for a parameter that has a bridge and is inactive; null or unbridged parameters count
// as active.
bool inactiveBridged(CUIParam* p)
{
  return p && p->getBridge() && !p->isActive();
}

// True when the range resolves and its "ui-param-min" or "ui-param-max" child is an inactive
// CUIParam; an unset owner or unresolved range gives false.
bool inactiveRange(CTarget<CMinMax*>& range)
{
  CMinMax* m = range.owner ? range.find() : nullptr;
  if (!m)
    return false;
  for (const char* name : {"ui-param-min", "ui-param-max"})
    if (auto* p = dynamic_cast<CUIParam*>(m->findChild(CString(name))))
      if (!p->isActive())
        return true;
  return false;
}

// A range's value at t, one decimal.
CString rangeTenths(CMinMax* range, double t)
{
  // t is a 0..1 position mapped through the range's scaling; rounding v * 10 to an integer and
  // formatting with one decimal gives, for v = 12.34, 123 and so "12.3".
  const double v = mapMinMax(t, range->getMin(), range->getMax(), range->getScalePower(), range->isLog());
  return formatFixedPoint(std::llround(v * 10.0), 1);
}

} // namespace

// Outputs stay empty and zero unless the frequency is positive and finite, so NaN, infinities,
// zero and negatives produce no note.
void CControlSurfaceEditing::getNoteName(double frequency, CString& name, int32_t& cents)
{
  name = CString();
  cents = 0;
  // ln 0 and below has no note.
  if (!(frequency > 0.0) || !std::isfinite(frequency))
    return;
  // The factor is 12 / ln 2, so t counts semitones from 440 Hz; 880 Hz gives 12 and 261.63 Hz
  // gives about -9.
  const double t = std::log(frequency / 440.0) * 17.312340490667562;
  const double n = std::round(t);
  const int64_t semis = int64_t(n);
  // The double modulo keeps the index in 0..11 for negative semitones: -9 gives 3, which the
  // tables below read as "C".
  const int32_t k = int32_t(((semis % 12) + 12) % 12);
  const char letters[] = "AABCCDDEFFGG";
  const char sharps[] = " #  # #  # #";
  // The second character is a terminator for natural notes, so the name is one letter or a letter
  // plus '#'.
  char text[3] = {letters[k], sharps[k] == '#' ? '#' : '\0', '\0'};
  name = CString(text);
  // The octave changes at C: adding 9 moves the origin from A to C, so 440 Hz gives floor(9/12) +
  // 4 = "A4" and -9 semitones gives floor(0/12) + 4 = "C4".
  name.append(CString::fromInt(int32_t(std::floor(double(semis + 9) / 12.0)) + 4));
  // Cents are the rounded remainder after rounding to the nearest semitone, so they stay within
  // -50..50.
  cents = int32_t(std::round((t - n) * 100.0));
}

void CControlSurfaceEditing::colorToBytes(double r, double g, double b, int32_t out[3])
{
  const double in[3] = {r, g, b};
  // Each channel is clamped to 0..1 before scaling, so out-of-range input saturates; 0.5 gives
  // round(127.5) = 128.
  for (int32_t i = 0; i < 3; ++i)
    out[i] = int32_t(std::round(surface::clamp01(in[i]) * 255.0));
}

CError* CControlSurfaceEditing::onUpdateExportedReadouts()
{
  // The base class's read-outs are updated first; any error stops the chain and is passed on with
  // this control's name.
  if (CError* e = CControlSurfaceVisual::onUpdateExportedReadouts())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateExportedReadouts())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CControlSurfaceEditing::updateExportedReadouts()
{
  const bool exportX = getAttrBool("is-export-x");
  const bool exportY = getAttrBool("is-export-y");
  const bool exportBW = getAttrBool("is-export-bw");
  const bool exportDyn = getAttrBool("is-export-dyn");
  // Zero-width and zero-height default crosshair rectangles, kept when nothing is exported, when
  // the pointer is hidden or when the axis in question is not exported.
  double v[4] = {0.0, -1.0, 0.0, 1.0};
  double h[4] = {-1.0, 0.0, 1.0, 0.0};
  if (!(exportX || exportY || exportBW || exportDyn) || mLayers.empty()) {
    setRect(crosshairV, v[0], v[1], v[2], v[3]);
    setRect(crosshairH, h[0], h[1], h[2], h[3]);
    return nullptr;
  }
  // Span minus one, floored at 0.1 so the normalising divisions below never divide by zero; a 100
  // px plot gives 99.
  double plotW1 = std::max(1.1, plotRect.width) - 1.0;
  double plotH1 = std::max(1.1, plotRect.height) - 1.0;
  const double offX = plotRect.x;
  const double offY = plotRect.y;

  double px = 0.0, py = 0.0;
  getMousePos(px, py, false, true);
  double gx = 0.0, gy = 0.0;
  // With no drag under way and a valid hovered segment, the pointer is projected onto that segment
  // and clamped to its ends; pointer (4,3) on (0,0)-(10,0) gives d = 40, squared = 100 and so
  // (4,0).
  if (dragTargetSegment < 0 && hoveredSegment >= 0 && size_t(hoveredSegment) < displaySegments.size()) {
    const double* line = displaySegments[size_t(hoveredSegment)].line;
    const double ex = line[2] - line[0], ey = line[3] - line[1];
    const double d = (px - line[0]) * ex + (py - line[1]) * ey;
    const double squared = ex * ex + ey * ey;
    if (d <= 0.0 || !surfaceValuesDiffer(d, 0.0)) {
      px = line[0];
      py = line[1];
    } else if (d >= squared) {
      px = line[2];
      py = line[3];
    } else {
      px = line[0] + d / squared * ex;
      py = line[1] + d / squared * ey;
    }
  } else if (dragTargetSegment >= 0 && getDragTargetPosition(gx, gy)) {
    px = gx;
    py = gy;
    plotH1 += 1.0;
  }

  const bool hidden = isPointerOutside || isPanning;
  CPointRef reported;
  // The reported point is chosen in priority order: the swept point, then the hovered point, then
  // the readout point while a point drag runs without a rubber band.
  if (mSweep.isSweeping())
    reported = mSweep.sweptPoint;
  else if (hoveredPoint.isValid())
    reported = hoveredPoint;
  else if (isPointDragActive && !isSelectionAreaOpen)
    reported = mReadoutPoint;
  // Without a reported point the current layer supplies the parameters and ranges; point stays
  // null then.
  const int32_t layerIndex = reported.layer >= 0 ? reported.layer : mCurrentLayer;
  CLayerData* r = getLayer(layerIndex);
  CPointData* point = getPointData(reported);
  if (!r)
    return nullptr;

  auto setText = [this](const char* name, const CString& text) {
    return setAttribute(CString(name), text, true);
  };

  // If any exported axis is driven by an inactive parameter or range, all four curpos groups are
  // hidden and the crosshairs collapsed; this early return also skips the hover parameter update.
  if (!hidden) {
    bool inactive = false;
    if (exportX)
      inactive = inactiveBridged(r->param(kParamXY)) || inactiveBridged(r->param(kParamX)) || inactiveRange(r->rangeX);
    if (exportY) {
      CUIParam* y = r->param(kParamY);
      inactive = inactive || inactiveBridged(r->param(kParamXY)) || (y && !y->getBridge() && !y->isActive()) ||
                 inactiveRange(r->rangeY) || inactiveRange(r->rangeYAlt);
    }
    if (exportBW && point && r->param(kParamBW) && !r->param(kParamBW)->isActive())
      inactive = true;
    if (inactive) {
      for (const char* name : {"curpos-hide-labels", "curpos-hide-spectrum", "curpos-hide-values", "curpos-hide-td-values"})
        if (CError* e = setAttrInt(CString(name), 1, true))
          return ZAN_ERROR_PASS(e, getFullName());
      setRect(crosshairV, v[0], v[1], v[2], v[3]);
      setRect(crosshairH, h[0], h[1], h[2], h[3]);
      return nullptr;
    }
  }

  if (exportX && !hidden) {
    double t = 0.0;
    // x comes from the reported point, else from a non-zero snap-add position, else from the
    // pointer clamped into the plot.
    if (point)
      t = point->baseX;
    else if (mSnapAddPos[0] != 0.0 || mSnapAddPos[1] != 0.0)
      t = mSnapAddPos[0];
    else
      t = surface::clamp01((px - offX) / plotW1);
    setRect(v, plotW1 * t + offX, 0.0, 1.0, areaH);
    double value = 1.0;
    CString text;
    // Without a resolvable x range, value stays 1.0 and the x text stays empty.
    if (CMinMax* range = r->rangeX.owner ? r->rangeX.find() : nullptr) {
      value = mapMinMax(t, range->getMin(), range->getMax(), range->getScalePower(), range->isLog());
      CUIParam* p = r->param(kParamXY) ? r->param(kParamXY) : r->param(kParamX);
      if (p && p->getBridge())
        p->getBridge()->plainToText(text, 0, 0, value);
      else
        text = CAudioParamConverterFreq::formatFreq(0, value);
    }
    CString note;
    int32_t cents = 0;
    getNoteName(value, note, cents);
    if (CError* e = setText("curpos-x", text))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = setText("curpos-note", note))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = setText("curpos-detune", note.isEmpty() ? CString() : CString::fromInt(cents)))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  // The normalised x of the readout point is published whenever that point exists, even if x is
  // not exported or the pointer is hidden.
  if (const CPointData* readout = getPointData(mReadoutPoint))
    if (CError* e = setAttrDouble(CString("curpos-x-norm"), readout->baseX, true))
      return ZAN_ERROR_PASS(e, getFullName());

  double keptY = -1.0;
  if (exportY && !hidden) {
    double yn = 0.0;
    if (point)
      yn = mIsGlued ? point->curveValue : point->baseY;
    else if (mSnapAddPos[0] != 0.0 || mSnapAddPos[1] != 0.0)
      yn = mSnapAddPos[1];
    else
      yn = surface::clamp01(1.0 - (py - offY) / plotH1);
    const double lineY = point && point->kind == 3 ? offY + plotH1 - 15.0 * drawingScaleOf() : (1.0 - yn) * plotH1 + offY;
    setRect(h, 0.0, lineY, areaW, 1.0);
    keptY = yn;
    CString text;
    // Text source order: the XY parameter's bridge (channel 1), then the Y parameter's bridge,
    // then the y range with one decimal.
    if (CUIParam* xy = r->param(kParamXY)) {
      if (xy->getBridge())
        xy->getBridge()->normToText(text, 1, 0, displayToParam(1, layerIndex, yn));
    } else if (CUIParam* y = r->param(kParamY)) {
      if (y->getBridge())
        y->getBridge()->normToText(text, 0, 0, displayToParam(1, layerIndex, yn));
    } else if (CMinMax* range = r->rangeY.owner ? r->rangeY.find() : nullptr) {
      text = rangeTenths(range, yn);
    }
    // The y text is blanked and made transparent unless "is-gain-shown" is set or Ctrl is held.
    if (!getAttrBool("is-gain-shown") && !isCtrlHeld) {
      if (CError* e = setText("curpos-y", CString()))
        return ZAN_ERROR_PASS(e, getFullName());
      if (CError* e = setAttrDouble(CString("curpos-y-opacity"), 0.0, true))
        return ZAN_ERROR_PASS(e, getFullName());
    } else {
      if (CError* e = setText("curpos-y", text))
        return ZAN_ERROR_PASS(e, getFullName());
      if (CError* e = setAttrDouble(CString("curpos-y-opacity"), text.isEmpty() ? 0.0 : 1.0, true))
        return ZAN_ERROR_PASS(e, getFullName());
    }
    CString alternative;
    CMinMax* alt = r->rangeYAlt.owner ? r->rangeYAlt.find() : nullptr;
    CView* altView = alt ? scrollerView("scroller-base-view-y-alt") : nullptr;
    // The alternative axis value is read from the point's or pointer's y, shifted into the
    // alternative view and normalised by that view's height minus one; a zero height yields
    // position 0.
    if (altView && altView->area() && area()) {
      // In the alternative axis view's coordinates.
      const double shift = area()->totalRect().y - altView->area()->totalRect().y;
      const double ya = (point ? (1.0 - point->baseY) * plotH1 + offY : py) + shift;
      const double height = altView->area()->totalRect().height - 1.0;
      const double an = surfaceValuesDiffer(height, 0.0) ? surface::clamp01(1.0 - ya / height) : 0.0;
      alternative = rangeTenths(alt, an);
    }
    if (CError* e = setText("curpos-y-alt", alternative))
      return ZAN_ERROR_PASS(e, getFullName());
  }

  struct CExtra
  {
    bool on;
    int32_t slot;
    const char* text;
    const char* opacity;
  };
  // Bandwidth and dynamics follow the same pattern: text only for a point whose parameter has a
  // bridge, and opacity 0 whenever the text is empty.
  for (const CExtra& x : {CExtra{exportBW, kParamBW, "curpos-bw", "curpos-bw-opacity"},
                          CExtra{exportDyn, kParamDyn, "curpos-dyn", "curpos-dyn-opacity"}}) {
    if (!x.on || hidden)
      continue;
    CString text;
    CUIParam* p = r->param(x.slot);
    if (point && p && p->getBridge())
      p->getBridge()->normToText(text, 0, 0, x.slot == kParamBW ? point->bw : point->dyn);
    if (CError* e = setText(x.text, text))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = setAttrDouble(CString(x.opacity), text.isEmpty() ? 0.0 : 1.0, true))
      return ZAN_ERROR_PASS(e, getFullName());
  }

  const CString& alignment = getAttrString("curpos-alignment");
  CString wanted = alignment;
  // A fixed read-out never sits at the bottom; otherwise it flips when the kept y comes within 30
  // px of its edge: with areaH 200 and keptY 0.9, y is 20, so "top" becomes "bottom".
  if (getAttrBool("is-readout-position-fixed")) {
    if (alignment == "bottom")
      wanted = CString("top");
  } else if (keptY >= 0.0) {
    const double y = (1.0 - keptY) * areaH;
    if (alignment == "bottom" && y > areaH - 30.0)
      wanted = CString("top");
    else if (alignment == "top" && y < 30.0)
      wanted = CString("bottom");
  }
  // The attribute is written only when the alignment changes.
  if (!(wanted == alignment))
    if (CError* e = setText("curpos-alignment", wanted))
      return ZAN_ERROR_PASS(e, getFullName());

  for (const char* name : {"curpos-hide-labels", "curpos-hide-spectrum"})
    if (CError* e = setAttrInt(CString(name), hidden ? 1 : 0, true))
      return ZAN_ERROR_PASS(e, getFullName());

  bool counts = false;
  // Values are shown only for a readout point whose index is below its layer's point count; "own"
  // covers the current layer and "other" any other layer.
  if (mReadoutPoint.isValid()) {
    int32_t n = 0, maximum = 0;
    if (CError* e = getPointCount(mReadoutPoint.layer, -1, n, maximum))
      return ZAN_ERROR_PASS(e, getFullName());
    counts = mReadoutPoint.point < n;
  }
  const bool own = counts && mReadoutPoint.layer == mCurrentLayer;
  const bool other = counts && mReadoutPoint.layer != mCurrentLayer;
  if (CError* e = setAttrInt(CString("curpos-hide-values"), own ? 0 : 1, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrInt(CString("curpos-hide-td-values"), other ? 0 : 1, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (own || other)
    for (const CDisplayPoint& d : displayPoints) {
      if (d.ref != mReadoutPoint)
        continue;
      CString colour = d.colorName;
      // With colorized bands the colour is a hue from the point's x across the area, written as
      // "#rrggbb"; otherwise the display point's colour name is used.
      if (isColorizedBands() && areaW > 0.0 && !d.isUncolored) {
        double rgb[3] = {0.0, 0.0, 0.0};
        CColor::fromHue((d.ix - areaX) / areaW, rgb[0], rgb[1], rgb[2]);
        int32_t bytes[3];
        colorToBytes(rgb[0], rgb[1], rgb[2], bytes);
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(bytes[0]), unsigned(bytes[1]), unsigned(bytes[2]));
        colour = CString(text);
      }
      if (CError* e = setText("curpos-active-color", colour))
        return ZAN_ERROR_PASS(e, getFullName());
      break;
    }

  if (CUIParam* hover = r->param(kParamHover)) {
    CParamValue value;
    // The hover parameter receives the reported point's index plus one, with 0 meaning no point.
    value[0] = double(reported.isValid() ? reported.point + 1 : 0);
    hover->setValue(0, -1, value);
  }
  // The crosshair rectangles are written last, so an error return above leaves the previous ones
  // in place.
  setRect(crosshairV, v[0], v[1], v[2], v[3]);
  setRect(crosshairH, h[0], h[1], h[2], h[3]);
  return nullptr;
}

} // namespace zan
