// A host thread changes one parameter while the loop thread changes another
// through a client and drains the queues: every listening client sees every
// change once, in the order it was made. The audio thread's changes, which
// the drains send with the value then current, never go back at a client
// and end at the last one; a host thread's change made between a drain's
// copy and its queueing is never followed by the older copy. A host thread
// broadcasting the sample rate while a client asks for it: every client's
// counts rise.

#include "Sources/Audio/Params/AudioEnv.h"
#include "tests/audio/AudioInterfaceTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using zantest::RecordingParamListener;
using zantest::Stored;

constexpr int kChanges = 300;

class ParamInterfaceThreads : public zantest::ParamInterfaceWorld
{
};

// The changes after the subscription's answer (description, all groups,
// group 0), as their values.
std::vector<std::string> changesOf(const RecordingParamListener& l)
{
  return l.seen.size() > 3 ? std::vector<std::string>(l.seen.begin() + 3, l.seen.end()) : std::vector<std::string>();
}

std::vector<std::string> expected()
{
  std::vector<std::string> out;
  for (int i = 1; i <= kChanges; ++i)
    out.push_back("set 0 0 " + std::to_string(i));
  return out;
}

TEST_F(ParamInterfaceThreads, EveryListenerSeesEveryChangeOnceInOrder)
{
  zan::CAudioParam* hostParam = param("plugin.modMain.host", "0", Stored::kStorable);
  param("plugin.modMain.editor", "0", Stored::kStorable);
  zantest::PlainClient* a = openEditor().client;
  zantest::PlainClient* b = openEditor().client;
  RecordingParamListener aHost, aEditor, bHost, bEditor;
  a->listenParam("plugin.modMain.host", &aHost);
  const uint32_t editorId = a->listenParam("plugin.modMain.editor", &aEditor);
  b->listenParam("plugin.modMain.host", &bHost);
  b->listenParam("plugin.modMain.editor", &bEditor);
  tick();

  std::atomic<bool> hostDone{false};
  std::thread host([&] {
    for (int i = 1; i <= kChanges; ++i)
      hostParam->setValue(0, nullptr, nullptr, double(i));
    hostDone = true;
  });
  for (int i = 1; i <= kChanges; ++i) {
    const std::vector<double> v{double(i)};
    a->changeParam(editorId, floatSet(0, v), zan::CParamInterfaceClient::kNone);
    tick();
  }
  // Until the host thread has finished and its last change has arrived.
  const size_t all = size_t(kChanges) + 3;
  for (int rounds = 0; rounds < 100000 && (!hostDone || aHost.seen.size() < all || bHost.seen.size() < all);
       ++rounds)
    tick();
  host.join();
  tick();

  for (const RecordingParamListener* l : {&aHost, &aEditor, &bHost, &bEditor})
    EXPECT_EQ(changesOf(*l), expected());
}

TEST_F(ParamInterfaceThreads, AudioThreadChangesNeverGoBackAndEndAtTheLast)
{
  zan::CAudioParam* automated = param("plugin.modMain.automated", "0", Stored::kStorable);
  zantest::PlainClient* a = openEditor().client;
  zantest::PlainClient* b = openEditor().client;
  RecordingParamListener la, lb;
  a->listenParam("plugin.modMain.automated", &la);
  b->listenParam("plugin.modMain.automated", &lb);
  tick();
  la.seen.clear();
  lb.seen.clear();

  std::atomic<bool> done{false};
  std::thread audio([&] {
    zan::CAudioThreadScope audioThread;
    for (int i = 1; i <= kChanges; ++i)
      automated->setValue(0, nullptr, nullptr, double(i));
    done = true;
  });
  for (int rounds = 0; rounds < 100000 && (!done || rounds < 20); ++rounds)
    tick();
  audio.join();
  tick();

  for (const RecordingParamListener* l : {&la, &lb}) {
    ASSERT_FALSE(l->seen.empty());
    EXPECT_EQ(l->seen.back(), "set 0 0 " + std::to_string(kChanges));
    std::vector<double> values;
    for (const std::string& line : l->seen)
      values.push_back(std::stod(line.substr(std::string("set 0 0 ").size())));
    for (size_t i = 1; i < values.size(); ++i)
      ASSERT_LE(values[i - 1], values[i]) << i;
  }
}

TEST_F(ParamInterfaceThreads, ProgramSwitchesMeetRegistrySubscriptionsWithoutDeadlock)
{
  param("plugin.modMain.time", "1", Stored::kStorable);
  makeRegistries();
  zantest::PlainClient* client = openEditor().client;
  zantest::RecordingRegistryListener listener;
  constexpr int kSwitches = 300;
  std::atomic<bool> done{false};
  // The host switches programs: the registry notifies under its locks.
  std::thread host([&] {
    for (int i = 1; i <= kSwitches; ++i)
      master->setCurrentProgram(i % 2, nullptr);
    done = true;
  });
  // Meanwhile subscriptions come and go, until the host has finished.
  int rounds = 0;
  while (!done || rounds < 50) {
    uint32_t id = 0;
    client->listenRegistry("plugin.param-registry", &listener, id);
    client->unlistenRegistry(id);
    tick();
    ++rounds;
  }
  host.join();
  EXPECT_EQ(base->countRegistryListeners(), 0u);
}

// The in-process base connector with a hook: armed on a thread, it runs
// once, just before that thread's next block is queued. Armed before a
// drain, it runs in the drain's gap between its copy and its queueing.
struct GapConnector : zan::CParamInterfaceBaseConnectorUni
{
  static zan::CObject* createObject() { return zan::CObject::createInPool<GapConnector>(); }

