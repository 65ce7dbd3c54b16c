// The test host's own objects: what a plug-in meets on the host's side.

#include "tools/vst3host/AttributeList.h"
#include "tools/vst3host/ComponentHandler.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/PlugFrame.h"
#include "vst3/helpers/EditController.h"
#include "vst3/helpers/PluginFactory.h"
#include "vst3/helpers/SingleComponentEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <thread>
#include <utility>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using zan::CHostAttributeList;
using zan::CHostParameterChanges;
using zan::CMemoryStream;
using zan::CRecordingComponentHandler;

// Takes the characters without the terminating zero.
std::vector<uint8_t> bytesOf(const char* text)
{
  return std::vector<uint8_t>(text, text + std::strlen(text));
}

TEST(Vst3HostStream, WritesReadsAndSeeksLikeAFile)
{
  IPtr<CMemoryStream> stream = owned(new CMemoryStream);
  char hello[] = "hello";
  int32 moved = 0;
  // The byte count moved is reported through the last argument.
  ASSERT_EQ(stream->write(hello, 5, &moved), kResultOk);
  EXPECT_EQ(moved, 5);
  int64 at = -1;
  // Two bytes back from the end of a five-byte stream is position 3.
  EXPECT_EQ(stream->seek(-2, IBStream::kIBSeekEnd, &at), kResultOk);
  EXPECT_EQ(at, 3);
  char got[8] = {};
  // Only 2 of the 8 asked for remain. got starts zeroed, so the result is a valid C string.
  EXPECT_EQ(stream->read(got, 8, &moved), kResultOk);
  EXPECT_EQ(moved, 2);
  EXPECT_STREQ(got, "lo");
  // A read at the end moves nothing but still succeeds.
  EXPECT_EQ(stream->read(got, 8, &moved), kResultOk);
  EXPECT_EQ(moved, 0);
  // A write past the end leaves zeros in the gap.
  EXPECT_EQ(stream->seek(2, IBStream::kIBSeekCur, &at), kResultOk);
  // Seeking two past position 5 gives position 7; writing there zero-fills bytes 5 and 6, giving a
  // size of 8.
  EXPECT_EQ(stream->write(hello, 1, nullptr), kResultOk);
  EXPECT_EQ(stream->bytes(), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 0, 0, 'h'}));
  EXPECT_EQ(stream->tell(&at), kResultOk);
  EXPECT_EQ(at, 8);
  // Seeking before the start fails, while an unknown seek mode, a negative count or a null buffer
  // are invalid arguments.
  EXPECT_EQ(stream->seek(-1, IBStream::kIBSeekSet, &at), kResultFalse);
  EXPECT_EQ(stream->seek(0, 3, &at), kInvalidArgument);
  EXPECT_EQ(stream->read(got, -1, &moved), kInvalidArgument);
  EXPECT_EQ(stream->write(nullptr, 1, &moved), kInvalidArgument);
}

