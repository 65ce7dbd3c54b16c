#include "Sources/Platform/X11/X11Backend.h"

#include "Sources/Platform/X11/X11Clipboard.h"
#include "Sources/Platform/X11/X11Pointer.h"
#include "Sources/Platform/X11/X11Windows.h"

namespace zan {

namespace {

class CX11BackendImpl : public CX11Backend
{
public:
  CX11BackendImpl() : mPointer(mWindows) {}

  CWindowSystem& windows() override { return mWindows; }
  CPointerService& pointer() override { return mPointer; }
  CClipboardService& clipboard() override { return mWindows.clipboard(); }
  int fd() const override { return mWindows.fd(); }
  bool isOpen() const override { return mWindows.isOpen(); }
  void onReadable() override { mWindows.onReadable(); }
  void afterRound() override { mWindows.afterRound(); }

private:
  CX11Windows mWindows;
  CX11Pointer mPointer;
};

} // namespace

std::unique_ptr<CX11Backend> CX11Backend::create()
{
  std::unique_ptr<CX11Backend> backend(new CX11BackendImpl);
  if (!backend->isOpen())
    return nullptr;
  return backend;
}

} // namespace zan
