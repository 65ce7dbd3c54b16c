#include "Sources/Core/Runtime/ThreadNames.h"

#include "Sources/Core/Runtime/Map.h"
#include "Sources/Platform/UnfairLock.h"

#include <cstdlib>
#include <new>

namespace zan {

namespace {

using CThreadNameMap = CMap<uint64_t, CString>;

// Constant-initialised: usable before any dynamic initialiser has run.
struct ThreadNameRegistry
{
  CUnfairLock lock{"thread names spin lock"};
  bool ready = false;
  bool teardownRegistered = false;
  alignas(CThreadNameMap) unsigned char storage[sizeof(CThreadNameMap)] = {};

  CThreadNameMap& map() { return *reinterpret_cast<CThreadNameMap*>(storage); }
} gRegistry;

uint64_t keyOf(pthread_t thread)
{
  return uint64_t(thread);
}

// Under the lock.
void makeReady(bool registerTeardown)
{
  if (gRegistry.ready)
    return;
  new (gRegistry.storage) CThreadNameMap();
  gRegistry.ready = true;
  if (registerTeardown && !gRegistry.teardownRegistered) {
    gRegistry.teardownRegistered = true;
    std::atexit(teardownThreadNames);
  }
}

} // namespace

void setupThreadNames()
{
  CUnfairLockGuard lock(gRegistry.lock);
  makeReady(false);
}

void teardownThreadNames()
{
  CUnfairLockGuard lock(gRegistry.lock);
  if (!gRegistry.ready)
    return;
  gRegistry.map().~CThreadNameMap();
  gRegistry.ready = false;
}

void useThreadNames()
{
  CUnfairLockGuard lock(gRegistry.lock);
  makeReady(true);
}

void setThreadName(pthread_t thread, const CString& name)
{
  CUnfairLockGuard lock(gRegistry.lock);
  makeReady(true);
  gRegistry.map().findOrAdd(keyOf(thread))->value = name;
}

void removeThreadName(pthread_t thread)
{
  CUnfairLockGuard lock(gRegistry.lock);
  if (gRegistry.ready)
    gRegistry.map().removeKey(keyOf(thread));
}

CString getThreadName(pthread_t thread)
{
  CUnfairLockGuard lock(gRegistry.lock);
  if (gRegistry.ready)
    if (CThreadNameMap::Node* node = gRegistry.map().find(keyOf(thread)))
      return node->value;
  return gEmptyString;
}

} // namespace zan
