// Outside bytes as a CSV file, and through the line readers of all four
// encodings: reading must end cleanly, cells come trimmed, and a table of
// ASCII cells reads back from what it writes.

#include "Sources/Core/Streams/TextReaderLine.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/CSVTable.h"
#include "tests/fuzz/FuzzTempFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
  if (!condition)
    std::abort();
}

bool isBlank(int32_t u)
{
  return u == ' ' || u == '\t' || u == '\r' || u == '\n';
}

bool sameRows(const zan::CCSVTable& a, const zan::CCSVTable& b)
{
  if (a.count() != b.count())
    return false;
  for (int32_t r = 0; r < a.count(); ++r) {
    if (a[r].count() != b[r].count())
      return false;
    for (int32_t i = 0; i < a[r].count(); ++i)
      if (a[r][i] != b[r][i])
        return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1 << 16))
    return 0;
  const zan::CString path(zanfuzz::writeTempFile(data, size).c_str());

  size_t lineFeeds = 0;
  for (size_t i = 0; i < size; ++i)
    lineFeeds += data[i] == '\n';

  zan::CCSVTable table;
  check(table.readFromFile(path) == nullptr);
  check(size_t(table.count()) <= lineFeeds + 1);
  bool ascii = true;
  for (int32_t r = 0; r < table.count(); ++r) {
    check(table[r].count() >= 1);
    for (int32_t i = 0; i < table[r].count(); ++i) {
      const zan::CString& cell = table[r][i];
      check(cell.isEmpty() || (!isBlank(cell.unitAt(0)) && !isBlank(cell.unitAt(cell.length() - 1))));
      for (int32_t k = 0; k < cell.length(); ++k)
        ascii = ascii && cell.unitAt(k) < 0x80;
    }
  }

  table.sortByColumn(size > 0 ? data[0] % 4 : 0, size > 0 && (data[0] & 4) != 0);
  zan::CWriteSeqBuffer written;
  table.write(written);
  if (ascii) {
    std::vector<uint8_t> bytes(written.getSize());
    written.copyTo(bytes.data());
    zan::CCSVTable back;
    check(back.readFromFile(zan::CString(zanfuzz::writeTempFile(bytes.data(), bytes.size()).c_str())) == nullptr);
    check(sameRows(table, back));
    zanfuzz::writeTempFile(data, size);
  }

  const uint32_t bufferSize = 4 + (size > 1 ? data[1] % 29 : 0);
  for (int32_t encoding = 0; encoding < 4; ++encoding) {
    zan::CTextReaderLine reader;
    check(reader.open(path, encoding, bufferSize) == nullptr);
    size_t lines = 0;
    for (;;) {
      zan::CString line;
      uint32_t terminator = 1;
      check(reader.readLine(line, terminator) == nullptr);
      check(terminator == 0 || terminator == '\n');
      for (int32_t k = 0; k < line.length(); ++k)
        check(line.unitAt(k) != '\r' && line.unitAt(k) != '\n');
      check(++lines <= size + 1);
      if (terminator == 0)
        break;
    }
  }
  return 0;
}
