#include "Sources/Audio/Params/AudioParamFilterMB.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

constexpr double kDefaultLowest = 20.0;
constexpr double kDefaultHighest = 20000.0;
// Band widths in octaves offered by the iso grid.
constexpr double kIsoWidths[] = {1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1.0, 1.5, 2.0, 2.5};
constexpr int32_t kIsoWidthCount = int32_t(sizeof(kIsoWidths) / sizeof(kIsoWidths[0]));

double limitOr(double value, double missing)
{
  return std::isfinite(value) && value > 0.0 ? value : missing;
}

// Bandwidth and gain compensation of the band spacing x by width type; fits
// of measured responses.
void coefficients(double x, int32_t type, double& a, double& b)
{
  const double l = std::log(x);
  const double x2 = x * x, x3 = x2 * x;
  switch (type) {
  case 1:
    a = 0.97461260082424 * x + 0.941304900049249 * l - 0.000812222941262981 / (1.42984756445244 - l) -
        0.966815720909384 - 0.00674756885675314 * x2 - 0.241336340461374 * l * l - 0.448058803037938 * l * l * l;
    b = 0.557386336165584 + 0.0597163626655781 * x + 6.28824530266578e-05 * x3 -
        0.253589510130601 / (x + 0.633005243492075) - 0.00347980653016806 * x2;
    return;
  case 2:
    a = 2.3303070303688 * l + 0.0945242584757125 * x - 0.714135812073918 * l / x - 0.0893876205335934 -
        0.498320677987422 * l * l - 0.00419647492086598 * std::cos(x * l);
    b = 1.41602714132129 - 0.0686831034673057 / x + 0.000244995221780623 * x2 -
        0.497479707815753 / (0.0673661348260785 * x + 0.530646937112114) - 0.0165169928368326 * x;
    return;
  case 3:
    a = 2.99519767853417 * l + 0.0927310650514028 * x + 1.4958929185312 / x +
        0.00239079807572496 * l * std::cos(2.25678228916508 * x) - 1.58830782320843 - 0.577392687464498 * l * l;
    b = 0.656964420792687 + 0.0434921061642127 * x + 4.35963672314632e-05 * x3 -
        0.282603526075515 / (x + 0.704517112907337) - 0.00244992537332259 * x2;
    return;
  default:
    break;
  }
  const double x4 = x2 * x2, x5 = x4 * x, x6 = x3 * x3;
  if (x >= 1.19377664) {
    a = 1.46652 * l + 13.5476 * l / (13.643 + x2 - 0.627139 * x / (x * std::cos(x + 0.0936392) - 0.676112));
    b = 0.190897 + 0.287591 * x - 0.0979994 * x2 + 0.0230334 * x3 - 0.00292178 * x4 + 0.000167729 * x5 -
        3.02098e-06 * x6;
  } else {
    const double c = std::cos(x + 0.154419573948718);
    const double d = ((13.7986682898125 + x2) * c - 0.600353171010045 * x - 0.606408685673069) * x - 8.28407426350466;
    a = 1.46644322627053 * l + (13.6217425609302 * x * c - 8.17785634113693) * l / d;
    b = 0.180147752837076 + 0.306569854069164 * x - 0.110190045761 * x2 + 0.0266511784385581 * x3 -
        0.00343096565800587 * x4 + 0.000198542201276762 * x5 - 3.58901557336234e-06 * x6;
  }
}

} // namespace

CObject* CAudioParamFilterMBDef::createObject()
{
  return createInPool<CAudioParamFilterMBDef>();
}

CAudioParamFilter* CAudioParamFilterMBDef::createFilter()
{
  return new CAudioParamFilterMB();
}

void CMultibandLayout::compute(double count, double lowest, double highest, double widthType, bool iso)
{
  const double fLo = limitOr(lowest, kDefaultLowest), fHi = limitOr(highest, kDefaultHighest);
  const double h = fLo == fHi ? 1.1 * fHi : fHi;
  const double lo = std::min(fLo, h), hi = std::max(fLo, h);
  frequencies.clear();
  ratio = 1.0;
  if (!iso) {
    const double rounded = std::round(count);
    if (rounded > 2) {
      const int32_t n = rounded < kMaxBands ? int32_t(rounded) : kMaxBands;
      ratio = std::exp(std::log(lo) + std::log(hi / lo) / (n - 1)) / lo;
      double f = lo;
      for (int32_t k = 0; k < n; ++k, f *= ratio)
        frequencies.add(f);
    } else {
      frequencies.add(lo);
    }
  } else {
    const double index = std::round(count);
    const int32_t i = index >= 0 ? (index < kIsoWidthCount ? int32_t(index) : kIsoWidthCount - 1) : 0;
    ratio = std::exp(kIsoWidths[i] * 0.6931471805599453);
    // A grid through 1000 Hz: below it collected downwards, then reversed.
    for (double x = 1000.0 / ratio; x >= lo; x /= ratio)
      frequencies.add(x);
    std::reverse(frequencies.data(), frequencies.data() + frequencies.count());
    for (double y = 1000.0; y <= hi; y *= ratio)
      frequencies.add(y);
  }
  bandwidth = postGain = 1.0;
  if (frequencies.count() >= 2) {
    const double type = std::round(widthType);
    coefficients(ratio, type >= 1 && type <= 3 ? int32_t(type) : 0, bandwidth, postGain);
  }
}

void CAudioParamFilterMB::apply(const CAudioParamFilterRecord* sources, const CAudioParamFilterRecord* destinations,
                                const CAudioParamValueSet& set, CAudioParamChangeContext* context)
{
  const int32_t g = set.group == CAudioParamValueSet::kWholeStorage ? 0 : int32_t(set.group);
  const int32_t n = sourceCount();
  CMultibandLayout layout;
  layout.compute(sourceValue(sources[0], g), n > 1 ? sourceValue(sources[1], g) : kDefaultLowest,
                 n > 2 ? sourceValue(sources[2], g) : kDefaultHighest, n > 3 ? sourceValue(sources[3], g) : 0.0,
                 getDef()->getAttrBool("is-iso"));
  const double bands = layout.frequencies.count();
  write(destinations[0], set.group, set.changer, layout.frequencies.data(), layout.frequencies.count(), context);
  const double* singles[] = {&layout.bandwidth, &layout.postGain, &bands};
  for (int32_t d = 1; d < destinationCount() && d < 4; ++d)
    write(destinations[d], set.group, set.changer, singles[d - 1], 1, context);
}

} // namespace zan
