#pragma once
// "audio:fltgen-rbj": the biquads of the audio-EQ cookbook (Robert
// Bristow-Johnson), one section per call. "type" 0 ... 10 picks the filter;
// "is-q" reads "bw" as Q, "is-gain-q" takes Q from the gain, "is-type2"
// drops the cookbook's digital bandwidth warp, "is-inverted" negates the
// numerator of the low- and high-pass.

#include "Sources/Audio/Filters/AudioFilterGen.h"

namespace zan {

class CAudioFilterRBJGen : public CAudioFilterGen
{
public:
  enum Type : int32_t {
    kLowPass = 0,
    kHighPass = 1,
    kBandPass = 2,     // 0 dB peak
    kBandPassSkirt = 3, // constant skirt gain, peak Q
    kNotch = 4,
    kAllPass = 5,
    kPeaking = 6,
    kLowShelf = 7,
    kHighShelf = 8,
    kAllPassRadius = 9, // second order, pole radius from "bw" (or the gain), within +-0.9999
    kNyquistUnity = 10, // gain 1 at 0 Hz and half the rate
    kTypeCount = 11
  };

  [[nodiscard]] CError* init() override;
  void generateFilter(CFilterPoints& points, const CFilterParamSet& params, CAudioBufferPoolSet* context,
                      double sampleRate) const override;

  static CObject* createObject();

  // The unnormalised section and its block kind for F, G, BW at the rate.
  CBiquadCoefficients design(double freq, double gain, double bandwidth, double sampleRate, int32_t& kind) const;

private:
  int32_t mType = 0;
  uint8_t mIsQ = 0;
  uint8_t mIsType2 = 0;
  uint8_t mIsInverted = 0;
  uint8_t mIsGainQ = 0;
};

} // namespace zan
