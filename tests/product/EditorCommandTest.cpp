// "vst3host editor" on the built bundle under a private Xvfb: the editor
// opens in a window of its own and paints, and its screenshot is the
// headless first frame (the main window's golden at UI scale 1).

#include "tests/core/ProgramRun.h"
#include "tests/core/TempFolder.h"
#include "tests/platform/x11/XvfbLauncher.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/PngImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EditorCommand, ScreenshotIsTheHeadlessFirstFrame)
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
}

// Without a display the command says so and fails; it never hangs.
TEST(EditorCommand, WithoutDisplayFailsWithOneLine)
{
  const zantest::ProgramRun run = zantest::runProgram(
      "/usr/bin/env", {"-u", "DISPLAY", ZAN_VST3HOST_PATH, "editor", ZAN_PRODUCT_BUNDLE, "--screenshot=/dev/null"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vst3host: no X11 display (is DISPLAY set?)\n");
}

} // namespace
