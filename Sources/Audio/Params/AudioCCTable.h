#pragma once
// "audio:cctable": the 128 MIDI controller numbers to parameters. The
// assignments are the local store's "ccmap" record (shared by every instance
// on the machine), read once when the instance's tree is built; a damaged
// record is printed, never fatal. The wrapper keeps a pointer to the table.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/UpdateNotifier.h"

#include <cstdint>
#include <pthread.h>

namespace zan {

class CAudioParam;

class CAudioCCTable : public CObject, public CAppDataListener<CObject>
{
public:
  static constexpr int32_t kSlotCount = 128;

  CAudioCCTable();
  ~CAudioCCTable() override;

  static CObject* createObject();

  // Registers with the local store, then loads the map; a failing load is
  // printed and dropped.
  [[nodiscard]] CError* initChilds() override;
  void detachListeners() override;
  // The store's change notice: the map is read only at start.
  void onUpdate(const CUpdate*) override {}

  // Clears every slot and reads "ccmap" (u32 count, then count entries of
  // u32 controller number and a name). Entries read before a damaged one
  // stay; a controller number outside the slots is skipped.
  [[nodiscard]] CError* loadMap();
  // The same over a record in memory.
  [[nodiscard]] CError* readMap(const uint8_t* data, int32_t size);

  // Under the table mutex.
  CAudioParam* getSlot(int32_t controller);

private:
  pthread_mutex_t mMutex;
  CAudioParam* mSlots[kSlotCount] = {};
  // The store's key is the address of this name.
  CString mDataName;
};

} // namespace zan
