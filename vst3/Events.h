#pragma once
// Events of the event busses within one processing block.

#include "vst3/Base.h"

#include <cstddef>

ZAN_VST3_ALIGN_PUSH

namespace Steinberg {
namespace Vst {

struct NoteOnEvent
{
  int16 channel;
  int16 pitch; // 0 to 127
  float tuning; // cents
  float velocity; // 0 to 1
  int32 length; // samples, 0 when unknown
  int32 noteId; // -1 when unknown
};

struct NoteOffEvent
{
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};

struct DataEvent
{
  uint32 size;
  uint32 type;
  const uint8* bytes;
};

struct PolyPressureEvent
{
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};

struct Event
{
  enum EventFlags : uint16
  {
    kIsLive = 1 << 0,
  };
  enum EventTypes : uint16
  {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
  };

  int32 busIndex;
  int32 sampleOffset;
  double ppqPosition;
  uint16 flags;
  uint16 type;
  union
  {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    // The published union has larger kinds (expression texts, chords,
    // scales) that no Part reads; they fix its size.
    uint8 reserved[24];
  };
};
static_assert(sizeof(Event) == 48 && offsetof(Event, noteOn) == 24, "published layout");

// Audio thread, inside process.
class IEventList : public FUnknown
{
public:
  virtual int32 PLUGIN_API getEventCount() = 0;
  virtual tresult PLUGIN_API getEvent(int32 index, Event& event) = 0;
  virtual tresult PLUGIN_API addEvent(Event& event) = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

} // namespace Vst
} // namespace Steinberg

ZAN_VST3_ALIGN_POP
