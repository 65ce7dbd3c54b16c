// The spectrum curve: channel combination, the tilt and its cache, column
// resampling (interpolation, then column maxima), smoothing, the monotone
// cubic and the offset modes.

#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumCurve.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceGraphLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using zan::CAudioVizDataSpectrum;
using zan::CSpectrumCurve;

namespace {

// Tests for CSpectrumCurve. The curve combines the enabled channels' packets and tilts them by
// slope about 1 kHz. It then resamples them into log-spaced columns, smooths them and maps the
// levels to rows. The helpers load a packet with feed(), set a view with setView() and read a
// column back as dB with levelAt(). In that view every point's row maps linearly back to dB once
// the 3.01 dB reference in kAligned is taken off. Each test sets public fields, then calls
// update(), and reads the getters only after that, since they return what update() computed.
constexpr double kAligned = 3.01;

// Channel ch gets magnitudes mags and is enabled.
CAudioVizDataSpectrum& feed(CSpectrumCurve& curve, int32_t ch, const std::vector<double>& mags,
                            double rate = 44100.0, uint32_t fftSize = 2048, uint32_t mode = 0)
{
  // Only grows the count, so packets of lower channels stay as they were; setChannelCount keeps
  // existing packets, as the last test shows.
  if (curve.getChannelCount() <= ch)
    curve.setChannelCount(ch + 1);
  // The reference is to the curve's own packet, so a caller can edit it later and the next
  // update() sees the change, as the tilt-cache test does with scalar2.
  CAudioVizDataSpectrum& packet = *curve.channels[size_t(ch)];
  packet.values.clear();
  for (double v : mags)
    packet.values.add(v);
  // scalar1 is read back as the sample rate, scalar2 as the FFT size that picks the tilt
  // reference, and scalar3 as the combine mode.
  packet.scalar1 = rate;
  packet.scalar2 = fftSize;
  packet.scalar3 = mode;
  curve.channelEnabled[size_t(ch)] = 1;
  return packet;
}

// Linear magnitude to dB (20·log10); the 1e-15 keeps the log finite, so level(0.0) gives -300 dB.
double level(double magnitude)
{
  return 8.685889638065037 * std::log(magnitude + 1e-15);
}

// Inverse of level: magnitude(-100.0) is 1e-5, and magnitude(0.0) is 1.0.
double magnitude(double db)
{
  return std::exp(db * 0.11512925464970229);
}

// A view 300 rows high over -200..100 dB, aligned to the 3.01 dB reference
// and without slope, so a point's y reads back as the level it shows.
void setView(CSpectrumCurve& curve, double freqMin, double freqMax, int32_t columns)
{
  curve.freqMin = freqMin;
  curve.freqMax = freqMax;
  curve.pointCount = columns;
  // 300 dB over 300 rows gives one row per dB, which keeps levelAt exact to 1e-9.
  curve.levelMin = -200.0;
  curve.levelMax = 100.0;
  curve.top = 0.0;
  curve.bottom = 300.0;
  curve.originX = 10.0;
  // With alignment and zero slope the tilt adds 3.01 dB at every column, and levelAt takes it off
  // again.
  curve.isAlign0dB = true;
}

double levelAt(const CSpectrumCurve& curve, int32_t k)
{
  // Points are interleaved x,y pairs, so column k's y sits at index 2k+1.
  const double y = curve.getPoints()[2 * k + 1];
  // Inverts the row mapping: y=top reads levelMax and y=bottom reads levelMin. In setView's view
  // y=100 reads 100 - 100 = 0 dB shown, which is -3.01 dB of input.
  return curve.levelMax - (y - curve.top) * (curve.levelMax - curve.levelMin) / (curve.bottom - curve.top) - kAligned;
}

TEST(SpectrumCurve, NothingEnabledGivesNoRateNoBinsNoPoints)
{
  CSpectrumCurve curve;
  setView(curve, 20.0, 20000.0, 100);
  // With no channel at all, update() leaves the rate at zero and makes no points.
  curve.update();
  EXPECT_EQ(curve.getSampleRate(), 0.0);
  EXPECT_EQ(curve.getPointCount(), 0);

  feed(curve, 0, std::vector<double>(64, 1.0));
  curve.channelEnabled[0] = 0;
  curve.update();
  EXPECT_EQ(curve.getSampleRate(), 0.0);
  EXPECT_EQ(curve.getBinCount(), 0);
  EXPECT_EQ(curve.getPointCount(), 0);

  // Only the first min(channels, flags) channels count.
  curve.channelEnabled.assign(1, 0);
  feed(curve, 1, std::vector<double>(64, 1.0));
  // feed grew the flags to two and set flag 1. Trimming them back to one leaves channel 1 without
  // a flag, so only the disabled channel 0 is looked at.
  curve.channelEnabled.resize(1);
  curve.update();
  EXPECT_EQ(curve.getSampleRate(), 0.0);
  EXPECT_EQ(curve.getPointCount(), 0);
}

TEST(SpectrumCurve, CombinesEnabledChannelsByModeAndLeavesOutMismatches)
{
  // Modes 0 and 2 average the linear magnitudes, e.g. (1+3)/2 = 2 and (0+1)/2 = 0.5. Modes 1 and 3
  // take the larger value, e.g. max(0, 1) = 1.
  struct Case
  {
    uint32_t mode;
    double expected[4];
  };
  // Channel 0 {1, 4, 2, 0}, channel 1 {3, 2, 2, 1}.
  const Case cases[] = {
    {0, {2.0, 3.0, 2.0, 0.5}},
    {1, {3.0, 4.0, 2.0, 1.0}},
    {2, {2.0, 3.0, 2.0, 0.5}},
    {3, {3.0, 4.0, 2.0, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CSpectrumCurve curve;
    feed(curve, 0, {1, 4, 2, 0}, 44100.0, 2048, c.mode);
    feed(curve, 1, {3, 2, 2, 1}, 44100.0, 2048, 7); // the first channel's mode decides
    feed(curve, 2, {100, 100, 100});                 // another length
    feed(curve, 3, {100, 100, 100, 100}, 48000.0);   // another rate
    // Channels 2 and 3 differ from channel 0 in length or rate and are left out, so none of their
    // 100s reach the result.
    curve.combineChannels();
    ASSERT_EQ(curve.getBinCount(), 4);
    EXPECT_EQ(curve.getSampleRate(), 44100.0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(curve.getLinear()[size_t(i)], c.expected[i]) << i;
      // The combined packet holds the dB form of the combined linear values.
      EXPECT_DOUBLE_EQ(curve.getCombined()->values[i], level(c.expected[i])) << i;
    }
    EXPECT_EQ(curve.getCombined()->scalar3, c.mode);
  }
}

TEST(SpectrumCurve, UnusableRangesGiveNoPoints)
{
  struct Case
  {
    const char* what;
    double freqMin, freqMax;
    int32_t columns;
    size_t bins;
  };
  // Each case breaks one condition for drawing. At 44.1 kHz half the rate is 22050 Hz, so a
  // freqMin of 22100 Hz lies above it.
  const Case cases[] = {
    {"freqMin 0", 0.0, 20000.0, 100, 1025},
    {"freqMin above half the rate", 22100.0, 30000.0, 100, 1025},
    {"freqMax at freqMin", 100.0, 100.0, 100, 1025},
    {"one column", 20.0, 20000.0, 1, 1025},
    {"one bin", 20.0, 20000.0, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSpectrumCurve curve;
    feed(curve, 0, std::vector<double>(c.bins, 1.0));
    setView(curve, 20.0, 20000.0, 100);
    curve.update();
    // A single bin gives no points even in the good view, so the baseline check only applies to
    // the other cases.
    if (c.bins > 1) {
      ASSERT_EQ(curve.getPointCount(), 100);
    }
    setView(curve, c.freqMin, c.freqMax, c.columns);
    curve.update();
    EXPECT_EQ(curve.getPointCount(), 0);
  }
}

TEST(SpectrumCurve, LowColumnsInterpolateHighColumnsTakeTheirMaximum)
{
  // 1025 bins at 44.1 kHz (21.5 Hz apart), a floor of -100 dB with spikes
  // of 0 dB at bin 3 (64.5 Hz, where columns are far narrower than a bin)
  // and bin 700 (15 kHz, where a column spans about ten bins).
  std::vector<double> mags(1025, magnitude(-100.0));
  // 1025 bins span 0..22050 Hz at 21.53 Hz each, so bin 3 lies at 64.6 Hz and bin 700 near 15.07
  // kHz.
  mags[3] = 1.0;
  mags[700] = 1.0;
  CSpectrumCurve curve;
  feed(curve, 0, mags);
  setView(curve, 20.0, 20000.0, 500);
  curve.update();
  ASSERT_EQ(curve.getPointCount(), 500); // 20 kHz lies below half the rate
  EXPECT_DOUBLE_EQ(curve.getPoints()[0], 10.0);
  // x starts at originX 10 and moves one unit per column, so column 499 sits at 509.
  EXPECT_DOUBLE_EQ(curve.getPoints()[2 * 499], 509.0);

  // Inverts the log spacing: 20..20000 Hz is a factor of 1000 over 499 steps, so 1 kHz maps to
  // column int(0.566·499) = 282.
  auto columnOf = [](double hz) { return int32_t(std::log(hz / 20.0) / std::log(1000.0) * 499); };
  int32_t between = 0;
  for (int32_t k = columnOf(45.0); k <= columnOf(85.0); ++k) {
    const double v = levelAt(curve, k);
    // A value strictly between the floor and the peak can only come from interpolating between the
    // neighbouring bins.
    if (v > -99.0 && v < -1.0)
      ++between;
  }
  EXPECT_GE(between, 4) << "columns next to a bin are interpolated";

  int32_t atPeak = 0;
  // Columns this high cover several bins each and take their maximum, so each reads either the
  // -100 dB floor or 0 dB exactly.
  for (int32_t k = columnOf(12000.0); k < 500; ++k) {
    const double v = levelAt(curve, k);
    if (std::fabs(v) < 1e-6)
      ++atPeak;
    else
      EXPECT_NEAR(v, -100.0, 1e-6) << "column " << k << " is neither the floor nor the peak";
  }
  EXPECT_EQ(atPeak, 1) << "exactly one wide column holds the peak bin";
}

TEST(SpectrumCurve, EndsAtTheFirstColumnPastHalfTheRate)
{
  CSpectrumCurve curve;
  feed(curve, 0, std::vector<double>(1025, 1.0), 44100.0);
  setView(curve, 100.0, 44100.0, 200);
  curve.update();
  // Each column steps ln(441)/199 ≈ 0.0306 in log frequency. Half the rate, 220.5 times freqMin,
  // is reached near column 176.4, so about 177 points. The ±1 allows for whether that column is
  // kept.
  const double lastColumnLog = std::log(44100.0 / 100.0) / 199;
  const int32_t expected = int32_t(std::ceil(std::log(22050.0 / 100.0) / lastColumnLog - 1e-9));
  EXPECT_NEAR(curve.getPointCount(), expected, 1);
  EXPECT_LT(curve.getPointCount(), 200);
  EXPECT_GT(curve.getPointCount(), 150);
}

TEST(SpectrumCurve, SlopeTiltsAboutOneKilohertzWithTheReferenceOfTheFftSize)
{
  struct Case
  {
    bool isAligned;
    uint32_t fftSize;
    double reference;
  };
  // Unaligned, the reference is 0 dB at FFT size 2048 and moves 3.0103 dB per doubling or halving.
  // Aligned, it stays at 3.01 dB whatever the size.
  const Case cases[] = {
    {true, 4096, 3.01}, {true, 1024, 3.01}, {false, 2048, 0.0}, {false, 4096, 3.0103}, {false, 1024, -3.0103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fftSize);
    CSpectrumCurve curve;
    feed(curve, 0, std::vector<double>(c.fftSize / 2 + 1, 1.0), 44100.0, c.fftSize);
    setView(curve, 250.0, 4000.0, 5); // columns at 250, 500, 1000, 2000, 4000 Hz
    curve.isAlign0dB = c.isAligned;
    curve.slope = 3.0;
    curve.update();
    ASSERT_EQ(curve.getTilt().size(), 5u);
    for (int k = 0; k < 5; ++k)
      EXPECT_NEAR(curve.getTilt()[size_t(k)], 3.0 * (k - 2) + c.reference, 1e-4) << k;
  }
}

TEST(SpectrumCurve, TiltFollowsEveryKeyOfItsCache)
{
  CSpectrumCurve curve;
  CAudioVizDataSpectrum& packet = feed(curve, 0, std::vector<double>(1025, 1.0), 44100.0, 4096);
  setView(curve, 250.0, 4000.0, 5);
  curve.isAlign0dB = false;
  curve.update();
  EXPECT_NEAR(curve.getTilt()[2], 3.0103, 1e-4);

  // Only the FFT size in the packet changes, yet the cached tilt must follow it.
  packet.scalar2 = 1024;
  curve.update();
  EXPECT_NEAR(curve.getTilt()[2], -3.0103, 1e-4) << "FFT size";
  curve.isAlign0dB = true;
  curve.update();
  EXPECT_NEAR(curve.getTilt()[2], 3.01, 1e-12) << "alignment";
  curve.slope = 6.0;
  curve.update();
  // Column 3 is 2 kHz, one octave up: 6 + 3.01.
  EXPECT_NEAR(curve.getTilt()[3], 9.01, 1e-9) << "slope";
  curve.freqMin = 500.0;
  curve.freqMax = 8000.0;
  curve.update();
  // Over 500..8000 Hz the five columns double each step, so column 2 is now 2 kHz.
  EXPECT_NEAR(curve.getTilt()[2], 9.01, 1e-9) << "range"; // 2 kHz
  curve.pointCount = 9;
  curve.update();
  ASSERT_EQ(curve.getTilt().size(), 9u);
  // Nine columns over a factor of 16 step by half an octave, so column 2 is 500·2 = 1 kHz and
  // holds only the reference.
  EXPECT_NEAR(curve.getTilt()[2], 3.01, 1e-9) << "columns"; // 1 kHz
}

TEST(SpectrumCurve, OffsetModesAndGainShiftMoveThePolyline)
{
  std::vector<double> mags(1025);
  for (size_t i = 0; i < mags.size(); ++i)
    mags[i] = magnitude(-60.0 + 20.0 * std::sin(double(i) / 50.0));
  auto run = [&](int32_t mode, double gain) {
    CSpectrumCurve curve;
    feed(curve, 0, mags);
    setView(curve, 50.0, 15000.0, 300);
    // With bottom at 300 this leaves 280 rows for the 300 dB range.
    curve.top = 20.0;
    curve.offsetMode = mode;
    curve.gainShift = gain;
    curve.update();
    return std::vector<double>(curve.getPoints(), curve.getPoints() + 2 * curve.getPointCount());
  };
  auto ys = [](const std::vector<double>& pts) {
    std::vector<double> y;
    for (size_t i = 1; i < pts.size(); i += 2)
      y.push_back(pts[i]);
    return y;
  };
  const std::vector<double> plain = ys(run(0, 0.0));
  ASSERT_EQ(plain.size(), 300u);

  const std::vector<double> top = ys(run(1, 0.0));
  // Mode 1 shifts the curve so that its highest point (the smallest y) lands on the top row.
  EXPECT_DOUBLE_EQ(*std::min_element(top.begin(), top.end()), 20.0);

  const std::vector<double> middle = ys(run(2, 0.0));
  double mean = 0.0;
  for (double y : middle)
    mean += y;
  // Mode 2 shifts the curve so that its mean row is the middle one: 20 + 280/2 = 160.
  EXPECT_NEAR(mean / 300.0, 20.0 + 140.0, 1e-9);

  // 280 rows over 300 dB.
  const std::vector<double> shifted = ys(run(0, 10.0));
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_NEAR(shifted[i], plain[i] - 10.0 * 280.0 / 300.0, 1e-9);
}

TEST(SpectrumCurve, FlatSpectrumStaysFlatUnderEverySmoothingRow)
{
  struct Case
  {
    const char* what;
    size_t bins;
    double rate, freqMin, freqMax;
  };
  const Case cases[] = {
    {"1025 bins", 1025, 48000.0, 20.0, 20000.0},
    {"4097 bins", 4097, 44100.0, 30.0, 21000.0},
    // Wide bands run past the last of 7 bins: too few for the tail
    // estimate. (Above 21 kHz the narrow bands' lower edges round up past
    // the last bin and read as silence.)
    {"7 bins", 7, 48000.0, 1000.0, 21000.0},
  };
  for (const Case& c : cases) {
    // A flat input has to come back unchanged under every smoothing row, 0 to 17, band edges
    // included.
    for (int32_t row = 0; row <= 17; ++row) {
      SCOPED_TRACE(testing::Message() << c.what << ", row " << row);
      CSpectrumCurve curve;
      feed(curve, 0, std::vector<double>(c.bins, magnitude(-42.0)), c.rate);
      setView(curve, c.freqMin, c.freqMax, 400);
      curve.smoothing = row;
      curve.update();
      // Guards against the check passing only because most columns were dropped.
      ASSERT_GT(curve.getPointCount(), 300);
      for (int32_t k = 0; k < curve.getPointCount(); ++k)
        ASSERT_NEAR(levelAt(curve, k), -42.0, 1e-9) << k;
    }
  }
}

TEST(SpectrumCurve, SmoothingAveragesOverTheBandAndSilencesBandsPastTheLastBin)
{
  // A single peak spreads over the columns of its band and loses height.
  std::vector<double> mags(1025, magnitude(-80.0));
  // Bin 500 at 21.53 Hz spacing lies near 10.77 kHz.
  mags[500] = 1.0;
  CSpectrumCurve curve;
  feed(curve, 0, mags, 44100.0);
  setView(curve, 20.0, 20000.0, 400);
  curve.update();
  double sharpPeak = -1e9;
  for (int32_t k = 0; k < curve.getPointCount(); ++k)
    sharpPeak = std::max(sharpPeak, levelAt(curve, k));
  // Unsmoothed, the column holding bin 500 shows the full 0 dB.
  EXPECT_NEAR(sharpPeak, 0.0, 1e-6);

  curve.smoothing = 8; // one octave
  curve.update();
  double smoothPeak = -1e9;
  int32_t raised = 0;
  for (int32_t k = 0; k < curve.getPointCount(); ++k) {
    smoothPeak = std::max(smoothPeak, levelAt(curve, k));
    raised += levelAt(curve, k) > -70.0 ? 1 : 0;
  }
  // Averaging over an octave spreads the spike. It drops below -20 dB, yet stays well above the
  // -80 dB floor across more than 20 columns.
  EXPECT_LT(smoothPeak, -20.0);
  EXPECT_GT(smoothPeak, -65.0);
  EXPECT_GT(raised, 20);

  // Beyond half the rate the smoothed values are silence, and the polyline
  // stops where half the rate lies.
  setView(curve, 20.0, 80000.0, 400);
  curve.update();
  // -300 dB is the silence value, the same that level(0.0) gives here.
  EXPECT_EQ(curve.getSmoothed().back(), -300.0);
  // Half the rate falls at ln(1102.5)/ln(4000)·399 ≈ 337 columns.
  EXPECT_LT(curve.getPointCount(), 400);
  EXPECT_GT(curve.getPointCount(), 300);
}

TEST(SpectrumCurve, CubicMeetsItsValuesAndFollowsFlatsAndRamps)
{
  // The one- and two-value arrays test the ends, where neighbours are missing.
  const std::vector<std::vector<double>> cases = {
    {0, 0, 0, 10, 10, 10}, {0, 1, 2, 3, 4, 5}, {5, 5, 0, 0, 5, 5}, {-3, 7, -3, 7, -3, 7}, {1, 2}, {4},
  };
  for (const auto& x : cases) {
    const int32_t n = int32_t(x.size());
    for (int32_t i = 0; i < n; ++i)
      EXPECT_DOUBLE_EQ(CSpectrumCurve::interpolate(x.data(), n, i), x[size_t(i)]) << i;
    for (int32_t i = 0; i + 1 < n; ++i)
      EXPECT_NEAR(CSpectrumCurve::interpolate(x.data(), n, i + 1.0 - 1e-12), x[size_t(i + 1)], 1e-9) << i;
  }
  // Between equal neighbours it stays flat; inside a ramp the midpoint is
  // the ramp's.
  const std::vector<double> step = {0, 0, 0, 10, 10, 10};
  for (double t = 0.1; t < 1.0; t += 0.1) {
    // It stays flat between equal neighbours, with no overshoot before or after the step.
    EXPECT_NEAR(CSpectrumCurve::interpolate(step.data(), 6, t), 0.0, 1e-12);
    EXPECT_NEAR(CSpectrumCurve::interpolate(step.data(), 6, 4 + t), 10.0, 1e-12);
  }
  const std::vector<double> ramp = {0, 1, 2, 3, 4, 5};
  EXPECT_NEAR(CSpectrumCurve::interpolate(ramp.data(), 6, 2.5), 2.5, 1e-12);
}

TEST(SpectrumCurve, DisplayCurveMapsPointsBackToTheirLevels)
{
  // The control surface reads levels back with the display curve's limits.
  CSpectrumCurve curve;
  std::vector<double> mags(513);
  for (size_t i = 0; i < mags.size(); ++i)
    mags[i] = magnitude(-90.0 + 0.1 * double(i));
  feed(curve, 0, mags, 48000.0, 1024);
  setView(curve, 100.0, 10000.0, 64);
  curve.levelMin = -96.0;
  curve.levelMax = 6.0;
  curve.top = 7.0;
  curve.bottom = 106.0;
  curve.update();
  zan::CSpectrumDisplayCurve shown;
  curve.getDisplayCurve(shown);
  ASSERT_EQ(shown.columns, 64);
  // The display curve shares the curve's point buffer rather than holding its own.
  ASSERT_EQ(shown.xy, curve.getPoints());
  // The top row reads levelMax, the bottom row levelMin.
  const double atTop = shown.a0 - (shown.a1 - shown.a0) * (7.0 - shown.hi) / (shown.hi - shown.lo);
  const double atBottom = shown.a0 - (shown.a1 - shown.a0) * (106.0 - shown.hi) / (shown.hi - shown.lo);
  EXPECT_DOUBLE_EQ(atTop, 6.0);
  EXPECT_DOUBLE_EQ(atBottom, -96.0);
}

TEST(SpectrumCurve, ChannelCountKeepsOldPacketsAndAddsDisabledOnes)
{
  CSpectrumCurve curve;
  feed(curve, 0, {1, 2, 3});
  CAudioVizDataSpectrum* kept = curve.channels[0];
  curve.setChannelCount(4);
  ASSERT_EQ(curve.getChannelCount(), 4);
  // Growing keeps the very same packet object for channel 0.
  EXPECT_EQ(curve.channels[0], kept);
  // Channels added by the count are disabled and hold no values.
  EXPECT_EQ(curve.channelEnabled, (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(curve.channels[3]->values.count(), 0);
  curve.setChannelCount(1);
  // Shrinking trims the enable flags along with the packets.
  EXPECT_EQ(curve.getChannelCount(), 1);
  EXPECT_EQ(curve.channelEnabled.size(), 1u);
}

} // namespace
