#pragma once
// The root of our VST3 helper classes: an atomic reference count, FUnknown's
// own face, and the class-name chain behind isA and isTypeOf. A new object
// holds one reference for its creator; the last release deletes it.
//
// A class deriving from FObject and from further interfaces declares its
// identity with ZAN_VST3_OBJECT, forwards addRef and release with
// ZAN_VST3_REFCOUNT, and answers its faces in queryInterface with queryFace
// before passing the rest to its base:
//
//   tresult PLUGIN_API CGain::queryInterface(const TUID iid, void** object)
//   {
//     ZAN_CHECK_RETURN(object != nullptr, kInvalidArgument);
//     if (queryFace<Vst::IUnitInfo>(this, iid, object))
//       return kResultOk;
//     return SingleComponentEffect::queryInterface(iid, object);
//   }

#include "vst3/Base.h"
#include "vst3/helpers/Fuid.h"

#include <atomic>

namespace Steinberg {

using FClassID = const char*;

class FObject : public FUnknown
{
public:
  FObject() = default;
  virtual ~FObject() = default;
  FObject(const FObject&) = delete;
  FObject& operator=(const FObject&) = delete;

  // Any thread. FUnknown alone; derived classes add their faces.
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  static FClassID getFClassID() { return "FObject"; }
  static bool classIDsEqual(FClassID a, FClassID b);
  // The class's own name.
  virtual FClassID isA() const { return getFClassID(); }
  // The class itself is name; isTypeOf(name, false).
  virtual bool isA(FClassID name) const { return isTypeOf(name, false); }
  // The class is name or, with askBaseClass, derives from it.
  virtual bool isTypeOf(FClassID name, bool askBaseClass = true) const;

  // Would tell dependents of a change; nothing depends on it here, so it
  // does nothing and takes no lock (the audio thread may reach it).
  virtual void changed(int32 message = 0);

  // The object's one FUnknown, where its interfaces make FUnknown ambiguous.
  FUnknown* unknownCast() { return this; }

  int32 getRefCount() const { return mRefCount.load(std::memory_order_relaxed); }

private:
  std::atomic<int32> mRefCount{1};
};

// When iid names the face I of self: a new reference to that face in *object
// and true; else false and *object untouched.
template <class I, class T>
bool queryFace(T* self, const TUID iid, void** object)
{
  if (!iidEqual(iid, I::iid))
    return false;
  I* face = self;
  face->addRef();
  *object = face;
  return true;
}

} // namespace Steinberg

// Class identity of a class derived from FObject, inside its declaration.
#define ZAN_VST3_OBJECT(className, baseClass)                                                       \
  static ::Steinberg::FClassID getFClassID() { return #className; }                                \
  ::Steinberg::FClassID isA() const override { return getFClassID(); }                             \
  bool isA(::Steinberg::FClassID name) const override { return isTypeOf(name, false); }            \
  bool isTypeOf(::Steinberg::FClassID name, bool askBaseClass = true) const override               \
  {                                                                                                \
    return ::Steinberg::FObject::classIDsEqual(name, #className) ||                                \
           (askBaseClass && baseClass::isTypeOf(name, true));                                      \
  }

// addRef and release of a class that adds interfaces to FObject: every
// FUnknown of the class counts on FObject's one count.
#define ZAN_VST3_REFCOUNT                                                                            \
  ::Steinberg::uint32 PLUGIN_API addRef() override { return ::Steinberg::FObject::addRef(); }       \
  ::Steinberg::uint32 PLUGIN_API release() override { return ::Steinberg::FObject::release(); }
