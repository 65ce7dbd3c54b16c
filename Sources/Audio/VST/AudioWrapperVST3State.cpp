// The effect's state calls, bus arrangements and channel context.

#include "Sources/Audio/VST/AudioWrapperVST3.h"

#include "Sources/Audio/VST/StreamVST.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Platform/RecursiveMutex.h"

namespace zan {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Speaker names by bit position; bits 28 to 63 have none.
constexpr const char* kSpeakerNames[28] = {
    "L",   "R",   "C",   "Lfe", "Ls",  "Rs",   "Lc",  "Rc",  "S",   "Sl",  "Sr",  "Tm",  "Tfl", "Tfc",
    "Tfr", "Trl", "Trc", "Trr", "Lfe2", "M",  "B-W", "B-X", "B-Y", "B-Z", "Tsl", "Tsr", "Lcs", "Rcs",
};

struct CFallbackRow
{
  int32 channels;
  SpeakerArrangement arrangement;
};

// Searched from the top for the first row of at most the given channels.
constexpr CFallbackRow kFallbackRows[] = {
    {8, 0x63F}, {7, 0x63B}, {6, 0x3F}, {5, 0x3B}, {4, 0x10B}, {3, 0x103}, {2, 0x3}, {1, 0x80000},
};

SpeakerArrangement fallbackArrangement(int32 channels)
{
  for (const CFallbackRow& row : kFallbackRows)
    if (row.channels <= channels)
      return row.arrangement;
  return SpeakerArr::kMono;
}

int32 speakerCount(SpeakerArrangement arrangement)
{
  return int32(__builtin_popcountll(arrangement));
}

void appendSpeakerNames(CStringArray& labels, SpeakerArrangement arrangement)
{
  for (int32 bit = 0; bit < 64; ++bit)
    if (arrangement & (SpeakerArrangement(1) << bit))
      labels.add(bit < 28 ? kSpeakerNames[bit] : "");
}

// The host learns of a failed state call by the answer alone.
tresult stateAnswer(CError* report)
{
  if (!report)
    return kResultOk;
  CError::destroy(report);
  return kResultFalse;
}

// The longest track name taken, in UTF-16 units.
constexpr int32 kTrackNameUnits = 128;

} // namespace

tresult PLUGIN_API CAudioWrapperVST3::getState(IBStream* state)
{
  ZAN_CHECK_RETURN(state != nullptr, kInvalidArgument);
  deliverHostCalls();
  COutputStreamVST out(state);
  return stateAnswer(CAudioWrapper::getState(out));
}

tresult PLUGIN_API CAudioWrapperVST3::setState(IBStream* state)
{
  ZAN_CHECK_RETURN(state != nullptr, kInvalidArgument);
  deliverHostCalls();
  CInputStreamVST in(state);
  const tresult answer = stateAnswer(CAudioWrapper::setState(in));
  // What the state changed was posted under the registry's lock; tell the
  // host now, so a host that offers no run loop is told too and nothing
  // piles up between restores.
  deliverHostCalls();
  return answer;
}

tresult PLUGIN_API CAudioWrapperVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                         SpeakerArrangement* outputs, int32 numOuts)
{
  if (numIns < 1 || numOuts < 1 || !initDone)
    return kResultFalse;
  ZAN_CHECK_RETURN(inputs != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(outputs != nullptr, kInvalidArgument);
  const int32 n = int32(internalChannelCount);
  SpeakerArrangement in = inputs[0];
  int32 nIn = speakerCount(in);
  SpeakerArrangement out = outputs[0];
  int32 nOut = speakerCount(out);
  bool accepted = true;
  SpeakerArrangement sc = 0;
  int32 nSc = 0;
  if (useSidechain && numIns >= 2 && inputs[1] != 0) {
    sc = inputs[1];
    nSc = speakerCount(sc);
  }
  if (nIn == 0 || nIn > n) {
    in = fallbackArrangement(n);
    nIn = n;
    accepted = false;
  }
  // An output without channels stays.
  if (nOut > n) {
    out = fallbackArrangement(n);
    nOut = n;
    accepted = false;
  }
  if (nSc >= 3) {
    sc = SpeakerArr::kStereo;
    nSc = 2;
    accepted = false;
  }
  if (nIn != nOut) {
    if (isSymmetricIo) {
      in = out = fallbackArrangement(nIn > nOut ? nIn : nOut);
      nIn = nOut = speakerCount(in);
      accepted = false;
    } else if (nIn != 1 && nOut != 2) {
      // Mono in, stereo out is the one asymmetric pair the graph takes.
      in = SpeakerArr::kMono;
      out = SpeakerArr::kStereo;
      nIn = 1;
      nOut = 2;
      accepted = false;
    }
  }

  removeAudioBusses();
  addAudioInput(u"Audio In", in, kMain, BusInfo::kDefaultActive);
  addAudioOutput(u"Audio Out", out, kMain, BusInfo::kDefaultActive);
  if (nSc > 0)
    addAudioInput(u"Sidechain", sc, kAux, 0);
  updateChannelNames(in, sc);
  // The side-chain bus is not active by default: the host's data tell when
  // it comes, and process follows.
  storeChannelCounts(uint32_t(nIn), uint32_t(nOut), 0);
  return accepted ? kResultTrue : kResultFalse;
}

void CAudioWrapperVST3::updateChannelNames(SpeakerArrangement input, SpeakerArrangement sidechain)
{
  CMutexGuard guard(&mutex);
  inputChannelLabels.clear();
  appendSpeakerNames(inputChannelLabels, input);
  sidechainChannelLabels.clear();
  labelsKnown = true;
  appendSpeakerNames(sidechainChannelLabels, sidechain);
  updateRoutingLabels(true, nullptr, nullptr);
}

tresult PLUGIN_API CAudioWrapperVST3::setChannelContextInfos(IAttributeList* list)
{
  if (!list)
    return kResultOk;
  TChar units[kTrackNameUnits] = {};
  if (list->getString(ChannelContext::kChannelNameKey, units, uint32(sizeof units)) != kResultOk)
    return kResultOk;
  CString name;
  for (int32 i = 0; i < kTrackNameUnits && units[i] != 0; ++i)
    name.appendUnit(int32_t(uint16(units[i])));
  setHostTrackName(name);
  return kResultOk;
}

} // namespace zan
