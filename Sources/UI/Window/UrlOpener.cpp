#include "Sources/UI/Window/UrlOpener.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Platform/ProgramStart.h"

#include <strings.h>

namespace zan {

namespace {

[[nodiscard]] CError* bindOpenUrl(CObject* object)
{
  if (CError* e = static_cast<CURLOpener*>(object)->onOpenUrl())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

bool hasPrefix(const std::string& s, const char* prefix, size_t n)
{
  return s.size() > n && strncasecmp(s.c_str(), prefix, n) == 0;
}

} // namespace

CObject* CURLOpener::createObject()
{
  return createInPool<CURLOpener>();
}

void CURLOpener::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->events.bindPlain("open-url", &bindOpenUrl);
}

bool CURLOpener::browserAddress(const std::string& url, std::string& address)
{
  if (!hasPrefix(url, "http://", 7) && !hasPrefix(url, "https://", 8))
    return false;
  address.clear();
  for (const char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return false;
    if (c == ' ')
      address += "%20";
    else
      address.push_back(c);
  }
  return true;
}

bool CURLOpener::launchBrowser(const std::string& address)
{
  std::string program;
  if (!findProgramOnPath("xdg-open", program))
    return false;
  int error = 0;
  return startDetachedProgram({program, address}, error);
}

bool CURLOpener::openUrl()
{
  const CByteBuffer utf8 = getAttrString("url").toUTF8();
  // The buffer counts the terminating zero.
  const size_t n = utf8.size() ? size_t(utf8.size() - 1) : 0;
  const std::string url(reinterpret_cast<const char*>(utf8.data()), n);
  std::string address;
  return browserAddress(url, address) && launchBrowser(address);
}

CError* CURLOpener::onOpenUrl()
{
  (void)openUrl(); // the event's sender has no use for the answer
  return nullptr;
}

} // namespace zan
