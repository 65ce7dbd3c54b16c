#pragma once
// The edit controller over a parameter container: the host reads and sets
// parameters by id, and edits made on the plug-in's side go to the host's
// component handler. Views of the controller are made by derived classes.

#include "vst3/EditController.h"
#include "vst3/helpers/ComponentBase.h"
#include "vst3/helpers/Parameter.h"

namespace Steinberg {
namespace Vst {

class EditorView;

class EditController : public ComponentBase, public IEditController, public IEditController2
{
public:
  ZAN_VST3_OBJECT(EditController, ComponentBase)
  ZAN_VST3_REFCOUNT

  // Any thread: IEditController, IEditController2, then ComponentBase's.
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override;

  // IPluginBase, host main thread. terminate removes the parameters and
  // lets go of the component handler.
  tresult PLUGIN_API initialize(FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // IEditController, host main thread. The state calls answer
  // kNotImplemented here; a controller with state overrides them.
  tresult PLUGIN_API setComponentState(IBStream* state) override;
  tresult PLUGIN_API setState(IBStream* state) override;
  tresult PLUGIN_API getState(IBStream* state) override;
  int32 PLUGIN_API getParameterCount() override;
  // kResultFalse for an index without a parameter.
  tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
  // kResultFalse for an id without a parameter, and from getParamValueByString
  // also for a text the parameter does not read.
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
  tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
  // The value unchanged for an id without a parameter.
  ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  // 0 for an id without a parameter.
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  // The parameter's setNormalized; kResultFalse for an id without one.
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  // References the handler (null lets go of the current one).
  tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override;
  // No view here: null.
  IPlugView* PLUGIN_API createView(FIDString name) override;

  // IEditController2, host main thread.
  tresult PLUGIN_API setKnobMode(KnobMode mode) override;
  tresult PLUGIN_API openHelp(TBool onlyCheck) override;
  tresult PLUGIN_API openAboutBox(TBool onlyCheck) override;

  // Edits for the host: forwarded to the component handler; kResultFalse
  // without one. The thread of the edit.
  tresult beginEdit(ParamID id);
  tresult performEdit(ParamID id, ParamValue valueNormalized);
  tresult endEdit(ParamID id);

  IComponentHandler* getComponentHandler() const { return componentHandler.get(); }
  KnobMode getKnobMode() const { return knobMode; }

  // An editor view of this controller is being destroyed (EditorView's
  // destructor). Host main thread.
  virtual void editorDestroyed(EditorView* view);

protected:
  ParameterContainer parameters;
  IPtr<IComponentHandler> componentHandler;
  KnobMode knobMode = kCircularMode;
};

} // namespace Vst
} // namespace Steinberg
