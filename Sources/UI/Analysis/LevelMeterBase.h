#pragma once
// The common model of level-meter views: owns one or more level meter
// listeners, keeps the combo modes and display options that they and the
// painting read, sums peak and level over the channels of its first
// listener into "sum-peak" and "sum-value", exports per-channel values as
// texts into a value list ("out-value-list") and keeps a table of
// thresholds read from a threshold UI parameter. It paints nothing itself;
// views deriving from it paint the meter.
//
// Main thread, inside the editor's object tree.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/FloatFormat.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Analysis/LevelMeterListener.h"
#include "Sources/UI/Analysis/LevelMeterListenerOwner.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>
#include <limits>

namespace zan {

class CParamGroupSelector;
class CValueList;

class CLevelMeterBase : public CView, public CLevelMeterListenerOwner, public CUIParamUpdateHandler
{
public:
  // Levels below this read "-inf".
  static constexpr double kInfinityLevel = -222.1;

  CLevelMeterBase() = default;
  ~CLevelMeterBase() override = default;

  static CObject* createObject();
  // The view's names, then "accept-single-band", "group-change" and
  // "source-state" (parameters "source" and "state").
  static void initObjectClass(CObjectClass* record);

  // Reads the options; binds the group selector (required) and the out
  // value list.
  [[nodiscard]] CError* init() override;
  // Attaches the listeners (at least one is required), the channel names,
  // the thresholds and the corrected frequency count.
  [[nodiscard]] CError* initChilds() override;
  // Deactivates the source.
  void detach() override;

  void performRegisterUIParam(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  // Owner side.
  [[nodiscard]] CError* onLevelsUpdated() override;
  bool isInverted() override { return mIsInverted; }
  bool isMultibandDisplay() override { return mIsMultibandDisplay; }
  bool isRawData() override { return mIsRawData; }
  bool isZerobase() override { return mIsZerobase; }
  void onGroupsChanged() override { updateThresholds(); }

  virtual void updateThresholds();
  [[nodiscard]] virtual CError* attrAcceptSingleBand(CAttrValue& value);
  [[nodiscard]] virtual CError* onSourceState(CAttrList& parameters);
  [[nodiscard]] virtual CError* onGroupChange();

  // The channel values of the first listener as texts into the out value
  // list; only changed values are formatted again, and a list that already
  // holds the texts is left alone.
  [[nodiscard]] CError* exportValues();
  // "-inf" below kInfinityLevel, else the value in "out-format" (a format
  // of one float; any other gives the empty text), "-0.0" without its sign.
  CString formatValue(double v) const;
  void formatValue(double v, CString& text) const;

  double getSumPeak() const { return mSumPeak; }
  double getSumLevel() const { return mSumLevel; }
  const CMap<int32_t, double>& getThresholds() const { return mThresholds; }
  int32_t getCurrentThreshold() const { return mCurrentThreshold; }

private:
  // Sets the attribute to formatValue(v) unless it holds that text already;
  // text keeps the last text made, made for the value made.
  [[nodiscard]] CError* publishSum(const char* name, double v, double& made, CString& text);

  CUIParam* mCorrFreqsParam = nullptr;
  CUIParam* mShowAllChannelsParam = nullptr;
  CUIParam* mThresholdParam = nullptr;
  CUIParam* mThresholdEnabledParam = nullptr;

  bool mIsInverted = false;
  bool mIsMultibandDisplay = false;
  bool mIsThresholdInverse = false;
  bool mHasThresholdBridge = false;
  bool mIsZerobase = false;
  bool mIsExportPeaks = false;
  bool mIsRawData = false;
  bool mIsSurroundCombo = false;
  bool mIsAlwaysShowAllChannels = false;
  CFloatFormat mOutFormat;

  CTarget<CParamGroupSelector*> mGroupSelector;
  CTarget<CObject*> mSource;
  CTarget<CValueList*> mOutValueList;
  CValueList* mChannelNames = nullptr;

  CMap<int32_t, double> mThresholds;
  int32_t mCurrentThreshold = 0;
  double mSumPeak = 0.0;
  double mSumLevel = 0.0;

  // What the last export and sums were formatted from, and their texts.
  CStringArray mExportTexts;
  CMeterArray<double> mExportValues;
  CMeterArray<uint8_t> mExportHasValue;
  double mSumPeakMade = std::numeric_limits<double>::quiet_NaN();
  double mSumLevelMade = std::numeric_limits<double>::quiet_NaN();
  CString mSumPeakText;
  CString mSumLevelText;
};

} // namespace zan
