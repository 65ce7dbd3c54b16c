/*
 * Carries out the element-wise blocks declared in KELDAVector.h. Each block is an Op struct made
 * by ZAN_VECTOR_BLOCK: a mask of what it reads, and one expression written once as a template over
 * double and Pair. Every exported block function hands its call record to run<Op>. run first asks
 * canPair whether each array the block reads is either the destination itself or lies wholly
 * outside it. If so, it steps two elements at a time with unaligned SSE2 loads and stores. It then
 * finishes the remaining element, or the whole array when pairing was refused, one element at a
 * time in index order.
 */
#include "Sources/Audio/Filters/KELDAVector.h"

#include <cmath>
#include <cstdint>
#include <emmintrin.h>

namespace zan {

namespace {

// Two lanes. Every packed SSE2 operation used here rounds each lane exactly
// as its scalar form, so one expression serves both widths.
struct Pair
{
  __m128d v;
};

inline Pair operator+(Pair a, Pair b) { return {_mm_add_pd(a.v, b.v)}; }
inline Pair operator-(Pair a, Pair b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Pair operator*(Pair a, Pair b) { return {_mm_mul_pd(a.v, b.v)}; }
inline Pair operator/(Pair a, Pair b) { return {_mm_div_pd(a.v, b.v)}; }

// maxpd and minpd return their second operand unless the first compares
// greater (smaller): the ternaries below, lane by lane, NaN and signed
// zeros included.
inline double maxOf(double a, double b) { return a > b ? a : b; }
inline Pair maxOf(Pair a, Pair b) { return {_mm_max_pd(a.v, b.v)}; }
inline double minOf(double a, double b) { return a < b ? a : b; }
inline Pair minOf(Pair a, Pair b) { return {_mm_min_pd(a.v, b.v)}; }

inline double absOf(double a) { return std::fabs(a); }
// Clears the sign bit of both lanes by and-not with -0.0, whose only set bit is the sign. This
// matches what fabs does to each lane, NaN included.
inline Pair absOf(Pair a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }

// The instruction itself: no library call with its error handling.
inline double sqrtOf(double a) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(a))); }
inline Pair sqrtOf(Pair a) { return {_mm_sqrt_pd(a.v)}; }

// x != x holds only for NaN, so NaN yields c. With c = 1, x = 5 gives 1 and x = -3 gives -1.
inline double clampOf(double x, double c)
{
  if (x > c || x != x)
    return c;
  return x < -c ? -c : x;
}
// Branch-free form of the scalar clampOf: high marks lanes above c or unordered, low marks lanes
// below -c, r picks -c or x by low, and the result picks c over r by high. For c = 1 and lanes
// (NaN, -3) it gives (1, -1), as the scalar form does.
inline Pair clampOf(Pair x, Pair c)
{
  const __m128d negC = _mm_xor_pd(c.v, _mm_set1_pd(-0.0));
  const __m128d high = _mm_or_pd(_mm_cmpgt_pd(x.v, c.v), _mm_cmpunord_pd(x.v, x.v));
  const __m128d low = _mm_cmplt_pd(x.v, negC);
  const __m128d r = _mm_or_pd(_mm_and_pd(low, negC), _mm_andnot_pd(low, x.v));
  return {_mm_or_pd(_mm_and_pd(high, c.v), _mm_andnot_pd(high, r))};
}

// One set of operands per element or pair. run value-initialises it, so a field the block's mask
// does not ask for stays zero and is never loaded.
template <class V>
struct Lanes
{
  V d, a1, a2, a3, a4; // element i of each array the block reads by index
  V c;
  V r0, r1;            // the values read through a reference argument
};

// What a block reads: arrays by index, and reference arguments.
enum : unsigned {
  // Bits of an Op's kReads: run loads only the arrays whose bits are set, and canPair checks only
  // those for overlap. kA1 to kA4 are consecutive powers of two, so kA1 << k selects array k.
  kD = 1,
  kA1 = 2,
  kA2 = 4,
  kA3 = 8,
  kA4 = 16,
  kRefA1 = 32, // r0 = a1[0]
  kRefA3 = 64  // r0 = a3[0], r1 = a3[1]
};

