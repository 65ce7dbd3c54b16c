#pragma once
// Spectra from outside the live feed, as the bytes of a serialised spectrum
// data set ("aspc", see SpectrumData.h) that a display stores in a UI
// parameter: imported from a CSV file, loaded from or written to a spectrum
// file (one zlib block "aspc" holding the data set), or computed from a
// whole audio file with a windowed real FFT (average or peak magnitude per
// bin over frames and channels).
//
// Main thread. Every operation leaves its output alone unless it succeeds;
// a cancelled analysis succeeds with nothing produced.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CAudioVizDataSpectrum;
class CWaveFile;

// Where an analysis reports how far it got and learns that it should stop.
class CSpectrumAnalysisProgress
{
public:
  virtual ~CSpectrumAnalysisProgress() = default;
  virtual bool isCancelled() = 0;
  // fraction of the file's frames read so far.
  [[nodiscard]] virtual CError* setProgress(double fraction) = 0;
};

struct CSpectrumAnalysisSettings
{
  uint32_t mode = 0;      // 1 or 3: peak; else average
  int32_t fftSize = 4096; // a power of two, 2 .. 2^28
  int32_t windowType = 0; // 0 Hann, 1 Blackman, 2 squared Nuttall, 3 root of a sine
  double overlap = 0.5;   // fraction of fftSize, below 1
};

class CSpectrumFiles
{
public:
  // Files above this size are refused before they are read: the data set
  // holds at most 2^20 + 1 values, a few bytes of text each.
  static constexpr uint64_t kMaxCSVBytes = 16u << 20;
  static constexpr int32_t kMinCSVValues = 16;
  static constexpr uint32_t kBlockFrames = 16384;

  // A spectrum of levels in dB (one per row, or frequency and level), with
  // optional header rows of sample rate, FFT size, combination mode, time
  // span, tag and channel name.
  [[nodiscard]] static CError* readCSV(const CString& path, CByteBuffer& dataSet);
  // The raw bytes of a spectrum file's block, as they are. Both read
  // regular files only (CFileReader::openRegular).
  [[nodiscard]] static CError* readFile(const CString& path, CByteBuffer& dataSet);
  // packet (linear magnitudes) as a spectrum file, written beside path and
  // renamed over it.
  [[nodiscard]] static CError* writeFile(const CString& path, const CAudioVizDataSpectrum& packet,
                                         const CString& name, const CString& channelName);

  // The analysis into result (N / 2 + 1 magnitudes with rate, FFT size,
  // stored mode, time span and window type); isDone is false when it was
  // cancelled through cancel or progress, and result is then untouched.
  [[nodiscard]] static CError* analyze(CWaveFile& file, const CSpectrumAnalysisSettings& settings,
                                       CSpectrumAnalysisProgress* progress, const uint8_t* cancel,
                                       CAudioVizDataSpectrum& result, bool& isDone);
  // analyze, then the data set named by the file's channel count ("Mono"
  // "L", "Stereo" "L+R", "Multi" "L+R+3…"); dataSet stays as it was unless
  // isDone.
  [[nodiscard]] static CError* analyzeToDataSet(CWaveFile& file, const CSpectrumAnalysisSettings& settings,
                                                CSpectrumAnalysisProgress* progress, const uint8_t* cancel,
                                                CByteBuffer& dataSet, bool& isDone);

  // The analysis mode as stored: 0 and 4 become 2 (average), 3 becomes 1.
  static uint32_t storedMode(uint32_t mode);
  // The frame advance for an overlap, rounded half away from zero.
  static int64_t hopFor(double overlap, int32_t fftSize);
  // Window w[0 … n-1] of a type, scaled so that a bin-centred sine of
  // amplitude A reads A / sqrt(2) in its bin.
  static void makeWindow(int32_t type, int32_t n, double* w);
};

} // namespace zan
