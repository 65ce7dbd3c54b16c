#pragma once
// The product's editor built from its real definition for an initialised
// effect on the headless window system, for the benchmarks that work on
// the product's own windows. Start-up runs once per program with a private
// configuration folder, torn down and removed at exit.

#include "bench/BenchObjects.h"
#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Audio/VST/AudioWrapperVST3View.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Platform/HeadlessWindows.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/UI/Views/View.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "product/Startup.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zanbench {

inline void startProductOnce()
{
  static bool started = false;
  if (started)
    return;
  started = true;
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zan-bench-product-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  // The exit list runs in reverse: the start-up's teardowns, as the module's
  // dlclose runs them (the stores' writer stops and writes what it holds),
  // then the folder goes.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  zan::runStartup([](void (*teardown)()) { std::atexit(teardown); });
}

class ProductEditor
{
public:
  explicit ProductEditor(double scale)
  {
    startProductOnce();
    Steinberg::FUnknown* made = zan::CAudioWrapperVST3::createInstance(nullptr);
    effect = dynamic_cast<zan::CAudioWrapperVST3*>(made);
    if (!effect || effect->initialize(nullptr) != Steinberg::kResultOk)
      std::abort();
    zan::headlessWindows().reset();
    const uint64_t parent = zan::headlessWindows().addParentWindow();
    instanceRoot = effect->rootObject;
    must(zan::CAudioWrapperVST3Editor::buildUserInterface(root, &instanceRoot, parent, scale, "UserInterface.xml"));
    renderer = dynamic_cast<zan::CWindowRenderer*>(root->findObject(zan::CAudioWrapperVST3Editor::kRendererPath));
    main = dynamic_cast<zan::CView*>(root->findObject(zan::CString("ui.main-window")));
    if (!renderer || !main)
      std::abort();
  }

  ~ProductEditor()
  {
    if (root)
      zan::CObject::destroyObject(root);
    zan::headlessWindows().reset();
    effect->terminate();
    static_cast<Steinberg::Vst::IAudioProcessor*>(effect)->release();
  }

  ProductEditor(const ProductEditor&) = delete;
  ProductEditor& operator=(const ProductEditor&) = delete;

  // The loop for a while, with the headless windows' rounds.
  void settle(int rounds = 40)
  {
    for (int i = 0; i < rounds; ++i) {
      loop.runFor(5 * 1000000);
      zan::headlessWindows().endRound();
    }
  }

  // The editor's timers and bridges post to the loop of the thread that
  // makes them.
  zan::CMainLoop loop;
  zan::CAudioWrapperVST3* effect = nullptr;
  zan::CObject* instanceRoot = nullptr;
  zan::CObject* root = nullptr;
  zan::CWindowRenderer* renderer = nullptr;
  zan::CView* main = nullptr;
};

} // namespace zanbench
