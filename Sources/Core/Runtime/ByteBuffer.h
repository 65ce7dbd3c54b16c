#pragma once
// Raw bytes with 64 bytes of storage inside the object: UTF-8 texts (the size
// then counts the closing zero), compressed payloads, stored values.

#include "Sources/Core/Runtime/CheckedObject.h"

#include <cstdint>

namespace zan {

class CString;

class CByteBuffer : public CCheckedObject
{
public:
  static constexpr uint32_t kInlineBytes = 64;

  CByteBuffer() noexcept : mSize(0), mData(nullptr) {}
  CByteBuffer(const CByteBuffer& other);
  CByteBuffer& operator=(const CByteBuffer& other);
  ~CByteBuffer();

  // Sets the size keeping the content; a block moves to exactly n bytes.
  void resize(int32_t n);
  // Sets the size without keeping the content; a block is released first.
  void setSize(uint32_t n);
  // Takes other's bytes (its block, without copying, when it has one) and
  // leaves other with no bytes and no storage.
  void takeFrom(CByteBuffer& other);

  uint32_t size() const { return mSize; }
  uint8_t* data() { return mData; }
  const uint8_t* data() const { return mData; }
  const char* chars() const { return reinterpret_cast<const char*>(mData); }
  bool isInline() const { return mData == mInline; }

private:
  friend class CString;

  bool isBlock() const { return mData && mData != mInline; }
  // Only lowers the size: the block keeps its room (the UTF-8 writer's end).
  void cutTo(uint32_t n) { mSize = n; }

  uint32_t mSize;
  uint8_t* mData;
  uint8_t mInline[kInlineBytes];
};

} // namespace zan