TEST(Vst3HostStream, FaultsEndEarlyRefuseAndFail)
{
  struct Case
  {
    const char* what;
    int64_t endAfter;
    int64_t failAfter;
    bool refuseWrites;
    int32 readAsk;
    int32 readGot;
    tresult readResult;
    int32 writeGot;
    tresult writeResult;
  };
  // Each case starts from the same eight bytes, "abcdefgh". The fail limit counts bytes across
  // reads and writes together: 6 read plus 2 written reaches 8 and then fails, while 6 plus 3 fits
  // under 9. An early end of 4 cuts the read to 4, and the write then goes in at position 4.
  const Case cases[] = {
      {"no fault", CMemoryStream::kNoLimit, CMemoryStream::kNoLimit, false, 6, 6, kResultOk, 3, kResultOk},
      {"early end", 4, CMemoryStream::kNoLimit, false, 6, 4, kResultOk, 3, kResultOk},
      {"refused writes", CMemoryStream::kNoLimit, CMemoryStream::kNoLimit, true, 6, 6, kResultOk, 0, kResultFalse},
      // The read takes 5 of 6 and fails; the write finds nothing left.
      {"failure after 5", CMemoryStream::kNoLimit, 5, false, 6, 5, kResultFalse, 0, kResultFalse},
      {"failure after 8", CMemoryStream::kNoLimit, 8, false, 6, 6, kResultOk, 2, kResultFalse},
      {"failure after 9", CMemoryStream::kNoLimit, 9, false, 6, 6, kResultOk, 3, kResultOk},
  };
  for (const Case& c : cases) {
    IPtr<CMemoryStream> stream = owned(new CMemoryStream(bytesOf("abcdefgh")));
    stream->setEndAfter(c.endAfter);
    stream->setFailAfter(c.failAfter);
    stream->setRefuseWrites(c.refuseWrites);
    char buffer[16];
    int32 moved = -1;
    EXPECT_EQ(stream->read(buffer, c.readAsk, &moved), c.readResult) << c.what;
    EXPECT_EQ(moved, c.readGot) << c.what;
    char more[] = "XYZ";
    EXPECT_EQ(stream->write(more, 3, &moved), c.writeResult) << c.what;
    EXPECT_EQ(moved, c.writeGot) << c.what;
    // The written bytes land right after the read ones, at offset readGot. When nothing was
    // written, the compare covers zero bytes.
    EXPECT_EQ(std::memcmp(stream->bytes().data() + c.readGot, "XYZ", size_t(c.writeGot)), 0) << c.what;
  }
}

TEST(Vst3HostChanges, QueuesKeepPointsInOrderWithinTheirRoom)
{
  // Room for two queues of three points each, as the refusals below show.
  IPtr<CHostParameterChanges> changes = owned(new CHostParameterChanges(2, 3));
  int32 index = -1;
  // The new queue's index comes back through the out-argument.
  IParamValueQueue* gain = changes->addParameterData(5, index);
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(gain->getParameterId(), 5u);
  // Points go in order of offset; a second point at one offset replaces the first.
  const std::pair<int32, double> added[] = {{255, 0.9}, {0, 0.1}, {17, 0.4}, {17, 0.5}};
  for (const auto& [offset, value] : added)
    EXPECT_EQ(gain->addPoint(offset, value, index), kResultOk);
  // Offsets 255, 0 and 17 fill the three slots, because the second 17 replaced the first, so a
  // fourth offset has no room.
  EXPECT_EQ(gain->addPoint(300, 1.0, index), kResultFalse); // room for three
  EXPECT_EQ(gain->addPoint(-1, 1.0, index), kInvalidArgument);
  ASSERT_EQ(gain->getPointCount(), 3);
  const std::pair<int32, double> expected[] = {{0, 0.1}, {17, 0.5}, {255, 0.9}};
  for (int32 i = 0; i < 3; ++i) {
    int32 offset = -1;
    ParamValue value = -1;
    ASSERT_EQ(gain->getPoint(i, offset, value), kResultOk);
    EXPECT_EQ(offset, expected[i].first);
    EXPECT_EQ(value, expected[i].second);
  }
  int32 offset = 0;
  ParamValue value = 0;
  EXPECT_EQ(gain->getPoint(3, offset, value), kResultFalse);

  // Asking again for a known id returns its existing queue rather than using up a slot.
  EXPECT_EQ(changes->addParameterData(5, index), gain);
  EXPECT_NE(changes->addParameterData(6, index), nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(changes->addParameterData(7, index), nullptr); // room for two queues
  EXPECT_EQ(changes->getParameterCount(), 2);
  EXPECT_EQ(changes->getParameterData(2), nullptr);
  // clear empties the queues, so their slots can be used again.
  changes->clear();
  EXPECT_EQ(changes->getParameterCount(), 0);
  // This shortcut finds or adds the queue for id 9 and puts one point in it.
  EXPECT_TRUE(changes->addPoint(9, 4, 0.25));
  ASSERT_EQ(changes->getParameterCount(), 1);
  EXPECT_EQ(changes->getParameterData(0)->getParameterId(), 9u);
  EXPECT_EQ(changes->getParameterData(0)->getPointCount(), 1);
}

TEST(Vst3HostAttributes, ValuesComeBackByKindAndStringsAreCutToTheRoom)
{
  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  String128 name{};
  EXPECT_EQ(host->getName(name), kResultOk);
  EXPECT_EQ(std::u16string(name), u"zan vst3host");
  TUID cid, iid;
  // Asking for an attribute list under its own id as both class and interface creates one. The
  // created object arrives with a reference that owned adopts.
  std::memcpy(cid, IAttributeList::iid, sizeof cid);
  std::memcpy(iid, IAttributeList::iid, sizeof iid);
  void* object = nullptr;
  ASSERT_EQ(host->createInstance(cid, iid, &object), kResultOk);
  IPtr<IAttributeList> list = owned(static_cast<IAttributeList*>(object));
  std::memcpy(cid, IBStream::iid, sizeof cid);
  // Any other class id is refused, and the out-pointer is nulled.
  EXPECT_EQ(host->createInstance(cid, iid, &object), kResultFalse);
  EXPECT_EQ(object, nullptr);

  EXPECT_EQ(list->setInt("n", -7), kResultOk);
  EXPECT_EQ(list->setFloat("x", 0.5), kResultOk);
  EXPECT_EQ(list->setString("s", u"track one"), kResultOk);
  const uint8_t block[] = {1, 2, 3};
  EXPECT_EQ(list->setBinary("b", block, 3), kResultOk);
  int64 n = 0;
  double x = 0;
  EXPECT_EQ(list->getInt("n", n), kResultOk);
  EXPECT_EQ(n, -7);
  EXPECT_EQ(list->getFloat("x", x), kResultOk);
  EXPECT_EQ(x, 0.5);
  // Values are typed: asking for an int under a float key fails.
  EXPECT_EQ(list->getInt("x", n), kResultFalse); // another kind
  EXPECT_EQ(list->getFloat("missing", x), kResultFalse);
  TChar text[6];
  // The size is in bytes: 12 bytes are six units, so "track one" is cut to five characters and a
  // terminator.
  EXPECT_EQ(list->getString("s", text, sizeof text), kResultOk);
  EXPECT_EQ(std::u16string(text), u"track");
  const void* data = nullptr;
  uint32 size = 0;
  // Binary data is returned as a pointer and size, not copied into the caller's buffer.
  EXPECT_EQ(list->getBinary("b", data, size), kResultOk);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(data, block, 3), 0);
}

