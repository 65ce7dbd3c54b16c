#include "Sources/Platform/LockNames.h"

#include <atomic>
#include <unordered_map>

namespace zan {

namespace {

std::atomic<bool> gNaming{false};

struct CNameTable
{
  std::mutex mutex;
  std::unordered_map<const void*, const char*> names;
};

// Made on first use and never destroyed: locks of static objects are
// forgotten after the end of main.
CNameTable& nameTable()
{
  static CNameTable* table = new CNameTable;
  return *table;
}

} // namespace

void CLockNames::enable()
{
  nameTable();
  gNaming.store(true, std::memory_order_release);
}

void CLockNames::name(const void* lock, const char* what)
{
  if (!gNaming.load(std::memory_order_acquire))
    return;
  CNameTable& table = nameTable();
  std::lock_guard<std::mutex> guard(table.mutex);
  table.names[lock] = what;
}

void CLockNames::forget(const void* lock)
{
  if (!gNaming.load(std::memory_order_acquire))
    return;
  CNameTable& table = nameTable();
  std::lock_guard<std::mutex> guard(table.mutex);
  table.names.erase(lock);
}

const char* CLockNames::find(const void* lock)
{
  if (!gNaming.load(std::memory_order_acquire))
    return nullptr;
  CNameTable& table = nameTable();
  std::lock_guard<std::mutex> guard(table.mutex);
  auto it = table.names.find(lock);
  return it == table.names.end() ? nullptr : it->second;
}

} // namespace zan
