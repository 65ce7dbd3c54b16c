// The product's editor left alone: its frame ticks keep coming (the render
// timer and the interface connector's timer share one group), and a tick
// that finds nothing to do lays out nothing, paints nothing, shows nothing
// and delivers no parameter message. The ticks are driven through the
// group's system timer, as the main loop's timer would raise them.

#include "tests/product/ProductEditorFixture.h"

#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaSolver.h"
#include "Sources/UI/Window/UpdateTimerGroup.h"

using namespace producteditortest;

namespace {

// Counts the events it was subscribed to under "render-seen" and
// "delivery-seen".
struct IdleProbe : zan::CObject
{
  int32_t renders = 0;
  int32_t deliveries = 0;

  static zan::CObject* createObject() { return createInPool<IdleProbe>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindPlain("render-seen", &renderSeen);
    record->events.bindPlain("delivery-seen", &deliverySeen);
  }
  [[nodiscard]] static zan::CError* renderSeen(zan::CObject* o)
  {
    ++static_cast<IdleProbe*>(o)->renders;
    return nullptr;
  }
  [[nodiscard]] static zan::CError* deliverySeen(zan::CObject* o)
  {
    ++static_cast<IdleProbe*>(o)->deliveries;
    return nullptr;
  }
};

class ProductEditorIdle : public ProductEditor
{
protected:
  void SetUp() override
  {
    ProductEditor::SetUp();
    if (!zan::CCreatorRegistry::find(zan::CString("test:idle-probe"))) {
      static const zan::CCreatorEntry table[] = {
          {"test:idle-probe", &IdleProbe::createObject, &IdleProbe::initObjectClass}, {"", nullptr, nullptr}};
      ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    }
  }

  // The built editor, quiet, with a probe below "ui" counting the main
  // window's "render" (one a tick) and the client connector's deliveries.
  void buildQuiet()
  {
    build();
    settle();
    zan::CObject* ui = root->findObject(zan::CString("ui"));
    ASSERT_NE(ui, nullptr);
    probe = static_cast<IdleProbe*>(child(ui, "test:idle-probe", "idle-probe", {}));
    ASSERT_NE(probe, nullptr);
    probe->listenObject(renderer->getFullName(), zan::CString("render"), zan::CString("render-seen"));
    zan::CObject* connector = root->findObject(zan::CString("ui.interface-client-connector"));
    ASSERT_NE(connector, nullptr);
    probe->listenObject(connector->getFullName(), zan::CString("process-base-data-proxy"), zan::CString("delivery-seen"));
    auto* shared = dynamic_cast<zan::CWindowSharedData*>(root->findObject(zan::CString("ui.window-shared-data")));
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(renderer->renderTimer, nullptr);
    const auto* group = shared->timerGroups.find(renderer->renderTimer->interval());
    ASSERT_NE(group, nullptr);
    // The connector's timer ticks in the render timer's group.
    auto* connectorTimer = dynamic_cast<zan::CUpdateTimer*>(connector->findChild(zan::CString("timer")));
    ASSERT_NE(connectorTimer, nullptr);
    EXPECT_EQ(connectorTimer->interval(), renderer->renderTimer->interval());
    systemTimer = group->value->findChild(zan::CString("system-timer"));
    ASSERT_NE(systemTimer, nullptr);
  }

  // n ticks of the group, each followed by the loop round that delivers
  // it and by the end of the window system's round, where a requested
  // redraw would become a paint.
  void tick(int32_t n)
  {
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(firstLine(systemTimer->runEventBridged(zan::CString("tick"), true)), "");
      loop.runPending();
      zan::headlessWindows().endRound();
    }
  }

  struct Counts
  {
    int32_t renders, paints, presents, deliveries;
    uint32_t layouts;
  };

  Counts counts() const
  {
    return Counts{probe->renders, renderer->paintCount, surface->presentCount(), probe->deliveries,
                  renderer->rootView()->area()->solver()->layoutRuns()};
  }

  IdleProbe* probe = nullptr;
  zan::CObject* systemTimer = nullptr;
};

TEST_F(ProductEditorIdle, IdleTicksLayOutPaintShowAndDeliverNothing)
{
  buildQuiet();
  const Counts before = counts();
  tick(100);
  const Counts idle = counts();
  // Every tick reached the renderer (a real timer may add some meanwhile).
  EXPECT_GE(idle.renders - before.renders, 100);
  EXPECT_EQ(idle.layouts, before.layouts);
  EXPECT_EQ(idle.paints, before.paints);
  EXPECT_EQ(idle.presents, before.presents);
  EXPECT_EQ(idle.deliveries, before.deliveries);

  // The same ticks do their work once there is some: a value from the host
  // reaches the editor, which lays out its read-out, paints and shows it.
  ASSERT_EQ(effect->setParamNormalized(hostId("Time"), 0.9), Steinberg::kResultOk);
  tick(5);
  const Counts busy = counts();
  EXPECT_GT(busy.deliveries, idle.deliveries);
  EXPECT_GT(busy.paints, idle.paints);
  EXPECT_GT(busy.presents, idle.presents);

  // And it falls quiet again.
  tick(5);
  const Counts settled = counts();
  tick(100);
  const Counts quiet = counts();
  EXPECT_EQ(quiet.layouts, settled.layouts);
  EXPECT_EQ(quiet.paints, settled.paints);
  EXPECT_EQ(quiet.presents, settled.presents);
  EXPECT_EQ(quiet.deliveries, settled.deliveries);
}

} // namespace
