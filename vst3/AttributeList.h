#pragma once
// Named values a host and a plug-in hand each other (channel context,
// messages).

#include "vst3/Base.h"

ZAN_VST3_ALIGN_PUSH

namespace Steinberg {
namespace Vst {

using AttrID = const char8*;

// The thread of the call that hands the list over.
class IAttributeList : public FUnknown
{
public:
  virtual tresult PLUGIN_API setInt(AttrID id, int64 value) = 0;
  virtual tresult PLUGIN_API getInt(AttrID id, int64& value) = 0;
  virtual tresult PLUGIN_API setFloat(AttrID id, double value) = 0;
  virtual tresult PLUGIN_API getFloat(AttrID id, double& value) = 0;
  // Zero-terminated UTF-16.
  virtual tresult PLUGIN_API setString(AttrID id, const TChar* string) = 0;
  // sizeInBytes: the room at string, terminator included.
  virtual tresult PLUGIN_API getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
  virtual tresult PLUGIN_API setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
  // data points into the list, valid until the value changes.
  virtual tresult PLUGIN_API getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
};

} // namespace Vst
} // namespace Steinberg

ZAN_VST3_ALIGN_POP
