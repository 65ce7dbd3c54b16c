/*
 * Keeps a parameter's string and raw items in a map keyed by id, each item built in the memory
 * pool and owned by its map slot. Adding goes through storeNew, which raises the last id before
 * storing, so a fresh collection hands out 1, 2, 3 and 0 stays free to mean no item. Copies clone
 * every item under its own id. Load reads a record into a separate collection, which replaces this
 * one's map only after every item has loaded.
 */
#include "Sources/Audio/Params/AudioParamData.h"

#include "Sources/Core/Runtime/MemPool.h"

#include <new>
#include <utility>

namespace zan {

namespace {

template <class T, class... Args>
T* newItem(Args&&... args)
{
  // Placement new in pool storage of sizeof(T); store then hands the pointer to the map's owned
  // pointer.
  return new (CMemPool::allocateOrAbort(sizeof(T))) T(std::forward<Args>(args)...);
}

// What getRaw answers for a missing id or a string item; handed out const,
// so it never holds bytes.
CByteBuffer sEmptyRaw;

} // namespace

// Items ---------------------------------------------------------------------------

CAudioParamDataItem* CAudioParamDataItemString::clone() const
{
  return newItem<CAudioParamDataItemString>(mText);
}

CError* CAudioParamDataItemString::save(COutputStream& stream) const
{
  if (CError* e = stream.writeString(mText))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioParamDataItemString::load(CInputStream& stream)
{
  if (CError* e = stream.readString(mText))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Writers that cannot store an empty text store one blank.
  if (mText == " ")
    mText = "";
  return nullptr;
}

CAudioParamDataItem* CAudioParamDataItemRaw::clone() const
{
  return newItem<CAudioParamDataItemRaw>(mBytes);
}

CError* CAudioParamDataItemRaw::save(COutputStream& stream) const
{
  if (CError* e = stream.writeBuffer(mBytes))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioParamDataItemRaw::load(CInputStream& stream)
{
  // The count is checked against the bytes the stream has left before the
  // buffer is sized.
  if (CError* e = stream.readBuffer(mBytes))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Collection --------------------------------------------------------------------------

CAudioParamData::CAudioParamData(const CAudioParamData& other) : mLastId(other.mLastId)
{
  copyItems(other);
}

CAudioParamData& CAudioParamData::operator=(const CAudioParamData& other)
{
  if (this != &other) {
    // Cleared first: store only replaces ids that other has, so items here under other ids would
    // otherwise survive.
    mItems.clear();
    mLastId = other.mLastId;
    copyItems(other);
  }
  return *this;
}

void CAudioParamData::copyItems(const CAudioParamData& other)
{
  for (auto& node : other.mItems)
    store(uint32_t(node.key), node.value->clone());
}

void CAudioParamData::store(uint32_t id, CAudioParamDataItem* item)
{
  // findOrAdd gives the slot for id, new or existing; reset deletes any item already there, so a
  // repeated id keeps the last item stored.
  mItems.findOrAdd(int32_t(id))->value.reset(item);
}

uint32_t CAudioParamData::storeNew(CAudioParamDataItem* item)
{
  // Raised before storing: last id 3 stores under 4 and returns 4. Removed ids lie at or below the
  // last id, so they are not reused.
  ++mLastId;
  store(mLastId, item);
  return mLastId;
}

uint32_t CAudioParamData::addString(const CString& text)
{
  return storeNew(newItem<CAudioParamDataItemString>(text));
}

uint32_t CAudioParamData::addRaw(const CByteBuffer& bytes)
{
  return storeNew(newItem<CAudioParamDataItemRaw>(bytes));
}

uint32_t CAudioParamData::addRaw(CByteBuffer&& bytes)
{
  CAudioParamDataItemRaw* item = newItem<CAudioParamDataItemRaw>();
  item->bytes().takeFrom(bytes);
  return storeNew(item);
}

uint32_t CAudioParamData::addEmptyRaw()
{
  return storeNew(newItem<CAudioParamDataItemRaw>());
}

uint32_t CAudioParamData::copyItem(const CAudioParamData& source, uint32_t id)
{
  const CAudioParamDataItem* item = source.findItem(id);
  // 0 marks the missing item; storeNew starts at 1.
  if (!item)
    return 0;
  // Cloned before storing: source may be this collection.
  return storeNew(item->clone());
}

void CAudioParamData::remove(uint32_t id)
{
  mItems.removeKey(int32_t(id));
}

const CAudioParamDataItem* CAudioParamData::findItem(uint32_t id) const
{
  const CItemMap::Node* node = mItems.find(int32_t(id));
  return node ? node->value.get() : nullptr;
}

const CString& CAudioParamData::getString(uint32_t id) const
{
  const CAudioParamDataItem* item = findItem(id);
  // The type number is checked before the cast, so a raw item under the id gives the empty string.
  if (!item || item->getType() != CAudioParamDataItem::kString)
    return gEmptyString;
  return static_cast<const CAudioParamDataItemString*>(item)->getText();
}

const CByteBuffer& CAudioParamData::getRaw(uint32_t id) const
{
  const CAudioParamDataItem* item = findItem(id);
  if (!item || item->getType() != CAudioParamDataItem::kRaw)
    return sEmptyRaw;
  return static_cast<const CAudioParamDataItemRaw*>(item)->getBytes();
}

void CAudioParamData::releaseEmptyRaw()
{
  // Leaves it as it was made: no bytes and no storage.
  CByteBuffer freed;
  freed.takeFrom(sEmptyRaw);
}

CError* CAudioParamData::save(COutputStream& stream) const
{
  if (CError* e = stream.writeValue(uint32_t(mItems.count())))
    return ZAN_ERROR_PASS(e, gEmptyString);
  for (auto& node : mItems) {
    const CAudioParamDataItem& item = *node.value;
    // Per item: id, type, then the item's own record. The first failing step ends the save and
    // leaves the stream part-written.
    CError* e = stream.writeValue(uint32_t(node.key));
    if (!e)
      e = stream.writeValue(item.getType());
    if (!e)
      e = item.save(stream);
    if (e)
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CAudioParamData::load(CInputStream& stream)
{
  // Read aside and taken over whole: a failed load changes nothing.
  CAudioParamData incoming;
  uint32_t count = 0;
  if (CError* e = stream.readValue(count))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Nothing is sized by the count: every item needs its own bytes.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    uint32_t type = 0;
    if (CError* e = stream.readValue(id))
      return ZAN_ERROR_PASS(e, gEmptyString);
    // The highest id read becomes the last id, compared as signed: ids 3, 7, 5 leave 7, so new
    // items go on from 8.
    if (int32_t(id) > int32_t(incoming.mLastId))
      incoming.mLastId = id;
    if (CError* e = stream.readValue(type))
      return ZAN_ERROR_PASS(e, gEmptyString);
    CAudioParamDataItem* item = nullptr;
    if (type == CAudioParamDataItem::kRaw)
      item = newItem<CAudioParamDataItemRaw>();
    else if (type == CAudioParamDataItem::kString)
      item = newItem<CAudioParamDataItemString>();
    else
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamData_load_TypeError Unknown data type %1 encountered",
                           CString::fromInt64(type));
    // Stored before its own load so that incoming owns it, and a failed load deletes it along with
    // incoming. A repeated id in the record replaces the earlier item.
    incoming.store(id, item);
    if (CError* e = item->load(stream))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  // Only here is this collection changed: the old items move into incoming and are deleted with it
  // at return. The last id becomes the record's highest, not the larger of the old and new values.
  mItems.swap(incoming.mItems);
  mLastId = incoming.mLastId;
  return nullptr;
}

} // namespace zan
