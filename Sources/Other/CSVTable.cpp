/*
 * Parses CSV text into rows of trimmed cells and writes them back. readFromFile passes each line
 * to addLineToRow, which walks it one unit at a time. The quote state lives in a CRowState, so a
 * quoted cell can run over several lines. endCell and endRow flush the current cell and row, and a
 * row is created only when its first cell ends. sortByColumn reorders row pointers by a numeric
 * key, and write emits each row with ";" separators, quoting cells where needed.
 */
#include "Sources/Other/CSVTable.h"

#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Core/Streams/TextReaderLine.h"

#include <algorithm>

namespace zan {

CError* CCSVTable::readFromFile(const CString& path)
{
  CTextReaderLine reader;
  if (CError* e = reader.open(path, CTextReaderLine::kBytes8, kReadBufferBytes))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CRowState state;
  CString line;
  for (;;) {
    uint32_t terminator = 0;
    if (CError* e = reader.readLine(line, terminator))
      return ZAN_ERROR_PASS(e, gEmptyString);
    // A quoted cell open at the end of the last line holds its line feed.
    const bool continuing = state.inQuotes;
    if (continuing) {
      // The +1 counts the line feed about to be appended, so a cell spread over lines is held to
      // the same cap as a single line.
      if (int64_t(state.cell.length()) + 1 + line.length() > CTextReaderLine::kMaxLineUnits)
        return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CCSVTable_readFromFile_CellTooLong Cell longer than %1 characters.",
                             CString::fromInt(CTextReaderLine::kMaxLineUnits));
      state.cell.appendChar('\n');
    }
    // A hand-edited last line without a line feed is a row as well.
    if (continuing || terminator == '\n' || !line.isEmpty()) {
      addLineToRow(line, state);
      // An unclosed quote at the end of the data ends with the data.
      if (!state.inQuotes || terminator == 0)
        endRow(state);
    }
    if (terminator == 0)
      return nullptr;
  }
}

void CCSVTable::addLineToRow(const CString& line, CRowState& state)
{
  const int32_t n = line.length();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = line.unitAt(i);
    // Trace of "a""b" in quotes: the open quote sets inQuotes, the second quote closes and sets
    // justClosed, the third appends one quote and reopens, and the last closes, giving the cell
    // a"b.
    if (c == '"') {
      if (state.inQuotes) {
        state.inQuotes = false;
        state.justClosed = true;
      } else {
        // "" inside quotes: the closing quote reopens and leaves one quote.
        if (state.justClosed)
          state.cell.appendChar('"');
        state.inQuotes = true;
        state.justClosed = false;
      }
      continue;
    }
    state.justClosed = false;
    if (state.inQuotes) {
      state.cell.appendUnit(c);
    } else if (c == '#') {
      return;
    } else if (c == ',' || c == ';') {
      endCell(state);
    } else {
      state.cell.appendUnit(c);
    }
  }
}

void CCSVTable::endCell(CRowState& state)
{
  // The row is made lazily, so a CRowState that never ends a cell adds nothing to the table.
  if (!state.row)
    state.row = addNew();
  state.row->add(state.cell.trim());
  state.cell = gEmptyString;
}

void CCSVTable::endRow(CRowState& state)
{
  endCell(state);
  // Resetting the state clears the row pointer, so the next row gets a fresh block from addNew.
  state = CRowState();
}

void CCSVTable::sortByColumn(int32_t column, bool ascending)
{
  const int32_t rows = count();
  if (rows == 0)
    return;
  struct CKey
  {
    uint32_t row;
    double key;
  };
  // The 4-byte row index is padded to 8 bytes ahead of the double.
  static_assert(sizeof(CKey) == 16, "sort entries are 16 bytes");
  CArray<CKey> keys;
  for (int32_t r = 0; r < rows; ++r) {
    const CStringArray& cells = (*this)[r];
    double key = 0;
    if (column >= 0 && column < cells.count()) {
      const CString& cell = cells[column];
      bool ok = false;
      // With cells "3", "x" and "1" ascending, the keys are 3, 0 and 1, so the rows end up in the
      // order x, 1, 3.
      const double value = parseDouble(cell, &ok);
      if (ok)
        key = value;
    }
    keys.add(CKey{uint32_t(r), key});
  }
  std::stable_sort(keys.begin(), keys.end(), [ascending](const CKey& a, const CKey& b) {
    return ascending ? a.key < b.key : b.key < a.key;
  });
  // The rows are pool blocks: reordering their pointers moves no cell.
  CArray<CStringArray*> order;
  for (const CKey& k : keys)
    order.add(data()[k.row]);
  for (int32_t r = 0; r < rows; ++r)
    data()[r] = order[r];
}

void CCSVTable::write(COutputStream& stream) const
{
  const int32_t rows = count();
  for (int32_t r = 0; r < rows; ++r) {
    const CStringArray& cells = (*this)[r];
    CString line;
    for (int32_t i = 0; i < cells.count(); ++i) {
      const CString& cell = cells[i];
      if (i > 0)
        line.appendChar(';');
      bool quote = false;
      // A cell holding a"b is written as "a""b", which addLineToRow reads back to the same text.
      for (int32_t k = 0; k < cell.length() && !quote; ++k) {
        const int32_t u = cell.unitAt(k);
        quote = u == '"' || u == ',' || u == ';' || u == '#' || u == '\n' || u == '\r';
      }
      if (quote) {
        line.appendChar('"');
        line.append(cell.replaceAll("\"", "\"\""));
        line.appendChar('"');
      } else {
        line.append(cell);
      }
    }
    line.appendBytes("\r\n", 2);
    // A failed write is printed and destroyed, and the loop goes on with the next row.
    CError* e = stream.writePlainText(line);
    CError::print(e);
    CError::destroy(e);
  }
}

} // namespace zan
