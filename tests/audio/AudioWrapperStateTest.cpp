// The effect's host state, its stream adapters, bus arrangements and
// channel context, on the state fixture.

#include "Sources/Audio/VST/StreamVST.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/audio/WrapperStateTestUtil.h"
#include "tools/vst3host/AttributeList.h"

#include <zlib.h>

#include <cstring>
#include <functional>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using zantest::firstLine;

const ::testing::Environment* const kStartup = ::testing::AddGlobalTestEnvironment(new zantest::StartupEnvironment);

using Bytes = std::vector<uint8_t>;

// data as one compressed block with that ID.
Bytes compressedBlock(const Bytes& data, const char (&id)[5])
{
  zan::CByteBuffer raw;
  raw.setSize(uint32_t(data.size()));
  if (!data.empty())
    std::memcpy(raw.data(), data.data(), data.size());
  zan::CWriteSeqBuffer out;
  EXPECT_EQ(firstLine(out.writeCompressedData(raw, zan::makeBlockId(id))), "");
  zan::CByteBuffer bytes;
  out.getData(bytes);
  return Bytes(bytes.data(), bytes.data() + bytes.size());
}

// The preset record inside a state, checking the block's layout: "aprs",
// the size, the Adler-32 of the size bytes, one zlib stream and nothing
// after it.
Bytes presetRecordOf(const Bytes& state)
{
  EXPECT_GE(state.size(), 12u);
  if (state.size() < 12)
    return {};
  EXPECT_EQ(std::string(state.begin(), state.begin() + 4), "aprs");
  const uint32_t size = zan::loadU32LE(state.data() + 4);
  EXPECT_EQ(zan::loadU32LE(state.data() + 8), uint32_t(adler32(adler32(0, nullptr, 0), state.data() + 4, 4)));
  Bytes record(size);
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = const_cast<Bytef*>(state.data() + 12);
  z.avail_in = uInt(state.size() - 12);
  z.next_out = record.data();
  z.avail_out = uInt(record.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the zlib stream";
  EXPECT_EQ(z.avail_out, 0u) << "size field larger than the data";
  inflateEnd(&z);
  return record;
}

class StateTest : public zantest::StateWorld
{
protected:
  // A state away from the defaults: gain, a string, the persistent switch
  // and the program name.
  void changeSettings(zan::CAudioWrapperVST3* effect, double gain, const char* colour, const char* program)
  {
    setNumbers(effect, "plugin.modMain.gain", {gain, gain / 2});
    setTexts(effect, "plugin.modMain.colour", {colour});
    setNumbers(effect, "plugin.modMain.lock", {1.0});
    effect->paramRegistry->renamePreset(0, zan::CString(program), nullptr);
  }

  struct Snapshot
  {
    std::vector<double> gain;
    std::vector<std::string> colour;
    std::string program;
    std::vector<std::string> history;
    int32_t position = 0;
    Bytes state;
    bool operator==(const Snapshot& o) const
    {
      return gain == o.gain && colour == o.colour && program == o.program && history == o.history &&
             position == o.position && state == o.state;
    }
  };
  Snapshot snapshot(zan::CAudioWrapperVST3* effect)
  {
    Snapshot s;
    s.gain = numbers(effect, "plugin.modMain.gain");
    s.colour = texts(effect, "plugin.modMain.colour");
    s.program = zantest::narrow(effect->paramRegistry->getCurrentProgramName());
    s.history = history(effect, &s.position);
    s.state = saveState(effect);
    return s;
  }
};

TEST_F(StateTest, GetStateIsOneAprsBlockThatRestoresThisAndASecondInstance)
{
  zan::CAudioWrapperVST3* effect = makeEffect();
  changeSettings(effect, 6.0, "Blue", "Hall A");
  const Bytes state = saveState(effect);
  const Bytes record = presetRecordOf(state);
  ASSERT_GT(record.size(), 8u);
  // The record starts with the preset's name as a framework string.
  EXPECT_EQ(std::string(record.begin() + 4, record.begin() + 4 + zan::loadU32LE(record.data())), "tbqz:Hall A");

  changeSettings(effect, -12.0, "Red", "Other");
  const std::vector<std::string> before = history(effect);
  console.lines.clear();
  ASSERT_EQ(loadState(effect, state), kResultOk);
  EXPECT_EQ(numbers(effect, "plugin.modMain.gain"), (std::vector<double>{6.0, 3.0}));
  EXPECT_EQ(texts(effect, "plugin.modMain.colour"), std::vector<std::string>{"Blue"});
  EXPECT_EQ(numbers(effect, "plugin.modMain.lock"), std::vector<double>{1.0});
  EXPECT_EQ(zantest::narrow(effect->paramRegistry->getCurrentProgramName()), "tbqz:Hall A");
  std::vector<std::string> after = history(effect);
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back(), "Fixture preset activate");
  EXPECT_TRUE(console.lines.empty());

  zan::CAudioWrapperVST3* second = makeEffect();
  ASSERT_EQ(loadState(second, state), kResultOk);
  EXPECT_EQ(saveState(second), state);
  EXPECT_EQ(saveState(effect), state);
}

