#pragma once
// The module's start-up: one ordered list of process-wide globals, each set
// up in turn with its teardown handed to the exit list as it goes, so that
// unloading tears them down in exactly the reverse order. The bootstrap that
// brings up the application is one of the steps.

#include <cstdint>

namespace zan {

class CError;

struct CStartupStep
{
  uint32_t number;
  const char* global;
  void (*init)();      // null: a place kept for a subsystem still to come
  void (*teardown)();  // null: nothing to undo
};

extern const CStartupStep gStartupSteps[];
extern const int32_t gStartupStepCount;

// Where each teardown goes: the module's exit list, or a test's own stack.
using CTeardownRegistrar = void (*)(void (*teardown)());

// Runs every step in order; the application's exit hook is registered last,
// so it runs first.
void runStartup(CTeardownRegistrar registrar);

// The bootstrap: FFT build, application paths, the application object.
[[nodiscard]] CError* startApplication();
// The last entry of the exit list: finalises a live application.
void finalizeApplicationAtExit();

// Per plug-in instance; nothing to do in this product.
[[nodiscard]] CError* onPluginInstanceCreate();
void onPluginInstanceDestroy();

} // namespace zan
