// Writes the product palette's three application-data defaults from the
// compiled editor definition, through the palette's own classes: the
// palette is loaded alone, every colour is reset to its default and computed
// (an apply of a blob without entries), and the palette writes its blob and
// its cache as it would into the local store.
//
//   zan_palettegen <compiled UserInterface.xml> <output folder> <colour schemes>
//
// Writes, each one compressed block of the item's type as the store reads
// its items: "AppDataLocal_uicolor-palette" (adat: the palette blob),
// "AppDataLocal_ui-palette-cache" (adat: the palette cache),
// "AppDataLocal_uicolor-name" (dstr: "Default", the colour scheme's name) and
// "AppDataGlobal_uicolor-presets" (alst: the colour schemes of the table
// (tools/palette/ColorSchemes.h), each a preset of the colour registry
// holding its palette blob and its name).

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "tools/common/FileNameBytes.h"
#include "tools/common/Utf8Text.h"
#include "tools/palette/ColorSchemes.h"
#include "tools/palette/PaletteSubtree.h"
#include "tools/presets/PresetTable.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kSubtreeName[] = "PaletteSubtree.xml";

bool report(zan::CError* e, const char* what)
{
  if (!e)
    return true;
  zan::CString text;
  zan::CError::takeText(e, text, true);
  std::fprintf(stderr, "zan_palettegen: %s:\n%s\n", what, text.getNarrow().narrow());
  return false;
}

// One compressed block into a file beside it, renamed over the target.
bool writeItem(const std::string& folder, const char* resourceName, const zan::CByteBuffer& payload,
               uint32_t blockId)
{
  zan::CWriteSeqBuffer block;
  if (!report(block.writeCompressedData(payload, blockId), resourceName))
    return false;
  std::vector<uint8_t> bytes(block.getSize());
  block.copyTo(bytes.data());
  const std::string path = folder + "/" + resourceName;
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file && std::fclose(file) != 0)
    return false;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "zan_palettegen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Every scheme's blob goes through the palette, which must apply it without
// a report; what it writes back is the preset's blob.
bool writeSchemes(zan::CDynamicPalette& palette, const zan::CByteBuffer& defaultBlob,
                  const zanpalette::ColorSchemeTable& table, const std::string& folder)
{
  zan::CAudioPresetBank bank;
  bank.setName(zan::utf8String(table.bankName));
  const std::string paletteName = zanpresets::definitionPrefix(table.hierarchy) + "palette";
  for (const zanpalette::ColorScheme& scheme : table.schemes) {
    zan::CByteBuffer moved;
    if (!zanpalette::schemeBlob(scheme, defaultBlob, moved) ||
        !report(palette.applyBlob(moved.data(), int32_t(moved.size())), scheme.name.c_str()))
      return false;
    zan::CByteBuffer blob;
    palette.writeBlob(blob);
    zan::CAudioPreset* preset = bank.addPreset();
    if (!zanpresets::nameListPreset(*preset, table.registryId, table.hierarchy, scheme.name) ||
        !zanpresets::makeRawBlob(paletteName, blob, preset->findOrAddEntry("palette")->value))
      return false;
  }
  return zanpresets::writeListItem(bank, folder + "/AppDataGlobal_uicolor-presets");
}

bool build(const std::string& definition, const std::string& folder, const std::string& schemes)
{
  zanpalette::ColorSchemeTable schemeTable;
  if (!zanpalette::readColorSchemes(schemes, schemeTable))
    return false;

  std::vector<uint8_t> subtree;
  std::string error;
  if (!zanpalette::extractPalette(definition, subtree, error)) {
    std::fprintf(stderr, "zan_palettegen: %s\n", error.c_str());
    return false;
  }
  const zanpalette::CMemoryResource resource(kSubtreeName, subtree);

  zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
  zanpalette::registerPaletteTypes();
  // Objects of a tree without a shared object turn read-only once built,
  // which would end every attribute binding of the colours.
  zan::CObject* shared = zan::CObject::createObject();
  shared->initRoot(nullptr);
  zan::CObject::setSharedObject(shared);
  zan::CObject* root = zan::CObject::createObject();
  root->initRoot(zan::CObjectTree::create());

  bool ok = report(root->loadXMLData(kSubtreeName, false), "loading the palette");
  auto* palette = ok ? dynamic_cast<zan::CDynamicPalette*>(root->findObject("ui.palette")) : nullptr;
  if (ok && !palette) {
    std::fprintf(stderr, "zan_palettegen: ui.palette is no palette\n");
    ok = false;
  }
  if (ok) {
    // A blob without entries: every colour takes its default and is computed.
    zan::CWriteSeqBuffer empty;
    ok = report(empty.writeValue(zan::CDynamicPalette::kBlobVersion), "the empty blob") &&
         report(empty.writeString(zan::gEmptyString), "the empty blob");
    zan::CByteBuffer emptyBlob;
    empty.getData(emptyBlob);
    ok = ok && report(palette->applyBlob(emptyBlob.data(), int32_t(emptyBlob.size())), "computing the colours");
  }
  if (ok) {
    zan::CByteBuffer blob;
    zan::CByteBuffer cache;
    palette->writeBlob(blob);
    palette->writeCacheData(cache);
    zan::CWriteSeqBuffer nameSequence;
    ok = report(nameSequence.writeString("Default"), "the scheme's name");
    zan::CByteBuffer name;
    nameSequence.getData(name);
    ok = ok && writeItem(folder, "AppDataLocal_uicolor-palette", blob, zan::kAppDataRawId) &&
         writeItem(folder, "AppDataLocal_ui-palette-cache", cache, zan::kAppDataRawId) &&
         writeItem(folder, "AppDataLocal_uicolor-name", name, zan::kAppDataStringId);
    if (ok)
      ok = writeSchemes(*palette, blob, schemeTable, folder);
    if (ok)
      std::printf("palette: %u names, %u colour records; blob %u bytes, cache %u bytes; %u schemes\n",
                  palette->colorNameCount(), palette->colorDataCount(), blob.size(), cache.size(),
                  unsigned(schemeTable.schemes.size()));
  }
  zan::CObject::destroyObject(root);
  zan::CObject::destroyObject(shared);
  zan::CObject::setSharedObject(nullptr);
  return ok;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: zan_palettegen <compiled UserInterface.xml> <output folder> <colour schemes>\n");
    return 2;
  }
  if (zan::refusesNonUtf8Name("zan_palettegen", "<compiled UserInterface.xml>", argv[1]) ||
      zan::refusesNonUtf8Name("zan_palettegen", "<output folder>", argv[2]) ||
      zan::refusesNonUtf8Name("zan_palettegen", "<colour schemes>", argv[3]))
    return 2;
  return build(argv[1], argv[2], argv[3]) ? 0 : 1;
}