TEST_F(StateTest, BadStatesAreRefusedAndChangeNothing)
{
  zan::CAudioWrapperVST3* effect = makeEffect();
  changeSettings(effect, 6.0, "Blue", "Hall A");
  const Bytes good = saveState(effect);
  const Bytes record = presetRecordOf(good);
  Bytes foreign = record;
  ASSERT_EQ(std::memcmp(foreign.data() + 4, "tbqz:", 5), 0);
  std::memcpy(foreign.data() + 4, "othr:", 5);
  Bytes badSize = good;
  badSize[4] ^= 0x01;
  Bytes badStream = good;
  badStream[14] ^= 0xFF;
  // A name length of 0x80000000 or more reads as an empty name, quietly.
  Bytes negativeName = {0x00, 0x00, 0x00, 0x80};
  negativeName.insert(negativeName.end(), record.begin() + 4 + zan::loadU32LE(record.data()), record.end());

  struct Case
  {
    const char* name;
    Bytes bytes;
    int64_t endAfter; // the host stream ends early there
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty stream", {}, zan::CMemoryStream::kNoLimit, "Premature end of host stream"},
      {"bank block", compressedBlock(record, "abnk"), zan::CMemoryStream::kNoLimit,
       "Invalid ID encountered when reading compressed data (expected "},
      {"damaged size field", badSize, zan::CMemoryStream::kNoLimit,
       "Invalid CRC encountered when reading compressed data (expected "},
      {"truncated zlib stream", Bytes(good.begin(), good.end() - 9), zan::CMemoryStream::kNoLimit, ""},
      // All the record may come out before the cut: the trailer still counts.
      {"zlib trailer cut", Bytes(good.begin(), good.end() - 4), zan::CMemoryStream::kNoLimit,
       "Premature end of file."},
      {"zlib trailer and a byte cut", Bytes(good.begin(), good.end() - 5), zan::CMemoryStream::kNoLimit,
       "Premature end of file."},
      {"negative name length", compressedBlock(negativeName, "aprs"), zan::CMemoryStream::kNoLimit,
       "Incompatible preset."},
      {"damaged zlib stream", badStream, zan::CMemoryStream::kNoLimit, ""},
      {"preset of another registry", compressedBlock(foreign, "aprs"), zan::CMemoryStream::kNoLimit,
       "Incompatible preset."},
      {"host stream ends in the header", good, 7, "Premature end of host stream"},
      {"host stream ends in the data", good, int64_t(good.size()) / 2, "Premature end of file."},
      {"record cut short", compressedBlock(Bytes(record.begin(), record.end() - 3), "aprs"),
       zan::CMemoryStream::kNoLimit, ""},
  };
  changeSettings(effect, -12.0, "Red", "Other");
  const Snapshot before = snapshot(effect);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.lines.clear();
    {
      Steinberg::IPtr<zan::CMemoryStream> stream = Steinberg::owned(new zan::CMemoryStream(c.bytes));
      stream->setEndAfter(c.endAfter);
      EXPECT_EQ(effect->setState(stream.get()), kResultFalse);
    }
    EXPECT_TRUE(console.lines.empty()) << console.lines.front();
    // The wrapper's report, through the same adapter.
    Steinberg::IPtr<zan::CMemoryStream> stream = Steinberg::owned(new zan::CMemoryStream(c.bytes));
    stream->setEndAfter(c.endAfter);
    zan::CInputStreamVST in(stream.get());
    zan::CError* report = effect->zan::CAudioWrapper::setState(in);
    ASSERT_NE(report, nullptr);
    zan::CString message;
    zan::CError::takeText(report, message, true);
    const std::string text = zantest::narrow(message);
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_TRUE(snapshot(effect) == before);
  }
}

