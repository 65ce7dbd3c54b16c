#pragma once
// "ui:url-opener": its event "open-url" opens the attribute "url" in the
// user's web browser. Only http and https addresses go out, with every blank
// as "%20"; "xdg-open" gets the address as its one argument (no shell, so
// quotes, ';', '|' or '$' stay text), and a short-lived thread reaps it so
// the interface thread never waits. Anything else is dropped without a word,
// and the event always succeeds. Main thread only.

#include "Sources/Core/Objects/Object.h"

#include <string>

namespace zan {

class CURLOpener : public CObject
{
public:
  CURLOpener() = default;
  ~CURLOpener() override = default;

  [[nodiscard]] virtual CError* onOpenUrl();

  // The address the browser gets, or false when url is not one to open
  // (another scheme, nothing after it, or a control character).
  static bool browserAddress(const std::string& url, std::string& address);
  // Starts "xdg-open" (found on PATH) with address; false when it could not
  // be started.
  static bool launchBrowser(const std::string& address);

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);
};

} // namespace zan
