#pragma once
// A singly linked chain of pool records, each holding the link to the next.
// The list owns its records and releases them from the head.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/MemPool.h"

#include <cstdint>
#include <new>
#include <utility>

namespace zan {

template <class T>
class CList : public CCheckedObject
{
public:
  struct Record
  {
    Record* next;
    T value;

    template <class... Args>
    explicit Record(Record* n, Args&&... args) : next(n), value(std::forward<Args>(args)...)
    {
    }
  };

  CList() noexcept : mHead(nullptr), mTail(nullptr) {}
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  ~CList() { clear(); }

  template <class... Args>
  T* addFirst(Args&&... args)
  {
    Record* r = newRecord(mHead, std::forward<Args>(args)...);
    mHead = r;
    if (!mTail)
      mTail = r;
    return &r->value;
  }

  template <class... Args>
  T* addLast(Args&&... args)
  {
    Record* r = newRecord(nullptr, std::forward<Args>(args)...);
    if (mTail)
      mTail->next = r;
    else
      mHead = r;
    mTail = r;
    return &r->value;
  }

  // Releases the first record; false when the list is empty.
  bool removeFirst()
  {
    Record* r = mHead;
    if (!r)
      return false;
    mHead = r->next;
    if (!mHead)
      mTail = nullptr;
    release(r);
    return true;
  }

  // Releases the record holding value; false when it is not in the list.
  bool remove(const T* value)
  {
    Record* before = nullptr;
    for (Record* r = mHead; r; before = r, r = r->next) {
      if (&r->value != value)
        continue;
      (before ? before->next : mHead) = r->next;
      if (mTail == r)
        mTail = before;
      release(r);
      return true;
    }
    return false;
  }

  // Releases every record, following the links from the head.
  void clear()
  {
    while (removeFirst()) {
    }
  }

  bool isEmpty() const { return mHead == nullptr; }
  Record* head() const { return mHead; }

  class Iterator
  {
  public:
    explicit Iterator(Record* r) : mRecord(r) {}
    T& operator*() const { return mRecord->value; }
    T* operator->() const { return &mRecord->value; }
    Iterator& operator++()
    {
      mRecord = mRecord->next;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return mRecord != other.mRecord; }

  private:
    Record* mRecord;
  };
  Iterator begin() const { return Iterator(mHead); }
  Iterator end() const { return Iterator(nullptr); }

private:
  template <class... Args>
  static Record* newRecord(Record* next, Args&&... args)
  {
    return new (CMemPool::allocateOrAbort(sizeof(Record))) Record(next, std::forward<Args>(args)...);
  }

  static void release(Record* r)
  {
    r->~Record();
    CMemPool::free(r);
  }

  Record* mHead;
  Record* mTail;
};

} // namespace zan
