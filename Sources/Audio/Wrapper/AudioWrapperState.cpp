// The instance's state as a host stores it: one "aprs" zlib block around
// the current program's preset record.

#include "Sources/Audio/Wrapper/AudioWrapper.h"

#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

namespace zan {

namespace {

constexpr uint32_t kStateBlockId = makeBlockId("aprs");

} // namespace

CError* CAudioWrapper::getState(COutputStream& out)
{
  if (!paramRegistry)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapper_getState_NoInstance No instance built.");
  CWriteSeqBuffer record;
  if (CError* e = paramRegistry->acquirePreset(false, -1, -1, record))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CByteBuffer bytes;
  record.getData(bytes);
  if (CError* e = out.writeCompressedData(bytes, kStateBlockId))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioWrapper::setState(CInputStream& in)
{
  if (!paramRegistry)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapper_setState_NoInstance No instance built.");
  CByteBuffer bytes;
  if (CError* e = in.readCompressedData(bytes, kStateBlockId))
    return ZAN_ERROR_PASS(e, gEmptyString);
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  if (CError* e = paramRegistry->activatePreset(reader, true, -1))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
