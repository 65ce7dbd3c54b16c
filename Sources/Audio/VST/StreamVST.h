#pragma once
// The framework's streams over a host's IBStream, for the length of one
// getState or setState call. The host stream is neither owned nor
// referenced. Both adapters check what the host did: a read that delivers
// fewer bytes than asked and a write that the host refuses or cuts short
// are reports, so a half-read state is never applied and a lost save is
// never answered as a success.
//
// Threads: the host's thread of the state call, one thread per adapter.

#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "vst3/Stream.h"

namespace zan {

class CInputStreamVST : public CInputStream
{
public:
  explicit CInputStreamVST(Steinberg::IBStream* stream) : mStream(stream) {}

  // Exactly count bytes; fewer ("premature end") or a failed host read is a
  // report.
  [[nodiscard]] CError* read(void* buffer, int32_t count) override;
  // Up to count bytes; count comes back as what the host delivered (its
  // answer code is not consulted, as hosts differ at the end of a stream).
  [[nodiscard]] CError* readAvailable(void* buffer, int32_t& count) override;

private:
  Steinberg::IBStream* mStream;
};

class COutputStreamVST : public COutputStream
{
public:
  explicit COutputStreamVST(Steinberg::IBStream* stream) : mStream(stream) {}

  // All count bytes, or a report when the host answers a failure or takes
  // fewer.
  [[nodiscard]] CError* write(const void* buffer, int32_t count) override;

private:
  Steinberg::IBStream* mStream;
};

} // namespace zan
