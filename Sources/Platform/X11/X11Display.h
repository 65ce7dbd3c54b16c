#pragma once
// The process's one X11 connection: opened by the first holder, closed when
// the last lets go. Xlib's default error handler exits the process, so every
// request of ours runs inside a CX11Trap (our handler, XSync, the old handler
// back); errors of our connection outside a trap are dropped, those of the
// host's connections go to the handler that was there before. A broken
// connection marks itself dead instead of exiting; after that nothing is
// sent on it. Main thread only.

#include <X11/Xlib.h>

#include <cstdint>

namespace zan {

class CX11Display
{
public:
  // Opens $DISPLAY on the first call; null when there is none (the holder
  // then counts nothing and need not release).
  static Display* acquire();
  static void release();
  // The open connection or null; null too once it broke.
  static Display* get();
  static bool isDead();
  // Descriptor of the connection to watch for input, or -1.
  static int fd();
  // Interned once per connection.
  static Atom atom(const char* name);
  // True when the connection runs over a local socket (shared memory may work).
  static bool isLocal();
  static int32_t holders();
};

// Errors of requests made in its scope are caught, not fatal. Nests; the
// outermost one syncs and restores the previous handler when it ends.
class CX11Trap
{
public:
  explicit CX11Trap(Display* display);
  ~CX11Trap();
  CX11Trap(const CX11Trap&) = delete;
  CX11Trap& operator=(const CX11Trap&) = delete;

  // Syncs now; true when a request of this scope failed so far.
  bool failed();
  // For a scope whose last request waited for its reply: every error up to
  // it has been handled already, so neither this nor the end of the scope
  // asks the server again. True when a request of this scope failed.
  bool failedAfterReply();
  // The first error code caught (0: none).
  int errorCode() const;

private:
  Display* mDisplay;
  bool mReplied = false;
};

} // namespace zan

#include <string>

namespace zan {

// Reads and deletes a window property of 8-bit items: false when it is
// missing, of another format, INCR (a transfer in parts) or longer than cap
// bytes. type receives the property's type.
bool readByteProperty(Display* display, Window window, Atom property, size_t cap, std::string& out, Atom& type);

} // namespace zan
