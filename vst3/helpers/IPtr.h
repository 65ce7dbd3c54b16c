#pragma once
// An owned reference to an FUnknown-derived object: released when the
// holder lets go. The holder's thread; the object's count is atomic.

#include "vst3/Base.h"

#include <utility>

namespace Steinberg {

template <class T>
class IPtr
{
public:
  IPtr() = default;
  // addRef false: takes over a reference the caller already owns.
  IPtr(T* object, bool addRef = true) : mObject(object)
  {
    if (mObject && addRef)
      mObject->addRef();
  }
  IPtr(const IPtr& other) : IPtr(other.mObject) {}
  IPtr(IPtr&& other) noexcept : mObject(other.mObject) { other.mObject = nullptr; }
  ~IPtr()
  {
    if (mObject)
      mObject->release();
  }

  IPtr& operator=(const IPtr& other)
  {
    IPtr(other).swap(*this);
    return *this;
  }
  IPtr& operator=(IPtr&& other) noexcept
  {
    IPtr(std::move(other)).swap(*this);
    return *this;
  }

  T* get() const { return mObject; }
  T* operator->() const { return mObject; }
  explicit operator bool() const { return mObject != nullptr; }

  void reset(T* object = nullptr, bool addRef = true) { IPtr(object, addRef).swap(*this); }
  // Hands the reference to the caller.
  T* take()
  {
    T* object = mObject;
    mObject = nullptr;
    return object;
  }
  void swap(IPtr& other) noexcept { std::swap(mObject, other.mObject); }

private:
  T* mObject = nullptr;
};

// Takes over a reference the caller owns (a new object, a createView answer).
template <class T>
IPtr<T> owned(T* object)
{
  return IPtr<T>(object, false);
}

// The face I of an object, as a new reference, or null when it has none.
template <class I>
IPtr<I> queryInterfaceOf(FUnknown* object)
{
  void* face = nullptr;
  if (!object || object->queryInterface(I::iid, &face) != kResultOk || !face)
    return IPtr<I>();
  return IPtr<I>(static_cast<I*>(face), false);
}

} // namespace Steinberg
