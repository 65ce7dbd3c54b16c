#pragma once
// "audio:modDiffusor": convolves each channel with a synthetic impulse. Per
// band of a multiband layout: seeded noise with an amplitude envelope of the
// spatial type, normalised, plus an optional unit impulse (the dry part),
// through a band-pass at the band frequency; the bands summed, the tail
// trimmed below -140 dB and loaded into the zero-latency convolver.
//
// Graph thread. The impulse is loaded in prepare only; process is the
// convolver alone. Building an impulse takes longer than a block lasts, so
// the module's look-ahead builds it, on the thread that changes the
// parameters, before the change reaches the audio side, and supplies the
// convolver's pool with what the new impulse will take; prepare loads the
// impulse built for its settings, or builds one itself (pooled scratch
// buffers) where none is ready: at set-up, or after a change made on the
// audio thread.

#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Graph/AudioProcessTerminal.h"

#include <cstdint>
#include <memory>

namespace zan {

class CFFTConvolver;
class CModDiffusorLookahead;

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

private:
  void readSettings();
  // The impulse built here from the settings (scratch from the module's
  // pool), loaded.
  void buildAndLoad();
  // mImpulseLength samples of impulse into every channel's convolver.
  void loadImpulse(const double* impulse);

  const CAudioParamStorage* mParams[kIndexCount] = {};
  uint8_t mChanged[kIndexCount] = {};
  CFFTConvolver* mConvolvers[kMaxChannels] = {};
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
