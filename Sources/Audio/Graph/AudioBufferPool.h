#pragma once
// Reference-counted, 16-byte aligned work buffers of the audio graph, and
// small records that chain them (a convolver stage's nodes). One pool is used
// by one thread at a time, so taking and releasing neither lock nor use
// atomics. Another thread may supply buffers and records ahead of need: they
// wait on lock-free lists of their own, which alloc draws on only when a list
// runs empty.

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Platform/AtomicLifo.h"

#include <atomic>
#include <cstdint>

namespace zan {

class CAudioBufferPool
{
public:
  // Up to kListedMax one list per kGranule bytes, each suppliable; larger
  // buffers share the last list. kListedMax covers the convolver's largest
  // stage buffers (FFTConvolver.cpp checks), so a diffusor's look-ahead can
  // supply all it loads.
  static constexpr int32_t kGranule = 512;
  static constexpr int32_t kListedMax = 131072;
  static constexpr int kListCount = kListedMax / kGranule + 1;

  // Header in front of every buffer; the data starts at the next 16-byte
  // boundary after the count.
  struct Header
  {
    void* block;       // pool block holding header and data
    void** lists;      // owning pool's list heads
    int32_t index;     // list in the owning pool
    int32_t capacity;  // data bytes
    uint32_t refCount;
  };
  static constexpr int32_t kHeaderBytes = 32;
  static constexpr int32_t kBlockExtra = 48;

  CAudioBufferPool();
  ~CAudioBufferPool();
  CAudioBufferPool(const CAudioBufferPool&) = delete;
  CAudioBufferPool& operator=(const CAudioBufferPool&) = delete;

  // A buffer of at least `bytes` bytes with a reference count of 1; null when
  // memory runs out.
  void* alloc(int32_t bytes);

  // The supplying thread (one at a time): count more buffers for the list
  // that serves `bytes` (at most kListedMax), made as alloc would make them;
  // returns how many it made.
  int32_t supply(int32_t bytes, int32_t count);
  // Buffers of that list made so far, from the system or supplied: a count
  // that never falls while the pool lives.
  int32_t madeCount(int32_t bytes) const { return mMade[listIndex(bytes)].load(std::memory_order_acquire); }
  // The list that serves `bytes`.
  static int32_t listIndex(int32_t bytes)
  {
    return bytes > kListedMax ? kListCount - 1 : (bytes > 0 ? (bytes - 1) / kGranule : 0);
  }

  // One more holder of the buffer; each holder releases it once.
  static void addRef(void* data) { ++header(data)->refCount; }

  // Drops one reference; the last one puts the buffer back on its list.
  // Inline: every block of the graph releases each buffer it read.
  static void release(void* data)
  {
    Header* h = header(data);
    if (h->refCount == 1) {
      void*& head = h->lists[h->index];
      *static_cast<void**>(data) = head;
      head = data;
    } else {
      --h->refCount;
    }
  }

  static Header* header(void* data)
  {
    return reinterpret_cast<Header*>(static_cast<char*>(data) - kHeaderBytes);
  }

  // Records of kRecordBytes, kept like buffers: one given back waits on the
  // pool's list for the next allocRecord, and goes to the system only with
  // the pool. allocRecord answers null when memory runs out.
  static constexpr int32_t kRecordBytes = 16;
  void* allocRecord();
  void releaseRecord(void* record)
  {
    *static_cast<void**>(record) = mRecords;
    mRecords = record;
  }
  // As supply and madeCount, for the records.
  int32_t supplyRecords(int32_t count);
  int32_t madeRecordCount() const { return mMadeRecords.load(std::memory_order_acquire); }

private:
  static void* takeFromList(void*& head);
  // A new buffer of the list, from the system.
  void* make(int32_t index, int32_t capacity);

  void* mLists[kListCount];
  CAtomicLifo mSupplied[kListCount - 1];
  std::atomic<int32_t> mMade[kListCount] = {};
  void* mRecords = nullptr;
  CAtomicLifo mSuppliedRecords;
  std::atomic<int32_t> mMadeRecords{0};
};

} // namespace zan