TEST(Vst3HostHandler, RecordsEveryCallInOrder)
{
  IPtr<CRecordingComponentHandler> handler = owned(new CRecordingComponentHandler);
  // The unit-handler face is reached through a query on the handler's own object.
  IPtr<IUnitHandler> units = queryInterfaceOf<IUnitHandler>(static_cast<IComponentHandler*>(handler.get()));
  ASSERT_TRUE(units);
  handler->beginEdit(3);
  handler->performEdit(3, 0.25);
  handler->endEdit(3);
  handler->restartComponent(kLatencyChanged);
  units->notifyProgramListChange(999, -1);
  units->notifyUnitSelection(2);
  using Call = CRecordingComponentHandler::CCall;
  // Each record holds the call kind, the id, the value and the second integer argument, which only
  // the program-list change fills (-1 here).
  EXPECT_EQ(handler->calls(), (std::vector<Call>{{Call::kBeginEdit, 3, 0, 0},
                                                 {Call::kPerformEdit, 3, 0.25, 0},
                                                 {Call::kEndEdit, 3, 0, 0},
                                                 {Call::kRestartComponent, kLatencyChanged, 0, 0},
                                                 {Call::kProgramListChange, 999, 0, -1},
                                                 {Call::kUnitSelection, 2, 0, 0}}));
  handler->clear();
  // Past kCapacity records, further calls are not kept, only counted as dropped.
  for (size_t i = 0; i < CRecordingComponentHandler::kCapacity + 5; ++i)
    handler->performEdit(ParamID(i), 0);
  EXPECT_EQ(handler->calls().size(), CRecordingComponentHandler::kCapacity);
  EXPECT_EQ(handler->dropped(), 5u);
}

