/*
 * Checks a drawn RGBA buffer against a golden PNG in one of two ways. matchesGolden is strict:
 * every byte must be equal except inside tolerance rectangles. matchesGoldenWithin is statistical:
 * it counts the pixels beyond a per-channel difference and also caps the worst one. Both encode
 * the picture first and, when their update request is given, rewrite the golden instead of
 * comparing; otherwise they read, decode and size-check it through loadGolden. The caller's pixels
 * are read with its row stride, while the golden and the diff picture are packed at four bytes per
 * pixel.
 */
#include "tests/ui/GoldenImage.h"

#include "tests/ui/PngImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace zantest {

namespace {

// Returns the largest maxDifference among the rectangles holding (x, y), and 0 outside all of
// them, so overlapping rectangles do not add up. Rectangles are half-open: {2, 2, 3, 3, d} covers
// columns and rows 2 to 4.
int32_t toleranceAt(const std::vector<ImageTolerance>& tolerances, int32_t x, int32_t y)
{
  int32_t allowed = 0;
  for (const ImageTolerance& t : tolerances)
    if (x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height && t.maxDifference > allowed)
      allowed = t.maxDifference;
  return allowed;
}

::testing::AssertionResult loadGolden(const std::string& goldenPath, const std::string& actualPath, int32_t width,
                                      int32_t height, PngImage& golden)
{
  std::vector<uint8_t> bytes;
  std::string why;
  if (!readFileBytes(goldenPath, bytes))
    return ::testing::AssertionFailure() << "no golden " << goldenPath << " (picture in " << actualPath << ")";
  if (!decodePng(bytes, golden, why))
    return ::testing::AssertionFailure() << goldenPath << ": " << why;
  // The size check comes before any pixel is compared, because the comparison indexes golden.rgba
  // by the picture's own width and height.
  if (golden.width != width || golden.height != height)
    return ::testing::AssertionFailure() << "golden is " << golden.width << "x" << golden.height << ", picture "
                                         << width << "x" << height;
  return ::testing::AssertionSuccess();
}

// Looks through the arguments gtest kept for the exact switch, at any position.
bool updateSwitchGiven()
{
  for (const std::string& arg : ::testing::internal::GetArgvs())
    if (arg == "--update-goldens")
      return true;
  return false;
}

} // namespace

::testing::AssertionResult matchesGoldenWithin(const std::string& name, const uint8_t* pixels, int32_t width,
                                               int32_t height, int32_t stride, const GoldenLimits& limits)
{
  const std::string outDir = ZAN_GOLDEN_OUTPUT_DIR;
  const std::string goldenPath = std::string(ZAN_GOLDEN_SOURCE_DIR) + "/" + name + ".png";
  // A failure of mkdir for an existing folder is ignored; only failed file writes are reported.
  mkdir(outDir.c_str(), 0755);
  const std::vector<uint8_t> encoded = encodePng(pixels, width, height, stride);
  if (encoded.empty())
    return ::testing::AssertionFailure() << "cannot encode " << name;
  if (updateSwitchGiven()) {
    if (!writeFileBytes(goldenPath, encoded))
      return ::testing::AssertionFailure() << "cannot write " << goldenPath;
    return ::testing::AssertionSuccess() << "golden rewritten: " << goldenPath;
  }
  const std::string actualPath = outDir + "/" + name + ".actual.png";
  PngImage golden;
  ::testing::AssertionResult loaded = loadGolden(goldenPath, actualPath, width, height, golden);
  int64_t beyond = 0;
  int32_t worst = 0;
  std::vector<uint8_t> diff(size_t(width) * height * 4);
  // The loop is skipped when the golden did not load, so golden.rgba is never read then, and
  // beyond and worst stay 0.
  for (int32_t y = 0; loaded && y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* have = pixels + int64_t(y) * stride + int64_t(x) * 4;
      const uint8_t* want = &golden.rgba[(size_t(y) * width + x) * 4];
      int32_t d = 0;
      for (int c = 0; c < 4; ++c)
        d = std::max(d, std::abs(int32_t(have[c]) - int32_t(want[c])));
      worst = std::max(worst, d);
      beyond += d > limits.perChannel;
      uint8_t* out = &diff[(size_t(y) * width + x) * 4];
      // In the diff picture, red is the difference times 8, so a difference of 32 or more shows
      // full red; green and blue are a quarter of the picture's green.
      out[0] = uint8_t(std::min(255, d * 8));
      out[1] = out[2] = uint8_t(have[1] / 4);
      out[3] = 255;
    }
  // The allowance is truncated: with fractionBeyond 0.001 a 100 × 100 picture may have 10 pixels
  // beyond perChannel, and a 40 × 20 one none, since 0.8 becomes 0.
  const int64_t allowed = int64_t(limits.fractionBeyond * double(width) * height);
  if (loaded && beyond <= allowed && worst <= limits.hardLimit)
    return ::testing::AssertionSuccess();
  // The actual picture is written on every failure, a missing golden included, so a first golden
  // can be taken from it.
  writeFileBytes(actualPath, encoded);
  if (!loaded)
    return loaded;
  const std::string expectedPath = outDir + "/" + name + ".expected.png";
  const std::string diffPath = outDir + "/" + name + ".diff.png";
  writeFileBytes(expectedPath, encodePng(golden.rgba.data(), width, height, width * 4));
  writeFileBytes(diffPath, encodePng(diff.data(), width, height, width * 4));
  return ::testing::AssertionFailure() << beyond << " pixels differ by more than " << limits.perChannel
                                       << " (at most " << allowed << " may), the worst by " << worst << " (limit "
                                       << limits.hardLimit << "); actual " << actualPath << ", expected "
                                       << expectedPath << ", difference " << diffPath;
}

