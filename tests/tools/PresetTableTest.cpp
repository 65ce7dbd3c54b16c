// The build's preset tables are UTF-8 text: names and quoted values that
// are not ASCII reach the bank as the characters written.

#include "tools/presets/PresetTable.h"

#include "tests/core/TempFolder.h"
#include "tools/common/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PresetTable, NamesAreReadAsUtf8)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  struct Case
  {
    const char* table;
    const char* bank;
    const char* preset;
  };
  const Case cases[] = {
      {"bank B\xC3\xA4nk\npreset Gro\xC3\x9F" "er Saal\nbypass-enable 0\n", "B\xC3\xA4nk", "Gro\xC3\x9F" "er Saal"},
      {"registry tbqz\nbank \xE6\xB7\xB7\xE9\x9F\xBF\npreset Kammer \xF0\x9F\x8E\xB9\n", "\xE6\xB7\xB7\xE9\x9F\xBF",
       "tbqz:Kammer \xF0\x9F\x8E\xB9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string path = folder.writeFile("table.txt", c.table);
    zanpresets::PresetTable table;
    ASSERT_TRUE(zanpresets::readPresetTable(path, table));
    EXPECT_EQ(zan::utf8Text(table.bank.getName()), c.bank);
    ASSERT_EQ(table.bank.getPresetCount(), 1);
    EXPECT_EQ(zan::utf8Text(table.bank.getPreset(0).getName()), c.preset);
  }
}

} // namespace
