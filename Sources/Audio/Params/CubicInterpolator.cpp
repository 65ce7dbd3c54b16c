/*
 * Samples a curve through control points onto a grid of cells. init precomputes, for n positions
 * per segment, four Catmull-Rom or linear weights per position. interpolate walks each segment in
 * a number of steps set by its length times density and evaluates the weights at each step.
 * rasterise then draws the straight piece from the previous point into cells still holding kFree.
 * Cells still free at the end get fill, and a decimation above 1 then averages windows of cells in
 * place.
 */
#include "Sources/Audio/Params/CubicInterpolator.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

// A cell holding more than this has not been written yet.
constexpr double kFree = 1e30;
constexpr double kFreeAbove = 1e29;

bool isFree(double v) { return v > kFreeAbove; }

struct Point
{
  double x;
  double y;
};

// Fills the free cells on the way from a to b, x in cells.
void rasterise(Point a, Point b, double* grid, int32_t cells)
{
  // x in 0..1 becomes a cell position: with 5 cells, x = 0.5 gives 2.
  const double ax = a.x * (cells - 1), bx = b.x * (cells - 1);
  const double ia = std::round(ax), ib = std::round(bx);
  if (ia == ib) {
    if (ia >= 0 && ia < cells && isFree(grid[static_cast<int32_t>(ia)]))
      grid[static_cast<int32_t>(ia)] = b.y;
    return;
  }
  double xl = ax, yl = a.y, xr = bx, yr = b.y, lo = ia, hi = ib;
  if (ib < ia) {
    std::swap(xl, xr);
    std::swap(yl, yr);
    std::swap(lo, hi);
  }
  // Far-off points (a steep spline overshoot) stay outside the int range.
  if (lo >= cells || hi < 1)
    return;
  const int32_t first = static_cast<int32_t>(std::max(lo, 0.0));
  // Cells lo up to hi - 1 are filled; cell hi is left to the next piece, or to the last point set
  // after the loop.
  const int32_t end = static_cast<int32_t>(std::min(hi, static_cast<double>(cells)));
  const double slope = (yr - yl) / (xr - xl);
  for (int32_t c = first; c < end; ++c)
    if (isFree(grid[c]))
      grid[c] = yl + (c - xl) * slope;
}

} // namespace

void CCubicInterpolator::init(uint32_t n, bool linear, double density)
{
  mPositions = n;
  mDensity = density;
  mWeights.assign(n, {});
  for (uint32_t j = 0; j < n; ++j) {
    // For n = 4, t runs 0.25, 0.5, 0.75, 1; at t = 1 the cubic weights are 0, 0, 1, 0, giving
    // exactly point k + 1.
    const double t = static_cast<double>(j + 1) / n, t2 = t * t, t3 = t2 * t;
    if (linear)
      mWeights[j] = {0.0, 1.0 - t, t, 0.0};
    else
      mWeights[j] = {-0.5 * t3 + t2 - 0.5 * t, 1.5 * t3 - 2.5 * t2 + 1.0, -1.5 * t3 + 2.0 * t2 + 0.5 * t,
                     0.5 * t3 - 0.5 * t2};
  }
}

void CCubicInterpolator::interpolate(const double* x, const double* y, int32_t count, double* out, int32_t cells,
                                     int32_t decimation, double fill) const
{
  // With cells = 10 and decimation 3 this is 9 / 3 + 1 = 4 values.
  const int32_t outCount = (cells - 1) / decimation + 1;
  if (count <= 1) {
    std::fill(out, out + outCount, count == 1 ? y[0] : 0.0);
    return;
  }
  std::fill(out, out + cells, kFree);

  const int32_t n = static_cast<int32_t>(mPositions);
  Point previous{x[0], y[0]};
  for (int32_t k = 0; k + 1 < count; ++k) {
    // The end segments use their own end points as the missing outer neighbours.
    const int32_t i0 = std::max(k - 1, 0), i3 = std::min(k + 2, count - 1);
    // A segment of length 0.1 on a 100-cell grid with density 1 gives s = 10.
    const double s = std::round(mDensity * cells * std::hypot(x[k + 1] - x[k], y[k + 1] - y[k]));
    // Position p of the segment is row p - 1.
    auto evaluate = [&](double position) {
      const int32_t row = std::clamp(static_cast<int32_t>(std::round(position)) - 1, 0, n - 1);
      const auto& w = mWeights[static_cast<size_t>(row)];
      const Point p{w[0] * x[i0] + w[1] * x[k] + w[2] * x[k + 1] + w[3] * x[i3],
                    w[0] * y[i0] + w[1] * y[k] + w[2] * y[k + 1] + w[3] * y[i3]};
      rasterise(previous, p, out, cells);
      previous = p;
    };
    if (n <= 0)
      continue;
    // Under two steps the segment is one straight piece to its end; at n or more steps every row
    // is used; otherwise the steps spread evenly over positions 1..n.
    if (s < 2) {
      evaluate(n);
    } else if (s >= n) {
      for (int32_t i = 1; i <= n; ++i)
        evaluate(i);
    } else {
      const int32_t steps = static_cast<int32_t>(s);
      const double step = static_cast<double>(n) / steps;
      for (int32_t i = 1; i <= steps; ++i)
        evaluate(i * step);
    }
  }
  // rasterise never fills the upper end cell of a piece, so the last point's cell is set here if
  // nothing wrote it earlier.
  const double last = std::round(x[count - 1] * (cells - 1));
  if (last >= 0 && last < cells && isFree(out[static_cast<int32_t>(last)]))
    out[static_cast<int32_t>(last)] = y[count - 1];
  for (int32_t c = 0; c < cells; ++c)
    if (isFree(out[c]))
      out[c] = fill;

  if (decimation < 2)
    return;
  // The first and last values lean on their edge cell for the half window
  // that lies outside the grid.
  const int32_t q = decimation, h = (q + 1) / 2;
  // With q = 4 and h = 2, first = 2 * out[0] + out[0] + out[1], later divided by 4.
  double first = out[0] * (q - h);
  for (int32_t c = 0; c < h && c < cells; ++c)
    first += out[c];
  const int32_t tail = std::min(std::max(h, 1), cells);
  double lastValue = out[cells - 1] * (q - h);
  for (int32_t c = cells - tail; c < cells; ++c)
    lastValue += out[c];
  out[0] = first / q;
  // Every source window starts at or after the value it writes.
  for (int32_t i = 1; i < outCount - 1; ++i) {
    double sum = 0.0;
    // Output i averages cells h + (i - 1) q through h + i q - 1; with q = 4 and h = 2, output 1
    // uses cells 2..5.
    for (int32_t c = h + (i - 1) * q, e = c + q; c < e; ++c)
      sum += out[c];
    out[i] = sum / q;
  }
  // Mirrors the first value: the last tail cells plus q - h copies of the last cell.
  out[outCount - 1] = lastValue / q;
}

} // namespace zan
