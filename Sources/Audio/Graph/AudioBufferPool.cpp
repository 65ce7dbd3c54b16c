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
    index = bytes > 0 ? (bytes - 1) / kGranule : 0;
    if (void* data = takeFromList(mLists[index]))
      return data;
    // A zero or negative request still gets a whole granule, so that the
    // buffer serves every later request of its list.
    capacity = (index + 1) * kGranule;
  } else {
    index = kListCount - 1;
    void*& head = mLists[index];
    if (head && header(head)->capacity >= bytes)
      return takeFromList(head);
    if (void* tooSmall = takeFromList(head))
      CMemPool::free(header(tooSmall)->block);
    capacity = bytes;
  }

  void* block = CMemPool::allocate(uint64_t(capacity) + kBlockExtra);
  if (!block)
    return nullptr;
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
