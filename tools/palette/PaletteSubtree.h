#pragma once
// The product palette on its own: the object "ui.palette" of the compiled
// editor definition, cut out with a plain "ui" above it and encoded again,
// so that the palette builder, its tests and its benchmark load exactly the
// palette the module embeds through the real loader and classes, without the
// windows and the audio side of the editor.

#include "Sources/Core/Streams/ResourceReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zanpalette {

// The compiled document at path, decoded, reduced to "ui" > "palette" (its
// UI parameter left out) and encoded; false with a message.
bool extractPalette(const std::string& path, std::vector<uint8_t>& subtree, std::string& error);

// Bytes registered as an embedded resource under a name; the object keeps
// them (and the table row) alive, so it must outlive every reader.
class CMemoryResource
{
public:
  CMemoryResource(const std::string& name, const std::vector<uint8_t>& bytes);
  CMemoryResource(const CMemoryResource&) = delete;
  CMemoryResource& operator=(const CMemoryResource&) = delete;

private:
  std::string mName;
  std::vector<uint8_t> mBlob;
  zan::CResourceRow mRows[2];
};

// The types a palette is made of: the palette, its colours, its list and
// plain objects.
void registerPaletteTypes();

} // namespace zanpalette
