#pragma once
// A child object that listens to one named source of level-meter packets at
// the editor's visualisation exchange, keeps a peak and a level per channel
// and band, combines them by its owner's combo modes, lets channels and
// bands fall silent after "inactive-timeout" and reports every change to
// its owner (its parent, a CLevelMeterListenerOwner).
//
// Packets come from the audio side of this and of other instances, so their
// channel, band and group are outside input: channels and bands below 0,
// channels from kMaxChannels on and bands from kMaxBands on are dropped,
// which bounds every array here.
//
// Main thread only: packets arrive through the exchange's timer, timeouts
// through the listener's own interval-timer child.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/UI/Interface/VizExchange.h"

#include <cstdint>

namespace zan {

class CLevelMeterListenerOwner;
class CParamGroupSelector;
class CValueList;

template <class T>
using CMeterArray = CArray<T, 8>;

class CLevelMeterListener : public CObject, public CVizListener
{
public:
  static constexpr int32_t kMaxChannels = 256;
  static constexpr int32_t kMaxBands = 4096;
  // The level of a silent channel in dB.
  static constexpr double kSilentDecibels = -300.0;

  CLevelMeterListener() = default;
  ~CLevelMeterListener() override;

  static CObject* createObject();
  // CObject's names, then the events "audio-channels-list-update",
  // "group-per-channel-list-update" and "update-timer".
  static void initObjectClass(CObjectClass* record);

  // Owner, group selector, settings, the listening at the exchange and the
  // "update-timer" child when "inactive-timeout" is above 0.01.
  [[nodiscard]] CError* init() override;
  // Binds the group-per-channel list (".group-per-channel-values").
  [[nodiscard]] CError* initChilds() override;
  // Stops listening at the exchange.
  void detachListeners() override;

  // As the exchange's listener.
  void resetVizData() override;
  void processVizData(const CString& vizName, const CAudioVizData& packet) override;

  // Called by the owner.
  void attachToOwner(int32_t index, CValueList* channelsList, CValueList* labelsList);
  void setSuspended(bool suspended);
  bool setChannelCount(int32_t n);
  void setBandCount(int32_t n, bool fixed);

  // value: -300 and false for channel -1 or without channels; else the
  // channel's combined peak or level and whether it has data.
  bool getChannelValue(int32_t channel, bool peak, double& value) const;
  bool combineChannel(int32_t channel, double& peak, double& level) const;
  // combineChannel's result, kept from the last packet of the channel until
  // its bands, its data or the combo modes change: the owner reads every
  // channel after every packet.
  bool getCombinedChannel(int32_t channel, double& peak, double& level);
  bool combineBand(int32_t band, double& peak, double& level) const;
  // Over the channels with data: mode 0 the average, above 0 the maximum,
  // below 0 the minimum; -300 without any.
  double getChannelsSummary(bool peak, int32_t mode) const;
  void clearBands();
  // The combo arithmetic over n values; false (and 0.0) for none.
  static bool combineValues(const double* values, int32_t n, double& out, uint32_t mode);

  [[nodiscard]] virtual CError* onAudioChannelsListUpdate();
  [[nodiscard]] virtual CError* onGroupPerChannelListUpdate();
  [[nodiscard]] virtual CError* onUpdateTimer();

  int32_t getChannelCount() const { return mChannelLevel.count(); }
  int32_t getBandCount() const { return mBandLevel.count(); }
  int32_t getOwnerIndex() const { return mOwnerIndex; }
  bool isSuspended() const { return mSuspended; }
  bool isBandCountFixed() const { return mBandCountFixed; }
  const CMeterArray<int32_t>& getGroupPerChannel() const { return mGroupPerChannel; }
  bool channelHasData(int32_t c) const { return c >= 0 && c < mChannelHasData.count() && mChannelHasData[c]; }
  bool bandHasData(int32_t b) const { return b >= 0 && b < mBandHasData.count() && mBandHasData[b]; }
  // The combined band values (linear).
  double getBandPeak(int32_t b) const { return mBandPeak[b]; }
  double getBandLevel(int32_t b) const { return mBandLevel[b]; }
  // Entries of a channel's per-band arrays.
  int32_t getChannelBandEntries(int32_t c) const { return mLevelPerBand[c].count(); }
  CObject* getUpdateTimer() const { return mUpdateTimer; }

  // Nanoseconds on the monotonic raw clock; tests put a clock of their own
  // here.
  uint64_t (*clock)() = nullptr;

private:
  double now() const;
  // The channel slots of the packet's channel (the first matching is taken).
  bool matchesSlot(int32_t slot, int32_t channel) const;
  void updateBands(double stamp);
  void printLevelsUpdated();
  void forgetCombined();
  void keepCombined(int32_t channel, bool ok, double peak, double level);

  CString mVizName;
  CLevelMeterListenerOwner* mOwner = nullptr;
  int32_t mOwnerIndex = -1;
  bool mSuspended = false;
  bool mIgnoreAllChannelMeters = false;
  bool mRawMode = false;
  int32_t mBandCountSetting = 0;
  bool mBandCountFixed = false;
  double mTimeout = 0.0;
  double mSilentLevel = 0.0;

  CTarget<CParamGroupSelector*> mGroupSelector;
  CTarget<CVizExchange*> mExchange;
  CTarget<CValueList*> mGroupPerChannelList;
  CValueList* mChannelsList = nullptr;
  CValueList* mLabelsList = nullptr;
  CObject* mUpdateTimer = nullptr;
  bool mListening = false;

  CMeterArray<uint8_t> mBandHasData;
  CMeterArray<double> mBandTime;
  CMeterArray<double> mBandPeak;
  CMeterArray<double> mBandLevel;
  CMeterArray<uint8_t> mBandDirty;

  CMeterArray<uint8_t> mChannelHasData;
  CMeterArray<double> mChannelTime;
  COwnedArray<CMeterArray<double>> mPeakPerBand;
  COwnedArray<CMeterArray<double>> mLevelPerBand;
  CMeterArray<double> mChannelPeak;
  CMeterArray<double> mChannelLevel;
  // Linear results of combineChannel per channel: 0 not known, 1 combined,
  // 2 failed; valid for the combo modes they were made with.
  CMeterArray<uint8_t> mCombinedState;
  CMeterArray<double> mCombinedPeak;
  CMeterArray<double> mCombinedLevel;
  uint32_t mCombinedComboMode = 0;
  uint32_t mCombinedPeakComboMode = 0;

  CMeterArray<int32_t> mGroupPerChannel;
};

} // namespace zan
