#include "Sources/UI/Window/UrlOpener.h"

#include "Sources/Core/Runtime/ByteBuffer.h"

#include <cerrno>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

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
  std::string program = "xdg-open";
  std::string argument = address;
  char* argv[] = {&program[0], &argument[0], nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    return false;
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

CError* CURLOpener::onOpenUrl()
{
  const CByteBuffer utf8 = getAttrString("url").toUTF8();
  // The buffer counts the terminating zero.
  const size_t n = utf8.size() ? size_t(utf8.size() - 1) : 0;
  const std::string url(reinterpret_cast<const char*>(utf8.data()), n);
  std::string address;
  if (browserAddress(url, address))
    launchBrowser(address);
  return nullptr;
}

} // namespace zan
