/*
 * Keeps one parameter's normalized value and converts it to and from text. The container holds a
 * reference to each parameter and finds it by index or by id; its map stores each id's position in
 * the vector.
 */
#include "vst3/helpers/Parameter.h"

#include "vst3/helpers/StringConvert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Steinberg {
namespace Vst {

Parameter::Parameter() : info{} {}

Parameter::Parameter(const ParameterInfo& info) : info(info), valueNormalized(info.defaultNormalizedValue) {}

bool Parameter::setNormalized(ParamValue value)
{
  // NaN is not a position between 0 and 1; it reads as 0.
  if (!(value > 0.0))
    value = 0.0;
  else if (value > 1.0)
    value = 1.0;
  // An unchanged value skips changed(), so setting 0.5 twice notifies only once.
  if (value == valueNormalized.load(std::memory_order_relaxed))
    return true;
  valueNormalized.store(value, std::memory_order_relaxed);
  changed();
  return true;
}

void Parameter::toString(ParamValue normalized, String128 string) const
{
  char text[128];
  // Precision is clamped to 0..16 digits: precision 3 and a plain value of 2.5 give "2.500", and
  // precision 20 prints 16 digits.
  std::snprintf(text, sizeof text, "%.*f", int(precision < 0 ? 0 : precision > 16 ? 16 : precision),
                toPlain(normalized));
  copyAsciiToUtf16(string, 128, text);
}

bool Parameter::fromString(const TChar* string, ParamValue& normalized) const
{
  char text[128];
  // Fails on a null pointer, on text that does not convert to ASCII, and on empty text.
  if (!string || !copyUtf16ToAscii(text, sizeof text, string, 128) || text[0] == 0)
    return false;
  char* end = nullptr;
  const double plain = std::strtod(text, &end);
  // strtod skips leading whitespace and this loop skips trailing spaces, so "2.5  " reads, but
  // "2.5 dB" stops at the d and fails.
  while (*end == ' ')
    ++end;
  // Infinities and NaN that strtod can parse are refused here as well.
  if (*end != 0 || !std::isfinite(plain))
    return false;
  normalized = toNormalized(plain);
  return true;
}

Parameter* ParameterContainer::addParameter(Parameter* parameter)
{
  if (!parameter)
    return nullptr;
  const ParamID id = parameter->getInfo().id;
  // A duplicate id is refused and the new object released, because the container took over the
  // caller's reference.
  if (mIndexById.count(id)) {
    parameter->release();
    return nullptr;
  }
  mIndexById.emplace(id, mParameters.size());
  // false: the vector keeps the caller's reference instead of adding another one.
  mParameters.emplace_back(parameter, false);
  return parameter;
}

Parameter* ParameterContainer::addParameter(const ParameterInfo& info)
{
  return addParameter(new Parameter(info));
}

Parameter* ParameterContainer::getParameterByIndex(int32 index) const
{
  if (index < 0 || index >= getParameterCount())
    return nullptr;
  return mParameters[size_t(index)].get();
}

Parameter* ParameterContainer::getParameter(ParamID id) const
{
  const auto found = mIndexById.find(id);
  return found == mIndexById.end() ? nullptr : mParameters[found->second].get();
}

void ParameterContainer::removeAll()
{
  mIndexById.clear();
  mParameters.clear();
}

} // namespace Vst
} // namespace Steinberg