TEST_F(StateTest, AWriteTheHostRefusesIsAFailedSave)
{
  zan::CAudioWrapperVST3* effect = makeEffect();
  const std::vector<std::pair<const char*, std::function<void(zan::CMemoryStream&)>>> faults = {
      {"writes refused", [](zan::CMemoryStream& s) { s.setRefuseWrites(true); }},
      {"cut after 7 bytes", [](zan::CMemoryStream& s) { s.setFailAfter(7); }},
      {"cut after 20 bytes", [](zan::CMemoryStream& s) { s.setFailAfter(20); }},
  };
  for (const auto& [name, fault] : faults) {
    SCOPED_TRACE(name);
    Steinberg::IPtr<zan::CMemoryStream> stream = Steinberg::owned(new zan::CMemoryStream);
    fault(*stream.get());
    EXPECT_EQ(effect->getState(stream.get()), kResultFalse);
  }
  EXPECT_EQ(effect->getState(nullptr), kInvalidArgument);
  EXPECT_EQ(effect->setState(nullptr), kInvalidArgument);
}

TEST(StreamVST, ShortReadsAndWritesAreReports)
{
  Steinberg::IPtr<zan::CMemoryStream> source = Steinberg::owned(new zan::CMemoryStream(Bytes{1, 2, 3, 4, 5, 6}));
  zan::CInputStreamVST in(source.get());
  uint8_t buffer[10] = {};
  EXPECT_EQ(firstLine(in.read(buffer, 4)), "");
  EXPECT_EQ(buffer[3], 4);
  // Two bytes are left: read wants all, readAvailable takes what comes.
  int32_t count = 5;
  EXPECT_EQ(firstLine(in.readAvailable(buffer, count)), "");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(buffer[1], 6);
  source->rewind();
  EXPECT_EQ(firstLine(in.read(buffer, 7)), "Premature end of host stream (asked 7, read 6, result 0).");

  Steinberg::IPtr<zan::CMemoryStream> sink = Steinberg::owned(new zan::CMemoryStream);
  zan::COutputStreamVST out(sink.get());
  EXPECT_EQ(firstLine(out.write(buffer, 3)), "");
  sink->setFailAfter(5);
  EXPECT_EQ(firstLine(out.write(buffer, 4)), "Host stream refused the write (2 of 4 bytes written, result 1).");
  EXPECT_EQ(sink->bytes().size(), 5u);
}

// Busses as "in|out|sc arrangement" through getBusArrangement.
class ArrangementTest : public zantest::StateWorld
{
protected:
  static std::vector<std::string> busses(zan::CAudioWrapperVST3* effect)
  {
    std::vector<std::string> out;
    for (BusDirection direction : {kInput, kOutput})
      for (int32 i = 0; i < effect->getBusCount(kAudio, direction); ++i) {
        SpeakerArrangement arrangement = 0;
        EXPECT_EQ(effect->getBusArrangement(direction, i, arrangement), kResultTrue);
        char text[32];
        std::snprintf(text, sizeof text, "%s 0x%llx", direction == kOutput ? "out" : (i == 0 ? "in" : "sc"),
                      static_cast<unsigned long long>(arrangement));
        out.push_back(text);
      }
    return out;
  }
  static std::vector<std::string> labels(const zan::CStringArray& names)
  {
    std::vector<std::string> out;
    for (int32_t i = 0; i < names.count(); ++i)
      out.push_back(zantest::narrow(names[i]));
    return out;
  }
};