inline Pair load(const double* p) { return {_mm_loadu_pd(p)}; }
inline Pair splat(double x) { return {_mm_set1_pd(x)}; }

// True when one byte range ends at or before the other starts. For a at 0x1000 with 4 elements
// (ending at 0x1020), b at 0x1020 is disjoint, while b at 0x1018 overlaps.
inline bool disjoint(const double* a, int32_t na, const double* b, int32_t nb)
{
  const auto pa = reinterpret_cast<uintptr_t>(a);
  const auto pb = reinterpret_cast<uintptr_t>(b);
  return pa + uintptr_t(na) * sizeof(double) <= pb || pb + uintptr_t(nb) * sizeof(double) <= pa;
}

// Pairs give the element-wise result only when nothing the block reads is
// written by an earlier element of the same pair or of a later one.
template <class Op>
bool canPair(const double* d, const double* const* a, int32_t n)
{
  // An indexed input equal to the destination is allowed, because each lane reads index i or i + 1
  // before the store writes those same indices. Any other overlap is refused, such as a1 = d - 1,
  // where element i + 1 reads the d[i] that element i has just written.
  for (int k = 0; k < 4; ++k)
    if ((Op::kReads & (kA1 << k)) && a[k] != d && !disjoint(a[k], n, d, n))
      return false;
  // The pair path reads a reference input once per run, so the element or elements it reads must
  // lie outside the whole destination.
  if ((Op::kReads & kRefA1) && !disjoint(a[0], 1, d, n))
    return false;
  if ((Op::kReads & kRefA3) && !disjoint(a[2], 2, d, n))
    return false;
  return true;
}

// Runs one block over call->count elements, with d = arg0 and a1 to a4 = arg1 to arg4. A count
// below 1 returns before any pointer is touched.
template <class Op>
void run(CKELDACall* call)
{
  const int32_t n = call->count;
  if (n < 1)
    return;
  double* d = call->arg0;
  const double* const a[4] = {call->arg1, call->arg2, call->arg3, call->arg4};
  constexpr unsigned reads = Op::kReads;
  int32_t i = 0;
  // Pairs need at least two elements and an overlap layout that canPair accepts. Otherwise i stays
  // 0 and the single-element loop below does the whole array.
  if (n >= 2 && canPair<Op>(d, a, n)) {
    Lanes<Pair> l{};
    l.c = splat(call->scalar);
    if (reads & kRefA1)
      l.r0 = splat(a[0][0]);
    if (reads & kRefA3) {
      l.r0 = splat(a[2][0]);
      l.r1 = splat(a[2][1]);
    }
    // Stops at the last whole pair: for n = 5 it handles elements 0-1 and 2-3 and leaves i = 4 for
    // the loop below.
    for (; i + 2 <= n; i += 2) {
      if (reads & kD)
        l.d = load(d + i);
      if (reads & kA1)
        l.a1 = load(a[0] + i);
      if (reads & kA2)
        l.a2 = load(a[1] + i);
      if (reads & kA3)
        l.a3 = load(a[2] + i);
      if (reads & kA4)
        l.a4 = load(a[3] + i);
      _mm_storeu_pd(d + i, Op::apply(l).v);
    }
  }
  // Handles the odd last element, or the whole array when pairing was refused. It runs in index
  // order, so any overlap gives the element-by-element result.
  Lanes<double> l{};
  l.c = call->scalar;
  for (; i < n; ++i) {
    // Read afresh each element: the destination may be what they point at.
    if (reads & kRefA1)
      l.r0 = a[0][0];
    if (reads & kRefA3) {
      l.r0 = a[2][0];
      l.r1 = a[2][1];
    }
    if (reads & kD)
      l.d = d[i];
    if (reads & kA1)
      l.a1 = a[0][i];
    if (reads & kA2)
      l.a2 = a[1][i];
    if (reads & kA3)
      l.a3 = a[2][i];
    if (reads & kA4)
      l.a4 = a[3][i];
    d[i] = Op::apply(l);
  }
}

