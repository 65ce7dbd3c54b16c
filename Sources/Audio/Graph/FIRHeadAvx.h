#pragma once
// The head's AVX kernel, in a file of its own so that only it is compiled for
// AVX.

#include <cstdint>

namespace zan {

// Outputs of the head four at a time while the write position w (newest
// first, as in CFIRHead) is at least 3 and four inputs remain: stores each
// input at w and w + taps and its output, moves w on; returns how many were
// done. in and out may be the same array.
int32_t firHeadRunAvx(const double* coefficients, int32_t taps, double* history, int32_t& w, const double* in,
                      double* out, int32_t n);

} // namespace zan