// A controller that notes what the host sets.
struct CNotingController : EditController
{
  CNotingController()
  {
    // Ids 1 and 2 are automatable; 999 is a program-change list, which echo mode leaves alone.
    for (ParamID id : {ParamID(1), ParamID(2), ParamID(999)}) {
      ParameterInfo info{};
      info.id = id;
      info.flags = id == 999 ? ParameterInfo::kIsProgramChange | ParameterInfo::kIsList : ParameterInfo::kCanAutomate;
      parameters.addParameter(info);
    }
  }
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override
  {
    // Records each set before forwarding it, so the test sees echoes in the order they arrive.
    sets.emplace_back(id, value);
    return EditController::setParamNormalized(id, value);
  }
  std::vector<std::pair<ParamID, double>> sets;
};

// Echo mode answers each performEdit as a host that keeps floats does:
// setParamNormalized of the value rounded to a float (inside the call, or
// on the host's next round) and a point at offset 0 of the next block. The
// latest edit of a parameter wins, the program-change parameter is not
// echoed, an edit from another thread waits for the next round, and past
// kEchoesInsideEdit answers inside calls the rest wait too.
TEST(Vst3HostHandler, EchoesEachEditRoundedToAFloat)
{
  IPtr<CNotingController> controller = owned(new CNotingController);
  IPtr<CRecordingComponentHandler> handler = owned(new CRecordingComponentHandler);
  IPtr<CHostParameterChanges> changes = owned(new CHostParameterChanges(4, 4));
  using Timing = CRecordingComponentHandler::EEchoTiming;
  const double third = 1.0 / 3.0;
  // Guards the test: if a third were exact as a float, the rounding checks would prove nothing.
  ASSERT_NE(double(float(third)), third);

  handler->startEcho(controller.get(), Timing::kInsideEdit);
  handler->performEdit(1, third);
  handler->performEdit(999, 0.5);
  // The edit of 1 is answered at once, rounded to a float; the edit of 999 is not answered.
  EXPECT_EQ(controller->sets, (std::vector<std::pair<ParamID, double>>{{1, float(third)}}));
  float kept = 0.0f;
  // keptValue knows only parameters that were echoed.
  EXPECT_TRUE(handler->keptValue(1, kept));
  EXPECT_EQ(kept, float(third));
  EXPECT_FALSE(handler->keptValue(2, kept));
  EXPECT_FALSE(handler->keptValue(999, kept));
  EXPECT_EQ(handler->echoToController(), 0);
  // The same rounded value goes out as a point at offset 0, and taking it leaves nothing pending.
  EXPECT_EQ(handler->takeEchoChanges(*changes.get()), 1);
  ASSERT_EQ(changes->getParameterCount(), 1);
  int32 offset = -1;
  ParamValue value = 0.0;
  ASSERT_EQ(changes->getParameterData(0)->getPoint(0, offset, value), kResultTrue);
  EXPECT_EQ(changes->getParameterData(0)->getParameterId(), 1u);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(value, double(float(third)));
  EXPECT_EQ(handler->pendingEchoes(), 0);

  controller->sets.clear();
  // Runs one edit off the main thread and waits for it.
  std::thread other([&] { handler->performEdit(2, 0.1); });
  other.join();
  EXPECT_TRUE(controller->sets.empty()) << "answered on the host's own thread only";
  // echoToController answers the waiting edit on this thread and returns how many it answered.
  EXPECT_EQ(handler->echoToController(), 1);
  EXPECT_EQ(controller->sets, (std::vector<std::pair<ParamID, double>>{{2, float(0.1)}}));

  controller->sets.clear();
  // The first kEchoesInsideEdit edits are answered inside their calls. The last three, all on id
  // 2, wait and collapse into one.
  for (int i = 0; i < CRecordingComponentHandler::kEchoesInsideEdit + 3; ++i)
    handler->performEdit(2, i / 1000.0);
  EXPECT_EQ(controller->sets.size(), size_t(CRecordingComponentHandler::kEchoesInsideEdit));
  EXPECT_EQ(handler->echoToController(), 1) << "the latest value, on the next round";
  EXPECT_EQ(controller->sets.back().second, double(float((CRecordingComponentHandler::kEchoesInsideEdit + 2) / 1000.0)));

  handler->startEcho(controller.get(), Timing::kNextRound);
  changes->clear();
  controller->sets.clear();
  handler->performEdit(1, 0.2);
  handler->performEdit(1, 0.7);
  EXPECT_TRUE(controller->sets.empty());
  // Two edits of one parameter report 2 pending, yet the round below answers only once, with the
  // latest, 0.7.
  EXPECT_EQ(handler->pendingEchoes(), 2);
  EXPECT_EQ(handler->echoToController(), 1);
  EXPECT_EQ(controller->sets, (std::vector<std::pair<ParamID, double>>{{1, float(0.7)}}));
  EXPECT_EQ(handler->takeEchoChanges(*changes.get()), 1);
  // After stopEcho, edits are neither answered nor queued.
  handler->stopEcho();
  handler->performEdit(1, 0.9);
  EXPECT_EQ(handler->echoToController(), 0);
  EXPECT_EQ(handler->pendingEchoes(), 0);

  // A host that keeps doubles answers with the value as it came, both ways.
  handler->startEcho(controller.get(), Timing::kInsideEdit, CRecordingComponentHandler::EEchoPrecision::kDouble);
  changes->clear();
  controller->sets.clear();
  handler->performEdit(1, third);
  EXPECT_EQ(controller->sets, (std::vector<std::pair<ParamID, double>>{{1, third}}));
  EXPECT_EQ(handler->takeEchoChanges(*changes.get()), 1);
  ASSERT_EQ(changes->getParameterData(0)->getPoint(0, offset, value), kResultTrue);
  EXPECT_EQ(value, third);
}

