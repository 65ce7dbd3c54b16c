// Outside bytes as a CSV spectrum file: the import either fails and leaves
// its output as it was, or gives a data set that reads back with at least
// the minimum of values, no more than one per data row, a rate and an FFT
// size.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumData.h"
#include "Sources/UI/Analysis/SpectrumFiles.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzTempFile.h"

#include <cstdint>

using zanfuzz::check;
using zanfuzz::ok;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1 << 16))
    return 0;
  const zan::CString path(zanfuzz::writeTempFile(data, size).c_str());
  size_t lineFeeds = 0;
  for (size_t i = 0; i < size; ++i)
    lineFeeds += data[i] == '\n';

  zan::CByteBuffer out;
  out.setSize(1);
  out.data()[0] = 0x5A;
  if (!ok(zan::CSpectrumFiles::readCSV(path, out))) {
    check(out.size() == 1 && out.data()[0] == 0x5A);
    return 0;
  }
  zan::CSpectrumData spectrum;
  check(ok(spectrum.loadFromMemory(out)));
  check(spectrum.valueCount >= zan::CSpectrumFiles::kMinCSVValues);
  check(size_t(spectrum.valueCount) <= lineFeeds + 1);
  check(spectrum.sampleRate != 0.0);
  check(spectrum.fftSize != 0);
  zan::CAudioVizDataSpectrum packet;
  zan::CString name, channel;
  spectrum.toVizData(packet, name, channel);
  check(packet.values.count() == spectrum.valueCount);
  return 0;
}
