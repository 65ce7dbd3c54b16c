#pragma once
// The product's editor, headless, for the sources of test_product_editor:
// its definition ("UserInterface.xml") built through the editor view's
// buildUserInterface for an initialised effect on the headless window
// system, painted through the main loop as a host's run loop would drive
// it, and given pointer records as the X server would; the fixtures of the
// knobs, the header's buttons, the secondary windows, the settings, the
// preset windows, the slider layer and the quick selectors built on it.
// The program's start-up environment is registered once, in
// ProductEditorTest.cpp.

#include "tests/audio/WrapperTestUtil.h"

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/Params/AudioParamUndo.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Audio/VST/AudioWrapperVST3View.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/Raster/Image.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/Platform/FileChooser.h"
#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/ButtonAB.h"
#include "Sources/UI/Controls/Caption.h"
#include "Sources/UI/Controls/ColorPicker.h"
#include "Sources/UI/Controls/Frame.h"
#include "Sources/UI/Controls/GradientBase.h"
#include "Sources/UI/Controls/Knob.h"
#include "Sources/UI/Controls/KnobLabels.h"
#include "Sources/UI/Controls/MouseMoveNotifier.h"
#include "Sources/UI/Controls/Ruler/Ruler.h"
#include "Sources/UI/Controls/ScrollerBar.h"
#include "Sources/UI/Controls/Selector.h"
#include "Sources/UI/Controls/SelectorScale.h"
#include "Sources/UI/Controls/SpotlightBase.h"
#include "Sources/UI/Controls/StatusLineController.h"
#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/Controls/UIParamController.h"
#include "Sources/UI/Controls/WinDrag.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/ControlArray.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/ParamGroupController.h"
#include "Sources/UI/Logic/ParamGroupSelector.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Presets/DynListPresets.h"
#include "Sources/UI/Presets/FileDialog.h"
#include "Sources/UI/Presets/InstancePresetSelector.h"
#include "Sources/UI/Presets/PluginControl.h"
#include "Sources/UI/Presets/PresetFiles.h"
#include "Sources/UI/Presets/PresetManager.h"
#include "Sources/UI/Presets/QuickPresetSelector.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Text/ReadOut.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "Sources/UI/Window/UpdateTimer.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/core/ConsoleCapture.h"
#include "tests/product/ReverbModesFixture.h"
#include "tests/ui/GoldenImage.h"
#include "tests/ui/ImageTestUtil.h"
#include "tools/vst3host/ComponentHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace producteditortest {

using zantest::firstLine;
using zantest::text;

// Slider k's knob centre of the surface's first layer, in the points of its
// window; false when the surface shows no such slider.
inline bool sliderKnobAt(zan::CControlSurface* cs, int32_t k, double& x, double& y)
{
  const double scale = cs->drawingScale();
  for (const auto& d : cs->displayPoints)
    if (d.ref == zan::CControlSurfaceStructs::CPointRef{0, k}) {
      x = (cs->area()->totalRect().x + d.x) / scale;
      y = (cs->area()->totalRect().y + d.y) / scale;
      return true;
    }
  return false;
}

