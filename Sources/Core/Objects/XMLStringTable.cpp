#include "Sources/Core/Objects/XMLStringTable.h"

#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/PosStream.h"

#include <cstring>
#include <new>

namespace zan {

namespace {

// The indices of node records are 16 bits wide.
constexpr uint32_t kMaxStrings = 65536;

const char kStringTableDamaged[] = "@zanstr_CXMLStringTable_read_Damaged Definition data '%1' is damaged: %2.";

uint32_t readU32(const uint8_t* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

CXMLStringTable* CXMLStringTable::create(const CString& resourceName)
{
  void* block = CMemPool::allocate(sizeof(CXMLStringTable));
  return block ? new (block) CXMLStringTable(resourceName) : nullptr;
}

CXMLStringTable::CXMLStringTable(const CString& resourceName)
    : mReferences(1), mCount(0), mBlock(nullptr), mBlockSize(0), mBorrowed(0), mResourceName(resourceName)
{
}

CXMLStringTable::~CXMLStringTable()
{
  freeBlock();
}

void CXMLStringTable::release()
{
  if (mReferences.fetch_sub(1, std::memory_order_acq_rel) != 1)
    return;
  this->~CXMLStringTable();
  CMemPool::free(this);
}

void CXMLStringTable::freeBlock()
{
  if (mBlock && !mBorrowed)
    CMemPool::free(const_cast<uint8_t*>(mBlock));
  mBlock = nullptr;
  mBlockSize = 0;
}

CError* CXMLStringTable::checkHeader(uint32_t count, uint32_t blockSize, uint64_t available)
{
  if (count > kMaxStrings)
    return ZAN_ERROR_NEW(gEmptyString, kStringTableDamaged, mResourceName, CString("more than 65536 strings"));
  if (int32_t(blockSize) < 0 || blockSize > available)
    return ZAN_ERROR_NEW(gEmptyString, kStringTableDamaged, mResourceName, CString("string block larger than the data"));
  if (uint64_t(count) * 4 > blockSize)
    return ZAN_ERROR_NEW(gEmptyString, kStringTableDamaged, mResourceName, CString("string offsets beyond the block"));
  return nullptr;
}

CError* CXMLStringTable::read(CPosInputStream& stream)
{
  uint32_t count = 0;
  uint32_t blockSize = 0;
  if (CError* e = stream.readValue(count))
    return ZAN_ERROR_PASS(e, mResourceName);
  if (CError* e = stream.readValue(blockSize))
    return ZAN_ERROR_PASS(e, mResourceName);
  int32_t position = 0;
  int32_t size = 0;
  if (CError* e = stream.getPositionInt(position))
    return ZAN_ERROR_PASS(e, mResourceName);
  if (CError* e = stream.getSizeInt(size))
    return ZAN_ERROR_PASS(e, mResourceName);
  const uint64_t available = size > position ? uint64_t(size - position) : 0;
  if (CError* e = checkHeader(count, blockSize, available))
    return e;
  freeBlock();
  uint8_t* block = static_cast<uint8_t*>(CMemPool::allocate(blockSize ? blockSize : 1));
  if (!block)
    return ZAN_ERROR_NEW(gEmptyString, kStringTableDamaged, mResourceName, CString("no memory for the string block"));
  mBlock = block;
  mBlockSize = blockSize;
  mBorrowed = 0;
  if (CError* e = stream.read(block, int32_t(blockSize)))
    return ZAN_ERROR_PASS(e, mResourceName);
  mCount = count;
  if (CError* e = decode())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CXMLStringTable::readInPlace(const uint8_t* data, uint32_t size, uint32_t& used)
{
  if (size < 8)
    return ZAN_ERROR_NEW(gEmptyString, kStringTableDamaged, mResourceName, CString("shorter than its header"));
  const uint32_t count = readU32(data);
  const uint32_t blockSize = readU32(data + 4);
  if (CError* e = checkHeader(count, blockSize, size - 8))
    return e;
  freeBlock();
  mBlock = data + 8;
  mBlockSize = blockSize;
  mBorrowed = 1;
  mCount = count;
  used = 8 + blockSize;
  if (CError* e = decode())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CXMLStringTable::decode()
{
  mStrings.resize(0);
  mStrings.resize(int32_t(mCount));
  for (uint32_t i = 0; i < mCount; ++i) {
    const uint32_t offset = readU32(mBlock + 4 * i);
    const void* nul = offset < mBlockSize ? std::memchr(mBlock + offset, 0, mBlockSize - offset) : nullptr;
    if (!nul) {
      mCount = 0;
      return ZAN_ERROR_NEW(gEmptyString, kStringTableDamaged, mResourceName,
                           "string " + CString::fromInt(int32_t(i)) + " does not end inside the block");
    }
    const uint8_t* text = mBlock + offset;
    mStrings[int32_t(i)].setUTF8(text, int32_t(static_cast<const uint8_t*>(nul) - text));
  }
  return nullptr;
}

} // namespace zan
