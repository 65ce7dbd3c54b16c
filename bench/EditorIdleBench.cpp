// The built bundle's editor attached in a host window on a private Xvfb and
// left idle for 10 s while the host pumps its run loop: the process's
// processor time as a share of one core ("cpu_percent", to stay at or below
// 0.3). References: the same host pumping 2 s with the view created but not
// attached, and 10 s with a timer of its own at the editor's frame rate that
// does nothing: what waking 40 times a second costs on this machine, which
// no editor that keeps its frame ticks can go below. The editor's case also
// reports the time from attached to its first frame on the screen
// ("first_frame_ms", to stay below 200).

#include "Sources/Core/Runtime/Error.h"
#include "tests/platform/x11/XvfbLauncher.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/PlugFrame.h"
#include "vst3/helpers/IPtr.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace Steinberg;

// The scheduler's own account of the process's threads, to the nanosecond
// (getrusage may charge whole ticks to a process that wakes briefly).
double processSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double wallSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A host timer with nothing to do.
class CIdleTimer : public FObject, public Linux::ITimerHandler
{
public:
  ZAN_VST3_OBJECT(CIdleTimer, FObject)
  ZAN_VST3_REFCOUNT
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
  {
    if (queryFace<Linux::ITimerHandler>(this, iid, object))
      return kResultOk;
    return FObject::queryInterface(iid, object);
  }
  void PLUGIN_API onTimer() override {}
};

// The bundle loaded, one instance, its editor view and a host window.
struct EditorHost
{
  IPtr<zan::CHostApplication> application = owned(new zan::CHostApplication);
  zan::CVst3Module module;
  zan::CVst3Instance instance;
  zan::CMainLoop loop;
  IPtr<zan::CHostPlugFrame> frame = owned(new zan::CHostPlugFrame(loop));
  IPtr<IPlugView> view;
  Display* display = nullptr;
  Window parent = 0;
  std::string failure;

  EditorHost()
  {
    if (!zantest::sharedXvfb().start()) {
      failure = "Xvfb did not start";
      return;
    }
    if (zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, application->unknownCast())) {
      failure = zan::takeFirstLine(e);
      return;
    }
    PClassInfo info{};
    if (module.factory()->getClassInfo(0, &info) != kResultOk) {
      failure = "no class";
      return;
    }
    if (zan::CError* e = instance.create(module.factory(), info.cid, application->unknownCast())) {
      failure = zan::takeFirstLine(e);
      return;
    }
    view = owned(instance.controller()->createView("editor"));
    if (!view) {
      failure = "no editor view";
      return;
    }
    view->setFrame(frame.get());
    display = XOpenDisplay(nullptr);
    if (!display) {
      failure = "no host connection";
      return;
    }
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 200, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
  }

  ~EditorHost()
  {
    if (view) {
      view->removed();
      view->setFrame(nullptr);
      view.reset();
    }
    instance.destroy();
    frame.reset();
    module.unload();
    if (display) {
      XDestroyWindow(display, parent);
      XCloseDisplay(display);
    }
  }

  bool attach() { return view->attached(reinterpret_cast<void*>(uintptr_t(parent)), kPlatformTypeX11EmbedWindowID) == kResultOk; }

  // True once a row through the knobs holds more than one colour: before the
  // first frame the window shows one background.
  bool painted()
  {
    XImage* image = XGetImage(display, parent, 0, 100, 858, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
      return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool varied = false;
    for (int x = 1; x < 858 && !varied; ++x)
      varied = XGetPixel(image, x, 0) != first;
    XDestroyImage(image);
    return varied;
  }

  // Attaches and pumps the run loop until the first frame is on the screen;
  // the milliseconds taken, or a negative number.
  double attachToFirstFrame()
  {
    const double start = wallSeconds();
    if (!attach())
      return -1.0;
    while (wallSeconds() - start < 5.0) {
      frame->pump(1);
      if (painted())
        return 1000.0 * (wallSeconds() - start);
    }
    return -1.0;
  }

  // Pumps the host's run loop for seconds; the share of one core used.
  double idle(double seconds)
  {
    // Settle: the opening paints and the first timers.
    frame->runFor(int64_t(0.5e9));
    const double cpu0 = processSeconds();
    const double wall0 = wallSeconds();
    frame->runFor(int64_t(seconds * 1e9));
    return 100.0 * (processSeconds() - cpu0) / (wallSeconds() - wall0);
  }
};

void run(benchmark::State& state, bool attached, double seconds)
{
  EditorHost host;
  if (!host.failure.empty()) {
    state.SkipWithError(host.failure.c_str());
    return;
  }
  double firstFrameMs = 0.0;
  if (attached && (firstFrameMs = host.attachToFirstFrame()) < 0.0) {
    state.SkipWithError("attached failed or nothing painted");
    return;
  }
  double percent = 0.0;
  for (auto _ : state)
    percent = host.idle(seconds);
  state.counters["cpu_percent"] = percent;
  if (attached)
    state.counters["first_frame_ms"] = firstFrameMs;
}

void BM_HostLoopIdle(benchmark::State& state)
{
  run(state, false, 2.0);
}

// The editor's default frame rate, 40 per second.
void BM_HostLoopFrameRate(benchmark::State& state)
{
  EditorHost host;
  if (!host.failure.empty()) {
    state.SkipWithError(host.failure.c_str());
    return;
  }
  IPtr<CIdleTimer> timer = owned(new CIdleTimer);
  if (host.frame->runLoop().registerTimer(timer.get(), 25) != kResultTrue) {
    state.SkipWithError("no host timer");
    return;
  }
  double percent = 0.0;
  for (auto _ : state)
    percent = host.idle(10.0);
  host.frame->runLoop().unregisterTimer(timer.get());
  state.counters["cpu_percent"] = percent;
}

void BM_EditorIdle(benchmark::State& state)
{
  run(state, true, 10.0);
}

BENCHMARK(BM_HostLoopIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_HostLoopFrameRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_EditorIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
