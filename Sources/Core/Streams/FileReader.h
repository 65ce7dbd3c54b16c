#pragma once
// A file opened for reading ("*" is the standard input). Heap objects come
// from the memory pool.

#include "Sources/Core/Streams/FileBase.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/PosStream.h"

namespace zan {

class CFileReader : public CZanMemAllocator, public CPosInputStream, public CFileBase
{
public:
  CFileReader() = default;
  ~CFileReader() override = default;

  // Relative paths are relative to the current directory; writable opens
  // read-write and creates a missing file.
  [[nodiscard]] CError* open(const CString& path, bool writable);

  // Seeks by count; the end is not tested, the next read fails there.
  [[nodiscard]] CError* skip(int32_t count) override;
  // A count below 1 reads nothing; a short read fails.
  [[nodiscard]] CError* read(void* buffer, int32_t count) override;
  // Fewer bytes at the end, 0 at the very end.
  [[nodiscard]] CError* readAvailable(void* buffer, int32_t& count) override;

private:
  // One read call; got is written only on success.
  [[nodiscard]] CError* readOnce(void* buffer, int32_t count, int32_t& got);
};

} // namespace zan
