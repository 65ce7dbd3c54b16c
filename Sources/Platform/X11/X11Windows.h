#pragma once
// The window system on an X11 display. Content views are children of the
// host's window with its TrueColor visual (another visual refuses the view),
// background None and _XEMBED_INFO. Popups and helpers are override-redirect
// top-levels typed POPUP_MENU; a shown popup holds the pointer and keyboard
// grabs as a menu does, and a press outside all our windows sends it
// "deactivate-window". Modal and floating windows are managed, typed DIALOG
// and UTILITY, transient for the host's top-level (of their owner's view,
// setOwner, else of the first content view) and undecorated; every
// managed window keeps its content where it was asked to go (static
// gravity) and takes the keyboard focus. Positions follow the server: a
// window's origin is updated from its configure events and from every
// pointer event (the event's root position less its own), so a window
// manager's or the user's moves are known. No window manager is needed.
// Input is read when the run loop reports fd() (onReadable) and, after
// every loop round, from what Xlib already queued (afterRound); each
// surface's records go through its CX11InputTranslator to its sink. Every
// request is trapped (CX11Display); when the host destroys a content view's
// parent the view sends "close-window" (unless declined) and is gone. X
// tells a window nothing when an ancestor is unmapped, so a content view
// watches its parent and every ancestor up to the root's child
// (StructureNotify) and sends "host-visibility" ("is-visible" 0 or 1) when
// the host hides or shows it.
// Drops arrive through XDND 5 as "drop-files". Main thread only.

#include "Sources/Platform/NativeWindow.h"
#include "Sources/Platform/X11/X11KeyFocus.h"
#include "Sources/Platform/X11/X11Presenter.h"
#include "Sources/Platform/X11Input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <vector>

namespace zan {

class CX11Windows;
class CX11Clipboard;

class CX11Surface : public CNativeSurface
{
public:
  ~CX11Surface() override;
  uint64_t id() const override { return mWindow; }
  CNativeWindowKind kind() const override { return mKind; }
  bool isEmbedded() const override { return mParent != 0; }
  CNativeRect frame() const override { return mFrame; }
  // An embedded view's frame moved to where its window lies on the root,
  // asked of the server each time (the host may have moved its window).
  CNativeRect screenFrame() const override;
  void setFrame(const CNativeRect& frame) override;
  void setVisible(bool visible) override;
  void minimize() override;
  // WM_NAME and _NET_WM_NAME.
  void setTitle(const std::string& title) override;
  // Modal and floating windows: WM_TRANSIENT_FOR the host top-level above
  // owner, an embedded view of ours.
  void setOwner(const CNativeSurface* owner) override;
  double backingScale() const override { return 1.0; }
  CBitmapPresenter& presenter() override { return *mPresenter; }
  void requestRedraw(const CPresentRect& rect) override;
  void setDontNeedDestroyZanWindow() override { mNeedDestroy = false; }

  Window window() const { return mWindow; }
  Window parent() const { return mParent; }
  CX11Presenter& x11Presenter() { return *mPresenter; }

private:
  friend class CX11Windows;
  CX11Surface(CX11Windows& owner, Window window, Window parent, CNativeWindowKind kind, const CNativeRect& frame,
              Visual* visual, int depth, CWindowEventSink* sink);
  void send(const CWindowEvent& event);
  void sendRecord(const CX11Record& record);
  void flushRedraw();
  void keyRecord(XKeyEvent& key, bool press);
  // An own window's origin on the root, asked of the server.
  void queryOrigin();
  // A pointer event at (x, y) in this window, (rootX, rootY) on the root:
  // an own window's origin is where the event says; fills the record's
  // screen position.
  void pointerAt(int x, int y, int rootX, int rootY, CX11Record& record);
  // A move to where a motion or crossing event puts the pointer.
  template <class PointerEvent>
  void sendMotion(const PointerEvent& event)
  {
    CX11Record record;
    record.type = CX11RecordType::kMotion;
    record.state = event.state;
    pointerAt(event.x, event.y, event.x_root, event.y_root, record);
    record.time = event.time;
    sendRecord(record);
  }
  bool isOutside(int x, int y) const;

  CX11Windows& mOwner;
  Window mWindow;
  Window mParent; // the host's window of a content view, else 0
  CNativeWindowKind mKind;
  CNativeRect mFrame;
  CWindowEventSink* mSink;
  CX11InputTranslator mTranslator;
  std::unique_ptr<CX11Presenter> mPresenter;
  XIC mInputContext = nullptr;
  Colormap mColormap = 0; // ours to free: an own window without the default visual
  bool mNeedDestroy = true;
  bool mGone = false; // the window was destroyed from outside
  bool mShown = false;
  bool mReparented = false; // in a window manager's frame: configure positions are the frame's
  bool mSwallowRelease = false; // the press was outside this popup
  // A content view: its parent up to the root's child, nearest first, each
  // watched for its map state; and whether the view was viewable then.
  std::vector<Window> mAncestors;
  bool mHostShown = true;

