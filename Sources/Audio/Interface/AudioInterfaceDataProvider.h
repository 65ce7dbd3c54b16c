#pragma once
// What the audio interface base asks of the plug-in wrapper: the channel
// counts, the group count and the sample rate it reports to the editors,
// the host's edit gestures around the editors' changes, and the import of
// the host's channel labels.
//
// Threads: the getters run on host threads (the wrapper's broadcasts) and on
// the main thread (replies to requests); the gestures and the import on the
// main thread, inside a client message.

#include "Sources/Core/Runtime/CheckedObject.h"

#include <cstdint>

namespace zan {

class CAudioParam;

class CAudioInterfaceDataProvider : public CCheckedObject
{
public:
  virtual ~CAudioInterfaceDataProvider() = default;

  virtual uint32_t getInternalChannelCount() = 0;
  virtual uint32_t getGroupCount() = 0;
  virtual uint32_t getInputChannelCount() = 0;
  virtual uint32_t getOutputChannelCount() = 0;
  virtual uint32_t getSidechainChannelCount() = 0;
  virtual double getSampleRate() = 0;
  // Opens or closes the host's gesture of that component of a parameter.
  virtual void beginParamEdit(CAudioParam* param, uint32_t group, uint32_t element) = 0;
  virtual void endParamEdit(CAudioParam* param, uint32_t group, uint32_t element) = 0;
  // Copies the host's channel labels into the channel-name parameter.
  virtual void importChannelLabels() = 0;
};

} // namespace zan
