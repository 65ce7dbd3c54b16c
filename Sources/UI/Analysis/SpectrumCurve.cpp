/*
 * Turns the latest packet of every enabled channel into the curve's polyline. update runs
 * combineChannels first, which fills mCombined (in dB), mLinear (magnitudes), mSampleRate and
 * mBinCount. The later steps read that shared state: updateTilt, then either the raw combined
 * values or smooth's mSmoothed, then per-column resampling and the vertical offset. updateTilt
 * dereferences mCombined, so it needs combineChannels to have run first. windowedMean averages
 * magnitudes from mLinear, while interpolatedMean and the column pass work on dB values.
 */
#include "Sources/UI/Analysis/SpectrumCurve.h"

#include "Sources/UI/Analysis/AnalysisMath.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceGraphLink.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

constexpr double kLog2e = 1.4426950408889634;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kCurvePi = 3.14159265358979323846;
// 16 / ln 2: 16 smoothed points per octave at a band width of one octave.
constexpr double kSmoothedPerNeper = 23.083120654223414;

struct SmoothingRow
{
  double width; // octaves
  double upper; // upper-edge factor
};

// Row r of the smoothing setting is entry r - 1. width is the band in octaves. upper sets how far
// the band reaches above its centre, as a multiple of the distance below it.
constexpr SmoothingRow kSmoothingTable[CSpectrumCurve::kSmoothingRows] = {
  {1.0 / 6, 1.0}, {1.0 / 5, 1.0}, {1.0 / 4, 1.0}, {1.0 / 3, 1.01}, {1.0 / 2, 1.04},
  {2.0 / 3, 1.06}, {3.0 / 4, 1.09}, {1.0, 1.13}, {1.5, 1.19}, {2.0, 1.22},
  {2.5, 1.27}, {1.0 / 9, 1.0}, {1.0 / 12, 1.0}, {1.0 / 24, 1.0}, {1.0 / 48, 1.0},
};

// Zero counts as positive. So sgn(u) + sgn(v) is 0 exactly when the two slopes have opposite
// signs, which flattens the tangent at a local peak or dip.
double sgn(double v)
{
  return v < 0.0 ? -1.0 : 1.0;
}

// Leaves exactly n zeros and grows the capacity only when it is short.
void setValueCount(CArray<double, 8>& values, int32_t n)
{
  values.clear();
  if (values.capacity() < n)
    values.reserve(n);
  for (int32_t i = 0; i < n; ++i)
    values.add(0.0);
}

// Weights 0.5 - 0.5 cos(i pi / 6) of the twelve sub-steps of a band.
struct SubStepWeights
{
  // w[0] and w[12] are 0 and w[6] is 1: a Hann window over thirteen points.
  double w[13];
  SubStepWeights()
  {
    for (int i = 0; i < 13; ++i)
      w[i] = 0.5 - 0.5 * std::cos(i * kCurvePi / 6.0);
  }
};

const SubStepWeights kSubSteps;

} // namespace

// Exact comparison, so any change in a setting or in the FFT size rebuilds the tilt.
bool CSpectrumCurve::TiltKeys::operator==(const TiltKeys& o) const
{
  return points == o.points && slope == o.slope && freqMin == o.freqMin && freqMax == o.freqMax &&
         fftSize == o.fftSize && isAlign0dB == o.isAlign0dB;
}

CSpectrumCurve::~CSpectrumCurve()
{
  // Deletes the owned channel packets.
  setChannelCount(0);
  delete mCombined;
}

void CSpectrumCurve::setChannelCount(int32_t n)
{
  if (n < 0)
    n = 0;
  while (int32_t(channels.size()) > n) {
    delete channels.back();
    channels.pop_back();
  }
  while (int32_t(channels.size()) < n)
    channels.push_back(new CAudioVizDataSpectrum());
  // Existing flags keep their values; only added flags start at 0.
  channelEnabled.resize(size_t(n), 0);
}

