#include "tools/common/RenderLimits.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zan {

namespace {

// A finite decimal number and nothing else.
bool parseDecimal(const std::string& word, double& value)
{
  if (word.empty() || word.find_first_of(" \t\n") != std::string::npos)
    return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(word.c_str(), &end);
  return errno == 0 && end == word.c_str() + word.size() && std::isfinite(value);
}

std::string refusal(const char* option, const std::string& word, const std::string& what)
{
  return std::string("--") + option + " \"" + word + "\" is " + what;
}

} // namespace

std::string parseRenderLength(const std::string& word, double& value)
{
  double parsed = 0.0;
  if (!parseDecimal(word, parsed) || !(parsed > 0.0 && parsed <= kMaxRenderSeconds))
    return refusal("length", word, "not a number of seconds above 0 and at most 3600");
  value = parsed;
  return std::string();
}

std::string parseRenderTail(const std::string& word, const char* others, double& value)
{
  double parsed = 0.0;
  if (!parseDecimal(word, parsed) || !(parsed >= 0.0 && parsed <= kMaxRenderSeconds))
    return refusal("tail", word,
                   std::string(std::strchr(others, ',') ? "none of " : "neither ") + others +
                       (std::strchr(others, ',') ? " and" : " nor") + " seconds from 0 to 3600");
  value = parsed;
  return std::string();
}

std::string parseRenderRate(const std::string& word, bool zeroTaken, double& value)
{
  double parsed = 0.0;
  const bool number = parseDecimal(word, parsed);
  if (number && zeroTaken && parsed == 0.0) {
    value = 0.0;
    return std::string();
  }
  if (!number || !(parsed >= kMinRenderRate && parsed <= kMaxRenderRate) || parsed != std::floor(parsed))
    return refusal("rate", word,
                   std::string("not a whole number of hertz from 8000 to 768000") + (zeroTaken ? " (or 0)" : ""));
  value = parsed;
  return std::string();
}

std::string parseRenderBlock(const std::string& word, const char* others, int32_t& value)
{
  // Digits only: "1e3" or "+8" are no block sizes a user means.
  const bool digits = !word.empty() && word.size() <= 9 && word.find_first_not_of("0123456789") == std::string::npos;
  const long parsed = digits ? std::strtol(word.c_str(), nullptr, 10) : 0;
  if (!digits || parsed < 1 || parsed > kMaxRenderBlock)
    return refusal("block", word,
                   *others ? std::string("neither ") + others + " nor a size from 1 to 65536"
                           : std::string("not a size from 1 to 65536"));
  value = int32_t(parsed);
  return std::string();
}

} // namespace zan