// Run-loop client for the tests. onTimer unregisters itself once the tick count reaches stopAfter,
// which counting up from 0 never does at -1. onFDIsSet counts every call but records the
// descriptor only when a full 8-byte read succeeds, as an eventfd gives.
struct CTicker : FObject, Linux::ITimerHandler, Linux::IEventHandler
{
  ZAN_VST3_REFCOUNT
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
  {
    if (queryFace<Linux::ITimerHandler>(this, iid, object) || queryFace<Linux::IEventHandler>(this, iid, object))
      return kResultOk;
    return FObject::queryInterface(iid, object);
  }
  void PLUGIN_API onTimer() override
  {
    if (++ticks == stopAfter)
      loop->unregisterTimer(this);
  }
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
  {
    ++calls;
    uint64_t value = 0;
    if (::read(fd, &value, sizeof value) == sizeof value)
      events.push_back(fd);
  }
  Linux::IRunLoop* loop = nullptr;
  int ticks = 0;
  int stopAfter = -1;
  int calls = 0;
  std::vector<int> events;
};

// A view whose only working call is onSize, which records the rectangle it is given.
struct CSizedView : FObject, IPlugView
{
  ZAN_VST3_REFCOUNT
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
  {
    return FObject::queryInterface(iid, object);
  }
  tresult PLUGIN_API isPlatformTypeSupported(FIDString) override { return kResultFalse; }
  tresult PLUGIN_API attached(void*, FIDString) override { return kResultFalse; }
  tresult PLUGIN_API removed() override { return kResultFalse; }
  tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
  tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
  tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
  tresult PLUGIN_API getSize(ViewRect*) override { return kResultFalse; }
  tresult PLUGIN_API onSize(ViewRect* size) override
  {
    sized = *size;
    return kResultOk;
  }
  tresult PLUGIN_API onFocus(TBool) override { return kResultFalse; }
  tresult PLUGIN_API setFrame(IPlugFrame*) override { return kResultFalse; }
  tresult PLUGIN_API canResize() override { return kResultTrue; }
  tresult PLUGIN_API checkSizeConstraint(ViewRect*) override { return kResultFalse; }
  ViewRect sized{};
};

