// One thread switches programs, activates presets and renames while another
// undoes and redoes. Undo steps change the preset-name parameter, whose
// listener wants the registry mutex while the moving thread holds that
// parameter's lock; the registry thread holds its mutex and waits for
// parameter locks. Neither may wait on the other.

#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "tests/audio/ParamRegistryTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using zantest::firstLine;
using zantest::Stored;

class RegistryThreadsTest : public zantest::RegistryWorld
{
};

TEST_F(RegistryThreadsTest, ProgramSwitchesAndUndoMovesNeverWaitOnEachOther)
{
  zan::CAudioParam* time = param("plugin.modMain.time", "1", Stored::kStorable);
  param("plugin.modMain.size", "2", Stored::kStorable);
  param("plugin.modMain.preset-name", "Init", Stored::kStorable, zan::kParamString);
  zan::CAudioPresetBank bank;
  for (int i = 0; i < 4; ++i)
    bank.addPresetCopy(preset(("tbqz:P" + std::to_string(i)).c_str(), {{"time", 10 + i}, {"size", 20 + i}}));
  embedBank("TestFactory.cbf", bank);
  zan::CAudioParamRegistry* master = makeRegistry("param-registry", masterAttrs());
  collector->bindAllParams();
  std::vector<zan::CByteBuffer> records;
  for (int i = 0; i < 3; ++i)
    records.push_back(recordOf(preset(("tbqz:A" + std::to_string(i)).c_str(), {{"time", 30 + i}})));

  constexpr int kOperations = 400;
  std::atomic<int> finished{0};
  std::thread registryThread([&] {
    for (int i = 0; i < kOperations; ++i) {
      switch (i % 4) {
      case 0:
        master->setCurrentProgram((i / 4) % 4, this);
        break;
      case 1:
        EXPECT_EQ(firstLine(activate(master, records[i % 3], false)), "");
        break;
      case 2:
        master->renamePreset(master->getCurrentProgram(), "R" + zan::CString::fromInt(i), this);
        break;
      default:
        master->exchangeShadowPreset();
        break;
      }
    }
    ++finished;
  });
  std::thread undoThread([&] {
    for (int i = 0; i < kOperations; ++i) {
      int32_t position = 0;
      undoLabels(undo, &position);
      undo->setHistoryPos(i % 2 ? position + 1 : (position > 0 ? position - 1 : 0), true);
      if (i % 16 == 0)
        edit(time, double(i));
    }
    ++finished;
  });

  // A deadlock cannot be joined: report it and leave.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (finished.load() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (finished.load() < 2) {
    std::fprintf(stderr, "registry and undo threads deadlocked\n");
    std::_Exit(1);
  }
  registryThread.join();
  undoThread.join();

  // The program name and the name parameter agree once both have settled.
  master->renamePreset(master->getCurrentProgram(), "Final", this);
  EXPECT_EQ(zantest::text(master->getCurrentProgramName()), "tbqz:Final");
  runSubBlock();
  EXPECT_EQ(audioValue(time), value(time));
}

} // namespace
