#pragma once
// One node of a definition document as the host tools see it: the authored
// text and the precompiled form both map onto this tree.

#include <string>
#include <utility>
#include <vector>

namespace zandef {

struct DefinitionNode
{
  std::string tag;  // empty for the top-level node
  std::string name; // empty for the top-level node
  bool deferred = false;
  std::string type; // deferred nodes: the class of the objects made from them
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<DefinitionNode> children;
  int line = 0; // source line; 0 when decoded from the precompiled form
};

// Limits of the precompiled form's field widths.
constexpr size_t kMaxStrings = 65536;
constexpr size_t kMaxAttributes = 65535;
constexpr size_t kMaxChildren = 65535;
constexpr size_t kMaxSigned32 = 0x7FFFFFFF;

} // namespace zandef
