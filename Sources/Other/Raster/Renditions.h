#pragma once
// The process-wide state behind CImageLayer::getRendition: the rendition
// lock, a short spin lock that guards every layer's rendition list and the
// free list of idle resampler states. States are made on demand, reused
// through the list and destroyed only at unload.

#include "Sources/Platform/UnfairLock.h"

#include <cstdint>

namespace zan {

class CImageResampler;

CUnfairLock& renditionLock();

// Start-up: the lock cleared, the list empty. Unload: every idle state
// destroyed (no rendition may be in the making).
void setupRenditionStates();
void teardownRenditionStates();

// Under the lock: an idle state or null; a state back on the list.
CImageResampler* popRenditionState();
void pushRenditionState(CImageResampler* state);

// Idle states on the list (tests, benchmarks).
int32_t countRenditionStates();

} // namespace zan
