#pragma once
// The precompiled form of definition documents: a string table and node
// records. String indices follow first use and the texts lie in byte order,
// so equal trees give equal bytes.

#include "tools/definitions/DefinitionNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zandef {

// On failure `error` reads "file:line: error: ..." (the line of the node
// that crossed a limit).
bool encodeDefinition(const DefinitionNode& top, const std::string& file, std::vector<uint8_t>& out, std::string& error);
// Checks every count, index, offset and length against the bytes.
bool decodeDefinition(const uint8_t* data, size_t size, DefinitionNode& top, std::string& error);

} // namespace zandef
