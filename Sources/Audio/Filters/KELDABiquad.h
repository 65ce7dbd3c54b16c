#pragma once
// The biquad blocks: a second-order section in direct form II whose
// coefficient changes glide over 25 ms. During a fade two tracks run: track 1
// keeps its state while its coefficients move from the old set to the new
// one, track 2 runs the old filter on a copy of the state taken when the fade
// began; the output crosses from track 2 to track 1 along a raised cosine.
// Updates that arrive during a fade are queued; only the last one is kept
// and fades in when the running fade ends.
//
// Coefficients are handed over as five doubles b0, b1, b2, a1, a2 with
// a0 = 1: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
// Each track computes w = (x - a2 w2) - a1 w1 (in that order) and
// y = b0 w + b1 w1 + b2 w2.

#include "Sources/Audio/Filters/KELDABlocks.h"

#include <cstdint>

namespace zan {

// How a section's output sum is formed; the variants are exact for the
// coefficient shapes their generators give them.
enum CBiquadKind : int32_t {
  kBiquadGeneral = 0,
  kBiquadLowPass = 1,  // b1 = 2 b0, b2 = b0
  kBiquadHighPass = 2, // b1 = -2 b0, b2 = b0
  kBiquadBandPass = 3, // b1 = 0, b2 = -b0
  kBiquadNotch = 4,    // b2 = b0
  kBiquadKindCount = 5
};

// Set id of a kind in the filter workspace: 11 + kind.
constexpr uint32_t kBiquadSetIdBase = 11;
// Bytes a caller allocates for a state, in every biquad set.
constexpr uint32_t kBiquadStateSize = 224;
constexpr double kBiquadFadeSeconds = 0.025;

// Built by the init block inside a buffer of kBiquadStateSize bytes.
struct CKELDABiquadState
{
  double setA[5];      // in force: b0, b1, b2, -a1, -a2
  double w1, w2;       // state pair 1
  double v1, v2;       // state pair 2, used while fading
  double setB[5];      // fade target, same layout
  double c, cPrevious; // fade oscillator: c = 0.5 cos(j pi / L) on sample j
  double k;            // 2 cos(pi / L)
  int32_t remaining;   // samples left in the running fade
  double pending[5];   // target queued during a fade
  uint8_t pendingFlag;
  int32_t fadeLength;  // L
};
static_assert(sizeof(CKELDABiquadState) <= kBiquadStateSize, "the biquad state must fit the set's state size");

// "KELDA_fltbiqi": arg0 state, arg1 coefficients, scalar sample rate.
extern const CKELDABlockDesc gKELDABiquadInit;
// "KELDA_fltbiqu": arg0 state, arg1 coefficients.
extern const CKELDABlockDesc gKELDABiquadUpdate;
// The filtering blocks by kind ("KELDA_fltbiqcommon", "KELDA_fltbiqlp",
// "KELDA_fltbiqhp", "KELDA_fltbiqbp", "KELDA_fltbiqnotch"): arg0 output,
// arg1 state, arg2 input (may be the output), count samples.
extern const CKELDABlockDesc* const gKELDABiquadProcess[kBiquadKindCount];

// The fade length of a sample rate: 25 ms rounded half away from zero, at
// least one sample (rates that give less are outside the design).
int32_t biquadFadeLength(double sampleRate);

// The block set of a kind in the workspace, added on first request; null for
// a kind outside 0 ... 4.
const CKELDABlockSet* biquadBlockSet(CKELDAFilterWorkspace* workspace, int32_t kind);

} // namespace zan
