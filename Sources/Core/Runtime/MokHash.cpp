#include "Sources/Core/Runtime/MokHash.h"

#include "Sources/Core/Runtime/ProcessSeed.h"

namespace zan {

void CMokHash::start(uint64_t s)
{
  seed = s;
  lcg = 0;
  hash = 0;
  // The first outputs of a small seed are poorly mixed.
  for (int i = 0; i < 5; ++i)
    step();
}

void CMokHash::startFromProcessSeed()
{
  start(takeProcessSeed());
}

} // namespace zan
