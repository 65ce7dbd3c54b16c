#pragma once
// The local paths of a "text/uri-list" as drag sources offer it: one address
// a line (CR LF, a bare LF accepted), '#' lines are comments. Only file://
// addresses of this machine count (no host or "localhost"); their paths are
// percent-decoded. Others, malformed escapes and paths holding a zero byte
// are skipped. At most kMaxDropPaths paths are kept. Any thread.

#include <cstddef>
#include <string>
#include <vector>

namespace zan {

constexpr size_t kMaxDropPaths = 4096;

std::vector<std::string> parseUriList(const char* data, size_t size);

} // namespace zan
