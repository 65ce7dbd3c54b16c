// Mentions product/Startup.h only in a comment: not an include.
#include "fft/Fft.h"
