// "vst3host editor" on the built bundle under a private Xvfb: the editor
// opens in a window of its own and paints, and its screenshot is the
// headless first frame (the main window's golden at UI scale 1). The
// command runs with a configuration folder of its own, so the user's
// colours and sizes change nothing and it writes nothing of theirs.

#include "tests/core/FileSystemFixtures.h"
#include "tests/core/ProgramRun.h"
#include "tests/core/TempFolder.h"
#include "tests/platform/x11/XvfbLauncher.h"
#include "tests/tools/FileNameCheck.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/PngImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Xlib last: its macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

int ignoreXError(Display*, XErrorEvent*)
{
  return 0;
}

class EditorCommand : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FALSE(config.path().empty());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadConfig = old != nullptr;
    oldConfig = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // The command's windows come and go while this side looks at them.
    previousHandler = XSetErrorHandler(&ignoreXError);
  }

  void TearDown() override
  {
    XSetErrorHandler(previousHandler);
    if (hadConfig)
      setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

  zantest::TempFolder config;
  bool hadConfig = false;
  std::string oldConfig;
  int (*previousHandler)(Display*, XErrorEvent*) = nullptr;
};

TEST_F(EditorCommand, ScreenshotIsTheHeadlessFirstFrame)
{
  ASSERT_TRUE(zantest::sharedXvfb().start()) << "Xvfb did not start";
  zantest::TempFolder folder;
  const std::string out = folder.path() + "/editor.png";
  const zantest::ProgramRun run =
      zantest::runProgram(ZAN_VST3HOST_PATH, {"editor", ZAN_PRODUCT_BUNDLE, "--screenshot=" + out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(zantest::readFileBytes(out, bytes));
  zantest::PngImage image;
  std::string why;
  ASSERT_TRUE(zantest::decodePng(bytes, image, why)) << why;
  EXPECT_TRUE(zantest::matchesGoldenWithin("main_window_scale1", image.rgba.data(), image.width, image.height,
                                           image.width * 4));
  // It says where the file went.
  EXPECT_EQ(run.out, "Wrote the editor's first frame (" + std::to_string(image.width) + " x " +
                         std::to_string(image.height) + ") to " + out + "\n");
  // A picture replaces the file whole, as the tools' other outputs do: a
  // private file stays private, and another hard link to it keeps what it
  // held. Its folder and name in any characters are those bytes exactly.
  const std::vector<std::string>& names = zantest::namesInAnyCharacters();
  const std::string place = names[0] + " " + names[3];
  const std::string keptName = names[1] + " " + names[2] + " " + names[5] + ".png";
  std::filesystem::create_directory(folder.path() + "/" + place);
  const std::string kept = folder.path() + "/" + place + "/" + keptName;
  zantest::writeFileBytes(kept, {'x'});
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  const std::string otherName = folder.path() + "/other-name.png";
  std::filesystem::create_hard_link(kept, otherName);
  const zantest::ProgramRun replaced =
      zantest::runProgram(ZAN_VST3HOST_PATH, {"editor", ZAN_PRODUCT_BUNDLE, "--screenshot=" + kept});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(replaced.out.substr(replaced.out.find(") to ")), ") to " + kept + "\n");
  EXPECT_EQ(zantest::namesUnder(folder.path()),
            (std::vector<std::string>{place, place + "/" + keptName, "editor.png", "other-name.png"}));
  struct stat status{};
  ASSERT_EQ(::stat(kept.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, mode_t(0640));
  std::vector<uint8_t> picture;
  ASSERT_TRUE(zantest::readFileBytes(kept, picture));
  zantest::PngImage keptImage;
  EXPECT_TRUE(zantest::decodePng(picture, keptImage, why)) << why;
  std::vector<uint8_t> held;
  ASSERT_TRUE(zantest::readFileBytes(otherName, held));
  EXPECT_EQ(held, std::vector<uint8_t>{'x'});

  // A screenshot it cannot write: one line with the reason, nothing made.
  const std::string nowhere = folder.path() + "/none/editor.png";
  const zantest::ProgramRun refused =
      zantest::runProgram(ZAN_VST3HOST_PATH, {"editor", ZAN_PRODUCT_BUNDLE, "--screenshot=" + nowhere});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vst3host: cannot write " + nowhere + ": No such file or directory\n");

  // Nor one past the file-size limit: the picture is written in one go, so
  // the write comes back short, with no signal.
  const std::string limited = folder.path() + "/limited.png";
  const zantest::ProgramRun cut = zantest::runProgram(
      "/usr/bin/prlimit", {"--fsize=4096", ZAN_VST3HOST_PATH, "editor", ZAN_PRODUCT_BUNDLE, "--screenshot=" + limited});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "vst3host: cannot write " + limited +
                         ": the output reached the file-size limit (ulimit -f) of 4096 bytes\n");
  EXPECT_FALSE(std::filesystem::exists(limited));
  // Nor at ulimit -f 0, where the write starts at the limit: its SIGXFSZ
  // passes and the write fails. The lines go through a pipe (a file would
  // meet the limit too).
  zantest::ProgramStreams piped;
  piped.outputPipe = true;
  const zantest::ProgramRun none = zantest::runProgram(
      "/bin/sh",
      {"-c", "exec /usr/bin/prlimit --fsize=0 \"$@\" 2>&1", "sh", ZAN_VST3HOST_PATH, "editor", ZAN_PRODUCT_BUNDLE,
       "--screenshot=" + limited},
      piped);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out,
            "vst3host: cannot write " + limited + ": the output reached the file-size limit (ulimit -f) of 0 bytes\n");
  EXPECT_FALSE(std::filesystem::exists(limited));
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// A standard stream closed when the command starts takes nothing of the
// editor's: the X connection took the number of a closed standard output,
// and the line saying where the picture went, written into the X socket,
// left the command waiting for ever. With any of the three closed the
// picture is written whole and the command ends (each run bounded by 60 s).
TEST_F(EditorCommand, AScreenshotWithAClosedStandardStreamEnds)
{
  ASSERT_TRUE(zantest::sharedXvfb().start()) << "Xvfb did not start";
  zantest::TempFolder folder;
  const std::string out = folder.path() + "/editor.png";
  for (const std::string closing : {">&-", "2>&-", "<&-"}) {
    SCOPED_TRACE(closing);
    const zantest::ProgramRun run = zantest::runBounded(
        "/bin/sh", {"-c", "exec \"$@\" " + closing, "sh", ZAN_VST3HOST_PATH, "editor", ZAN_PRODUCT_BUNDLE,
                    "--screenshot=" + out});
    EXPECT_EQ(run.status, 0) << "137: still running after 60 s";
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Wrote the editor's first frame", 0) == 0, closing != ">&-") << run.out;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(zantest::readFileBytes(out, bytes));
    zantest::PngImage image;
    std::string why;
    EXPECT_TRUE(zantest::decodePng(bytes, image, why)) << why;
    ::unlink(out.c_str());
  }
}

// The top-level window named name, or 0.
Window findTopLevel(Display* display, const char* name)
{
  Window rootReturn = 0, parentReturn = 0;
  Window* list = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parentReturn, &list, &count) == 0)
    return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* title = nullptr;
    if (XFetchName(display, list[i], &title) != 0 && title != nullptr) {
      if (std::strcmp(title, name) == 0)
        found = list[i];
      XFree(title);
    }
  }
  if (list)
    XFree(list);
  return found;
}

