#pragma once
// An array at a chosen offset (in doubles) from a 64-byte boundary, with
// guard values around it that no kernel may touch.

#include "FftReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace zan {
namespace test {

constexpr double kGuard = -31337.0;

class Placed
{
public:
  Placed(const Doubles& values, size_t offset)
    : mStorage(values.size() + offset + 24, kGuard)
    , mSize(values.size())
  {
    // Room for the step to the boundary, eight guards before it and eight
    // after the array: the storage never moves.
    auto base = reinterpret_cast<uintptr_t>(mStorage.data());
    mFirst = (((base + 8 * sizeof(double) + 63) & ~uintptr_t(63)) - base) / sizeof(double) + offset;
    std::copy(values.begin(), values.end(), data());
  }
  ~Placed()
  {
    for (size_t i = 0; i < mStorage.size(); ++i) {
      if (i < mFirst || i >= mFirst + mSize) {
        EXPECT_EQ(bitsOf(mStorage[i]), bitsOf(kGuard)) << "written outside the array at " << long(i - mFirst);
      }
    }
  }
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;

  double* data() { return mStorage.data() + mFirst; }
  Doubles values() const { return Doubles(mStorage.begin() + long(mFirst), mStorage.begin() + long(mFirst + mSize)); }

private:
  Doubles mStorage;
  size_t mSize;
  size_t mFirst = 0;
};

} // namespace test
} // namespace zan
