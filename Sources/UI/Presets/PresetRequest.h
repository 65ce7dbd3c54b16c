#pragma once
// The preset objects' requests to the registry that are not answered yet.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

struct CPresetRequest
{
  uint32_t id = 0;
  bool savePresetToFile = false;
  bool saveBankToFile = false;
  bool storeInBank = false;
  bool insert = false;
  bool replace = false;
  bool setDefault = false;
  CString path;
  int32_t bankIndex = 0;
  // The preset paragraph selected when asked: the answer goes there, not to
  // whatever is selected when it arrives.
  int32_t presetIndex = -1;
};

class CPresetRequestList
{
public:
  explicit CPresetRequestList(uint32_t firstId = 0) : mCounter(firstId - 1) {}

  // A fresh request with the next id, from firstId on.
  CPresetRequest& create();
  CPresetRequest* find(uint32_t id);
  bool remove(uint32_t id);
  int32_t count() const { return mRequests.count(); }

private:
  uint32_t mCounter;
  // Ascending ids.
  COwnedArray<CPresetRequest> mRequests;
};

} // namespace zan
