#pragma once
// The equaliser's filter generators and their array with the product's
// settings, built by the test under the shared object so that edits of the
// product's data file move no test: the array is kEqualiserArray, its types
// in the product's order (0 Off, 1 Peaking, 2 Lo-shelf, 3 Hi-shelf,
// 4 Lo-pass, 5 Hi-pass).

#include "tests/audio/ProcessTestUtil.h"

#include <string>

namespace zantest {

inline constexpr const char* kEqualiserArray = "shared::eqtest.std";

// The first line of a failure, empty when the tree initialised.
inline std::string addEqualiserGenerators(zan::CObject* shared)
{
  zan::CObject* top = addDef(shared, "core:object", "eqtest");
  const DefAttrs rbjFlags = {{"is-q", "false"}, {"is-type2", "false"}, {"is-inverted", "false"}, {"is-gain-q", "false"}};
  struct Gen
  {
    const char* name;
    const char* objectType;
    const char* type; // the "type" attribute; null for the bypass
  };
  const Gen gens[] = {{"bypass", "audio:fltgen-bypass", nullptr}, {"peak_magnusB", "audio:fltgen-magnus", "1"},
                      {"ls_rbj", "audio:fltgen-rbj", "7"},        {"hs_rbj", "audio:fltgen-rbj", "8"},
                      {"lp2_rbj", "audio:fltgen-rbj", "0"},       {"hp2_rbj", "audio:fltgen-rbj", "1"}};
  for (const Gen& g : gens) {
    DefAttrs attributes;
    if (g.type)
      attributes.emplace_back("type", g.type);
    if (std::string(g.objectType) == "audio:fltgen-rbj")
      attributes.insert(attributes.end(), rbjFlags.begin(), rbjFlags.end());
    addDef(top, g.objectType, g.name, attributes);
  }
  zan::CObject* array = addDef(top, "audio:fltgen-array", "std");
  for (int i = 0; i < 6; ++i) {
    const std::string index = std::to_string(i), path = std::string("shared::eqtest.") + gens[i].name;
    addDef(array, "audio:fltgen-array-item", ("i" + index).c_str(), {{"index", index.c_str()}, {"fltgen", path.c_str()}});
  }
  return initTree(top);
}

} // namespace zantest
