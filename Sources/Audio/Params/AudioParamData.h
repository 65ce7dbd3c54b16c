#pragma once
// The string and raw data items of one parameter storage or value set. The
// values of string and raw parameters are the ids of these items. A
// collection belongs to one owner and is used under that owner's lock.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"

#include <cstdint>

namespace zan {

class CAudioParamDataItem : public CCheckedObject
{
public:
  // The type numbers of the collection record.
  static constexpr uint32_t kString = 1;
  static constexpr uint32_t kRaw = 2;

  virtual ~CAudioParamDataItem() = default;

  // A new pool record of the same class and value, owned by the caller.
  virtual CAudioParamDataItem* clone() const = 0;
  [[nodiscard]] virtual CError* save(COutputStream& stream) const = 0;
  [[nodiscard]] virtual CError* load(CInputStream& stream) = 0;
  virtual uint32_t getType() const = 0;
};

class CAudioParamDataItemString : public CAudioParamDataItem
{
public:
  CAudioParamDataItemString() = default;
  explicit CAudioParamDataItemString(const CString& text) : mText(text) {}

  CAudioParamDataItem* clone() const override;
  [[nodiscard]] CError* save(COutputStream& stream) const override;
  // A text of exactly one blank reads as the empty text.
  [[nodiscard]] CError* load(CInputStream& stream) override;
  uint32_t getType() const override { return kString; }

  const CString& getText() const { return mText; }

private:
  CString mText;
};

class CAudioParamDataItemRaw : public CAudioParamDataItem
{
public:
  CAudioParamDataItemRaw() = default;
  explicit CAudioParamDataItemRaw(const CByteBuffer& bytes) : mBytes(bytes) {}

  CAudioParamDataItem* clone() const override;
  // u32 byte count, then the bytes.
  [[nodiscard]] CError* save(COutputStream& stream) const override;
  [[nodiscard]] CError* load(CInputStream& stream) override;
  uint32_t getType() const override { return kRaw; }

  const CByteBuffer& getBytes() const { return mBytes; }
  CByteBuffer& bytes() { return mBytes; }

private:
  CByteBuffer mBytes;
};

class CAudioParamData : public CCheckedObject
{
public:
  // Ids are u32 but ordered as signed 32-bit values, the order of the
  // record's items.
  using CItemMap = CMap<int32_t, COwnedPtr<CAudioParamDataItem>>;

  CAudioParamData() = default;
  CAudioParamData(const CAudioParamData& other);
  // Clones every item of other under its id and takes other's last id.
  CAudioParamData& operator=(const CAudioParamData& other);
  ~CAudioParamData() = default;

  // Each stores a new item under last id + 1 and returns that id; ids of
  // removed items are not handed out again.
  uint32_t addString(const CString& text);
  uint32_t addRaw(const CByteBuffer& bytes);
  // Takes over the bytes; bytes is left empty.
  uint32_t addRaw(CByteBuffer&& bytes);
  uint32_t addEmptyRaw();
  // A clone of source's item id under a new id here; source may be this
  // collection. An id that source does not hold gives 0 and stores nothing.
  uint32_t copyItem(const CAudioParamData& source, uint32_t id);
  // An id that is not stored does nothing.
  void remove(uint32_t id);

  // The item's text, or the empty string for a missing id or a raw item.
  const CString& getString(uint32_t id) const;
  // The item's bytes, or the process's empty buffer for a missing id or a
  // string item.
  const CByteBuffer& getRaw(uint32_t id) const;
  // Start-up teardown: frees the empty buffer's storage.
  static void releaseEmptyRaw();

  uint32_t getLastId() const { return mLastId; }
  uint32_t getItemCount() const { return mItems.count(); }
  // Null for a missing id.
  const CAudioParamDataItem* findItem(uint32_t id) const;
  // Every item by id, in record order.
  const CItemMap& getItems() const { return mItems; }

  // The collection record: u32 item count, then per item in ascending id
  // order u32 id, u32 type and the item's own record.
  [[nodiscard]] CError* save(COutputStream& stream) const;
  // Replaces everything by the record's items, all or nothing: after a
  // failure the collection is as it was.
  [[nodiscard]] CError* load(CInputStream& stream);

private:
  // Stores item under id, deleting any item there.
  void store(uint32_t id, CAudioParamDataItem* item);
  uint32_t storeNew(CAudioParamDataItem* item);
  void copyItems(const CAudioParamData& other);

  uint32_t mLastId = 0;
  CItemMap mItems;
};

} // namespace zan
