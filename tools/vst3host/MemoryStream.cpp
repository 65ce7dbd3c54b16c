/*
 * Serves IBStream over a byte vector with one read/write position shared by read, write and seek,
 * plus a running count of bytes moved that the fail-after fault draws from. Both read and write
 * pass their request through allowance before touching memory, so the early end, fail-after and
 * refused writes combine within a single call.
 */
#include "tools/vst3host/MemoryStream.h"

#include "Sources/Core/Runtime/Error.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace zan {

namespace {

// A stream the test host grows no further (a plug-in writing without end).
constexpr int64_t kMaxStreamBytes = int64_t(1) << 31;

} // namespace

tresult PLUGIN_API CMemoryStream::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<IBStream>(this, iid, object))
    return kResultOk;
  return FObject::queryInterface(iid, object);
}

// Example: fail-after 10 with 6 moved already: a call of 8 gets 4 and sets failed. The floor of
// zero covers a limit lowered below what has already moved.
int64_t CMemoryStream::allowance(int64_t n, bool& failed) const
{
  const int64_t left = mFailAfter - mTransferred;
  failed = n > left;
  return std::max<int64_t>(0, std::min(n, left));
}

tresult PLUGIN_API CMemoryStream::read(void* buffer, int32 numBytes, int32* bytesRead)
{
  // Zeroed before the argument checks, so a refused call still reports no bytes moved.
  if (bytesRead)
    *bytesRead = 0;
  ZAN_CHECK_RETURN(numBytes >= 0, kInvalidArgument);
  ZAN_CHECK_RETURN(buffer != nullptr || numBytes == 0, kInvalidArgument);
  const int64_t end = std::min<int64_t>(int64_t(mBytes.size()), mEndAfter);
  bool failed = false;
  // Example: 100 bytes, early end at 50, position 40, asking 20: 10 bytes come back with
  // kResultOk. A position at or past the end gives zero bytes.
  const int64_t n = allowance(std::clamp<int64_t>(end - mPosition, 0, numBytes), failed);
  if (n > 0)
    std::memcpy(buffer, mBytes.data() + mPosition, size_t(n));
  mPosition += n;
  mTransferred += n;
  if (bytesRead)
    *bytesRead = int32(n);
  return failed ? kResultFalse : kResultOk;
}

tresult PLUGIN_API CMemoryStream::write(void* buffer, int32 numBytes, int32* bytesWritten)
{
  if (bytesWritten)
    *bytesWritten = 0;
  ZAN_CHECK_RETURN(numBytes >= 0, kInvalidArgument);
  ZAN_CHECK_RETURN(buffer != nullptr || numBytes == 0, kInvalidArgument);
  if (mRefuseWrites)
    return kResultFalse;
  bool failed = false;
  const int64_t n = allowance(numBytes, failed);
  // Checked before any resize, so a refused write moves nothing and leaves the size as it was.
  if (mPosition + n > kMaxStreamBytes)
    return kResultFalse;
  // A gap left by seeking past the end is filled with zeros, since vector resize value-initializes
  // the new bytes.
  if (mPosition + n > int64_t(mBytes.size()))
    mBytes.resize(size_t(mPosition + n));
  if (n > 0)
    std::memcpy(mBytes.data() + mPosition, buffer, size_t(n));
  mPosition += n;
  mTransferred += n;
  if (bytesWritten)
    *bytesWritten = int32(n);
  return failed ? kResultFalse : kResultOk;
}

tresult PLUGIN_API CMemoryStream::seek(int64 position, int32 mode, int64* result)
{
  int64_t base = 0;
  switch (mode) {
  case kIBSeekSet: base = 0; break;
  case kIBSeekCur: base = mPosition; break;
  case kIBSeekEnd: base = int64_t(mBytes.size()); break;
  default: ZAN_CHECK_RETURN(false, kInvalidArgument);
  }
  // Past the limit is no place either; it also keeps the sum from overflowing.
  if (position < -base || position > kMaxStreamBytes - base)
    return kResultFalse;
  mPosition = base + position;
  if (result)
    *result = mPosition;
  return kResultOk;
}

tresult PLUGIN_API CMemoryStream::tell(int64* position)
{
  ZAN_CHECK_RETURN(position != nullptr, kInvalidArgument);
  *position = mPosition;
  return kResultOk;
}

} // namespace zan
