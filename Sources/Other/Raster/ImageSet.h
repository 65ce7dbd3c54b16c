#pragma once
// Numbered slots of images with named ranges of slots: a view names a range
// and indexes the images inside it. Loaded whole as a data set (tag "imgs");
// the decompressed body is kept, and the layers' pixels stay inside it, so
// a set costs one allocation for all its pixels.
//
// Stream form: u32 version 1, then one SQZR block (ID 0) holding the body:
//   u32 range count, per range: string name, u32 first slot, u32 last slot
//   u32 image count, per image: u32 slot, image record (Image.h)
// A version other than 1 reads as an empty set. Written ranges ascend by
// name, images by slot.
//
// Read on one thread while the module loads; afterwards only read (the
// renderer's preparation threads change nothing here but the layers'
// rendition lists, under their own lock).

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Streams/DataSet.h"
#include "Sources/Other/Raster/Image.h"

#include <cstdint>

namespace zan {

struct CImageRange
{
  uint32_t firstSlot = 0;
  // Inclusive; kept and written back, read by no lookup.
  uint32_t lastSlot = 0xFFFFFFFFu;
};

static_assert(sizeof(CImageRange) == 8, "two u32 slots, as stored");

class CImageSet : public CDataSet, public CZanMemAllocator
{
public:
  static constexpr uint32_t kTypeTag = makeBlockId("imgs");
  static constexpr uint32_t kVersion = 1;
  // Slots a file may name: the list grows to the highest one.
  static constexpr uint32_t kMaxSlot = 65535;

  CImageSet() = default;
  ~CImageSet() override;
  CImageSet(const CImageSet&) = delete;
  CImageSet& operator=(const CImageSet&) = delete;

  uint32_t getTypeTag() const override { return kTypeTag; }
  // Replaces everything by the stream's, all or nothing: the set is read
  // aside and taken over whole, so after a failure it is as it was.
  [[nodiscard]] CError* read(CInputStream* stream) override;
  [[nodiscard]] CError* write(COutputStream* stream) override;

  // Takes the image (pool-allocated) in every case. Grows the list with
  // null slots up to slot; an image already there is deleted. Slots above
  // kMaxSlot are refused (and the image deleted) before anything grows.
  [[nodiscard]] CError* setImage(uint32_t slot, CImage* image);
  // The range of that name, made (first slot 0, last slot all ones) when
  // there is none.
  CImageRange& insertRange(const CString& name);
  // The first slot of the range of exactly that name; 0 when there is none,
  // after the console line "Range not found <name>" (and " // context" when
  // one is given) unless the name is empty.
  int32_t findRange(const CString& name, const CString& context = gEmptyString) const;
  // Deletes every image (last slot first) and every range.
  void clear();

  // Highest slot used + 1.
  int32_t getImageCount() const { return mImages.count(); }
  // Null for an empty slot or one outside the list.
  CImage* getImage(int32_t slot) const { return slot >= 0 && slot < mImages.count() ? mImages[slot] : nullptr; }
  const CMap<CString, CImageRange>& getRanges() const { return mRanges; }
  // The decompressed body of the last read (empty without one).
  const CByteBuffer& getBody() const;

protected:
  // Everything of other's becomes this set's (what this set held is
  // deleted); other is left empty.
  void takeContent(CImageSet& other);

private:
  // The SQZR block and the body behind the version word, into an empty set.
  [[nodiscard]] CError* readForm(CInputStream* stream);
  [[nodiscard]] CError* readBody();

  CArray<CImage*> mImages;
  CMap<CString, CImageRange> mRanges;
  // A record of its own: layers point into its bytes, inline ones too, so
  // it changes hands by pointer and never moves.
  COwnedPtr<CByteBuffer> mBody;
};

} // namespace zan
