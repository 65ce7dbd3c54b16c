#pragma once
// The gain effect's editor: no window of its own, but it behaves as a Linux
// view does towards its host. Attached to an X11 parent, it asks the frame's
// run loop for a 10 ms timer; its first tick asks the frame to resize the
// view to 400 x 300; removed gives the timer back.

#include "vst3/RunLoop.h"
#include "vst3/helpers/EditorView.h"

namespace zantest {

class CGainView : public Steinberg::Vst::EditorView, public Steinberg::Linux::ITimerHandler
{
public:
  ZAN_VST3_OBJECT(CGainView, EditorView)
  ZAN_VST3_REFCOUNT

  explicit CGainView(Steinberg::Vst::EditController* controller);
  ~CGainView() override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API canResize() override;
  void PLUGIN_API onTimer() override;

private:
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mRunLoop;
  int32_t mTicks = 0;
};

} // namespace zantest
