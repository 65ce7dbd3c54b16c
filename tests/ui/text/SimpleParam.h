#pragma once
// "test:ui-param" of the read-out tests, fuzz target and benchmark: a
// simple-attribute UI parameter (0..1 unless "simple-max-value" is given)
// whatever source its read-out names. Its
// value text is its own "shared-attribute-value"; a "bridge" set later
// binds it to that bridge.

#include "Sources/UI/Logic/UIParam.h"

namespace texttest {

struct SimpleParam : zan::CUIParam
{
  static zan::CObject* createObject() { return createInPool<SimpleParam>(); }
  zan::CError* init() override
  {
    for (const char* name : {"bridge", "shared-attribute"})
      if (zan::CError* e = setAttribute(name, "", false))
        return e;
    if (zan::CError* e = setAttribute("is-simple-attr", "true", false))
      return e;
    // 0..1 unless the test says otherwise, so drags and the wheel can move it.
    if (getAttrString("simple-max-value").isEmpty())
      if (zan::CError* e = setAttribute("simple-max-value", "1", false))
        return e;
    return zan::CUIParam::init();
  }
};

} // namespace texttest
