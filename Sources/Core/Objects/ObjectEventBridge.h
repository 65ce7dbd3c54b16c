#pragma once
// Event bridges: the way an event raised on one thread reaches a listener
// whose tree belongs to another. A bridge's postEvent copies what it needs of
// the parameters and returns at once; on the bridge's thread its handler
// object delivers the event after checking that the listener named in it is
// still there and still the same object.

#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Objects/Object.h"

namespace zan {

class CError;

class CObjectEventBridge : public CCheckedObject
{
public:
  virtual ~CObjectEventBridge() = default;
  // Any thread.
  [[nodiscard]] virtual CError* postEvent(const CAttrList& parameters) = 0;

  // Bridges live in pool blocks.
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
  static void operator delete(void* block) noexcept;
};

class CObjectEventBridgeHandler : public CObject
{
public:
  // On the bridge's thread: runs "listener-proc" on the object named by
  // "listener" when its id still equals "listener-id"; a stale event is
  // dropped as success.
  [[nodiscard]] virtual CError* deliverBridgedEvent(CAttrList& parameters);
};

} // namespace zan
