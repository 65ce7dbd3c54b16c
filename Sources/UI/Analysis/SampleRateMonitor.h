#pragma once
// Follows the host sample rate the interface client received and the
// oversampling chosen by two quality UI parameters ("quality-param",
// "host-quality-param"), and raises "update" whenever the host rate or the
// effective processing rate (host rate times the oversampling factor)
// changed. Displays that depend on the rate subscribe to "update".
//
// Main thread, inside the editor's object tree; the UI parameters are its
// children.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cstdint>

namespace zan {

class CAudioInterfaceClient;
class CUIParam;

class CSampleRateMonitor : public CObject, public CUIParamUpdateHandler
{
public:
  // The largest oversampling shift taken; larger quality values are held here
  // so the factor always fits.
  static constexpr int32_t kMaxShift = 16;

  CSampleRateMonitor() = default;
  ~CSampleRateMonitor() override = default;

  static CObject* createObject();
  // CObject's names, then the event "sample-rate-change".
  static void initObjectClass(CObjectClass* record);

  // Binds "interface-client" (required), follows its "update-sample-rate"
  // and takes the first rates, which always raises "update".
  [[nodiscard]] CError* init() override;

  // Reads the rates; "update" when either changed. Without a client the
  // rates stay as they are.
  [[nodiscard]] virtual CError* onSampleRateChange();

  void performRegisterUIParam(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  // The oversampling factor of the quality values q and hq (already rounded).
  static uint32_t oversamplingFactor(int32_t quality, int32_t hostQuality);

  double getHostRate() const { return mLastHostRate; }
  double getEffectiveRate() const { return mLastEffectiveRate; }

private:
  CTarget<CAudioInterfaceClient*> mInterfaceClient;
  CUIParam* mQualityParam = nullptr;
  CUIParam* mHostQualityParam = nullptr;
  double mLastHostRate = -1.0;
  double mLastEffectiveRate = -1.0;
};

} // namespace zan
