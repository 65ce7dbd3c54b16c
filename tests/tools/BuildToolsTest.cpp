// The build's own tools as a checkout in any folder runs them: each reads
// its files from, and writes into, a folder whose name is not ASCII, at
// exactly the bytes given.

#include "tests/core/FileSystemFixtures.h"
#include "tests/core/ProgramRun.h"
#include "tests/core/TempFolder.h"
#include "tests/tools/FileNameCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using zantest::ProgramRun;

const std::string kSource = ZAN_SOURCE_DIR;

TEST(BuildTools, ReadAndWriteInAFolderNamedInAnyCharacters)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string place = folder.path() + "/B\xC3\xA4u";
  std::filesystem::create_directories(place + "/P\xC3\xA4lette");
  const std::string table = place + "/B\xC3\xA4nk.txt";
  const std::string schemes = place + "/Sch\xC3\xABmes.txt";
  const std::string definition = place + "/D\xC3\xAB" "f.xml";
  const std::string interface = place + "/UI " + zantest::namesInAnyCharacters()[2] + ".xml";
  std::filesystem::copy_file(kSource + "/resources/FactoryBank.txt", table);
  std::filesystem::copy_file(kSource + "/resources/presets/ColorSchemes.txt", schemes);
  std::filesystem::copy_file(kSource + "/tests/tools/resources/GraphHostFixture.xml", definition);
  std::filesystem::copy_file(ZAN_USER_INTERFACE, interface);
  const std::string bank = place + "/F\xC3\xA4" "ctory.cbf";
  const std::string compiled = place + "/D\xC3\xAB" "f.bin";
  const std::string manifest = folder.writeFile("B\xC3\xA4u/M\xC3\xA4nifest", "Def.xml\n" + compiled + "\n");
  const std::string embedded = place + "/T\xC3\xA4" "ble.cpp";
  struct Run
  {
    std::string program;
    std::vector<std::string> words;
  };
  const Run runs[] = {
      {ZAN_BANKGEN_PATH, {table, bank}},
      {ZAN_DEFC_PATH, {definition, compiled}},
      {ZAN_DEFDUMP_PATH, {compiled}},
      {ZAN_EMBED_PATH, {manifest, embedded, "gTable"}},
      {ZAN_PALETTEGEN_PATH, {interface, place + "/P\xC3\xA4lette", schemes}},
      {ZAN_IMAGESETGEN_PATH, {place, "button"}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.program);
    const ProgramRun done = zantest::runBounded(run.program, run.words);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
  }
  EXPECT_NE(zantest::bytesOf(embedded).find("gTable"), std::string::npos);
  std::vector<std::string> expected = {"B\xC3\xA4u"};
  for (const std::string& name :
       {bank, compiled, definition, embedded, interface, manifest, schemes, table, place + "/P\xC3\xA4lette",
        place + "/button.is", place + "/P\xC3\xA4lette/AppDataGlobal_uicolor-presets",
        place + "/P\xC3\xA4lette/AppDataLocal_ui-palette-cache", place + "/P\xC3\xA4lette/AppDataLocal_uicolor-name",
        place + "/P\xC3\xA4lette/AppDataLocal_uicolor-palette"})
    expected.push_back(name.substr(folder.path().size() + 1));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(zantest::namesUnder(folder.path()), expected);
}

} // namespace
