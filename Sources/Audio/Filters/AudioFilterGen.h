#pragma once
// Filter generators turn a band's "freq", "gain" and "bw" values into filter
// points: normalised second-order sections, each tagged with the block set
// that runs it. They are objects of the definition data, read-only once
// initialised: generateFilter keeps no state, so display code may call it
// without a context on another thread while the audio thread calls it with
// one (only calls with a context touch the context's filter workspace).

#include "Sources/Audio/Filters/KELDABlocks.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"

#include <cstdint>

namespace zan {

// One generated section: a plain value, so regenerating a band on the audio
// thread takes nothing from the pool.
struct CFilterPoint
{
  const CKELDABlockSet* blockSet = nullptr; // null when generated without a context
  double numerator[3] = {};                 // b0, b1, b2 divided by a0
  double denominator[2] = {};               // a1, a2 divided by a0

  // b0, b1, b2, a1, a2: the coefficient buffer of the biquad blocks.
  void copyCoefficients(double* out) const;
};

// What generateFilter appends to. A generator appends at most one section,
// so the inline room never moves to a block.
using CFilterPoints = CArray<CFilterPoint, 2>;

// Drops the points from the last down to index keep; keep 0 drops them all.
void destroyFilterPoints(CFilterPoints& points, int32_t keep);

using CFilterNameMap = CMap<CString, uint32_t>;

// The input of generateFilter: names to value indices, and the values;
// for a curve drawn through points (a spline filter) also the points'
// stored values, element-major, with the element size and count under the
// names "element-size" and "element-count".
struct CFilterParamSet
{
  const CFilterNameMap* names;
  int32_t count;
  const double* values;
  const double* pointData = nullptr;
  int32_t pointValueCount = 0;
};

// Unnormalised coefficients of one section.
struct CBiquadCoefficients
{
  double b0, b1, b2, a0, a1, a2;
};

class CAudioFilterGen : public CObject
{
public:
  // Appends zero or one point to points for the values in params at
  // sampleRate; with a context the point's block set comes from the
  // context's filter workspace. Values that cannot be realised (a missing
  // name, an index outside the values, a frequency above half the rate, a
  // coefficient that is not finite) append nothing.
  virtual void generateFilter(CFilterPoints& points, const CFilterParamSet& params, CAudioBufferPoolSet* context,
                              double sampleRate) const = 0;

protected:
  // F, G (a linear ratio) and BW of the values; false when one is missing,
  // its index lies outside the values, or 2 F exceeds the rate.
  static bool readBandValues(const CFilterParamSet& params, double sampleRate, double& freq, double& gain,
                             double& bandwidth);
  // Appends the section normalised by a0, run by the block set of kind; a
  // section with any coefficient that is not finite would turn a running
  // filter's output into NaN for good, so it appends nothing.
  static void appendSection(CFilterPoints& points, CAudioBufferPoolSet* context, int32_t kind,
                            const CBiquadCoefficients& c);
};

// "audio:fltgen-bypass": no section at all.
class CAudioFilterBypassGen : public CAudioFilterGen
{
public:
  void generateFilter(CFilterPoints& points, const CFilterParamSet& params, CAudioBufferPoolSet* context,
                      double sampleRate) const override;

  static CObject* createObject();
};

} // namespace zan
