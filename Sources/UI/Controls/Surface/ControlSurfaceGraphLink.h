#pragma once
// What the control surface asks of the views beside it that live in the
// analysis library (which links this one): the response graph ("graph")
// and the spectrum container ("spectrum-container"). The surface finds
// them by path and casts to these interfaces, so it never names their
// classes. Main thread only.

#include <cstdint>

namespace zan {

class CControlSurfaceGraph
{
public:
  virtual ~CControlSurfaceGraph() = default;
  // The level of curve band (-1: the main response's summary, never the
  // alt one) at x, a fraction of the area width, as a height fraction (0 at
  // the bottom); fallback with *found 0 when the graph has no such curve, no
  // size, or x lies beyond it.
  virtual double getCurveLevel(int32_t band, uint8_t* found, double x, double fallback) = 0;
  // The point of its curves (only the current one with currentOnly)
  // nearest to position within maxDistance layout units, as a position
  // relative to the area; (0, 0) when none.
  virtual void findNearestCurvePoint(const double position[2], double result[2], bool currentOnly,
                                     double maxDistance) = 0;
};

// One spectrum's display curve: columns (x, y) pairs in view pixels, and
// the level limits a0, a1 with the display limits lo, hi that map a y back
// to decibels.
struct CSpectrumDisplayCurve
{
  int32_t columns = 0;
  const double* xy = nullptr;
  double a0 = 0.0;
  double a1 = 0.0;
  double lo = 0.0;
  double hi = 0.0;
};

class CControlSurfaceSpectrum
{
public:
  virtual ~CControlSurfaceSpectrum() = default;
  virtual bool hasData() = 0;
  virtual void getDisplayCurve(CSpectrumDisplayCurve& out) = 0;
};

class CControlSurfaceSpectra
{
public:
  enum Which : int32_t { kFirst = 0, kSecond = 1, kReplacing = 2 };
  virtual ~CControlSurfaceSpectra() = default;
  // Null when the container has no such spectrum.
  virtual CControlSurfaceSpectrum* getSpectrum(int32_t which) = 0;
};

} // namespace zan
