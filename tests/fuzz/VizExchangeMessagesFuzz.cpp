// Base messages run on an audio interface client whose viz processor is a
// visualisation exchange with listeners, as the connector delivers them:
// every message is taken or refused with a report, nothing reads past its
// block, and what waits in the exchange goes with "clear-client".
//
// Input: a sequence of messages, each a byte choosing the message name, a
// byte giving the payload length, then the payload.

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Interface/VizExchange.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"

#include <cstdint>
#include <vector>

namespace {

using zanfuzz::check;

const char* const kNames[] = {"clear-client", "start-viz", "stop-viz", "update-internal-channel-count",
                              "update-group-count", "update-io-channel-counts", "update-sample-rate",
                              "viz-data", "export-slot-names"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

struct Display : zan::CVizListener
{
  void resetVizData() override { ++resets; }
  void processVizData(const zan::CString&, const zan::CAudioVizData& packet) override
  {
    // Only whole packets of the listened kinds reach a display.
    check(packet.type != zan::CAudioVizData::kPlain);
    ++packets;
  }
  uint64_t resets = 0;
  uint64_t packets = 0;
};

struct World : zanfuzz::FuzzObjectWorld
{
  zan::CAudioInterfaceClient* client = nullptr;
  zan::CVizExchange* exchange = nullptr;
  Display displays[3];

  World()
  {
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      check(!zan::CCreatorRegistry::registerCreators(table));
    zan::CObject* c = nullptr;
    check(!root->addChild(c, "audio:interface-client", "interface-client", false));
    client = static_cast<zan::CAudioInterfaceClient*>(c);
    // No client to register with: the exchange is the processor all the same.
    exchange = static_cast<zan::CVizExchange*>(
        zanfuzz::makeChild(root, "ui:viz-exchange", "viz-exchange", {{"inactive-timeout", "1.0"}}));
    check(exchange != nullptr);
    client->vizProcessor = exchange;
    exchange->listenViz(&displays[0], "meter", -1, zan::CVizExchange::kAny, zan::CVizExchange::kAny);
    exchange->listenViz(&displays[1], "meter", 0, 1, zan::CVizExchange::kAny);
    exchange->listenViz(&displays[2], "spectrum", -1, 0, 0);
  }
};

} // namespace

static World* world = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  world = new World;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1 << 14))
    return 0;
  size_t at = 0;
  while (at + 2 <= size) {
    const char* name = kNames[data[at] % kNameCount];
    const size_t length = data[at + 1];
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    std::vector<uint8_t> payload(data + at, data + at + take);
    at += take;
    zan::CAudioInterfaceClient* client = world->client;
    client->msgReader.setBlock(payload.data(), int32_t(payload.size()));
    zan::CError::destroy(client->runEvent(name));
  }
  // What is still pending goes now, so no input leaves packets behind.
  zan::CError::destroy(world->client->runEvent("clear-client"));
  check(world->exchange->countPendingTimes() == 0);
  return 0;
}