class ProductEditor : public zantest::WrapperWorld
{
protected:
  void SetUp() override
  {
    Steinberg::FUnknown* made = zan::CAudioWrapperVST3::createInstance(nullptr);
    effect = dynamic_cast<zan::CAudioWrapperVST3*>(made);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->initialize(nullptr), Steinberg::kResultOk);
    zan::headlessWindows().reset();
    sFrameClock = &clock;
    zan::CWindowSharedData::sClock = [] { return double(sFrameClock->nowNs()) * 1e-9; };
  }

  void TearDown() override
  {
    if (root)
      zan::CObject::destroyObject(root);
    zan::headlessWindows().reset();
    if (effect) {
      effect->terminate();
      static_cast<Steinberg::Vst::IAudioProcessor*>(effect)->release();
    }
    zan::CWindowSharedData::sClock = &zan::CWindowSharedData::moduleClock;
    WrapperWorld::TearDown();
  }

  // The editor as the view builds it, at UI scale s, and its first paint.
  void build(double s = 1.0)
  {
    const uint64_t parent = zan::headlessWindows().addParentWindow();
    instanceRoot = effect->rootObject;
    ASSERT_EQ(firstLine(zan::CAudioWrapperVST3Editor::buildUserInterface(root, &instanceRoot, parent, s,
                                                                           "UserInterface.xml")),
              "");
    renderer = dynamic_cast<zan::CWindowRenderer*>(root->findObject(zan::CAudioWrapperVST3Editor::kRendererPath));
    ASSERT_NE(renderer, nullptr);
    surface = dynamic_cast<zan::CHeadlessSurface*>(renderer->nativeSurface());
    ASSERT_NE(surface, nullptr);
    // What the server's first Expose asks of a new window.
    surface->requestRedraw({0, 0, surface->fbWidth(), surface->fbHeight()});
    ASSERT_TRUE(pumpUntilPresented());
  }

  // The editor built anew at UI scale s, the one before destroyed.
  void rebuild(double s)
  {
    if (root) {
      zan::CObject::destroyObject(root);
      root = nullptr;
      zan::headlessWindows().reset();
    }
    build(s);
  }

  template <class T>
  T* find(const std::string& path)
  {
    return dynamic_cast<T*>(root->findObject(zan::CString(("ui.main-window." + path).c_str())));
  }

  // Runs the loop until the surface was shown once more (10 s of its clock at most).
  bool pumpUntilPresented()
  {
    const int32_t before = surface->presentCount();
    for (int i = 0; i < 2000 && surface->presentCount() == before; ++i) {
      loop.runFor(5 * 1000000);
      zan::headlessWindows().endRound();
    }
    return surface->presentCount() > before;
  }

  // Lets every paint that is due happen (0.2 s of the loop).
  void settle()
  {
    for (int i = 0; i < 40; ++i) {
      loop.runFor(5 * 1000000);
      zan::headlessWindows().endRound();
    }
  }

  // Over the view's middle, then two clicks there.
  void doubleClick(zan::CView* view)
  {
    ASSERT_NE(view, nullptr);
    const zan::CLayoutRect& r = view->area()->totalRect();
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    pointer(surface, zan::CX11RecordType::kMotion, x, y, 0);
    for (int click = 0; click < 2; ++click) {
      pointer(surface, zan::CX11RecordType::kButtonPress, x, y, 0);
      pointer(surface, zan::CX11RecordType::kButtonRelease, x, y, kButton1Held);
    }
    settle();
  }

  static constexpr uint32_t kButton1Held = 1u << 8;

  // A pointer record at (x, y) in the points of the window on: button 1
  // for presses and releases, state the buttons held before it.
  void pointer(zan::CHeadlessSurface* on, zan::CX11RecordType type, double x, double y, uint32_t state)
  {
    zan::CX11Record record;
    record.type = type;
    record.rootX = x + on->frame().x;
    record.rootY = y + on->frame().y;
    record.button = type == zan::CX11RecordType::kMotion ? 0 : 1;
    record.state = state;
    record.time = ++clockMs;
    on->inject(record);
  }

  // The pointer to (x, y) in the editor's points, as a motion record.
  void moveTo(double x, double y)
  {
    zan::CX11Record record;
    record.type = zan::CX11RecordType::kMotion;
    record.rootX = x + surface->frame().x;
    record.rootY = y + surface->frame().y;
    record.time = ++clockMs;
    surface->inject(record);
  }

  // A left-button drag from (x, y) in the editor's points by dy, in four
  // motions; keys: the modifier bits held throughout.
  void dragFrom(double x, double y, double dy, uint32_t keys = 0)
  {
    pointer(surface, zan::CX11RecordType::kMotion, x, y, keys);
    pointer(surface, zan::CX11RecordType::kButtonPress, x, y, keys);
    for (int i = 1; i <= 4; ++i)
      pointer(surface, zan::CX11RecordType::kMotion, x, y + dy * i / 4.0, keys | kButton1Held);
    pointer(surface, zan::CX11RecordType::kButtonRelease, x, y + dy, keys | kButton1Held);
    settle();
  }

  // The host's id of the parameter titled title; -1 when there is none.
  Steinberg::Vst::ParamID hostId(const char* title)
  {
    for (int32_t i = 0; i < effect->getParameterCount(); ++i) {
      Steinberg::Vst::ParameterInfo info{};
      EXPECT_EQ(effect->getParameterInfo(i, info), Steinberg::kResultOk);
      std::string t;
      for (const Steinberg::char16* c = info.title; *c; ++c)
        t.push_back(char(*c));
      if (t == title)
        return info.id;
    }
    ADD_FAILURE() << "no host parameter " << title;
    return 0;
  }

  // A child of parent of the type, named, with the attributes, made as
  // the definition reader makes one; finish: its children made too.
  zan::CObject* child(zan::CObject* parent, const char* type, const char* name,
                      const std::vector<std::pair<const char*, const char*>>& attrs, bool finish = true)
  {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(made, type, name, false)), "");
    if (!made)
      return nullptr;
    for (const auto& a : attrs)
      EXPECT_EQ(firstLine(made->setAttribute(a.first, a.second, false)), "") << a.first;
    EXPECT_EQ(firstLine(made->init()), "");
    EXPECT_EQ(firstLine(made->initAttrs()), "");
    if (finish) {
      EXPECT_EQ(firstLine(made->initChilds()), "");
    }
    return made;
  }

  // Focuses an edit box's text view as the window would after
  // "change-key-focus", types typed, ends with Enter and takes the focus
  // away when the box still holds it. The first failure's line, or "".
  std::string typeIntoEditBox(zan::CTextView* box, const std::string& typed)
  {
    // The box holds the window's key focus from its opening, and Return
    // hands it back.
    if (!box->hasKeyFocus())
      return "the edit box has no key focus";
    std::string failure;
    std::vector<int32_t> codes(typed.begin(), typed.end());
    codes.push_back(zan::CTextWrapper::kKeyReturn);
    for (int32_t code : codes) {
      zan::CAttrList key;
      key.findOrInsert("keycode")->value.setInt(code);
      if (failure.empty())
        failure = firstLine(box->runEvent("key-press", key));
    }
    if (failure.empty() && box->hasKeyFocus())
      failure = "the edit box kept the key focus after Return";
    return failure;
  }

  // A text view "names" titled "Hall" over the header's product name, with
  // the product's edit box open over its paragraph; null on a failure.
  zan::CTextView* namesWithEditBox()
  {
    zan::CView* holder = find<zan::CView>("header.product-name");
    if (holder == nullptr)
      return nullptr;
    zan::CAttrList attributes;
    for (const auto& a : std::vector<std::pair<const char*, const char*>>{{"title", "Hall"},
                                                                           {"font-name", "shared::font.small"},
                                                                           {"text-color", "Text"},
                                                                           {"is-read-only", "1"},
                                                                           {"editbox-popup-tag", "ui:editbox"},
                                                                           {"editbox-placement", "overlay"},
                                                                           {"is-editbox-full", "1"},
                                                                           {"placement", "overlay"},
                                                                           {"width", "100%"},
                                                                           {"height", "100%"}})
      attributes.findOrInsert(a.first)->value.setText(a.second);
    zan::CTextView* view = nullptr;
    if (firstLine(holder->createChild(view, zan::CString("ui:textview"), zan::CString("names"), false, nullptr,
                                            &attributes)) != "")
      return nullptr;
    if (firstLine(view->requestParagraphEdit(0, false)) != "" || firstLine(find<zan::CView>("")->updateLayout()) != "")
      return nullptr;
    return view;
  }

  std::string statusText()
  {
    zan::CTextView* label = find<zan::CTextView>("window-status.frame.label");
    return label ? text(label->getAttrString("title")) : "<no label>";
  }

  // Entries of the instance's undo history (its start counted); position:
  // how many of them are applied now.
  int32_t undoEntries(int32_t* position = nullptr)
  {
    auto* undo = dynamic_cast<zan::CAudioParamUndo*>(
        instanceRoot->findObject(zan::CString("plugin.interface-base")));
    EXPECT_NE(undo, nullptr);
    zan::CStringArray names;
    int32_t at = 0;
    if (undo)
      undo->getHistory(names, at);
    if (position)
      *position = at;
    return names.count();
  }

  // From now on the host's calls are recorded in handler.
  void recordHostCalls()
  {
    handler = Steinberg::owned(new zan::CRecordingComponentHandler);
    ASSERT_EQ(effect->setComponentHandler(handler.get()), Steinberg::kResultOk);
  }

  // The editor's timers and fades follow a clock that moves as the loop
  // runs, without waiting in real time: a settle costs what its paints cost.
  static inline zan::CLoopClock* sFrameClock = nullptr;
  zan::CVirtualClock clock;
  zan::CMainLoop loop{&clock};
  zan::CAudioWrapperVST3* effect = nullptr;
  zan::CObject* instanceRoot = nullptr;
  zan::CObject* root = nullptr;
  zan::CWindowRenderer* renderer = nullptr;
  zan::CHeadlessSurface* surface = nullptr;
  Steinberg::IPtr<zan::CRecordingComponentHandler> handler;
  uint64_t clockMs = 1000;
};

