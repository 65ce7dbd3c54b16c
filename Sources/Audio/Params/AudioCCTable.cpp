#include "Sources/Audio/Params/AudioCCTable.h"

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <algorithm>
#include <iterator>

namespace zan {

CAudioCCTable::CAudioCCTable() : CAppDataListener<CObject>(this), mDataName("ccmap")
{
  initRecursiveMutex(&mMutex, "controller table mutex");
}

CAudioCCTable::~CAudioCCTable()
{
  CUpdateListener::detach();
  destroyMutex(&mMutex);
}

CObject* CAudioCCTable::createObject()
{
  return createInPool<CAudioCCTable>();
}

CError* CAudioCCTable::initChilds()
{
  if (CError* e = CObject::initChilds())
    return e;
  setNotifier(gAppDataLocal, uint64_t(uintptr_t(&mDataName)));
  if (CError* e = loadMap()) {
    CError::print(e);
    CError::destroy(e);
  }
  return nullptr;
}

void CAudioCCTable::detachListeners()
{
  CUpdateListener::detach();
  CObject::detachListeners();
}

CError* CAudioCCTable::loadMap()
{
  CByteBuffer data;
  if (gAppDataLocal)
    gAppDataLocal->readData(mDataName, data, kAppDataRawId, false);
  return readMap(data.data(), int32_t(data.size()));
}

CError* CAudioCCTable::readMap(const uint8_t* data, int32_t size)
{
  // Read whole before anything changes: a damaged record keeps the map in use.
  CAudioParam* slots[kSlotCount] = {};
  if (size > 0) {
    CMemoryReader reader(data, size);
    uint32_t count = 0;
    if (CError* e = reader.readValue(count))
      return ZAN_ERROR_PASS(e, getFullName());
    CString name;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t controller = 0;
      if (CError* e = reader.readValue(controller))
        return ZAN_ERROR_PASS(e, getFullName());
      if (CError* e = reader.readString(name))
        return ZAN_ERROR_PASS(e, getFullName());
      if (controller >= uint32_t(kSlotCount))
        continue;
      // Parameters live in the collector, not the tree: no name finds one yet.
      slots[controller] = dynamic_cast<CAudioParam*>(findObject(name));
    }
  }
  CMutexGuard guard(&mMutex);
  std::copy(std::begin(slots), std::end(slots), std::begin(mSlots));
  return nullptr;
}

CAudioParam* CAudioCCTable::getSlot(int32_t controller)
{
  if (controller < 0 || controller >= kSlotCount)
    return nullptr;
  CMutexGuard guard(&mMutex);
  return mSlots[controller];
}

} // namespace zan
