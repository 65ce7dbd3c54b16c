#pragma once
// "ui:url-opener": its event "open-url" opens the attribute "url" in the
// user's web browser. Only http and https addresses go out, with every blank
// as "%20"; "xdg-open" gets the address as its one argument (quotes, ';',
// '|' or '$' stay text). A shell that ends at once starts it in the
// background, so init reaps it: the interface thread never waits for the
// browser and no thread of ours outlives the module. Anything else is
// dropped without a word, and the event always succeeds. Main thread only.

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
  // Starts "xdg-open" (found on PATH) with address, in the background;
  // false when the shell could not be run.
  static bool launchBrowser(const std::string& address);

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);
};

} // namespace zan
