/*
 * Cuts the palette out of a compiled editor definition so it can be loaded on its own.
 * extractPalette decodes the file, copies ui.palette under a new "content" object named "ui"
 * without its ui:ui-param children, and encodes the result. CMemoryResource registers such bytes
 * as a named resource. registerPaletteTypes registers the object types the palette's objects are
 * created from.
 */
#include "tools/palette/PaletteSubtree.h"

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "tools/definitions/DefinitionBinary.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zanpalette {

namespace {

// Returns the first direct child with that name, or null; grandchildren are not searched.
const zandef::DefinitionNode* findChild(const zandef::DefinitionNode& node, const std::string& name)
{
  for (const zandef::DefinitionNode& child : node.children)
    if (child.name == name)
      return &child;
  return nullptr;
}

} // namespace

bool extractPalette(const std::string& path, std::vector<uint8_t>& subtree, std::string& error)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the file";
    return false;
  }
  const std::vector<uint8_t> compiled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zandef::DefinitionNode top;
  if (!zandef::decodeDefinition(compiled.data(), compiled.size(), top, error))
    return false;
  // Each step is a direct child lookup, so the palette must sit exactly at top > ui > palette.
  const zandef::DefinitionNode* ui = findChild(top, "ui");
  const zandef::DefinitionNode* palette = ui ? findChild(*ui, "palette") : nullptr;
  if (!palette) {
    error = path + ": no object ui.palette";
    return false;
  }
  zandef::DefinitionNode reduced;
  zandef::DefinitionNode holder;
  holder.tag = "content"; // a plain, quiet object in place of the event bridge
  holder.name = "ui";
  // push_back copies the palette node, so the removal below changes only the copy, not the decoded
  // tree.
  holder.children.push_back(*palette);
  // Its UI parameter binds a bridge of the editor's audio side, which the
  // cut-out leaves behind; the palette without it applies no blob of its own.
  auto& kept = holder.children.back().children;
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [](const zandef::DefinitionNode& child) { return child.tag == "ui:ui-param"; }),
             kept.end());
  reduced.children.push_back(holder);
  return zandef::encodeDefinition(reduced, path, subtree, error);
}

CMemoryResource::CMemoryResource(const std::string& name, const std::vector<uint8_t>& bytes) : mName(name)
{
  // The blob is a 4-byte little-endian length followed by the bytes; 300 bytes give the prefix 2C
  // 01 00 00.
  const uint32_t size = uint32_t(bytes.size());
  mBlob.resize(4 + bytes.size());
  for (int i = 0; i < 4; ++i)
    mBlob[size_t(i)] = uint8_t(size >> (8 * i));
  std::copy(bytes.begin(), bytes.end(), mBlob.begin() + 4);
  // The row points into mBlob and mName, so neither may change after registration; a null, unnamed
  // row follows as the table's end.
  mRows[0] = zan::CResourceRow{mBlob.data(), mName.c_str()};
  mRows[1] = zan::CResourceRow{nullptr, ""};
  zan::registerResourceTable(mRows);
}

void registerPaletteTypes()
{
  // Each row is its own two-entry table closed by an empty entry, so each type is looked up and
  // registered separately.
  static const zan::CCreatorEntry rows[][2] = {
      {{"core:object", &zan::CObject::createObject, &zan::CObject::initObjectClass}, {"", nullptr, nullptr}},
      {{"ui:dynamic-color", &zan::CDynamicColor::createObject, &zan::CDynamicColor::initObjectClass},
       {"", nullptr, nullptr}},
      {{"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
       {"", nullptr, nullptr}},
      {{"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
       {"", nullptr, nullptr}},
  };
  // One table a row: a type some caller registered already stops only itself.
  for (const auto& row : rows)
    if (!zan::CCreatorRegistry::find(row[0].typeString))
      if (zan::CError* e = zan::CCreatorRegistry::registerCreators(row))
        zan::CError::destroy(e); // cannot fail: the type was checked above
}

} // namespace zanpalette
