// Loading and unloading the product module as a host does: dlopen runs the
// whole start-up (pool, registries, type tables, the shared definition data),
// dlclose its teardown. The reference is the same cycle of another shared
// library that does no start-up work of its own (FFTW, not linked here).

#include <benchmark/benchmark.h>

#include <dlfcn.h>

namespace {

void cycle(benchmark::State& state, const char* path)
{
  for (auto _ : state) {
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      state.SkipWithError(dlerror());
      return;
    }
    dlclose(module);
  }
}

void BM_ModuleLoadUnload(benchmark::State& state)
{
  cycle(state, ZAN_MODULE_PATH);
}
BENCHMARK(BM_ModuleLoadUnload)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

void BM_ReferenceLibraryLoadUnload(benchmark::State& state)
{
  cycle(state, "libfftw3.so.3");
}
BENCHMARK(BM_ReferenceLibraryLoadUnload)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
