// The titles the preset manager lists for user presets, with and without
// its routing check.

#include "Sources/UI/Presets/PresetManager.h"
#include "tests/audio/ParamRegistryTestUtil.h"
#include "tests/core/ObjectTestUtil.h"

#include <gtest/gtest.h>

namespace {

using zan::CAudioPreset;
using zan::CPresetManager;
using zantest::text;

// A title is the preset name without its "tbqz:" prefix, and a name with no prefix shows as
// stored. With the check off, routing is ignored. With it on, a preset holding "ms-pairs" is
// marked "[N/A](n/a) " when the ms flag is false, and one holding "sidechain" is marked when the
// sc flag is false, whatever the other flag says.
TEST(PresetManagerTitles, PresetsNeedingRoutingTheInstanceLacksAreListedUnavailable)
{
  // Only the presence of the entry matters to these titles, so the blob is a small float blob
  // under the name "x".
  auto blob = [](std::vector<double> v) { return zantest::blobOf("x", zan::kParamFloat, {v}); };
  CAudioPreset plain;
  plain.setName(zan::CString("tbqz:Hall"));
  CAudioPreset midSide;
  midSide.setName(zan::CString("tbqz:Wide"));
  midSide.findOrAddEntry(zan::CString("ms-pairs"))->value = blob({1});
  CAudioPreset sidechain;
  sidechain.setName(zan::CString("Keyed"));
  sidechain.findOrAddEntry(zan::CString("sidechain"))->value = blob({0, 2, 1});

  struct Case
  {
    const CAudioPreset* preset;
    bool check, ms, sc;
    const char* title;
  };
  const Case cases[] = {
      {&plain, true, false, false, "Hall"},
      {&midSide, false, false, false, "Wide"},
      {&midSide, true, false, true, "[N/A](n/a) Wide"},
      {&midSide, true, true, false, "Wide"},
      {&sidechain, true, true, false, "[N/A](n/a) Keyed"},
      {&sidechain, true, false, true, "Keyed"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(CPresetManager::userPresetTitle(*c.preset, c.check, c.ms, c.sc)), c.title)
        << text(c.preset->getName()) << " check " << c.check << " ms " << c.ms << " sc " << c.sc;
}

} // namespace
