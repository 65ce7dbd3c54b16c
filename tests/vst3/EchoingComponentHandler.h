#pragma once
// A component handler that answers as Ardour does: every performEdit is
// recorded, then set back on the controller with setParamNormalized and kept
// as a point for the host's next block. A plug-in that tells the host again
// what the host just set would never stop talking; one that tells it once
// leaves the echo without effect. Main thread, like the calls it answers.

#include "tools/vst3host/ComponentHandler.h"
#include "tools/vst3host/ParameterChanges.h"

#include <utility>
#include <vector>

namespace zantest {

class EchoingComponentHandler : public zan::CRecordingComponentHandler
{
public:
  // controller: the one whose calls it answers (not referenced).
  explicit EchoingComponentHandler(Steinberg::Vst::IEditController* controller) : mController(controller) {}

  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
  {
    const Steinberg::tresult answer = CRecordingComponentHandler::performEdit(id, value);
    mEchoes.emplace_back(id, value);
    (void)mController->setParamNormalized(id, value);
    return answer;
  }

  // The echoes since the last call, as points at the start of the next
  // block; false when the changes have no room for them.
  bool takeEchoes(zan::CHostParameterChanges& changes)
  {
    bool room = true;
    for (const auto& [id, value] : mEchoes)
      room = changes.addPoint(id, 0, value) && room;
    mEchoes.clear();
    return room;
  }

private:
  Steinberg::Vst::IEditController* mController;
  std::vector<std::pair<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>> mEchoes;
};

} // namespace zantest
