#pragma once
// The X11 services in one object, for code outside Sources/Platform that
// must not see X11's headers (their macros None, Bool, Status clash with
// ordinary names). It holds the process's connection while it lives; the
// owner installs its services (setWindowSystem, setPointerService,
// CClipboard::setService), hands fd() to the run loop, calls onReadable()
// when it is readable and afterRound() after every loop round. Main thread
// only.

#include "Sources/Platform/ClipboardService.h"
#include "Sources/Platform/NativeWindow.h"
#include "Sources/Platform/PointerService.h"

#include <memory>

namespace zan {

class CX11Backend
{
public:
  // Null when there is no display to connect to.
  static std::unique_ptr<CX11Backend> create();
  virtual ~CX11Backend() = default;

  virtual CWindowSystem& windows() = 0;
  virtual CPointerService& pointer() = 0;
  virtual CClipboardService& clipboard() = 0;
  // -1 once the connection broke.
  virtual int fd() const = 0;
  virtual bool isOpen() const = 0;
  virtual void onReadable() = 0;
  virtual void afterRound() = 0;
};

} // namespace zan
