#include "Sources/Audio/VST/StreamVST.h"

#include "Sources/Core/Runtime/String.h"

namespace zan {

using namespace Steinberg;

CError* CInputStreamVST::read(void* buffer, int32_t count)
{
  if (count <= 0)
    return nullptr;
  int32 got = 0;
  const tresult result = mStream->read(buffer, count, &got);
  if (result != kResultOk || got != count)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CInputStreamVST_read_Premature Premature end of host stream (asked %1, read %2, "
                         "result %3).",
                         CString::fromInt(count), CString::fromInt(got), CString::fromInt(result));
  return nullptr;
}

CError* CInputStreamVST::readAvailable(void* buffer, int32_t& count)
{
  if (count <= 0) {
    count = 0;
    return nullptr;
  }
  int32 got = 0;
  (void)mStream->read(buffer, count, &got);
  // A count outside what was asked cannot be trusted as a length.
  if (got < 0 || got > count)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CInputStreamVST_readAvailable_BadCount Host stream reported %1 bytes read of %2.",
                         CString::fromInt(got), CString::fromInt(count));
  count = got;
  return nullptr;
}

CError* COutputStreamVST::write(const void* buffer, int32_t count)
{
  if (count <= 0)
    return nullptr;
  int32 written = 0;
  // The published interface takes a mutable pointer; the host only reads it.
  const tresult result = mStream->write(const_cast<void*>(buffer), count, &written);
  if (result != kResultOk || written != count)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_COutputStreamVST_write_Refused Host stream refused the write (%1 of %2 bytes "
                         "written, result %3).",
                         CString::fromInt(written), CString::fromInt(count), CString::fromInt(result));
  return nullptr;
}

} // namespace zan
