/*
 * Produces serialised spectrum data sets from three sources: a CSV table of dB levels, a
 * compressed spectrum file, or an audio file analysed frame by frame. The CSV and analysis paths
 * build a CAudioVizDataSpectrum of linear magnitudes, pass it through CSpectrumData::fromVizData
 * and saveToBuffer into a local buffer, and assign the caller's buffer only after success. The
 * analysis keeps one ring of the n latest samples per channel and takes a frame every hop samples.
 * Each frame is windowed, put through a real FFT, and its bin magnitudes are folded into running
 * sums or maxima.
 */
#include "Sources/UI/Analysis/SpectrumFiles.h"

#include "Sources/Audio/Graph/FFTSetup.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Other/AudioFiles/WaveFile.h"
#include "Sources/Other/CSVTable.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumData.h"
#include "Sources/UI/Presets/PresetFiles.h"

#include <algorithm>
#include <cmath>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zan {

namespace {

constexpr double kFilesPi = 3.14159265358979323846;
// A delivered count treated, like 0, as the end of the file.
constexpr uint32_t kExhausted = 0xFFFFFFFFu;

bool isEmptyCell(const CStringArray& row, int32_t i)
{
  return i >= row.count() || row[i].isEmpty();
}

double decimalCell(const CStringArray& row, int32_t i)
{
  bool ok = false;
  const double v = i < row.count() ? parseDouble(row[i], &ok) : 0.0;
  return ok ? v : 0.0;
}

int32_t integerCell(const CStringArray& row, int32_t i)
{
  return i < row.count() ? row[i].toInt(0) : 0;
}

// cos(d k + phase) for k = 0, 1, ... by the two-term recurrence.
class CCosineRun
{
public:
  // Seeded with cos(phase - d) and cos(phase), so the first next() returns cos(phase); each call
  // then applies cos(x + d) = 2 cos d · cos x - cos(x - d). Example d = π/2, phase 0: the calls
  // return 1, 0, -1, 0.
  CCosineRun(double d, double phase)
      : mTwoCos(2.0 * std::cos(d)), mPrev(std::cos(phase - d)), mNow(std::cos(phase))
  {
  }
  double next()
  {
    const double v = mNow;
    const double following = mTwoCos * mNow - mPrev;
    mPrev = mNow;
    mNow = following;
    return v;
  }

private:
  double mTwoCos, mPrev, mNow;
};

// count samples into a ring of n at position at, wrapping (count may
// exceed n: only the last n stay).
void copyIntoRing(const double* from, int32_t count, double* ring, int32_t n, int32_t at)
{
  // Only the last n samples survive, so the earlier ones are skipped and the start moves on as if
  // they had been written. For n 8, at 6, count 11: 3 samples are dropped, writing starts at 1, 7
  // go to the end and 1 to the front. at must lie in 0 .. n - 1.
  if (count > n) {
    from += count - n;
    at = int32_t((int64_t(at) + count - n) % n);
    count = n;
  }
  const int32_t first = std::min(count, n - at);
  std::copy(from, from + first, ring + at);
  std::copy(from + first, from + count, ring);
}

// The windowing, the magnitudes and the sums run two values at a time:
// at the build's optimisation level the compiler leaves these loops scalar.

// out[i] = a[i] * b[i].
void multiply(const double* a, const double* b, double* out, int32_t n)
{
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 2 <= n; i += 2)
    _mm_storeu_pd(out + i, _mm_mul_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
#endif
  for (; i < n; ++i)
    out[i] = a[i] * b[i];
}

// acc[k] += m[k], or the larger of the two for peaks.
void accumulate(const double* m, double* acc, size_t n, bool isPeak)
{
  size_t k = 0;
#if defined(__SSE2__)
  if (isPeak)
    for (; k + 2 <= n; k += 2)
      _mm_storeu_pd(acc + k, _mm_max_pd(_mm_loadu_pd(acc + k), _mm_loadu_pd(m + k)));
  else
    for (; k + 2 <= n; k += 2)
      _mm_storeu_pd(acc + k, _mm_add_pd(_mm_loadu_pd(acc + k), _mm_loadu_pd(m + k)));
#endif
  for (; k < n; ++k)
    acc[k] = isPeak ? std::max(acc[k], m[k]) : acc[k] + m[k];
}

// m[k] = |X_k| of a packed real spectrum (DC, Nyquist, then re, im of bins
// 1 .. bins - 2).
void magnitudesOf(const double* packed, double* m, size_t bins)
{
  m[0] = std::fabs(packed[0]);
  m[bins - 1] = std::fabs(packed[1]);
  size_t k = 1;
#if defined(__SSE2__)
  for (; k + 2 < bins; k += 2) {
    const __m128d a = _mm_loadu_pd(packed + 2 * k);
    const __m128d b = _mm_loadu_pd(packed + 2 * k + 2);
    const __m128d a2 = _mm_mul_pd(a, a);
    const __m128d b2 = _mm_mul_pd(b, b);
    // Each pair of loads holds (re, im) of bins k and k + 1. Unpacking the squares gives (re_k²,
    // re_k+1²) and (im_k², im_k+1²), and the root of their sum is both magnitudes. The test k + 2
    // < bins keeps k + 1 at or below bins - 2, the last complex bin.
    _mm_storeu_pd(m + k, _mm_sqrt_pd(_mm_add_pd(_mm_unpacklo_pd(a2, b2), _mm_unpackhi_pd(a2, b2))));
  }
#endif
  for (; k + 1 < bins; ++k)
    m[k] = std::sqrt(packed[2 * k] * packed[2 * k] + packed[2 * k + 1] * packed[2 * k + 1]);
}

} // namespace

