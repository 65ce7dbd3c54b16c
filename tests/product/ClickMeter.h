#pragma once
// How loud a change clicks: the output high-passed at 3 kHz (4th-order
// Butterworth, two biquad sections) holds little of a low sine, so any
// step, kink or burst the change makes stands out. A window's reading is the
// high-passed peak against the output's RMS in the same window, in dB.

#include <algorithm>
#include <cmath>
#include <vector>

namespace zantest {

// Two channels of samples.
using StereoSamples = std::vector<std::vector<double>>;

// A sine of `hz` at `amplitude` on both channels.
inline StereoSamples sineSignal(size_t frames, double rate, double hz = 440.0, double amplitude = 0.25)
{
  StereoSamples s(2, std::vector<double>(frames));
  for (size_t i = 0; i < frames; ++i)
    s[0][i] = s[1][i] = amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate);
  return s;
}

// x high-passed at `corner` Hz, 4th-order Butterworth (bilinear transform).
inline std::vector<double> highPassed(const std::vector<double>& x, double rate, double corner = 3000.0)
{
  std::vector<double> y = x;
  for (double q : {0.5411961001461971, 1.3065629648763766}) {
    const double w = 2.0 * M_PI * corner / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
    const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (double& v : y) {
      const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = out;
      v = out;
    }
  }
  return y;
}

struct ClickReading
{
  double db = -400.0; // high-passed peak against the RMS
  size_t at = 0;      // frame of the peak
};

// The output and its high-passed channels, read window by window.
class ClickMeter
{
public:
  ClickMeter(const StereoSamples& out, double rate) : mOut(out)
  {
    for (const auto& channel : out)
      mHigh.push_back(highPassed(channel, rate));
  }

  ClickReading read(size_t from, size_t to) const
  {
    double peak = 0.0, energy = 0.0;
    size_t count = 0;
    ClickReading r;
    for (size_t c = 0; c < mOut.size(); ++c)
      for (size_t i = from; i < to && i < mOut[c].size(); ++i) {
        energy += mOut[c][i] * mOut[c][i];
        ++count;
        if (std::fabs(mHigh[c][i]) > peak) {
          peak = std::fabs(mHigh[c][i]);
          r.at = i;
        }
      }
    const double rms = count > 0 ? std::sqrt(energy / double(count)) : 0.0;
    if (peak > 0.0 && rms > 0.0)
      r.db = 20.0 * std::log10(peak / rms);
    return r;
  }

private:
  const StereoSamples& mOut;
  StereoSamples mHigh;
};

} // namespace zantest
