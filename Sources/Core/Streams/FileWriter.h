#pragma once
// A file opened for writing ("*" is the standard output, "*e" the standard
// error). Heap objects come from the memory pool.

#include "Sources/Core/Streams/FileBase.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/PosStream.h"

namespace zan {

class CFileWriter : public CZanMemAllocator, public CPosOutputStream, public CFileBase
{
public:
  CFileWriter() = default;
  ~CFileWriter() override = default;

  // append keeps the content and writes after it; otherwise the file is
  // rewritten from empty.
  [[nodiscard]] CError* open(const CString& path, bool append);
  // Writes through descriptor, open for writing, from where it stands;
  // the writer owns it from now on, also when this fails. path names the
  // file in reports.
  [[nodiscard]] CError* openDescriptor(int32_t descriptor, const CString& path);
  // A count below 1 writes nothing; a short write fails. A failure of the
  // system's call carries its error number (CError::systemError), as do
  // open's, flush's and the file's other calls.
  [[nodiscard]] CError* write(const void* buffer, int32_t count) override;
  // Waits until the data is on the storage device.
  [[nodiscard]] CError* flush();
};

} // namespace zan