void CSpectrumCurve::getDisplayCurve(CSpectrumDisplayCurve& out) const
{
  out.columns = getPointCount();
  // Points into mPoints, so it is valid only until the next setPointCount or update resizes it.
  out.xy = mPoints.data();
  // level = a0 - (a1 - a0) (y - hi) / (hi - lo): levelMax at top, levelMin
  // at bottom.
  out.a0 = levelMax;
  out.a1 = levelMin;
  out.hi = top;
  out.lo = bottom;
}

void CSpectrumCurve::setPointCount(int32_t n)
{
  mPoints.resize(size_t(std::max(n, 0)) * 2);
}

void CSpectrumCurve::combineChannels()
{
  mSampleRate = 0.0;
  mBinCount = 0;
  if (!mCombined)
    mCombined = new CAudioVizDataSpectrum();

  // The first enabled channel supplies the metadata and the reference bin count and sample rate. A
  // channel whose count or rate differs is skipped.
  const int32_t looked = int32_t(std::min(channels.size(), channelEnabled.size()));
  int32_t firstIndex = -1;
  for (int32_t i = 0; i < looked && firstIndex < 0; ++i)
    if (channelEnabled[size_t(i)])
      firstIndex = i;
  // With nothing enabled, mLinear keeps its old contents and mBinCount stays 0, which makes update
  // bail out.
  if (firstIndex < 0) {
    mCombined->values.clear();
    return;
  }
  const CAudioVizDataSpectrum& first = *channels[size_t(firstIndex)];
  mCombined->scalar1 = first.scalar1; // sample rate
  mCombined->scalar2 = first.scalar2; // FFT size
  mCombined->scalar3 = first.scalar3; // combination mode
  mCombined->scalar4 = first.scalar4; // time span
  mCombined->scalar5 = first.scalar5; // tag
  mSampleRate = first.scalar1;
  mBinCount = first.values.count();
  if (mBinCount < 2) {
    mCombined->values.clear();
    return;
  }

  setValueCount(mCombined->values, mBinCount);
  double* out = mCombined->values.data();
  // The mask clears bit 1. Mode 1 or 3 takes the maximum; mode 0 or 2 sums for a mean. Example: 3
  // & ~2 = 1 selects maximum.
  const bool isMaximum = (first.scalar3 & ~2u) == 1u;
  int32_t taken = 0;
  for (int32_t i = 0; i < looked; ++i) {
    const CAudioVizDataSpectrum& ch = *channels[size_t(i)];
    if (!channelEnabled[size_t(i)] || ch.values.count() != mBinCount || ch.scalar1 != mSampleRate)
      continue;
    const double* in = ch.values.data();
    if (taken == 0)
      std::copy(in, in + mBinCount, out);
    else if (isMaximum)
      for (int32_t k = 0; k < mBinCount; ++k)
        out[k] = std::max(out[k], in[k]);
    else
      for (int32_t k = 0; k < mBinCount; ++k)
        out[k] += in[k];
    // In maximum mode taken stops at 1, so the result is not divided.
    if (taken == 0 || !isMaximum)
      ++taken;
  }

  mLinear.resize(size_t(mBinCount));
  for (int32_t k = 0; k < mBinCount; ++k) {
    const double x = taken >= 2 ? out[k] / taken : out[k];
    mLinear[size_t(k)] = x;
    out[k] = levelToDecibels(x);
  }
}

