/*
 * Builds fixed reference spectra. levelAt gives a level in dB for one shape at one frequency, and
 * makePacket samples it at the 2049 bins of a 4096-point FFT at 44100 Hz. makeDataSet serialises
 * that packet through CSpectrumData with isLinear false, since the values are already in dB.
 */
#include "Sources/UI/Analysis/SpectrumReference.h"

#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumData.h"

#include <cmath>

namespace zan {

namespace {

constexpr double kReferenceDbPerNeper = 8.685889638065035;

double squared(double v)
{
  return v * v;
}

double levelAt(int32_t shape, double f)
{
  const double f2 = f * f;
  // octaves holds ln(f / 1000). Shape 1 drops 4.328 · ln 2 ≈ 3 dB per doubling, shape 2 about 6 dB
  // and shape 3 about 4.5 dB, all at -45 dB at 1000 Hz.
  const double octaves = std::log(f / 1000.0);
  switch (shape) {
  case 0:
    return -45.0;
  case 1:
    return -4.32808512266689 * octaves - 45.0;
  case 2:
    return -8.65617024533378 * octaves - 45.0;
  case 3:
    return -6.4921276840003355 * octaves - 45.0;
  case 4:
    // Shapes 4 and up turn a rational magnitude curve in f² into dB through kReferenceDbPerNeper ·
    // ln, then shift it by a fixed offset.
    return kReferenceDbPerNeper * std::log(squared(12200.0) * f2 * f2 /
                                  ((f2 + squared(12200.0)) * (f2 + squared(20.6)) *
                                   std::sqrt((f2 + squared(737.9)) * (f2 + squared(107.7))))) -
           43.0;
  case 5:
    return kReferenceDbPerNeper * std::log(squared(12200.0) * f2 * f /
                                  ((f2 + squared(12200.0)) * (f2 + squared(20.6)) * std::sqrt(f2 + squared(158.5)))) -
           44.83;
  case 6:
    return kReferenceDbPerNeper * std::log(squared(12200.0) * f2 / ((f2 + squared(12200.0)) * (f2 + squared(20.6)))) - 44.94;
  default:
    return -6.4921276840003355 * octaves - 44.94 +
           kReferenceDbPerNeper * std::log(squared(11500.0) * f2 / ((f2 + squared(11500.0)) * (f2 + squared(40.0))));
  }
}

} // namespace

bool CSpectrumReference::makePacket(int32_t shape, CAudioVizDataSpectrum& packet)
{
  // An unknown shape produces nothing and reports false; makeDataSet then succeeds with isMade
  // false.
  if (shape < 0 || shape >= kShapeCount)
    return false;
  constexpr int32_t kFftSize = 4096;
  constexpr double kRate = 44100.0;
  packet.scalar1 = kRate;
  packet.scalar2 = kFftSize;
  packet.scalar3 = 2;
  packet.scalar4 = 60.0;
  packet.scalar5 = 0;
  packet.values.clear();
  packet.values.reserve(kFftSize / 2 + 1);
  // Bin 0 takes the level at bin 1's frequency (about 10.77 Hz), since ln 0 in levelAt would give
  // no finite level.
  packet.values.add(levelAt(shape, kRate / kFftSize));
  for (int32_t k = 1; k <= kFftSize / 2; ++k)
    packet.values.add(levelAt(shape, k * kRate / kFftSize));
  return true;
}

CError* CSpectrumReference::makeDataSet(int32_t shape, CByteBuffer& dataSet, bool& isMade)
{
  isMade = false;
  CAudioVizDataSpectrum packet;
  if (!makePacket(shape, packet))
    return nullptr;
  CSpectrumData data;
  data.fromVizData(packet, CString("1"), CString("C"), false);
  CByteBuffer bytes;
  if (CError* e = data.saveToBuffer(bytes))
    return ZAN_ERROR_PASS(e, gEmptyString);
  dataSet = bytes;
  isMade = true;
  return nullptr;
}

} // namespace zan
