#pragma once
// What a DSP block call needs of its context, the buffer-pool set: the call
// record that carries a block's arguments and the base of the workspaces the
// set owns. The blocks themselves and their descriptors live with the filters.

#include "Sources/Core/Runtime/MemPool.h"

#include <cstdint>

namespace zan {

struct CKELDABlockDesc;

// One block call's arguments; recycled through the context's free list.
struct CKELDACall
{
  const CKELDABlockDesc* descriptor;
  int32_t count;
  double scalar;
  double* arg0; // destination or state
  double* arg1;
  double* arg2;
  double* arg3;
  double* arg4;
  CKELDACall* next;
};

// A workspace kept once per context under a key (0xFFFF: the filter
// workspace); the context destroys it through this destructor.
class CKELDAContextWorkspace : public CZanMemAllocator
{
public:
  virtual ~CKELDAContextWorkspace() = default;
};

} // namespace zan
