#pragma once
// A pointer field that owns the pool record it points to: the record is
// destroyed and released with its owner. Records derived from another type
// are fine as long as that type's destructor is virtual: the pool finds a
// block's size by itself.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/MemPool.h"

#include <new>
#include <utility>

namespace zan {

template <class T>
class COwnedPtr : public CCheckedObject
{
public:
  COwnedPtr() noexcept : mRecord(nullptr) {}
  // Takes over a record allocated from the pool.
  explicit COwnedPtr(T* record) noexcept : mRecord(record) {}
  COwnedPtr(const COwnedPtr&) = delete;
  COwnedPtr& operator=(const COwnedPtr&) = delete;
  ~COwnedPtr() { reset(); }

  // Replaces the record by a new one made in a pool block.
  template <class R = T, class... Args>
  R* create(Args&&... args)
  {
    R* record = new (CMemPool::allocateOrAbort(sizeof(R))) R(std::forward<Args>(args)...);
    reset(record);
    return record;
  }

  void reset(T* record = nullptr)
  {
    T* old = mRecord;
    mRecord = record;
    if (old) {
      old->~T();
      CMemPool::free(old);
    }
  }

  // Hands the record over; the pointer becomes null.
  T* release()
  {
    T* record = mRecord;
    mRecord = nullptr;
    return record;
  }

  T* get() const { return mRecord; }
  T* operator->() const { return mRecord; }
  T& operator*() const { return *mRecord; }
  explicit operator bool() const { return mRecord != nullptr; }

private:
  T* mRecord;
};

static_assert(sizeof(COwnedPtr<int>) == sizeof(int*), "an owning field costs one pointer");

} // namespace zan