TEST(Vst3HostFrame, TimersTickOnTheLoopUntilUnregistered)
{
  zan::CVirtualClock clock;
  // A virtual clock, so the loop's time moves only when the test runs it.
  zan::CMainLoop loop(&clock);
  IPtr<zan::CHostPlugFrame> frame = owned(new zan::CHostPlugFrame(loop));
  // The frame answers the run-loop face.
  IPtr<Linux::IRunLoop> runLoop = queryInterfaceOf<Linux::IRunLoop>(static_cast<IPlugFrame*>(frame.get()));
  ASSERT_TRUE(runLoop);
  IPtr<CTicker> ticker = owned(new CTicker);
  ticker->loop = runLoop.get();
  ticker->stopAfter = 3;
  // A zero interval is refused.
  EXPECT_EQ(runLoop->registerTimer(ticker.get(), 0), kInvalidArgument);
  ASSERT_EQ(runLoop->registerTimer(ticker.get(), 10), kResultOk);
  // A registered timer is held by the loop.
  EXPECT_EQ(ticker->getRefCount(), 2);
  // runFor takes nanoseconds while the interval is in milliseconds: 25 ms at a 10 ms period ticks
  // at 10 and 20, giving 2.
  frame->runFor(25 * 1000000);
  EXPECT_EQ(ticker->ticks, 2);
  // The third tick unregisters its own timer from inside the call.
  frame->runFor(100 * 1000000);
  // The tick at 30 ms is the third; it unregisters itself, so the next 70 ms add none.
  EXPECT_EQ(ticker->ticks, 3);
  EXPECT_EQ(frame->timerCount(), 0);
  EXPECT_EQ(loop.timerCount(), 0);
  // Unregistering released the loop's reference; a second unregister finds nothing.
  EXPECT_EQ(ticker->getRefCount(), 1);
  EXPECT_EQ(runLoop->unregisterTimer(ticker.get()), kResultFalse);
}

