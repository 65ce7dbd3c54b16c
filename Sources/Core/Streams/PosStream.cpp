/*
 * Narrow a positioned stream's 64-bit position and size to int32_t, returning an error instead of
 * truncating.
 */
#include "Sources/Core/Streams/PosStream.h"

#include "Sources/Core/Runtime/String.h"

namespace zan {

namespace {

constexpr uint64_t kTwoGigabytes = uint64_t(1) << 31;

} // namespace

CError* CPosStream::getPositionInt(int32_t& position)
{
  uint64_t value = 0;
  if (CError* e = getPosition(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // 2^31 itself is refused, since the largest int32_t is 2^31 - 1.
  if (value >= kTwoGigabytes)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CPosStream_getPositionInt_Greater2GB The size of the stream is above allowed 2 GB.");
  position = int32_t(value);
  return nullptr;
}

CError* CPosStream::getSizeInt(int32_t& size)
{
  uint64_t value = 0;
  if (CError* e = getSize(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (value >= kTwoGigabytes)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CPosStream_getSizeInt_Greater2GB The size of the stream is above allowed 2 GB.");
  size = int32_t(value);
  return nullptr;
}

} // namespace zan
