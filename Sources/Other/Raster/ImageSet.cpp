/*
 * Reads and writes the image set's stream form and keeps its slot list and range map. read takes
 * the version word and, for kVersion, fills a scratch set through readForm: that decompresses the
 * block into the scratch set's body, then readBody parses ranges and images out of it. takeContent
 * then moves everything across, so this set changes only after the whole read succeeds. write
 * builds the body in a sequence buffer, in the order readBody parses it, and compresses it as one
 * block. setImage owns every image handed to it, and readBody relies on that on every path.
 */
#include "Sources/Other/Raster/ImageSet.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

#include <cstdio>

namespace zan {

namespace {

// Block ID that write uses and readForm expects for the single compressed block; both sides must
// use the same value.
constexpr uint32_t kBlockId = 0;

// Returned by getBody when there is no body; being static, the returned reference stays valid.
const CByteBuffer kNoBody;

} // namespace

CImageSet::~CImageSet()
{
  clear();
}

void CImageSet::clear()
{
  for (int32_t i = mImages.count() - 1; i >= 0; --i)
    delete mImages[i];
  mImages.clear();
  mRanges.clear();
}

CError* CImageSet::read(CInputStream* stream)
{
  uint32_t version = 0;
  if (CError* e = stream->readValue(version))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // A scratch set: on any failure it is destroyed with its partial content, and this set keeps
  // what it held.
  CImageSet incoming;
  // Another version reads as an empty set.
  if (version == kVersion)
    if (CError* e = incoming.readForm(stream))
      return ZAN_ERROR_PASS(e, gEmptyString);
  // For another version, incoming is still empty, so this set is emptied too.
  takeContent(incoming);
  return nullptr;
}

CError* CImageSet::readForm(CInputStream* stream)
{
  // The body buffer exists before parsing, because the images readBody makes keep pointers into
  // its bytes.
  if (CError* e = stream->readCompressedDataSQZR(*mBody.create(), kBlockId))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = readBody())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

void CImageSet::takeContent(CImageSet& other)
{
  // The layers go before the body they point into.
  clear();
  mBody.reset();
  // The pointer array is copied and then other's is cleared, so each image has one owner;
  // otherwise other's destructor would delete images now held here.
  mImages = other.mImages;
  other.mImages.clear();
  mRanges.swap(other.mRanges);
  // Only the buffer pointer changes hands, so its bytes stay where the images point.
  mBody.reset(other.mBody.release());
}

const CByteBuffer& CImageSet::getBody() const
{
  return mBody ? *mBody : kNoBody;
}

CError* CImageSet::readBody()
{
  // A static reader, so that the layers keep their pixels in the body.
  CMemoryReaderStatic body(mBody->data(), int32_t(mBody->size()));
  uint32_t rangeCount = 0;
  if (CError* e = body.readValue(rangeCount))
    return ZAN_ERROR_PASS(e, gEmptyString);
  for (uint32_t i = 0; i < rangeCount; ++i) {
    CString name;
    CImageRange read;
    if (CError* e = body.readString(name))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = body.readValue(read.firstSlot))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = body.readValue(read.lastSlot))
      return ZAN_ERROR_PASS(e, gEmptyString);
    // insertRange finds or adds by name, so a repeated name in the stream overwrites the earlier
    // range.
    insertRange(name) = read;
  }
  uint32_t imageCount = 0;
  if (CError* e = body.readValue(imageCount))
    return ZAN_ERROR_PASS(e, gEmptyString);
  for (uint32_t i = 0; i < imageCount; ++i) {
    uint32_t slot = 0;
    if (CError* e = body.readValue(slot))
      return ZAN_ERROR_PASS(e, gEmptyString);
    CImage* image = new CImage;
    // The image is not owned by the set yet, so it is deleted here on failure.
    if (CError* e = image->read(body)) {
      delete image;
      return ZAN_ERROR_PASS(e, gEmptyString);
    }
    // No delete here: setImage has already taken or deleted the image, including when it refuses
    // the slot. A repeated slot replaces and deletes the earlier image.
    if (CError* e = setImage(slot, image))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CImageSet::write(COutputStream* stream)
{
  if (CError* e = stream->writeValue(kVersion))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Writing to the sequence buffer never fails; the reports pass through
  // all the same.
  CWriteSeqBuffer body;
  if (CError* e = body.writeValue(mRanges.count()))
    return ZAN_ERROR_PASS(e, gEmptyString);
  for (const auto& range : mRanges) {
    if (CError* e = body.writeString(range.key))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = body.writeValue(range.value.firstSlot))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = body.writeValue(range.value.lastSlot))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  // Only occupied slots are counted and written, each with its index, so empty slots in between
  // read back as nulls again.
  uint32_t imageCount = 0;
  for (const CImage* image : mImages)
    imageCount += image ? 1 : 0;
  if (CError* e = body.writeValue(imageCount))
    return ZAN_ERROR_PASS(e, gEmptyString);
  for (int32_t slot = 0; slot < mImages.count(); ++slot) {
    if (!mImages[slot])
      continue;
    if (CError* e = body.writeValue(uint32_t(slot)))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = mImages[slot]->write(body))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  CByteBuffer bytes;
  body.getData(bytes);
  if (CError* e = stream->writeCompressedDataSQZR(bytes, kBlockId))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CImageSet::setImage(uint32_t slot, CImage* image)
{
  // Checked before any growth, so a huge slot number from a file never makes the list grow.
  if (slot > kMaxSlot) {
    delete image;
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CImageSet_setImage_SlotTooHigh Image slot %1 is above %2.",
                         CString::fromInt64(slot), CString::fromInt64(kMaxSlot));
  }
  const int32_t index = int32_t(slot);
  if (index >= mImages.count()) {
    // Capacity grows in growCapacity steps until it exceeds index and is reserved once, then nulls
    // pad the list; for slot 10 in an empty list the count becomes 11.
    int32_t capacity = mImages.capacity();
    while (capacity <= index)
      capacity = growCapacity(capacity);
    mImages.reserve(capacity);
    while (mImages.count() <= index)
      mImages.add(nullptr);
  }
  // Whatever occupied the slot before is deleted.
  delete mImages[index];
  mImages[index] = image;
  return nullptr;
}

CImageRange& CImageSet::insertRange(const CString& name)
{
  return mRanges.findOrAdd(name)->value;
}

int32_t CImageSet::findRange(const CString& name, const CString& context) const
{
  if (const auto* node = mRanges.find(name))
    return int32_t(node->value.firstSlot);
  // Empty names fall back to slot 0 without any console line.
  if (name.isEmpty())
    return 0;
  // snprintf truncates the line to the buffer, so a very long name or context is cut off.
  char line[1280];
  const CString narrowName = name.getNarrow();
  if (context.isEmpty()) {
    std::snprintf(line, sizeof line, "Range not found <%s>", narrowName.narrow());
  } else {
    const CString narrowContext = context.getNarrow();
    std::snprintf(line, sizeof line, "Range not found <%s> // %s", narrowName.narrow(), narrowContext.narrow());
  }
  writeConsole(line, true);
  return 0;
}

} // namespace zan
