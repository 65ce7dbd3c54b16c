/*
 * Provides helpers for filter generators: reading named band values from a parameter set, trimming
 * a point list, and appending one biquad section to it. readBandValues looks up "freq", "gain" and
 * "bw" by name. appendSection divides the coefficients by a0, drops any section that is not
 * finite, and attaches a block set from the context's workspace when a context is given. The
 * bypass generator adds no points.
 */
#include "Sources/Audio/Filters/AudioFilterGen.h"

#include "Sources/Audio/Filters/KELDABiquad.h"

#include <cmath>

namespace zan {

namespace {

const CString kFreqName("freq");
const CString kGainName("gain");
const CString kBandwidthName("bw");

bool readValue(const CFilterParamSet& params, const CString& name, double& value)
{
  // A set with no name table, an unknown name, or an index outside 0..count-1 all give false and
  // leave value as it was.
  const auto* node = params.names ? params.names->find(name) : nullptr;
  if (!node || int32_t(node->value) < 0 || int32_t(node->value) >= params.count)
    return false;
  value = params.values[node->value];
  return true;
}

} // namespace

void CFilterPoint::copyCoefficients(double* out) const
{
  // out must hold five doubles: b0, b1, b2, then a1, a2, as appendSection stored them after
  // dividing by a0.
  for (int32_t i = 0; i < 3; ++i)
    out[i] = numerator[i];
  out[3] = denominator[0];
  out[4] = denominator[1];
}

void destroyFilterPoints(CFilterPoints& points, int32_t keep)
{
  // A negative keep empties the list. Points are removed from the end, so the first keep points
  // remain.
  if (keep < 0)
    keep = 0;
  while (points.count() > keep)
    points.removeAt(points.count() - 1);
}

bool CAudioFilterGen::readBandValues(const CFilterParamSet& params, double sampleRate, double& freq, double& gain,
                                     double& bandwidth)
{
  if (!readValue(params, kFreqName, freq) || !readValue(params, kGainName, gain) ||
      !readValue(params, kBandwidthName, bandwidth))
    return false;
  // Exactly half the sample rate is accepted: at 48000 Hz, 24000 passes and 24001 fails.
  return !(2 * freq > sampleRate);
}

void CAudioFilterGen::appendSection(CFilterPoints& points, CAudioBufferPoolSet* context, int32_t kind,
                                    const CBiquadCoefficients& c)
{
  // After dividing by a0 it is 1 and is not stored. An a0 of 0 gives infinities or NaN, so the
  // section is dropped below.
  const double normalised[5] = {c.b0 / c.a0, c.b1 / c.a0, c.b2 / c.a0, c.a1 / c.a0, c.a2 / c.a0};
  for (double value : normalised)
    if (!std::isfinite(value))
      return;
  const CKELDABlockSet* set = nullptr;
  // Without a context the point keeps a null block set.
  if (context)
    set = biquadBlockSet(CKELDAFilterWorkspace::get(context), kind);
  CFilterPoint point;
  point.blockSet = set;
  for (int32_t i = 0; i < 3; ++i)
    point.numerator[i] = normalised[i];
  point.denominator[0] = normalised[3];
  point.denominator[1] = normalised[4];
  points.add(point);
}

// Leaves points unchanged, so a bypass adds no sections.
void CAudioFilterBypassGen::generateFilter(CFilterPoints&, const CFilterParamSet&, CAudioBufferPoolSet*, double) const
{
}

CObject* CAudioFilterBypassGen::createObject()
{
  return createInPool<CAudioFilterBypassGen>();
}

} // namespace zan
