// The product's editor under a host that echoes every edit as Ardour 7
// does: each performEdit is answered by setParamNormalized of the value
// rounded to single precision (at once, inside the call, or on the host's
// next round) and by a change of that value at offset 0 of the next block.
// An edit and its echo settle: every queue (the editor's messages, the host
// calls waiting, the echoes the host owes) is empty again within
// kSettleTicks ticks of the editor's connector timer after the last input,
// the editor's queue stays under kQueueBound meanwhile, and the values stay
// where the user put them. Ticks are counted, not timed: the test fires the
// connector's timer itself.

#include "tests/product/ProductParametersFixture.h"

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/VST/AudioWrapperVST3Parameter.h"
#include "Sources/Other/Interface/ParamInterfaceConnectorUni.h"
#include "Sources/UI/Presets/History.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace producteditortest;

namespace {

using Timing = zan::CRecordingComponentHandler::EEchoTiming;
using zan::CX11RecordType;

class ProductEchoHost : public ProductParameters
{
protected:
  static constexpr int32_t kSettleTicks = 4;
  static constexpr int32_t kQueueBound = 1024;
  static constexpr int32_t kBlock = 128;
  static constexpr uint32_t kControlHeld = 1u << 2;
  static constexpr uint32_t kProgramId = 999;

  void TearDown() override
  {
    if (effect)
      effect->setProcessing(0);
    ProductParameters::TearDown();
  }

  // The editor open, its host echoing from now on and running blocks.
  void openWithEcho(Timing timing)
  {
    ASSERT_NO_FATAL_FAILURE(open());
    handler->startEcho(effect, timing);
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, kBlock, 48000.0};
    ASSERT_EQ(effect->setupProcessing(setup), Steinberg::kResultOk);
    ASSERT_EQ(effect->setProcessing(1), Steinberg::kResultOk);
    buffers.configure(Steinberg::Vst::kSample32, kBlock, {2}, {2});
    changes = Steinberg::owned(new zan::CHostParameterChanges(64, 4));
    connector = dynamic_cast<zan::CParamInterfaceClientConnectorUni*>(
        root->findObject(zan::CString("ui.interface-client-connector")));
    ASSERT_NE(connector, nullptr);
    ASSERT_EQ(firstLine(connector->setAttrDouble("fps", 0.001, true)), "");
    timer = dynamic_cast<zan::CUpdateTimer*>(connector->getTimer());
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(ticksToSettle(), -1);
    handler->clear();
    maxQueued = 0;
  }

  // Blocks waiting in the editor's queue.
  int32_t queued() { return connector->getBaseConnector()->getPendingCount(connector->getClientId()); }

  bool settled()
  {
    return queued() == 0 && handler->pendingEchoes() == 0 &&
           !effect->processContext.collector->hasPendingHostNotifications();
  }

  // One round of host and editor: the host's GUI answers what it owes, a
  // block runs with the echoed changes, the host calls waiting are
  // delivered, the connector's timer fires once, and the window's own
  // timers get a millisecond.
  void tick()
  {
    handler->echoToController();
    changes->clear();
    handler->takeEchoChanges(*changes.get());
    ASSERT_EQ(effect->process(buffers.data(kBlock, changes.get())), Steinberg::kResultOk);
    effect->deliverHostCalls();
    maxQueued = std::max(maxQueued, queued());
    ASSERT_EQ(firstLine(timer->fire()), "");
    loop.runFor(1000000);
    zan::headlessWindows().endRound();
  }

  // Ticks until every queue is empty: how many it took, -1 when more than
  // kSettleTicks.
  int32_t ticksToSettle()
  {
    for (int32_t n = 0; n <= kSettleTicks; ++n) {
      if (settled())
        return n;
      tick();
    }
    return settled() ? kSettleTicks + 1 : -1;
  }

  // Settled, and three more ticks tell the host nothing.
  void expectSettled(const std::string& after)
  {
    const int32_t ticks = ticksToSettle();
    EXPECT_NE(ticks, -1) << after << ": the queues still hold " << queued() << " messages, "
                         << handler->pendingEchoes() << " echoes";
    EXPECT_LT(maxQueued, kQueueBound) << after;
    const size_t calls = handler->calls().size();
    for (int i = 0; i < 3; ++i)
      tick();
    EXPECT_EQ(handler->calls().size(), calls) << after << ": the host still hears of it";
    EXPECT_TRUE(settled()) << after;
  }

