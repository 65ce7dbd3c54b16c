// State blobs from presets and host state: a parameter's load fails with a
// report and changes nothing (values, defaults, listeners, queue, undo
// entry), or takes values that lie within the description's ranges.
//
// Input: byte 0 chooses the parameter (bit 0: float pairs or strings),
// asDefaults (bit 1) and the selection (bits 2-3: every group, one group,
// one element, the whole layout behind one base element); the rest is the
// blob.

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamUndoData.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzCollectorWorld.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using zanfuzz::check;

// Counts the updates of one parameter.
struct Listener : zan::CUpdateListener
{
  ~Listener() override { detach(); }
  void onUpdate(const zan::CUpdate*) override { ++calls; }
  int calls = 0;
};

struct World : zanfuzz::FuzzCollectorWorld
{
  zan::CAudioParamInfo infos[2];
  zan::CAudioParam* params[2] = {};
  Listener listeners[2];
  // The blobs of the starting values and defaults.
  zan::CByteBuffer startValues[2];
  zan::CByteBuffer startDefaults[2];

  World()
  {
    describe(0, 2, zan::kParamFloat, "shared::real", "-10 -10", "10 10", "1 2,3 4;5 6");
    describe(1, 1, zan::kParamString, "shared::text", "", "", "a;b,c");
  }

  void describe(int i, int32_t size, uint32_t type, const char* converter, const char* lo, const char* hi,
                const char* def)
  {
    zan::CAudioParamInfo& info = infos[i];
    zan::CAudioParamLayout layout;
    layout.elementSize = size;
    layout.dataType = type;
    info.setLayout(layout);
    for (int32_t k = 0; k < size; ++k)
      info.addConverterName(converter);
    check(!info.parseConverterNames());
    check(!info.parseMinMaxValues(lo, hi));
    check(!info.defaults().parseDefValues(def, info));
    info.setRegistryFlags(true, true, false);
    const zan::CString name = i == 0 ? "plugin.pairs" : "plugin.texts";
    info.setNames(name, name, "");
    params[i] = collector->findParam(name);
    zan::CAudioParamChangeContext context;
    context.applyNow = true;
    params[i]->setInfo(&info, nullptr, &context);
    listeners[i].setNotifier(collector, uint64_t(uintptr_t(params[i])));
    params[i]->save(startValues[i], nullptr, -1);
    zan::CWriteSeqBuffer out;
    check(!out.writeString(name));
    check(!params[i]->getDefaults().save(out, -1));
    startDefaults[i].setSize(out.getSize());
    out.copyTo(startDefaults[i].data());
  }

  // Values (base values too) and defaults as they started.
  void restore(int i)
  {
    zan::CAudioParamChangeContext context;
    check(!params[i]->load(startDefaults[i], nullptr, true, &context, -1, -1, true));
    check(!params[i]->load(startValues[i], nullptr, false, &context, 9999, -1, true));
    check(!params[i]->load(startValues[i], nullptr, false, &context, -1, -1, true));
    drainQueue();
  }

};

std::vector<uint8_t> recordOf(zan::CAudioParam* p, bool defaults)
{
  // The storage record through a blob of the parameter itself.
  zan::CByteBuffer blob;
  if (!defaults) {
    p->save(blob, nullptr, -1);
  } else {
    zan::CWriteSeqBuffer out;
    check(!p->getDefaults().save(out, -1));
    blob.setSize(out.getSize());
    out.copyTo(blob.data());
  }
  return std::vector<uint8_t>(blob.data(), blob.data() + blob.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static World* world = new World; // kept for the process: the converters are shared data
  if (size < 1 || size > (1 << 16))
    return 0;
  const int which = data[0] & 1;
  const bool asDefaults = (data[0] & 2) != 0;
  const int32_t selections[4][2] = {{-1, -1}, {1, -1}, {1, 2}, {9999, 1}};
  const int32_t* sel = selections[(data[0] >> 2) & 3];
  zan::CAudioParam* p = world->params[which];
  const zan::CAudioParamInfo& info = world->infos[which];

  const std::vector<uint8_t> values = recordOf(p, false);
  const std::vector<uint8_t> defaults = recordOf(p, true);
  const int calls = world->listeners[which].calls;
  zan::CByteBuffer blob;
  blob.setSize(uint32_t(size - 1));
  if (size > 1)
    std::memcpy(blob.data(), data + 1, size - 1);
  zan::CAudioParamUndoData* undo = zan::CAudioParamUndoData::create("fuzz", false, -1);
  zan::CAudioParamChangeContext context;
  context.undoData = undo;
  zan::CError* e = p->load(blob, nullptr, asDefaults, &context, sel[0], sel[1], true);
  if (e) {
    zan::CError::destroy(e);
    check(recordOf(p, false) == values);
    check(recordOf(p, true) == defaults);
    check(world->listeners[which].calls == calls);
    check(!undo->hasSnapshots());
    zan::CAudioParamChangeList* queue = nullptr;
    {
      zan::CUnfairLockGuard spin(world->env->lock);
      queue = world->collector->takeAudioQueue();
    }
    check(!queue || queue->isEmpty());
    zan::CAudioParamChangeList::destroy(queue);
  } else if (info.getDataType() == zan::kParamFloat) {
    const zan::CAudioParamStorage& s = asDefaults ? p->getDefaults() : p->getValues();
    for (int32_t g = 0; g < s.getGroupCount(); ++g)
      for (int32_t k = 0; k < s.getElementCount(g) * info.getElementSize(); ++k) {
        const double v = s.getGroupValues(g)[k];
        check(v >= -10.0 && v <= 10.0);
      }
  }
  zan::CAudioParamUndoData::destroy(undo);
  world->restore(which);
  return 0;
}
