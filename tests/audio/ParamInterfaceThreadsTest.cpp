// A host thread changes one parameter while the loop thread changes another
// through a client and drains the queues: every listening client sees every
// change once, in the order it was made. The audio thread's changes, which
// the drains send with the value then current, never go back at a client
// and end at the last one. A host thread broadcasting the sample rate while a client asks
// for it: every client's counts rise.

#include "Sources/Audio/Params/AudioEnv.h"
#include "tests/audio/AudioInterfaceTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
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
