// The framework string against std::string / std::u32string doing the same
// work: appending, searching, comparing and a UTF-8 round trip of 1 KB.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The piece is 16 bytes, so 64 appends make the 1024 bytes counted by the append benchmarks.
const char* const kPiece = "sixteen bytes!! ";

// About 1 KB of text mixing ASCII, Latin-1 and symbols above U+FFFF.
std::string utf8Text()
{
  std::string s;
  // Whole copies of the sentence are appended until at least 1024 bytes, so no multi-byte sequence
  // is ever cut.
  while (s.size() < 1024)
    s += "Hall reverb \xC3\xA4\xC3\xB6 decay 2.5 s \xE2\x82\xAC \xF0\x9F\x8E\xB5 diffusion; ";
  return s;
}

std::string asciiText()
{
  std::string s;
  // Entries of 18 bytes for i below 10 and 19 bytes after that. The loop stops at the first length
  // of at least 1024, which is 1035 bytes.
  for (int i = 0; s.size() < 1024; ++i)
    s += "parameter.value-" + std::to_string(i) + ";";
  return s;
}

// 64 appends of 16 bytes into a new string (inline start, then the pool;
// the fixed growth of a quarter per step reallocates 13 times, each through
// the pool's lock-free lists).
void appendZan(benchmark::State& state)
{
  const zan::CString piece(kPiece);
  for (auto _ : state) {
    // A fresh string each iteration, so the whole growth from empty is timed every time.
    zan::CString s;
    for (int i = 0; i < 64; ++i)
      s.append(piece);
    benchmark::DoNotOptimize(s.narrow());
  }
  // 64 appends x 16 bytes = 1024.
  state.SetBytesProcessed(state.iterations() * 1024);
}

void appendStd(benchmark::State& state)
{
  const std::string piece(kPiece);
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < 64; ++i)
      s.append(piece);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(state.iterations() * 1024);
}

// A full object name built from its parts, as the object tree does.
void appendNameZan(benchmark::State& state)
{
  const zan::CString parts[3] = {zan::CString("plugin"), zan::CString("modMain"), zan::CString("reverb")};
  for (auto _ : state) {
    zan::CString name(parts[0]);
    for (int i = 1; i < 3; ++i)
      name.appendChar('.').append(parts[i]);
    benchmark::DoNotOptimize(name.narrow());
  }
}

void appendNameStd(benchmark::State& state)
{
  const std::string parts[3] = {"plugin", "modMain", "reverb"};
  for (auto _ : state) {
    std::string name(parts[0]);
    // append(1, '.') is the std counterpart of appendChar.
    for (int i = 1; i < 3; ++i)
      name.append(1, '.').append(parts[i]);
    benchmark::DoNotOptimize(name.data());
  }
}

// A needle near the end of 1 KB of ASCII.
void findZan(benchmark::State& state)
{
  const std::string text = asciiText();
  const zan::CString hay(text.c_str());
  const zan::CString needle("value-60;");
  for (auto _ : state)
    benchmark::DoNotOptimize(hay.find(needle, 0));
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void findStd(benchmark::State& state)
{
  const std::string hay = asciiText();
  const std::string needle("value-60;");
  for (auto _ : state)
    benchmark::DoNotOptimize(hay.find(needle, 0));
  state.SetBytesProcessed(state.iterations() * int64_t(hay.size()));
}

// Short keys as the maps compare them (range 0), and 1 KB texts differing at
// the end (range 1).
template <class S, class Make>
void compareWork(benchmark::State& state, Make make, int (*cmp)(const S&, const S&))
{
  const std::string longText = asciiText();
  std::string longOther = longText;
  // The copy differs only in its last byte, so the long comparison must walk all the preceding
  // bytes.
  longOther.back() = '!';
  const bool longTexts = state.range(0) == 1;
  // The short keys "param.decay" and "param.delay" first differ at index 8.
  const S a = make(longTexts ? longText.c_str() : "param.decay");
  const S b = make(longTexts ? longOther.c_str() : "param.delay");
  for (auto _ : state)
    benchmark::DoNotOptimize(cmp(a, b));
  state.SetItemsProcessed(state.iterations());
}

void compareZan(benchmark::State& state)
{
  compareWork<zan::CString>(
      state, [](const char* t) { return zan::CString(t); },
      [](const zan::CString& a, const zan::CString& b) { return int(a.compare(b)); });
}

void compareStd(benchmark::State& state)
{
  compareWork<std::string>(
      state, [](const char* t) { return std::string(t); },
      [](const std::string& a, const std::string& b) { return a.compare(b); });
}

// Decode 1 KB of UTF-8 into code points and encode it back.
void utf8RoundTripZan(benchmark::State& state)
{
  const std::string text = utf8Text();
  for (auto _ : state) {
    zan::CString s;
    // A decode into code points and an encode into a new buffer on every iteration, as in the std
    // version.
    s.setUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    const zan::CByteBuffer back = s.toUTF8();
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

std::u32string decodeStd(const std::string& in)
{
  std::u32string out;
  // There are never more code points than bytes, so this reserve is enough.
  out.reserve(in.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned char* end = p + in.size();
  while (p < end) {
    const unsigned char b = *p;
    // The lead byte sets the sequence length. Continuation or invalid lead bytes get -1 and are
    // skipped one byte at a time.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) {
      ++p;
      continue;
    }
    // A sequence truncated at the end of the input ends decoding.
    if (end - p < extra + 1)
      break;
    // The mask 0x3F >> extra keeps 5, 4 or 3 payload bits. For example 0xD0 0x90 gives (0x10 << 6)
    // | 0x10 = 0x410.
    char32_t v = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
      v = (v << 6) | (p[k] & 0x3F);
    out.push_back(v);
    p += extra + 1;
  }
  return out;
}

std::string encodeStd(const std::u32string& in)
{
  std::string out;
  // One byte per code point is only a lower bound, and multi-byte ones grow the string further.
  out.reserve(in.size());
  for (char32_t u : in) {
    if (u < 0x80) {
      out.push_back(char(u));
    } else if (u < 0x800) {
      out.push_back(char(0xC0 | (u >> 6)));
      out.push_back(char(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
      // Surrogates are dropped. Values above 0x10FFFF fall through every branch and are dropped
      // too.
      if (u >= 0xD800 && u <= 0xDFFF)
        continue;
      out.push_back(char(0xE0 | (u >> 12)));
      out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(char(0x80 | (u & 0x3F)));
    } else if (u <= 0x10FFFF) {
      out.push_back(char(0xF0 | (u >> 18)));
      out.push_back(char(0x80 | ((u >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(char(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

void utf8RoundTripStd(benchmark::State& state)
{
  const std::string text = utf8Text();
  for (auto _ : state) {
    // Two temporary strings are allocated per iteration.
    const std::string back = encodeStd(decodeStd(text));
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

BENCHMARK(appendZan);
BENCHMARK(appendStd);
BENCHMARK(appendNameZan);
BENCHMARK(appendNameStd);
BENCHMARK(findZan);
BENCHMARK(findStd);
// Argument 0 compares the short keys, and 1 compares the 1 KB texts.
BENCHMARK(compareZan)->Arg(0)->Arg(1);
BENCHMARK(compareStd)->Arg(0)->Arg(1);
BENCHMARK(utf8RoundTripZan);
BENCHMARK(utf8RoundTripStd);

} // namespace

BENCHMARK_MAIN();