::testing::AssertionResult matchesGolden(const std::string& name, const uint8_t* pixels, int32_t width,
                                         int32_t height, int32_t stride,
                                         const std::vector<ImageTolerance>& tolerances)
{
  const std::string outDir = ZAN_GOLDEN_OUTPUT_DIR;
  const std::string goldenPath = std::string(ZAN_GOLDEN_SOURCE_DIR) + "/" + name + ".png";
  mkdir(outDir.c_str(), 0755);
  const std::vector<uint8_t> encoded = encodePng(pixels, width, height, stride);
  // Unlike matchesGoldenWithin, this writes the picture before comparing, whatever the outcome,
  // and a failed write fails the check.
  const std::string actualPath = outDir + "/" + name + ".png";
  if (encoded.empty() || !writeFileBytes(actualPath, encoded))
    return ::testing::AssertionFailure() << "cannot write " << actualPath;

  const char* update = std::getenv("ZAN_UPDATE_GOLDENS");
  // Only the exact value "1" rewrites the golden, and success then comes without any comparison.
  if (update && std::strcmp(update, "1") == 0) {
    if (!writeFileBytes(goldenPath, encoded))
      return ::testing::AssertionFailure() << "cannot write " << goldenPath;
    return ::testing::AssertionSuccess() << "golden rewritten: " << goldenPath;
  }

  PngImage golden;
  if (::testing::AssertionResult loaded = loadGolden(goldenPath, actualPath, width, height, golden); !loaded)
    return loaded;

  std::vector<uint8_t> diff(size_t(width) * height * 4);
  int64_t badPixels = 0;
  std::string first;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* have = pixels + int64_t(y) * stride + int64_t(x) * 4;
      const uint8_t* want = &golden.rgba[(size_t(y) * width + x) * 4];
      const int32_t allowed = toleranceAt(tolerances, x, y);
      bool bad = false;
      for (int c = 0; c < 4; ++c)
        bad = bad || std::abs(int32_t(have[c]) - int32_t(want[c])) > allowed;
      uint8_t* out = &diff[(size_t(y) * width + x) * 4];
      if (bad) {
        // Only the first bad pixel in row order is described in the message, while badPixels still
        // counts all of them.
        if (badPixels++ == 0)
          first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): have " + std::to_string(have[0]) + "," +
                  std::to_string(have[1]) + "," + std::to_string(have[2]) + "," + std::to_string(have[3]) +
                  " want " + std::to_string(want[0]) + "," + std::to_string(want[1]) + "," +
                  std::to_string(want[2]) + "," + std::to_string(want[3]);
        // Bad pixels show as opaque red in the diff, and the others as the picture at a quarter
        // brightness.
        out[0] = 255, out[1] = 0, out[2] = 0, out[3] = 255;
      } else {
        for (int c = 0; c < 3; ++c)
          out[c] = uint8_t(have[c] / 4);
        out[3] = 255;
      }
    }
  if (badPixels == 0)
    return ::testing::AssertionSuccess();
  const std::string diffPath = outDir + "/" + name + ".diff.png";
  // The diff picture is written only when some pixel failed.
  writeFileBytes(diffPath, encodePng(diff.data(), width, height, width * 4));
  return ::testing::AssertionFailure() << badPixels << " pixels differ from " << goldenPath << ", first at " << first
                                       << "; picture " << actualPath << ", difference " << diffPath;
}

} // namespace zantest
