/*
 * Runs the product's start-up list with a callback that keeps each teardown it is handed, then
 * runs those teardowns newest first on destruction.
 */
#include "tools/graphhost/ProductRuntime.h"

#include "product/Startup.h"
#include "Sources/Core/Objects/Application.h"

#include <vector>

namespace zan {

namespace {

// A function-local static, so the list exists before the first start-up step adds to it.
std::vector<void (*)()>& teardowns()
{
  static std::vector<void (*)()> list;
  return list;
}

void keepTeardown(void (*teardown)())
{
  teardowns().push_back(teardown);
}

} // namespace

CProductRuntime::CProductRuntime()
{
  teardowns().clear();
  runStartup(&keepTeardown);
}

CProductRuntime::~CProductRuntime()
{
  std::vector<void (*)()>& list = teardowns();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    (*it)();
  list.clear();
}

bool CProductRuntime::started() const
{
  return CApplication::get() != nullptr;
}

} // namespace zan
