#pragma once
// The payload of "export-slot-names" read back as (index, name) pairs.

#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/core/ObjectTestUtil.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zantest {

inline std::vector<std::pair<uint32_t, std::string>> readSlotNames(zan::CWriteSeqBuffer& written)
{
  std::vector<uint8_t> bytes(written.getSize());
  written.copyTo(bytes.data());
  zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  uint32_t count = 0;
  EXPECT_EQ(firstLine(reader.readValue(count)), "");
  std::vector<std::pair<uint32_t, std::string>> out;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = 0;
    zan::CString name;
    EXPECT_EQ(firstLine(reader.readValue(index)), "");
    EXPECT_EQ(firstLine(reader.readString(name)), "");
    out.emplace_back(index, text(name));
  }
  return out;
}

} // namespace zantest
