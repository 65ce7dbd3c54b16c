#pragma once
// The spectrum display: a view that draws one magnitude spectrum as a curve.
// The spectrum is the live one of a visualisation source of this instance
// (export slot -1, channels of the current group through the value list
// ".audio-channel-list"), one another instance publishes through an export
// slot, or, on a static display, one stored in the text of a UI parameter
// (loadFromParam). The display feeds its CSpectrumCurve with the channel
// packets, the settings of its UI parameters and the geometry of its
// visible part, ages out channels that stopped sending ("inactive-timeout"),
// holds updates on request ("freeze") and turns the curve into a gradient
// fill and a line.
//
// Packets are outside input: channels below 0 or from kMaxChannels on are
// ignored, which bounds the channel arrays.
//
// Threads: everything on the main thread but draw, which render workers run
// per tile; draw only reads the two draw items and the curve's points,
// which only prepare changes.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Other/Raster/CurveInfo.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceGraphLink.h"
#include "Sources/UI/Analysis/SpectrumCurve.h"
#include "Sources/UI/Interface/VizExchange.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>
#include <vector>

namespace zan {

class CButton;
class CColor;
class CColorSwatch;
class CMinMax;
class CParamGroupSelector;
class CProgressBar;
class CUIParam;
class CValueList;
class CWaveFile;

class CSpectrum : public CView, public CUIParamUpdateHandler, public CVizListener, public CControlSurfaceSpectrum
{
public:
  static constexpr int32_t kMaxChannels = 256;
  // The UI parameters the display keeps, by index.
  enum ParamIndex : int32_t {
    kFilledParam = 0,
    kStaticFilledParam,
    kSlopeParam,
    kSmoothingParam,
    kOffsetParam,
    kAlign0dBParam,
    kAntialiasParam,
    kParamCount
  };
  static const char* const kParamNames[kParamCount];

  CSpectrum();
  ~CSpectrum() override;

  static CObject* createObject();
  // The view's names, then the display's attributes and events.
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;
  void detach() override;
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  // Recomputes the curve when flagged and builds the fill and line items;
  // false when there is nothing to draw.
  bool prepare() override;
  void draw(CSector* context) override;