// Defines Op_name with its read mask and an apply template that evaluates the expression on Lanes
// of double or Pair. maybe_unused covers blocks such as Zero, whose expression never reads l.
#define ZAN_VECTOR_BLOCK(name, readMask, expression)                                                                   \
  struct Op_##name                                                                                                     \
  {                                                                                                                    \
    static constexpr unsigned kReads = readMask;                                                                      \
    template <class V>                                                                                                 \
    static V apply([[maybe_unused]] const Lanes<V>& l)                                                               \
    {                                                                                                                  \
      return expression;                                                                                               \
    }                                                                                                                  \
  };

// Each expression keeps the operand order and grouping of its block's definition in KELDAVector.h.
// The helpers above round each lane as their scalar forms do, so pairs and single elements give
// the same results.
ZAN_VECTOR_BLOCK(Copy, kA1, l.a1)
ZAN_VECTOR_BLOCK(AddScalar, kA1, l.a1 + l.c)
ZAN_VECTOR_BLOCK(AddRefInPlace, kD | kRefA1, l.d + l.r0)
ZAN_VECTOR_BLOCK(Add2, kA1 | kA2, l.a2 + l.a1)
ZAN_VECTOR_BLOCK(AddInPlace, kD | kA1, l.d + l.a1)
ZAN_VECTOR_BLOCK(Add3, kA1 | kA2 | kA3, (l.a2 + l.a1) + l.a3)
ZAN_VECTOR_BLOCK(Add4, kA1 | kA2 | kA3 | kA4, ((l.a2 + l.a1) + l.a3) + l.a4)
ZAN_VECTOR_BLOCK(MulScalarAdd, kA1 | kA2, l.a1 * l.c + l.a2)
ZAN_VECTOR_BLOCK(MulScalarAccumulate, kD | kA1, l.a1 * l.c + l.d)
ZAN_VECTOR_BLOCK(Sub, kA1 | kA2, l.a1 - l.a2)
ZAN_VECTOR_BLOCK(Max2, kA1 | kA2, maxOf(l.a1, l.a2))
ZAN_VECTOR_BLOCK(MaxInPlace, kD | kA1, maxOf(l.a1, l.d))
ZAN_VECTOR_BLOCK(Max3, kA1 | kA2 | kA3, maxOf(maxOf(l.a1, l.a2), l.a3))
ZAN_VECTOR_BLOCK(Max4, kA1 | kA2 | kA3 | kA4, maxOf(maxOf(maxOf(l.a1, l.a2), l.a3), l.a4))
ZAN_VECTOR_BLOCK(Min2, kA1 | kA2, minOf(l.a1, l.a2))
ZAN_VECTOR_BLOCK(Min3, kA1 | kA2 | kA3, minOf(minOf(l.a1, l.a2), l.a3))
ZAN_VECTOR_BLOCK(Min4, kA1 | kA2 | kA3 | kA4, minOf(minOf(minOf(l.a1, l.a2), l.a3), l.a4))
ZAN_VECTOR_BLOCK(LerpScalar, kA1 | kA2, (l.a1 - l.a2) * l.c + l.a2)
ZAN_VECTOR_BLOCK(MixRef, kA1 | kA2 | kRefA3, l.a1 * l.r0 + l.a2 * l.r1)
ZAN_VECTOR_BLOCK(Lerp, kA1 | kA2 | kA3, (l.a1 - l.a2) * l.a3 + l.a2)
ZAN_VECTOR_BLOCK(LerpScaled, kA1 | kA2 | kA3, ((l.a1 - l.a2) * l.a3 + l.a2) * l.c)
ZAN_VECTOR_BLOCK(Add2Scaled, kA1 | kA2, (l.a2 + l.a1) * l.c)
ZAN_VECTOR_BLOCK(Add3Scaled, kA1 | kA2 | kA3, ((l.a2 + l.a1) + l.a3) * l.c)
ZAN_VECTOR_BLOCK(MulScalar, kA1, l.a1 * l.c)
ZAN_VECTOR_BLOCK(MulScalarInPlace, kD, l.d * l.c)
ZAN_VECTOR_BLOCK(Mul, kA1 | kA2, l.a2 * l.a1)
ZAN_VECTOR_BLOCK(MulInPlace, kD | kA1, l.d * l.a1)
ZAN_VECTOR_BLOCK(MulAccumulate, kD | kA1 | kA2, l.d + l.a2 * l.a1)
ZAN_VECTOR_BLOCK(Div, kA1 | kA2, l.a1 / l.a2)
ZAN_VECTOR_BLOCK(Abs, kA1, absOf(l.a1))
ZAN_VECTOR_BLOCK(Sqrt, kA1, sqrtOf(l.a1))
ZAN_VECTOR_BLOCK(Zero, 0, V{})
ZAN_VECTOR_BLOCK(Fill, 0, l.c)
ZAN_VECTOR_BLOCK(FillRef, kRefA1, l.r0)
ZAN_VECTOR_BLOCK(Clamp, kA1, clampOf(l.a1, l.c))