TEST_F(ArrangementTest, NegotiationTakesAdaptsOrRefuses)
{
  struct Case
  {
    const char* name;
    const char* symmetric;
    const char* sidechain;
    std::vector<SpeakerArrangement> ins;
    std::vector<SpeakerArrangement> outs;
    tresult answer;
    std::vector<std::string> busses;
    std::vector<std::string> inputLabels;
    std::vector<std::string> sidechainLabels;
    uint32_t counts[3]; // input, output, side-chain
  };
  const std::vector<Case> cases = {
      {"stereo", "false", "false", {0x3}, {0x3}, kResultTrue, {"in 0x3", "out 0x3"}, {"L", "R"}, {}, {2, 2, 0}},
      {"5.1 input", "false", "false", {0x3F}, {0x3}, kResultFalse, {"in 0x3", "out 0x3"}, {"L", "R"}, {}, {2, 2, 0}},
      {"stereo to mono", "false", "false", {0x3}, {0x80000}, kResultFalse, {"in 0x80000", "out 0x3"}, {"M"}, {},
       {1, 2, 0}},
      {"mono to stereo", "false", "false", {0x80000}, {0x3}, kResultTrue, {"in 0x80000", "out 0x3"}, {"M"}, {},
       {1, 2, 0}},
      {"mono to stereo, symmetric", "true", "false", {0x80000}, {0x3}, kResultFalse, {"in 0x3", "out 0x3"},
       {"L", "R"}, {}, {2, 2, 0}},
      {"three-channel side-chain", "false", "true", {0x3, 0x103}, {0x3}, kResultFalse,
       {"in 0x3", "sc 0x3", "out 0x3"}, {"L", "R"}, {"L", "R"}, {2, 2, 0}},
      {"stereo side-chain", "false", "true", {0x3, 0x3}, {0x3}, kResultTrue, {"in 0x3", "sc 0x3", "out 0x3"},
       {"L", "R"}, {"L", "R"}, {2, 2, 0}},
      {"side-chain without the switch", "false", "false", {0x3, 0x3}, {0x3}, kResultTrue, {"in 0x3", "out 0x3"},
       {"L", "R"}, {}, {2, 2, 0}},
      {"no input channels", "false", "false", {0}, {0x3}, kResultFalse, {"in 0x3", "out 0x3"}, {"L", "R"}, {},
       {2, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setProject("is-symmetric-io", c.symmetric);
    setProject("use-sidechain", c.sidechain);
    zan::CAudioWrapperVST3* effect = makeEffect();
    std::vector<SpeakerArrangement> ins = c.ins;
    std::vector<SpeakerArrangement> outs = c.outs;
    EXPECT_EQ(effect->setBusArrangements(ins.data(), int32(ins.size()), outs.data(), int32(outs.size())), c.answer);
    EXPECT_EQ(busses(effect), c.busses);
    EXPECT_EQ(labels(effect->inputChannelLabels), c.inputLabels);
    EXPECT_EQ(labels(effect->sidechainChannelLabels), c.sidechainLabels);
    EXPECT_TRUE(effect->labelsKnown);
    EXPECT_EQ(effect->getInputChannelCount(), c.counts[0]);
    EXPECT_EQ(effect->getOutputChannelCount(), c.counts[1]);
    EXPECT_EQ(effect->getSidechainChannelCount(), c.counts[2]);
  }
}

TEST_F(ArrangementTest, NoArrangementChangesNothing)
{
  zan::CAudioWrapperVST3* effect = makeEffect();
  SpeakerArrangement one = 0x3;
  EXPECT_EQ(effect->setBusArrangements(&one, 0, &one, 1), kResultFalse);
  EXPECT_EQ(effect->setBusArrangements(&one, 1, &one, 0), kResultFalse);
  EXPECT_EQ(busses(effect), (std::vector<std::string>{"in 0x3", "out 0x3"}));
  EXPECT_FALSE(effect->labelsKnown);
  // initialize gave the default busses' counts.
  EXPECT_EQ(effect->getInputChannelCount(), 2u);
  EXPECT_EQ(effect->getOutputChannelCount(), 2u);
}

// A host list whose "channel name" fills the whole buffer, without a
// terminator when the name is that long.
class FullNameList : public IAttributeList
{
public:
  explicit FullNameList(std::u16string name, tresult answer = kResultTrue) : mName(std::move(name)), mAnswer(answer) {}
  tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API setInt(AttrID, int64) override { return kNotImplemented; }
  tresult PLUGIN_API getInt(AttrID, int64&) override { return kNotImplemented; }
  tresult PLUGIN_API setFloat(AttrID, double) override { return kNotImplemented; }
  tresult PLUGIN_API getFloat(AttrID, double&) override { return kNotImplemented; }
  tresult PLUGIN_API setString(AttrID, const TChar*) override { return kNotImplemented; }
  tresult PLUGIN_API getString(AttrID id, TChar* string, uint32 sizeInBytes) override
  {
    asked = id;
    const size_t room = sizeInBytes / sizeof(TChar);
    for (size_t i = 0; i < room; ++i)
      string[i] = i < mName.size() ? TChar(mName[i]) : 0;
    return mAnswer;
  }
  tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kNotImplemented; }
  tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kNotImplemented; }
  std::string asked;

private:
  std::u16string mName;
  tresult mAnswer;
};