  void sendBaseData(uint32_t clientId, zan::CByteBuffer& block) override
  {
    runGap();
    zan::CParamInterfaceBaseConnectorUni::sendBaseData(clientId, block);
  }
  bool sendBaseDataUnless(uint32_t clientId, zan::CByteBuffer& block, const std::atomic<uint64_t>& changed,
                          uint64_t mask) override
  {
    runGap();
    return zan::CParamInterfaceBaseConnectorUni::sendBaseDataUnless(clientId, block, changed, mask);
  }

  void arm(std::function<void()> run)
  {
    armedBy = std::this_thread::get_id();
    gap = std::move(run);
  }
  void runGap()
  {
    if (std::this_thread::get_id() != armedBy || !gap)
      return;
    const std::function<void()> run = std::move(gap);
    gap = nullptr;
    run();
  }

  std::thread::id armedBy;
  std::function<void()> gap;
};

// Runs the change on a thread of its own, as a host calling off the main
// thread does, and waits for it to end; one still running after a minute
// ends the program (a deadlocked thread can be neither joined nor cancelled).
void onHostThread(const std::function<void()>& change)
{
  std::promise<void> done;
  std::future<void> ended = done.get_future();
  std::thread host([&] {
    change();
    done.set_value();
  });
  if (ended.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "the host thread's change hangs in the drain's gap\n");
    std::_Exit(1);
  }
  host.join();
}

class DrainGap : public zantest::ParamInterfaceWorld
{
protected:
  zan::CObject* makeBaseConnector() override
  {
    static const zan::CCreatorEntry table[] = {
        {"test:gap-base-connector", &GapConnector::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    EXPECT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    zan::CObject* made = makeIn(plugin, "interface-base-connector", "test:gap-base-connector", {});
    gapConnector = dynamic_cast<GapConnector*>(made);
    return made;
  }

  // One drain of the editor's queue, delivered: no timer's rate decides how
  // many run.
  void pass(const zantest::ParamEditor& editor)
  {
    ASSERT_EQ(zantest::firstLine(editor.connector->pullBaseData()), "");
    loop.runPending();
  }

  GapConnector* gapConnector = nullptr;
};

// The audio thread changes group 1 (or the whole storage, then group 1);
// the drain copies it, and before it queues the copy a host thread changes
// a group, whose message is queued at once. The older copy must not follow
// that message: it goes out with the next drain, as the values then are.
TEST_F(DrainGap, AHostChangeInTheDrainsGapIsNeverFollowedByTheOlderCopy)
{
  struct Case
  {
    const char* what;
    bool wholeFirst; // the audio thread sets the whole storage to 0.9 first
    uint32_t hostGroup;
    std::vector<std::string> firstDrain, secondDrain;
  };
  const Case cases[] = {
      {"the same group", false, 1, {"set 1 0 0.6"}, {"set 1 0 0.6"}},
      {"another group", false, 0, {"set 0 0 0.6", "set 1 0 0.3"}, {}},
      {"after a whole-storage change",
       true,
       1,
       {"set 1 0 0.6"},
       {"info 1", "set 9999 0 0.9", "set 0 0 0.9", "set 1 0 0.6"}},
  };
  ASSERT_NE(gapConnector, nullptr);
  const zantest::ParamEditor& editor = openEditor();
  int index = 0;
  for (const Case& c : cases) {
    const std::string name = "plugin.modMain.gap" + std::to_string(index++);
    zan::CAudioParam* p = param(name.c_str(), "0", Stored::kStorable);
    p->setValue(1, nullptr, nullptr, 0.25);
    RecordingParamListener seen;
    const uint32_t listenId = editor.client->listenParam(name.c_str(), &seen);
    pass(editor);
    seen.seen.clear();

    {
      zan::CAudioThreadScope audioThread;
      zan::CAudioParamLock lock(p, nullptr);
      if (c.wholeFirst) {
        const std::vector<double> all{0.9};
        zan::CAudioParamChangeContext context;
        p->setValues(floatSet(zan::CAudioParamValueSet::kWholeStorage, all), &lock, &context);
      }
      p->setValue(1, nullptr, &lock, c.wholeFirst ? 0.5 : 0.3);
    }
    gapConnector->arm([&] { onHostThread([&] { p->setValue(int32_t(c.hostGroup), nullptr, nullptr, 0.6); }); });
    pass(editor);
    EXPECT_EQ(seen.seen, c.firstDrain) << c.what;
    seen.seen.clear();
    pass(editor);
    EXPECT_EQ(seen.seen, c.secondDrain) << c.what;
    editor.client->unlistenParam(listenId);
  }
}

using SampleRateThreads = zantest::AudioInterfaceWorld;

TEST_F(SampleRateThreads, CountsReachEveryClientInIncreasingOrder)
{
  openEditor();
  openEditor();
  takeQueued(0);
  takeQueued(1);
  constexpr int kBroadcasts = 500;
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int i = 0; i < kBroadcasts; ++i)
      audio->updateSampleRate(zan::CParamInterfaceBase::kNone);
    done = true;
  });
  std::vector<uint32_t> seen[2];
  auto collect = [&] {
    for (uint32_t client : {0u, 1u})
      for (const auto& m : takeQueued(client))
        seen[client].push_back(fields(m)[0]);
  };
  int requests = 0;
  // Requests until the host thread has finished, at least a few of them.
  while (!done || requests < 50) {
    EXPECT_EQ(run("request-sample-rate", {0}), "");
    ++requests;
    collect();
  }
  host.join();
  collect();
  EXPECT_EQ(seen[0].size(), size_t(kBroadcasts + requests));
  EXPECT_EQ(seen[1].size(), size_t(kBroadcasts));
  for (const auto& counts : seen)
    for (size_t i = 1; i < counts.size(); ++i)
      ASSERT_LT(counts[i - 1], counts[i]) << i;
}

} // namespace
