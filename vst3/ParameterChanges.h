#pragma once
// Timed parameter changes of one processing block, in and out.

#include "vst3/Base.h"

ZAN_VST3_ALIGN_PUSH

namespace Steinberg {
namespace Vst {

// The points of one parameter within a block, ordered by sample offset.
// Audio thread, inside process.
class IParamValueQueue : public FUnknown
{
public:
  virtual ParamID PLUGIN_API getParameterId() = 0;
  virtual int32 PLUGIN_API getPointCount() = 0;
  virtual tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  // index gets the point's position in the queue.
  virtual tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

// One queue per changed parameter. Audio thread, inside process; the
// queues belong to the changes object and are not released by the caller.
class IParameterChanges : public FUnknown
{
public:
  virtual int32 PLUGIN_API getParameterCount() = 0;
  virtual IParamValueQueue* PLUGIN_API getParameterData(int32 index) = 0;
  // The queue of id, made when there is none; index gets its position.
  virtual IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

} // namespace Vst
} // namespace Steinberg

ZAN_VST3_ALIGN_POP
