/*
 * Hands out buffers from per-size free lists that run through the data itself: a free buffer's
 * first word points to the next one. alloc looks first in the pool's own list, then in the list
 * another thread supplied, and only then asks CMemPool through make. make places a Header
 * kHeaderBytes before the data. release leaves the count at 1 when it lists a buffer, so a buffer
 * taken from a list is ready as it is.
 */
#include "Sources/Audio/Graph/AudioBufferPool.h"

namespace zan {

static_assert(sizeof(CAudioBufferPool::Header) <= CAudioBufferPool::kHeaderBytes,
              "buffer header must fit in front of the data");

CAudioBufferPool::CAudioBufferPool()
{
  for (void*& head : mLists)
    head = nullptr;
}

CAudioBufferPool::~CAudioBufferPool()
{
  for (void*& head : mLists)
    while (void* data = takeFromList(head))
      CMemPool::free(header(data)->block);
  for (CAtomicLifo& supplied : mSupplied)
    while (void* data = supplied.pop())
      CMemPool::free(header(data)->block);
  while (void* record = takeFromList(mRecords))
    CMemPool::free(record);
  while (void* record = mSuppliedRecords.pop())
    CMemPool::free(record);
}

void* CAudioBufferPool::takeFromList(void*& head)
{
  void* data = head;
  if (data)
    head = *static_cast<void**>(data);
  return data;
}

void* CAudioBufferPool::alloc(int32_t bytes)
{
  int32_t index;
  int32_t capacity;
  if (bytes <= kListedMax) {
    // A request of 512 bytes uses list 0. A request of 513 uses list 1 and, if that list is empty,
    // gets a new buffer of 1024 data bytes.
    index = bytes > 0 ? (bytes - 1) / kGranule : 0;
    if (void* data = takeFromList(mLists[index]))
      return data;
    if (void* data = mSupplied[index].pop())
      return data;
    // A zero or negative request still gets a whole granule, so that the
    // buffer serves every later request of its list.
    capacity = (index + 1) * kGranule;
  } else {
    index = kListCount - 1;
    void*& head = mLists[index];
    // Only the head of the shared last list is tried. A head of 200000 bytes serves a request of
    // 150000, while a request of 300000 sends that head back to CMemPool and makes a buffer of
    // exactly 300000.
    if (head && header(head)->capacity >= bytes)
      return takeFromList(head);
    if (void* tooSmall = takeFromList(head))
      CMemPool::free(header(tooSmall)->block);
    capacity = bytes;
  }
  return make(index, capacity);
}

int32_t CAudioBufferPool::supply(int32_t bytes, int32_t count)
{
  if (bytes > kListedMax)
    return 0;
  const int32_t index = listIndex(bytes);
  int32_t made = 0;
  for (; made < count; ++made) {
    void* data = make(index, (index + 1) * kGranule);
    if (!data)
      break;
    mSupplied[index].push(data);
  }
  return made;
}

void* CAudioBufferPool::allocRecord()
{
  if (void* record = takeFromList(mRecords))
    return record;
  if (void* record = mSuppliedRecords.pop())
    return record;
  void* record = CMemPool::allocate(kRecordBytes);
  if (record)
    mMadeRecords.fetch_add(1, std::memory_order_acq_rel);
  return record;
}

int32_t CAudioBufferPool::supplyRecords(int32_t count)
{
  int32_t made = 0;
  for (; made < count; ++made) {
    void* record = CMemPool::allocate(kRecordBytes);
    if (!record)
      break;
    mMadeRecords.fetch_add(1, std::memory_order_acq_rel);
    mSuppliedRecords.push(record);
  }
  return made;
}

void* CAudioBufferPool::make(int32_t index, int32_t capacity)
{
  void* block = CMemPool::allocate(uint64_t(capacity) + kBlockExtra);
  if (!block)
    return nullptr;
  // Every buffer is counted here, whether alloc or supply asked for it, so madeCount covers both.
  // The atomic add lets another thread read the count.
  mMade[index].fetch_add(1, std::memory_order_acq_rel);
  void* data = static_cast<char*>(block) + kHeaderBytes;
  Header* h = header(data);
  h->block = block;
  h->lists = mLists;
  h->index = index;
  h->capacity = capacity;
  h->refCount = 1;
  return data;
}

} // namespace zan
