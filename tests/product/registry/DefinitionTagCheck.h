#pragma once
// The tag check over definition documents: every tag must make an object of
// a registered type, directly or through a run-time template of that name,
// since an unknown tag silently makes a plain object. Call with the creator
// tables registered.

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/String.h"
#include "tools/definitions/DefinitionNode.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zantest {

struct NamedDocument
{
  std::string name; // "UserInterface.xml"
  const zandef::DefinitionNode* top;
};

class DefinitionTagCheck
{
public:
  // One line per tag (or template type) without a creator:
  // "UserInterface.xml: tag 'ui:knbo' at ui.main.gain".
  static std::vector<std::string> run(const std::vector<NamedDocument>& documents)
  {
    DefinitionTagCheck check;
    for (const NamedDocument& d : documents)
      check.collectTemplates(*d.top);
    for (const NamedDocument& d : documents)
      for (const zandef::DefinitionNode& child : d.top->children)
        check.visit(d.name, child, "");
    return check.mProblems;
  }

private:
  // Read by their parents, never made through the registry.
  static bool isParentRead(const std::string& tag)
  {
    return tag == "template" || tag == "content" || tag == "ui:textview-br" || tag == "ui:cs-point";
  }

  static bool isRegistered(const std::string& type)
  {
    return zan::CCreatorRegistry::find(zan::CString(type.c_str())) != nullptr;
  }

  void collectTemplates(const zandef::DefinitionNode& node)
  {
    for (const zandef::DefinitionNode& child : node.children) {
      if (child.deferred)
        mTemplateTypes.emplace(child.name, child.type);
      collectTemplates(child);
    }
  }

  bool resolves(const std::string& tag) const
  {
    if (isRegistered(tag))
      return true;
    const auto found = mTemplateTypes.equal_range(tag);
    for (auto it = found.first; it != found.second; ++it)
      if (isRegistered(it->second))
        return true;
    return false;
  }

  void visit(const std::string& document, const zandef::DefinitionNode& node, const std::string& parentPath)
  {
    const std::string segment = node.name.empty() ? "<" + node.tag + ">" : node.name;
    const std::string path = parentPath.empty() ? segment : parentPath + "." + segment;
    if (!isParentRead(node.tag) && !resolves(node.tag))
      mProblems.push_back(document + ": tag '" + node.tag + "' at " + path);
    if (node.deferred && !isRegistered(node.type))
      mProblems.push_back(document + ": template type '" + node.type + "' at " + path);
    for (const zandef::DefinitionNode& child : node.children)
      visit(document, child, path);
  }

  std::multimap<std::string, std::string> mTemplateTypes;
  std::vector<std::string> mProblems;
};

} // namespace zantest
