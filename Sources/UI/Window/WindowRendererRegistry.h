#pragma once
// The process's window renderers that passed the first step of their init,
// each filed under a number of its own: the 32-bit counter hands every
// number out once. A renderer leaves at detach or destruction. Main thread
// only, as the renderers themselves; the module's teardown empties it.

#include "Sources/Core/Runtime/Map.h"

#include <cstdint>

namespace zan {

class CWindowRenderer;

class CWindowRendererRegistry
{
public:
  // Files renderer under the next number and returns it (never 0).
  uint32_t add(CWindowRenderer* renderer);
  // Forgets the renderer of that number; 0 and unknown numbers do nothing.
  void remove(uint32_t number);
  // Null for a number no renderer holds.
  CWindowRenderer* find(uint32_t number) const;
  int32_t count() const { return int32_t(mRenderers.count()); }
  // Start-up teardown: forgets every renderer still filed and frees the map;
  // numbers go on from where they were.
  void clear() { mRenderers.clear(); }

private:
  uint32_t mLastNumber = 0;
  CMap<uint32_t, CWindowRenderer*> mRenderers;
};

extern CWindowRendererRegistry gWindowRendererRegistry;

// The start-up list's teardown of the registry.
void clearWindowRendererRegistry();

} // namespace zan
