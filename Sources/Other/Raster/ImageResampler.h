#pragma once
// Separable Lanczos resampling of 8-bit pixels of 1 to 4 channels, in f32:
// a vertical pass turns a band of destination rows into float rows at the
// (extended) source width, a horizontal pass turns each into destination
// bytes. Edges are extended by copies of the first and last sample.
//
// A state keeps its buffers, weight tables and contribution lists between
// calls and reuses them while steps, sizes and origins stay; it belongs to
// one thread at a time (renditions hand states out from a free list).
// Buffers only grow; weight rows stay cached until a kernel's key changes.
//
// One to four channels (more are refused). Channel values round to the nearest byte, exact halves to even (the
// processor's rounding), after clamping to 0..255.

#include "Sources/Core/Runtime/MemPool.h"

#include <cstdint>

namespace zan {

struct CImageResampleParams
{
  // Bytes between rows; 0 or less: channels x width.
  int32_t sourceStride = 0;
  int32_t destStride = 0;
  // Source pixels per destination pixel; 0: source size / destination size,
  // and the origin moves to the centre of the first destination pixel. A
  // negative step is used as its absolute value with the origin exact.
  double xStep = 0;
  double yStep = 0;
  // Source coordinate of destination column / row 0.
  double xOrigin = 0;
  double yOrigin = 0;
  // Lanczos radius in lobes; below 2 nothing is done.
  double radius = 3.0;

  // Strides 0, steps 0, origins 0, radius 3.
  static const CImageResampleParams kDefault;
};

class CImageResampler : public CZanMemAllocator
{
public:
  // Weights for one step and channel count, one row per fraction quantised
  // to 1/1000, each weight repeated once per channel so that a tap covers a
  // whole pixel; rows padded with zero weights to a multiple of 4 floats.
  class Kernel
  {
  public:
    static constexpr int32_t kFractions = 1000;
    static constexpr int32_t kBlockRows = 256;
    static constexpr int32_t kBlocks = 4;

    Kernel() = default;
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // Rebuilds the table when (radius, step, channels) differs from its key;
    // returns whether it did.
    bool setup(double radius, double step, int32_t channels);
    // The row for a fraction in [0, 1]; null only when memory ran out.
    const float* getWeights(double fraction);
    // Fills taps() weights for a sample position v (distance of tap t from
    // the sample is t - h + v), normalised in double to sum to 1.
    void computeWeights(float* row, double position) const;

    int32_t taps() const { return mTaps; }
    int32_t halfWidth() const { return mHalfWidth; }
    int32_t rowLength() const { return mRowLength; }
    int32_t channels() const { return mChannels; }
    double step() const { return mStep; }

    // Bytes one block of weight rows takes for these settings (64-bit, so
    // the caller can refuse absurd steps before anything is allocated).
    static uint64_t blockBytes(double radius, double step, int32_t channels);

  private:
    void release();

    int32_t mTaps = 0;
    double mPiF = 0;
    double mPiFOverR = 0;
    double mSupport = 0;
    int32_t mHalfWidth = 0;
    int32_t mRowLength = 0;
    int32_t mChannels = 0;
    const float* mCache[kFractions + 1] = {};
    float* mBlocks[kBlocks] = {};
    int32_t mBlock = 0;
    int32_t mUsed = 0;
    double mRadius = -1;
    double mStep = -1;
  };

  struct Contribution
  {
    const float* weights;
    // Index of the first tap in the extended source, and its float offset
    // (index x channels) from the list's buffer base.
    int32_t tapIndex;
    int32_t tapOffset;
  };

  class ContribList
  {
  public:
    ContribList() = default;
    ~ContribList();
    ContribList(const ContribList&) = delete;
    ContribList& operator=(const ContribList&) = delete;

    // Rebuilds when (source size, count, origin) differs from the key or
    // force is set. False only when memory ran out.
    bool build(int32_t sourceSize, int32_t count, Kernel& kernel, double origin, bool force);
    // Extensions for these settings without building, in double so that
    // the caller can refuse absurd origins before converting anything.
    static void extensions(double sourceSize, double count, double halfWidth, double step, double origin,
                           double& left, double& right);

    int32_t leftExtension = 0;
    int32_t rightExtension = 0;
    Contribution* entries = nullptr;
    int32_t count = 0;

  private:
    int32_t mCapacity = 0;
    int32_t mSourceSize = -1;
    double mOrigin = 0;
    // The kernel too: the horizontal list may switch between the two.
    const Kernel* mKernel = nullptr;
  };

  CImageResampler() = default;
  ~CImageResampler();
  CImageResampler(const CImageResampler&) = delete;
  CImageResampler& operator=(const CImageResampler&) = delete;

  // Fills the destination; returns its height, or 0 for a refused call
  // (null or identical buffers, a negative source size, an empty
  // destination, a radius below 2, non-finite steps or origins, buffers
  // beyond 2^31 bytes, memory exhausted), which leaves it untouched.
  int32_t resample(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* dest,
                   int32_t destWidth, int32_t destHeight, int32_t channels, const CImageResampleParams* params);

  // The vertical pass's dot products: for each entry, its weight row with
  // the column buffer at its tap offset (plus byteOffset bytes for
  // dotColumnsAt), channels values written every outStride floats.
  void dotColumns(const Contribution* entries, int32_t count, float* out, int64_t outStride) const;
  void dotColumnsAt(const Contribution* entries, int32_t count, int64_t byteOffset, float* out,
                    int64_t outStride) const;

  // Link in the rendition code's free list.
  CImageResampler* next = nullptr;

private:
  static bool growBuffer(float*& buffer, int64_t& capacity, int64_t floats);

  float* mBand = nullptr;
  int64_t mBandFloats = 0;
  float* mColumn = nullptr;
  int64_t mColumnFloats = 0;
  Kernel mVertical;
  Kernel mHorizontal;
  ContribList mVerticalList;
  ContribList mHorizontalList;
  const Kernel* mVerticalKernel = nullptr;
  int32_t mChannels = 0;
};

} // namespace zan