  // Every host parameter: the plug-in kept what it sent, the host holds
  // that rounded to a float, the framework's element and the editor's
  // mirror give the same value.
  void expectHostAndEditorAgree(const std::string& after)
  {
    zan::CAudioExtParamList* list = effect->extParamList;
    for (int32_t i = 0; i < list->count(); ++i) {
      zan::CAudioExtParam* ext = list->at(i);
      const std::string name = text(ext->getExtName());
      const double plugin = effect->getParamNormalized(Steinberg::Vst::ParamID(i));
      EXPECT_EQ(plugin, ext->getNormalized()) << after << ": " << name;
      float host = 0.0f;
      if (handler->keptValue(Steinberg::Vst::ParamID(i), host)) {
        EXPECT_EQ(host, float(plugin)) << after << ": " << name;
      }
      const std::string key = text(ext->getParam()->getName()).substr(std::string("plugin.modMain.").size());
      zan::CParamBridge* bridge = bridges.count(key) ? bridges[key] : nullptr;
      ASSERT_NE(bridge, nullptr) << name;
      zan::CParamValue shown;
      bridge->getNormValues(ext->getGroup(), ext->getElementIndex(), shown);
      EXPECT_EQ(float(shown[0]), float(plugin)) << after << ": " << name;
    }
    // The editor's mirror of every user parameter is the framework's value.
    for (const auto& [key, bridge] : bridges) {
      if (!bridge->hasInfo() || bridge->getInfo()->getDataType() != zan::kParamFloat)
        continue;
      zan::CAudioParam* param =
          effect->processContext.collector->findParam(zan::CString(("plugin.modMain." + key).c_str()));
      zan::CAudioParamLock lock(param, nullptr);
      for (int32_t e = 0; e < bridge->getElementCount(0); ++e) {
        zan::CParamValue mirrored;
        bridge->getValues(0, e, mirrored);
        EXPECT_EQ(mirrored[0], zan::CAudioParam::readValue(param->getValues(), 0, e)) << after << ": " << key << "["
                                                                                     << e << "]";
      }
      lock.unlock();
    }
  }

  // A second of the user's time, so the next gesture's clicks do not count
  // with the last one's.
  void pause() { clockMs += 1000; }

  // A pointer record as the X server gives it, at (x, y) in the editor's
  // points.
  void send(CX11RecordType type, double x, double y, uint32_t state, uint32_t button)
  {
    zan::CX11Record record;
    record.type = type;
    record.rootX = x + surface->frame().x;
    record.rootY = y + surface->frame().y;
    record.button = button;
    record.state = state;
    record.time = ++clockMs;
    surface->inject(record);
  }

  zan::CKnob* knob(size_t k) { return find<zan::CKnob>(kKnobs[k].first); }

  // Neither the view nor a view holding it is disabled.
  static bool usable(const zan::CView* view)
  {
    for (const zan::CViewBasePlacement* v = view; v; v = v->parentView())
      if (v->isDisabled())
        return false;
    return true;
  }

  void knobCentre(zan::CKnob* k, double& x, double& y)
  {
    const zan::CLayoutRect& r = k->area()->totalRect();
    x = r.x + k->centerPxX();
    y = r.y + k->centerPxY();
  }

  // A drag of dy points from the knob's centre in four motions; with Ctrl
  // held the linked knobs follow.
  void dragKnob(zan::CKnob* k, double dy, bool linked)
  {
    double x = 0.0, y = 0.0;
    knobCentre(k, x, y);
    pause();
    const uint32_t ctrl = linked ? kControlHeld : 0u;
    send(CX11RecordType::kMotion, x, y, ctrl, 0);
    send(CX11RecordType::kButtonPress, x, y, ctrl, 1);
    for (int i = 1; i <= 4; ++i)
      send(CX11RecordType::kMotion, x, y + dy * i / 4.0, kButton1Held | ctrl, 0);
    send(CX11RecordType::kButtonRelease, x, y + dy, kButton1Held | ctrl, 1);
  }

