// The state and arrangement cases of "check", on fresh instances of one
// effect class.

#include "tools/vst3host/CheckState.h"

#include "tools/vst3host/CheckFindings.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/MemoryStream.h"
#include "vst3/helpers/Names.h"

#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace zan {

namespace {

using CBytes = std::vector<uint8_t>;

class CStateChecks
{
public:
  CStateChecks(IPluginFactory* factory, const TUID cid, FUnknown* hostContext, const std::string& prefix,
               std::string& out)
      : mFactory(factory), mCid(cid), mHost(hostContext), mFindings(out, prefix)
  {
  }

  int failures() const { return mFindings.failures(); }

  bool record(bool ok, const std::string& what, const std::string& why)
  {
    return mFindings.record(ok, what, why);
  }

  // A step on the way to a case: only a failure is a finding.
  bool require(bool ok, const std::string& what, const std::string& why)
  {
    return ok || record(false, what, why);
  }

  bool make(CVst3Instance& instance, const std::string& what)
  {
    CError* e = instance.create(mFactory, mCid, mHost);
    return e ? record(false, what, takeFirstLine(e)) : true;
  }

  // The component's state; false after a finding.
  bool save(CVst3Instance& instance, CBytes& bytes, const std::string& what)
  {
    IPtr<CMemoryStream> stream = owned(new CMemoryStream);
    const tresult result = instance.component()->getState(stream.get());
    bytes = stream->bytes();
    return require(result == kResultOk, what, std::string("getState answered ") + resultName(result)) &&
           require(!bytes.empty(), what, "getState wrote nothing");
  }

  tresult load(CVst3Instance& instance, const CBytes& bytes, int64_t endAfter = CMemoryStream::kNoLimit)
  {
    IPtr<CMemoryStream> stream = owned(new CMemoryStream(bytes));
    stream->setEndAfter(endAfter);
    return instance.component()->setState(stream.get());
  }

  void roundTrip()
  {
    CVst3Instance first;
    CBytes state;
    if (!make(first, "state") || !save(first, state, "state"))
      return;
    tresult result = load(first, state);
    CBytes again;
    if (require(result == kResultOk, "state round trip", std::string("setState answered ") + resultName(result)) &&
        save(first, again, "state round trip"))
      record(again == state, "state round trip", "the state saved again differs");

    CVst3Instance second;
    if (make(second, "state into a second instance")) {
      result = load(second, state);
      if (require(result == kResultOk, "state into a second instance",
                 std::string("setState answered ") + resultName(result)) &&
          save(second, again, "state into a second instance"))
        record(again == state, "state into a second instance", "its state differs from the one it was given");
    }

    struct CBad
    {
      const char* name;
      CBytes bytes;
      int64_t endAfter;
    };
    const std::vector<CBad> bad = {
        {"empty", {}, CMemoryStream::kNoLimit},
        {"noise", CBytes(64, 0xA5), CMemoryStream::kNoLimit},
        {"first half", CBytes(state.begin(), state.begin() + state.size() / 2), CMemoryStream::kNoLimit},
        {"stream ending early", state, int64_t(state.size() / 2)},
    };
    // A state may take any bytes; what it refuses must leave it as it was.
    for (const CBad& b : bad) {
      const std::string what = std::string("bad state (") + b.name + ")";
      result = load(first, b.bytes, b.endAfter);
      if (!require(result == kResultOk || result == kResultFalse, what,
                   std::string("setState answered ") + resultName(result)))
        continue;
      if (result == kResultOk) {
        record(true, what + " taken", "");
        // The later cases compare with the state saved first.
        if (!require(load(first, state) == kResultOk, what, "the first state is not taken back"))
          return;
        continue;
      }
      if (save(first, again, what))
        record(again == state, what + " refused, state kept", "the refused state changed the instance");
    }

    IPtr<CMemoryStream> refusing = owned(new CMemoryStream);
    refusing->setRefuseWrites(true);
    result = first.component()->getState(refusing.get());
    record(result != kResultOk, "state save into a refusing stream", "getState answered kResultOk");
  }

  // Requests a host makes; an adapted answer must be taken unchanged when
  // asked again, and the busses must show it.
  void arrangements()
  {
    const SpeakerArrangement kRequests[][2] = {
        {SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kMono, SpeakerArr::kStereo},
        {SpeakerArr::kMono, SpeakerArr::kMono},     {SpeakerArr::kStereo, SpeakerArr::kMono},
        {0x3F, 0x3F},                               {0x3F, SpeakerArr::kStereo},
    };
    for (const auto& request : kRequests) {
      char name[64];
      std::snprintf(name, sizeof name, "arrangement 0x%llx to 0x%llx", static_cast<unsigned long long>(request[0]),
                    static_cast<unsigned long long>(request[1]));
      CVst3Instance instance;
      if (!make(instance, name))
        continue;
      IAudioProcessor* processor = instance.processor();
      SpeakerArrangement in = request[0];
      SpeakerArrangement out = request[1];
      const tresult answer = processor->setBusArrangements(&in, 1, &out, 1);
      if (!require(answer == kResultTrue || answer == kResultFalse, name,
                  std::string("setBusArrangements answered ") + resultName(answer)))
        continue;
      SpeakerArrangement gotIn = 0;
      SpeakerArrangement gotOut = 0;
      const tresult inResult = processor->getBusArrangement(kInput, 0, gotIn);
      const tresult outResult = processor->getBusArrangement(kOutput, 0, gotOut);
      if (!require(inResult == kResultTrue && outResult == kResultTrue, name, "getBusArrangement refused"))
        continue;
      if (answer == kResultTrue) {
        record(gotIn == in && gotOut == out, name, "taken, but the busses show another arrangement");
        continue;
      }
      const tresult again = processor->setBusArrangements(&gotIn, 1, &gotOut, 1);
      record(again == kResultTrue, name,
             std::string("the adapted arrangement asked again answered ") + resultName(again));
    }
  }

private:
  IPluginFactory* mFactory;
  const char8* mCid;
  FUnknown* mHost;
  CCheckFindings mFindings;
};

} // namespace

int checkStateExchange(IPluginFactory* factory, const TUID cid, FUnknown* hostContext, const std::string& prefix,
                       std::string& out)
{
  CStateChecks checks(factory, cid, hostContext, prefix, out);
  checks.roundTrip();
  checks.arrangements();
  return checks.failures();
}

} // namespace zan
