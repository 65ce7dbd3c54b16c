#pragma once
// Reverberation module definitions for tests: the thirteen parameters as
// global parameters of the module (so a test changes them through the
// collector) with the product's ranges in the module's units, and readers
// of its output.

#include "Sources/Audio/Processes/ModBrReverb.h"
#include "tests/audio/GraphTestUtil.h"

#include <cmath>
#include <map>
#include <string>

namespace zantest {

struct ReverbParam
{
  const char* name;
  const char* low;
  const char* high;
  const char* value;
};

// Module units: counts, linear factors, ratios, Hz, seconds, fractions.
inline const ReverbParam kReverbParams[zan::CModBrReverb::kSlotCount] = {
    {"op-count", "3", "60", "12"},          {"vol-ramp", "0.125892541", "7.943282347", "0.630957344"},
    {"delay-ramp", "1.1", "5", "2.5"},      {"len-ramp", "1.1", "5", "2"},
    {"damp-lo", "5", "1000", "5"},          {"damp-hi", "2000", "21000", "20000"},
    {"pre-delay", "0.01", "0.15", "0.05"},  {"space", "0.01", "0.15", "0.07"},
    {"time", "0.2", "10", "2.5"},           {"width", "0", "1", "0.5"},
    {"cross-gain", "0.015848932", "0.891250938", "0.1"},
    {"ramp-type", "0", "1", "0"},           {"makeup-gain", "0.251188643", "3.981071706", "1"},
};

// A reverberation definition below parent whose parameters start at the
// table's values, overridden by values (name -> text).
inline zan::CObject* reverbDef(zan::CObject* parent, const char* name,
                               const std::map<std::string, std::string>& values = {})
{
  zan::CObject* def = addDef(parent, "audio:modBrReverb", name);
  for (int i = 0; i < zan::CModBrReverb::kSlotCount; ++i) {
    const ReverbParam& p = kReverbParams[i];
    auto found = values.find(p.name);
    const std::string value = found == values.end() ? p.value : found->second;
    addDef(def, "audio:param", p.name,
           {{"element-size", "1"}, {"min-values", p.low}, {"max-values", p.high}, {"converter", "shared::real"},
            {"def-values", value.c_str()}, {"is-global", "true"}});
    addDef(def, "audio:param-alloc", ("a" + std::to_string(i)).c_str(),
           {{"index", std::to_string(i).c_str()}, {"param-name", p.name}});
  }
  return def;
}

} // namespace zantest
