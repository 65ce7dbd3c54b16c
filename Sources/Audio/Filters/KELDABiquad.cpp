#include "Sources/Audio/Filters/KELDABiquad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zan {

namespace {

constexpr double kKELDAPi = 3.14159265358979323846;

// Stored as set A is: the feedback coefficients negated.
void storeSet(double* set, const double* coefficients)
{
  set[0] = coefficients[0];
  set[1] = coefficients[1];
  set[2] = coefficients[2];
  set[3] = -coefficients[3];
  set[4] = -coefficients[4];
}

void startFade(CKELDABiquadState& s)
{
  const double step = kKELDAPi / s.fadeLength;
  s.c = 0.5;
  s.cPrevious = 0.5 * std::sin(kKELDAPi / 2 - step);
  s.k = 2 * std::cos(step);
  s.remaining = s.fadeLength;
  s.v1 = s.w1;
  s.v2 = s.w2;
}

void initBlock(CKELDACall* call)
{
  auto& s = *reinterpret_cast<CKELDABiquadState*>(call->arg0);
  std::memset(&s, 0, sizeof s);
  storeSet(s.setA, call->arg1);
  s.fadeLength = biquadFadeLength(call->scalar);
}

void updateBlock(CKELDACall* call)
{
  auto& s = *reinterpret_cast<CKELDABiquadState*>(call->arg0);
  if (s.remaining != 0) {
    storeSet(s.pending, call->arg1);
    s.pendingFlag = 1;
    return;
  }
  storeSet(s.setB, call->arg1);
  startFade(s);
}

// The output sum of a kind from b0, b1, b2 and w, w1, w2.
template <int Kind>
inline double sectionOutput(double b0, double b1, double b2, double w, double w1, double w2)
{
  if constexpr (Kind == kBiquadLowPass)
    return b0 * (w + 2 * w1 + w2);
  else if constexpr (Kind == kBiquadHighPass)
    return b0 * (w - 2 * w1 + w2);
  else if constexpr (Kind == kBiquadBandPass)
    return b0 * (w - w2);
  else if constexpr (Kind == kBiquadNotch)
    return b0 * (w + w2) + b1 * w1;
  else
    return b0 * w + b1 * w1 + b2 * w2;
}

template <int Kind>
void runPlain(CKELDABiquadState& s, double* out, const double* in, int32_t n)
{
  const double b0 = s.setA[0], b1 = s.setA[1], b2 = s.setA[2], na1 = s.setA[3], na2 = s.setA[4];
  double w1 = s.w1, w2 = s.w2;
  for (int32_t i = 0; i < n; ++i) {
    // The older term first: the recurrence through w1 is then one multiply
    // and one add long, which sets the speed of the whole loop.
    const double w = (in[i] + na2 * w2) + na1 * w1;
    out[i] = sectionOutput<Kind>(b0, b1, b2, w, w1, w2);
    w2 = w1;
    w1 = w;
  }
  s.w1 = w1;
  s.w2 = w2;
}

// n samples of the running fade, n <= remaining. The weights' recurrence
// c := k c - c_prev stands in for a cosine per sample.
template <int Kind>
void runFade(CKELDABiquadState& s, double* out, const double* in, int32_t n)
{
  const double* a = s.setA;
  const double* b = s.setB;
  const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4];
  const double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], b4 = b[4];
  double w1 = s.w1, w2 = s.w2, v1 = s.v1, v2 = s.v2;
  double c = s.c, cPrevious = s.cPrevious;
  const double k = s.k;
  for (int32_t i = 0; i < n; ++i) {
    const double gNew = 0.5 - c;
    const double gOld = 0.5 + c;
    // Track 1: the state that stays, on the blended coefficients.
    const double x = in[i];
    const double w = (x + (gOld * a4 + gNew * b4) * w2) + (gOld * a3 + gNew * b3) * w1;
    const double y1 =
        sectionOutput<Kind>(gOld * a0 + gNew * b0, gOld * a1 + gNew * b1, gOld * a2 + gNew * b2, w, w1, w2);
    w2 = w1;
    w1 = w;
    // Track 2: the old filter on the copy of the state.
    const double v = (x + a4 * v2) + a3 * v1;
    const double y2 = sectionOutput<Kind>(a0, a1, a2, v, v1, v2);
    v2 = v1;
    v1 = v;
    out[i] = gNew * y1 + gOld * y2;
    const double next = k * c - cPrevious;
    cPrevious = c;
    c = next;
  }
  s.w1 = w1;
  s.w2 = w2;
  s.v1 = v1;
  s.v2 = v2;
  s.c = c;
  s.cPrevious = cPrevious;
  s.remaining -= n;
}

