// The process cases of "check": an impulse rendered through fresh instances
// at the rates, block sizes and sample sizes hosts use, calls of 0 samples
// and the processing switches toggled. Every output must be finite and its
// tail must decay.

#include "tools/vst3host/CheckProcess.h"

#include "tools/vst3host/CheckFindings.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"
#include "tools/vst3host/Render.h"
#include "vst3/EditController.h"
#include "vst3/helpers/Names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zan {

namespace {

constexpr double kCaseSeconds = 1.0;
constexpr double kSingleFrameSeconds = 0.05;
// A magnitude no sane effect reaches from a full-scale impulse (+24 dB).
constexpr double kLoudest = 16.0;
// The 64-bit render rounded to 32 bits against the 32-bit one.
constexpr double kSampleSizeTolerance = 1e-5;

const double kRates[] = {22050, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000};
const int32_t kBlocks[] = {1, 2, 3, 31, 64, 255, 256, 257, 511, 512, 513, 1000, 1024, 2048, 4095, 4096, 0};

class CProcessChecks
{
public:
  CProcessChecks(IPluginFactory* factory, const TUID cid, FUnknown* hostContext, const std::string& prefix,
                 std::string& out)
      : mFactory(factory), mCid(cid), mHost(hostContext), mFindings(out, prefix)
  {
  }

  int failures() const { return mFindings.failures(); }

  bool record(bool ok, const std::string& what, const std::string& why)
  {
    return mFindings.record(ok, what, why);
  }

  // A fresh instance processing as the plan says; false after a finding.
  bool start(CVst3Instance& instance, const CRenderPlan& plan, const std::string& what)
  {
    CError* e = instance.create(mFactory, mCid, mHost);
    if (!e)
      e = startRendering(instance, plan);
    return e ? record(false, what, takeFirstLine(e)) : true;
  }

  // seconds of an impulse through a started instance; false after a finding.
  bool render(CVst3Instance& instance, const CRenderPlan& plan, double seconds, const std::string& what,
              CMemorySink& sink)
  {
    CSignalSource impulse(ERenderSignal::kImpulse, seconds, plan.rate, 1);
    CError* e = renderThroughInstance(instance, plan, impulse, impulse.frames(), sink);
    return e ? record(false, what, takeFirstLine(e)) : true;
  }

  bool judge(const std::vector<std::vector<double>>& samples, const std::string& what)
  {
    std::string why;
    const bool ok = renderDecays(samples, why);
    return record(ok, what, why);
  }

  void renderCase(const CRenderPlan& plan, double seconds, const std::string& what,
                  std::vector<std::vector<double>>* kept = nullptr)
  {
    CVst3Instance instance;
    CMemorySink sink;
    if (start(instance, plan, what) && render(instance, plan, seconds, what, sink) && judge(sink.samples, what) && kept)
      *kept = std::move(sink.samples);
  }

  // Calls of 0 samples, with the busses and without, the second carrying a
  // parameter change as hosts flush parameters; then a render.
  void zeroSamples()
  {
    const std::string what = "process with 0 samples";
    CRenderPlan plan;
    CVst3Instance instance;
    if (!start(instance, plan, what))
      return;
    CProcessBuffers buffers;
    buffers.configure(plan.sampleSize, plan.block, audioBusChannels(instance.component(), kInput),
                      audioBusChannels(instance.component(), kOutput));
    IPtr<CHostParameterChanges> changes = owned(new CHostParameterChanges(1, 1));
    ParameterInfo info{};
    if (instance.controller()->getParameterCount() > 0 && instance.controller()->getParameterInfo(0, info) == kResultOk)
      changes->addPoint(info.id, 0, instance.controller()->getParamNormalized(info.id));
    const tresult withBusses = instance.processor()->process(buffers.data(0, nullptr));
    ProcessData& bare = buffers.data(0, changes.get());
    bare.numInputs = 0;
    bare.numOutputs = 0;
    bare.inputs = nullptr;
    bare.outputs = nullptr;
    const tresult without = instance.processor()->process(bare);
    if (!record(withBusses == kResultOk && without == kResultOk, what,
                std::string("answered ") + resultName(withBusses) + " with the busses, " + resultName(without) +
                    " without"))
      return;
    CMemorySink sink;
    if (render(instance, plan, kCaseSeconds, what + " then a render", sink))
      judge(sink.samples, what + " then a render");
  }

