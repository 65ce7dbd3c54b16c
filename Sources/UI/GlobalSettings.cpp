/*
 * Turns the preference attributes into fields that the controls read. Each attribute name is bound
 * to a handler through one template adapter. The booleans and the frame rate are stored as given,
 * while the three precision sliders pass through sliderOf and an exponential map, so readers get
 * ready multipliers.
 */
#include "Sources/UI/GlobalSettings.h"

#include <cmath>

namespace zan {

namespace {

// A precision's slider value; what is no number counts as 0, so a bad text
// stores the coarsest setting rather than a zero multiplier.
double sliderOf(CAttrValue& value)
{
  const double x = value.getDouble();
  return std::isnan(x) ? 0.0 : x;
}

// Adapts a member handler to the plain attribute-handler signature by casting the object, so one
// template serves all twelve bindings; an error would be passed on without a name, though none of
// the handlers returns one.
template <CError* (CGlobalSettings::*Handler)(CAttrValue&)>
[[nodiscard]] CError* settingsBindHandler(CObject* object, CAttrValue& value)
{
  if (CError* e = (static_cast<CGlobalSettings*>(object)->*Handler)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

double CGlobalSettings::dragPrecisionOf(double x)
{
  // exp(a*x + b) is the base of b scaled by the base of a to the power x; x 0 gives 0.05 and x 1
  // gives 0.001, so a higher slider value gives a smaller multiplier.
  return std::exp(x * -3.912023005428146 + -2.995732273553991);
}

double CGlobalSettings::mouseWheelPrecisionOf(double x)
{
  // x 0 gives 0.2, x 1 gives 0.005 and x 0.5 about 0.0316.
  return std::exp(x * -3.6888794541139363 + -1.6094379124341003);
}

double CGlobalSettings::shiftKeyPrecisionOf(double x)
{
  // x 0 gives 1/1.5, about 0.667; at x 1 the exponent sums to ln 10, giving 0.1.
  return 1.0 / std::exp(x * 1.8971199848858813 + 0.4054651081081644);
}

CObject* CGlobalSettings::createObject()
{
  return createInPool<CGlobalSettings>();
}

void CGlobalSettings::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  auto& h = record->attrHandlers;
  h.bind("drag-precision", &settingsBindHandler<&CGlobalSettings::attrDragPrecision>);
  h.bind("frames-per-second", &settingsBindHandler<&CGlobalSettings::attrFramesPerSecond>);
  h.bind("is-curve-drag-adds-points", &settingsBindHandler<&CGlobalSettings::attrIsCurveDragAddsPoints>);
  h.bind("is-eq-auto-click", &settingsBindHandler<&CGlobalSettings::attrIsEqAutoClick>);
  h.bind("is-mouse-wheel-on-lists", &settingsBindHandler<&CGlobalSettings::attrIsMouseWheelOnLists>);
  h.bind("mouse-wheel-precision", &settingsBindHandler<&CGlobalSettings::attrMouseWheelPrecision>);
  h.bind("radial-knob-mode", &settingsBindHandler<&CGlobalSettings::attrRadialKnobMode>);
  h.bind("shift-key-precision", &settingsBindHandler<&CGlobalSettings::attrShiftKeyPrecision>);
  h.bind("show-knob-labels", &settingsBindHandler<&CGlobalSettings::attrShowKnobLabels>);
  h.bind("show-preset-selector", &settingsBindHandler<&CGlobalSettings::attrShowPresetSelector>);
  h.bind("show-virtual-keyboard", &settingsBindHandler<&CGlobalSettings::attrShowVirtualKeyboard>);
  h.bind("tablet-mode", &settingsBindHandler<&CGlobalSettings::attrTabletMode>);
}

CError* CGlobalSettings::attrDragPrecision(CAttrValue& value)
{
  // A NaN slider stores 0.05, the x 0 multiplier, instead of NaN.
  dragPrecision = dragPrecisionOf(sliderOf(value));
  return nullptr;
}

CError* CGlobalSettings::attrFramesPerSecond(CAttrValue& value)
{
  // Stored as the integer the value yields, with no lower bound applied here.
  framesPerSecond = value.getInt();
  return nullptr;
}

CError* CGlobalSettings::attrIsCurveDragAddsPoints(CAttrValue& value)
{
  isCurveDragAddsPoints = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrIsEqAutoClick(CAttrValue& value)
{
  isEqAutoClick = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrIsMouseWheelOnLists(CAttrValue& value)
{
  isMouseWheelOnLists = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrMouseWheelPrecision(CAttrValue& value)
{
  mouseWheelPrecision = mouseWheelPrecisionOf(sliderOf(value));
  return nullptr;
}

CError* CGlobalSettings::attrRadialKnobMode(CAttrValue& value)
{
  radialKnobMode = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrShiftKeyPrecision(CAttrValue& value)
{
  shiftKeyPrecision = shiftKeyPrecisionOf(sliderOf(value));
  return nullptr;
}

CError* CGlobalSettings::attrShowKnobLabels(CAttrValue& value)
{
  showKnobLabels = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrShowPresetSelector(CAttrValue& value)
{
  showPresetSelector = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrShowVirtualKeyboard(CAttrValue& value)
{
  showVirtualKeyboard = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrTabletMode(CAttrValue& value)
{
  tabletMode = value.getBool();
  return nullptr;
}

} // namespace zan
