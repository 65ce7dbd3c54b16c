/*
 * Maps VST3 result codes, media types, bus directions, bus types, sample sizes and process modes
 * to fixed texts for logs. Each map is a switch whose default is "unknown", so a value that no
 * case names still prints.
 */
#include "vst3/helpers/Names.h"

#include "vst3/AudioProcessor.h"

namespace Steinberg {

const char* resultName(tresult result)
{
  switch (result) {
  case kNoInterface: return "kNoInterface";
  case kResultOk: return "kResultOk";
  case kResultFalse: return "kResultFalse";
  case kInvalidArgument: return "kInvalidArgument";
  case kNotImplemented: return "kNotImplemented";
  case kInternalError: return "kInternalError";
  case kNotInitialized: return "kNotInitialized";
  case kOutOfMemory: return "kOutOfMemory";
  default: return "unknown";
  }
}

namespace Vst {

const char* mediaTypeName(MediaType type)
{
  switch (type) {
  case kAudio: return "audio";
  case kEvent: return "event";
  default: return "unknown";
  }
}

const char* busDirectionName(BusDirection direction)
{
  switch (direction) {
  case kInput: return "input";
  case kOutput: return "output";
  default: return "unknown";
  }
}

// Takes a raw int32 rather than an enum, so any value a host passes, including one no enumerator
// names, lands on a case or on "unknown".
const char* busTypeName(int32 busType)
{
  switch (busType) {
  case kMain: return "main";
  case kAux: return "aux";
  default: return "unknown";
  }
}

// Only the two symbolic sizes have names; anything else reads "unknown".
const char* sampleSizeName(int32 symbolicSampleSize)
{
  switch (symbolicSampleSize) {
  case kSample32: return "32-bit";
  case kSample64: return "64-bit";
  default: return "unknown";
  }
}

// The three process modes have names; any other value reads "unknown".
const char* processModeName(int32 processMode)
{
  switch (processMode) {
  case kRealtime: return "realtime";
  case kPrefetch: return "prefetch";
  case kOffline: return "offline";
  default: return "unknown";
  }
}

} // namespace Vst
} // namespace Steinberg
