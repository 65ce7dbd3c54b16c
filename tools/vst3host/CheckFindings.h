#pragma once
// The lines of "check": "ok <what>" or "FAIL <what>: why", each failure
// counted. Every file of checks writes through one of these.

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zan {

class CCheckFindings
{
public:
  // prefix, when not empty, leads every what.
  explicit CCheckFindings(std::string& out, std::string prefix = std::string())
      : mOut(out), mPrefix(std::move(prefix))
  {
  }

  // One finding; false when it failed.
  bool record(bool ok, const std::string& what, const std::string& why)
  {
    mOut += ok ? "ok " : "FAIL ";
    mOut += mPrefix.empty() ? what : mPrefix + " " + what;
    if (!ok) {
      mOut += ": " + why;
      ++mFailures;
    }
    mOut += "\n";
    return ok;
  }

  // The same with why formatted as printf does.
  __attribute__((format(printf, 4, 5))) bool expect(bool ok, const std::string& what, const char* why, ...)
  {
    char text[512] = "";
    if (!ok) {
      va_list args;
      va_start(args, why);
      std::vsnprintf(text, sizeof text, why, args);
      va_end(args);
    }
    return record(ok, what, text);
  }

  int failures() const { return mFailures; }
  // Findings another file recorded itself.
  void add(int failures) { mFailures += failures; }

private:
  std::string& mOut;
  std::string mPrefix;
  int mFailures = 0;
};

// The findings of a text CCheckFindings wrote: its lines that begin "ok "
// and "FAIL ".
struct CFindingCount
{
  int held = 0;
  int failed = 0;
};

inline CFindingCount countFindings(const std::string& text)
{
  CFindingCount count;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, 3, "ok ") == 0)
      ++count.held;
    else if (text.compare(at, 5, "FAIL ") == 0)
      ++count.failed;
    const size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return count;
}

} // namespace zan
