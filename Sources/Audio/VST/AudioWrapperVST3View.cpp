#include "Sources/Audio/VST/AudioWrapperVST3View.h"

#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Audio/Wrapper/UIScale.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/Application.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/Platform/X11/X11Backend.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

namespace zan {

using namespace Steinberg;

// Hears every write of the stored UI scale. The store tells its listeners
// inside the writer's call (the scale selector's event), so the editors
// follow from a call posted to their main loop: the host runs the view's
// onSize inside resizeView, and nothing that event runs in may go meanwhile.
class CAudioWrapperVST3Editor::CScaleListener : public CUpdateListener
{
public:
  explicit CScaleListener(CMainLoop* loop) : mLoop(loop) {}
  ~CScaleListener() override { detach(); }

  void onUpdate(const CUpdate*) override { mLoop->post(&CAudioWrapperVST3Editor::followStoredScale, nullptr, 0); }

private:
  CMainLoop* mLoop;
};

namespace {

// One descriptor a host's run loop watches for the editors attached
// through it: the main loop's (run what is pending) or the X connection's
// (read its events); either way then what Xlib queued meanwhile. The main
// loop's also delivers the host calls of every effect with an attached
// editor when nothing else ticks for them: its rounds come at least at
// every frame of an open editor, so no timer of its own wakes the host in
// between.
class CEditorDescriptorHandler : public FObject, public Linux::IEventHandler
{
public:
  ZAN_VST3_OBJECT(CEditorDescriptorHandler, FObject)
  ZAN_VST3_REFCOUNT

  explicit CEditorDescriptorHandler(bool display) : isDisplay(display) {}

  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
  {
    ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
    if (queryFace<Linux::IEventHandler>(this, iid, object))
      return kResultOk;
    return FObject::queryInterface(iid, object);
  }

  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override;

