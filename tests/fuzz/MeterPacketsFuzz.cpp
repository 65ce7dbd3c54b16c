// Meter packets (from this and from other instances) taken in by a level
// meter listener with arbitrary channel, group and band values: no crash,
// no sanitizer report, and the listener's arrays stay inside their caps.
//
// Input: one settings byte (combo modes, band filter, show-all-channels,
// raw data), then packets of 14 bytes each: u32 channel, u32 group, u32
// band (little-endian), a level byte and a peak byte (value / 64).

#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Analysis/LevelMeterListener.h"
#include "Sources/UI/Analysis/LevelMeterListenerOwner.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"

#include <cstdint>
#include <cstdlib>

namespace {

using zanfuzz::check;

struct Owner : zan::CObject, zan::CLevelMeterListenerOwner
{
  static zan::CObject* createObject() { return createInPool<Owner>(); }
  zan::CError* initChilds() override
  {
    if (zan::CError* e = zan::CObject::initChilds())
      return e;
    return initListeners(this);
  }
  zan::CError* onLevelsUpdated() override
  {
    ++updates;
    return nullptr;
  }
  bool isRawData() override { return rawData; }
  bool rawData = false;
  uint64_t updates = 0;
};

struct World : zanfuzz::FuzzObjectWorld
{
  Owner* owner = nullptr;
  zan::CLevelMeterListener* listener = nullptr;

  World()
  {
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      check(!zan::CCreatorRegistry::registerCreators(table));
    static const zan::CCreatorEntry own[] = {
        {"fuzz:level-meter-listener", &zan::CLevelMeterListener::createObject,
         &zan::CLevelMeterListener::initObjectClass},
        {"fuzz:meter-owner", &Owner::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    check(!zan::CCreatorRegistry::registerCreators(own));
    zan::CObject* ui = zanfuzz::makeChild(root, "content", "ui", {});
    check(zanfuzz::makeChild(ui, "ui:viz-exchange", "viz-exchange", {}) != nullptr);
    check(zanfuzz::makeChild(ui, "ui:param-group-selector", "groups", {{"group-index", "0"}}) != nullptr);
    zan::CObject* made =
        zanfuzz::makeChild(ui, "fuzz:meter-owner", "meter", {{"combo-mode", "max"}, {"combo-mode-peak", "max"}}, false);
    zan::CObject* child = zanfuzz::makeChild(made, "fuzz:level-meter-listener", "listener",
                                             {{"group-selector", "ui.groups"}, {"viz-name", "meter"}});
    check(!made->initChilds());
    owner = dynamic_cast<Owner*>(made);
    listener = dynamic_cast<zan::CLevelMeterListener*>(child);
    check(owner && listener && owner->listeners.count() == 1);
  }
};

uint32_t readU32(const uint8_t* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

static World* world = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  world = new World;
  // The listener lives in pool memory, which the leak check at exit does not
  // scan: its large arrays would count as leaked unless the world goes first.
  std::atexit([] {
    delete world;
    world = nullptr;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > (1 << 12))
    return 0;
  Owner* owner = world->owner;
  zan::CLevelMeterListener* listener = world->listener;
  const uint8_t settings = data[0];
  owner->comboMode = settings % 5;
  owner->peakComboMode = (settings / 5) % 5;
  owner->bandFilter = (settings & 0x40) ? int32_t(settings & 3) : -1;
  owner->showAllChannels = (settings & 0x80) != 0;
  owner->rawData = (settings & 0x20) != 0;
  const zan::CString name("meter");
  for (size_t at = 1; at + 14 <= size; at += 14) {
    zan::CAudioVizDataMeter packet;
    packet.channel = readU32(data + at);
    packet.group = readU32(data + at + 4);
    packet.band = readU32(data + at + 8);
    packet.value1 = data[at + 12] / 64.0;
    packet.value2 = data[at + 13] / 64.0;
    listener->processVizData(name, packet);
    check(listener->getChannelCount() <= zan::CLevelMeterListener::kMaxChannels);
    check(listener->getBandCount() <= zan::CLevelMeterListener::kMaxBands);
    for (int32_t c = 0; c < listener->getChannelCount(); ++c)
      check(listener->getChannelBandEntries(c) <= zan::CLevelMeterListener::kMaxBands);
  }
  // The next input starts from nothing.
  listener->resetVizData();
  listener->setChannelCount(0);
  listener->setBandCount(0, false);
  return 0;
}
