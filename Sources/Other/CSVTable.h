#pragma once
// A table of text cells read from and written as CSV: cells separated by ";"
// or ",", "#" starting a comment, double quotes around cells that hold
// either, a quote or a line break (a quoted cell may span lines). The table
// owns its rows (each a pool block) and they own their cells. One thread at
// a time.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>

namespace zan {

class COutputStream;

class CCSVTable : public COwnedArray<CStringArray>
{
public:
  static constexpr uint32_t kReadBufferBytes = 16384;

  CCSVTable() noexcept = default;

  // Appends the rows of the file, read as 8-bit text (UTF-8 bytes stay as
  // they are, a zero byte ends the data, carriage returns are dropped).
  // Every line gives a row, the text of a last line without a line feed
  // too; the empty end after the last line feed gives none. A quote left
  // open at a line's end goes on over the next line, with a line feed in
  // the cell; open at the end of the data, it ends there. Cells are trimmed
  // at both ends, inside quotes too. Rows read before a failure stay. A
  // FIFO, socket, device or folder is refused before anything is read.
  [[nodiscard]] CError* readFromFile(const CString& path);
  // Orders the rows by the number in column (0 where a row has no such cell
  // or it is not wholly a number); rows with equal keys keep their order.
  void sortByColumn(int32_t column, bool ascending);
  // Every row as one line ending in CR LF, so a table reads back equal
  // (cells read are trimmed and carry no carriage return, so those that
  // have them come back without); a stream failure is printed to the
  // console and the remaining rows are still written.
  void write(COutputStream& stream) const;

private:
  // The row being read; a quoted cell may carry it over several lines.
  struct CRowState
  {
    CStringArray* row = nullptr; // made at its first cell
    CString cell;
    bool inQuotes = false;
    bool justClosed = false;
  };

  void addLineToRow(const CString& line, CRowState& state);
  void endCell(CRowState& state);
  void endRow(CRowState& state);
};

} // namespace zan
