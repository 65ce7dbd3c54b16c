/*
 * Checks zan::parseUriList, which takes a text/uri-list buffer and its byte length and returns the
 * local paths it names. The first test runs a table of texts, each with the paths it must yield,
 * and each case is traced by its reason when it fails. The second test feeds more lines than
 * zan::kMaxDropPaths and checks where the list stops.
 */
#include "Sources/Platform/X11/UriList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

TEST(UriList, KeepsDecodedLocalFilesOnly)
{
  struct Case
  {
    const char* why;
    std::string text;
    Paths paths;
  };
  const Case cases[] = {
    {"CR LF lines, comments skipped", "# c\r\nfile:///a\r\nfile:///b\r\n", {"/a", "/b"}},
    {"bare LF and no final break", "file:///a\nfile:///b", {"/a", "/b"}},
    {"percent escapes, either case", "file:///x%20y%2fz%C3%A9", {"/x y/z\xC3\xA9"}},
    {"localhost is this machine", "FILE://LocalHost/a", {"/a"}},
    {"other machines and schemes", "file://host/a\r\nhttp://x/a\r\nfile:/a\r\nfile://\r\n", {}},
    {"malformed escapes", "file:///a%2\r\nfile:///a%zz\r\nfile:///ok", {"/ok"}},
    {"escaped zero byte", "file:///a%00b", {}},
    {"trailing zero bytes of the source", std::string("file:///a\r\n\0\0", 13), {"/a"}},
    {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Passing data() and size() rather than a C string lets the case with trailing zero bytes
    // reach the parser at its full 13 bytes.
    EXPECT_EQ(zan::parseUriList(c.text.data(), c.text.size()), c.paths);
  }
}

TEST(UriList, KeepsAtMostTheCapOfPaths)
{
  std::string text;
  for (size_t i = 0; i < zan::kMaxDropPaths + 10; ++i)
    text += "file:///f" + std::to_string(i) + "\r\n";
  const Paths paths = zan::parseUriList(text.data(), text.size());
  ASSERT_EQ(paths.size(), zan::kMaxDropPaths);
  // The last kept path is "/f" followed by kMaxDropPaths - 1, so the first lines in order are kept
  // and the 10 surplus at the end are dropped.
  EXPECT_EQ(paths.back(), "/f" + std::to_string(zan::kMaxDropPaths - 1));
}

} // namespace
