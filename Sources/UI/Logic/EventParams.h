#pragma once
// Reading the parameters of an event as the logic objects take them: by
// their text, so an integer given as a number or as a text reads alike.

#include "Sources/Core/Objects/AttrValue.h"

#include <cstdint>

namespace zan {

// The parameter's text as an integer; fallback when it is absent or no
// integer.
inline int32_t eventInt(CAttrList& parameters, const char* name, int32_t fallback)
{
  auto* node = parameters.find(name);
  return node ? node->value.getString().toInt(fallback) : fallback;
}

// The parameter as a double; 0 when absent.
inline double eventDouble(CAttrList& parameters, const char* name)
{
  auto* node = parameters.find(name);
  return node ? node->value.getDouble() : 0.0;
}

// The parameter as a bool; false when absent.
inline bool eventBool(CAttrList& parameters, const char* name)
{
  auto* node = parameters.find(name);
  return node && node->value.getBool();
}

} // namespace zan