#undef ZAN_VECTOR_BLOCK

} // namespace

void blockCopy(CKELDACall* call) { run<Op_Copy>(call); }
void blockAddScalar(CKELDACall* call) { run<Op_AddScalar>(call); }
void blockAddRefInPlace(CKELDACall* call) { run<Op_AddRefInPlace>(call); }
void blockAdd2(CKELDACall* call) { run<Op_Add2>(call); }
void blockAddInPlace(CKELDACall* call) { run<Op_AddInPlace>(call); }
void blockAdd3(CKELDACall* call) { run<Op_Add3>(call); }
void blockAdd4(CKELDACall* call) { run<Op_Add4>(call); }
void blockMulScalarAdd(CKELDACall* call) { run<Op_MulScalarAdd>(call); }
void blockMulScalarAccumulate(CKELDACall* call) { run<Op_MulScalarAccumulate>(call); }
void blockSub(CKELDACall* call) { run<Op_Sub>(call); }
void blockMax2(CKELDACall* call) { run<Op_Max2>(call); }
void blockMaxInPlace(CKELDACall* call) { run<Op_MaxInPlace>(call); }
void blockMax3(CKELDACall* call) { run<Op_Max3>(call); }
void blockMax4(CKELDACall* call) { run<Op_Max4>(call); }
void blockMin2(CKELDACall* call) { run<Op_Min2>(call); }
void blockMin3(CKELDACall* call) { run<Op_Min3>(call); }
void blockMin4(CKELDACall* call) { run<Op_Min4>(call); }
void blockLerpScalar(CKELDACall* call) { run<Op_LerpScalar>(call); }
void blockMixRef(CKELDACall* call) { run<Op_MixRef>(call); }
void blockLerp(CKELDACall* call) { run<Op_Lerp>(call); }
void blockLerpScaled(CKELDACall* call) { run<Op_LerpScaled>(call); }
void blockAdd2Scaled(CKELDACall* call) { run<Op_Add2Scaled>(call); }
void blockAdd3Scaled(CKELDACall* call) { run<Op_Add3Scaled>(call); }
void blockMulScalar(CKELDACall* call) { run<Op_MulScalar>(call); }
void blockMulScalarInPlace(CKELDACall* call) { run<Op_MulScalarInPlace>(call); }
void blockMul(CKELDACall* call) { run<Op_Mul>(call); }
void blockMulInPlace(CKELDACall* call) { run<Op_MulInPlace>(call); }
void blockMulAccumulate(CKELDACall* call) { run<Op_MulAccumulate>(call); }
void blockDiv(CKELDACall* call) { run<Op_Div>(call); }
void blockAbs(CKELDACall* call) { run<Op_Abs>(call); }
void blockSqrt(CKELDACall* call) { run<Op_Sqrt>(call); }
void blockZero(CKELDACall* call) { run<Op_Zero>(call); }
void blockFill(CKELDACall* call) { run<Op_Fill>(call); }
void blockFillRef(CKELDACall* call) { run<Op_FillRef>(call); }
void blockClamp(CKELDACall* call) { run<Op_Clamp>(call); }

} // namespace zan
