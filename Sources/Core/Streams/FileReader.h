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
  // read-write and creates a missing file. The open waits as the system
  // does (a FIFO for its writer), so a name the user gives a tool may be a
  // pipe or a device.
  [[nodiscard]] CError* open(const CString& path, bool writable);
  // For files the process did not make itself (settings, files chosen in a
  // dialog): opens path for reading only where it is a regular file. What
  // is there is opened without waiting and anything else (a FIFO, socket,
  // device or folder) refused before a byte is read, so no node put at the
  // name can hold the caller. There, *refusedKind (when given) names it
  // ("a FIFO", "a socket", "a device", "a folder"); it is left alone for a
  // name that cannot be opened. A file whose lease is being broken is
  // waited for, up to the system's lease-break time and 2 s. "*" is a file
  // of that name.
  [[nodiscard]] CError* openRegular(const CString& path, const char** refusedKind = nullptr);

  // Seeks by count; the end is not tested, the next read fails there.
  [[nodiscard]] CError* skip(int32_t count) override;
  // A count below 1 reads nothing; a short read fails.
  [[nodiscard]] CError* read(void* buffer, int32_t count) override;
  // Fewer bytes at the end, 0 at the very end.
  [[nodiscard]] CError* readAvailable(void* buffer, int32_t& count) override;

private:
  // Closes what is open and takes the new path.
  [[nodiscard]] CError* restart(const CString& path, bool writable);
  [[nodiscard]] CError* openFailure(int error) const;
  // One read call; got is written only on success.
  [[nodiscard]] CError* readOnce(void* buffer, int32_t count, int32_t& got);
};

} // namespace zan