  // setProcessing and setActive off and on between renders, and a new
  // set-up while inactive.
  void toggles()
  {
    const std::string what = "setActive and setProcessing toggled";
    CRenderPlan plan;
    CVst3Instance instance;
    if (!start(instance, plan, what))
      return;
    IAudioProcessor* processor = instance.processor();
    IComponent* component = instance.component();
    auto processing = [](tresult r) { return r == kResultOk || r == kNotImplemented; };
    CMemorySink sink;
    bool ok = render(instance, plan, 0.1, what, sink);
    ok = ok && record(processing(processor->setProcessing(false)) && processing(processor->setProcessing(true)),
                      what + ": setProcessing off and on", "refused");
    ok = ok && render(instance, plan, 0.1, what, sink);
    ok = ok && record(processing(processor->setProcessing(false)) && component->setActive(false) == kResultOk &&
                          component->setActive(true) == kResultOk && processing(processor->setProcessing(true)),
                      what + ": setActive off and on", "refused");
    ok = ok && render(instance, plan, 0.1, what, sink);
    if (ok) {
      // A host changing the rate goes through an inactive state.
      ProcessSetup setup{kRealtime, kSample32, 512, 96000.0};
      ok = record(processing(processor->setProcessing(false)) && component->setActive(false) == kResultOk &&
                      processor->setupProcessing(setup) == kResultOk && component->setActive(true) == kResultOk &&
                      processing(processor->setProcessing(true)),
                  what + ": a new set-up while inactive", "refused");
    }
    if (ok) {
      CRenderPlan faster = plan;
      faster.rate = 96000.0;
      ok = render(instance, faster, 0.2, what, sink);
    }
    if (ok)
      judge(sink.samples, what + ": output");
  }

  void sampleSizes()
  {
    std::vector<std::vector<double>> narrow;
    std::vector<std::vector<double>> wide;
    CRenderPlan plan;
    renderCase(plan, kCaseSeconds, "32-bit processing", &narrow);
    plan.sampleSize = kSample64;
    renderCase(plan, kCaseSeconds, "64-bit processing", &wide);
    if (narrow.empty() || wide.empty())
      return;
    double worst = 0.0;
    for (size_t c = 0; c < std::min(narrow.size(), wide.size()); ++c)
      for (size_t i = 0; i < std::min(narrow[c].size(), wide[c].size()); ++i)
        worst = std::max(worst, std::fabs(double(float(wide[c][i])) - narrow[c][i]));
    char why[96];
    std::snprintf(why, sizeof why, "they differ by up to %.3g", worst);
    record(worst <= kSampleSizeTolerance, "64-bit processing agrees with 32-bit", why);
  }

private:
  IPluginFactory* mFactory;
  const char* mCid;
  FUnknown* mHost;
  CCheckFindings mFindings;
};

} // namespace

bool renderDecays(const std::vector<std::vector<double>>& samples, std::string& why)
{
  double earlier = 0.0;
  double last = 0.0;
  for (size_t c = 0; c < samples.size(); ++c) {
    const std::vector<double>& channel = samples[c];
    const size_t split = channel.size() - channel.size() / 4;
    for (size_t i = 0; i < channel.size(); ++i) {
      const double x = channel[i];
      char text[160];
      if (!std::isfinite(x) || std::fabs(x) > kLoudest) {
        std::snprintf(text, sizeof text, "channel %zu frame %zu is %g", c, i, x);
        why = text;
        return false;
      }
      double& peak = i < split ? earlier : last;
      peak = std::max(peak, std::fabs(x));
    }
  }
  if (last == 0.0 || last < earlier)
    return true;
  char text[160];
  std::snprintf(text, sizeof text, "the last quarter peaks at %.3g, the rest at %.3g: the tail does not decay", last,
                earlier);
  why = text;
  return false;
}

int checkProcessing(IPluginFactory* factory, const TUID cid, FUnknown* hostContext, const std::string& prefix,
                    std::string& out)
{
  CProcessChecks checks(factory, cid, hostContext, prefix, out);
  checks.zeroSamples();
  checks.toggles();
  for (double rate : kRates) {
    CRenderPlan plan;
    plan.rate = rate;
    checks.renderCase(plan, kCaseSeconds, "rate " + std::to_string(int(rate)) + " Hz");
  }
  for (int32_t block : kBlocks) {
    CRenderPlan plan;
    plan.block = block;
    checks.renderCase(plan, block == 1 ? kSingleFrameSeconds : kCaseSeconds,
                      block > 0 ? "blocks of " + std::to_string(block) : "random blocks of 1 to 4096");
  }
  checks.sampleSizes();
  return checks.failures();
}

} // namespace zan
