/*
 * Holds one spectrum as 12-bit codes packed two per three bytes over the range set by setLevels:
 * fromVizData quantises a packet's dB levels or magnitudes into packed, and toVizData decodes them
 * back into magnitudes. read fills a scratch object and moves it in with takeOver only once every
 * field has arrived. write emits the same fields in the same order.
 */
#include "Sources/UI/Analysis/SpectrumData.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Other/Interface/AudioVizData.h"

#include <cmath>
#include <cstring>

namespace zan {

namespace {

constexpr int32_t kGrave = 96; // "`": the extended form's mark before the name
// 20 / ln 10: a magnitude x is 8.686 · ln x dB, and exp(dB · kNeperPerDb) gives x back.
constexpr double kDbPerNeper = 8.685889638065035;
constexpr double kNeperPerDb = 0.11512925464970229;

} // namespace

void CSpectrumData::setLevels(double min, double max)
{
  levelMin = min;
  levelMax = max;
  // Over -300..20 dB, scale is 4095 / 320 ≈ 12.8 codes per dB and step is about 0.078 dB per code.
  // quantise and decode use only these two, so the levels must change through here.
  scale = kMaxCode / (max - min);
  step = (max - min) / kMaxCode;
}

void CSpectrumData::setDefault()
{
  sampleRate = 44100.0;
  fftSize = 2048;
  combineMode = 0;
  tag = 0;
  timeSpan = 0.5;
  name = "Stereo";
  channelName = "L+R";
  setLevels(-300.0, 20.0);
  // 2048 points give 1025 bins, and packedBytes(1025) = 1 + 1537 = 1538, because the odd last code
  // takes two bytes.
  valueCount = int32_t(fftSize / 2 + 1);
  packed.setSize(packedBytes(uint32_t(valueCount)));
  std::memset(packed.data(), 0, packed.size());
}

int32_t CSpectrumData::quantise(double level) const
{
  // Example over -300..20 dB: -20 dB gives 280 · 12.797 ≈ 3583.1, so code 3583. Levels at or below
  // levelMin give 0, and those above levelMax clamp to 4095.
  const double q = roundHalfAway((level - levelMin) * scale);
  if (!(q > 0.0)) // NaN too
    return 0;
  return q > kMaxCode ? kMaxCode : int32_t(q);
}

double CSpectrumData::decode(int32_t q) const
{
  // Code 3583 gives 3583 · 0.0781 - 300 ≈ -20 dB, which decodes to a magnitude of about 0.1.
  return std::exp((q * step + levelMin) * kNeperPerDb);
}

int32_t CSpectrumData::codeAt(int32_t i) const
{
  // The even code is byte 0, with the low nibble of byte 1 as its top bits. The odd code is the
  // high nibble of byte 1, with byte 2 as its top bits. i must be below valueCount.
  const uint8_t* b = packed.data() + (i >> 1) * 3;
  if (i & 1)
    return (b[1] >> 4) | (b[2] << 4);
  return b[0] | ((b[1] & 0x0F) << 8);
}

void CSpectrumData::fromVizData(const CAudioVizDataSpectrum& packet, const CString& spectrumName,
                                const CString& channel, bool isLinear)
{
  sampleRate = packet.scalar1;
  fftSize = packet.scalar2;
  combineMode = packet.scalar3;
  timeSpan = packet.scalar4;
  tag = packet.scalar5;
  name = spectrumName;
  channelName = channel;
  setLevels(-300.0, 20.0);

  valueCount = packet.values.count();
  packed.setSize(packedBytes(uint32_t(valueCount)));
  const double* values = packet.values.data();
  auto codeOf = [&](double x) {
    if (!isLinear)
      return quantise(x);
    // Magnitudes go to dB first; zero, negative and NaN magnitudes have no logarithm here and give
    // code 0.
    return x > 0.0 ? quantise(kDbPerNeper * std::log(x)) : 0;
  };
  uint8_t* out = packed.data();
  int32_t i = 0;
  for (; i + 1 < valueCount; i += 2, out += 3) {
    const int32_t a = codeOf(values[i]);
    const int32_t b = codeOf(values[i + 1]);
    out[0] = uint8_t(a);
    // Example a = 0xABC, b = 0x123: the bytes are 0xBC, 0x3A and 0x12, which codeAt reads back as
    // 0xABC and 0x123.
    out[1] = uint8_t((a >> 8) | ((b & 0x0F) << 4));
    out[2] = uint8_t(b >> 4);
  }
  // An odd count's last code fills two bytes, and the high nibble of the second byte stays 0,
  // matching packedBytes.
  if (i < valueCount) {
    const int32_t a = codeOf(values[i]);
    out[0] = uint8_t(a);
    out[1] = uint8_t(a >> 8);
  }
}

void CSpectrumData::toVizData(CAudioVizDataSpectrum& packet, CString& spectrumName, CString& channel) const
{
  packet.channel = 0;
  packet.group = 0;
  packet.band = 0;
  packet.time = 0.0;
  packet.exportSlot = -1;
  packet.scalar1 = sampleRate;
  packet.scalar2 = fftSize;
  packet.scalar3 = combineMode;
  packet.scalar4 = timeSpan;
  packet.scalar5 = tag;
  spectrumName = name;
  channel = channelName;

  packet.values.clear();
  packet.values.reserve(valueCount);
  const uint8_t* b = packed.data();
  int32_t i = 0;
  for (; i + 1 < valueCount; i += 2, b += 3) {
    packet.values.add(decode(b[0] | ((b[1] & 0x0F) << 8)));
    packet.values.add(decode((b[1] >> 4) | (b[2] << 4)));
  }
  if (i < valueCount)
    packet.values.add(decode(b[0] | ((b[1] & 0x0F) << 8)));
}

void CSpectrumData::takeOver(CSpectrumData& other)
{
  sampleRate = other.sampleRate;
  fftSize = other.fftSize;
  combineMode = other.combineMode;
  tag = other.tag;
  timeSpan = other.timeSpan;
  name = other.name;
  channelName = other.channelName;
  setLevels(other.levelMin, other.levelMax);
  packed.takeFrom(other.packed);
  valueCount = other.valueCount;
}

CError* CSpectrumData::read(CInputStream* stream)
{
  uint32_t version = 0;
  if (CError* e = stream->readValue(version))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // An unknown version becomes the default spectrum and succeeds, reading nothing more from the
  // stream.
  if (version != kVersion) {
    setDefault();
    return nullptr;
  }

  // Read aside and taken over whole: a set that fails part-way changes nothing.
  CSpectrumData next;
  if (CError* e = stream->readValue(next.sampleRate))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->readValue(next.fftSize))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->readValue(next.combineMode))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->readValue(next.timeSpan))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->readString(next.name))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->readString(next.channelName))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // A leading "`", which write always adds, marks the extended form, whose tag and levels follow
  // the codes. It is stripped so the name reads back as it was.
  const bool extended = !next.name.isEmpty() && next.name.unitAt(0) == kGrave;
  if (extended)
    next.name = next.name.substr(1);

  uint32_t count = 0;
  if (CError* e = stream->readValue(count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The count is bounded before packedBytes and setSize, so a damaged count fails without a large
  // allocation.
  if (count > kMaxValues)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CSpectrumData_read_TooManyValues Spectrum of %1 values refused (at most %2).",
                         CString::fromInt64(count), CString::fromInt64(kMaxValues));
  const uint32_t bytes = packedBytes(count);
  if (CError* e = stream->checkCountLeft(bytes, 1))
    return ZAN_ERROR_PASS(e, gEmptyString);
  next.valueCount = int32_t(count);
  next.packed.setSize(bytes);
  if (CError* e = stream->read(next.packed.data(), int32_t(bytes)))
    return ZAN_ERROR_PASS(e, gEmptyString);

  // Sets without the mark are read over -180..20 dB, with the tag left at 0.
  double min = -180.0;
  double max = 20.0;
  if (extended) {
    if (CError* e = stream->readValue(next.tag))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = stream->readValue(min))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = stream->readValue(max))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  next.setLevels(min, max);
  takeOver(next);
  return nullptr;
}

CError* CSpectrumData::write(COutputStream* stream)
{
  CString marked;
  marked.appendUnit(kGrave);
  marked.append(name);
  // The order here must match read field for field.
  if (CError* e = stream->writeValue(kVersion))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->writeValue(sampleRate))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->writeValue(fftSize))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->writeValue(combineMode))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->writeValue(timeSpan))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->writeString(marked))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->writeString(channelName))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->writeValue(uint32_t(valueCount)))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->write(packed.data(), int32_t(packed.size())))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->writeValue(tag))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->writeValue(levelMin))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = stream->writeValue(levelMax))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