// The run loop answers as Ardour 7's does: each descriptor once, whoever
// asks; a hang-up silences its handler but keeps the descriptor until it is
// unregistered, by handler; no interface and no count of its own.
TEST(Vst3HostRunLoop, WatchesEachDescriptorOnceAndSilencesAHangUp)
{
  // kApart leaves the loop unbound, so it does not become the current loop.
  zan::CMainLoop loop(nullptr, zan::CMainLoop::CBinding::kApart);
  EXPECT_NE(zan::CMainLoop::current(), &loop);
  zan::CHostRunLoop runLoop(loop);
  IPtr<CTicker> first = owned(new CTicker);
  IPtr<CTicker> second = owned(new CTicker);
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  int pipeFds[2] = {-1, -1};
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC), 0);

  // A null handler is refused, as is a descriptor already watched, by any handler.
  EXPECT_EQ(runLoop.registerEventHandler(nullptr, fd), kInvalidArgument);
  ASSERT_EQ(runLoop.registerEventHandler(first.get(), fd), kResultOk);
  EXPECT_EQ(runLoop.registerEventHandler(first.get(), fd), kInvalidArgument);
  EXPECT_EQ(runLoop.registerEventHandler(second.get(), fd), kInvalidArgument);
  ASSERT_EQ(runLoop.registerEventHandler(second.get(), pipeFds[0]), kResultOk);
  EXPECT_EQ(first->getRefCount(), 2);
  // pump returns how many calls it ran; with nothing ready that is 0.
  EXPECT_EQ(runLoop.pump(0), 0);

  const uint64_t one = 1;
  ASSERT_EQ(::write(fd, &one, sizeof one), ssize_t(sizeof one));
  // One write to the eventfd makes it readable, so one handler call runs.
  EXPECT_EQ(runLoop.pump(1000), 1);
  EXPECT_EQ(first->events, std::vector<int>{fd});
  // Posted loop calls run from the same pump.
  bool ran = false;
  // The posted callback gets its context and the integer argument, here 0.
  loop.post([](void* context, uint64_t) { *static_cast<bool*>(context) = true; }, &ran, 0);
  EXPECT_EQ(runLoop.pump(1000), 1);
  EXPECT_TRUE(ran);

  // The writer goes: the read end hangs up, and its handler hears no more.
  ::close(pipeFds[1]);
  // The hang-up never reaches the handler, on this pump or later ones.
  EXPECT_EQ(runLoop.pump(0), 0);
  EXPECT_EQ(runLoop.pump(0), 0);
  EXPECT_EQ(second->calls, 0);
  // The descriptor stays taken until its handler is unregistered.
  EXPECT_TRUE(runLoop.watches(pipeFds[0]));
  EXPECT_EQ(runLoop.registerEventHandler(first.get(), pipeFds[0]), kInvalidArgument);

  EXPECT_EQ(runLoop.unregisterEventHandler(second.get()), kResultOk);
  EXPECT_EQ(runLoop.unregisterEventHandler(second.get()), kResultFalse);
  EXPECT_FALSE(runLoop.watches(pipeFds[0]));
  EXPECT_EQ(runLoop.unregisterEventHandler(first.get()), kResultOk);
  ASSERT_EQ(::write(fd, &one, sizeof one), ssize_t(sizeof one));
  // Once unregistered, a readable descriptor runs nothing, and the loop's reference is gone.
  EXPECT_EQ(runLoop.pump(0), 0);
  EXPECT_EQ(first->events.size(), 1u);
  EXPECT_EQ(first->getRefCount(), 1);
  EXPECT_EQ(runLoop.eventHandlerCount(), 0);

  // A sentinel, so the test proves that a failed query writes null.
  void* face = &ran;
  // The run loop itself does not answer even its own face.
  EXPECT_EQ(runLoop.queryInterface(Linux::IRunLoop::iid, &face), kNoInterface);
  EXPECT_EQ(face, nullptr);
  ::close(pipeFds[0]);
  ::close(fd);
}

// Frames hand out the run loop they were given, and only count themselves.
TEST(Vst3HostFrame, FramesShareTheRunLoopTheyAreGiven)
{
  zan::CMainLoop loop(nullptr, zan::CMainLoop::CBinding::kApart);
  zan::CHostRunLoop shared(loop);
  IPtr<zan::CHostPlugFrame> a = owned(new zan::CHostPlugFrame(shared));
  IPtr<zan::CHostPlugFrame> b = owned(new zan::CHostPlugFrame(shared));
  IPtr<zan::CHostPlugFrame> own = owned(new zan::CHostPlugFrame(loop));
  auto runLoopOf = [](zan::CHostPlugFrame* frame) {
    // Returns the raw run-loop pointer the frame hands out.
    return queryInterfaceOf<Linux::IRunLoop>(static_cast<IPlugFrame*>(frame)).get();
  };
  EXPECT_EQ(runLoopOf(a.get()), static_cast<Linux::IRunLoop*>(&shared));
  EXPECT_EQ(runLoopOf(b.get()), static_cast<Linux::IRunLoop*>(&shared));
  // A frame given only the main loop builds and owns its own run loop.
  EXPECT_EQ(runLoopOf(own.get()), static_cast<Linux::IRunLoop*>(&own->runLoop()));
  EXPECT_NE(&own->runLoop(), &shared);
  // Sharing the run loop adds no reference to the frame.
  EXPECT_EQ(a->getRefCount(), 1);
}

