#pragma once
// The FFT engine's public face: status codes, scaling flags, the setup record,
// the public operations and the start-up dispatch that picks the build.

#include <cstdint>

namespace zan {

// Every engine operation answers one of these (32-bit signed).
enum FftStatus : int32_t
{
  kFftOk = 0,
  kFftErrLength = -6,        // a length below 1
  kFftErrNullPtr = -8,       // a null pointer
  kFftErrNoMemory = -9,      // the work area could not be allocated
  kFftErrOrder = -15,        // an order outside the supported range
  kFftErrScaleFlag = -16,    // a scaling flag other than 1, 2, 4 or 8
  kFftErrSpecId = -17,       // a setup record whose identifier is not 9
  kFftWarnVendor = 20,       // dispatch: not "GenuineIntel", build chosen all the same
  kFftErrNoIsa = 36,         // no supported instruction set, or unusable identification data
  kFftErrNoCacheSize = 37,   // no cache size could be determined
};

// Which transform outputs are scaled, and by what.
enum FftScaleFlag : int32_t
{
  kFftScaleForward = 1, // forward by 1/N
  kFftScaleInverse = 2, // inverse by 1/N
  kFftScaleSqrt = 4,    // both by 1/sqrt(N)
  kFftScaleNone = 8,
};

constexpr uint32_t kFftSpecId = 9;
constexpr int32_t kFftMaxOrder = 28;

// The record at the start of a setup's memory (64-byte aligned), followed by its
// tables. Written once by the initialisation, read-only afterwards.
struct FftSpec
{
  uint32_t id;           // kFftSpecId when usable; 0 after a rejected flag
  int32_t order;
  uint32_t scaleForward; // 1 when the forward output is multiplied by factor
  uint32_t scaleInverse;
  double factor;
  uint32_t hint;         // stored for the caller, read by nothing
  uint32_t workBytes;    // work area a transform uses (0 for the codelet methods)
  uint32_t* bitRev;
  double* cplxTwiddles;
  double* postTwiddles;  // forward recombination
  double* preTwiddles;   // inverse pre-processing
  double* levelTables[3];
};

// Bytes of the record area at the start of the setup memory.
constexpr uint32_t kFftRecordBytes = 136;
static_assert(sizeof(FftSpec) <= kFftRecordBytes, "setup record outgrew its area");

// Public operations: one indirect jump into the build chosen by the dispatch
// (the Sse3 build until it has run). On a processor that the dispatch found
// without SSE3 they answer kFftErrNoIsa.
FftStatus fftGetSize(int32_t order, int32_t flag, int32_t hint, uint32_t* specBytes, uint32_t* initBytes,
                     uint32_t* workBytes);
FftStatus fftInitSpec(FftSpec** setup, int32_t order, int32_t flag, int32_t hint, uint8_t* specMemory,
                      uint8_t* initBuffer);
// The spectrum of N real samples in N doubles: double 0 = X[0], double 1 =
// X[N/2], then re/im of X[1 .. N/2-1]; the bins above N/2 are their mirrors'
// conjugates and are not stored.
using FftPackedSpectrum = double;

// Real transforms of the setup's order: N samples to the packed spectrum and
// back. src may equal dst; a null work area is allocated for the call when needed.
FftStatus fftFwdReal(const double* src, FftPackedSpectrum* dst, const FftSpec* setup, uint8_t* work);
FftStatus fftInvReal(const FftPackedSpectrum* src, double* dst, const FftSpec* setup, uint8_t* work);
// dst[k] = a[k] * b[k] and dst[k] += a[k] * b[k] over len interleaved complex values.
FftStatus vecCplxMul(const double* a, const double* b, double* dst, int32_t len);
FftStatus vecCplxMulAdd(const double* a, const double* b, double* dst, int32_t len);
// The same for count arrays at once, dst[j] = a * b[j] and dst[j] += a * b[j]
// for j < count, each giving the bits of its single call; a pass over a
// serves them all. No dst[j] may overlap a, a b or another dst.
FftStatus vecCplxMulMany(const double* a, const double* const* b, double* const* dst, int32_t count, int32_t len);
FftStatus vecCplxMulAddMany(const double* a, const double* const* b, double* const* dst, int32_t count, int32_t len);

// Start-up: picks the build from the processor's identification data.
// 0, kFftWarnVendor (index still chosen) or kFftErrNoIsa (index 0).
FftStatus fftInitEntry();
FftStatus fftInitDispatch();

// 0 until the dispatch has run; then 0 (no SSE3), 1 Sse3, 2 Ssse3, 3 Sse41, 4 Avx.
int32_t fftBuildIndex();

// Sets the build index directly (0 to 4; 0 as before the dispatch), so that
// tests run every build through the public operations. Not for production
// code: the dispatch owns the index.
void fftForceBuildIndex(int32_t index);

} // namespace zan
