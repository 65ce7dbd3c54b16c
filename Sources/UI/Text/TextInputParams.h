#pragma once
// Reading the parameters of the text views' input events: absent values and
// NaN read as 0 or false.

#include "Sources/Core/Objects/AttrValue.h"

#include <cmath>
#include <cstdint>

namespace zan::textinput {

inline bool boolOf(CAttrList& parameters, const char* name)
{
  CAttrList::Node* node = parameters.find(name);
  return node && node->value.getBool();
}

inline int32_t intOf(CAttrList& parameters, const char* name)
{
  CAttrList::Node* node = parameters.find(name);
  return node ? node->value.getInt() : 0;
}

inline double doubleOf(CAttrList& parameters, const char* name)
{
  CAttrList::Node* node = parameters.find(name);
  const double v = node ? node->value.getDouble() : 0.0;
  return std::isnan(v) ? 0.0 : v;
}

} // namespace zan::textinput
