#pragma once
// Numeric ids for profiler names, kept in one text file ("id;name" lines)
// that several processes share under the file's lock: open (lock and read),
// getId for every name needed, save (write and unlock). One thread at a time.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CFileReader;

class CProfilerList : public CCheckedObject
{
public:
  // The list file of the build tree.
  CProfilerList();
  explicit CProfilerList(const CString& path);
  CProfilerList(const CProfilerList&) = delete;
  CProfilerList& operator=(const CProfilerList&) = delete;
  ~CProfilerList();

  // The list file of the build tree (set when the build is configured).
  static CString defaultPath();

  // Reads the list (a missing file is created empty) under the file's lock.
  // timeout in milliseconds: 0 tries once and fails with "File was not
  // locked." when another process holds it; 0 or more keeps the file open
  // and locked for save; below 0 waits as long as needed, reads and closes.
  [[nodiscard]] CError* open(int32_t timeout);
  // The name's id; a new name gets the largest id + 1 (nothing is written).
  int32_t getId(const CString& name);
  // Writes the list in ascending id order and releases the lock; the
  // descriptor goes to the writer, so the next save needs an open first.
  // After an open with a negative timeout it rewrites the file unlocked.
  [[nodiscard]] CError* save();

  int32_t maxId() const { return mMaxId; }
  uint32_t count() const { return mById.count(); }
  const CString& path() const { return mPath; }

private:
  void store(int32_t id, const CString& name);
  void dropFile();

  int32_t mMaxId;
  CFileReader* mFile;
  CMap<int32_t, const CString*> mById;
  CMap<CString, int32_t> mByName;
  CString mPath;
};

} // namespace zan
