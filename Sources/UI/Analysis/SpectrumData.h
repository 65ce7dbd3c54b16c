#pragma once
// One magnitude spectrum in serialisable form: the bins of one FFT, each a
// 12-bit code over a decibel range (two codes in three bytes), with the
// sample rate, FFT size, combination mode, time span, tag, name and channel
// name of the analysis. Built from a spectrum packet and turned back into
// one, so a stored spectrum is drawn like a live one. Data-set tag "aspc".
//
// Stream form (little-endian): u32 version 1, f64 sample rate, u32 FFT size,
// u32 combination mode, f64 time span, the name as a string with a leading
// "`" (the extended form), the channel name, u32 value count, the packed
// codes, then u32 tag, f64 minimum and maximum level. Without the "`" the
// stream ends after the codes (tag 0, -180..20 dB). Any other version reads
// as the default spectrum and succeeds.
//
// Ownership: owns its strings and its code buffer. Any thread, one at a time.
// Failures: a read that fails leaves the object as it was; a count above
// kMaxValues is refused before anything is allocated.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Streams/DataSet.h"

#include <cstdint>

namespace zan {

class CAudioVizDataSpectrum;

class CSpectrumData : public CDataSet
{
public:
  static constexpr uint32_t kTypeTag = makeBlockId("aspc");
  static constexpr uint32_t kVersion = 1;
  static constexpr int32_t kMaxCode = 4095;
  // The bins of an FFT of 2^21 points: the largest spectrum a reader accepts.
  static constexpr uint32_t kMaxValues = (1u << 20) + 1;

  CSpectrumData() = default;
  ~CSpectrumData() override = default;
  CSpectrumData(const CSpectrumData&) = delete;
  CSpectrumData& operator=(const CSpectrumData&) = delete;

  uint32_t getTypeTag() const override { return kTypeTag; }
  [[nodiscard]] CError* read(CInputStream* stream) override;
  [[nodiscard]] CError* write(COutputStream* stream) override;

  // Fills the object from packet over -300..20 dB; isLinear: the values are
  // magnitudes (0 and below give code 0), else levels in dB.
  void fromVizData(const CAudioVizDataSpectrum& packet, const CString& spectrumName, const CString& channel,
                   bool isLinear);
  // The packet (base fields cleared, export slot -1) with every code
  // decoded into a magnitude, and the two names.
  void toVizData(CAudioVizDataSpectrum& packet, CString& spectrumName, CString& channel) const;

  // The default spectrum: 1025 codes 0 of an FFT of 2048 at 44100 Hz.
  void setDefault();
  // The levels of codes 0 and 4095; scale and step follow.
  void setLevels(double min, double max);
  // The code of value i.
  int32_t codeAt(int32_t i) const;
  // The magnitude code q stands for.
  double decode(int32_t q) const;
  // The code of a level in dB.
  int32_t quantise(double level) const;
  // Bytes that count codes pack into.
  static uint32_t packedBytes(uint32_t count) { return (count & 1u) + (3u * count) / 2u; }

  double sampleRate = 0.0;
  uint32_t fftSize = 0;
  uint32_t combineMode = 0; // 1 or 3: maximum; else average
  uint32_t tag = 0;
  double timeSpan = 0.0;
  CString name;
  CString channelName;
  double levelMin = 0.0; // the level of code 0
  double levelMax = 0.0; // the level of code 4095
  CByteBuffer packed;
  int32_t valueCount = 0;
  double scale = 0.0; // codes per dB
  double step = 0.0;  // dB per code

private:
  void takeOver(CSpectrumData& other);
};

} // namespace zan