  // Wheel notches over the knob, up for positive counts.
  void wheelKnob(zan::CKnob* k, int notches)
  {
    double x = 0.0, y = 0.0;
    knobCentre(k, x, y);
    pause();
    send(CX11RecordType::kMotion, x, y, 0, 0);
    for (int i = 0; i < std::abs(notches); ++i) {
      send(CX11RecordType::kButtonPress, x, y, 0, notches > 0 ? 4 : 5);
      send(CX11RecordType::kButtonRelease, x, y, 0, notches > 0 ? 4 : 5);
    }
  }

  // A double click in the view's middle (a knob's: its default again).
  void doubleClickAt(zan::CView* view, double x, double y)
  {
    pause();
    send(CX11RecordType::kMotion, x, y, 0, 0);
    for (int i = 0; i < 2; ++i) {
      send(CX11RecordType::kButtonPress, x, y, 0, 1);
      send(CX11RecordType::kButtonRelease, x, y, kButton1Held, 1);
    }
    (void)view;
  }

  void resetKnob(zan::CKnob* k)
  {
    double x = 0.0, y = 0.0;
    knobCentre(k, x, y);
    doubleClickAt(k, x, y);
  }

  // A click in the view's middle.
  void clickAt(zan::CView* view)
  {
    const zan::CLayoutRect& r = view->area()->totalRect();
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    pause();
    send(CX11RecordType::kMotion, x, y, 0, 0);
    send(CX11RecordType::kButtonPress, x, y, 0, 1);
    send(CX11RecordType::kButtonRelease, x, y, kButton1Held, 1);
  }

  // Types into the knob's read-out as a user does: a double click opens
  // its edit box, the text and Return close it. The first failure, or "".
  std::string typeIntoReadout(size_t k, const std::string& typed)
  {
    auto* readout = find<zan::CReadOut>(std::string(kKnobs[k].first) + ".readout");
    if (!readout)
      return "no read-out";
    const zan::CLayoutRect& r = readout->area()->totalRect();
    doubleClickAt(readout, r.x + r.width / 2, r.y + r.height / 2);
    loop.runFor(1000000);
    zan::headlessWindows().endRound();
    auto* box = dynamic_cast<zan::CTextView*>(readout->findObject(zan::CString(".temp-editbox.readout")));
    if (!box)
      return "no edit box";
    return typeIntoEditBox(box, typed);
  }

  std::string readoutText(size_t k)
  {
    auto* readout = find<zan::CReadOut>(std::string(kKnobs[k].first) + ".readout");
    return readout ? text(readout->getAttrString("title")) : "<no read-out>";
  }

  void clickHistory(const char* button) { clickAt(find<zan::CView>(std::string("footer.history.") + button)); }

  size_t knobIndex(const char* path)
  {
    for (size_t k = 0; k < std::size(kKnobs); ++k)
      if (std::string(kKnobs[k].first) == path)
        return k;
    ADD_FAILURE() << "no knob " << path;
    return 0;
  }

  zan::CProcessBuffers buffers;
  Steinberg::IPtr<zan::CHostParameterChanges> changes;
  zan::CParamInterfaceClientConnectorUni* connector = nullptr;
  zan::CUpdateTimer* timer = nullptr;
  int32_t maxQueued = 0;
};

// Each case under both of the host's timings.
class ProductEchoTimings : public ProductEchoHost, public ::testing::WithParamInterface<Timing>
{
};

INSTANTIATE_TEST_SUITE_P(Echo, ProductEchoTimings, ::testing::Values(Timing::kInsideEdit, Timing::kNextRound),
                         [](const ::testing::TestParamInfo<Timing>& info) {
                           return std::string(info.param == Timing::kInsideEdit ? "InsideEdit" : "NextRound");
                         });

// The host restores a saved state as Ardour does when it loads a session
// (the component's state, then, the plug-in being its own controller, the
// same bytes as the controller's), so it holds every parameter as a float.
// Typing -6 into the EQ high read-out then set two elements of the EQ gain
// off against each other through the host for good: each read back the
// host's float for its own value and told the host the difference.
TEST_P(ProductEchoTimings, AnEqEditAfterTheHostRestoredTheStateSettles)
{
  ASSERT_NO_FATAL_FAILURE(openWithEcho(GetParam()));
  Steinberg::IPtr<zan::CMemoryStream> state = Steinberg::owned(new zan::CMemoryStream);
  ASSERT_EQ(effect->getState(state.get()), Steinberg::kResultOk);
  for (int chunk = 0; chunk < 2; ++chunk) {
    state->rewind();
    ASSERT_EQ(effect->setState(state.get()), Steinberg::kResultOk);
  }
  expectSettled("the state restored");

  const size_t eqHi = knobIndex("panels.eq.groove.eq-hi.knob-base");
  ASSERT_EQ(typeIntoReadout(eqHi, "-6"), "");
  expectSettled("-6 typed");
  EXPECT_EQ(readoutText(eqHi), "-6.0 dB");
  expectHostAndEditorAgree("-6 typed");
}

