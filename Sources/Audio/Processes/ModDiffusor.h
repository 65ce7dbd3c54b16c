#pragma once
// "audio:modDiffusor": convolves each channel with a synthetic impulse. Per
// band of a multiband layout: seeded noise with an amplitude envelope of the
// spatial type, normalised, plus an optional unit impulse (the dry part),
// through a band-pass at the band frequency; the bands summed, the tail
// trimmed below -140 dB and loaded into the zero-latency convolver.
//
// Graph thread. The impulse is loaded in prepare; process is the convolver
// alone, but while an impulse changes. Building an impulse takes longer than
// a block lasts, so the module's look-ahead builds it, on the thread that
// changes the parameters, before the change reaches the audio side, and
// supplies the convolvers' pool with what the new impulse will take; prepare
// loads the impulse built for its settings, or builds one itself (pooled
// scratch buffers) where none is ready: at set-up, or after a change made on
// the audio thread.
//
// A convolver takes a new impulse at its stages' frame boundaries, so
// swapping it into the running one would step the output, stage by stage. A
// new impulse goes to a second convolver per channel instead, which runs
// beside the first until its history holds the impulse's whole length (its
// output is then the whole convolution); the output then crossfades to it
// over the terminal's crossfade length, and the two trade places. A change
// that arrives meanwhile follows when that one is done. Where nothing has
// sounded yet (the first preparation, after a reset or a layout change) an
// impulse is loaded at once.

#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Graph/AudioProcessTerminal.h"
#include "Sources/Audio/Graph/FFTConvolver.h"

#include <cstdint>
#include <memory>

namespace zan {

class CModDiffusorLookahead;
struct CModDiffusorImpulse;

class CModDiffusorModule : public CAudioModule
{
public:
  // Bands beyond these are left out: the product's layout has 1 to 64.
  static constexpr int32_t kMaxBands = 256;
  // The impulse before trimming is cut here. Only tails of very wide low
  // bands reach it, and they have died away long before.
  static constexpr double kMaxImpulseSeconds = 5.0;
  static constexpr int32_t kEnvelopeTypes = 6;

  enum : int32_t
  {
    kIndexBandCount = 0,
    kIndexFreqs,
    kIndexBandwidth,
    kIndexGain,
    kIndexTime,
    kIndexType,
    kIndexSeed,
    kIndexDrymix,
    kIndexChannelSeed,
    kIndexRnd,
    kIndexCount
  };

  struct CBandPass
  {
    double b0, b1, b2, a1, a2;
  };

  // Everything the impulse is made of.
  struct CSettings
  {
    double sampleRate = 44100.0;
    int32_t bandCount = 0;
    double bandwidth = 1.0;
    double gain = 1.0;
    int32_t type = 0;
    int32_t seed = 0;
    int32_t rnd = 0; // 1: "R2", else "R1"
    bool channelSeed = false;
    int32_t channelSlot = 0;
    double freqs[kMaxBands];
    double times[kMaxBands]; // seconds
    double drymix[kMaxBands];
  };

  // A value of parameter index for the module's group and element (+ offset);
  // fallback where it has none.
  using CReadParam = double (*)(const void* context, int32_t index, double fallback, int32_t elementOffset);

  CModDiffusorModule();
  ~CModDiffusorModule() override;

  void reset() override;
  void prepare() override;
  void process() override;
  void bindParams() override;

  const CFFTConvolver* convolver(uint32_t c) const { return mConvolvers[c]; }
  int32_t impulseLength() const { return mImpulseLength; }

  // The band-pass of a band at f, with fs, bw and gain of the settings.
  static CBandPass designBandPass(double f, double fs, double bw, double gain);
  // Samples of a band's filter tail, or -1 when f * bw is not a positive
  // finite number (the band is left out).
  static int64_t tailLength(double f, double fs, double bw);
  // The seed of band i.
  static int32_t bandSeed(const CSettings& s, int32_t band);
  // n samples of generator rnd (1 "R2", else "R1") started at seed; returns
  // their energy.
  static double makeNoise(int32_t rnd, int32_t seed, double* out, int32_t n);
  // data[j] *= scale * env(j), j < n, for an envelope type 0 .. 5.
  static void applyEnvelope(int32_t type, double scale, double* data, int32_t n);
  // Length of the untrimmed impulse (capped), 0 without bands.
  static int32_t impulseLength(const CSettings& s);
  // Builds the impulse into impulse[0 .. impulseLength(s)), using noise of the
  // same length as scratch; returns the trimmed length.
  static int32_t buildImpulse(const CSettings& s, double* impulse, double* noise);
  // Where the -140 dB follower leaves the tail: the trimmed length.
  static int32_t trimLength(const double* impulse, int32_t m, double fs);
  // The settings at sampleRate for a module in channelSlot, from read.
  static void readSettings(CSettings& s, double sampleRate, int32_t channelSlot, CReadParam read,
                           const void* context);
  // True when both make the same impulse.
  static bool sameSettings(const CSettings& a, const CSettings& b);