TEST_F(ArrangementTest, ChannelContextStoresTheTrackNameOnlyWhenItChanged)
{
  zan::CAudioWrapperVST3* effect = makeEffect();
  void* face = nullptr;
  ASSERT_EQ(effect->queryInterface(ChannelContext::IInfoListener::iid, &face), kResultOk);
  auto* listener = static_cast<ChannelContext::IInfoListener*>(face);
  const char* name = "plugin.modMain.host-track-name";
  // The item id tells a write from none: every write makes a new item.
  auto itemId = [&] { return numbers(effect, name).at(0); };

  EXPECT_EQ(listener->setChannelContextInfos(nullptr), kResultOk);
  FullNameList bass(u"Bass \u00e9");
  EXPECT_EQ(listener->setChannelContextInfos(&bass), kResultOk);
  EXPECT_EQ(bass.asked, "channel name");
  EXPECT_EQ(texts(effect, name), std::vector<std::string>{"Bass \xe9"});
  const double written = itemId();
  EXPECT_EQ(listener->setChannelContextInfos(&bass), kResultOk);
  EXPECT_EQ(itemId(), written);

  FullNameList refused(u"Drums", kResultFalse);
  EXPECT_EQ(listener->setChannelContextInfos(&refused), kResultOk);
  EXPECT_EQ(itemId(), written);

  FullNameList longName(std::u16string(200, u'x'));
  EXPECT_EQ(listener->setChannelContextInfos(&longName), kResultOk);
  EXPECT_EQ(texts(effect, name), std::vector<std::string>{std::string(128, 'x')});
  // A unit above 255 is kept as one unit.
  FullNameList wide(u"\u4e2d");
  EXPECT_EQ(listener->setChannelContextInfos(&wide), kResultOk);
  zan::CAudioParamLock lock(param(effect, name), nullptr);
  const zan::CString stored = param(effect, name)->getString(0, 0);
  ASSERT_EQ(stored.length(), 1);
  EXPECT_EQ(stored.unitAt(0), 0x4e2d);
  lock.unlock();
  listener->release();
}

} // namespace