// Each kind of control through the echo, one after the other: the next
// program from the editor and a program from the host, a drag, a drag of
// the linked EQ knobs (Ctrl held), the wheel, a double click that resets
// a knob, -6 typed into a read-out, undo and redo. After each, every
// queue is empty within kSettleTicks ticks and the host hears nothing more;
// the plug-in kept what it sent the host (the echo moved nothing), and host,
// plug-in and editor agree.
TEST_P(ProductEchoTimings, EveryKindOfControlSettlesWithTheUsersValues)
{
  ASSERT_NO_FATAL_FAILURE(openWithEcho(GetParam()));
  const size_t time = knobIndex("panels.reverb.groove.time.knob-base");
  const size_t eqLo = knobIndex("panels.eq.groove.eq-lo.knob-base");
  const size_t eqMid = knobIndex("panels.eq.groove.eq-mid.knob-base");
  const size_t eqHi = knobIndex("panels.eq.groove.eq-hi.knob-base");
  const size_t width = knobIndex("panels.reverb.groove.width.knob-base");
  const int32_t programs = effect->programParameter()->getProgramCount();
  ASSERT_GT(programs, 3);
  const struct
  {
    const char* what;
    std::function<std::string()> input;
  } inputs[] = {
      {"the next program", [&] {
         clickAt(find<zan::CView>("footer.instance-preset-selector.next"));
         return std::string();
       }},
      {"the host's program 3", [&] {
         effect->setParamNormalized(kProgramId, 3.0 / double(programs - 1));
         return std::string();
       }},
      {"a drag on Time", [&] { dragKnob(knob(time), -40.0, false); return std::string(); }},
      {"a linked drag on EQ mid", [&] { dragKnob(knob(eqMid), -30.0, true); return std::string(); }},
      {"the wheel on EQ low", [&] { wheelKnob(knob(eqLo), 3); return std::string(); }},
      {"a reset of EQ mid", [&] { resetKnob(knob(eqMid)); return std::string(); }},
      {"-6 typed into EQ high", [&] { return typeIntoReadout(eqHi, "-6"); }},
      {"a drag on Width", [&] { dragKnob(knob(width), 25.0, false); return std::string(); }},
      {"undo", [&] { clickHistory("button-undo"); return std::string(); }},
      {"redo", [&] { clickHistory("button-redo"); return std::string(); }},
  };
  for (const auto& step : inputs) {
    SCOPED_TRACE(step.what);
    const auto before = allValues();
    handler->clear();
    maxQueued = 0;
    ASSERT_EQ(step.input(), "");
    expectSettled(step.what);
    EXPECT_NE(allValues(), before) << "nothing moved";
    expectHostAndEditorAgree(step.what);
    // What the host was told last is what the plug-in still holds.
    std::map<int64_t, double> told;
    for (const auto& c : handler->calls())
      if (c.kind == zan::CRecordingComponentHandler::CCall::kPerformEdit)
        told[c.id] = c.value;
    for (const auto& [id, value] : told)
      if (id != kProgramId) {
        EXPECT_EQ(effect->getParamNormalized(Steinberg::Vst::ParamID(id)), value) << "host parameter " << id;
      }
  }
}

