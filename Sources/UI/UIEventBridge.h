#pragma once
// The bridge to the thread that creates it (the main thread, which builds the
// user-interface tree). A post copies the parameters, files the copy under a
// process-wide sequence number and posts the number to the creating thread's
// main loop; there the copy is taken out and handed to the owner. Posted
// numbers carry only the bridge's address, which is looked up in the
// posted-event map and never followed for a bridge that left it. The main
// loop must outlive every bridge bound to it.

#include "Sources/Core/Objects/ObjectEventBridge.h"

#include <cstdint>

namespace zan {

class CMainLoop;

class CUIEventBridge : public CObjectEventBridge
{
public:
  // Bound to the calling thread's main loop and entered in the posted-event map.
  explicit CUIEventBridge(CObjectEventBridgeHandler* owner);
  ~CUIEventBridge() override;

  // Any thread; always success. A bridge no longer in the map discards the post.
  [[nodiscard]] CError* postEvent(const CAttrList& parameters) override;
  // Loop thread: hands the event filed under number to the owner; null when
  // it is not pending.
  [[nodiscard]] CError* runPostedEvent(uint32_t number);
  // Leaves the posted-event map; pending events are destroyed undelivered.
  void unregister();

  CMainLoop* getLoop() const { return mLoop; }
  // The number the next post will take; for tests.
  static uint32_t peekSequence();
  // Module teardown: destroys every pending copy undelivered and empties the
  // map; bridges still alive then discard their posts.
  static void freePostedEvents();

private:
  // The main loop's call: delivers when the bridge at that address is still
  // registered.
  static void onPosted(void* bridge, uint64_t number);

  CObjectEventBridgeHandler* mOwner;
  CMainLoop* mLoop;
};

} // namespace zan
