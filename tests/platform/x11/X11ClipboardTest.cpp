// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "Sources/Platform/X11/X11Clipboard.h"
#include "tests/platform/x11/X11TestUtil.h"

#include <X11/Xatom.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn, so the peer inherits this process's DISPLAY.
extern char** environ;

namespace {

// The peer program, run while our side keeps answering.
struct Peer
{
  pid_t pid = -1;
  int out = -1;
  std::string output;
  int status = -1;

  // Runs the peer program with args, its standard output going to a pipe that we read; false if
  // the pipe or the spawn fails.
  bool start(const std::vector<std::string>& args)
  {
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child except the copy dup2 makes as its stdout, so the
    // pipe ends when the peer ends.
    if (pipe2(fds, O_CLOEXEC) != 0)
      return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv;
    std::string program = ZAN_CLIPBOARD_PEER;
    argv.push_back(&program[0]);
    // argv needs mutable char pointers, so the arguments are copied and those copies stay alive
    // until posix_spawn returns.
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
      argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our write end is closed so that read() returns 0 once the peer's stdout closes.
    close(fds[1]);
    out = fds[0];
    // Non-blocking, so poll() never stalls the pump that keeps our side answering.
    fcntl(out, F_SETFL, O_NONBLOCK);
    return rc == 0;
  }
  // Reads what came; true once the peer has ended.
  bool poll()
  {
    char buffer[4096];
    ssize_t n;
    // The loop stops on 0 (end of pipe) or -1 (nothing more yet, EAGAIN); n keeps that value for
    // the end-of-peer check below.
    while ((n = read(out, buffer, sizeof(buffer))) > 0)
      output.append(buffer, size_t(n));
    if (status < 0) {
      int s = 0;
      if (waitpid(pid, &s, WNOHANG) == pid)
        status = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
    }
    // Done only when the peer is reaped and its output has been read to the end.
    return status >= 0 && n == 0;
  }
  ~Peer()
  {
    // A peer not yet reaped is terminated and waited for, so no test leaves it running.
    if (status < 0 && pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0)
      close(out);
  }
};

class X11Clipboard : public zantest::X11Fixture
{
};

TEST_F(X11Clipboard, TextCrossesToAnotherProcessAndBack)
{
  zan::CX11Clipboard& clipboard = windows->clipboard();
  // UTF-8 with two- and three-byte sequences, to show the bytes cross unchanged.
  const std::string ours = "gr\xC3\xBC\xC3\x9F dich \xE2\x82\xAC";
  clipboard.setText(ours.data(), ours.size());
  ASSERT_TRUE(clipboard.isOwner());
  {
    Peer peer;
    ASSERT_TRUE(peer.start({"get"}));
    // The pump lets our side answer the peer's selection request while it reads.
    ASSERT_TRUE(pump([&] { return peer.poll(); }));
    EXPECT_EQ(peer.status, 0);
    EXPECT_EQ(peer.output, ours);
  }
  // Back: the peer owns the selection until we take it again.
  Peer peer;
  const std::string theirs = "from the other side";
  ASSERT_TRUE(peer.start({"set", theirs}));
  // Stops at "ready" or when the peer ends early, and the next line tells the two apart.
  ASSERT_TRUE(pump([&] { return peer.poll() || peer.output == "ready\n"; }));
  ASSERT_EQ(peer.output, "ready\n");
  // The peer's taking of CLIPBOARD reaches us as an event, which only the pump processes.
  ASSERT_TRUE(pump([&] { return !clipboard.isOwner(); }));
  std::string text;
  // Starts as kLatin1, so the kUtf8 check below shows that getText set it.
  zan::EClipboardEncoding encoding = zan::EClipboardEncoding::kLatin1;
  ASSERT_TRUE(clipboard.getText(text, encoding));
  EXPECT_EQ(text, theirs);
  EXPECT_EQ(encoding, zan::EClipboardEncoding::kUtf8);
  // Taking the selection back is what lets the "set" peer end with status 0.
  clipboard.setText("x", 1);
  EXPECT_TRUE(pump([&] { return peer.poll(); }));
  EXPECT_EQ(peer.status, 0);
}

TEST_F(X11Clipboard, AnswersTargetsAndLatin1Strings)
{
  zan::CX11Clipboard& clipboard = windows->clipboard();
  const std::string ours = "caf\xC3\xA9 \xE2\x82\xAC";
  clipboard.setText(ours.data(), ours.size());
  XSetWindowAttributes none = {};
  // The requestor is on the host connection, so each conversion below comes from another client.
  const Window requestor =
    XCreateWindow(host, DefaultRootWindow(host), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &none);
  hostWindows.push_back(requestor);
  const Atom clip = XInternAtom(host, "CLIPBOARD", False);
  const Atom property = XInternAtom(host, "ANSWER", False);
  struct Case
  {
    const char* target;
    Atom type;
    int format;
    std::string bytes; // for format 8
    size_t items;
  };
  const Atom targets = XInternAtom(host, "TARGETS", False);
  // For STRING, é becomes the Latin-1 byte 0xE9 and €, which has no Latin-1 form, becomes '?': c,
  // a, f, é, space and ? make 6 bytes. TARGETS lists 3 atoms with TARGETS first, and an
  // unsupported target gets property None.
  const Case cases[] = {
    {"STRING", XA_STRING, 8, "caf\xE9 ?", 6},
    {"UTF8_STRING", XInternAtom(host, "UTF8_STRING", False), 8, ours, ours.size()},
    {"TARGETS", XA_ATOM, 32, "", 3},
    {"image/png", None, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    XConvertSelection(host, clip, XInternAtom(host, c.target, False), property, requestor, CurrentTime);
    XFlush(host);
    XEvent e = {};
    ASSERT_TRUE(pump([&] { return XCheckTypedWindowEvent(host, requestor, SelectionNotify, &e); }));
    if (c.type == None) {
      EXPECT_EQ(e.xselection.property, Atom(None));
      continue;
    }
    ASSERT_EQ(e.xselection.property, property);
    Atom type = None;
    int format = 0;
    unsigned long n = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // delete is True, so the property is removed and the next case's answer cannot be confused
    // with this one.
    ASSERT_EQ(XGetWindowProperty(host, requestor, property, 0, 1024, True, AnyPropertyType, &type, &format, &n, &after,
                                 &data),
              Success);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(n, c.items);
    if (c.format == 8)
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), n), c.bytes);
    else
      EXPECT_EQ(reinterpret_cast<long*>(data)[0], long(targets));
    XFree(data);
  }
}

