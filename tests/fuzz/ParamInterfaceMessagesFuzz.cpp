// Client messages run on a parameter interface base, as editors send them:
// every message either succeeds or is refused with a report, and a refused
// one changes no parameter, no undo history and no subscription.
//
// Input: a sequence of messages, each a byte choosing the message name, a
// byte giving the payload length, then the payload. Before each input the
// base is made anew and given a parameter subscription (listen id 1), a
// registry subscription without registry (id 2) and an open undo item (3).
//
// One message may grow a parameter by tens of thousands of values, and each
// message's check copies both parameters whole: an input ends after
// kMaxMessages messages, or once the parameters hold more than kMaxValues
// values, so that its run time stays bounded.

#include "Sources/Audio/Interface/ParamInterfaceBase.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamChangeList.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/ParamInterfaceConnectorUni.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzCollectorWorld.h"

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zanfuzz::check;
using zanfuzz::ok;

const char* const kNames[] = {"create-undo-data", "remove-undo-data", "submit-undo-data", "request-undo-history",
                              "set-undo-history-pos", "listen-param", "unlisten-param", "change-param",
                              "reset-param", "listen-registry", "unlisten-registry", "set-current-program",
                              "rename-preset", "activate-factory-preset", "activate-preset", "request-preset",
                              "request-bank", "set-default-preset", "activate-default-preset",
                              "exchange-shadow-preset", "update-shadow-preset"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];
constexpr int kMaxMessages = 64;
constexpr int64_t kMaxValues = int64_t(1) << 18;

struct Base : zan::CParamInterfaceBase
{
  static zan::CObject* createObject() { return zan::CObject::createInPool<Base>(); }
  // Gestures begun and not yet ended.
  void beginParamEdit(zan::CAudioParam*, uint32_t, uint32_t) override { ++openGestures; }
  void endParamEdit(zan::CAudioParam*, uint32_t, uint32_t) override { --openGestures; }
  int64_t openGestures = 0;
};

struct World : zanfuzz::FuzzCollectorWorld
{
  zan::CAudioParamInfo infos[2];
  zan::CAudioParam* params[2] = {};
  zan::CObject* connector = nullptr;
  Base* base = nullptr;

  World()
  {
    static const zan::CCreatorEntry table[] = {{"fuzz:param-interface-base", &Base::createObject,
                                                &zan::CParamInterfaceBase::initObjectClass},
                                               {"", nullptr, nullptr}};
    check(!zan::CCreatorRegistry::registerCreators(table));
    params[0] = describe(infos[0], "plugin.modMain.a", zan::kParamFloat, "1;2", true, false);
    params[1] = describe(infos[1], "plugin.modMain.b", zan::kParamString, "x", true, false);
    check(!instance->addChild(connector, "other:param-interface-base-connector-uni", "interface-base-connector",
                              false));
    check(!connector->init());
    // Every group a value set can name, once: the group tables reach their
    // largest size here. They outlive the inputs and are held from pool
    // blocks, which LeakSanitizer does not see, so growing them inside an
    // input would read as a leak.
    for (zan::CAudioParam* p : params) {
      const double value = 0.0;
      zan::CAudioParamData items;
      zan::CAudioParamValueSet set;
      set.group = zan::CAudioParamValueSet::kWholeStorage - 1;
      set.count = 1;
      set.layout = p->getValues().getLayout();
      set.values = &value;
      set.items = &items;
      zan::CAudioParamChangeContext context;
      p->setValues(set, nullptr, &context);
    }
    drainQueue();
    restore();
  }

  // Every parameter back to its defaults, current and audio values, so an
  // input leaves no memory behind.
  void restore()
  {
    for (zan::CAudioParam* p : params) {
      // One set of the whole storage: the defaults' first group.
      const zan::CAudioParamStorage& defaults = p->getDefaults();
      zan::CAudioParamValueSet set;
      set.group = zan::CAudioParamValueSet::kWholeStorage;
      set.count = defaults.getElementCount(0);
      set.truncate = true;
      set.layout = defaults.getLayout();
      set.values = defaults.getGroupValues(0);
      set.items = &defaults.getItems();
      zan::CAudioParamChangeContext context;
      p->setValues(set, nullptr, &context);
    }
    drainQueue();
  }

  void makeBase()
  {
    zan::CObject* b = nullptr;
    check(!instance->addChild(b, "fuzz:param-interface-base", "interface-base", false));
    check(!b->setAttribute("base-connector", "^interface-base-connector", false));
    check(!b->setAttribute("param-collector", "^param-collector", false));
    check(!b->init());
    base = static_cast<Base*>(b);
    check(ok(run("listen-param", {}, "plugin.modMain.a", {1})));
    check(ok(run("listen-registry", {}, "plugin.none", {2})));
    check(ok(run("create-undo-data", {3}, "open", {0, 0xFFFFFFFFu})));
  }

