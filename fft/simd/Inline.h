#pragma once
// Codelets are straight-line code: their building blocks are always inlined,
// whatever the optimiser's size limits say.
#define ZAN_FFT_INLINE inline __attribute__((always_inline))
