#pragma once
// Collects small writes in a 32768-byte buffer in front of a target stream
// and passes them on in large pieces.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/OutputStream.h"

#include <cstdint>

namespace zan {

class COutputBufStream : public COutputStream
{
public:
  static constexpr uint32_t kBufferBytes = 32768;

  COutputBufStream() : mTarget(nullptr), mFill(0) {}
  COutputBufStream(const COutputBufStream&) = delete;
  COutputBufStream& operator=(const COutputBufStream&) = delete;
  // Flushes; a failure is printed to the console.
  ~COutputBufStream() override;

  // Attaches a target (not owned); fails while bytes of the previous one wait.
  [[nodiscard]] CError* open(COutputStream* target);
  // Writing before open is refused.
  [[nodiscard]] CError* write(const void* data, int32_t count) override;
  [[nodiscard]] CError* writeText(const char* text, bool withTerminator) override;
  [[nodiscard]] CError* writeText(const uint32_t* text, bool withTerminator) override;
  [[nodiscard]] CError* flush();

  int32_t waitingBytes() const { return mFill; }

private:
  template <class Unit, class Sink>
  friend CError* encodeUtf8Text(Sink& sink, const Unit* text, bool withTerminator);

  // The sink of the UTF-8 encoder.
  uint32_t roomLeft() const { return mBuffer.size() - uint32_t(mFill); }
  uint8_t* cursor() { return mBuffer.data() + mFill; }
  void advance(uint32_t n) { mFill += int32_t(n); }
  [[nodiscard]] CError* makeRoom();

  [[nodiscard]] CError* refuseUnopened() const;

  COutputStream* mTarget;
  CByteBuffer mBuffer;
  int32_t mFill;
};

} // namespace zan
