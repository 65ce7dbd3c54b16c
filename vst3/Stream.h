#pragma once
// The host's byte stream: component and controller state pass through it.

#include "vst3/Base.h"

ZAN_VST3_ALIGN_PUSH

namespace Steinberg {

// Used by one thread for the length of the call that hands it over.
class IBStream : public FUnknown
{
public:
  enum IStreamSeekMode : int32
  {
    kIBSeekSet = 0,
    kIBSeekCur = 1,
    kIBSeekEnd = 2,
  };

  // bytesRead and bytesWritten may be null; they get the count transferred.
  virtual tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* bytesRead) = 0;
  virtual tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* bytesWritten) = 0;
  virtual tresult PLUGIN_API seek(int64 position, int32 mode, int64* result) = 0;
  virtual tresult PLUGIN_API tell(int64* position) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

} // namespace Steinberg

ZAN_VST3_ALIGN_POP
