// What runs on the audio thread (pool blocks, work buffers, the spin lock, the
// convolution's transforms and kernels) takes nothing from the system
// allocator, waits on no mutex and does no I/O once its memory is in place.

#include "Sources/Audio/Graph/AudioBufferPool.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Platform/UnfairLock.h"
#include "fft/Fft.h"
#include "tests/audio/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

using zantest::RealtimeProbe;
using zantest::RealtimeViolations;

namespace {

void expectClean(const RealtimeViolations& v, const char* what)
{
  EXPECT_EQ(v.allocations, 0) << what;
  EXPECT_EQ(v.waits, 0) << what;
  EXPECT_EQ(v.io, 0) << what;
}

} // namespace

// Without this the other tests could pass by counting nothing.
TEST(RealtimeProbe, SeesAllocationsWaitsAndIo)
{
  std::mutex mutex;
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  RealtimeViolations v;
  {
    RealtimeProbe probe;
    int* volatile p = new int(1);
    delete p;
    mutex.lock();
    mutex.unlock();
    const char byte = 0;
    const ssize_t written = ::write(fd, &byte, 1);
    v = probe.stop();
    EXPECT_EQ(written, 1);
  }
  ::close(fd);
  EXPECT_GE(v.allocations, 2);
  EXPECT_EQ(v.waits, 1);
  EXPECT_EQ(v.io, 1);
}

TEST(RealtimeSafety, PoolBlocksOnceTheirClassesAreStocked)
{
  constexpr int kPerClass = 8;
  std::vector<void*> blocks;
  auto cycle = [&blocks] {
    for (uint64_t size = 16; size <= zan::CMemPool::kMaxClassSize; size += 16)
      for (int i = 0; i < kPerClass; ++i)
        blocks.push_back(zan::CMemPool::allocate(size));
    for (void* block : blocks)
      zan::CMemPool::free(block);
    blocks.clear();
  };
  blocks.reserve(size_t(kPerClass) * zan::CMemPool::kClassCount);
  cycle(); // stocks every class
  RealtimeProbe probe;
  cycle();
  expectClean(probe.stop(), "memory pool");
}

TEST(RealtimeSafety, WorkBuffersAndTheSpinLock)
{
  zan::CAudioBufferPool pool;
  zan::CUnfairLock lock;
  for (int32_t bytes : {512, 4096, 65536})
    zan::CAudioBufferPool::release(pool.alloc(bytes));
  RealtimeProbe probe;
  for (int round = 0; round < 4; ++round)
    for (int32_t bytes : {512, 4096, 65536}) {
      lock.lock();
      void* buffer = pool.alloc(bytes);
      lock.unlock();
      zan::CAudioBufferPool::release(buffer);
    }
  expectClean(probe.stop(), "work buffers");
}

// The convolution's sizes in every build: transforms with their work areas
// supplied, and the spectrum products.
TEST(RealtimeSafety, TransformsAndSpectrumKernels)
{
  for (int32_t build = 1; build <= 4; ++build) {
    zan::fftForceBuildIndex(build);
    for (int32_t order = 7; order <= 14; ++order) {
      const size_t n = size_t(1) << order;
      uint32_t setupBytes = 0, initBytes = 0, workBytes = 0;
      ASSERT_EQ(zan::fftGetSize(order, zan::kFftScaleInverse, 0, &setupBytes, &initBytes, &workBytes), zan::kFftOk);
      std::vector<uint8_t> setupMemory(setupBytes + 64), init(initBytes + 64), work(workBytes + 64);
      zan::FftSpec* setup = nullptr;
      ASSERT_EQ(zan::fftInitSpec(&setup, order, zan::kFftScaleInverse, 0, setupMemory.data(), init.data()),
                zan::kFftOk);
      SCOPED_TRACE("build " + std::to_string(build) + ", order " + std::to_string(order));
      std::vector<double> signal(n, 0.25), spectrum(n), filter(n, 0.5), sum(n);
      RealtimeProbe probe;
      zan::fftFwdReal(signal.data(), spectrum.data(), setup, work.data());
      zan::vecCplxMul(spectrum.data(), filter.data(), sum.data(), int32_t(n / 2));
      zan::vecCplxMulAdd(spectrum.data(), filter.data(), sum.data(), int32_t(n / 2));
      zan::fftInvReal(sum.data(), signal.data(), setup, work.data());
      expectClean(probe.stop(), "transforms");
    }
  }
  zan::fftForceBuildIndex(0);
}