  void performRegisterUIParam(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  void resetVizData() override { resetChannels(); }
  void processVizData(const CString& vizName, const CAudioVizData& packet) override;

  // Drops every channel's data (deferred while held; nothing when static).
  void resetChannels();
  void setChannelCount(int32_t n);
  void setHold(bool held);
  void requestUpdate();
  // The geometry step and the curve's update.
  void updateCurve();

  // At least one enabled channel and a combined spectrum with an FFT size.
  bool hasData() override;
  // The curve's polyline with its level mapping (the surface's read-out).
  void getDisplayCurve(CSpectrumDisplayCurve& out) override;
  // A static display's channel 0 packet, else null.
  const CAudioVizDataSpectrum* getStaticPacket() const;
  // Shows the data set stored in the text of the element's component 0;
  // a text that does not read as a data set leaves the curve as it was.
  [[nodiscard]] CError* loadFromParam(CUIParam* param, uint32_t element);
  // Stores the combined spectrum into that text (nothing without one).
  [[nodiscard]] CError* storeToParam(CUIParam* param, uint32_t element);

  // Stored spectra from files (see CSpectrumFiles), into the element's
  // component 0 of param; a failure or a cancelled analysis leaves it as
  // it was.
  [[nodiscard]] CError* readFromCSVFile(const CString& path, CUIParam* param, uint32_t element);
  [[nodiscard]] CError* readFromFile(const CString& path, CUIParam* param, uint32_t element);
  // Channel 0 as received (not the combination), named by the group and
  // channel names; an earlier file stays unless the new one is whole.
  [[nodiscard]] CError* writeToFile(const CString& path);
  // The average (mode 0, 2, 4, …) or peak (1, 3) spectrum of file; progress
  // (may be null) shows how far it got, and its window's cancel or *cancel
  // stops it with nothing stored.
  [[nodiscard]] CError* analyzeFile(CWaveFile& file, CProgressBar* progress, uint32_t mode, int32_t fftSize,
                                    int32_t windowType, CUIParam* param, uint32_t element, const uint8_t* cancel,
                                    double overlap);

  // Attribute and event handlers.
  [[nodiscard]] virtual CError* attrColorIndex(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsFilled(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsImported(CAttrValue& value);
  [[nodiscard]] virtual CError* attrGainShift(CAttrValue& value);
  [[nodiscard]] virtual CError* onAudioChannelListUpdate();
  [[nodiscard]] virtual CError* onAudioChannelNamesUpdate();
  [[nodiscard]] virtual CError* onAudioGroupNameUpdate();
  [[nodiscard]] virtual CError* onHoldState(CAttrList& parameters);
  [[nodiscard]] virtual CError* onGroupChange();
  [[nodiscard]] virtual CError* onMinMaxFreqUpdate();
  [[nodiscard]] virtual CError* onMinMaxUpdate();
  [[nodiscard]] virtual CError* onUpdateTimer();

  // State, for tests and the container.
  const CSpectrumCurve& curve() const { return *mCurve; }
  CSpectrumCurve& curve() { return *mCurve; }
  int32_t exportSlot() const { return mExportSlot; }
  bool isHeld() const { return mIsHeld; }
  bool isResetPending() const { return mIsResetPending; }
  bool isFilled() const { return mIsFilled; }
  bool isStaticFilled() const { return mIsStaticFilled; }
  bool isAntialiased() const { return mIsAntialiased; }
  bool isStatic() const { return mIsStatic; }
  int32_t itemCount() const { return mItemCount; }
  const CCurveInfo& fillItem() const { return mFillItem; }
  const CCurveInfo& lineItem() const { return mLineItem; }
  const CString& groupName() const { return mGroupName; }
  const CString& channelNames() const { return mChannelNames; }
  CUIParam* param(int32_t index) const { return mParams[index]; }
  CObject* updateTimer() const { return mTimer; }
  CButton* holdButton() const { return mHoldButton; }

private:
  double now() const;
  void redraw();
  void geometryStep();
  void updateCurveColor(int32_t index);
  [[nodiscard]] CError* createParamChild(const char* name, const CString& tag, const CString& bridge);

  CTarget<CValueList*> mChannelList;
  CTarget<CValueList*> mChannelNamesList;
  CTarget<CValueList*> mGroupNameList;
  CString mChannelNames;
  CTarget<CColorSwatch*> mColorSwatch;
  double mInactiveTimeout = 0.0;
  int32_t mExportSlot = 0;
  CButton* mHoldButton = nullptr;
  const CColor* mCurveColor = nullptr;
  CCurveInfo mFillItem;
  CCurveInfo mLineItem;
  std::vector<CCurvePoint> mPoints;
  int32_t mItemCount = 0;
  CString mGroupName;
  bool mIsResetPending = false;
  bool mIsFilled = false;
  bool mIsAntialiased = false;
  bool mIsHeld = false;
  bool mIsImportSlot = false;
  bool mIsImported = false;
  bool mIsSecondary = false;
  bool mIsStatic = false;
  bool mIsStaticFilled = false;
  std::vector<double> mChannelTimes;
  CTarget<CMinMax*> mLevelRange;
  CTarget<CMinMax*> mFreqRange;
  bool mIsLayoutChanged = true;
  bool mIsCurveDirty = true;
  CTarget<CParamGroupSelector*> mGroupSelector;
  CSpectrumCurve* mCurve = nullptr;
  const CColor* mFillOpacity = nullptr;
  const CColor* mLineOpacity = nullptr;
  const CColor* mSecondaryOpacity = nullptr;
  CUIParam* mParams[kParamCount] = {};
  CObject* mTimer = nullptr;
  CTarget<CVizExchange*> mExchange;
  CString mVizName;
  bool mListening = false;
};

} // namespace zan
