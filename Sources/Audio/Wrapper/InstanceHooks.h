#pragma once
// The per-instance hooks of the product that carries the wrapper: called once
// by each plug-in instance's constructor and destructor. The product hands
// them over when its module is loaded, before any instance exists; without
// them (tests, tools) an instance calls nothing.

namespace zan {

class CError;

struct CPluginInstanceHooks
{
  // A report is printed and freed by the instance; null for success.
  CError* (*onCreate)() = nullptr;
  void (*onDestroy)() = nullptr;
};

// Loading thread, before any instance is made.
void setPluginInstanceHooks(const CPluginInstanceHooks& hooks);
// Any thread; the hooks do not change while instances live.
const CPluginInstanceHooks& getPluginInstanceHooks();

} // namespace zan
