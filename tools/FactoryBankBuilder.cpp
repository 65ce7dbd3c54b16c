// Writes a preset table of resources/ (tools/presets/PresetTable.h describes
// the form) through the same writers the registry's banks and the parameters'
// state blobs use: the factory bank as one "abnk" zlib block holding the bank
// record, or, for a table naming its registry, the preset list item as the
// application-data store reads it (one "alst" block: bank count 1, then the
// bank record).
//
//   zan_bankgen <table.txt> <output>

#include "tools/common/FileNameBytes.h"
#include "tools/common/SameFile.h"
#include "tools/presets/PresetTable.h"

#include <cstdio>

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: zan_bankgen TABLE OUTPUT\n");
    return 2;
  }
  if (zan::refusesNonUtf8Name("zan_bankgen", "TABLE", argv[1]) ||
      zan::refusesNonUtf8Name("zan_bankgen", "OUTPUT", argv[2]) ||
      zan::refusesToReplace("zan_bankgen", argv[1], argv[2]))
    return 2;
  zanpresets::PresetTable table;
  if (!zanpresets::readPresetTable(argv[1], table))
    return 1;
  const bool written = table.registryId.empty() ? zanpresets::writeBankFile(table.bank, argv[2])
                                                : zanpresets::writeListItem(table.bank, argv[2]);
  return written ? 0 : 1;
}