  // Impulses the look-ahead built and those it loaded (for tests).
  int32_t impulsesBuiltHere() const { return mBuiltHere; }
  int32_t impulsesTaken() const { return mTaken; }
  CAudioBufferPool& convolverPool() { return mConvolverPool; }

  // A change under way: the incoming convolvers' history still filling
  // (warm-up) or the output fading to them.
  bool isChanging() const { return mChanging; }

private:
  void readSettings();
  // The impulse for the settings into the convolvers given, and those of
  // `also` when given (made when missing): the look-ahead's when it was built
  // for them, else built here (scratch from the module's pool). False when
  // there is none (no scratch memory): the convolvers stay as they were.
  bool loadImpulse(CFFTConvolver** convolvers, CFFTConvolver** also = nullptr);
  // The settings' impulse to the incoming convolvers, the change started.
  void beginChange();
  // The rest of a change settled at once: the incoming convolvers current.
  void finishChange();
  // out := the output of the change's block: the running convolvers' (in
  // out), faded to the incoming ones' (in incoming); the ramp's state in
  // the arguments.
  void mixChange(double* out, const double* incoming, int32_t n, int32_t warm, int32_t fade, double& g,
                 double& gPrevious) const;
  // The impulse lengths in both sets of convolvers, for the look-ahead.
  void noteLoaded();
  // The look-ahead's impulse when it was built for the settings, else null.
  CModDiffusorImpulse* takeReadyImpulse();
  // A taken impulse back to the look-ahead.
  void giveBack(CModDiffusorImpulse*& impulse);
  // The FFT setups every convolver of the graph shares, or null (each
  // convolver then has its own) where the graph has no pool set.
  CFFTConvolver::CSetups* sharedSetups() const;

  const CAudioParamStorage* mParams[kIndexCount] = {};
  uint8_t mChanged[kIndexCount] = {};
  CFFTConvolver* mConvolvers[kMaxChannels] = {};
  // Made beside the running ones at the first preparation, so a change
  // takes nothing from the system for them.
  CFFTConvolver* mIncoming[kMaxChannels] = {};
  int32_t mIncomingLength = 0;
  bool mChanging = false;
  // A change arrived during the one under way, and the look-ahead's impulse
  // for it (taken when it arrived, as a change is taken otherwise; null: it
  // is built when its turn comes).
  bool mChangePending = false;
  CModDiffusorImpulse* mPendingImpulse = nullptr;
  // Something was processed since the last reset or initial preparation.
  bool mSounding = false;
  int32_t mWarmLeft = 0;
  int32_t mFadeLeft = 0;
  int32_t mFadeLength = 0;
  // The fade's raised cosine: the running output's weight is 0.5 + g.
  double mRampG = 0.0;
  double mRampPrevious = 0.0;
  double mRampK = 0.0;
  // The convolvers' buffers: a pool of the module's own, which the
  // look-ahead supplies ahead of a new impulse.
  CAudioBufferPool mConvolverPool;
  // The impulse's scratch: a pool of its own, so the convolver's large
  // buffers and these never push each other off the pool's one large list.
  CAudioBufferPool mScratch;
  int32_t mImpulseLength = 0;
  CSettings mSettings;
  std::unique_ptr<CModDiffusorLookahead> mLookahead;
  int32_t mBuiltHere = 0;
  int32_t mTaken = 0;
};

class CModDiffusor : public CAudioProcessTerminal<CModDiffusorModule>
{
};

class CModDiffusorDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();
  CAudioProcessBase* newProcess() override;
};

} // namespace zan
