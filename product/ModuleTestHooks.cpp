// Test build of the module only: the module's console is its own, so tests
// reach it through these exports. Start-up text is kept from before the
// start-up list runs; later text goes to whatever sink the test installs.

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Streams/ResourceReader.h"

#include <cstring>

namespace {

char gKept[4096];
size_t gKeptLength = 0;

struct CKeepingSink : zan::CConsole
{
  void clear() override {}
  void addText(const char* text) override
  {
    const size_t n = std::strlen(text);
    if (gKeptLength + n + 2 > sizeof gKept)
      return;
    std::memcpy(gKept + gKeptLength, text, n);
    gKeptLength += n;
    gKept[gKeptLength++] = '\n';
    gKept[gKeptLength] = 0;
  }
};

CKeepingSink gKeepingSink;

// Prioritised: runs before the main unit's start-up.
__attribute__((constructor(200))) void keepStartupText()
{
  zan::setConsoleSink(&gKeepingSink);
}

// Copies text into out; false when it does not fit.
bool copyOut(const zan::CString& text, char* out, size_t size)
{
  const zan::CString narrow = text.getNarrow();
  const size_t n = size_t(narrow.length());
  if (n + 1 > size)
    return false;
  std::memcpy(out, narrow.narrow(), n);
  out[n] = 0;
  return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const char* zanTestStartupText()
{
  return gKept;
}

extern "C" __attribute__((visibility("default"))) void zanTestSetConsoleSink(zan::CConsole* sink)
{
  zan::setConsoleSink(sink ? sink : &gKeepingSink);
}

extern "C" __attribute__((visibility("default"))) bool zanTestSharedObjectAlive()
{
  return zan::CObject::getSharedObject() != nullptr;
}

// The application path start-up found for the module (its bundle folder).
extern "C" __attribute__((visibility("default"))) bool zanTestAppPath(char* out, size_t size)
{
  return copyOut(zan::CSystem::appPath(), out, size);
}

// The text of an attribute of shared::project; "" when absent.
extern "C" __attribute__((visibility("default"))) bool zanTestProjectAttr(const char* name, char* out, size_t size)
{
  zan::CObject* shared = zan::CObject::getSharedObject();
  zan::CObject* project = shared ? shared->findChild(zan::CString("project")) : nullptr;
  if (!project || size == 0)
    return false;
  return copyOut(project->getAttrString(name), out, size);
}

// The names of the module's embedded resources in table order, one a line;
// false when they do not fit.
extern "C" __attribute__((visibility("default"))) bool zanTestResourceNames(char* out, size_t size)
{
  size_t used = 0;
  for (const zan::CResourceRow* row = zan::gResourceTable; row->blob; ++row) {
    const size_t n = std::strlen(row->name);
    if (used + n + 2 > size)
      return false;
    std::memcpy(out + used, row->name, n);
    used += n;
    out[used++] = '\n';
  }
  if (size == 0)
    return false;
  out[used] = 0;
  return true;
}

// Stores text under name in the local application data the way a shared
// parameter does: the file is left to the store's writer thread.
extern "C" __attribute__((visibility("default"))) bool zanTestSetLocalStringLater(const char* name, const char* text)
{
  if (!zan::gAppDataLocal)
    return false;
  zan::gAppDataLocal->setStringLater(zan::CString(name), zan::CString(text), nullptr);
  return true;
}
