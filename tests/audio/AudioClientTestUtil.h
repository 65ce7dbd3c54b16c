#pragma once
// The audio interface world with editors whose client is the audio
// interface client, and optionally a visualisation exchange on a clock of
// the test's own. Base messages are either delivered as the connector does
// (tick) or crafted and run on the client at once (deliver), which gives
// back the handler's report.
//
// The event probe records the client's and the exchange's events as their
// names; the viz listener records "reset" and "<name> <slot> <group>
// <channel> <time>" per packet.

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Other/Interface/AudioVizData.h"
#include "Sources/UI/Interface/VizExchange.h"
#include "tests/audio/AudioInterfaceTestUtil.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zantest {

inline std::vector<std::string>& seenEvents()
{
  static std::vector<std::string> seen;
  return seen;
}

// Runs "seen-<event>" for each event it listens to.
struct EventProbe : zan::CObject
{
  static constexpr const char* kEvents[] = {"update-internal-channel-count", "update-group-count",
                                            "update-io-channel-counts", "update-sample-rate",
                                            "export-slot-names-changed"};
  static zan::CObject* createObject() { return createInPool<EventProbe>(); }
  template <int I>
  [[nodiscard]] static zan::CError* seen(zan::CObject*)
  {
    seenEvents().push_back(kEvents[I]);
    return nullptr;
  }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindPlain((std::string("seen-") + kEvents[0]).c_str(), &seen<0>);
    record->events.bindPlain((std::string("seen-") + kEvents[1]).c_str(), &seen<1>);
    record->events.bindPlain((std::string("seen-") + kEvents[2]).c_str(), &seen<2>);
    record->events.bindPlain((std::string("seen-") + kEvents[3]).c_str(), &seen<3>);
    record->events.bindPlain((std::string("seen-") + kEvents[4]).c_str(), &seen<4>);
  }
  void follow(zan::CObject* sender)
  {
    for (const char* e : kEvents)
      listenObject(sender->getFullName(), e, (std::string("seen-") + e).c_str());
  }
};

struct RecordingViz : zan::CVizListener
{
  void resetVizData() override { seen.push_back("reset"); }
  void processVizData(const zan::CString& name, const zan::CAudioVizData& p) override
  {
    char b[96];
    std::snprintf(b, sizeof b, " %d %d %d %g", int(p.exportSlot), int(p.group), int(p.channel), p.time);
    seen.push_back(text(name) + b);
  }
  std::vector<std::string> take()
  {
    std::vector<std::string> out;
    out.swap(seen);
    return out;
  }
  std::vector<std::string> seen;
};

// A packet as the collector writes it: the kind, then the common fields.
struct Packet
{
  int32_t slot;
  uint32_t group;
  uint32_t channel;
  double time;
};

// The clock the exchanges of these tests read.
inline uint64_t& fakeNowNs()
{
  static uint64_t now = 0;
  return now;
}
inline uint64_t fakeClock()
{
  return fakeNowNs();
}

struct AudioEditor
{
  zan::CObject* top = nullptr;
  zan::CAudioInterfaceClient* client = nullptr;
  zan::CVizExchange* exchange = nullptr;
  EventProbe* probe = nullptr;
};

class AudioClientWorld : public AudioInterfaceWorld
{
protected:
  void SetUp() override
  {
    AudioInterfaceWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:event-probe", &EventProbe::createObject, &EventProbe::initObjectClass}, {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    seenEvents().clear();
    fakeNowNs() = 1000000000ull;
  }

  // An editor: its client connector, the audio interface client, a probe
  // following the client, and the exchange when exchangeAttrs is given.
  AudioEditor openAudioEditor(const Attrs& clientAttrs = {}, const Attrs* exchangeAttrs = nullptr)
  {
    ParamEditor& e = openEditorTop();
    AudioEditor out;
    out.top = e.top;
    Attrs attrs = {{"client-connector", "^interface-client-connector"}};
    attrs.insert(attrs.end(), clientAttrs.begin(), clientAttrs.end());
    out.client = dynamic_cast<zan::CAudioInterfaceClient*>(makeIn(e.top, "interface-client", "audio:interface-client", attrs));
    EXPECT_NE(out.client, nullptr);
    out.probe = static_cast<EventProbe*>(add(e.top, "probe", "test:event-probe"));
    out.probe->follow(out.client);
    if (exchangeAttrs) {
      out.exchange = makeExchange(e.top, *exchangeAttrs);
      out.probe->follow(out.exchange);
    }
    return out;
  }

