#pragma once
// The content view's side in the framework: the sink of one native surface
// that runs each of its window events on the owning window renderer, with
// the parameters as an attribute list (integers, doubles, texts). Keys go
// only to the key window: with none they are the host's, with another of
// our windows they go to that window's content; Escape while a popup is open
// closes the popup instead, and Escape that reaches one of the editor's own
// windows (not the embedded one, a popup or a helper) closes that window as
// its Cancel or Close button would, unless a field of that window holds the
// keys. "host-visibility" (the host hid or showed the embedded editor) hides
// or shows the editor's other windows with it (the shared data's
// setHostShown). A report of the renderer is printed and dropped, as the
// platform cannot take it. Main thread only.

#include "Sources/Platform/NativeWindow.h"

namespace zan {

class CWindowRenderer;

class CWindowContent : public CWindowEventSink
{
public:
  // renderer: not owned; null sends nothing.
  explicit CWindowContent(CWindowRenderer* renderer);
  ~CWindowContent() override;
  CWindowContent(const CWindowContent&) = delete;
  CWindowContent& operator=(const CWindowContent&) = delete;

  void windowEvent(const CWindowEvent& event) override;
  CWindowRenderer* renderer() const { return mRenderer; }
  // The content of renderer, or null.
  static CWindowContent* find(const CWindowRenderer* renderer);

private:
  void deliver(const CWindowEvent& event);
  // Closes the shared data's active popup, if there is one.
  bool closeActivePopup();
  // Closes this window when it is one of the editor's own secondary
  // windows; true when the key is used up (a blocked window drops it).
  bool closeOwnWindow();

  CWindowRenderer* mRenderer;
};

} // namespace zan
