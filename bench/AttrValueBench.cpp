// Typed attribute reads: the cached form (one lookup and a flag test) against
// a std::map of std::string values parsed on every read, 32 attributes.

#include "Sources/Core/Objects/Object.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

const int kAttributes = 32;

std::string nameOf(int i)
{
  return "attribute-" + std::to_string(i);
}

void cachedReads(benchmark::State& state)
{
  zan::CObject* o = zan::CObject::createObject();
  o->initRoot(nullptr);
  for (int i = 0; i < kAttributes; ++i)
    o->attributes.findOrInsert(nameOf(i).c_str())->value.setText("0.25");
  for (auto _ : state) {
    benchmark::DoNotOptimize(o->getAttrDouble("attribute-17"));
    benchmark::DoNotOptimize(o->getAttrString("attribute-3"));
  }
  zan::CObject::destroyObject(o);
}

void parsedReads(benchmark::State& state)
{
  std::map<std::string, std::string> attributes;
  for (int i = 0; i < kAttributes; ++i)
    attributes[nameOf(i)] = "0.25";
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod(attributes.find("attribute-17")->second.c_str(), nullptr));
    benchmark::DoNotOptimize(attributes.find("attribute-3")->second);
  }
}

} // namespace

BENCHMARK(cachedReads);
BENCHMARK(parsedReads);
BENCHMARK_MAIN();