CError* CSpectrumFiles::readCSV(const CString& path, CByteBuffer& dataSet)
{
  {
    // The size check's reader goes out of scope before the table reads the file.
    CFileReader file;
    if (CError* e = file.openRegular(path))
      return ZAN_ERROR_PASS(e, gEmptyString);
    uint64_t size = 0;
    if (CError* e = file.getSize(size))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (size > kMaxCSVBytes)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CSpectrum_readFromCSVFile_TooLarge The CSV file is too large (%1 bytes, at most %2).",
                           CString::fromInt64(int64_t(size)), CString::fromInt64(int64_t(kMaxCSVBytes)));
  }
  CCSVTable table;
  if (CError* e = table.readFromFile(path))
    return ZAN_ERROR_PASS(e, gEmptyString);

  CAudioVizDataSpectrum packet;
  double headerRate = 0.0;
  CString channelName;
  double largestFrequency = 0.0;
  for (int32_t r = 0; r < table.count(); ++r) {
    const CStringArray& row = table[r];
    // A row with anything in column 2 or 3 is a header. Rows of seven or more cells carry the
    // header fields from column 2 (b = 2), shorter ones from column 0, and rows under five cells
    // are skipped. A later header overwrites an earlier one.
    if (!isEmptyCell(row, 2) || !isEmptyCell(row, 3)) {
      if (row.count() < 5)
        continue;
      const int32_t b = row.count() >= 7 ? 2 : 0;
      headerRate = decimalCell(row, b);
      packet.scalar2 = uint32_t(integerCell(row, b + 1));
      packet.scalar3 = uint32_t(integerCell(row, b + 2));
      packet.scalar4 = decimalCell(row, b + 3);
      packet.scalar5 = uint32_t(integerCell(row, b + 4));
      if (row.count() > b + 5)
        channelName = row[b + 5];
      continue;
    }
    const bool hasFrequency = !isEmptyCell(row, 1);
    bool ok = false;
    // With column 1 filled, the row is a frequency then a level; otherwise column 0 alone is the
    // level. Rows whose level does not parse are skipped.
    const double level = parseDouble(hasFrequency ? row[1] : (row.count() > 0 ? row[0] : gEmptyString), &ok);
    if (!ok)
      continue;
    // Checked before adding, so at most kMaxValues values are kept, the same limit
    // CSpectrumData::read accepts.
    if (packet.values.count() >= int32_t(CSpectrumData::kMaxValues))
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CSpectrum_readFromCSVFile_TooManyValues The CSV file holds more than %1 values.",
                           CString::fromInt64(CSpectrumData::kMaxValues));
    // dB to magnitude: -20 dB gives 0.1. fromVizData turns it back into dB, and levels below -300
    // dB end as code 0.
    packet.values.add(std::exp(level * 0.11512925464970228));
    if (hasFrequency) {
      const double frequency = parseDouble(row[0], &ok);
      if (ok)
        largestFrequency = std::max(largestFrequency, frequency);
    }
  }
  if (packet.values.count() < kMinCSVValues)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CSpectrum_readFromCSVFile_ShortFile The CSV file is too short.");

  // Without a header's rate, the bins run from 0 Hz to the largest
  // frequency, which is then half the rate.
  if (headerRate != 0.0)
    packet.scalar1 = headerRate;
  else
    packet.scalar1 = largestFrequency > 0.0 ? 2.0 * largestFrequency : 48000.0;
  // A missing or zero FFT size becomes 2048. For the rate above, a largest frequency of 22050 Hz
  // gives 44100 Hz, and no parsable frequency gives 48000 Hz.
  if (packet.scalar2 == 0)
    packet.scalar2 = 2048;

  CSpectrumData data;
  // The CSV data set has an empty name; its values are magnitudes, so isLinear is true.
  data.fromVizData(packet, gEmptyString, channelName, true);
  CByteBuffer bytes;
  if (CError* e = data.saveToBuffer(bytes))
    return ZAN_ERROR_PASS(e, gEmptyString);
  dataSet = bytes;
  return nullptr;
}