  // The exchange read from definition data, on the test clock.
  zan::CVizExchange* makeExchange(zan::CObject* parent, const Attrs& attrs, const char* name = "viz-exchange")
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(child, "ui:viz-exchange", name, false)), "");
    auto* exchange = dynamic_cast<zan::CVizExchange*>(child);
    exchange->clock = &fakeClock;
    for (const auto& a : attrs)
      set(child, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(child->init()), "");
    EXPECT_EQ(firstLine(child->initAttrs()), "");
    EXPECT_EQ(firstLine(child->initChilds()), "");
    return exchange;
  }

  static Attrs exchangeAttrs(const char* fps = "40", const char* timeout = "1.0")
  {
    Attrs a = {{"timer-tag", "core:timer"}, {"interface-client", "^interface-client"}};
    if (fps)
      a.push_back({"fps", fps});
    if (timeout)
      a.push_back({"inactive-timeout", timeout});
    return a;
  }

  // The editor's top and client connector alone.
  ParamEditor& openEditorTop()
  {
    ParamEditor e;
    e.top = add(ui, ("editor" + std::to_string(editors.size())).c_str());
    e.connector = dynamic_cast<zan::CParamInterfaceClientConnectorUni*>(
        makeIn(e.top, "interface-client-connector", "other:param-interface-client-connector-uni",
               {{"timer-tag", "timer-tag"}, {"base-connector", "plugin.interface-base-connector"}, {"fps", "40"}}));
    editors.push_back(e);
    return editors.back();
  }

  // Runs a crafted base message on the client as the connector does; the
  // lines of its report.
  static std::vector<std::string> deliverLines(zan::CAudioInterfaceClient* client, zan::CWriteSeqBuffer& message)
  {
    zan::CByteBuffer block = bufferOf(message);
    client->msgReader.setBlock(block.data(), int32_t(block.size()));
    zan::CString name;
    EXPECT_EQ(firstLine(client->msgReader.readString(name)), "");
    zan::CError* report = client->runEvent(name);
    std::vector<std::string> lines;
    if (report)
      lines = linesOf(report);
    zan::CError::destroy(report);
    return lines;
  }
  // Its first line.
  static std::string deliver(zan::CAudioInterfaceClient* client, zan::CWriteSeqBuffer& message)
  {
    const std::vector<std::string> lines = deliverLines(client, message);
    return lines.empty() ? std::string() : lines[0];
  }

  static void u32(zan::CWriteSeqBuffer& w, uint32_t v) { EXPECT_EQ(firstLine(w.writeValue(v)), ""); }
  static void f64(zan::CWriteSeqBuffer& w, double v) { EXPECT_EQ(firstLine(w.writeValue(v)), ""); }
  static void str(zan::CWriteSeqBuffer& w, const char* s) { EXPECT_EQ(firstLine(w.writeString(s)), ""); }

  // A message of a name and u32 fields.
  static void message(zan::CWriteSeqBuffer& w, const char* name, std::vector<uint32_t> fields = {})
  {
    str(w, name);
    for (uint32_t f : fields)
      u32(w, f);
  }

  // Meter records of one source into a "viz-data" being written.
  static void packets(zan::CWriteSeqBuffer& w, const char* name, const std::vector<Packet>& list)
  {
    u32(w, uint32_t(list.size()));
    str(w, name);
    for (const Packet& p : list) {
      zan::CAudioVizDataMeter m;
      m.exportSlot = p.slot;
      m.group = p.group;
      m.channel = p.channel;
      m.time = p.time;
      zan::CWriteSeqBuffer scratch;
      EXPECT_EQ(firstLine(m.writeRecord(w, scratch)), "");
    }
  }

  // A viz-data message of one source.
  static void vizData(zan::CWriteSeqBuffer& w, double now, const char* name, const std::vector<Packet>& list)
  {
    str(w, "viz-data");
    f64(w, now);
    if (!list.empty())
      packets(w, name, list);
    u32(w, 0);
  }

  // The exchange's timer events, the clock moved on by stepMs first.
  static void ticks(zan::CVizExchange* exchange, int n, double stepMs)
  {
    for (int i = 0; i < n; ++i) {
      fakeNowNs() += uint64_t(stepMs * 1e6);
      EXPECT_EQ(firstLine(exchange->runEvent("on-timer")), "");
    }
  }
};

} // namespace zantest
