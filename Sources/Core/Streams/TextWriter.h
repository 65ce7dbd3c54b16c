#pragma once
// A text file written as UTF-8 through a 32768-byte buffer, each line
// optionally followed by a line end ("\n"). One thread at a time.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/FileWriter.h"
#include "Sources/Core/Streams/OutputBufStream.h"

namespace zan {

class CFileBase;

class CTextWriter : public CCheckedObject
{
public:
  CTextWriter();
  CTextWriter(const CTextWriter&) = delete;
  CTextWriter& operator=(const CTextWriter&) = delete;
  // Flushes (a failure is printed to the console) and closes the file.
  ~CTextWriter();

  // Rewrites the file at path from empty.
  [[nodiscard]] CError* open(const CString& path);
  // Takes over other's open, writable descriptor and its lock, writing from
  // the start; other is left closed.
  [[nodiscard]] CError* inherit(CFileBase& other);
  [[nodiscard]] CError* writeText(const CString& text, bool withLineEnd);
  // With truncate the file ends where writing stopped. Releases a lock.
  [[nodiscard]] CError* close(bool truncate);
  // The buffered bytes to the file.
  [[nodiscard]] CError* flush();

private:
  CString mLineEnd;
  CFileWriter mFile;
  COutputBufStream mBuffer;
};

} // namespace zan