CError* CSpectrumFiles::readFile(const CString& path, CByteBuffer& dataSet)
{
  CFileReader file;
  if (CError* e = file.openRegular(path))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CByteBuffer bytes;
  if (CError* e = file.readCompressedData(bytes, CSpectrumData::kTypeTag))
    return ZAN_ERROR_PASS(e, gEmptyString);
  dataSet = bytes;
  return nullptr;
}

CError* CSpectrumFiles::writeFile(const CString& path, const CAudioVizDataSpectrum& packet, const CString& name,
                                  const CString& channelName)
{
  CSpectrumData data;
  data.fromVizData(packet, name, channelName, true);
  CByteBuffer bytes;
  if (CError* e = data.saveToBuffer(bytes))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = CPresetFiles::writeBlockFile(path, bytes, CSpectrumData::kTypeTag))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

uint32_t CSpectrumFiles::storedMode(uint32_t mode)
{
  // Examples: 0 and 4 give 2, 3 gives 1, 1 and 2 stay as they are, and any other mode passes
  // through unchanged.
  if (mode == 0 || mode == 4)
    return 2;
  if (mode == 3)
    return 1;
  return mode;
}

int64_t CSpectrumFiles::hopFor(double overlap, int32_t fftSize)
{
  // Overlap 0.5 at 4096 gives 2048, and 0.75 gives 1024. An overlap of 1 gives 0, which analyze
  // refuses.
  return roundHalfAwayToInt64((1.0 - overlap) * fftSize);
}

void CSpectrumFiles::makeWindow(int32_t type, int32_t n, double* w)
{
  // d is one period over n samples; c1, c2 and c3 run cos(d i), cos(2 d i) and cos(3 d i) for i =
  // 0 … n - 1.
  const double d = 2.0 * kFilesPi / n;
  CCosineRun c1(d, 0.0), c2(2.0 * d, 0.0), c3(3.0 * d, 0.0);
  if (type == 3) {
    // sin(pi (i + 1) / n) = cos(pi (i + 1) / n - pi / 2)
    CCosineRun s(kFilesPi / n, kFilesPi / n - kFilesPi / 2);
    const double scale = 1.854082169738002 / n;
    for (int32_t i = 0; i < n; ++i)
      w[i] = std::sqrt(std::fabs(s.next())) * scale;
    return;
  }
  if (type == 2) {
    const double scale = 5.527964235380254 / n;
    for (int32_t i = 0; i < n; ++i) {
      const double v = 0.355768 - 0.487396 * c1.next() + 0.144232 * c2.next() - 0.012604 * c3.next();
      w[i] = v * v * scale;
    }
    return;
  }
  if (type == 0) {
    // Hann averages 0.5 over a period, so 2.828 / n (2√2 / n) makes the coefficients sum to about
    // √2. A bin-centred sine of amplitude A then reads A · √2 / 2 = A / √2.
    const double scale = 2.82842712474619 / n;
    for (int32_t i = 0; i < n; ++i)
      w[i] = (0.5 - 0.5 * c1.next()) * scale;
    return;
  }
  // Blackman; other types keep the Hann factor.
  const double scale = (type == 1 ? 3.3671751485073687 : 2.82842712474619) / n;
  for (int32_t i = 0; i < n; ++i)
    w[i] = (0.42 - 0.5 * c1.next() + 0.08 * c2.next()) * scale;
}