// The interface sizes of the settings window's list.
constexpr double kListedScales[] = {0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75};

// Path of every knob below the main window, with the host parameter it
// edits (empty: a mode parameter the host does not see).
const std::pair<const char*, const char*> kKnobs[] = {
    {"panels.reverb.groove.pre-delay.knob-base", "PreDly"},
    {"panels.reverb.groove.space.knob-base", "Space"},
    {"panels.reverb.groove.time.knob-base", "Time"},
    {"panels.reverb.groove.width.knob-base", "Width"},
    {"panels.character.groove.op-count.knob-base", ""},
    {"panels.character.groove.vol-ramp.knob-base", ""},
    {"panels.character.groove.delay-ramp.knob-base", ""},
    {"panels.character.groove.len-ramp.knob-base", ""},
    {"panels.character.groove.cross-gain.knob-base", ""},
    {"panels.character.groove.makeup-gain.knob-base", ""},
    {"panels.damping.groove.damp-lo.knob-base", "DampLo"},
    {"panels.damping.groove.damp-hi.knob-base", "DampHi"},
    {"panels.eq.groove.eq-lo.knob-base", "EQLo"},
    {"panels.eq.groove.eq-mid.knob-base", "EQMid"},
    {"panels.eq.groove.eq-hi.knob-base", "EQHi"},
    {"panels.output.groove.knob.knob-base", "RevGain"},
    {"panels.output.groove.knob#1.knob-base", "DryGain"},
};

