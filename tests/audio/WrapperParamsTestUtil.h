#pragma once
// The effect's host parameters and programs on the fixture product
// tests/audio/resources/ParamsFixture.xml: a factory bank of programs
// embedded under "ParamsFixtureBank" before the effect is built, the effect
// initialised with a recording component handler, and the interface base's
// client messages as an editor sends them. The effect is made on a thread
// with a main loop on a virtual clock, so its host call pump ticks when the
// test reads what the host heard, or, as in a host whose context offers no
// run loop, on a thread without one, so nothing ticks; every call the host
// heard must have come on this thread with no framework lock held.

#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Audio/VST/AudioWrapperVST3Parameter.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/Audio/VST/HostCallPump.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "tests/audio/ParamRegistryTestUtil.h"
#include "tests/audio/WrapperTestUtil.h"
#include "tools/vst3host/ComponentHandler.h"
#include "vst3/helpers/IPtr.h"

#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

namespace zantest {

using Call = zan::CRecordingComponentHandler::CCall;

// Host ids of the fixture.
enum : Steinberg::Vst::ParamID
{
  kBypassId = 0,
  kTimeId = 1,
  kEQLoId = 2,
  kEQHiId = 3,
  kFarId = 4,
  kProgramId = 999,
};

// Program i: time 1 + 0.25 i s, the bands -6 + i/2, i/4 and 6 - i/2 dB. Program 0
// is "tbqz:Warm Hall", program 1 has no registry prefix.
inline std::string programName(int i)
{
  if (i == 0)
    return "tbqz:Warm Hall";
  if (i == 1)
    return "Bare Name";
  return "tbqz:Program " + std::to_string(i);
}

inline void fillFixtureBank(zan::CAudioPresetBank& bank, int programs)
{
  for (int i = 0; i < programs; ++i) {
    zan::CAudioPreset& p = *bank.addPreset();
    p.setName(zan::CString(programName(i).c_str()));
    p.findOrAddEntry(zan::CString("time"))->value = floatBlob("plugin.modMain.time", {1.0 + 0.25 * i});
    p.findOrAddEntry(zan::CString("eq"))->value =
        blobOf("plugin.modMain.eq", zan::kParamFloat, {{-6.0 + 0.5 * i, 0.25 * i, 6.0 - 0.5 * i}});
  }
}

class ParamsWorld : public WrapperWorld
{
protected:
  // Embeds a bank of that many programs (none: the registry's one default)
  // and initialises the effect with a recording handler; without a run loop
  // the thread has no main loop, so the host call pump never ticks.
  void build(int programs, bool runLoop = true)
  {
    if (programs > 0) {
      zan::CAudioPresetBank bank;
      fillFixtureBank(bank, programs);
      embedBank(bank);
    }
    mainThread = pthread_self();
    if (runLoop)
      loop.reset(new zan::CMainLoop(&clock));
    effect = static_cast<zan::CAudioWrapperVST3*>(
        static_cast<Steinberg::Vst::IAudioProcessor*>(zan::CAudioWrapperVST3::createInstance(nullptr)));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->initialize(nullptr), Steinberg::kResultOk);
    handler = Steinberg::owned(new zan::CRecordingComponentHandler);
    ASSERT_EQ(effect->setComponentHandler(handler.get()), Steinberg::kResultOk);
    collector = effect->processContext.collector;
  }

  void TearDown() override
  {
    if (effect)
      effect->release();
    effect = nullptr;
    loop.reset();
    zan::gResourceMap.removeKey(zan::CString("ParamsFixtureBank"));
    WrapperWorld::TearDown();
  }

  zan::CAudioParam* param(const char* name) const
  {
    return collector->findParam(zan::CString((std::string("plugin.modMain.") + name).c_str()));
  }
  static double value(zan::CAudioParam* p, int32_t element = 0)
  {
    zan::CAudioParamLock lock(p, nullptr);
    return zan::CAudioParam::readValue(p->getValues(), 0, element);
  }

  static zan::CByteBuffer presetRecord(const zan::CAudioPreset& preset)
  {
    zan::CWriteSeqBuffer out;
    EXPECT_EQ(firstLine(preset.save(out)), "");
    return bufferOf(out);
  }

  // One tick of the host call pump, as the host's loop would run it; nothing
  // without a run loop.
  void tick()
  {
    if (!loop)
      return;
    clock.advance(int64_t(zan::CHostCallPump::kPeriodMs) * 1000000);
    loop->runPending();
  }
  // What the host heard after a tick.
  std::vector<Call> calls()
  {
    tick();
    return heard();
  }
  // What the host heard so far, no tick; each call checked for its thread
  // and for locks held.
  std::vector<Call> heard()
  {
    const std::vector<Call> all = handler->calls();
    for (const Call& c : all) {
      EXPECT_TRUE(pthread_equal(c.thread, mainThread)) << "call of kind " << c.kind << " off the main thread";
      EXPECT_FALSE(c.underLock) << "call of kind " << c.kind << " under a framework lock";
    }
    return all;
  }
  // The calls about one id, in order.
  std::vector<Call> callsFor(int64_t id)
  {
    std::vector<Call> out;
    for (const Call& c : calls())
      if (c.id == id && c.kind != Call::kRestartComponent)
        out.push_back(c);
    return out;
  }