CError* CSpectrumFiles::analyze(CWaveFile& file, const CSpectrumAnalysisSettings& settings,
                                CSpectrumAnalysisProgress* progress, const uint8_t* cancel,
                                CAudioVizDataSpectrum& result, bool& isDone)
{
  isDone = false;
  const int32_t n = settings.fftSize;
  int32_t order = 0;
  // order becomes the smallest value with 2^order ≥ n, capped at 29. For example, 4096 gives 12,
  // while 3000 also gives 12 and then fails the equality test below.
  while (order < 29 && (int64_t(1) << order) < n)
    ++order;
  const int64_t hop = hopFor(settings.overlap, n);
  if (n < 2 || order > 28 || (int64_t(1) << order) != n)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CSpectrum_analyzeFile_BadSize The FFT size %1 is not a power of two from 2 to 2^28.",
                         CString::fromInt(n));
  if (hop < 1 || hop > (int64_t(1) << 30))
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CSpectrum_analyzeFile_BadOverlap The overlap leaves no frame advance.");
  const int32_t channels = file.channelCount();
  const int64_t frameCount = file.frameCount();
  if (channels < 1 || frameCount < 1 || !(file.sampleRate() > 0.0) || !std::isfinite(file.sampleRate()))
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CSpectrum_analyzeFile_NoAudio The audio file holds no frames to analyse.");

  CFFTSetup* setup = nullptr;
  if (CError* e = acquireFFTSetup(order, &setup))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Releases the FFT setup on every return from here on, including errors and cancellation.
  struct Release
  {
    CFFTSetup* setup;
    ~Release() { releaseFFTSetup(setup); }
  } release{setup};

  const size_t bins = size_t(n / 2 + 1);
  std::vector<double> window(static_cast<size_t>(n));
  makeWindow(settings.windowType, n, window.data());
  std::vector<std::vector<double>> blocks(size_t(channels), std::vector<double>(kBlockFrames, 0.0));
  std::vector<std::vector<double>> rings(size_t(channels), std::vector<double>(size_t(n), 0.0));
  std::vector<double*> blockPointers(static_cast<size_t>(channels));
  for (int32_t c = 0; c < channels; ++c)
    blockPointers[size_t(c)] = blocks[size_t(c)].data();
  std::vector<double> work(static_cast<size_t>(n));
  std::vector<double> sums(bins, 0.0);
  const bool isPeak = storedMode(settings.mode) == 1;

  int64_t count = 0, frames = 0, read = 0, nextProgress = 0, steps = 0;
  bool ended = false;
  // needed counts the samples still to arrive before the next frame. Starting at hop, the first
  // frame holds hop samples after n - hop zeros of the still-empty ring, when hop < n.
  int64_t needed = hop;
  int32_t ringPos = 0;
  std::vector<double> magnitudes(bins);
  auto takeFrame = [&]() {
    for (int32_t c = 0; c < channels; ++c) {
      // The n latest samples, oldest first: from the ring position to the
      // end, then from the start (two plain loops the compiler vectorises).
      const double* ring = rings[size_t(c)].data();
      // ringPos is the next write position, so it holds the oldest sample. With n 8 and ringPos 3,
      // window[0..4] meets ring[3..7] and window[5..7] meets ring[0..2].
      const int32_t head = n - ringPos;
      multiply(window.data(), ring + ringPos, work.data(), head);
      multiply(window.data() + head, ring, work.data() + head, n - head);
      fftFwdReal(work.data(), work.data(), setup->fftSpec(), setup->work());
      // Packed: DC, Nyquist, then (re, im) of bins 1 .. n/2 - 1.
      const double* packed = work.data();
      double* m = magnitudes.data();
      m[0] = std::fabs(packed[0]);
      m[bins - 1] = std::fabs(packed[1]);
      magnitudesOf(packed, m, bins);
      accumulate(m, sums.data(), bins, isPeak);
      // count grows once per channel per frame, so the average divides by frames times channels; 2
      // channels over 100 frames divide by 200.
      if (!isPeak)
        ++count;
    }
    ++frames;
  };

  while (true) {
    if (cancel && *cancel)
      return nullptr;
    uint32_t delivered = 0;
    if (CError* e = file.readSamples(blockPointers.data(), kBlockFrames, delivered))
      return ZAN_ERROR_PASS(e, gEmptyString);
    // A reader that delivers nothing is at its end too, or this would
    // never finish.
    if (delivered == kExhausted || delivered == 0) {
      // At the end, one block of zeros is fed through as if read, so the last samples still reach
      // a frame padded with silence.
      for (auto& block : blocks)
        std::fill(block.begin(), block.end(), 0.0);
      delivered = kBlockFrames;
      ended = true;
    }
    read += delivered;
    int64_t at = 0;
    bool finished = false;
    while (at < delivered && !finished) {
      const int32_t take = int32_t(std::min<int64_t>(needed, delivered - at));
      for (int32_t c = 0; c < channels; ++c)
        copyIntoRing(blocks[size_t(c)].data() + at, take, rings[size_t(c)].data(), n, ringPos);
      ringPos = int32_t((ringPos + take) % n);
      at += take;
      needed -= take;
      if (needed == 0) {
        takeFrame();
        // Within the zero block at most one frame is taken. The check below then ends the loop,
        // or, if no frame exists yet, the loop reads and pads again.
        finished = ended;
        needed = hop;
      }
    }
    if (ended && frames > 0)
      break;
    // Progress and its cancel check run once per one percent of frameCount, and at most once per
    // block. With 1,000,000 frames the marks are 0, 10,000, 20,000 and so on.
    if (read >= nextProgress && progress) {
      if (progress->isCancelled())
        return nullptr;
      if (CError* e = progress->setProgress(double(read) / double(frameCount)))
        return ZAN_ERROR_PASS(e, gEmptyString);
      ++steps;
      nextProgress = steps * frameCount / 100;
    }
  }

  if (!isPeak)
    for (double& s : sums)
      s /= double(count);
  result.values.clear();
  result.values.reserve(int32_t(bins));
  for (double s : sums)
    result.values.add(s);
  result.scalar1 = file.sampleRate();
  result.scalar2 = uint32_t(n);
  result.scalar3 = storedMode(settings.mode);
  // The time span is the file's length in seconds: 441000 frames at 44100 Hz give 10.
  result.scalar4 = double(frameCount) / file.sampleRate();
  result.scalar5 = uint32_t(settings.windowType);
  isDone = true;
  return nullptr;
}

CError* CSpectrumFiles::analyzeToDataSet(CWaveFile& file, const CSpectrumAnalysisSettings& settings,
                                         CSpectrumAnalysisProgress* progress, const uint8_t* cancel,
                                         CByteBuffer& dataSet, bool& isDone)
{
  CAudioVizDataSpectrum packet;
  if (CError* e = analyze(file, settings, progress, cancel, packet, isDone))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (!isDone)
    return nullptr;
  const int32_t channels = file.channelCount();
  // Names follow the channel count: 4 channels give "Multi" and "L+R+3+4".
  CString name(channels == 1 ? "Mono" : channels == 2 ? "Stereo" : "Multi");
  CString channelName(channels == 1 ? "L" : "L+R");
  for (int32_t c = 3; c <= channels; ++c)
    channelName.append(CString("+") + CString::fromInt(c));
  CSpectrumData data;
  data.fromVizData(packet, name, channelName, true);
  CByteBuffer bytes;
  if (CError* e = data.saveToBuffer(bytes)) {
    isDone = false;
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  dataSet = bytes;
  return nullptr;
}

} // namespace zan
