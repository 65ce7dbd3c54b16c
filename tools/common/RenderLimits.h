#pragma once
// The numbers both render tools take (vst3host render, render): one set of
// limits, checked on the words as the user gave them before anything is
// allocated, and one line each naming the word when it is refused. Main
// thread of a program.

#include <cstdint>
#include <string>

namespace zan {

constexpr double kMaxRenderSeconds = 3600.0;
constexpr double kMinRenderRate = 8000.0;
constexpr double kMaxRenderRate = 768000.0;
constexpr int32_t kMaxRenderBlock = 65536;

// Each parses the option's word into its value and answers an empty line,
// or the line that refuses it: "--length \"WORD\" is not …".

// Seconds of a built-in signal: above 0, at most kMaxRenderSeconds.
std::string parseRenderLength(const std::string& word, double& seconds);
// Seconds of tail, 0 to kMaxRenderSeconds; `others` names the tool's words
// ("quiet", "quiet, auto") for the refusal.
std::string parseRenderTail(const std::string& word, const char* others, double& seconds);
// A whole number of hertz within the rates, or 0 where zeroTaken (the
// input's rate). A fraction is refused: no render resamples.
std::string parseRenderRate(const std::string& word, bool zeroTaken, double& rate);
// Frames per block, 1 to kMaxRenderBlock; `others` names a word the tool
// also takes ("random"), or is empty.
std::string parseRenderBlock(const std::string& word, const char* others, int32_t& block);

} // namespace zan
