#pragma once
// A curve through a few points, sampled on a regular grid: a Catmull-Rom
// spline (or straight lines) walked in steps and rasterised cell by cell, then
// optionally averaged down. Editor thread; interpolate allocates nothing.

#include <array>
#include <cstdint>
#include <vector>

namespace zan {

class CCubicInterpolator
{
public:
  // n positions per segment (the caller passes the grid size, so a segment
  // never needs more steps than there are cells); density scales how many of
  // them a segment of a given length uses. Rebuilds the weight table.
  void init(uint32_t n, bool linear, double density);

  // Writes (cells - 1) / decimation + 1 values into out, which must hold
  // cells values (the full grid is built there first). x ascending in 0..1,
  // x = 0 is cell 0 and x = 1 the last cell; cells the curve never reaches
  // get fill. The first value a cell receives stays. cells >= 1,
  // decimation >= 1, and init has run.
  void interpolate(const double* x, const double* y, int32_t count, double* out, int32_t cells, int32_t decimation,
                   double fill) const;

  uint32_t positions() const { return mPositions; }
  double density() const { return mDensity; }

private:
  uint32_t mPositions = 0;
  double mDensity = 0.0;
  // Row j holds the four weights at t = (j + 1) / n: no row for t = 0, the
  // previous segment's end gives that point.
  std::vector<std::array<double, 4>> mWeights;
};

} // namespace zan
