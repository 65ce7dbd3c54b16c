#pragma once
// "audio:fltgen-magnus": the framework's own peak and band-pass designs.
// Types 0 ... 2 are peaking bands (gain 1 at 0 Hz, G at the centre) of the
// designs D0, D1 and D2; types 3 ... 5 band-passes of the same designs with
// a design peak of 1 (type 3 then scales it by G). Every section runs on the
// general biquad block.

#include "Sources/Audio/Filters/AudioFilterGen.h"

namespace zan {

class CAudioFilterMagnusGen : public CAudioFilterGen
{
public:
  static constexpr int32_t kTypeCount = 6;

  [[nodiscard]] CError* init() override;
  void generateFilter(CFilterPoints& points, const CFilterParamSet& params, CAudioBufferPoolSet* context,
                      double sampleRate) const override;

  static CObject* createObject();

  // The unnormalised section of the type for F, G, BW at the rate.
  CBiquadCoefficients design(double freq, double gain, double bandwidth, double sampleRate) const;

private:
  int32_t mType = 0;
};

// The three designs. Gains are linear: g0 at 0 Hz, g at the centre, gb at the
// band edge; frequencies are fractions of the sample rate.
// D0 limits the centre to 0.49 and the band edge to 0.48 (single-precision
// values) and takes its second tangent of the squared centre.
CBiquadCoefficients magnusDesignD0(double g0, double fb, double gb, double fc, double g);
// D1 works in fractions of half the rate, limited to 0.99 and 0.98, and
// shrinks both by 1 % within 0.01 of a quarter of the rate.
CBiquadCoefficients magnusDesignD1(double g0, double fb, double gb, double fc, double g);
// D2: the parametric equaliser with prescribed Nyquist-frequency gain
// (Orfanidis, 1997), with the bandwidth df; no frequency limits.
CBiquadCoefficients magnusDesignD2(double g0, double g, double gb, double fc, double df);

} // namespace zan
