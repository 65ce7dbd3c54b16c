#pragma once
// "ui:instance-preset-selector": the name of the instance's current program
// in a read-out, stepping to the previous or next program, and renaming the
// current program when the user edits the read-out. It mirrors the
// registry's session name list and acts only through interface messages.
// Main thread only.

#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CReadOut;

class CInstancePresetSelector : public CView, public CParamInterfaceRegistryListener
{
public:
  static constexpr uint32_t kNoListen = 0xFFFFFFFFu;

  static CObject* createObject();
  // The view's names, then "next-preset", "prev-preset" and "text-changed".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;
  void detachListeners() override;

  void onRegistryReady() override {}
  // Takes the session programs only.
  void onRegistryNames(bool factory, const CString& registryId, const CStringArray& names,
                       uint32_t currentIndex) override;

  [[nodiscard]] virtual CError* onNextPreset();
  [[nodiscard]] virtual CError* onPrevPreset();
  [[nodiscard]] virtual CError* onTextChanged();

  int32_t currentProgram() const { return mCurrentProgram; }

private:
  [[nodiscard]] CError* updateReadout();
  // Sends the program delta steps away, wrapping at both ends.
  void step(int32_t delta);

  CTarget<CParamInterfaceClient*> mInterfaceClient;
  CTarget<CReadOut*> mReadout;
  uint32_t mRegistryListenId = kNoListen;
  int32_t mCurrentProgram = -1;
  CString mRegistryId;
  CStringArray mProgramNames;
};

} // namespace zan
