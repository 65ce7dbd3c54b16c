// The editor size: the window-size parameter (unscaled pixels) times the
// user-interface scale, never below the project's minimum size.

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Wrapper/AudioWrapper.h"
#include "Sources/Audio/Wrapper/UIScale.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cstdint>

namespace zan {

namespace {

// Pixels rounded and kept inside the i32 range.
int32_t toPixels(double pixels)
{
  const int64_t n = roundHalfAwayToInt64(pixels);
  if (n > INT32_MAX)
    return INT32_MAX;
  if (n < INT32_MIN)
    return INT32_MIN;
  return int32_t(n);
}

int32_t scaled(double pixels, double scale)
{
  return toPixels(pixels * scale);
}

// Element e of group 0: the current value, else the default's element e
// (its first one when it has no more); false when neither holds a value.
bool readSizeElement(CAudioParam* param, int32_t element, double& value)
{
  const CAudioParamStorage& values = param->getValues();
  if (values.isInitialised() && values.getGroupCount() > 0 && values.getElementCount(0) > element) {
    value = CAudioParam::readValue(values, 0, element);
    return true;
  }
  const CAudioParamStorage& defaults = param->getDefaults();
  if (!defaults.isInitialised() || defaults.getGroupCount() < 1 || defaults.getElementCount(0) < 1)
    return false;
  value = CAudioParam::readValue(defaults, 0, defaults.getElementCount(0) > element ? element : 0);
  return true;
}

// Whether param holds any value of group 0 or defaults for it.
bool holdsValues(CAudioParam* param)
{
  double unused = 0.0;
  return param && readSizeElement(param, 0, unused);
}

} // namespace

void CAudioWrapper::computeWindowSize(int32_t& width, int32_t& height)
{
  double w = 400.0;
  double h = 300.0;
  if (holdsValues(mainWindowSizeParam)) {
    (void)readSizeElement(mainWindowSizeParam, 0, w);
    (void)readSizeElement(mainWindowSizeParam, 1, h);
  }
  width = scaled(w, uiScale);
  height = scaled(h, uiScale);
  int32_t minWidth = 0;
  int32_t minHeight = 0;
  if (getMinWindowSize(minWidth, minHeight)) {
    width = width > minWidth ? width : minWidth;
    height = height > minHeight ? height : minHeight;
  }
}

void CAudioWrapper::initWindowSize()
{
  uiScale = getUIScale();
  if (mainWindowSizeParam) {
    CAudioParamLock lock(mainWindowSizeParam, nullptr);
    computeWindowSize(windowWidth, windowHeight);
    return;
  }
  computeWindowSize(windowWidth, windowHeight);
}

bool CAudioWrapper::updateWindowSize()
{
  if (!useWindowResizing || !mainWindowSizeParam)
    return false;
  int32_t width = 0;
  int32_t height = 0;
  {
    CAudioParamLock lock(mainWindowSizeParam, nullptr);
    if (!holdsValues(mainWindowSizeParam))
      return false;
    computeWindowSize(width, height);
  }
  if (width == windowWidth && height == windowHeight)
    return true;
  windowWidth = width;
  windowHeight = height;
  return connected ? requestWindowResize() : true;
}

bool CAudioWrapper::getMinWindowSize(int32_t& width, int32_t& height)
{
  if (!projectObject)
    return false;
  const int32_t minWidth = projectObject->getAttrString("min-window-width").toInt(0);
  const int32_t minHeight = projectObject->getAttrString("min-window-height").toInt(0);
  if (minWidth < 1 || minHeight < 1)
    return false;
  width = scaled(minWidth, uiScale);
  height = scaled(minHeight, uiScale);
  return true;
}

void CAudioWrapper::setWindowSizeParam(int32_t width, int32_t height)
{
  if (!useWindowResizing || !mainWindowSizeParam)
    return;
  CAudioParamLock lock(mainWindowSizeParam, nullptr);
  const CAudioParamStorage& current = mainWindowSizeParam->getValues();
  if (!current.isInitialised() || !current.isFloat())
    return;
  // getUIScale never hands out a scale of 0 or below.
  const double values[2] = {double(toPixels(width / uiScale)), double(toPixels(height / uiScale))};
  CAudioParamValueSet set;
  set.group = 0;
  set.first = 0;
  set.count = 2;
  set.changer = this;
  set.layout = current.getLayout();
  set.values = values;
  CAudioParamChangeContext context;
  mainWindowSizeParam->setValues(set, &lock, &context);
}

} // namespace zan
