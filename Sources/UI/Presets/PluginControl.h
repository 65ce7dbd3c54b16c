#pragma once
// "ui:plugin-control": the plug-in level preset commands of an editor (A/B
// exchange, copy into the A/B slot, reset to the default preset) and the
// default preset the registry returns to. It changes no parameter itself:
// each command is one interface message; the registry does the work.
//
// The default preset is the local application-data item "default-preset"
// that the preset manager writes. It is handed to the registry when the
// client reports the registry ready and after every update of the item; an
// item that does not read keeps the preset held before. Main thread only.

#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Audio/Params/AudioPreset.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Objects/UpdateNotifier.h"

#include <cstdint>

namespace zan {

class CPluginControl;

// Posts "default-preset-update" to its owner on every update of the item;
// the owner acts on it later, on its own thread.
class CPluginControlDefPresetListener : public CAppDataListener<CPluginControl>
{
public:
  explicit CPluginControlDefPresetListener(CPluginControl* owner) : CAppDataListener<CPluginControl>(owner) {}
  ~CPluginControlDefPresetListener() override { detach(); }
  void onUpdate(const CUpdate* update) override;
};

class CPluginControl : public CObject, public CParamInterfaceRegistryListener
{
public:
  static constexpr uint32_t kNoListen = 0xFFFFFFFFu;

  CPluginControl();
  ~CPluginControl() override;

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);

  // Loads the stored default preset, then listens to "param-registry".
  [[nodiscard]] CError* init() override;
  // Follows the stored item.
  [[nodiscard]] CError* initChilds() override;
  void detachListeners() override;

  // Sends the held default preset, when there is one.
  void onRegistryReady() override;

  [[nodiscard]] virtual CError* onAb();
  [[nodiscard]] virtual CError* onCopy();
  [[nodiscard]] virtual CError* onReset();
  [[nodiscard]] virtual CError* onDefaultPresetUpdate();

  uint32_t registryListenId() const { return mRegistryListenId; }
  bool hasDefaultPreset() const { return mHasDefaultPreset; }
  const CAudioPreset& defaultPreset() const { return mDefaultPreset; }

private:
  // Replaces the held preset only by one that read whole.
  void loadDefaultPreset();
  void sendDefaultPreset();
  CParamInterfaceClient* client() { return mInterfaceClient.find(); }

  CTarget<CParamInterfaceClient*> mInterfaceClient;
  uint32_t mRegistryListenId = kNoListen;
  CAudioPreset mDefaultPreset;
  bool mHasDefaultPreset = false;
  CPluginControlDefPresetListener mListener;
};

} // namespace zan
