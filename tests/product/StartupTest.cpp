#include "product/Startup.h"

#include "product/TypeTables.h"
#include "Sources/Audio/Params/AudioParamData.h"
#include "Sources/Core/Objects/Application.h"
#include "Sources/Core/Runtime/BuildInfo.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/ProcessSeed.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Other/Interface/AudioVizSlotManager.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Presets/FileDialog.h"
#include "Sources/UI/UIEventBridge.h"
#include "Sources/UI/Window/WindowRendererRegistry.h"
#include "tests/core/ObjectTestUtil.h"

#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<void (*)()> gTeardowns;

void keepTeardown(void (*teardown)())
{
  gTeardowns.push_back(teardown);
}

// Notes whether the shared object was still there when the application said
// goodbye.
struct FinalizeWatch : zantest::ConsoleCapture
{
  bool sharedAliveAtFinalize = false;
  void addText(const char* t) override
  {
    if (std::string(t) == "Finalizing application...")
      sharedAliveAtFinalize = zan::CObject::getSharedObject() != nullptr;
    ConsoleCapture::addText(t);
  }
};

std::string projectAttr(const char* name)
{
  zan::CObject* project = zan::CObject::getSharedObject()->findObject(zan::CString("shared::project"));
  return project ? zantest::text(project->getAttrString(name)) : "<no project>";
}

TEST(Startup, RunsTheListAndTearsItDownInReverse)
{
  FinalizeWatch console;
  gTeardowns.clear();
  zan::runStartup(&keepTeardown);

  EXPECT_EQ(console.lines.at(0), "Initializing application...");
  ASSERT_NE(zan::CApplication::get(), nullptr);
  ASSERT_NE(zan::CObject::getSharedObject(), nullptr);
  const std::vector<std::pair<const char*, const char*>> identity = {
      {"plugin-uuid", "ED2270CE-DA85-460E-BDD8-74EDC103D517"},
      {"app-vendor", "Zandmer"},
      {"app-vendor-url", "https://zandmer.example"},
      {"app-vendor-email", "support@zandmer.example"},
      {"app-name", "Brindlehall Plus"},
      {"plugin-category-vst3", "Fx|Reverb"},
      {"app-version", "1.7.0"},
  };
  for (const auto& [name, value] : identity)
    EXPECT_EQ(projectAttr(name), value) << name;
  EXPECT_NE(zan::CCreatorRegistry::find("core:object"), nullptr);
  EXPECT_NE(zan::gResourceMap.find(zan::CString("SharedData.xml")), nullptr);
  EXPECT_EQ(zan::gBuildInfo.count(), 5u);
  EXPECT_EQ(zantest::text(zan::gAuthorName), "The Brindlehall Plus developers");
  EXPECT_GE(zan::gProcessorCount, 1u);
  // The test program stands where the module would: its folder is the
  // application path, and the folder above holds it.
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const std::string exeFolder = std::string(exe).substr(0, std::string(exe).rfind('/'));
  EXPECT_EQ(zantest::text(zan::CSystem::appPath()), exeFolder);
  EXPECT_EQ(zantest::text(zan::CSystem::appFolder()), exeFolder.substr(0, exeFolder.rfind('/') + 1));

  // The first exporting collector makes the slot table; unloading ends it.
  uint32_t collectorId = 0;
  ASSERT_NE(zan::CAudioVizSlotManager::acquireShared(collectorId), nullptr);
  // A renderer still filed at unload is forgotten.
  const uint32_t renderer = zan::gWindowRendererRegistry.add(nullptr);
  ASSERT_EQ(zan::gWindowRendererRegistry.count(), 1);

  // The file-dialog registry takes requests; unloading drops those pending.
  zan::CMainLoop loop;
  zan::CObject* requester = zan::CObject::createObject();
  requester->initRoot(zan::CObjectTree::create());
  zan::CFileDialogParams request;
  EXPECT_EQ(zantest::firstLine(zan::CFileDialog::show(requester, request)), "");
  EXPECT_EQ(zan::CFileDialog::pendingCount(), 1u);
  zan::CObject::destroyObject(requester);

  for (auto it = gTeardowns.rbegin(); it != gTeardowns.rend(); ++it)
    (*it)();
  EXPECT_EQ(zan::CAudioVizSlotManager::getShared(), nullptr);
  EXPECT_EQ(zan::CFileDialog::pendingCount(), 0u);
  EXPECT_EQ(zan::gWindowRendererRegistry.count(), 0);
  EXPECT_GT(zan::gWindowRendererRegistry.add(nullptr), renderer) << "numbers are handed out once";
  zan::clearWindowRendererRegistry();
  EXPECT_EQ(console.lines.back(), "Finalizing application...");
  EXPECT_TRUE(console.sharedAliveAtFinalize);
  EXPECT_EQ(zan::CApplication::get(), nullptr);
  EXPECT_EQ(zan::CObject::getSharedObject(), nullptr);
  EXPECT_EQ(zan::CCreatorRegistry::find("core:object"), nullptr);
  EXPECT_EQ(zan::CObjectClass::recordCount(), 0);
  EXPECT_TRUE(zan::gResourceMap.isEmpty());
  EXPECT_EQ(zan::gBuildInfo.count(), 0u);
}