// Every control under the echo, 2,000 edits in a random order with one tick
// after each, so the echoes of one edit meet the next: the editor's queue
// stays under kQueueBound throughout, and once every queue is empty the
// host, the plug-in and the editor hold the same values.
TEST_F(ProductEchoHost, TwoThousandRandomEditsEndWithHostAndEditorAgreeing)
{
  ASSERT_NO_FATAL_FAILURE(openWithEcho(Timing::kInsideEdit));
  const int32_t programs = effect->programParameter()->getProgramCount();
  const char* const buttons[] = {"header.bypass.button", "header.drymute.button",
                                 "footer.instance-preset-selector.next", "footer.instance-preset-selector.prev",
                                 "footer.history.button-undo", "footer.history.button-redo"};
  std::mt19937 random(1);
  auto pick = [&](int n) { return int(random() % uint32_t(n)); };
  for (int edit = 0; edit < 2000; ++edit) {
    const size_t k = size_t(pick(int(std::size(kKnobs))));
    switch (pick(8)) {
    case 0:
    case 1:
      dragKnob(knob(k), double(pick(81) - 40), false);
      break;
    case 2:
      dragKnob(knob(k), double(pick(61) - 30), true);
      break;
    case 3:
      wheelKnob(knob(k), pick(7) - 3);
      break;
    case 4:
      resetKnob(knob(k));
      break;
    case 5: {
      zan::CString typed;
      const ParamRow* row = nullptr;
      for (const ParamRow& r : kParamRows)
        if (std::string(kKnobs[k].first) == r.control)
          row = &r;
      ASSERT_NE(row, nullptr);
      bridges[row->param]->normToText(typed, 0, 0, double(pick(1001)) / 1000.0);
      // The dry gain is disabled while the dry signal is muted.
      if (usable(knob(k))) {
        ASSERT_EQ(typeIntoReadout(k, text(typed)), "") << "edit " << edit << ": " << kKnobs[k].first;
      }
      break;
    }
    case 6:
      effect->setParamNormalized(kProgramId, double(pick(programs)) / double(programs - 1));
      break;
    default:
      clickAt(find<zan::CView>(buttons[pick(int(std::size(buttons)))]));
      break;
    }
    tick();
    ASSERT_LT(queued(), kQueueBound) << "edit " << edit;
  }
  expectSettled("2000 edits");
  expectHostAndEditorAgree("2000 edits");
}

// Ardour restores each instance of a saved session by setState: once with
// the component's state and, the plug-in being its own controller, once
// more with the same bytes as the controller's (it offers the component's
// state to setComponentState between them, which the plug-in does not
// take). Restoring the host's state is one undo step each time ("Master
// preset activate"), so after a session load the editor opens with Undo
// enabled; a new instance opens with Undo disabled.
TEST_F(ProductEchoHost, AfterTheHostRestoredTheStateTheEditorOpensWithItsUndoSteps)
{
  Steinberg::IPtr<zan::CMemoryStream> state = Steinberg::owned(new zan::CMemoryStream);
  ASSERT_EQ(effect->getState(state.get()), Steinberg::kResultOk);
  state->rewind();
  ASSERT_EQ(effect->setState(state.get()), Steinberg::kResultOk);
  state->rewind();
  EXPECT_EQ(effect->setComponentState(state.get()), Steinberg::kNotImplemented);
  state->rewind();
  ASSERT_EQ(effect->setState(state.get()), Steinberg::kResultOk);

  ASSERT_NO_FATAL_FAILURE(build());
  settle();
  zan::CStringArray names;
  int32_t position = -1;
  auto* undo = dynamic_cast<zan::CAudioParamUndo*>(instanceRoot->findObject(zan::CString("plugin.interface-base")));
  ASSERT_NE(undo, nullptr);
  undo->getHistory(names, position);
  std::vector<std::string> labels;
  for (int32_t i = 0; i < names.count(); ++i)
    labels.push_back(text(names[i]));
  EXPECT_EQ(labels, (std::vector<std::string>{"Undo history start", "Master preset activate", "Master preset activate"}));
  EXPECT_EQ(position, 2);
  EXPECT_FALSE(find<zan::CView>("footer.history.button-undo")->isDisabled());
  EXPECT_TRUE(find<zan::CView>("footer.history.button-redo")->isDisabled());
}

TEST_F(ProductEchoHost, ANewInstanceOpensWithUndoDisabled)
{
  ASSERT_NO_FATAL_FAILURE(build());
  settle();
  EXPECT_EQ(undoEntries(), 1);
  EXPECT_TRUE(find<zan::CView>("footer.history.button-undo")->isDisabled());
  EXPECT_TRUE(find<zan::CView>("footer.history.button-redo")->isDisabled());
}

} // namespace
