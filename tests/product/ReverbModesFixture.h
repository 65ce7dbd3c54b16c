#pragma once
// Two reverb modes made from an open editor's own instance and stored as the
// reverb mode list ("mode-presets", local store), for the tests of the
// reverb mode selector: "Default" as the instance starts, and "Wide" with
// another operator count. The editor sets the values through its own
// parameters, the registry captures them, and the state is "Default" again
// afterwards.

#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Presets/PresetBankStore.h"

#include <functional>
#include <string>

namespace zantest {

constexpr double kWideOperatorCount = 40.0;

// settle runs the loop until the messages between editor and instance went.
inline std::string storeReverbModes(zan::CObject* instanceRoot, zan::CObject* uiRoot,
                                    const std::function<void()>& settle)
{
  auto* registry =
      dynamic_cast<zan::CAudioParamRegistry*>(instanceRoot->findObject(zan::CString("plugin.param-registry-mode")));
  auto* name = dynamic_cast<zan::CUIParam*>(
      uiRoot->findObject(zan::CString("ui.main-window.footer.reverb-mode.selector.ui-param-title")));
  auto* count = dynamic_cast<zan::CParamBridge*>(uiRoot->findObject(zan::CString("ui.opcount-bridge")));
  if (!registry || !name || !count)
    return "no mode registry, title parameter or operator count";
  zan::CPresetBankStore store;
  store.attach(zan::gAppDataLocal, zan::CString("mode-presets"));
  zan::CAudioPresetBank* bank = store.banks().addNew();
  bank->setName(zan::CString("Reverb modes"));
  registry->capturePreset(*bank->addPreset(), -1);

  zan::CParamValue before;
  count->getValues(0, 0, before);
  double wide = kWideOperatorCount;
  count->setValues(0, 0, 1, &wide, false, true);
  name->setValueText(0, zan::CString("Wide"), 0);
  settle();
  registry->capturePreset(*bank->addPreset(), -1);
  double back = before[0];
  count->setValues(0, 0, 1, &back, false, true);
  name->setValueText(0, zan::CString("Default"), 0);
  settle();
  store.save(nullptr);
  settle();
  return "";
}

} // namespace zantest