// The target is in force; a queued one starts the next fade.
void endFade(CKELDABiquadState& s)
{
  std::memcpy(s.setA, s.setB, sizeof s.setA);
  if (!s.pendingFlag)
    return;
  std::memcpy(s.setB, s.pending, sizeof s.setB);
  s.pendingFlag = 0;
  startFade(s);
}

template <int Kind>
void processBlock(CKELDACall* call)
{
  const int32_t n = call->count;
  auto& s = *reinterpret_cast<CKELDABiquadState*>(call->arg1);
  double* out = call->arg0;
  const double* in = call->arg2;
  int32_t done = 0;
  while (done < n) {
    if (s.remaining <= 0) {
      runPlain<Kind>(s, out + done, in + done, n - done);
      return;
    }
    const int32_t run = std::min(n - done, s.remaining);
    runFade<Kind>(s, out + done, in + done, run);
    done += run;
    if (s.remaining == 0)
      endFade(s);
  }
}

const CKELDABlockDesc kProcessGeneral = {&processBlock<kBiquadGeneral>, 3, "KELDA_fltbiqcommon"};
const CKELDABlockDesc kProcessLowPass = {&processBlock<kBiquadLowPass>, 3, "KELDA_fltbiqlp"};
const CKELDABlockDesc kProcessHighPass = {&processBlock<kBiquadHighPass>, 3, "KELDA_fltbiqhp"};
const CKELDABlockDesc kProcessBandPass = {&processBlock<kBiquadBandPass>, 3, "KELDA_fltbiqbp"};
const CKELDABlockDesc kProcessNotch = {&processBlock<kBiquadNotch>, 3, "KELDA_fltbiqnotch"};

} // namespace

const CKELDABlockDesc gKELDABiquadInit = {&initBlock, 2, "KELDA_fltbiqi"};
const CKELDABlockDesc gKELDABiquadUpdate = {&updateBlock, 2, "KELDA_fltbiqu"};
const CKELDABlockDesc* const gKELDABiquadProcess[kBiquadKindCount] = {
    &kProcessGeneral, &kProcessLowPass, &kProcessHighPass, &kProcessBandPass, &kProcessNotch};

int32_t biquadFadeLength(double sampleRate)
{
  const double length = std::floor(sampleRate * kBiquadFadeSeconds + 0.5);
  // Also catches NaN; a billion samples is far beyond any rate.
  if (!(length >= 1))
    return 1;
  return length < 1e9 ? int32_t(length) : 1000000000;
}

const CKELDABlockSet* biquadBlockSet(CKELDAFilterWorkspace* workspace, int32_t kind)
{
  if (kind < 0 || kind >= kBiquadKindCount)
    return nullptr;
  const uint32_t id = kBiquadSetIdBase + uint32_t(kind);
  if (const CKELDABlockSet* found = workspace->findSet(id))
    return found;
  CKELDABlockSet* set = workspace->addSet(id);
  *set = {&gKELDABiquadInit, &gKELDABiquadUpdate, gKELDABiquadProcess[kind], kBiquadStateSize};
  return set;
}

} // namespace zan