class ProductKnobs : public ProductEditor
{
protected:
  // The host's Time at value, settled; the Time knob and its read-out.
  void timeKnobAt(double value, zan::CKnob*& knob, zan::CReadOut*& readout)
  {
    ASSERT_EQ(effect->setParamNormalized(hostId("Time"), value), Steinberg::kResultOk);
    settle();
    knob = find<zan::CKnob>("panels.reverb.groove.time.knob-base");
    readout = find<zan::CReadOut>("panels.reverb.groove.time.knob-base.readout");
    ASSERT_TRUE(knob && readout);
  }
};

// The header's buttons and selectors.
class ProductButtons : public ProductEditor
{
protected:
  // A left click at (x, y) in the editor's points: motion, press, release.
  void click(zan::CHeadlessSurface* on, double x, double y)
  {
    pointer(on, zan::CX11RecordType::kMotion, x, y, 0);
    pointer(on, zan::CX11RecordType::kButtonPress, x, y, 0);
    pointer(on, zan::CX11RecordType::kButtonRelease, x, y, kButton1Held);
    settle();
  }

  void clickView(zan::CView* view)
  {
    ASSERT_NE(view, nullptr);
    const zan::CLayoutRect& r = view->area()->totalRect();
    click(surface, r.x + r.width / 2, r.y + r.height / 2);
  }

  zan::CParamBridge* bridge(const char* name)
  {
    return dynamic_cast<zan::CParamBridge*>(root->findObject(zan::CString("ui.") + name));
  }

  double value(const char* bridgeName)
  {
    zan::CParamValue v;
    if (zan::CParamBridge* b = bridge(bridgeName))
      b->getValues(0, 0, v);
    return v[0];
  }