double CSpectrumCurve::interpolate(const double* x, int32_t n, double p)
{
  // a, b, c, d are the values at i - 1 .. i + 2, with the end values repeated at either edge. The
  // curve returns b at t = 0. At t = 1 the sum reduces to b + (A + delta - E) / 2, and since E = A
  // - delta this is b + delta = c.
  int32_t i = int32_t(p);
  if (i > n - 1)
    i = n - 1;
  if (i < 0)
    i = 0;
  const double t = p - i;
  const double b = x[i];
  const double a = i == 0 ? x[i] : x[i - 1];
  double c, d;
  if (i < n - 2) {
    c = x[i + 1];
    d = x[i + 2];
  } else if (i + 1 < n) {
    c = d = x[i + 1];
  } else {
    c = d = x[i];
  }
  const double delta = c - b;
  // m0 and m1 are tangents limited to the smaller neighbouring step and to a quarter of the
  // two-step span. They are zero across an extremum, which keeps each segment monotone.
  const double m0 = (sgn(b - a) + sgn(delta)) * std::min({std::fabs(b - a), std::fabs(delta), std::fabs(c - a) / 4});
  const double m1 = (sgn(d - c) + sgn(delta)) * std::min({std::fabs(d - c), std::fabs(delta), std::fabs(d - b) / 4});
  const double A = (c - 0.4 * b - 0.6 * a) / 2;
  const double E = A + b - c;
  const double G = (0.6 * d + 0.4 * c - b) / 2 + b - c;
  return b + ((m0 + A) * t + (3 * delta - 2 * m0 - m1 - G - 2 * E) * t * t + (m0 + m1 - 2 * delta + G + E) * t * t * t) / 2;
}

void CSpectrumCurve::updateTilt(double columnLog)
{
  TiltKeys keys;
  keys.points = pointCount;
  keys.slope = slope;
  keys.freqMin = freqMin;
  keys.freqMax = freqMax;
  keys.fftSize = mCombined->scalar2;
  keys.isAlign0dB = isAlign0dB;
  if (keys == mTiltKeys)
    return;
  mTiltKeys = keys;
  // A stored spectrum may claim an FFT size of 0; it is drawn at 0 dB
  // reference rather than at minus infinity.
  const double fftSize = keys.fftSize > 0 ? double(keys.fftSize) : 2048.0;
  const double reference = isAlign0dB ? 3.01 : 8.685889638065037 * std::log(1.0 / std::sqrt(2048.0 / fftSize));
  mTilt.resize(size_t(pointCount));
  // Column k lies at freqMin * e^(k columnLog), so its octaves from 1 kHz are log2e * (ln(freqMin
  // / 1000) + k columnLog). Example: a slope of 3 dB at 2 kHz adds 3 dB.
  const double perNeper = slope * kLog2e;
  const double base = std::log(0.001 * freqMin);
  for (int32_t k = 0; k < pointCount; ++k)
    mTilt[size_t(k)] = perNeper * (base + k * columnLog) + reference;
}

double CSpectrumCurve::windowedMean(int32_t first, int32_t last, double lo, double width) const
{
  // Bins past the last one are not read here; they come from the extrapolated tail below.
  const int32_t lastC = std::max(std::min(last, mBinCount - 1), first);
  const double* lin = mLinear.data();
  // Hann weights by the cosine recurrence, seeded with two direct values.
  const double step = 2.0 * kCurvePi / width;
  const double twoCos = 2.0 * std::cos(step);
  // The recurrence cos(x + s) = 2 cos s cos x - cos(x - s) needs both cos((first - 1 - lo) s) and
  // cos((first - lo) s) to start.
  double cPrev = std::cos(step * (first - 1 - lo));
  double c = std::cos(step * (first - lo));
  // The tiny seed keeps the division finite when every weight is 0.
  double weights = 1e-300;
  double sum = 0.0;
  int32_t b = first;
  for (; b <= lastC; ++b) {
    const double w = 0.5 - 0.5 * c;
    weights += w;
    sum += w * lin[b];
    const double next = twoCos * c - cPrev;
    cPrev = c;
    c = next;
  }
  // The band runs past the last bin: continue the trend of the last eight.
  if (last > lastC && mBinCount >= 8) {
    double recent = 0.0;
    double before = 0.0;
    for (int32_t i = mBinCount - 4; i < mBinCount; ++i)
      recent += lin[i];
    for (int32_t i = mBinCount - 8; i < mBinCount - 4; ++i)
      before += lin[i];
    // This is the recent four-bin mean plus its rise over the previous four. Example: a recent sum
    // of 8 and a previous sum of 4 give (16 - 4) / 4 = 3.
    const double tail = (2.0 * recent - before) / 4.0;
    for (; b <= last; ++b) {
      const double w = 0.5 - 0.5 * c;
      weights += w;
      sum += w * tail;
      const double next = twoCos * c - cPrev;
      cPrev = c;
      c = next;
    }
  }
  return levelToDecibels(sum / weights);
}

