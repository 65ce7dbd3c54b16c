// Arbitrary bytes as a host's state for one instance of the wrapper fixture
// (routing on, storable parameters of every kind): setState never crashes,
// and whatever it refuses (block ID, check value, zlib stream, preset record,
// registry) leaves the instance's state exactly as it was. An accepted state
// becomes the next reference.

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "product/Startup.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzTempFile.h"
#include "tools/vst3host/MemoryStream.h"
#include "vst3/helpers/IPtr.h"

#include <sanitizer/lsan_interface.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using zanfuzz::check;

zan::CAudioWrapperVST3* effect = nullptr;
std::vector<uint8_t> reference;

std::vector<uint8_t> saveState()
{
  IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream);
  check(effect->getState(stream.get()) == kResultOk);
  return stream->bytes();
}

// The start-up list's teardowns never run: the instance lives as long as
// the process.
void keep(void (*)()) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  setenv("XDG_CONFIG_HOME", zanfuzz::settingsFolderRemovedAtExit(), 1);
  __lsan_disable();
  zan::runStartup(&keep);
  effect = static_cast<zan::CAudioWrapperVST3*>(
      static_cast<Vst::IAudioProcessor*>(zan::CAudioWrapperVST3::createInstance(nullptr)));
  check(effect != nullptr && effect->initialize(nullptr) == kResultOk);
  __lsan_enable();
  reference = saveState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1 << 16))
    return 0;
  IPtr<zan::CMemoryStream> stream = owned(new zan::CMemoryStream(std::vector<uint8_t>(data, data + size)));
  const tresult answer = effect->setState(stream.get());
  check(answer == kResultOk || answer == kResultFalse);
  const std::vector<uint8_t> now = saveState();
  if (answer == kResultFalse)
    check(now == reference);
  reference = now;
  return 0;
}