  void setValue(const char* bridgeName, double v)
  {
    zan::CParamBridge* b = bridge(bridgeName);
    ASSERT_NE(b, nullptr) << bridgeName;
    b->setValues(0, 0, 1, &v, false, true);
    settle();
  }

  std::string itemTitle(const char* selector)
  {
    auto* a = find<zan::CControlArray>(std::string("header.") + selector + ".param-value-selector");
    if (!a || a->objectCount() != 1)
      return "<no item>";
    return text(a->object(0)->getAttrString("object-value-title"));
  }
};

// Secondary windows.
class ProductWindows : public ProductButtons
{
protected:
  void TearDown() override
  {
    zan::CClipboard::setService(nullptr);
    ProductButtons::TearDown();
  }

  // The newest "popup-N" child of owner, as a view.
  static zan::CView* newestPopup(zan::CObject* owner)
  {
    zan::CView* found = nullptr;
    for (zan::CObject* child : owner->children)
      if (text(child->getName()).rfind("popup-", 0) == 0)
        found = dynamic_cast<zan::CView*>(child);
    return found;
  }

  static zan::CHeadlessSurface* surfaceOf(zan::CView* windowRoot)
  {
    auto* r = dynamic_cast<zan::CWindowRenderer*>(windowRoot->findChild(zan::CString("window-renderer")));
    return r ? dynamic_cast<zan::CHeadlessSurface*>(r->nativeSurface()) : nullptr;
  }

  // A click in the middle of view, which lies in the window of surface.
  void clickIn(zan::CHeadlessSurface* on, zan::CView* view)
  {
    ASSERT_NE(view, nullptr);
    const zan::CLayoutRect& r = view->area()->totalRect();
    click(on, r.x + r.width / 2, r.y + r.height / 2);
  }

  zan::CView* mainView() { return dynamic_cast<zan::CView*>(root->findObject(zan::CString("ui.main-window"))); }
};

class ProductSettings : public ProductWindows
{
protected:
  // Opens the settings window through the header's button.
  zan::CView* openSettings()
  {
    zan::CView* button = find<zan::CView>("header.settings");
    EXPECT_NE(button, nullptr);
    if (!button)
      return nullptr;
    EXPECT_GT(button->area()->totalRect().width, 20);
    clickView(button);
    settle();
    settingsSurface = nullptr;
    zan::CView* window = newestPopup(button);
    if (window)
      settingsSurface = surfaceOf(window);
    return window;
  }

  zan::CView* in(zan::CView* window, const char* path)
  {
    return dynamic_cast<zan::CView*>(window->findObject(zan::CString(".") + path));
  }

  std::string local(const char* key)
  {
    zan::CString value;
    zan::gAppDataLocal->getString(value, zan::CString(key), zan::CString("-"));
    return text(value);
  }

  // The colour editor opened through the settings window's button and
  // painted once, as the server's first Expose asks; from then on its frames
  // drive the picker's tick. Null when it did not open.
  zan::CView* openColourEditor(zan::CView*& settings)
  {
    settings = openSettings();
    if (!settings || !settingsSurface)
      return nullptr;
    clickIn(settingsSurface, in(settings, "buttons.colors"));
    settle();
    zan::CView* window = newestPopup(settings);
    zan::CHeadlessSurface* on = window ? surfaceOf(window) : nullptr;
    if (!on)
      return nullptr;
    on->requestRedraw({0, 0, on->fbWidth(), on->fbHeight()});
    settle();
    return window;
  }

  // The first entry of the colour list ("title;name") whose colour has a
  // tone, and its name; -1 without one.
  int32_t firstToneEntry(std::string& name)
  {
    auto* values = dynamic_cast<zan::CValueList*>(root->findObject(zan::CString("ui.palette.color-list")));
    auto* palette = dynamic_cast<zan::CDynamicPalette*>(root->findObject(zan::CString("ui.palette")));
    for (int32_t i = 0; values && palette && i < values->items.count(); ++i) {
      const std::string item = text(values->items[i]);
      const size_t semi = item.find(';');
      if (semi == std::string::npos || item.find(';', semi + 1) != std::string::npos)
        continue;
      zan::CDynamicColor* c = palette->findColor(zan::CString(item.substr(semi + 1).c_str()));
      if (c && c->hasFeature(zan::CDynamicColor::kFeatureTone)) {
        name = item.substr(semi + 1);
        return i;
      }
    }
    return -1;
  }

