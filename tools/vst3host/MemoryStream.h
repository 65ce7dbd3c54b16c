#pragma once
// The test host's byte stream over memory, with the faults a host's stream
// may show: an end that comes early, writes refused, a failure after n bytes.
// One thread at a time (the state call that hands it over).

#include "vst3/Stream.h"
#include "vst3/helpers/FObject.h"

#include <cstdint>
#include <vector>

namespace zan {

class CMemoryStream : public Steinberg::FObject, public Steinberg::IBStream
{
public:
  ZAN_VST3_OBJECT(CMemoryStream, FObject)
  ZAN_VST3_REFCOUNT

  static constexpr int64_t kNoLimit = INT64_MAX;

  CMemoryStream() = default;
  explicit CMemoryStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;

  // Reads what there is up to the end (or the early end) and answers
  // kResultOk, with fewer bytes at the end.
  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* bytesRead) override;
  // Writes at the position, growing the stream.
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* bytesWritten) override;
  // kResultFalse for a position before the start; past the end is allowed
  // (a write there fills the gap with zeros).
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 position, Steinberg::int32 mode,
                                     Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* position) override;

  // Faults. Reads see the stream end after bytes bytes from its start.
  void setEndAfter(int64_t bytes) { mEndAfter = bytes; }
  // write answers kResultFalse and takes nothing.
  void setRefuseWrites(bool refuse) { mRefuseWrites = refuse; }
  // Reads and writes move bytes bytes in all; a call asking for more than
  // is left moves what is left and answers kResultFalse.
  void setFailAfter(int64_t bytes) { mFailAfter = bytes; }

  const std::vector<uint8_t>& bytes() const { return mBytes; }
  int64_t position() const { return mPosition; }
  void rewind() { mPosition = 0; }

private:
  // The bytes a call of n may move before the failure limit; sets failed
  // when the limit cuts the call.
  int64_t allowance(int64_t n, bool& failed) const;

  std::vector<uint8_t> mBytes;
  int64_t mPosition = 0;
  int64_t mTransferred = 0;
  int64_t mEndAfter = kNoLimit;
  int64_t mFailAfter = kNoLimit;
  bool mRefuseWrites = false;
};

} // namespace zan
