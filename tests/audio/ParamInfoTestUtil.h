#pragma once
// Parameter descriptions for storage, description and record tests: the
// converter world with converters published below the shared object, where
// descriptions resolve their converter paths, and records read back through
// memory.

#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/audio/ConverterTestUtil.h"
#include "tests/core/LargestAllocation.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zantest {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(zan::CWriteSeqBuffer& out)
{
  Bytes b(out.getSize());
  out.copyTo(b.data());
  return b;
}

// Little-endian fields for hand-built records.
inline void putU32(Bytes& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(uint8_t(v >> (8 * i)));
}
inline void putF64(Bytes& b, double v)
{
  uint8_t raw[8];
  std::memcpy(raw, &v, 8);
  b.insert(b.end(), raw, raw + 8);
}
inline void putString(Bytes& b, const char* s)
{
  putU32(b, uint32_t(std::strlen(s)));
  b.insert(b.end(), s, s + std::strlen(s));
}
inline uint32_t u32At(const Bytes& b, size_t at)
{
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

class ParamWorld : public ConverterWorld
{
protected:
  void SetUp() override
  {
    ConverterWorld::SetUp();
    addShared("audio:cvt-real", "real", {{"decimals", "2"}});
    addShared("audio:cvt-gain", "gain", {{"decimals", "1"}});
    addShared("audio:cvt-text", "text", {});
  }

  // A converter below the shared object, initialised as the loader does.
  void addShared(const char* type, const char* name, Attributes attributes)
  {
    zan::CObject* child = nullptr;
    ASSERT_EQ(firstLine(shared->addChild(child, type, name, false)), "");
    for (const auto& a : attributes)
      ASSERT_EQ(firstLine(child->setAttribute(a.first, a.second, false)), "");
    ASSERT_EQ(firstLine(child->init()), "");
    ASSERT_EQ(firstLine(child->initAttrs()), "");
    ASSERT_EQ(firstLine(child->initChilds()), "");
  }

  // A float description of element size n, every element through "real"
  // over -1000 .. 1000, defaults from defText when given.
  void describe(zan::CAudioParamInfo& info, int32_t n, const char* defText = nullptr,
                uint32_t dataType = zan::kParamFloat, const char* converter = "shared::real")
  {
    zan::CAudioParamLayout layout;
    layout.elementSize = n;
    layout.dataType = dataType;
    info.setLayout(layout);
    std::string lo, hi;
    for (int32_t i = 0; i < n; ++i) {
      info.addConverterName(converter);
      lo += "-1000 ";
      hi += "1000 ";
    }
    ASSERT_EQ(firstLine(info.parseConverterNames()), "");
    ASSERT_EQ(firstLine(info.parseMinMaxValues(lo.c_str(), hi.c_str())), "");
    if (defText) {
      ASSERT_EQ(firstLine(info.defaults().parseDefValues(defText, info)), "");
    }
  }
};

} // namespace zantest
