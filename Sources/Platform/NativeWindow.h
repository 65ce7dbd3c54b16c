#pragma once
// Native windows behind one small interface: content views under a parent
// window id (the host's), our own windows (main, popup or helper, modal,
// floating), the screens with their visible frames, and pointer warps. A
// window system sends each surface's input as named window events with
// plain parameters to the surface's sink; the UI side turns them into the
// renderer's events. Coordinates are points, origin top left, y down. The
// headless system serves until a display backend installs its own. Main
// thread only.

#include "Sources/Platform/BitmapPresenter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zan {

struct CNativeRect
{
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};

struct CNativeScreen
{
  CNativeRect frame;
  CNativeRect visibleFrame; // the frame less panels and docks
  double backingScale = 1.0;
};

enum class CNativeWindowKind : uint8_t
{
  kMain,
  kPopup, // lists and other popups: a menu, closed by a press outside ("deactivate-window")
  kModal,
  kFloating,
  kHelper, // the on-screen keyboards: at the popups' level, never the key window
};

// One parameter of a window event: an integer, a double or a text.
struct CWindowEventParam
{
  enum class CKind : uint8_t
  {
    kInt,
    kDouble,
    kText,
  };
  std::string name;
  CKind kind = CKind::kInt;
  int64_t intValue = 0;
  double doubleValue = 0.0;
  std::string text; // UTF-8
};

struct CWindowEvent
{
  std::string name;
  std::vector<CWindowEventParam> params;

  void addInt(const char* param, int64_t value);
  void addDouble(const char* param, double value);
  void addText(const char* param, const std::string& value);
  // The parameter of that name, or null.
  const CWindowEventParam* find(const char* param) const;
};

class CWindowEventSink
{
public:
  virtual ~CWindowEventSink() = default;
  virtual void windowEvent(const CWindowEvent& event) = 0;
};

// The redraw requests of one loop round, merged into one "paint".
class CRedrawRequests
{
public:
  // False for an empty rect (nothing to draw).
  bool add(const CPresentRect& rect);
  // The merged "paint" (x, y, width, height as doubles), or false when none
  // waits; the requests start over.
  bool take(CWindowEvent& paint);

private:
  bool mPending = false;
  CPresentRect mDirty = {0, 0, 0, 0};
};

// A content view, alone under a parent window or inside one of our windows.
// Destroying it through the window system is ours and sends nothing; a
// destruction from outside sends "close-window" unless
// setDontNeedDestroyZanWindow was called first.
class CNativeSurface
{
public:
  virtual ~CNativeSurface() = default;
  virtual uint64_t id() const = 0;
  virtual CNativeWindowKind kind() const = 0;
  virtual bool isEmbedded() const = 0;
  // Own windows: the content's frame on the screen; embedded views: the frame
  // in the parent window.
  virtual CNativeRect frame() const = 0;
  virtual void setFrame(const CNativeRect& frame) = 0;
  // The content's frame on the screen: frame() for own windows; a backend
  // adds an embedded view's parent origin when it knows it.
  virtual CNativeRect screenFrame() const { return frame(); }
  virtual void setVisible(bool visible) = 0;
  // Own windows: asks the window manager to iconify the window. An embedded
  // view belongs to its host's window: nothing.
  virtual void minimize() {}
  // The name window lists show (UTF-8); embedded views have none.
  virtual void setTitle(const std::string& title) { (void)title; }
  // Own windows: opened from the editor whose embedded view is owner, so the
  // window manager keeps it above that editor's host window, not another's.
  // Called before the window first shows.
  virtual void setOwner(const CNativeSurface* owner) { (void)owner; }
  virtual double backingScale() const = 0;
  virtual CBitmapPresenter& presenter() = 0;
  // Asks for a "paint" of rect (view points); requests of one loop round
  // merge into one.
  virtual void requestRedraw(const CPresentRect& rect) = 0;
  virtual void setDontNeedDestroyZanWindow() = 0;
};

class CWindowSystem
{
public:
  virtual ~CWindowSystem() = default;
  // A content view under the window parentId, or null when there is no such
  // window. The sink is not owned and must outlive the surface.
  virtual CNativeSurface* createContentView(uint64_t parentId, const CNativeRect& frame, CWindowEventSink* sink) = 0;
  virtual CNativeSurface* createWindow(CNativeWindowKind kind, const CNativeRect& frame, CWindowEventSink* sink) = 0;
  // Ours to end: sends no event.
  virtual void destroySurface(CNativeSurface* surface) = 0;
  virtual std::vector<CNativeScreen> screens() = 0;
  virtual void warpPointer(double x, double y) = 0;
  virtual void setCursor(int32_t shape) = 0;
};

// The installed system (the headless one until another is set).
CWindowSystem& windowSystem();
// Installs system; null puts the headless one back. Not owned.
void setWindowSystem(CWindowSystem* system);

} // namespace zan
