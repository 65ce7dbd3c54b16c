#include "Sources/Other/Raster/Renditions.h"

#include "Sources/Other/Raster/ImageResampler.h"

namespace zan {

namespace {

CUnfairLock sLock{"rendition spin lock"};
CImageResampler* sIdle = nullptr;

} // namespace

CUnfairLock& renditionLock()
{
  return sLock;
}

void setupRenditionStates()
{
  sLock.clear();
  sIdle = nullptr;
}

void teardownRenditionStates()
{
  CUnfairLockGuard guard(sLock);
  while (CImageResampler* state = sIdle) {
    sIdle = state->next;
    delete state;
  }
}

CImageResampler* popRenditionState()
{
  CImageResampler* state = sIdle;
  if (state) {
    sIdle = state->next;
    state->next = nullptr;
  }
  return state;
}

void pushRenditionState(CImageResampler* state)
{
  state->next = sIdle;
  sIdle = state;
}

int32_t countRenditionStates()
{
  CUnfairLockGuard guard(sLock);
  int32_t count = 0;
  for (const CImageResampler* state = sIdle; state; state = state->next)
    ++count;
  return count;
}

} // namespace zan
