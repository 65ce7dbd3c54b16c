#pragma once
// zlib's deflate and inflate behind the byte streams: the output zip stream
// compresses into a target stream, the input zip stream inflates from a
// source stream. zlib's memory comes from the pool.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/OutputStream.h"

#include <zlib.h>

namespace zan {

class CZipStream : public CZanMemAllocator
{
public:
  static constexpr int32_t kBufferBytes = 32768;

  CZipStream();
  CZipStream(const CZipStream&) = delete;
  CZipStream& operator=(const CZipStream&) = delete;
  virtual ~CZipStream() = default;

  // True while zlib holds memory for this stream.
  bool holdsZlibState() const { return mZlib.state != nullptr; }

protected:
  // Pool callbacks and a null opaque pointer, before each init call.
  void prepareZlib();
  // zlib's text for the last failure, or an empty one.
  CString zlibMessage() const;

  z_stream mZlib;
};

class CInputZipStream : public virtual CInputStream, public virtual CZipStream
{
public:
  CInputZipStream() : mSource(nullptr) {}
  // Closes; a failure is printed to the console.
  ~CInputZipStream() override;

  // The source is not owned. Its first chunk is read at once.
  [[nodiscard]] CError* open(CInputStream* source);
  // Exactly count bytes; inflate never writes past them, and whatever the
  // zlib stream holds beyond is left unread.
  [[nodiscard]] CError* read(void* buffer, int32_t count) override;
  // After the last read: takes the zlib stream to its end, where zlib checks
  // the Adler-32 trailer. A source that runs out first fails with the EOF
  // report; what the stream inflates beyond the bytes read is passed over.
  [[nodiscard]] CError* readEnd();
  [[nodiscard]] CError* close();

  bool isOpen() const { return mSource != nullptr; }

private:
  [[nodiscard]] CError* refill();

  CByteBuffer mBuffer;
  CInputStream* mSource;
};

class COutputZipStream : public virtual COutputStream, public virtual CZipStream
{
public:
  COutputZipStream() : mTarget(nullptr) {}
  // Closes, which finishes the zlib stream into the target; a failure is
  // printed to the console.
  ~COutputZipStream() override;

  // The target is not owned.
  [[nodiscard]] CError* open(COutputStream* target, int32_t level);
  [[nodiscard]] CError* write(const void* buffer, int32_t count) override;
  // Finishes the zlib stream; zlib's state is released on every path.
  [[nodiscard]] CError* close();

  bool isOpen() const { return mTarget != nullptr; }

private:
  CByteBuffer mBuffer;
  COutputStream* mTarget;
};

} // namespace zan
