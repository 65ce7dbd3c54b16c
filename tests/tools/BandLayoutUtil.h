#pragma once
// The diffusor's band layout as the host's state carries it: its four keys
// (relative to the master registry's "plugin.modMain."), their defaults and
// a layout away from them, the layout of an instance read and set through
// its parameters, and a state as a version that did not keep the layout
// saved it.

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioPreset.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/core/ObjectTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace zantest {

const char* const kBandLayoutKeys[] = {"modBrindlehall.param-group-mb.band-count",
                                       "modBrindlehall.param-group-mb.min-freq",
                                       "modBrindlehall.param-group-mb.max-freq",
                                       "modBrindlehall.param-group-mb.bandwidth"};
// Count, lowest and highest band (Hz), bandwidth type.
const std::vector<double> kDefaultBandLayout = {16, 40, 18000, 0};
// 8 bands from 100 Hz to 12 kHz, "Narrow".
const std::vector<double> kNarrowBandLayout = {8, 100, 12000, 2};

inline zan::CAudioParam* bandLayoutParam(zan::CAudioParamCollector* collector, const char* key)
{
  return collector->findParam(zan::CString(("plugin.modMain." + std::string(key)).c_str()));
}

inline std::vector<double> bandLayoutOf(zan::CAudioParamCollector* collector)
{
  std::vector<double> values;
  for (const char* key : kBandLayoutKeys) {
    zan::CAudioParam* p = bandLayoutParam(collector, key);
    zan::CAudioParamLock lock(p, nullptr);
    values.push_back(zan::CAudioParam::readValue(p->getValues(), 0, 0));
  }
  return values;
}

inline void setBandLayout(zan::CAudioParamCollector* collector, const std::vector<double>& values)
{
  for (size_t k = 0; k < std::size(kBandLayoutKeys); ++k)
    bandLayoutParam(collector, kBandLayoutKeys[k])->setValue(0, nullptr, nullptr, values[k]);
}

// A preset record without the layout's entries; all four must be in it.
inline zan::CByteBuffer recordWithoutBandLayout(const zan::CByteBuffer& record)
{
  zan::CAudioPreset preset;
  zan::CMemoryReader in(record.data(), int32_t(record.size()));
  EXPECT_EQ(firstLine(preset.load(in)), "");
  zan::CAudioPreset old;
  old.setName(preset.getName());
  for (const auto& node : preset.getStates())
    if (std::none_of(std::begin(kBandLayoutKeys), std::end(kBandLayoutKeys),
                     [&](const char* key) { return node.key == zan::CString(key); }))
      old.findOrAddEntry(node.key)->value = node.value;
  EXPECT_EQ(old.getEntryCount() + std::size(kBandLayoutKeys), preset.getEntryCount()) << "the layout is not in it";
  zan::CWriteSeqBuffer out;
  EXPECT_EQ(firstLine(old.save(out)), "");
  zan::CByteBuffer bytes;
  out.getData(bytes);
  return bytes;
}

// The same for a host state, one "aprs" block around a preset record.
inline std::vector<uint8_t> stateWithoutBandLayout(const std::vector<uint8_t>& state)
{
  const uint32_t id = zan::makeBlockId("aprs");
  zan::CByteBuffer record;
  zan::CMemoryReader in(state.data(), int32_t(state.size()));
  EXPECT_EQ(firstLine(in.readCompressedData(record, id)), "");
  zan::CWriteSeqBuffer out;
  EXPECT_EQ(firstLine(out.writeCompressedData(recordWithoutBandLayout(record), id)), "");
  zan::CByteBuffer bytes;
  out.getData(bytes);
  return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
}

} // namespace zantest