  static Call begin(int64_t id) { return Call{Call::kBeginEdit, id, 0.0, 0}; }
  static Call perform(int64_t id, double v) { return Call{Call::kPerformEdit, id, v, 0}; }
  static Call end(int64_t id) { return Call{Call::kEndEdit, id, 0.0, 0}; }
  static Call listChange(int64_t id, int32_t program) { return Call{Call::kProgramListChange, id, 0.0, program}; }

  // Client messages run on the base as its connector runs them.
  struct Field
  {
    enum Kind
    {
      kU32,
      kText,
      kRecord,
    } kind;
    uint32_t u32;
    std::string text;
    zan::CByteBuffer record;
  };
  static Field u(uint32_t v) { return Field{Field::kU32, v, {}, {}}; }
  static Field s(const char* v) { return Field{Field::kText, 0, v, {}}; }
  static Field r(const zan::CByteBuffer& v) { return Field{Field::kRecord, 0, {}, v}; }

  std::string send(const char* name, const std::vector<Field>& fields)
  {
    zan::CWriteSeqBuffer w;
    EXPECT_EQ(firstLine(w.writeString(zan::CString(name))), "");
    for (const Field& f : fields) {
      if (f.kind == Field::kU32)
        EXPECT_EQ(firstLine(w.writeValue(f.u32)), "");
      else if (f.kind == Field::kText)
        EXPECT_EQ(firstLine(w.writeString(zan::CString(f.text.c_str()))), "");
      else
        EXPECT_EQ(firstLine(w.write(f.record.data(), int32_t(f.record.size()))), "");
    }
    const zan::CByteBuffer block = bufferOf(w);
    zan::CMemoryReader reader(block.data(), int32_t(block.size()));
    auto* connector = dynamic_cast<zan::CParamInterfaceBaseConnector*>(
        effect->rootObject->findObject(zan::CString("plugin.interface-base-connector")));
    EXPECT_NE(connector, nullptr);
    return connector ? firstLine(connector->processClientData(reader)) : "no connector";
  }

  // A value set of param's layout for group 0 from element first.
  static zan::CByteBuffer valueSet(zan::CAudioParam* p, uint32_t first, const std::vector<double>& values,
                                   uint32_t group = 0)
  {
    zan::CAudioParamValueSet set;
    set.group = group;
    set.first = first;
    set.count = int32_t(values.size());
    set.truncate = false;
    set.layout = p->getInfo()->getLayout();
    set.values = values.data();
    zan::CAudioParamData items;
    set.items = &items;
    zan::CWriteSeqBuffer out;
    EXPECT_EQ(firstLine(zan::CAudioParamStorage::saveValueSet(set, out)), "");
    return bufferOf(out);
  }

  // An editor's drag: listens to the parameter once, then sends the values
  // inside the open undo item.
  uint32_t listen(const char* name)
  {
    const uint32_t id = nextListenId++;
    EXPECT_EQ(send("listen-param", {s((std::string("plugin.modMain.") + name).c_str()), u(id)}), "");
    return id;
  }
  void change(uint32_t listenId, uint32_t undoId, zan::CAudioParam* p, uint32_t first, const std::vector<double>& v,
              uint32_t group = 0)
  {
    EXPECT_EQ(send("change-param", {u(listenId), u(undoId), r(valueSet(p, first, v, group))}), "");
  }
  uint32_t listenRegistry()
  {
    const uint32_t id = nextListenId++;
    EXPECT_EQ(send("listen-registry", {s("plugin.param-registry"), u(id)}), "");
    return id;
  }

  zan::CAudioWrapperVST3* effect = nullptr;
  Steinberg::IPtr<zan::CRecordingComponentHandler> handler;
  pthread_t mainThread{};
  zan::CVirtualClock clock;
  std::unique_ptr<zan::CMainLoop> loop;
  zan::CAudioParamCollector* collector = nullptr;

private:
  void embedBank(const zan::CAudioPresetBank& bank)
  {
    zan::CWriteSeqBuffer record;
    ASSERT_EQ(firstLine(bank.save(record)), "");
    zan::CWriteSeqBuffer out;
    ASSERT_EQ(firstLine(out.writeCompressedData(bufferOf(record), zan::makeBlockId("abnk"))), "");
    const uint32_t size = out.getSize();
    mBankRow.assign(4 + size, 0);
    std::memcpy(mBankRow.data(), &size, 4);
    out.copyTo(mBankRow.data() + 4);
    const zan::CResourceRow table[] = {{mBankRow.data(), "ParamsFixtureBank"}, {nullptr, nullptr}};
    zan::registerResourceTable(table);
  }

  std::vector<uint8_t> mBankRow;
  uint32_t nextListenId = 0x10001;
};

} // namespace zantest