  // The main loop's: the effect of each editor attached through the run
  // loop, one entry per editor. Empty once unregistered.
  std::vector<CAudioWrapperVST3*> effects;
  // The host may still hold and run the handler: it then does nothing.
  bool unregistered = false;

private:
  static constexpr int32_t kMaxRounds = 4;
  const bool isDisplay;
};

// Both descriptors registered with one host run loop (told apart by its
// pointer): by the first editor attached through it, unregistered when the
// last of them goes. A host may give all plug-in windows one run loop that
// refuses a descriptor it already watches.
struct CEditorRunLoopWatch
{
  IPtr<Linux::IRunLoop> runLoop;
  IPtr<CEditorDescriptorHandler> loopHandler;
  IPtr<CEditorDescriptorHandler> displayHandler;
};

// The tree of an editor removed inside a round: its event may be on the
// stack, so it goes, with the platform use it held, when the outermost round
// ends. The effect stays alive for it: its connectors are bound to the
// effect's tree.
struct CLeftTree
{
  CObject* root = nullptr;
  IPtr<Vst::IAudioProcessor> effect;
};

// What the process's editors share while at least one is attached: the X11
// connection with its services installed, and the main loop the user
// interface posts to (the thread's own when it has one).
struct CEditorPlatform
{
  std::unique_ptr<CX11Backend> backend;
  std::unique_ptr<CMainLoop> ownLoop;
  CMainLoop* loop = nullptr;
  CWindowSystem* previousWindows = nullptr;
  CPointerService* previousPointer = nullptr;
  std::vector<CEditorRunLoopWatch> watches;
  int32_t users = 0;
  // Gone before the loop it posts to.
  std::unique_ptr<CAudioWrapperVST3Editor::CScaleListener> scaleListener;
  // The attached editors, which follow the stored scale together.
  std::vector<CAudioWrapperVST3Editor*> editors;
  // Each holds one of the users.
  std::vector<CLeftTree> leftTrees;
};

CEditorPlatform* gPlatform = nullptr;
// Rounds of the editors on this (the host's main) thread's stack: a host
// may run one inside a call a round made (a modal dialog's loop).
int32_t gRoundDepth = 0;
const char* gDefinitionOverride = nullptr;

CError* acquirePlatform()
{
  if (gPlatform) {
    ++gPlatform->users;
    return nullptr;
  }
  std::unique_ptr<CX11Backend> backend = CX11Backend::create();
  if (!backend)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapperVST3Editor_NoDisplay Unable to connect to the X display.");
  auto* platform = new CEditorPlatform;
  platform->loop = CMainLoop::current();
  if (!platform->loop) {
    platform->ownLoop.reset(new CMainLoop);
    platform->loop = platform->ownLoop.get();
  }
  if (!platform->loop->isValid()) {
    delete platform;
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapperVST3Editor_NoLoop Unable to create the main loop.");
  }
  platform->previousWindows = &windowSystem();
  platform->previousPointer = &pointerService();
  platform->backend = std::move(backend);
  setWindowSystem(&platform->backend->windows());
  setPointerService(&platform->backend->pointer());
  CClipboard::setService(&platform->backend->clipboard());
  platform->users = 1;
  platform->scaleListener.reset(new CAudioWrapperVST3Editor::CScaleListener(platform->loop));
  const CString scaleItem("ui-scale");
  if (gAppDataLocal)
    platform->scaleListener->setNotifier(gAppDataLocal, uint64_t(uintptr_t(&scaleItem)));
  gPlatform = platform;
  return nullptr;
}

void releasePlatform()
{
  if (!gPlatform || --gPlatform->users > 0)
    return;
  assert(gPlatform->watches.empty());
  CClipboard::setService(nullptr);
  setPointerService(gPlatform->previousPointer);
  setWindowSystem(gPlatform->previousWindows);
  delete gPlatform;
  gPlatform = nullptr;
}

// The trees of the editors removed inside the rounds that just ended, then
// their holds on the platform: the last may take it.
void destroyLeftTrees()
{
  while (gPlatform && !gPlatform->leftTrees.empty()) {
    CLeftTree left = std::move(gPlatform->leftTrees.back());
    gPlatform->leftTrees.pop_back();
    if (left.root)
      CObject::destroyObject(left.root);
    releasePlatform();
  }
}

// A round of the editors (a descriptor's handler, a posted scale change):
// whatever a host does inside the calls it makes, the platform and every
// tree it may be running in stay until the outermost round ends.
class CEditorRound
{
public:
  CEditorRound() { ++gRoundDepth; }
  ~CEditorRound()
  {
    if (--gRoundDepth == 0)
      destroyLeftTrees();
  }
  CEditorRound(const CEditorRound&) = delete;
  CEditorRound& operator=(const CEditorRound&) = delete;
};

void PLUGIN_API CEditorDescriptorHandler::onFDIsSet(Linux::FileDescriptor)
{
  if (!gPlatform || unregistered)
    return;
  // The last editor removed inside the round takes the watch with it.
  IPtr<CEditorDescriptorHandler> keep(this);
  CEditorRound round;
  if (isDisplay) {
    gPlatform->backend->onReadable();
    gPlatform->backend->afterRound();
    return;
  }
  // What a round posts (a timer's bridged ticks) runs in the next rounds
  // here rather than after another wake-up of the host; a few rounds at
  // most, so the host's other work is not held up. None after the editors
  // it served went.
  for (int32_t pass = 0; pass < kMaxRounds && !unregistered; ++pass) {
    const int32_t ran = gPlatform->loop->runPending();
    gPlatform->backend->afterRound();
    if (ran == 0)
      break;
  }
  // Every run loop's editors, not only this one's: the loop's descriptor is
  // one, so with a run loop per window the first handler the host runs
  // drains it and the others find nothing to read. By index: a host call
  // may remove an editor and so shorten the lists.
  for (size_t w = 0; gPlatform && w < gPlatform->watches.size(); ++w) {
    for (size_t i = 0; gPlatform && w < gPlatform->watches.size(); ++i) {
      const std::vector<CAudioWrapperVST3*>& served = gPlatform->watches[w].loopHandler->effects;
      if (i >= served.size())
        break;
      if (!served[i]->hostCallPump()->isTicking())
        served[i]->deliverHostCalls();
    }
  }
}

// Serves effect's editor through runLoop, registering both descriptors
// there unless an earlier editor did.
CError* watchDescriptors(Linux::IRunLoop* runLoop, CAudioWrapperVST3* effect)
{
  for (CEditorRunLoopWatch& watch : gPlatform->watches)
    if (watch.runLoop.get() == runLoop) {
      watch.loopHandler->effects.push_back(effect);
      return nullptr;
    }
  CEditorRunLoopWatch watch;
  watch.runLoop.reset(runLoop);
  watch.loopHandler = owned(new CEditorDescriptorHandler(false));
  watch.displayHandler = owned(new CEditorDescriptorHandler(true));
  const bool loopWatched = runLoop->registerEventHandler(watch.loopHandler.get(), gPlatform->loop->getFd()) == kResultOk;
  if (!loopWatched || runLoop->registerEventHandler(watch.displayHandler.get(), gPlatform->backend->fd()) != kResultOk) {
    if (loopWatched)
      (void)runLoop->unregisterEventHandler(watch.loopHandler.get()); // its answer changes nothing here
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapperVST3Editor_NoRunLoop The host's run loop refused the editor's descriptors.");
  }
  watch.loopHandler->effects.push_back(effect);
  gPlatform->watches.push_back(std::move(watch));
  return nullptr;
}

// Stops serving effect's editor through runLoop; the last editor there
// unregisters both descriptors, in whatever order the editors went.
void unwatchDescriptors(Linux::IRunLoop* runLoop, CAudioWrapperVST3* effect)
{
  std::vector<CEditorRunLoopWatch>& watches = gPlatform->watches;
  for (size_t i = 0; i < watches.size(); ++i) {
    if (watches[i].runLoop.get() != runLoop)
      continue;
    std::vector<CAudioWrapperVST3*>& effects = watches[i].loopHandler->effects;
    const auto it = std::find(effects.begin(), effects.end(), effect);
    if (it != effects.end())
      effects.erase(it);
    if (!effects.empty())
      return;
    CEditorRunLoopWatch gone = std::move(watches[i]);
    watches.erase(watches.begin() + std::ptrdiff_t(i));
    gone.loopHandler->unregistered = true;
    gone.displayHandler->unregistered = true;
    // A host that no longer knows a handler has nothing to give back.
    (void)gone.runLoop->unregisterEventHandler(gone.loopHandler.get());
    (void)gone.runLoop->unregisterEventHandler(gone.displayHandler.get());
    return;
  }
}

} // namespace

CAudioWrapperVST3Editor::CAudioWrapperVST3Editor(CAudioWrapperVST3* owner, const ViewRect& rect)
    : EditorView(owner, &rect), effect(owner), instanceRoot(owner->rootObject), scale(owner->uiScale)
{
}

CAudioWrapperVST3Editor::~CAudioWrapperVST3Editor()
{
  destroyUserInterface();
}

tresult PLUGIN_API CAudioWrapperVST3Editor::queryInterface(const TUID iid, void** object)
{
  ZAN_CHECK_RETURN(iid != nullptr, kInvalidArgument);
  ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
  if (queryFace<IPlugViewContentScaleSupport>(this, iid, object))
    return kResultOk;
  return EditorView::queryInterface(iid, object);
}

tresult PLUGIN_API CAudioWrapperVST3Editor::isPlatformTypeSupported(FIDString type)
{
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

void CAudioWrapperVST3Editor::setDefinitionForTests(const char* name)
{
  gDefinitionOverride = name;
}

CError* CAudioWrapperVST3Editor::buildUserInterface(CObject*& root, CObject** instanceRootField, uint64_t parent,
                                                    double visualScale, const char* definition)
{
  root = nullptr;
  CApplication* application = CApplication::get();
  if (!application)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapper_init_NoApp No application object created.");
  CObject* made = nullptr;
  if (CError* e = application->initRootObject(made, CString()))
    return e;
  // A root attribute that cannot be set does not stop the editor.
  CError::printAndDestroy(made->setAttrInt(CString("IsVST3"), 1, true));
  CError::printAndDestroy(made->setAttrPointer(CString("BaseConnectorRootPtr"), instanceRootField, true));
  CError::printAndDestroy(made->setAttrPointer(CString("ParentWindow"), reinterpret_cast<void*>(uintptr_t(parent)), true));
  CError::printAndDestroy(made->setAttrDouble(CString("VisualScale"), visualScale, true));
  CError::printAndDestroy(made->setAttrString(CString("plugin-tech"), CString("VST3 PlugIn Technology by Steinberg"), true));
  if (CError* e = made->loadXMLData(CString(definition), false)) {
    CObject::destroyObject(made);
    return e;
  }
  auto* renderer = dynamic_cast<CWindowRenderer*>(made->findObject(CString(kRendererPath)));
  if (!renderer) {
    CObject::destroyObject(made);
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapperVST3Editor_NoRenderer Unable to find the window renderer '%1'.",
                         CString(kRendererPath));
  }
  // A parent the window system cannot embed in (gone, or no TrueColor
  // visual) leaves the renderer without content.
  if (!renderer->nativeSurface()) {
    CObject::destroyObject(made);
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioWrapperVST3Editor_NoContent Unable to open the editor in the host's window.");
  }
  root = made;
  return nullptr;
}

tresult PLUGIN_API CAudioWrapperVST3Editor::attached(void* parent, FIDString type)
{
  if (uiRoot)
    return kResultFalse;
  if (isPlatformTypeSupported(type) != kResultTrue)
    return kResultFalse;
  IPtr<Linux::IRunLoop> loop = queryInterfaceOf<Linux::IRunLoop>(plugFrame.get());
  if (!loop)
    return kResultFalse;
  const tresult result = CPluginView::attached(parent, type);
  if (result != kResultOk)
    return result;

  if (CError* e = acquirePlatform()) {
    CSystem::showApplicationMessage(e);
    CPluginView::removed();
    return kResultFalse;
  }
  holdsPlatform = true;
  gPlatform->editors.push_back(this);
  CObject* root = nullptr;
  const char* definition = gDefinitionOverride ? gDefinitionOverride : kDefinitionName;
  if (CError* e = buildUserInterface(root, &instanceRoot, uint64_t(uintptr_t(parent)), scale, definition)) {
    CSystem::showApplicationMessage(e);
    destroyUserInterface();
    CPluginView::removed();
    return kResultFalse;
  }
  uiRoot = root;

  if (CError* e = watchDescriptors(loop.get(), effect)) {
    CSystem::showApplicationMessage(e);
    destroyUserInterface();
    CPluginView::removed();
    return kResultFalse;
  }
  runLoop = loop;
  return kResultOk;
}

void CAudioWrapperVST3Editor::leaveRunLoop()
{
  if (runLoop && gPlatform)
    unwatchDescriptors(runLoop.get(), effect);
  runLoop.reset();
}

void CAudioWrapperVST3Editor::destroyUserInterface()
{
  leaveRunLoop();
  CObject* root = uiRoot;
  uiRoot = nullptr;
  if (!holdsPlatform) {
    if (root)
      CObject::destroyObject(root);
    return;
  }
  holdsPlatform = false;
  std::vector<CAudioWrapperVST3Editor*>& editors = gPlatform->editors;
  editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
  // Removed by the host inside a round (from resizeView, or from a host
  // call an event made): the round may be running in this tree, and its
  // loop and connection are the platform's.
  if (gRoundDepth > 0) {
    gPlatform->leftTrees.push_back({root, IPtr<Vst::IAudioProcessor>(effect)});
    return;
  }
  if (root)
    CObject::destroyObject(root);
  releasePlatform();
}

void CAudioWrapperVST3Editor::followStoredScale(void*, uint64_t)
{
  if (!gPlatform)
    return;
  // With the thread's own loop this runs outside the descriptors' rounds.
  CEditorRound round;
  // A host may close editors from inside resizeView: each is looked up again.
  const std::vector<CAudioWrapperVST3Editor*> editors = gPlatform->editors;
  for (CAudioWrapperVST3Editor* editor : editors) {
    if (!gPlatform || std::find(gPlatform->editors.begin(), gPlatform->editors.end(), editor) == gPlatform->editors.end())
      continue;
    IPtr<CAudioWrapperVST3Editor> keep(editor);
    editor->followUIScale();
  }
}

void CAudioWrapperVST3Editor::followUIScale()
{
  const double wanted = getUIScale();
  if (wanted == scale || !plugFrame || !windowRenderer())
    return;
  // The size the next createView would give.
  effect->initWindowSize();
  ViewRect size{0, 0, effect->windowWidth, effect->windowHeight};
  // Refused: the next view gets the new size.
  if (plugFrame->resizeView(this, &size) != kResultTrue)
    return;
  CWindowRenderer* renderer = windowRenderer();
  CWindowSharedData* shared = renderer ? renderer->windowSharedData.find() : nullptr;
  if (!shared)
    return;
  scale = wanted;
  // Nobody waits for this call's outcome: a window that fails to follow
  // is reported on the console and the others still follow.
  CError::printAndDestroy(shared->updateWindowScale(1));
  CError::printAndDestroy(uiRoot->setAttrDouble(CString("VisualScale"), scale, true));
  CError::printAndDestroy(shared->updateWindowScale(2));
}

tresult PLUGIN_API CAudioWrapperVST3Editor::removed()
{
  destroyUserInterface();
  // What the editor changed reaches the disk before its window goes.
  flushAppDataStores();
  return CPluginView::removed();
}

CWindowRenderer* CAudioWrapperVST3Editor::windowRenderer() const
{
  return uiRoot ? dynamic_cast<CWindowRenderer*>(uiRoot->findObject(CString(kRendererPath))) : nullptr;
}

tresult PLUGIN_API CAudioWrapperVST3Editor::onWheel(float distance)
{
  if (CWindowRenderer* renderer = windowRenderer())
    CWindowRenderer::postMouseWheel(renderer, distance < 0.0f);
  return kResultOk;
}

tresult PLUGIN_API CAudioWrapperVST3Editor::onSize(ViewRect* newSize)
{
  ZAN_CHECK_RETURN(newSize != nullptr, kInvalidArgument);
  effect->setWindowSizeParam(newSize->right - newSize->left, newSize->bottom - newSize->top);
  return CPluginView::onSize(newSize);
}

tresult PLUGIN_API CAudioWrapperVST3Editor::canResize()
{
  return effect->useWindowResizing ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API CAudioWrapperVST3Editor::checkSizeConstraint(ViewRect* rect)
{
  ZAN_CHECK_RETURN(rect != nullptr, kInvalidArgument);
  int32_t width = 0, height = 0;
  if (!effect->getMinWindowSize(width, height))
    return kResultFalse;
  if (rect->right - rect->left < width)
    rect->right = rect->left + width;
  if (rect->bottom - rect->top < height)
    rect->bottom = rect->top + height;
  return kResultTrue;
}

tresult PLUGIN_API CAudioWrapperVST3Editor::setContentScaleFactor(ScaleFactor)
{
  return kResultFalse;
}

} // namespace zan

namespace zan {

Steinberg::IPlugView* PLUGIN_API CAudioWrapperVST3::createView(Steinberg::FIDString name)
{
  deliverHostCalls();
  if (!name || std::strcmp(name, "editor") != 0)
    return nullptr;
  initWindowSize();
  const Steinberg::ViewRect rect{0, 0, windowWidth, windowHeight};
  Steinberg::IPlugView* view = new CAudioWrapperVST3Editor(this, rect);
  return view;
}

} // namespace zan
