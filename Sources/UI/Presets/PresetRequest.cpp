/*
 * Hands out registry requests under rising ids and finds or drops them by id with a linear scan.
 * The counter starts one below firstId, so with firstId 0 it wraps from UINT32_MAX to 0 on the
 * first create.
 */
#include "Sources/UI/Presets/PresetRequest.h"

namespace zan {

CPresetRequest& CPresetRequestList::create()
{
  CPresetRequest* request = mRequests.addNew();
  request->id = ++mCounter;
  return *request;
}

CPresetRequest* CPresetRequestList::find(uint32_t id)
{
  for (int32_t i = 0; i < mRequests.count(); ++i)
    if (mRequests[i].id == id)
      return &mRequests[i];
  return nullptr;
}

bool CPresetRequestList::remove(uint32_t id)
{
  for (int32_t i = 0; i < mRequests.count(); ++i)
    if (mRequests[i].id == id) {
      mRequests.removeAt(i);
      return true;
    }
  return false;
}

} // namespace zan
