#pragma once
// The head's AVX kernel, in a file of its own so that only it is compiled for
// AVX.

#include <cstdint>

namespace zan {

// out[j] = sum over k < taps of coefficients[k] * window[j + k], j < 4.
void firHeadFourAvx(const double* coefficients, int32_t taps, const double* window, double* out);

} // namespace zan