double CSpectrumCurve::interpolatedMean(double lo, double hi, double width) const
{
  const double* levels = mCombined->values.data();
  double sum = 0.0;
  double weights = 0.0;
  for (int32_t i = 0; i <= 12; ++i) {
    const double p = lo + i * width / 12.0;
    // At i = 12, p equals hi and the loop stops. With w[0] = 0, only the inner eleven points carry
    // weight.
    if (!(p < hi) || std::floor(p) >= mBinCount)
      break;
    const double w = kSubSteps.w[i];
    sum += w * interpolate(levels, mBinCount, p);
    weights += w;
  }
  return sum / (1e-300 + weights);
}

double CSpectrumCurve::smooth(int32_t row, double rangeLog, double binScale)
{
  const SmoothingRow& r = kSmoothingTable[row - 1];
  // Narrower bands get more points. Example: for 20 Hz to 20 kHz (rangeLog about 6.91) with a
  // width of 1, m = ceil(160.45) = 161 and q is about 16.05 points per octave.
  const int32_t m = int32_t(std::ceil(rangeLog * kSmoothedPerNeper / std::sqrt(r.width) + 1.0));
  const double q = (m - 1) / (kLog2e * rangeLog);
  const double gLog = kLn2 / q;
  // Since gLog * q = ln 2, this equals 2^(-1.5 width). Each band's lower edge therefore lies 1.5
  // band widths below its centre.
  const double lowFactor = std::exp(gLog * (-1.5 * r.width * q));
  mSmoothed.resize(size_t(m));
  const double start = binScale * freqMin;
  for (int32_t j = 0; j < m; ++j) {
    const double c = start * std::exp(gLog * j);
    const double lo = c * lowFactor;
    const double firstBin = std::ceil(lo);
    if (firstBin >= mBinCount) {
      // A band starting past the last bin gets the -300 dB floor.
      mSmoothed[size_t(j)] = -300.0;
      continue;
    }
    const double hi = c + r.upper * (c - lo);
    const double width = hi - lo;
    double w = 0.0;
    double interp = 0.0;
    if (width > 5.0)
      w = windowedMean(int32_t(firstBin), int32_t(std::min(std::floor(hi), 2147483647.0)), lo, width);
    if (width < 10.0)
      interp = interpolatedMean(lo, hi, width);
    double value;
    // Band widths are measured in bins. From 10 bins up only the windowed mean is used, up to 5
    // bins only interpolation, and in between a linear blend. Example: a width of 7.5 weights each
    // at 0.5.
    if (width >= 10.0)
      value = w;
    else if (width > 5.0)
      value = w * (0.2 * width - 1.0) + interp * (2.0 - 0.2 * width);
    else
      value = interp;
    mSmoothed[size_t(j)] = value;
  }
  return q;
}

