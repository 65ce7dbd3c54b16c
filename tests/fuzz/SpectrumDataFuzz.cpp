// Spectrum data sets from damaged bytes, bare (as UI parameter texts carry
// them) or as spectrum files (one "aspc" compressed block). The first byte
// chooses: bit 0 the file form; bit 1 with it, the rest is the data set and
// is wrapped here in a valid block (so the fuzzer works on the set, not on
// the compression), else the rest is the file itself. A failed read leaves
// the object as it was; an accepted set writes back a form that reads and
// writes again the same, and decodes into a packet.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/SpectrumData.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using zanfuzz::check;
using zanfuzz::ok;

std::vector<uint8_t> saved(zan::CSpectrumData& data)
{
  zan::CByteBuffer buffer;
  check(ok(data.saveToBuffer(buffer)));
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

zan::CByteBuffer bufferOf(const uint8_t* bytes, size_t size)
{
  zan::CByteBuffer buffer;
  buffer.setSize(uint32_t(size));
  if (size)
    std::memcpy(buffer.data(), bytes, size);
  return buffer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > (1u << 20))
    return 0;
  const uint8_t mode = data[0];
  zan::CByteBuffer body;
  if (mode & 1) {
    std::vector<uint8_t> file;
    if (mode & 2) {
      zan::CWriteSeqBuffer out;
      check(ok(out.writeCompressedData(bufferOf(data + 1, size - 1), zan::CSpectrumData::kTypeTag)));
      file.resize(out.getSize());
      out.copyTo(file.data());
    } else {
      file.assign(data + 1, data + size);
    }
    zan::CMemoryReader reader(file.data(), int32_t(file.size()));
    if (!ok(reader.readCompressedData(body, zan::CSpectrumData::kTypeTag)))
      return 0;
  } else {
    body = bufferOf(data + 1, size - 1);
  }

  zan::CSpectrumData data1;
  data1.setDefault();
  data1.name = "before";
  const std::vector<uint8_t> before = saved(data1);
  if (!ok(data1.loadFromMemory(body))) {
    check(saved(data1) == before);
    return 0;
  }
  check(data1.packed.size() == zan::CSpectrumData::packedBytes(uint32_t(data1.valueCount)));
  const std::vector<uint8_t> first = saved(data1);
  zan::CSpectrumData again;
  check(ok(again.loadFromMemory(bufferOf(first.data(), first.size()))));
  check(saved(again) == first);

  zan::CAudioVizDataSpectrum packet;
  zan::CString name;
  zan::CString channel;
  again.toVizData(packet, name, channel);
  check(packet.values.count() == again.valueCount);
  return 0;
}
