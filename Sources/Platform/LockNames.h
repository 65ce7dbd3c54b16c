#pragma once
// Names of the framework's mutexes by address, so a test that lists the
// locks a thread takes can say whose each one is (spin locks carry their
// own name). Kept only once a test has turned naming on, before the locks
// it wants named are made; until then naming a lock costs one load.

#include <mutex>

namespace zan {

class CLockNames
{
public:
  static void enable();
  // At the lock's making and before its end; what is a literal.
  static void name(const void* lock, const char* what);
  static void forget(const void* lock);
  // The lock's name; null when it has none.
  static const char* find(const void* lock);
};

// A standard mutex under a name.
class CNamedMutex : public std::mutex
{
public:
  explicit CNamedMutex(const char* what) { CLockNames::name(this, what); }
  ~CNamedMutex() { CLockNames::forget(this); }
  CNamedMutex(const CNamedMutex&) = delete;
  CNamedMutex& operator=(const CNamedMutex&) = delete;
};

} // namespace zan
