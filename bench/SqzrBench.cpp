// SQZR decoding against zlib inflating the same 1 MB input, for text-like
// and image-like data (the kinds the embedded fonts and image sets hold).
// Throughput counts the decoded bytes.

#include "Sources/Core/Streams/Sqzr.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Both inputs are exactly this size, and it is the byte count each timed decode reports through
// SetBytesProcessed.
constexpr size_t kInputBytes = 1u << 20;

Bytes textLike()
{
  static const char* const words[] = {"reverb ", "decay ", "early ", "reflections ", "late ", "diffusion ",
                                      "size ", "damping ", "pre-delay ", "width ", "mix ", "= ", "0.5", "\n"};
  std::mt19937 random(11);
  Bytes b;
  while (b.size() < kInputBytes) {
    // The fixed seed gives the same word sequence on every run. The modulus 14 matches the array's
    // 14 entries.
    const char* w = words[random() % 14];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  // The loop can overshoot by up to one word ("reflections " is 12 bytes), so the buffer is
  // trimmed back to exactly 1 MiB.
  b.resize(kInputBytes);
  return b;
}

// 512 x 512 RGBA: gradients, flat panels and a little noise.
Bytes imageLike()
{
  std::mt19937 random(12);
  // 512 x 512 pixels x 4 bytes is 1,048,576, so every byte of the buffer is written.
  Bytes b(kInputBytes);
  for (size_t y = 0; y < 512; ++y)
    for (size_t x = 0; x < 512; ++x) {
      uint8_t* p = &b[(y * 512 + x) * 4];
      // Flat 64 x 64 blocks wherever the block column plus block row is a multiple of 3. This
      // gives long runs of one repeated pixel.
      const bool panel = (x / 64 + y / 64) % 3 == 0;
      const uint8_t noise = uint8_t(random() % 3);
      p[0] = panel ? 40 : uint8_t(x / 2 + noise);
      p[1] = panel ? 44 : uint8_t(y / 2);
      p[2] = panel ? 48 : uint8_t((x + y) / 4 + noise);
      p[3] = 255;
    }
  return b;
}

const Bytes& input(int64_t kind)
{
  // The static locals are built once on first use and shared by both decoders, so they decode
  // identical bytes. Any kind other than 0 selects the image.
  static const Bytes text = textLike();
  static const Bytes image = imageLike();
  return kind == 0 ? text : image;
}

void sqzrDecode(benchmark::State& state)
{
  const Bytes& in = input(state.range(0));
  Bytes packed(size_t(zan::boundSQZR(int64_t(in.size()))));
  // Compression happens outside the timed loop. The buffer is sized by the bound and then shrunk
  // to the length actually produced.
  packed.resize(size_t(zan::compressSQZR(in.data(), int32_t(in.size()), packed.data(), int32_t(packed.size()))));
  Bytes out(in.size());
  for (auto _ : state) {
    const int32_t n = zan::decodeSQZR(packed.data(), int32_t(packed.size()), out.data(), int32_t(out.size()));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  // This checks only the output of the last iteration, since every iteration overwrites the same
  // buffer.
  if (out != in)
    state.SkipWithError("SQZR round trip differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
  // This is the compressed size over the original size; 0.25 would mean a quarter.
  state.counters["ratio"] = double(packed.size()) / double(in.size());
}

void zlibInflate(benchmark::State& state)
{
  const Bytes& in = input(state.range(0));
  uLongf packedSize = compressBound(uLong(in.size()));
  Bytes packed(packedSize);
  // Level 5. packedSize goes in as the capacity and comes back as the compressed length, which the
  // resize keeps.
  compress2(packed.data(), &packedSize, in.data(), uLong(in.size()), 5);
  packed.resize(packedSize);
  Bytes out(in.size());
  for (auto _ : state) {
    // This must be reset each iteration because uncompress overwrites it with the length it
    // produced.
    uLongf n = uLongf(out.size());
    benchmark::DoNotOptimize(uncompress(out.data(), &n, packed.data(), uLong(packed.size())));
    benchmark::ClobberMemory();
  }
  if (out != in)
    state.SkipWithError("zlib round trip differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
  state.counters["ratio"] = double(packed.size()) / double(in.size());
}

// Argument 0: text-like, 1: image-like.
BENCHMARK(sqzrDecode)->Arg(0)->Arg(1);
BENCHMARK(zlibInflate)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
