#pragma once
// Reference-counted, 16-byte aligned work buffers of the audio graph. One pool
// is used by one thread at a time, so nothing here locks or uses atomics.

#include "Sources/Core/Runtime/MemPool.h"

#include <cstdint>

namespace zan {

class CAudioBufferPool
{
public:
  static constexpr int kListCount = 129;
  static constexpr int32_t kListedMax = 65536; // up to here: one list per 512 bytes
  static constexpr int32_t kGranule = 512;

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

private:
  static void* takeFromList(void*& head);

  void* mLists[kListCount];
};

} // namespace zan
