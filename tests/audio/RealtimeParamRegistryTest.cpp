// Program switches and preset activations on another thread reach the
// audio thread as one change list each; applying them in the sub-blocks
// takes nothing from the system and waits on no mutex.

#include "tests/audio/ParamRegistryTestUtil.h"
#include "tests/audio/RealtimeProbe.h"
#include "tests/audio/RealtimeProducer.h"

#include <atomic>
#include <string>
#include <thread>

namespace zantest {
namespace {

using RealtimeParamRegistry = RegistryWorld;

TEST_F(RealtimeParamRegistry, SubBlocksApplyProgramSwitchesOfAnotherThread)
{
  // Float parameters only: string items are copied when applied.
  zan::CAudioParam* time = param("plugin.modMain.time", "1", Stored::kStorable);
  param("plugin.modMain.size", "2", Stored::kStorable);
  zan::CAudioPresetBank bank;
  for (int i = 0; i < 4; ++i)
    bank.addPresetCopy(preset(("P" + std::to_string(i)).c_str(), {{"time", 10 + i}, {"size", 20 + i}}));
  embedBank("TestFactory.cbf", bank);
  zan::CAudioParamRegistry* master = makeRegistry("param-registry", masterAttrs());
  collector->bindAllParams();
  const zan::CByteBuffer record = recordOf(preset("tbqz:A", {{"time", 30}, {"size", 31}}));
  const zan::CAudioParamStorage* values = nullptr;
  uint8_t changed = 0;
  uint32_t mask = 0;
  time->addAudioWatch(&values, &changed, &mask, -1, -1); // the watches are walked too
  {
    zan::CUnfairLockGuard spin(env->lock);
    env->processingActive = true;
  }

  RealtimeProducer producer(1 << 20, [&](int i) {
    if (i % 2)
      master->setCurrentProgram(i % 4, this);
    else
      zan::CError::destroy(activate(master, record, false));
    return true;
  });
  ASSERT_TRUE(producer.stepUntilProduced(20, [&] { runSubBlock(); }, "sub-blocks before the probe"));
  RealtimeProbe probe;
  for (int i = 0; i < 5000; ++i)
    runSubBlock();
  const RealtimeViolations seen = probe.stop();
  producer.stop();
  runSubBlock();

  expectNoViolations(seen, "sub-blocks applying program switches");
  EXPECT_EQ(values->getGroupValues(0)[0], value(time));
}

} // namespace
} // namespace zantest
