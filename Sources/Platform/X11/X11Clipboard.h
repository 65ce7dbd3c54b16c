#pragma once
// The CLIPBOARD selection: setText makes our helper window the owner and
// answers other clients' requests for TARGETS, UTF8_STRING and STRING;
// getText asks the owner for UTF8_STRING, then STRING, waiting at most
// kWaitMs for each answer and taking at most kMaxBytes. Without a live
// connection the in-process clipboard serves. Main thread only.

#include "Sources/Platform/ClipboardService.h"

#include <X11/Xlib.h>

#include <string>

namespace zan {

class CX11Clipboard : public CClipboardService
{
public:
  static constexpr int kWaitMs = 500;
  static constexpr size_t kMaxBytes = size_t(1) << 20;

  // display may be null (in-process only).
  explicit CX11Clipboard(Display* display);
  ~CX11Clipboard() override;

  bool getText(std::string& bytes, EClipboardEncoding& encoding) override;
  void setText(const char* utf8, size_t count) override;

  Window window() const { return mWindow; }
  bool isOwner() const { return mOwner; }
  // Selection events of our helper window; false when the event is not ours.
  bool handleEvent(const XEvent& event);

private:
  bool request(Atom target, std::string& bytes);
  void answer(const XSelectionRequestEvent& request);
  Display* live() const;

  Display* mDisplay;
  Window mWindow = 0;
  bool mOwner = false;
  std::string mText; // what we offer while we own the selection
  CInProcessClipboard mInProcess;
};

} // namespace zan