// True once the row through the window's middle holds more than one colour.
bool painted(Display* display, Window w)
{
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, w, &a) == 0 || a.width < 2 || a.height < 1)
    return false;
  XImage* image = XGetImage(display, w, 0, a.height / 2, unsigned(a.width), 1, AllPlanes, ZPixmap);
  if (image == nullptr)
    return false;
  bool varied = false;
  for (int x = 1; x < a.width && !varied; ++x)
    varied = XGetPixel(image, x, 0) != XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return varied;
}

// Without --screenshot the editor stays open and painted in its window until
// the window manager asks the window to close; then the command ends well.
// The bounds are generous: a loaded machine starts the program slowly.
TEST_F(EditorCommand, OpensPaintsAndEndsWhenTheWindowCloses)
{
  ASSERT_TRUE(zantest::sharedXvfb().start()) << "Xvfb did not start";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const char* argv[] = {ZAN_VST3HOST_PATH, "editor", ZAN_PRODUCT_BUNDLE, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, ZAN_VST3HOST_PATH, nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  Window window = 0;
  while (std::chrono::steady_clock::now() < deadline && !(window && painted(display, window))) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!window)
      window = findTopLevel(display, "vst3host editor");
  }
  EXPECT_NE(window, 0u);
  EXPECT_TRUE(window && painted(display, window));

  int status = -1;
  if (window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
    while (std::chrono::steady_clock::now() < deadline + std::chrono::seconds(30) &&
           waitpid(child, &status, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the editor did not end when its window closed";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(findTopLevel(display, "vst3host editor"), 0u);
  XCloseDisplay(display);
}

// --scale gives the editor that interface size from a configuration of the
// command's own: the screenshot at 1.5 is the one at 1 scaled by 1.5 and
// shows more than one colour, and the user's configuration folder stays as
// it was (empty here); a screenshot larger than the screen is taken all the
// same. Sizes outside 0.5 to 4 are refused with one line.
TEST_F(EditorCommand, ScaleGivesThatSizeAndLeavesTheUsersSettingsAlone)
{
  ASSERT_TRUE(zantest::sharedXvfb().start()) << "Xvfb did not start";
  zantest::TempFolder folder;
  auto shot = [&](const char* scale, zantest::PngImage& image) {
    const std::string out = folder.path() + "/editor-" + scale + ".png";
    std::vector<std::string> words{"editor", ZAN_PRODUCT_BUNDLE, "--screenshot=" + out};
    if (scale[0] != 0)
      words.push_back(std::string("--scale=") + scale);
    const zantest::ProgramRun run = zantest::runProgram(ZAN_VST3HOST_PATH, words);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(zantest::readFileBytes(out, bytes));
    std::string why;
    ASSERT_TRUE(zantest::decodePng(bytes, image, why)) << why;
  };
  zantest::PngImage plain, scaled;
  shot("", plain);
  const auto before = std::distance(std::filesystem::recursive_directory_iterator(config.path()),
                                    std::filesystem::recursive_directory_iterator());
  shot("1.5", scaled);
  EXPECT_EQ(scaled.width, int32_t(std::lround(plain.width * 1.5)));
  EXPECT_EQ(scaled.height, int32_t(std::lround(plain.height * 1.5)));
  bool varied = false;
  for (size_t i = 4; i + 4 <= scaled.rgba.size() && !varied; i += 4)
    varied = !std::equal(scaled.rgba.begin() + std::ptrdiff_t(i), scaled.rgba.begin() + std::ptrdiff_t(i + 4),
                         scaled.rgba.begin());
  EXPECT_TRUE(varied);
  // A screenshot needs no screen: at 3 the editor outgrows the 1440 x 900
  // of the test's server.
  zantest::PngImage large;
  shot("3", large);
  EXPECT_EQ(large.width, plain.width * 3);
  EXPECT_EQ(large.height, plain.height * 3);
  EXPECT_GT(large.width, 1440);
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(config.path()),
                          std::filesystem::recursive_directory_iterator()),
            before);

  for (const char* bad : {"0.4", "4.5", "-1"}) {
    const zantest::ProgramRun run = zantest::runProgram(
        ZAN_VST3HOST_PATH, {"editor", ZAN_PRODUCT_BUNDLE, "--screenshot=" + folder.path() + "/bad.png",
                            std::string("--scale=") + bad});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_EQ(run.err, "vst3host: --scale must be 0 or lie from 0.5 to 4\n") << bad;
  }
}

// Without a display the command says so and fails; it never hangs.
TEST_F(EditorCommand, WithoutDisplayFailsWithOneLine)
{
  zantest::TempFolder folder;
  const zantest::ProgramRun run =
      zantest::runProgram("/usr/bin/env", {"-u", "DISPLAY", ZAN_VST3HOST_PATH, "editor", ZAN_PRODUCT_BUNDLE,
                                           "--screenshot=" + folder.path() + "/editor.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vst3host: no X11 display (is DISPLAY set?)\n");
}

} // namespace
