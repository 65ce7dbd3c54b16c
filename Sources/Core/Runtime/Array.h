#pragma once
// Growable arrays with 64 bytes of element storage inside the object. Growth
// is n + 10n/16 + 1, so capacities from empty run 1, 2, 4, 7, 12, 20, ...

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/MemPool.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace zan {

// The growth step shared by every appending container (and the UTF-8 writer).
inline int32_t growCapacity(int32_t capacity)
{
  return int32_t(capacity + (int64_t(capacity) * 10) / 16 + 1);
}

// Elements are moved as bytes, so T must be trivially copyable; records that
// own memory go into a COwnedArray, which holds pointers to them.
template <class T, int N = (64 / sizeof(T) > 0 ? int(64 / sizeof(T)) : 1)>
class CArray : public CCheckedObject
{
  static_assert(std::is_trivially_copyable<T>::value, "CArray moves its elements as bytes");

public:
  static constexpr int kInlineCount = N;

  CArray() noexcept : mCapacity(0), mData(nullptr), mCount(0) {}
  CArray(const CArray& other) : CArray()
  {
    reserve(other.mCount);
    copyFrom(other);
  }
  CArray& operator=(const CArray& other)
  {
    if (this != &other) {
      mCount = 0;
      growTo(other.mCount);
      copyFrom(other);
    }
    return *this;
  }
  ~CArray()
  {
    if (isBlock())
      CMemPool::free(mData);
  }

  // Sets the capacity to n, keeping the first elements; storage that has
  // moved to a block never comes back inline.
  void reserve(int32_t n)
  {
    if (n < 0)
      n = 0;
    const uint64_t bytes = uint64_t(n) * sizeof(T);
    if (!mData) {
      mData = n <= N ? inlineData() : static_cast<T*>(CMemPool::allocateOrAbort(bytes));
    } else if (mData == inlineData()) {
      if (n > N) {
        T* block = static_cast<T*>(CMemPool::allocateOrAbort(bytes));
        std::memcpy(static_cast<void*>(block), mInline, mCapacity * sizeof(T));
        mData = block;
      }
    } else {
      mData = static_cast<T*>(CMemPool::reallocateOrAbort(mData, bytes));
    }
    mCapacity = uint32_t(n);
    if (mCount > n)
      mCount = n; // a smaller capacity drops the elements past it
  }

  T* add(const T& value)
  {
    const T copy = value; // value may live in the storage that is about to move
    T* slot = appendSlot();
    *slot = copy;
    return slot;
  }

  void removeAt(int32_t index)
  {
    assert(index >= 0 && index < mCount);
    std::memmove(static_cast<void*>(mData + index), mData + index + 1, (mCount - index - 1) * sizeof(T));
    --mCount;
  }

  // Drops the elements; the storage stays.
  void clear() { mCount = 0; }

  // Index of the first element equal to value, -1 when there is none.
  int32_t indexOf(const T& value) const
  {
    for (int32_t i = 0; i < mCount; ++i)
      if (mData[i] == value)
        return i;
    return -1;
  }

  // Removes the first element equal to value, keeping the order of the
  // others; false when there is none.
  bool removeFirst(const T& value)
  {
    const int32_t i = indexOf(value);
    if (i < 0)
      return false;
    removeAt(i);
    return true;
  }

  int32_t count() const { return mCount; }
  bool isEmpty() const { return mCount == 0; }
  int32_t capacity() const { return int32_t(mCapacity); }
  bool isInline() const { return mData == inlineData(); }
  T* data() { return mData; }
  const T* data() const { return mData; }

  T& operator[](int32_t i)
  {
    assert(i >= 0 && i < mCount);
    return mData[i];
  }
  const T& operator[](int32_t i) const
  {
    assert(i >= 0 && i < mCount);
    return mData[i];
  }

  T* begin() { return mData; }
  T* end() { return mData + mCount; }
  const T* begin() const { return mData; }
  const T* end() const { return mData + mCount; }

protected:
  // Room for one more element at index count; count grows by one.
  T* appendSlot()
  {
    if (int64_t(mCount) == int64_t(mCapacity)) {
      int32_t cap = int32_t(mCapacity);
      while (cap <= mCount)
        cap = growCapacity(cap);
      reserve(cap);
    }
    return mData + mCount++;
  }

  // Grows by the growth rule until the capacity reaches n.
  void growTo(int32_t n)
  {
    int32_t cap = int32_t(mCapacity);
    if (cap >= n && mData)
      return;
    while (cap < n)
      cap = growCapacity(cap);
    reserve(cap);
  }

  void setCount(int32_t n) { mCount = n; }

private:
  bool isBlock() const { return mData && mData != inlineData(); }
  T* inlineData() { return reinterpret_cast<T*>(mInline); }
  const T* inlineData() const { return reinterpret_cast<const T*>(mInline); }

  void copyFrom(const CArray& other)
  {
    if (other.mCount)
      std::memcpy(static_cast<void*>(mData), other.mData, other.mCount * sizeof(T));
    mCount = other.mCount;
  }

  uint32_t mCapacity;
  T* mData;
  alignas(T) unsigned char mInline[N * sizeof(T)];
  int32_t mCount;
};

// An array of records it owns: each record is its own pool block, destroyed
// and released from the last to the first.
template <class R>
class COwnedArray : public CArray<R*>
{
  using Base = CArray<R*>;

public:
  COwnedArray() noexcept = default;
  COwnedArray(const COwnedArray&) = delete;
  COwnedArray& operator=(const COwnedArray&) = delete;
  ~COwnedArray() { clear(); }

  template <class... Args>
  R* addNew(Args&&... args)
  {
    R* record = new (CMemPool::allocateOrAbort(sizeof(R))) R(std::forward<Args>(args)...);
    *Base::appendSlot() = record;
    return record;
  }

  // Releases every record, the last first; the pointer storage stays.
  void clear()
  {
    for (int32_t i = Base::count() - 1; i >= 0; --i)
      release(Base::data()[i]);
    Base::clear();
  }

  void removeAt(int32_t index)
  {
    assert(index >= 0 && index < Base::count());
    release(Base::data()[index]);
    Base::removeAt(index);
  }

  R& operator[](int32_t i) { return *Base::operator[](i); }
  const R& operator[](int32_t i) const { return *Base::operator[](i); }

protected:
  static void release(R* record)
  {
    record->~R();
    CMemPool::free(record);
  }
};

} // namespace zan