TEST(Startup, StepsAreInTheirFixedOrderAndEndWithTheExitHook)
{
  for (int32_t i = 1; i < zan::gStartupStepCount; ++i)
    EXPECT_LT(zan::gStartupSteps[i - 1].number, zan::gStartupSteps[i].number) << zan::gStartupSteps[i].global;
  const zan::CStartupStep& last = zan::gStartupSteps[zan::gStartupStepCount - 1];
  EXPECT_EQ(last.number, 34u);
  EXPECT_EQ(last.teardown, &zan::finalizeApplicationAtExit);

  // Globals that share a subsystem keep rows of their own.
  const struct
  {
    uint32_t number;
    const char* global;
    void (*teardown)();
  } rows[] = {
      {24, "parameter data's empty raw buffer", &zan::CAudioParamData::releaseEmptyRaw},
      {27, "window-renderer registry", &zan::clearWindowRendererRegistry},
      {30, "posted-event map", &zan::CUIEventBridge::freePostedEvents},
  };
  for (const auto& row : rows) {
    const zan::CStartupStep* step = nullptr;
    for (int32_t i = 0; i < zan::gStartupStepCount; ++i)
      if (zan::gStartupSteps[i].number == row.number)
        step = &zan::gStartupSteps[i];
    ASSERT_NE(step, nullptr) << row.number;
    EXPECT_STREQ(step->global, row.global) << row.number;
    EXPECT_EQ(step->teardown, row.teardown) << row.number;
  }
  for (int32_t i = 0; i < zan::gStartupStepCount; ++i) {
    if (zan::gStartupSteps[i].teardown == &zan::CUIEventBridge::freePostedEvents) {
      EXPECT_EQ(zan::gStartupSteps[i].number, 30u) << "the posted-event map is freed at its own row only";
    }
  }
}

TEST(ProcessSeed, DrawsFromManyThreadsAreAllDifferent)
{
  zan::initProcessSeed();
  constexpr int kThreads = 4;
  constexpr int kDraws = 2000;
  std::vector<std::vector<uint64_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kDraws; ++i)
        drawn[size_t(t)].push_back(zan::takeProcessSeed());
    });
  for (std::thread& thread : threads)
    thread.join();
  std::set<uint64_t> all;
  for (const auto& values : drawn)
    all.insert(values.begin(), values.end());
  ASSERT_EQ(all.size(), size_t(kThreads * kDraws));
  // One counter moved on by one per draw: the values are a gap-free run.
  EXPECT_EQ(*all.rbegin() - *all.begin(), uint64_t(kThreads * kDraws - 1));
  zan::releaseProcessSeed();
}

TEST(BuildInfo, HasExactlyTheFiveKeysOfThePlatformItWasBuiltFor)
{
  zan::CMap<zan::CString, zan::CString> info;
  zan::parseBuildInfo(info, zan::kBuildInfoText);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& node : info)
    pairs.emplace_back(zantest::text(node.key), zantest::text(node.value));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"_build-arch-list", "x86_64"},
      {"_build-plat", "gcc-linux64"},
      {"_bundle-id", "example.zandmer.audio-plugins.VST3.BrindlehallPlus"},
      {"_is-release-version", "true"},
      {"_plugin-format", "VST3"},
  };
  EXPECT_EQ(pairs, expected);
}

TEST(BuildInfo, PiecesAndRepeatedKeys)
{
  zan::CMap<zan::CString, zan::CString> info;
  zan::parseBuildInfo(info, "a=b=c;;=word;k=1;k=2;solo");
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& node : info)
    pairs.emplace_back(zantest::text(node.key), zantest::text(node.value));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a", "b"}, {"k", "2"}, {"solo", ""}, {"word", ""}};
  EXPECT_EQ(pairs, expected);
  zan::parseBuildInfo(info, nullptr);
  EXPECT_TRUE(info.isEmpty());
}

} // namespace
