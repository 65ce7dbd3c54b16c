/*
 * Holds the registered embedded resources and a reader that forwards every stream call to the
 * stream it opened: a static memory reader over the embedded bytes when the name is in the map,
 * otherwise a file reader. The forwarding methods refuse calls made before open and pass errors
 * on.
 */
#include "Sources/Core/Streams/ResourceReader.h"

#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/MemoryReader.h"

#include <cstring>

namespace zan {

CMap<CString, CResourceData> gResourceMap;

void registerResourceTable(const CResourceRow* table)
{
  for (const CResourceRow* row = table; row->blob; ++row) {
    uint32_t size = 0;
    // memcpy reads the count without needing an aligned pointer; the resource bytes start right
    // after these four.
    std::memcpy(&size, row->blob, sizeof(size));
    gResourceMap.findOrAdd(CString(row->name))->value = CResourceData{row->blob + sizeof(size), size};
  }
}

CResourceReader::~CResourceReader()
{
  delete mStream;
}

CError* CResourceReader::open(const CString& name)
{
  delete mStream;
  mStream = nullptr;
  if (const auto* entry = gResourceMap.find(name)) {
    // An embedded name is found before any file with the same path is tried.
    mStream = new CMemoryReaderStatic(entry->value.data, int32_t(entry->value.size));
    return nullptr;
  }
  CFileReader* file = new CFileReader();
  // The file reader is kept even when opening fails, so later calls reach it instead of being
  // refused as unopened.
  mStream = file;
  // Preset and bank files come from the user's dialogs.
  if (CError* e = file->openRegular(name))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CResourceReader::refuseUnopened() const
{
  return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CResourceReader_NotOpen Resource reader used before open.");
}

const uint8_t* CResourceReader::getData()
{
  // Returns nullptr before open, since this call has no error result.
  return mStream ? mStream->getData() : nullptr;
}

#define ZAN_RESOURCE_FORWARD(call)            \
  if (!mStream)                               \
    return refuseUnopened();                  \
  if (CError* e = mStream->call)              \
    return ZAN_ERROR_PASS(e, gEmptyString);   \
  return nullptr

CError* CResourceReader::skip(int32_t count)
{
  ZAN_RESOURCE_FORWARD(skip(count));
}

CError* CResourceReader::read(void* buffer, int32_t count)
{
  ZAN_RESOURCE_FORWARD(read(buffer, count));
}

CError* CResourceReader::readAvailable(void* buffer, int32_t& count)
{
  ZAN_RESOURCE_FORWARD(readAvailable(buffer, count));
}

CError* CResourceReader::getPosition(uint64_t& position)
{
  ZAN_RESOURCE_FORWARD(getPosition(position));
}

CError* CResourceReader::setPosition(uint64_t position)
{
  ZAN_RESOURCE_FORWARD(setPosition(position));
}

CError* CResourceReader::getSize(uint64_t& size)
{
  ZAN_RESOURCE_FORWARD(getSize(size));
}

#undef ZAN_RESOURCE_FORWARD

} // namespace zan
