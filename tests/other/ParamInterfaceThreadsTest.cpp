// Host threads broadcasting to every editor while the loop thread drains
// the queues from the update timers.

#include "tests/other/InterfaceTestUtil.h"

#include <atomic>
#include <map>
#include <thread>

using zantest::Editor;
using zantest::firstLine;

namespace {

using ConnectorThreads = zantest::InterfaceWorld;

constexpr uint32_t kSenders = 4;
constexpr uint32_t kBlocksPerSender = 400;

TEST_F(ConnectorThreads, EveryClientGetsEveryBlockOnceInEachSendersOrder)
{
  std::vector<Editor> editors;
  for (const char* name : {"first", "second", "third"})
    editors.push_back(openEditor(name));

  std::atomic<uint32_t> running{kSenders};
  std::vector<std::thread> senders;
  for (uint32_t sender = 0; sender < kSenders; ++sender) {
    senders.emplace_back([this, sender, &running] {
      for (uint32_t seq = 0; seq < kBlocksPerSender; ++seq) {
        zan::CWriteSeqBuffer w;
        EXPECT_EQ(firstLine(w.writeString("note-pair")), "");
        EXPECT_EQ(firstLine(w.writeValue(sender)), "");
        EXPECT_EQ(firstLine(w.writeValue(seq)), "");
        // Every fourth block is long enough to live in a pool block.
        if (seq % 4 == 0) {
          const uint8_t padding[80] = {};
          EXPECT_EQ(firstLine(w.write(padding, int32_t(sizeof padding))), "");
        }
        zan::CByteBuffer block;
        w.getData(block);
        baseConnector->sendBaseData(zan::CParamInterfaceBaseConnector::kAllClients, block);
      }
      running.fetch_sub(1);
    });
  }
  auto drained = [&] {
    for (uint32_t id = 0; id < editors.size(); ++id)
      if (baseConnector->getPendingSize(id) != 0)
        return false;
    return true;
  };
  for (int rounds = 0; rounds < 200000 && (running.load() != 0 || !drained()); ++rounds)
    tick();
  for (std::thread& t : senders)
    t.join();
  tick();

  for (const Editor& editor : editors) {
    SCOPED_TRACE(editor.client->getClientId());
    ASSERT_EQ(editor.client->notes.size(), size_t(kSenders * kBlocksPerSender));
    std::map<uint32_t, uint32_t> next; // sender to the sequence number expected next
    for (const std::string& note : editor.client->notes) {
      const uint32_t sender = uint32_t(std::stoul(note.substr(0, note.find(':'))));
      const uint32_t seq = uint32_t(std::stoul(note.substr(note.find(':') + 1)));
      ASSERT_EQ(seq, next[sender]) << "sender " << sender;
      next[sender] = seq + 1;
    }
    for (uint32_t sender = 0; sender < kSenders; ++sender)
      EXPECT_EQ(next[sender], kBlocksPerSender);
  }
}

} // namespace
