#pragma once
// A plug-in view that belongs to an edit controller: it keeps a reference to
// the controller for its life and tells it when it is destroyed. Host main
// thread.

#include "vst3/helpers/EditController.h"
#include "vst3/helpers/PluginView.h"

namespace Steinberg {
namespace Vst {

class EditorView : public CPluginView
{
public:
  ZAN_VST3_OBJECT(EditorView, CPluginView)

  explicit EditorView(EditController* controller, const ViewRect* size = nullptr);
  // Tells the controller (editorDestroyed), then releases it.
  ~EditorView() override;

  EditController* getController() const { return controller; }

protected:
  EditController* controller;
};

} // namespace Vst
} // namespace Steinberg