TEST(Vst3HostFrame, ResizeRequestsReachTheViewAndHandlersAreLetGoWithTheFrame)
{
  zan::CVirtualClock clock;
  zan::CMainLoop loop(&clock);
  IPtr<CTicker> handler = owned(new CTicker);
  IPtr<CSizedView> view = owned(new CSizedView);
  {
    IPtr<zan::CHostPlugFrame> frame = owned(new zan::CHostPlugFrame(loop));
    // The frame's run loop holds the handler once for the timer and once for descriptor 0, giving
    // 3 with the test's own reference.
    ASSERT_EQ(frame->runLoop().registerTimer(handler.get(), 5), kResultOk);
    ASSERT_EQ(frame->runLoop().registerEventHandler(handler.get(), 0), kResultOk);
    EXPECT_EQ(handler->getRefCount(), 3);
    ViewRect size{0, 0, 300, 200};
    // resizeView passes the rectangle to the view and also records the request.
    EXPECT_EQ(frame->resizeView(view.get(), &size), kResultOk);
    EXPECT_EQ(view->sized.right, 300);
    ASSERT_EQ(frame->resizeRequests().size(), 1u);
    EXPECT_EQ(frame->resizeRequests()[0].bottom, 200);
    // A null rectangle is an invalid argument.
    EXPECT_EQ(frame->resizeView(view.get(), nullptr), kInvalidArgument);
  }
  // Destroying the frame releases both registrations and removes its timer from the main loop.
  EXPECT_EQ(handler->getRefCount(), 1);
  EXPECT_EQ(loop.timerCount(), 0);
}

// A component that keeps its controller in another class.
struct CComponentOnly : SingleComponentEffect
{
  // Statics count terminate calls and destructions, since the instance frees the component itself.
  static int sTerminated;
  static int sDestroyed;
  ~CComponentOnly() override { ++sDestroyed; }
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
  {
    // Refuses the controller face, so the component does not act as its own controller.
    if (iidEqual(iid, IEditController::iid)) {
      *object = nullptr;
      return kNoInterface;
    }
    return SingleComponentEffect::queryInterface(iid, object);
  }
  tresult PLUGIN_API getControllerClassId(TUID classId) override
  {
    // The error text prints each 32-bit part as eight hex digits, so 0xC0 gives 000000C0 in the
    // expected message.
    const TUID controller = ZAN_VST3_IID(0xC0, 0x11, 0x7, 0x1);
    std::memcpy(classId, controller, sizeof(TUID));
    return kResultOk;
  }
  tresult PLUGIN_API terminate() override
  {
    ++sTerminated;
    return SingleComponentEffect::terminate();
  }
};
int CComponentOnly::sTerminated = 0;
int CComponentOnly::sDestroyed = 0;

TEST(Vst3HostInstance, AComponentWithItsControllerApartIsNamedUnsupportedAndLetGo)
{
  IPtr<CPluginFactory> factory = owned(new CPluginFactory(PFactoryInfo{}));
  PClassInfo apart{};
  const TUID cid = ZAN_VST3_IID(0xA, 0xB, 0xC, 0xD);
  std::memcpy(apart.cid, cid, sizeof cid);
  const auto create = [](void*) -> FUnknown* { return static_cast<IComponent*>(new CComponentOnly); };
  ASSERT_TRUE(factory->registerClass(&apart, create));
  IPtr<zan::CHostApplication> host = owned(new zan::CHostApplication);
  zan::CVst3Instance instance;
  // A failed create returns an error object, and the instance stays uncreated.
  zan::CError* e = instance.create(factory.get(), cid, host->unknownCast());
  ASSERT_NE(e, nullptr);
  const std::string line = zan::takeFirstLine(e);
  EXPECT_NE(line.find("keeps its edit controller apart (class 000000C0000000110000000700000001)"), std::string::npos)
      << line;
  EXPECT_NE(line.find("only components that are their own controller are supported"), std::string::npos) << line;
  EXPECT_FALSE(instance.isCreated());
  // Before reporting, the instance terminates the component once and lets go of it, so it is
  // destroyed and the host's count returns to 1.
  EXPECT_EQ(CComponentOnly::sTerminated, 1);
  EXPECT_EQ(CComponentOnly::sDestroyed, 1);
  EXPECT_EQ(host->getRefCount(), 1);
}

} // namespace