  zan::CHeadlessSurface* settingsSurface = nullptr;
};

// The first "popup-N" child of opener, as a view.
inline zan::CView* popupOf(zan::CView* opener)
{
  for (zan::CObject* child : opener->children)
    if (text(child->getName()).rfind("popup-", 0) == 0)
      return dynamic_cast<zan::CView*>(child);
  return nullptr;
}

// A chooser that answers each request, when told, with the next path given.
struct ScriptedChooser : zan::CFileChooser
{
  struct Pending
  {
    uint32_t id;
    CAnswerCall answer;
    void* context;
  };
  bool start(uint32_t id, const zan::CFileChooserRequest& request, CAnswerCall answer, void* context,
             std::string&) override
  {
    requests.push_back(request);
    pending.push_back(Pending{id, answer, context});
    return true;
  }
  void shutdown() override { pending.clear(); }
  void replyAll()
  {
    std::vector<Pending> now;
    now.swap(pending);
    for (const Pending& p : now) {
      zan::CFileChooserAnswer reply;
      reply.kind = zan::CFileChooserAnswer::kChosen;
      if (!paths.empty()) {
        reply.paths.push_back(paths.front());
        paths.erase(paths.begin());
      }
      p.answer(p.context, p.id, reply);
    }
  }
  std::vector<zan::CFileChooserRequest> requests;
  std::vector<Pending> pending;
  std::vector<std::string> paths;
};

class ProductPresets : public ProductWindows
{
protected:
  void SetUp() override
  {
    ProductWindows::SetUp();
    clearStores();
  }
  void TearDown() override
  {
    zan::CFileDialog::setChooser(nullptr);
    if (root2)
      zan::CObject::destroyObject(root2);
    if (effect2) {
      effect2->terminate();
      static_cast<Steinberg::Vst::IAudioProcessor*>(effect2)->release();
    }
    ProductWindows::TearDown();
    clearStores();
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
  }

  static void clearStores()
  {
    for (const char* item : {"shared-banks", "preset-manager-selection", "default-preset"})
      zan::gAppDataLocal->writeData(zan::CString(item), zan::CByteBuffer(), nullptr, zan::kAppDataRawId);
  }

  static std::filesystem::path folder()
  {
    return std::filesystem::temp_directory_path() / ("zan-presets-" + std::to_string(getpid()));
  }

  // Clicks "Presets" and returns the manager it opened, names arrived.
  zan::CPresetManager* openManager()
  {
    zan::CView* button = find<zan::CView>("header.presets");
    EXPECT_NE(button, nullptr);
    if (!button)
      return nullptr;
    clickView(button);
    settle();
    return dynamic_cast<zan::CPresetManager*>(newestPopup(button));
  }

  static std::vector<std::string> titles(zan::CTextView* list)
  {
    std::vector<std::string> out;
    if (list && !list->hasNoItems())
      for (int32_t i = 0; i < list->layout()->paragraphCount(); ++i)
        out.push_back(text(list->layout()->paragraphAt(i).RawText));
    return out;
  }

  // Selects bank paragraph k as a click would, then preset paragraph p.
  void select(zan::CPresetManager* m, int32_t k, int32_t p = -1)
  {
    m->bankList()->layout()->selectParagraph(k);
    ASSERT_EQ(firstLine(m->runEvent("preset-update")), "");
    if (p >= 0) {
      m->presetList()->layout()->selectParagraph(p);
      ASSERT_EQ(firstLine(m->runEvent("preset-update")), "");
    }
  }

  zan::CAudioParamRegistry* registry()
  {
    return dynamic_cast<zan::CAudioParamRegistry*>(instanceRoot->findObject(zan::CString("plugin.param-registry")));
  }

