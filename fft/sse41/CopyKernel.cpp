#include "fft/sse/CopyKernelShifted.h"