void CSpectrumCurve::update()
{
  combineChannels();
  // freqMin must lie below Nyquist.
  if (freqMin <= 0.0 || 2.0 * freqMin > mSampleRate || freqMax <= freqMin || pointCount < 2 || mBinCount < 2) {
    setPointCount(0);
    return;
  }
  const double rangeLog = std::log(freqMax / freqMin);
  const double columnLog = rangeLog / (pointCount - 1);
  updateTilt(columnLog);

  // Converts Hz to a bin index. Example: 1024 bins at 48 kHz put 1 kHz at bin 42.7.
  const double binScale = 2.0 * mBinCount / mSampleRate;
  const double* source;
  int32_t n;
  double limit;
  // Column k's position p(k) and lower edge e(k) in source values.
  double posScale, posLog, edgeFactor, posStep = 0.0;
  const bool isSmoothed = smoothing >= 1;
  if (!isSmoothed) {
    source = mCombined->values.data();
    n = mBinCount;
    limit = mBinCount;
    posScale = binScale * freqMin;
    posLog = columnLog;
    edgeFactor = std::exp(-0.5 * columnLog);
  } else {
    const double q = smooth(std::min(smoothing, kSmoothingRows), rangeLog, binScale);
    source = mSmoothed.data();
    n = int32_t(mSmoothed.size());
    posStep = double(n - 1) / (pointCount - 1);
    // This is the smoothed index of Nyquist: q points per octave from freqMin.
    limit = q * kLog2e * std::log(mSampleRate / (2.0 * freqMin));
    posScale = posLog = edgeFactor = 0.0;
  }
  auto position = [&](int32_t k) { return isSmoothed ? k * posStep : posScale * std::exp(posLog * k); };
  auto edge = [&](int32_t k) { return isSmoothed ? (k - 0.5) * posStep : position(k) * edgeFactor; };

  const double range = levelMax - levelMin;
  // A zero level range uses a unit of 1, which avoids dividing by zero.
  const double unit = range == 0.0 ? 1.0 : 1.0 / range;
  const double height = bottom - top;
  const double yScale = -unit * height;
  // Maps levelMax to top and levelMin to bottom. Example: value = levelMin gives height + top =
  // bottom.
  const double yOffset = (levelMin * unit + 1.0) * height + top;

  setPointCount(pointCount);
  double* out = mPoints.data();
  bool isMaximum = false;
  double e0 = edge(0);
  int32_t k = 0;
  for (; k < pointCount; ++k) {
    const double p = position(k);
    if (p >= limit)
      break;
    const double e1 = edge(k + 1);
    // Once a column spans at least one source value, it takes the maximum. Columns only widen on
    // the log axis, and in the smoothed path every column has the same width, so the mode never
    // switches back.
    if (!isMaximum && e1 - e0 >= 1.0)
      isMaximum = true;
    double value;
    if (!isMaximum) {
      value = interpolate(source, n, p);
    } else {
      const int32_t first = std::min(std::max(int32_t(e0 + 0.5), 0), n - 1);
      const int32_t end = std::min(int32_t(std::min(e1 + 0.5, 2147483647.0)), n);
      value = source[first];
      for (int32_t i = first + 1; i < end; ++i)
        value = std::max(value, source[i]);
    }
    out[2 * k] = originX + k;
    out[2 * k + 1] = (value + mTilt[size_t(k)]) * yScale + yOffset;
    e0 = e1;
  }
  // Columns at or past limit are dropped, which shortens the polyline.
  setPointCount(k);

  // yScale turns the gain shift from dB into pixels.
  double shift = yScale * gainShift;
  const int32_t count = getPointCount();
  // Mode 1 moves the smallest y, which is the highest point, to top. Mode 2 moves the mean y to
  // the middle of the height.
  if (count > 0 && offsetMode == 1) {
    double highest = out[1];
    for (int32_t i = 1; i < count; ++i)
      highest = std::min(highest, out[2 * i + 1]);
    shift = shift - highest + top;
  } else if (count > 0 && offsetMode == 2) {
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i)
      sum += out[2 * i + 1];
    shift = shift + height / 2 - sum / count + top;
  }
  if (shift != 0.0)
    for (int32_t i = 0; i < count; ++i)
      out[2 * i + 1] += shift;
}

} // namespace zan
