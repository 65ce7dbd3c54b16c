// Loads the built module as a host would and unloads it again.

#include "Sources/Core/Runtime/Console.h"
#include "tests/core/AppDataTestUtil.h"
#include "tests/platform/ProcessMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zantest::isMapped;

// Entries of a /proc/self folder (open descriptors, threads).
int countEntries(const char* folder)
{
  // Counts every entry readdir gives, "." and ".." included, so a count only means something when
  // compared with another count of the same folder. While /proc/self/fd is being read, the open
  // DIR holds a descriptor of its own, so every count includes it equally. A folder that cannot be
  // opened counts as 0.
  int n = 0;
  if (DIR* dir = opendir(folder)) {
    while (readdir(dir))
      ++n;
    closedir(dir);
  }
  return n;
}

// The names a shared object defines in its dynamic symbol table, as the
// dynamic linker would offer them to a host; read from the file itself so
// that a stray export shows whatever its name.
std::set<std::string> definedExports(const std::string& path)
{
  // Reads the whole file into memory, and every later read is bounds-checked against it. A missing
  // file gives an empty vector, which the first check reports as not ELF.
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Tests offset first, so bytes.size() - offset cannot wrap around. For example, a 100-byte file
  // with offset 96 and size 8 fails because 8 > 4.
  const auto fits = [&](uint64_t offset, uint64_t size) { return offset <= bytes.size() && size <= bytes.size() - offset; };
  std::set<std::string> names;
  Elf64_Ehdr header;
  if (!fits(0, sizeof header)) {
    ADD_FAILURE() << "not an ELF file: " << path;
    return names;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  // Only 64-bit ELF is accepted. The entry size must match Elf64_Shdr so the section table can be
  // copied into a vector in one go, and the whole table must lie inside the file.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || !fits(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr))) {
    ADD_FAILURE() << "unexpected ELF layout: " << path;
    return names;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), bytes.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& table : sections) {
    // Only dynamic symbol tables are read, since those are what dlsym can find. A table whose
    // sh_link points past the section list, or whose data lies outside the file, is skipped rather
    // than reported.
    if (table.sh_type != SHT_DYNSYM || table.sh_link >= sections.size() || !fits(table.sh_offset, table.sh_size))
      continue;
    const Elf64_Shdr& strings = sections[table.sh_link];
    if (!fits(strings.sh_offset, strings.sh_size))
      continue;
    for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, bytes.data() + table.sh_offset + at, sizeof symbol);
      const int bind = ELF64_ST_BIND(symbol.st_info);
      // Undefined entries are imports, and local bindings are never offered to a host. A name
      // offset outside the string table is skipped.
      if (symbol.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) ||
          symbol.st_name >= strings.sh_size)
        continue;
      const char* name = bytes.data() + strings.sh_offset + symbol.st_name;
      // strnlen stops at the end of the string table, so a name with no terminator cannot read
      // past it.
      names.emplace(name, strnlen(name, strings.sh_size - symbol.st_name));
    }
  }
  return names;
}

using SharedAlive = bool (*)();

// Receives the module's console text once installed through the hook.
struct ModuleConsole : zan::CConsole
{
  std::vector<std::string> lines;
  // This must be set before the sink is installed, because addText calls it without checking for
  // null.
  SharedAlive sharedAlive = nullptr;
  bool sharedAliveAtFinalize = false;
  void clear() override {}
  void addText(const char* t) override
  {
    lines.emplace_back(t);
    // Records whether the module's shared object was still alive at the moment finalizing was
    // announced, rather than after the unload.
    if (lines.back() == "Finalizing application...")
      sharedAliveAtFinalize = sharedAlive();
  }
};

TEST(Module, ExportsExactlyItsEntryPoints)
{
  const std::set<std::string> entryPoints{"ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit", "GetPluginFactory"};
  EXPECT_EQ(definedExports(ZAN_MODULE_PATH), entryPoints);
  // The test build adds its hooks and nothing else.
  std::set<std::string> rest;
  // The test build may add only names that start with "zanTest". Any other extra export ends up in
  // rest and fails the check.
  for (const std::string& name : definedExports(ZAN_TEST_MODULE_PATH))
    if (!entryPoints.count(name) && name.rfind("zanTest", 0) != 0)
      rest.insert(name);
  EXPECT_EQ(rest, std::set<std::string>{});
}

