#pragma once
// "audio:param-filter-mb": the band layout of a multiband split. Sources, in
// order: band count (or, with "is-iso", the index of a band width in
// octaves), lowest and highest frequency, width type; only the first is
// required. Destinations, in order: band frequencies, bandwidth, post gain,
// band count; only the first is required.

#include "Sources/Audio/Params/AudioParamFilter.h"
#include "Sources/Audio/Params/AudioParamFilterDef.h"
#include "Sources/Core/Runtime/Array.h"

namespace zan {

class CAudioParamFilterMBDef : public CAudioParamFilterDef
{
public:
  static CObject* createObject();
  CAudioParamFilter* createFilter() override;
};

// The computation alone, for the filter and its tests.
struct CMultibandLayout
{
  // Bands fewer than this from outside are taken as given; more are cut.
  static constexpr int32_t kMaxBands = 4096;

  CArray<double> frequencies; // ascending
  double ratio = 1.0;         // between neighbouring bands
  double bandwidth = 1.0;
  double postGain = 1.0;

  // count: the band count, or with iso the width index (bounded to the
  // table). A limit that is not a positive finite number counts as missing:
  // 20 Hz low, 20000 Hz high.
  void compute(double count, double lowest, double highest, double widthType, bool iso);
};

class CAudioParamFilterMB : public CAudioParamFilter
{
public:
  int32_t getSrcParamCount() const override { return 1; }
  int32_t getDstParamCount() const override { return 1; }

protected:
  void apply(const CAudioParamFilterRecord* sources, const CAudioParamFilterRecord* destinations,
             const CAudioParamValueSet& set, CAudioParamChangeContext* context) override;
};

} // namespace zan
