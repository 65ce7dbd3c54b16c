#include "Sources/Audio/Wrapper/InstanceHooks.h"

namespace zan {

namespace {

CPluginInstanceHooks gInstanceHooks;

} // namespace

void setPluginInstanceHooks(const CPluginInstanceHooks& hooks)
{
  gInstanceHooks = hooks;
}

const CPluginInstanceHooks& getPluginInstanceHooks()
{
  return gInstanceHooks;
}

} // namespace zan