  // Adds a user bank and types its name into the name editor that opens.
  std::string addBank(zan::CPresetManager* m, const char* name)
  {
    if (std::string f = firstLine(m->runEvent("bank-add")); !f.empty())
      return f;
    settle(); // the store's notice rebuilds the lists and opens the editor
    zan::CObject* box = m->bankList()->findChild(zan::CString("temp-editbox"));
    auto* readout = box ? dynamic_cast<zan::CTextView*>(box->findChild(zan::CString("readout"))) : nullptr;
    if (!readout)
      return "no name editor";
    std::string failure = typeIntoEditBox(readout, name);
    settle();
    return failure;
  }

  // Runs a dialog event on the manager and answers its dialog with path.
  std::string choose(zan::CPresetManager* m, const char* event, const std::string& path)
  {
    chooser.paths = {path};
    std::string failure = firstLine(m->runEvent(zan::CString(event)));
    settle(); // the dialog opens from the loop
    chooser.replyAll();
    settle(); // the result event, then the store's notice
    return failure;
  }

  ScriptedChooser chooser;
  zan::CAudioWrapperVST3* effect2 = nullptr;
  zan::CObject* root2 = nullptr;
};

inline std::string bytesOf(const zan::CByteBuffer& b)
{
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// The product's slider layer in a surface laid over the built editor: the
// band count and the per-band diffusion times through bridges of their
// own, the group selector of the editor, the layer's attributes as the
// editor's definition gives them, and a host recording its calls. The
// knob is a 10 x 14 block of a small image set.
class ProductSurface : public ProductEditor
{
protected:
  static constexpr const char* kTime = "plugin.modMain.modBrindlehall.diff-params.time";

  void place()
  {
    build();
    recordHostCalls();
    zan::CObject* ui = root->findObject(zan::CString("ui"));
    ASSERT_NE(ui, nullptr);
    child(ui, "ui:param-bridge", "test-count-bridge",
          {{"interface-client", "ui.interface-client"},
           {"param", "plugin.modMain.modBrindlehall.param-group-mb.band-count"}});
    child(ui, "ui:param-bridge", "test-time-bridge", {{"interface-client", "ui.interface-client"}, {"param", kTime}});
    zan::CObject* swatch = child(ui, "ui:color-swatch", "test-swatch", {}, false);
    ASSERT_NE(swatch, nullptr);
    child(swatch, "content", "c0", {{"is-color", "1"}, {"index", "0"}, {"color", "CSSliderBar"}});
    ASSERT_EQ(firstLine(swatch->initChilds()), "");
    settle();
    zan::CView* main = find<zan::CView>("");
    ASSERT_NE(main, nullptr);
    cs = dynamic_cast<zan::CControlSurface*>(
        child(main, "ui:control-surface", "test-surface",
              {{"placement", "overlay"}, {"outer-border", "l20 t40"}, {"width", "480"}, {"height", "160"},
               {"is-slider-mode", "true"}, {"interface-client", "ui.interface-client"}, {"update-fps", "15"},
               {"color-swatch", "ui.test-swatch"}},
              false));
    ASSERT_NE(cs, nullptr);
    auto* knob = new zan::CImage;
    zantest::Bytes px(size_t(10 * 14 * 4), 255);
    zantest::setEncoded(*knob->layers.addNew(), 10, 14, 4, zantest::encodePixels(px, 10, 14, 4));
    ASSERT_EQ(firstLine(images.setImage(100, knob)), "");
    cs->setImageSet(&images);
    ASSERT_EQ(firstLine(cs->initChilds()), "");
    zan::CObject* layer = child(cs, "ui:control-surface-layer", "sliders",
                                {{"base-point-num", "1"}, {"kind", "point"}, {"is-vertical", "true"},
                                 {"is-fixed-x", "true"}, {"is-balanced", "true"}, {"is-editable", "true"},
                                 {"min-distance", "-1"}, {"linked-layer", "underlays"}},
                                false);
    ASSERT_NE(layer, nullptr);
    child(layer, "ui:ui-param", "ui-param-count", {{"bridge", "ui.test-count-bridge"}, {"group-selector", "ui.groupsel"}});
    child(layer, "ui:ui-param", "ui-param-y", {{"bridge", "ui.test-time-bridge"}, {"group-selector", "ui.groupsel"}});
    ASSERT_EQ(firstLine(layer->initChilds()), "");
    ASSERT_EQ(firstLine(main->updateLayout()), "");
    settle();
    ASSERT_EQ(cs->getLayer(0)->pointCount, 16);
    handler->calls(); // what building the editor told the host
  }

  // The times of group 0, normalised as the surface shows them.
  std::vector<double> times()
  {
    std::vector<double> out;
    zan::CParamBridge* bridge = dynamic_cast<zan::CParamBridge*>(root->findObject(zan::CString("ui.test-time-bridge")));
    for (int32_t k = 0; bridge && k < 16; ++k) {
      zan::CParamValue v;
      bridge->getNormValues(0, k, v);
      out.push_back(v[0]);
    }
    return out;
  }

  // Slider k's knob centre in the editor's points.
  void knobAt(int32_t k, double& x, double& y) { sliderKnobAt(cs, k, x, y); }

  void dragBy(int32_t k, double dy, uint32_t keys)
  {
    double x = 0.0, y = 0.0;
    knobAt(k, x, y);
    dragFrom(x, y, dy, keys);
  }

  int32_t hostEdits()
  {
    int32_t n = 0;
    for (const auto& c : handler->calls())
      n += c.kind == zan::CRecordingComponentHandler::CCall::kBeginEdit ||
           c.kind == zan::CRecordingComponentHandler::CCall::kPerformEdit ||
           c.kind == zan::CRecordingComponentHandler::CCall::kEndEdit;
    return n;
  }
  zan::CImageSet images;
  zan::CControlSurface* cs = nullptr;
};

class ProductQuickSelectors : public ProductPresets
{
protected:
  // The mode lists as the test found them (the embedded defaults, unless an
  // earlier test stored others) go back in place afterwards.
  void SetUp() override
  {
    ProductPresets::SetUp();
    for (size_t i = 0; i < 2; ++i)
      zan::gAppDataLocal->readData(zan::CString(kModeItems[i]), mSavedModes[i], zan::kAppDataListId, false);
  }

  void TearDown() override
  {
    ProductPresets::TearDown();
    for (size_t i = 0; i < 2; ++i)
      zan::gAppDataLocal->writeData(zan::CString(kModeItems[i]), mSavedModes[i], nullptr, zan::kAppDataListId);
  }

  zan::CView* openSettingsWindow()
  {
    zan::CView* button = find<zan::CView>("header.settings");
    if (!button)
      return nullptr;
    clickView(button);
    settle();
    return newestPopup(button);
  }

  zan::CQuickPresetSelector* colourSelector(zan::CView* settings)
  {
    return settings ? dynamic_cast<zan::CQuickPresetSelector*>(
                          settings->findObject(zan::CString(".rows.color-presets.selector")))
                    : nullptr;
  }

  // The status line leaves the footer once the pointer is there; then the click.
  void clickInFooter(zan::CView* view)
  {
    const zan::CLayoutRect& r = view->area()->totalRect();
    moveTo(r.x + r.width / 2, r.y + r.height / 2);
    ASSERT_TRUE(pumpUntilPresented());
    settle();
    clickView(view);
    settle();
  }

  // A left click at the middle of paragraph p of a popup's list.
  void clickParagraph(zan::CView* popup, int32_t p)
  {
    auto* list = dynamic_cast<zan::CTextView*>(popup->findChild(zan::CString("list")));
    ASSERT_NE(list, nullptr);
    ASSERT_LT(p, list->layout()->paragraphCount());
    const zan::TextParagraph& at = list->layout()->paragraphAt(p);
    const zan::CLayoutRect& r = list->area()->totalRect();
    click(surfaceOf(popup), r.x + r.width / 2, r.y + at.StartY + at.Height / 2);
  }

  std::vector<uint8_t> palette()
  {
    const zan::CByteBuffer& data = bridge("uicolor-palette-bridge")->getValueData(0, 0, 0);
    return std::vector<uint8_t>(data.data(), data.data() + data.size());
  }
private:
  static constexpr const char* kModeItems[2] = {"mode-presets", "diff-presets"};
  zan::CByteBuffer mSavedModes[2];
};

} // namespace producteditortest
