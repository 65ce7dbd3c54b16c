#pragma once
// The preset manager's requests to the registry that are not answered yet.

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
  // A fresh request with the next id; the first id is 0.
  CPresetRequest& create();
  CPresetRequest* find(uint32_t id);
  bool remove(uint32_t id);
  int32_t count() const { return mRequests.count(); }

private:
  uint32_t mCounter = uint32_t(-1);
  // Ascending ids.
  COwnedArray<CPresetRequest> mRequests;
};

} // namespace zan
