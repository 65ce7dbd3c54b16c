#pragma once
// "ui:ui-param-converter": writes the value of its UI parameter (a
// "ui:ui-param" child), plus "incr", into the attribute "attr" of the object
// named by "target". With "is-integer" the value is rounded (halves away
// from zero) and written as an integer, and "is-ignore-negative" drops a
// result below 0; otherwise it is written as a double.
//
// Main thread, inside the editor's object tree. The target is looked up on
// every change, never kept.

#include "Sources/Core/Objects/Object.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cstdint>

namespace zan {

class CUIParam;

class CUIParamConverter : public CObject, public CUIParamUpdateHandler
{
public:
  CUIParamConverter() = default;
  ~CUIParamConverter() override = default;

  static CObject* createObject();

  // Reads "is-ignore-negative" and "is-integer".
  [[nodiscard]] CError* init() override;

  // Reads the changed element (in the UI parameter's own numbering; a change
  // of everything reads element 0) and writes it to the target.
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  bool isIgnoreNegative() const { return mIsIgnoreNegative != 0; }
  bool isInteger() const { return mIsInteger != 0; }

private:
  uint8_t mIsIgnoreNegative = 0;
  uint8_t mIsInteger = 0;
};

} // namespace zan
