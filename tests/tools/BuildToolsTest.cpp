// The build's own tools as a checkout in any folder runs them: each reads
// its files from, and writes into, a folder whose name is not ASCII, at
// exactly the bytes given; a name that is not UTF-8 is refused before
// anything is read or made.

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
using zantest::RefusedName;

// ZAN_SOURCE_DIR is the source tree's root, set by the build; the fixture files below are copied
// from under it.
const std::string kSource = ZAN_SOURCE_DIR;

TEST(BuildTools, ReadAndWriteInAFolderNamedInAnyCharacters)
{
  zantest::TempFolder folder;
  // An empty path means no temporary folder was made; stopping here keeps every name below from
  // being built under the filesystem root.
  ASSERT_FALSE(folder.path().empty());
  const std::string place = folder.path() + "/B\xC3\xA4u";
  // create_directories makes place and the palette folder together; palettegen is given that
  // folder as its output and writes its four files into it.
  std::filesystem::create_directories(place + "/P\xC3\xA4lette");
  const std::string table = place + "/B\xC3\xA4nk.txt";
  const std::string schemes = place + "/Sch\xC3\xABmes.txt";
  // The literal is split because 'f' is a hex digit and would otherwise extend the \xAB escape;
  // the same holds for "ctory", "f.bin" and "ble" below.
  const std::string definition = place + "/D\xC3\xAB" "f.xml";
  // A name from the shared list, taken as the user would type it, after a blank, so this file's
  // name has both.
  const std::string interface = place + "/UI " + zantest::namesInAnyCharacters()[2] + ".xml";
  std::filesystem::copy_file(kSource + "/resources/FactoryBank.txt", table);
  std::filesystem::copy_file(kSource + "/resources/presets/ColorSchemes.txt", schemes);
  std::filesystem::copy_file(kSource + "/tests/tools/resources/GraphHostFixture.xml", definition);
  std::filesystem::copy_file(ZAN_USER_INTERFACE, interface);
  const std::string bank = place + "/F\xC3\xA4" "ctory.cbf";
  const std::string compiled = place + "/D\xC3\xAB" "f.bin";
  // writeFile takes a name relative to folder; the manifest names the relative "Def.xml" and the
  // absolute compiled path, one per line, for the embed tool.
  const std::string manifest = folder.writeFile("B\xC3\xA4u/M\xC3\xA4nifest", "Def.xml\n" + compiled + "\n");
  const std::string embedded = place + "/T\xC3\xA4" "ble.cpp";
  struct Run
  {
    std::string program;
    std::vector<std::string> words;
  };
  // The order matters: defc writes compiled before defdump reads it, and before embed reads the
  // manifest that names it.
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
    // The tool's standard error goes with a failed status so the reason shows; a run that succeeds
    // must also write nothing there.
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
  }
  // The embed tool was given "gTable" as its third word, so that word must appear in the source it
  // wrote.
  EXPECT_NE(zantest::bytesOf(embedded).find("gTable"), std::string::npos);
  // Each expected entry is a path relative to folder: substr drops folder.path() and its '/', so
  // place + "/B\xC3\xA4nk.txt" becomes "B\xC3\xA4u/B\xC3\xA4nk.txt".
  std::vector<std::string> expected = {"B\xC3\xA4u"};
  for (const std::string& name :
       {bank, compiled, definition, embedded, interface, manifest, schemes, table, place + "/P\xC3\xA4lette",
        place + "/button.is", place + "/P\xC3\xA4lette/AppDataGlobal_uicolor-presets",
        place + "/P\xC3\xA4lette/AppDataLocal_ui-palette-cache", place + "/P\xC3\xA4lette/AppDataLocal_uicolor-name",
        place + "/P\xC3\xA4lette/AppDataLocal_uicolor-palette"})
    expected.push_back(name.substr(folder.path().size() + 1));
  // Sorted before the comparison; matching the whole list proves that every tool wrote exactly
  // these names and nothing else.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(zantest::namesUnder(folder.path()), expected);
}

// Each tool's names, one refused per run, in every form that is not UTF-8.
TEST(BuildTools, ANameThatIsNotUtf8IsRefusedBeforeAnythingIsMade)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string sub = folder.path() + "/sub";
  // The tools run inside sub, so expectNamesRefused can compare its parent, folder, before and
  // after each refusal.
  std::filesystem::create_directory(sub);
  // An existing file, used where a row needs a valid name, so that each row has exactly one word
  // that is not UTF-8.
  const std::string table = kSource + "/resources/FactoryBank.txt";
  const struct
  {
    const char* program;
    // The refused words include truncated sequences, stray continuation bytes, overlong forms,
    // surrogates, values past the range and bytes never used in UTF-8; shown writes each stray
    // byte as \xHH.
    RefusedName row;
  } cases[] = {
      {ZAN_BANKGEN_PATH, {{table, "d\xC3/x.cbf"}, "OUTPUT", "d\\xC3/x.cbf"}},
      {ZAN_BANKGEN_PATH, {{"t\x80.txt", "x.cbf"}, "TABLE", "t\\x80.txt"}},
      {ZAN_DEFC_PATH, {{"\xC0\xAF.xml", "x.bin"}, "<document.xml>", "\\xC0\\xAF.xml"}},
      {ZAN_DEFC_PATH, {{table, "\xE0\x80\xAF"}, "<output>", "\\xE0\\x80\\xAF"}},
      {ZAN_DEFDUMP_PATH, {{"c\xED\xA0\x80"}, "<compiled>", "c\\xED\\xA0\\x80"}},
      {ZAN_EMBED_PATH, {{"m\xF4\x90\x80\x80", "x.cpp", "gTable"}, "<manifest>", "m\\xF4\\x90\\x80\\x80"}},
      {ZAN_EMBED_PATH, {{table, "x\xE2\x82.cpp", "gTable"}, "<output.cpp>", "x\\xE2\\x82.cpp"}},
      {ZAN_PALETTEGEN_PATH, {{"u\xDF" "i.xml", "p", table}, "<compiled UserInterface.xml>", "u\\xDFi.xml"}},
      {ZAN_PALETTEGEN_PATH, {{table, "p\xC3", table}, "<output folder>", "p\\xC3"}},
      {ZAN_PALETTEGEN_PATH, {{table, "p", "s\xF5.txt"}, "<colour schemes>", "s\\xF5.txt"}},
      {ZAN_IMAGESETGEN_PATH, {{"\xC1\xBF", "button"}, "OUT_DIR", "\\xC1\\xBF"}},
      {ZAN_FONTGEN_PATH, {{"f\xFE", "o"}, "FONT_DIR", "f\\xFE"}},
      {ZAN_FONTGEN_PATH, {{"/usr/share/fonts", "o\xED\xBF\xBF"}, "OUT_DIR", "o\\xED\\xBF\\xBF"}},
  };
  for (const auto& c : cases) {
    const std::string program = c.program;
    // The tool's name is the part after the last '/'; when there is none, rfind gives npos, and
    // adding 1 yields 0, so the whole path is used. Each row runs alone, so a failure carries its
    // own trace.
    zantest::expectNamesRefused(program, program.substr(program.rfind('/') + 1), {c.row}, sub);
  }
}

} // namespace
