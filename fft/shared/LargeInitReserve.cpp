// Stand-in for the large-size initialisation until its transform exists: it
// keeps to the space the size query reserves, so setups of every order lay out
// their recombination tables where they will stay, and sets the work bytes.
// Its complex twiddles and level tables stay null: no transform reads them yet.

#include "fft/FftSetupBuild.h"

namespace zan {

uint8_t* ZAN_FFT_FN(fftInitLarge)(FftSpec* setup, int32_t m, const double* sine, int32_t sineOrder,
                                  uint8_t* bitRevArea, uint8_t* scratch)
{
  (void)sine;
  (void)sineOrder;
  (void)scratch;
  uint64_t tables, init, work;
  ZAN_FFT_FN(fftGetSizeLarge)(m, &tables, &init, &work);
  setup->workBytes = uint32_t(work);
  uintptr_t end = reinterpret_cast<uintptr_t>(bitRevArea) + tables;
  return reinterpret_cast<uint8_t*>((end + 63) & ~uintptr_t(63));
}

} // namespace zan
