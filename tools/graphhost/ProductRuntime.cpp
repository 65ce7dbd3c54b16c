#include "tools/graphhost/ProductRuntime.h"

#include "product/Startup.h"
#include "Sources/Core/Objects/Application.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/String.h"

#include <vector>

namespace zan {

namespace {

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

std::string utf8Text(const CString& text)
{
  const CByteBuffer bytes = text.toUTF8();
  std::string s(bytes.chars(), bytes.size());
  while (!s.empty() && s.back() == 0)
    s.pop_back();
  return s;
}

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
