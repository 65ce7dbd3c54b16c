#pragma once
// The string table of one definition-data load, shared by the loading call
// and by every template body that refers to its indices. Embedded data is
// read in place (the block is borrowed); a file's block is owned.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <atomic>
#include <cstdint>

namespace zan {

class CPosInputStream;

class CXMLStringTable
{
public:
  // A pool record with one reference; null only when memory runs out.
  static CXMLStringTable* create(const CString& resourceName);

  void addReference() { mReferences.fetch_add(1, std::memory_order_relaxed); }
  // The last reference frees an owned block, the strings and the table.
  void release();

  // The count, block size and block from a stream; the block may not claim
  // more than the stream has left.
  [[nodiscard]] CError* read(CPosInputStream& stream);
  // The same from bytes that stay where they are; used is the header and
  // block size, where the node records start.
  [[nodiscard]] CError* readInPlace(const uint8_t* data, uint32_t size, uint32_t& used);

  uint32_t count() const { return mCount; }
  // Null for an index beyond the table.
  const CString* find(uint32_t index) const { return index < mCount ? &mStrings[int32_t(index)] : nullptr; }
  // For reports: which data is damaged.
  const CString& resourceName() const { return mResourceName; }

private:
  explicit CXMLStringTable(const CString& resourceName);
  ~CXMLStringTable();

  // Checks the header against the bytes that follow it.
  [[nodiscard]] CError* checkHeader(uint32_t count, uint32_t blockSize, uint64_t available);
  // Every offset inside the block and every string ended by its NUL there.
  [[nodiscard]] CError* decode();
  void freeBlock();

  // Templates of the shared data are instantiated by several instances'
  // threads, so the count changes concurrently.
  std::atomic<uint32_t> mReferences;
  uint32_t mCount;
  const uint8_t* mBlock;
  uint32_t mBlockSize;
  uint8_t mBorrowed;
  CStringArray mStrings;
  CString mResourceName;
};

} // namespace zan
