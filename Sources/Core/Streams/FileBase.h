#pragma once
// A file over a POSIX descriptor: position, size, whole-file locking shared
// with other processes, truncation, hand-over and closing. The reader and
// the writer add opening and the stream operations.

#include "Sources/Core/Streams/PosStream.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CFileBase : public virtual CPosStream
{
public:
  CFileBase() : mDescriptor(-1), mWritable(0), mLocked(0) {}
  CFileBase(const CFileBase&) = delete;
  CFileBase& operator=(const CFileBase&) = delete;
  // Closes; a failure is printed to the console.
  ~CFileBase() override;

  [[nodiscard]] CError* getPosition(uint64_t& position) override;
  // Positions past the end are the system's business.
  [[nodiscard]] CError* setPosition(uint64_t position) override;
  [[nodiscard]] CError* getSize(uint64_t& size) override;

  // Takes the process's advisory lock on the whole file. timeout 0 tries
  // once; below 0 waits for ever; above 0 fails after that many
  // milliseconds. Between attempts it sleeps poll milliseconds, or yields
  // when poll is 0.
  [[nodiscard]] CError* lock(bool& acquired, int32_t timeout, uint32_t poll);
  // One attempt; a file locked elsewhere is no error. The position is kept.
  [[nodiscard]] CError* tryLock(bool& acquired);
  // Cuts the file at the current position.
  [[nodiscard]] CError* truncate();
  // Takes over other's open, writable descriptor; this object must be closed.
  [[nodiscard]] CError* inherit(CFileBase& other);
  // Unlocks first; closing a closed file only empties the path.
  [[nodiscard]] CError* close();

  int32_t descriptor() const { return mDescriptor; }
  const CString& path() const { return mPath; }
  bool isWritable() const { return mWritable != 0; }
  bool isLocked() const { return mLocked != 0; }

protected:
  // Stores the path with backslashes turned into slashes.
  void setPath(const CString& path);

  int32_t mDescriptor;
  CString mPath;
  uint8_t mWritable;
  uint8_t mLocked;
};

} // namespace zan
