// The controller table's "ccmap" record: absent, damaged and with numbers
// outside the 128 slots. A damaged record never stops the instance.

#include "Sources/Audio/Params/AudioCCTable.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "tests/audio/ConverterTestUtil.h"
#include "tests/audio/ParamInfoTestUtil.h"
#include "tests/core/AppDataTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using zantest::Bytes;
using zantest::firstLine;

class CCTableTest : public zantest::ConverterWorld
{
protected:
  void store(const Bytes& record)
  {
    zan::CByteBuffer data;
    data.setSize(uint32_t(record.size()));
    if (!record.empty())
      std::memcpy(data.data(), record.data(), record.size());
    zan::gAppDataLocal->writeData("ccmap", data, nullptr, zan::kAppDataRawId);
  }

  // A table built as the instance's tree builds it; the report of initChilds.
  std::string build(zan::CAudioCCTable** out)
  {
    zan::CObject* table = nullptr;
    EXPECT_EQ(firstLine(root->addChild(table, "audio:cctable", "cctable", false)), "");
    EXPECT_EQ(firstLine(table->init()), "");
    *out = dynamic_cast<zan::CAudioCCTable*>(table);
    return firstLine(table->initChilds());
  }

  static void entry(Bytes& b, uint32_t controller, const char* name)
  {
    zantest::putU32(b, controller);
    zantest::putString(b, name);
  }

  static bool empty(zan::CAudioCCTable* table)
  {
    for (int32_t c = -1; c <= zan::CAudioCCTable::kSlotCount; ++c)
      if (table->getSlot(c))
        return false;
    return true;
  }

  zantest::AppDataWorld stores;
};

TEST_F(CCTableTest, NoRecordIsAnEmptyTableWithoutMessage)
{
  zan::CAudioCCTable* table = nullptr;
  EXPECT_EQ(build(&table), "");
  EXPECT_TRUE(empty(table));
  EXPECT_TRUE(console.lines.empty());
  EXPECT_EQ(firstLine(table->loadMap()), "");
}

TEST_F(CCTableTest, DamagedRecordIsPrintedAndTheInstanceStarts)
{
  Bytes record;
  zantest::putU32(record, 3);
  entry(record, 7, "plugin.gain");
  entry(record, 9, "plugin.width");
  record.resize(record.size() - 3); // cut inside the second name
  store(record);
  zan::CAudioCCTable* table = nullptr;
  EXPECT_EQ(build(&table), "");
  EXPECT_FALSE(console.lines.empty());
  EXPECT_TRUE(empty(table));
  EXPECT_NE(firstLine(table->loadMap()), "");

  store(Bytes{1, 0}); // not even a count
  EXPECT_NE(firstLine(table->loadMap()), "");
}

TEST_F(CCTableTest, ControllersOutsideTheSlotsAreSkipped)
{
  Bytes record;
  zantest::putU32(record, 4);
  entry(record, 200, "cctable");
  entry(record, 128, "cctable");
  entry(record, 0xFFFFFFFF, "cctable");
  entry(record, 127, "cctable"); // an object, but not a parameter
  store(record);
  zan::CAudioCCTable* table = nullptr;
  EXPECT_EQ(build(&table), "");
  EXPECT_TRUE(console.lines.empty());
  EXPECT_TRUE(empty(table));
}

} // namespace
