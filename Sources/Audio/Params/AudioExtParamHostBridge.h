#pragma once
// What the parameter system asks of the plug-in wrapper: tell the host a
// new normalised value of one of its parameters, and where an edit gesture
// on it begins and ends. The collector calls them when the outermost update
// ends, on the thread that ends it, in the order they were posted.

#include <cstdint>

namespace zan {

class CAudioExtParamHostBridge
{
public:
  virtual void performEdit(uint32_t hostIndex, double normalised) = 0;
  virtual void beginEdit(uint32_t) {}
  virtual void endEdit(uint32_t) {}

protected:
  ~CAudioExtParamHostBridge() = default;
};

} // namespace zan