  CRedrawRequests mRedraws;
  // XDND: the drag over this window.
  Window mDragSource = 0;
  bool mDragAccepted = false;
  double mDragX = 0.0;
  double mDragY = 0.0;
};

class CX11Windows : public CWindowSystem
{
public:
  // Takes a hold on the process's connection; isOpen() tells whether it got one.
  CX11Windows();
  ~CX11Windows() override;
  CX11Windows(const CX11Windows&) = delete;
  CX11Windows& operator=(const CX11Windows&) = delete;

  bool isOpen() const;
  Display* display() const { return mDisplay; }
  // The connection's descriptor for the run loop, -1 without one.
  int fd() const;
  // The descriptor is readable: reads and dispatches every event.
  void onReadable();
  // After a loop round: dispatches what Xlib queued meanwhile.
  void afterRound();

  // Null when parentId is no window, has no TrueColor visual, or the
  // connection is gone.
  CNativeSurface* createContentView(uint64_t parentId, const CNativeRect& frame, CWindowEventSink* sink) override;
  CNativeSurface* createWindow(CNativeWindowKind kind, const CNativeRect& frame, CWindowEventSink* sink) override;
  void destroySurface(CNativeSurface* surface) override;
  // RandR monitors (else the root window), visible frames cut by _NET_WORKAREA.
  std::vector<CNativeScreen> screens() override;
  void warpPointer(double x, double y) override;
  // shape: 0 the default pointer, else a glyph of the X cursor font.
  void setCursor(int32_t shape) override;

  // The surface of an X window, or null.
  CX11Surface* surface(Window window) const;
  const std::vector<std::unique_ptr<CX11Surface>>& surfaces() const { return mSurfaces; }
  // The services that ride on this connection.
  CX11Clipboard& clipboard() { return *mClipboard; }
  // Where a view of ours holds the key focus; clicks there keep the X focus.
  CX11KeyFocus& keyFocus() { return mKeyFocus; }
  // Hides the pointer over every surface (the blank cursor) or shows it.
  void setPointerHidden(bool hidden);
  bool isPointerHidden() const { return mPointerHidden; }
  // The host's top-level above our first content view (the ancestor a
  // window manager marks with WM_STATE, else the root's child), or 0.
  Window hostTopLevel() const;
  // The same above the content view view (a surface of ours), or 0.
  Window hostTopLevelOf(const CX11Surface* view) const;
  // Sends every merged "paint" now (the round does it otherwise).
  void endRound();

private:
  friend class CX11Surface;
  void dispatch(XEvent& event);
  // "close-window" unless declined, then the surface goes; windowGone: the
  // server has destroyed the window already (else we destroy it).
  void destroyedFromOutside(CX11Surface* surface, bool windowGone);
  void dropMessage(CX11Surface* surface, const XClientMessageEvent& message);
  void dropData(CX11Surface* surface, const XSelectionEvent& selection);
  void finishDrop(CX11Surface* surface, bool accepted);
  CX11Surface* finishSurface(Window window, Window parent, CNativeWindowKind kind, const CNativeRect& frame,
                             Visual* visual, int depth, CWindowEventSink* sink);
  void releaseSurface(CX11Surface* surface);
  // window, its parent and so on up to the root's child, nearest first;
  // false (with what was found) when one could not be asked.
  bool ancestorsOf(Window window, std::vector<Window>& chain) const;
  // A content view's ancestors walked again and watched; with notify,
  // "host-visibility" when its viewability changed.
  void watchHost(CX11Surface* surface, bool notify);
  // The content views above which window changed (mapped, unmapped,
  // reparented, destroyed) look again; false when none watches it.
  bool hostWindowChanged(Window window);
  // Of windows, those no content view watches any more lose our selection.
  void unwatch(const std::vector<Window>& windows);
  // Blank while the pointer is hidden, else the chosen shape or the default.
  void applyCursor(Window window);
  // The newest shown popup holds the pointer and keyboard grabs; none: released.
  void updateGrab();
  void scheduleRound();
  static void runRound(void* context, uint64_t value);

  Display* mDisplay = nullptr;
  XIM mInputMethod = nullptr;
  int mXkbEventBase = -1; // the keyboard extension's event number, -1 without it
  Cursor mBlankCursor = 0;
  Cursor mShapeCursor = 0;
  bool mPointerHidden = false;
  bool mRoundPosted = false;
  Window mGrabWindow = 0;
  std::vector<std::unique_ptr<CX11Surface>> mSurfaces;
  std::unique_ptr<CX11Clipboard> mClipboard;
  CX11KeyFocus mKeyFocus{*this};
};

} // namespace zan
