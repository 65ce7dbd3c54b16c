#pragma once
// "ui:url-opener": its event "open-url" (and openUrl, which says whether it
// worked) opens the attribute "url" in the user's web browser. Only http and
// https addresses go out, with every blank as "%20"; "xdg-open" from PATH is
// run directly with the address as its one argument (no shell: quotes, ';',
// '|' or '$' stay text), detached, so init reaps it: the interface thread
// never waits for the browser and nothing of ours outlives the module.
// Anything else is dropped without a word, and the event always succeeds.
// Main thread only.

#include "Sources/Core/Objects/Object.h"

#include <string>

namespace zan {

class CURLOpener : public CObject
{
public:
  CURLOpener() = default;
  ~CURLOpener() override = default;

  [[nodiscard]] virtual CError* onOpenUrl();
  // Opens "url"; false when it is no address to open or no browser starter
  // could be started (the user then has to open the address by hand).
  virtual bool openUrl();

  // The address the browser gets, or false when url is not one to open
  // (another scheme, nothing after it, or a control character).
  static bool browserAddress(const std::string& url, std::string& address);
  // Starts "xdg-open" (found on PATH) with address; false when it is not
  // installed or could not be started.
  static bool launchBrowser(const std::string& address);

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);
};

} // namespace zan