// A host may load the module, call its entry points and unload it, more than once.
TEST(Module, EntryPointsAnswerAndTheModuleUnloads)
{
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // This also requires that no earlier test left the module loaded, because a second dlopen
    // would only raise the reference count and the unload check would then fail.
    ASSERT_FALSE(isMapped(ZAN_MODULE_PATH));
    // RTLD_NOW makes an unresolved symbol fail here instead of at the first call, and RTLD_LOCAL
    // keeps the module's symbols out of the process's global scope.
    void* module = dlopen(ZAN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_TRUE(isMapped(ZAN_MODULE_PATH));
    for (const char* entry : {"ModuleEntry", "bundleEntry"}) {
      // The entry calls take the library handle, while the exit calls take no argument.
      auto call = reinterpret_cast<bool (*)(void*)>(dlsym(module, entry));
      ASSERT_NE(call, nullptr) << entry;
      EXPECT_TRUE(call(module));
    }
    for (const char* entry : {"ModuleExit", "bundleExit"}) {
      auto call = reinterpret_cast<bool (*)()>(dlsym(module, entry));
      ASSERT_NE(call, nullptr) << entry;
      EXPECT_TRUE(call());
    }
    ASSERT_EQ(dlclose(module), 0);
    EXPECT_FALSE(isMapped(ZAN_MODULE_PATH));
  }
}

