// Loads the built module as a host would and unloads it again.

#include "Sources/Core/Console.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool isMapped(const std::string& path)
{
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(path) != std::string::npos)
      return true;
  return false;
}

using SharedAlive = bool (*)();

// Receives the module's console text once installed through the hook.
struct ModuleConsole : zan::CConsole
{
  std::vector<std::string> lines;
  SharedAlive sharedAlive = nullptr;
  bool sharedAliveAtFinalize = false;
  void clear() override {}
  void addText(const char* t) override
  {
    lines.emplace_back(t);
    if (lines.back() == "Finalizing application...")
      sharedAliveAtFinalize = sharedAlive();
  }
};

TEST(Module, ExportsOnlyItsEntryPointsAndUnloads)
{
  ASSERT_FALSE(isMapped(ZAN_MODULE_PATH));
  void* module = dlopen(ZAN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_TRUE(isMapped(ZAN_MODULE_PATH));
  for (const char* entry : {"ModuleEntry", "bundleEntry"}) {
    auto call = reinterpret_cast<bool (*)(void*)>(dlsym(module, entry));
    ASSERT_NE(call, nullptr) << entry;
    EXPECT_TRUE(call(nullptr));
  }
  for (const char* entry : {"ModuleExit", "bundleExit"}) {
    auto call = reinterpret_cast<bool (*)()>(dlsym(module, entry));
    ASSERT_NE(call, nullptr) << entry;
    EXPECT_TRUE(call());
  }
  for (const char* hidden : {"zanTestStartupText", "_ZN3zan14startApplicationEv", "_ZN3zan12writeConsoleEPKcb"})
    EXPECT_EQ(dlsym(module, hidden), nullptr) << hidden;
  ASSERT_EQ(dlclose(module), 0);
  EXPECT_FALSE(isMapped(ZAN_MODULE_PATH));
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

  const std::string text = startupText();
  EXPECT_EQ(text.rfind("Initializing application...\n", 0), 0u) << text;
  EXPECT_NE(text.find("loadXMLData \"SharedData.xml\""), std::string::npos) << text;
  char value[256];
  ASSERT_TRUE(projectAttr("plugin-uuid", value, sizeof value));
  EXPECT_STREQ(value, "ED2270CE-DA85-460E-BDD8-74EDC103D517");
  ASSERT_TRUE(projectAttr("app-name", value, sizeof value));
  EXPECT_STREQ(value, "Brindlehall Plus");

  setSink(&console);
  ASSERT_EQ(dlclose(module), 0);
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Finalizing application...");
  EXPECT_TRUE(console.sharedAliveAtFinalize);
  EXPECT_FALSE(isMapped(ZAN_TEST_MODULE_PATH));
}

// A host may load and unload the module many times in one process.
TEST(Module, RepeatedLoadsStartCleanEachTime)
{
  for (int i = 0; i < 3; ++i) {
    void* module = dlopen(ZAN_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto startupText = reinterpret_cast<const char* (*)()>(dlsym(module, "zanTestStartupText"));
    EXPECT_EQ(std::string(startupText()).rfind("Initializing application...\n", 0), 0u);
    ASSERT_EQ(dlclose(module), 0);
    EXPECT_FALSE(isMapped(ZAN_TEST_MODULE_PATH));
  }
}

} // namespace
