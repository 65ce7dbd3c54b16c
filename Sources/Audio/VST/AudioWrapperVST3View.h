#pragma once
// The effect's editor view: a user-interface tree of its own, built from the
// embedded "UserInterface.xml" under a new root, whose main window renderer
// embeds its content in the host's X11 window. While attached, the view
// holds the process's X11 services and main loop (first attached view to
// last) and has the host's run loop watch both descriptors: once per run
// loop, serving every editor attached through it.
//
// Threads: every operation on the host's main thread, which is also the
// user interface's.

#include "vst3/RunLoop.h"
#include "vst3/helpers/EditorView.h"

#include <cstdint>

namespace zan {

class CAudioWrapperVST3;
class CError;
class CObject;
class CWindowRenderer;

class CAudioWrapperVST3Editor : public Steinberg::Vst::EditorView, public Steinberg::IPlugViewContentScaleSupport
{
public:
  ZAN_VST3_OBJECT(CAudioWrapperVST3Editor, EditorView)
  ZAN_VST3_REFCOUNT

  static constexpr const char* kDefinitionName = "UserInterface.xml";
  static constexpr const char* kRendererPath = "ui.main-window.window-renderer";

  // The rectangle (0, 0, width, height) from the wrapper's editor size.
  CAudioWrapperVST3Editor(CAudioWrapperVST3* effect, const Steinberg::ViewRect& rect);
  // Destroys the user interface and lets go of the run loop when the host
  // released the view without removed.
  ~CAudioWrapperVST3Editor() override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;

  // kResultTrue for exactly "X11EmbedWindowID".
  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  // parent is the host's X11 window id. kResultFalse, with nothing built,
  // while attached already, for another platform type, without the frame's
  // run loop or a display, and when the definition fails to load or lacks
  // the main window's renderer or its content view.
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  // kResultOk always; a wheel step of -1 for a negative distance, else +1.
  Steinberg::tresult PLUGIN_API onWheel(float distance) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API canResize() override;
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

  // Refused: the scale comes from the "ui-scale" setting.
  Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

  // The renderer, looked up by path each time: a "close-window" may have
  // destroyed it. Null while not attached.
  CWindowRenderer* windowRenderer() const;
  CObject* userInterfaceRoot() const { return uiRoot; }
  double getScale() const { return scale; }

  // Builds a user-interface tree from definition under a new root as
  // attached does (root attributes, load, renderer check), for any window
  // system: the parent is that system's window id. instanceRootField is
  // what "BaseConnectorRootPtr" points at.
  [[nodiscard]] static CError* buildUserInterface(CObject*& root, CObject** instanceRootField, uint64_t parent,
                                                  double scale, const char* definition);

  // Tests load a definition of their own instead; null restores the
  // product's.
  static void setDefinitionForTests(const char* name);

  // Hears the local store's "ui-scale" for the attached editors.
  class CScaleListener;

private:
  void destroyUserInterface();
  // Stops the host's run loop serving this editor.
  void leaveRunLoop();
  // Posted after each write of the stored scale: every attached editor
  // follows it.
  static void followStoredScale(void* context, uint64_t value);
  // Asks the frame for the size the next view would have at the stored
  // scale; once the host gives it, the windows change to that scale.
  void followUIScale();

  CAudioWrapperVST3* effect;
  CObject* instanceRoot;
  CObject* uiRoot = nullptr;
  double scale;
  // Set while the run loop serves this editor.
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop;
  bool holdsPlatform = false;
};

} // namespace zan
