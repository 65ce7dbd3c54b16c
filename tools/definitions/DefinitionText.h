#pragma once
// The authored form of definition documents (resources/README.md): XML read
// with pugixml, and the canonical text the dumper prints.

#include "tools/definitions/DefinitionNode.h"

#include <string>

namespace zandef {

// Parses a document; on failure `error` reads "file:line: error: ...".
bool parseDefinitionText(const std::string& text, const std::string& file, DefinitionNode& top, std::string& error);
// The canonical text of a tree: two-space indentation, one element a line.
std::string printDefinitionText(const DefinitionNode& top);

} // namespace zandef