  void dropBase()
  {
    zan::CObject::destroyObject(base);
    base = nullptr;
  }

  // A message of u32 fields, a string, then more u32 fields.
  zan::CError* run(const char* name, std::vector<uint32_t> before, const char* text, std::vector<uint32_t> after)
  {
    zan::CWriteSeqBuffer w;
    check(!w.writeString(name));
    for (uint32_t f : before)
      check(!w.writeValue(f));
    check(!w.writeString(text));
    for (uint32_t f : after)
      check(!w.writeValue(f));
    std::vector<uint8_t> bytes(w.getSize());
    w.copyTo(bytes.data());
    return runRaw(bytes);
  }

  zan::CError* runRaw(const std::vector<uint8_t>& bytes)
  {
    zan::CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
    return static_cast<zan::CParamInterfaceBaseConnector*>(connector)->processClientData(reader);
  }

  // A hash of a parameter's values: layout, every group's values and the
  // base values, with the texts of string items in place of their ids. Far
  // cheaper than its state blob, for a check that runs twice per message;
  // the bytes go to one buffer kept for the process, as fresh large blocks
  // cost a page fault per page.
  static std::string valuesOf(zan::CAudioParam* param)
  {
    const zan::CAudioParamStorage& s = param->getValues();
    static std::string out;
    out.clear();
    auto add = [](const void* data, size_t size) { out.append(static_cast<const char*>(data), size); };
    auto addValues = [&](const double* values, int64_t n) {
      if (s.isFloat()) {
        add(values, sizeof(double) * size_t(n));
        return;
      }
      for (int64_t i = 0; i < n; ++i) {
        const std::string text = s.getItems().getString(zan::paramItemId(values[i])).getNarrow().narrow();
        const uint64_t length = text.size();
        add(&length, sizeof length);
        out += text;
      }
    };
    const bool initialised = s.isInitialised();
    add(&initialised, sizeof initialised);
    if (!initialised)
      return "-";
    const zan::CAudioParamLayout layout = s.getLayout();
    add(&layout.elementSize, sizeof layout.elementSize);
    add(&layout.dataType, sizeof layout.dataType);
    const int32_t groups = s.getGroupCount();
    add(&groups, sizeof groups);
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t count = s.getElementCount(g);
      add(&count, sizeof count);
      addValues(s.getGroupValues(g), int64_t(count) * layout.elementSize);
    }
    const int32_t base = s.getBaseValues().count();
    add(&base, sizeof base);
    addValues(s.getBaseValues().data(), base);
    return std::to_string(std::hash<std::string_view>()(out));
  }

  // Values held by both parameters' groups.
  int64_t countValues()
  {
    int64_t n = 0;
    for (zan::CAudioParam* p : params) {
      const zan::CAudioParamStorage& s = p->getValues();
      for (int32_t g = 0; s.isInitialised() && g < s.getGroupCount(); ++g)
        n += int64_t(s.getElementCount(g)) * s.getLayout().elementSize;
    }
    return n;
  }

  // Values of both parameters, the history, the open items and subscriptions.
  std::vector<std::string> snapshot()
  {
    std::vector<std::string> out;
    for (zan::CAudioParam* p : params)
      out.push_back(valuesOf(p));
    zan::CStringArray labels;
    int32_t position = 0;
    base->getHistory(labels, position);
    for (int32_t i = 0; i < labels.count(); ++i)
      out.push_back(labels[i].getNarrow().narrow());
    out.push_back(std::to_string(position) + " " + std::to_string(base->countOpenUndoData()) + " " +
                  std::to_string(base->countParamListeners()) + " " + std::to_string(base->countRegistryListeners()));
    return out;
  }
};

} // namespace

static World* world = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // Kept for the process (the converters are shared data), made before the
  // first input and out of the leak checker's sight.
  __lsan_disable();
  world = new World;
  __lsan_enable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1 << 14))
    return 0;
  world->makeBase();
  size_t at = 0;
  for (int messages = 0; at + 2 <= size && messages < kMaxMessages && world->countValues() <= kMaxValues;
       ++messages) {
    const char* name = kNames[data[at] % kNameCount];
    const size_t length = data[at + 1];
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    zan::CWriteSeqBuffer w;
    check(!w.writeString(name));
    check(!w.write(data + at, int32_t(take)));
    at += take;
    std::vector<uint8_t> bytes(w.getSize());
    w.copyTo(bytes.data());
    const std::vector<std::string> before = world->snapshot();
    if (zan::CError* e = world->runRaw(bytes)) {
      zan::CError::destroy(e);
      check(world->snapshot() == before);
    }
    // No gesture ends that did not begin.
    check(world->base->openGestures >= 0);
    world->drainQueue();
  }
  world->dropBase();
  world->restore();
  return 0;
}
