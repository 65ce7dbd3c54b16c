#pragma once
// A plug-in view that keeps its rectangle, the parent the host attached it
// to and the host's frame; derived classes open their window in attached
// and close it in removed. Every call on the host's main thread.

#include "vst3/PlugView.h"
#include "vst3/helpers/FObject.h"
#include "vst3/helpers/IPtr.h"

namespace Steinberg {

class CPluginView : public FObject, public IPlugView
{
public:
  ZAN_VST3_OBJECT(CPluginView, FObject)
  ZAN_VST3_REFCOUNT

  // Null rect: an empty rectangle.
  explicit CPluginView(const ViewRect* rect = nullptr);

  // IPlugView, then FObject's.
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override;

  // kNotImplemented here: a derived view names its platform.
  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
  // Keeps the parent; kResultFalse while attached already.
  tresult PLUGIN_API attached(void* parent, FIDString type) override;
  tresult PLUGIN_API removed() override;
  tresult PLUGIN_API onWheel(float distance) override;                             // kResultFalse
  tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) override; // kResultFalse
  tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;   // kResultFalse
  tresult PLUGIN_API getSize(ViewRect* size) override;
  // Keeps the new rectangle.
  tresult PLUGIN_API onSize(ViewRect* newSize) override;
  tresult PLUGIN_API onFocus(TBool state) override; // kResultFalse
  // References the frame (null lets go of it).
  tresult PLUGIN_API setFrame(IPlugFrame* frame) override;
  tresult PLUGIN_API canResize() override;                   // kResultFalse
  tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override; // kResultFalse

  const ViewRect& getRect() const { return rect; }
  void setRect(const ViewRect& r) { rect = r; }
  bool isAttached() const { return systemWindow != nullptr; }
  IPlugFrame* getFrame() const { return plugFrame.get(); }

protected:
  ViewRect rect;
  void* systemWindow = nullptr;
  IPtr<IPlugFrame> plugFrame;
};

} // namespace Steinberg