TEST_F(X11Clipboard, OversizedSilentOrMissingOwnersGiveNoText)
{
  zan::CX11Clipboard& clipboard = windows->clipboard();
  std::string text;
  zan::EClipboardEncoding encoding = zan::EClipboardEncoding::kUtf8;
  // Nobody owns it.
  XSetSelectionOwner(host, XInternAtom(host, "CLIPBOARD", False), None, CurrentTime);
  XSync(host, False);
  EXPECT_FALSE(clipboard.getText(text, encoding));

  // An owner that never answers: the wait ends.
  XSetWindowAttributes none = {};
  const Window silent =
    XCreateWindow(host, DefaultRootWindow(host), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &none);
  hostWindows.push_back(silent);
  XSetSelectionOwner(host, XInternAtom(host, "CLIPBOARD", False), silent, CurrentTime);
  XSync(host, False);
  // The silent owner never answers, so getText must give up after a time rather than wait forever.
  EXPECT_FALSE(clipboard.getText(text, encoding));
  XSetSelectionOwner(host, XInternAtom(host, "CLIPBOARD", False), None, CurrentTime);
  XSync(host, False);

  // Exactly the cap passes; one byte more is refused.
  for (size_t size : {zan::CX11Clipboard::kMaxBytes, zan::CX11Clipboard::kMaxBytes + 1}) {
    SCOPED_TRACE(size);
    Peer peer;
    ASSERT_TRUE(peer.start({"set-size", std::to_string(size)}));
    ASSERT_TRUE(pump([&] { return peer.poll() || peer.output == "ready\n"; }));
    ASSERT_EQ(peer.output, "ready\n");
    // Our loss of ownership shows that the peer's selection is in place before we read it.
    ASSERT_TRUE(pump([&] { return !clipboard.isOwner(); }));
    const bool got = clipboard.getText(text, encoding);
    EXPECT_EQ(got, size <= zan::CX11Clipboard::kMaxBytes);
    if (got) {
      EXPECT_EQ(text.size(), size);
    }
    // Taking the selection back ends this peer before the next size is tried.
    clipboard.setText("x", 1);
    EXPECT_TRUE(pump([&] { return peer.poll(); }));
  }
}

TEST(X11ClipboardNoDisplay, TheInProcessClipboardServes)
{
  // Without a display, the text is kept inside the process: it is empty at first, reads back as
  // UTF-8, and is never a selection we own.
  zan::CX11Clipboard clipboard(nullptr);
  std::string text;
  zan::EClipboardEncoding encoding = zan::EClipboardEncoding::kLatin1;
  EXPECT_FALSE(clipboard.getText(text, encoding));
  clipboard.setText("inside", 6);
  ASSERT_TRUE(clipboard.getText(text, encoding));
  EXPECT_EQ(text, "inside");
  EXPECT_EQ(encoding, zan::EClipboardEncoding::kUtf8);
  EXPECT_FALSE(clipboard.isOwner());
}

} // namespace
