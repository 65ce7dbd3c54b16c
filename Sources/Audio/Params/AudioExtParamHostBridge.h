#pragma once
// What the parameter system asks of the plug-in wrapper: tell the host a
// new normalised value of one of its parameters. The collector calls it when
// the outermost update ends, on the thread that ends it.

#include <cstdint>

namespace zan {

class CAudioExtParamHostBridge
{
public:
  virtual void performEdit(uint32_t hostIndex, double normalised) = 0;

protected:
  ~CAudioExtParamHostBridge() = default;
};

} // namespace zan
