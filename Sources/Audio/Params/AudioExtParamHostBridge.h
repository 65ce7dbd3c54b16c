#pragma once
// What the parameter system asks of the plug-in wrapper: tell the host a
// new normalised value of one of its parameters, and where an edit gesture
// on it begins and ends, and that the current program changed. The collector
// calls them in the order they were posted, on the host thread with no
// framework lock held.

#include <cstdint>

namespace zan {

class CAudioExtParamHostBridge
{
public:
  virtual void performEdit(uint32_t hostIndex, double normalised) = 0;
  virtual void beginEdit(uint32_t) {}
  virtual void endEdit(uint32_t) {}
  virtual void programChanged() {}

protected:
  ~CAudioExtParamHostBridge() = default;
};

} // namespace zan
