#include "Sources/UI/Window/UrlOpener.h"

#include "Sources/Core/Runtime/ByteBuffer.h"

#include <cerrno>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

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
  // A shell that starts the browser in the background and ends at once:
  // init reaps the browser, so no thread of ours waits for it and none can
  // outlive the module. The address stays the shell's parameter, never its
  // command text.
  std::string shell = "/bin/sh";
  std::string option = "-c";
  std::string command = "xdg-open \"$1\" &";
  std::string name = "sh";
  std::string argument = address;
  char* argv[] = {&shell[0], &option[0], &command[0], &name[0], &argument[0], nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv, environ) != 0)
    return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
