// The module loaded as a host loads it, from a bundle copied into a folder
// of the test's own, its instance made over settings that are no files: a
// FIFO (whose open waits for a writer) or a link to a pipe that never gives a
// byte, at every item an instance reads as it is made, in each folder the
// items are looked for in. A load that waits for ever ends the program by
// its alarm.

#include "Sources/Core/Runtime/Console.h"
#include "tests/core/HangAlarm.h"
#include "tests/core/NonFileNodes.h"
#include "tests/core/TempFolder.h"
#include "tools/common/CommandLine.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Steinberg;

// The local items an instance reads as it is made.
const char* const kItemsReadAtCreation[] = {"ccmap",           "default-preset",   "uicolor-name",
                                            "uicolor-palette", "integration-time", "release-time",
                                            "peak-level-hold-time", "ui-scale"};

struct Lines : zan::CConsole
{
  std::vector<std::string> lines;
  void clear() override {}
  void addText(const char* text) override { lines.emplace_back(text); }
};

// What a host sees of an instance: its state and every parameter's value.
struct Seen
{
  std::vector<uint8_t> state;
  std::vector<double> values;
  bool operator==(const Seen& other) const { return state == other.state && values == other.values; }
};

class ModuleSettingsNodes : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FALSE(folder.path().empty());
    const fs::path original = fs::path(ZAN_TEST_MODULE_PATH).parent_path().parent_path().parent_path();
    bundle = fs::path(folder.path()) / original.filename();
    fs::copy(original, bundle, fs::copy_options::recursive);
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    hadConfig = previous != nullptr;
    keptConfig = previous ? previous : "";
    config = fs::path(folder.path()) / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  void TearDown() override
  {
    if (hadConfig)
      setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

  fs::path besideBundle(const char* name) const { return bundle.parent_path() / name; }

  // Loads the module, makes an instance and takes what it shows, then
  // unloads; the module's console lines from the instance's making on.
  Seen instanceSeen(Lines& console)
  {
    Seen seen;
    IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
    zan::CVst3Module module;
    zan::CError* e = module.load(bundle.string(), host->unknownCast());
    EXPECT_EQ(e, nullptr) << zan::takeFirstLine(e);
    if (e)
      return seen;
    auto setSink = reinterpret_cast<void (*)(zan::CConsole*)>(dlsym(module.libraryHandle(), "zanTestSetConsoleSink"));
    EXPECT_NE(setSink, nullptr);
    if (!setSink)
      return seen;
    setSink(&console);
    {
      TUID cid;
      zan::CVst3Instance instance;
      e = zan::findFirstEffectClass(module.factory(), cid);
      if (!e)
        e = instance.create(module.factory(), cid, host->unknownCast());
      EXPECT_EQ(e, nullptr) << zan::takeFirstLine(e);
      if (!e) {
        IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
        EXPECT_EQ(instance.component()->getState(stream.get()), kResultOk);
        seen.state = stream->bytes();
        for (int32 i = 0; i < instance.controller()->getParameterCount(); ++i) {
          Vst::ParameterInfo info{};
          EXPECT_EQ(instance.controller()->getParameterInfo(i, info), kResultOk);
          seen.values.push_back(instance.controller()->getParamNormalized(info.id));
        }
      }
    }
    setSink(nullptr);
    module.unload();
    return seen;
  }

  zantest::TempFolder folder;
  fs::path bundle;
  fs::path config;
  bool hadConfig = false;
  std::string keptConfig;
};

// The instance is made with what a fresh one shows, and each item is named
// once as the FIFO it is.
TEST_F(ModuleSettingsNodes, AnInstanceIsMadeWithTheDefaultsAndEachItemNamedOnce)
{
  Lines freshConsole;
  const Seen fresh = instanceSeen(freshConsole);
  ASSERT_FALSE(fresh.state.empty());
  ASSERT_FALSE(fresh.values.empty());

  struct Folder
  {
    const char* what;
    fs::path items;
  };
  const Folder folders[] = {
      {"the user's settings folder", config / "Zandmer/Audio Plug-Ins/Brindlehall Plus"},
      {"the settings folder beside the bundle", besideBundle("Zandmer Settings") / "Audio Plug-Ins/Brindlehall Plus"},
      {"the product's folder beside the bundle", besideBundle("Brindlehall Plus")},
  };
  zantest::NodeMaker maker;
  for (const Folder& where : folders)
    for (zantest::ENode node : {zantest::ENode::kFifo, zantest::ENode::kLinkToHeldPipe}) {
      const std::string what = std::string(zantest::kindOf(node).what) + " in " + where.what;
      SCOPED_TRACE(what);
      fs::create_directories(where.items);
      for (const char* item : kItemsReadAtCreation)
        ASSERT_EQ(maker.make(node, (where.items / item).string()), "");
      Lines console;
      {
        const zantest::HangAlarm alarm(10, "an instance made over " + what);
        EXPECT_TRUE(instanceSeen(console) == fresh) << "a value other than a fresh instance's";
      }
      for (const char* item : kItemsReadAtCreation) {
        const std::string named =
            "Settings file '" + (where.items / item).string() + "' cannot be read (it is a FIFO, not a file)";
        int lines = 0;
        for (const std::string& line : console.lines)
          lines += line.rfind(named, 0) == 0;
        EXPECT_EQ(lines, 1) << item;
      }
      EXPECT_EQ(console.lines.size(), freshConsole.lines.size() + std::size(kItemsReadAtCreation));
      fs::remove_all(besideBundle("Zandmer Settings"));
      fs::remove_all(besideBundle("Brindlehall Plus"));
      fs::remove_all(config);
    }
}

} // namespace
