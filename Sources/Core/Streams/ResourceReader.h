#pragma once
// Embedded resources and the reader that opens a resource by name: the
// embedded bytes when the name is registered, else a file of that path.

#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Streams/PosStream.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

// One row of a resource table. A blob is a u32 byte count (little-endian)
// followed by the bytes; the table ends at the first row without a blob.
struct CResourceRow
{
  const uint8_t* blob;
  const char* name;
};

struct CResourceData
{
  const uint8_t* data;
  uint32_t size;
};

// The module's table, made by the build (zan_embed_resources).
extern const CResourceRow gResourceTable[];

// Names to embedded bytes; filled at start-up, read-only afterwards.
extern CMap<CString, CResourceData> gResourceMap;

// Adds every row of a table to the map; a later row with an equal name
// replaces an earlier one. Start-up only.
void registerResourceTable(const CResourceRow* table);

class CResourceReader : public CPosInputStream
{
public:
  CResourceReader() : mStream(nullptr) {}
  CResourceReader(const CResourceReader&) = delete;
  CResourceReader& operator=(const CResourceReader&) = delete;
  ~CResourceReader() override;

  // The name must match exactly; a file must be a regular file
  // (CFileReader::openRegular). May be called again; the stream held
  // before is deleted first.
  [[nodiscard]] CError* open(const CString& name);

  const uint8_t* getData() override;
  [[nodiscard]] CError* skip(int32_t count) override;
  [[nodiscard]] CError* read(void* buffer, int32_t count) override;
  [[nodiscard]] CError* readAvailable(void* buffer, int32_t& count) override;
  [[nodiscard]] CError* getPosition(uint64_t& position) override;
  [[nodiscard]] CError* setPosition(uint64_t position) override;
  [[nodiscard]] CError* getSize(uint64_t& size) override;

  CPosInputStream* heldStream() const { return mStream; }

private:
  [[nodiscard]] CError* refuseUnopened() const;

  CPosInputStream* mStream;
};

} // namespace zan
