#pragma once
// A test's stand-in for a host object it owns itself: the interface's
// methods come from the test, the reference count is ignored and no other
// interface is offered.

#include "vst3/Base.h"

namespace zantest {

template <class Face>
class Unowned : public Face
{
public:
  // Tests keep stand-ins in containers; the interfaces have no destructor.
  virtual ~Unowned() = default;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
  {
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

} // namespace zantest
