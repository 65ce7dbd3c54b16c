#pragma once
// The computation behind one spectrum display: the latest spectrum packet of
// each channel is combined (mean or maximum of magnitudes), tilted by a slope
// in dB per octave about 1 kHz, optionally smoothed over fractional octaves,
// and resampled to one point per pixel column on a logarithmic frequency
// axis: interpolated where a column is narrower than a bin, the column's
// largest value where it is wider.
//
// The display owns the curve, fills channels, channelEnabled and the
// settings, and calls update whenever packets, settings or geometry
// changed; it then draws points(). Main thread only.
// Nothing is reported: an unusable range or fewer than two bins give an
// empty polyline.

#include "Sources/Other/Interface/AudioVizData.h"

#include <cstdint>
#include <vector>

namespace zan {

struct CSpectrumDisplayCurve;

class CSpectrumCurve
{
public:
  // Smoothing rows 1..kSmoothingRows; larger values use the last row.
  static constexpr int32_t kSmoothingRows = 15;

  CSpectrumCurve() = default;
  ~CSpectrumCurve();
  CSpectrumCurve(const CSpectrumCurve&) = delete;
  CSpectrumCurve& operator=(const CSpectrumCurve&) = delete;

  // Channel packets (owned) and their enable flags; only the first
  // min(channel count, flag count) channels are looked at.
  std::vector<CAudioVizDataSpectrum*> channels;
  std::vector<uint8_t> channelEnabled;

  // Settings, written by the display.
  double slope = 0.0;       // dB per octave about 1 kHz
  int32_t smoothing = 0;    // 0 or less: off; else a row of the table
  int32_t offsetMode = 0;   // 1: highest point on top; 2: mean in the middle
  bool isAlign0dB = false;  // level reference +3.01 dB instead of the FFT-size one
  double freqMin = 0.0;     // Hz at the first column
  double freqMax = 0.0;     // Hz at the last column
  int32_t pointCount = 0;   // columns
  double levelMin = 0.0;    // dB at bottom
  double levelMax = 0.0;    // dB at top
  double gainShift = 0.0;   // dB
  double originX = 0.0;     // x of the first column
  double top = 0.0;         // y of the top row
  double bottom = 0.0;      // y of the bottom row

  // Gives the curve n channels: packets past n are deleted (last first),
  // new ones are empty spectrum packets with their flag cleared.
  void setChannelCount(int32_t n);
  int32_t getChannelCount() const { return int32_t(channels.size()); }

  // Rebuilds the combined spectrum from the enabled channels.
  void combineChannels();
  // combineChannels, then the polyline.
  void update();
  // Sets the number of polyline points, keeping their values.
  void setPointCount(int32_t n);

  // The polyline: x, y pairs in view coordinates.
  int32_t getPointCount() const { return int32_t(mPoints.size() / 2); }
  const double* getPoints() const { return mPoints.data(); }
  // Sample rate and bin count of the combined spectrum (0 when none).
  double getSampleRate() const { return mSampleRate; }
  int32_t getBinCount() const { return mBinCount; }
  // The combined spectrum in dB (null before the first combination).
  const CAudioVizDataSpectrum* getCombined() const { return mCombined; }
  // The combined spectrum as magnitudes.
  const std::vector<double>& getLinear() const { return mLinear; }
  const std::vector<double>& getSmoothed() const { return mSmoothed; }
  const std::vector<double>& getTilt() const { return mTilt; }

  // The polyline with the limits that map a point's y back to dB, as the
  // control surface's level read-out takes it.
  void getDisplayCurve(CSpectrumDisplayCurve& out) const;

  // Monotone cubic through x[0..n-1] at p >= 0: x[i] at p = i.
  static double interpolate(const double* x, int32_t n, double p);

private:
  struct TiltKeys
  {
    int32_t points = -1;
    double slope = 0.0;
    double freqMin = 0.0;
    double freqMax = 0.0;
    uint32_t fftSize = 0;
    bool isAlign0dB = false;
    bool operator==(const TiltKeys& o) const;
  };

  void updateTilt(double columnLog);
  // Smoothed levels over the range; returns the points per octave q.
  double smooth(int32_t row, double rangeLog, double binScale);
  double windowedMean(int32_t first, int32_t last, double lo, double width) const;
  double interpolatedMean(double lo, double hi, double width) const;

  double mSampleRate = 0.0;
  int32_t mBinCount = 0;
  CAudioVizDataSpectrum* mCombined = nullptr;
  std::vector<double> mLinear;
  std::vector<double> mSmoothed;
  std::vector<double> mTilt;
  std::vector<double> mPoints;
  TiltKeys mTiltKeys;
};

} // namespace zan