TEST(Module, LoadingStartsTheApplicationAndUnloadingFinalizesIt)
{
  void* module = dlopen(ZAN_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto startupText = reinterpret_cast<const char* (*)()>(dlsym(module, "zanTestStartupText"));
  auto setSink = reinterpret_cast<void (*)(zan::CConsole*)>(dlsym(module, "zanTestSetConsoleSink"));
  auto projectAttr = reinterpret_cast<bool (*)(const char*, char*, size_t)>(dlsym(module, "zanTestProjectAttr"));
  ModuleConsole console;
  console.sharedAlive = reinterpret_cast<SharedAlive>(dlsym(module, "zanTestSharedObjectAlive"));
  ASSERT_TRUE(startupText && setSink && projectAttr && console.sharedAlive);

  // The result is copied at once, because the text belongs to the module and goes away at dlclose.
  const std::string text = startupText();
  // rfind with position 0 only matches at the very start, so this is a prefix test.
  EXPECT_EQ(text.rfind("Initializing application...\n", 0), 0u) << text;
  EXPECT_NE(text.find("loadXMLData \"SharedData.xml\""), std::string::npos) << text;
  char value[256];
  ASSERT_TRUE(projectAttr("plugin-uuid", value, sizeof value));
  EXPECT_STREQ(value, "ED2270CE-DA85-460E-BDD8-74EDC103D517");
  ASSERT_TRUE(projectAttr("app-name", value, sizeof value));
  EXPECT_STREQ(value, "Brindlehall Plus");
  // The application path is the bundle the module was loaded from.
  auto appPath = reinterpret_cast<bool (*)(char*, size_t)>(dlsym(module, "zanTestAppPath"));
  ASSERT_NE(appPath, nullptr);
  char path[4096];
  ASSERT_TRUE(appPath(path, sizeof path));
  const std::string modulePath = ZAN_TEST_MODULE_PATH;
  // Keeps the path up to and including ".vst3". For example, "/b/P.vst3/Contents/x/m.so" gives
  // "/b/P.vst3".
  EXPECT_EQ(path, modulePath.substr(0, modulePath.find(".vst3/") + 5));

  // The sink is installed only now, so the console records what the unload prints and nothing from
  // loading. That is why exactly one line is expected.
  setSink(&console);
  ASSERT_EQ(dlclose(module), 0);
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Finalizing application...");
  EXPECT_TRUE(console.sharedAliveAtFinalize);
  EXPECT_FALSE(isMapped(ZAN_TEST_MODULE_PATH));
}

// The module's resource table: the nine fonts and the 24 image sets in the
// product's order, then the data rows in theirs (the preset lists'
// defaults may not all be there yet; those that are keep their place).
TEST(Module, ResourceTableKeepsTheProductsOrder)
{
  void* module = dlopen(ZAN_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto resourceNames = reinterpret_cast<bool (*)(char*, size_t)>(dlsym(module, "zanTestResourceNames"));
  ASSERT_NE(resourceNames, nullptr);
  std::vector<char> buffer(16384);
  ASSERT_TRUE(resourceNames(buffer.data(), buffer.size()));
  std::vector<std::string> names;
  // The names arrive as one text, with one name per line.
  std::istringstream lines(buffer.data());
  for (std::string line; std::getline(lines, line);)
    names.push_back(line);
  EXPECT_EQ(dlclose(module), 0);

  std::vector<std::string> leading;
  for (const char* font : {"base_b", "base", "compact", "compact-small", "micro", "micro-sm2", "micro-sm", "small",
                           "title"})
    leading.push_back(std::string("../../../Gfx/Fonts/") + font + ".fnt");
  for (const char* set : {"button", "buttonab", "checkbox", "colorpicker", "csurface", "editbox", "framedecor",
                          "framex1", "framex2", "groupcaption", "instancename", "knob4", "knoblabels", "multichange",
                          "popup2", "popup", "ruler", "scroller", "shadow", "shadowhard", "shadowknob", "statusbar",
                          "texture", "zandmer"})
    leading.push_back(std::string("../../../Gfx/Imagesets/") + set + ".is");
  ASSERT_GE(names.size(), leading.size());
  // The first 33 names must be the 9 fonts followed by the 24 image sets, exactly in this order.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + long(leading.size())), leading);

  const std::vector<std::string> dataOrder = {
      "AppDataLocal_diff-presets",     "AppDataLocal_mode-presets", "FactoryROM.cbf",
      "SharedData.xml",                "UserInterface.xml",         "AppDataLocal_ui-palette-cache",
      "AppDataLocal_uicolor-name",     "AppDataLocal_uicolor-palette", "AppDataGlobal_uicolor-presets"};
  EXPECT_EQ(std::vector<std::string>(names.begin() + long(leading.size()), names.end()), dataOrder);
  // 9 fonts plus 24 image sets plus the 9 data rows give 42.
  EXPECT_EQ(names.size(), 42u);
}

// A host may load and unload the module many times in one process; no
// thread or descriptor of a load outlives it.
TEST(Module, RepeatedLoadsStartCleanEachTime)
{
  for (int i = 0; i < 3; ++i) {
    // The baseline is taken again on each round, so a thread or descriptor left over from one load
    // shows up in that round.
    const int descriptors = countEntries("/proc/self/fd");
    const int threads = countEntries("/proc/self/task");
    void* module = dlopen(ZAN_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto startupText = reinterpret_cast<const char* (*)()>(dlsym(module, "zanTestStartupText"));
    EXPECT_EQ(std::string(startupText()).rfind("Initializing application...\n", 0), 0u);
    ASSERT_EQ(dlclose(module), 0);
    EXPECT_FALSE(isMapped(ZAN_TEST_MODULE_PATH));
    EXPECT_EQ(countEntries("/proc/self/fd"), descriptors);
    EXPECT_EQ(countEntries("/proc/self/task"), threads);
  }
}

// A change a shared parameter made just before the host unloads the module
// is still waiting for the store's writer thread: the unload writes it, and
// the writer ends with the module.
TEST(Module, UnloadingStoresPendingChangesAndEndsTheWriter)
{
  char pattern[] = "/tmp/zan_module_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path config = std::filesystem::path(pattern) / "config";
  const char* previous = getenv("XDG_CONFIG_HOME");
  const std::string kept = previous ? previous : "";
  // This is set before loading so that the module's store writes into the temporary folder and not
  // the user's settings.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  const int threads = countEntries("/proc/self/task");
  void* module = dlopen(ZAN_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto setLater = reinterpret_cast<bool (*)(const char*, const char*)>(dlsym(module, "zanTestSetLocalStringLater"));
  ASSERT_NE(setLater, nullptr);
  // Measured after loading but before any change, so the next count isolates the writer thread
  // that the changes start.
  const int loaded = countEntries("/proc/self/task");
  ASSERT_TRUE(setLater("unload-check", "first"));
  // Two changes to the same key while the writer is pending. Only the second may end up on disk,
  // which the file check below shows.
  ASSERT_TRUE(setLater("unload-check", "last"));
  EXPECT_EQ(countEntries("/proc/self/task"), loaded + 1) << "the writer runs";
  ASSERT_EQ(dlclose(module), 0);
  EXPECT_FALSE(isMapped(ZAN_TEST_MODULE_PATH));
  // Back to the count from before loading, so the writer ended during dlclose and did not outlive
  // it.
  EXPECT_EQ(countEntries("/proc/self/task"), threads);

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(config))
    if (entry.path().filename() == "unload-check")
      files.push_back(entry.path());
  // A single file means the key was stored in one place only, wherever it sits under the
  // configuration folder.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(zantest::fileItem(files[0]), zantest::stringPayload("last"));

  // The old XDG_CONFIG_HOME is restored, or removed if it was not set, so later tests see the
  // environment as it was.
  if (previous)
    setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  // The error_code overload is used so that a failed cleanup cannot throw out of the test.
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
}

} // namespace
