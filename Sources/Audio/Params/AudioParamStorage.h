#pragma once
// Parameter values: a storage holds value groups (one per processing group),
// each an array of elements of a fixed number of sub-values; changes travel
// as value sets. String and raw values are ids of items in the storage's own
// collection. A storage has no lock: its owner serialises every access (a
// parameter's mutex; the audio side works on its own copies).

#include "Sources/Audio/Params/AudioParamData.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"

#include <cstdint>

namespace zan {

class CAudioParamInfo;

// Data types of parameter values.
enum CAudioParamDataType : uint32_t
{
  kParamFloat = 0,
  kParamString = 1,
  kParamRaw = 2,
};

// What must agree for storages and value sets to be compatible.
struct CAudioParamLayout
{
  int32_t elementSize = 1; // sub-values per element, >= 1; 1 for string and raw data
  uint32_t dataType = kParamFloat;
  bool singleGroup = false;
  bool singleElement = false;

  bool operator==(const CAudioParamLayout& o) const
  {
    return elementSize == o.elementSize && dataType == o.dataType && singleGroup == o.singleGroup &&
           singleElement == o.singleElement;
  }
  bool operator!=(const CAudioParamLayout& o) const { return !(*this == o); }
};

// A change of values: count elements from first on in group, or with group
// kWholeStorage the whole storage replaced by one group of these values.
// Owns nothing: values and items belong to the writer.
struct CAudioParamValueSet
{
  static constexpr uint32_t kWholeStorage = 9999;
  // Values before the first element of a set read from outside (first x
  // element size): a gap there is filled, so it sizes memory.
  static constexpr uint64_t kMaxGapValues = 1u << 16;

  uint32_t group = 0;
  uint32_t first = 0;
  int32_t count = 0;
  bool truncate = false; // the group ends at first + count afterwards
  const void* changer = nullptr; // never serialised
  CAudioParamLayout layout;
  // count x element size values (float), or count ids into items.
  const double* values = nullptr;
  const CAudioParamData* items = nullptr;
};

// Where a value set read from a record keeps its values and items.
struct CAudioParamValueHolder
{
  CArray<double> values;
  CAudioParamData items;
};

class CAudioParamStorage : public CCheckedObject
{
public:
  CAudioParamStorage() = default;
  CAudioParamStorage(const CAudioParamStorage&) = delete;
  CAudioParamStorage& operator=(const CAudioParamStorage&) = delete;
  ~CAudioParamStorage();

  // Frees everything and takes the layout; the storage is then initialised.
  void setLayout(const CAudioParamLayout& layout);
  // Frees groups, items and base values; layout and initialised flag stay.
  void clear();
  // Layout, base values and groups of source, items copied; an
  // uninitialised source leaves this storage uninitialised too.
  void copyFrom(const CAudioParamStorage& source);
  // The groups of source (same layout), items copied; base values stay.
  void copyGroupsFrom(const CAudioParamStorage& source);

  const CAudioParamLayout& getLayout() const { return mLayout; }
  bool isInitialised() const { return mInitialised; }
  bool isFloat() const { return mLayout.dataType == kParamFloat; }

  // Grows with empty groups or removes groups from the last one down,
  // releasing the items they reference; returns the new count.
  int32_t setGroupCount(int32_t n);
  int32_t getGroupCount() const { return mCounts.count(); }
  int32_t getElementCount(int32_t group) const { return mCounts[group]; }
  // Element-major: element k's sub-values at k x element size; null for an
  // empty group.
  const double* getGroupValues(int32_t group) const { return mBlocks[group]; }
  // The whole of a group as a value set that makes another storage's group
  // equal to it; it points into this storage.
  CAudioParamValueSet groupSet(int32_t group) const;
  double* groupValues(int32_t group) { return mBlocks[group]; }

  const CAudioParamData& getItems() const { return mItems; }
  CAudioParamData& items() { return mItems; }

  // The template new elements are filled from (ids in this storage's items
  // for string and raw data).
  const CArray<double>& getBaseValues() const { return mBaseValues; }
  // A copy of n values; string and raw ids are copied from source into this
  // storage's items.
  void setBaseValues(const double* values, int32_t n, const CAudioParamData* source);
  void setBaseValues(const CArray<double>& values, const CAudioParamData* source);
  // Base values := group 0 (ids copied as numbers), or none without groups.
  void setBaseFromFirstGroup();

  // Merges a value set; one of another layout, or any but a whole-storage
  // set before a layout was given, changes nothing. The values of a
  // whole-storage set must not lie in this storage (it is cleared first).
  void applyValues(const CAudioParamValueSet& set);
  // Layout, base values and groups from the description's defaults: all
  // groups (group -1) or one, each cut to maxElement + 1 elements unless
  // maxElement is -1.
  void copyDefaults(const CAudioParamInfo& desc, int32_t group, int32_t maxElement);
  // Every sub-value j into the closed interval between the description's
  // minimum j and maximum j; NaN becomes the smaller bound.
  void clampValues(const CAudioParamInfo& desc);

  // The storage record of all groups (group -1) or of one.
  [[nodiscard]] CError* save(COutputStream& stream, int32_t group) const;
  // Reads a storage record; the layout must be set. Base values stay.
  [[nodiscard]] CError* load(CInputStream& stream);

  // Defaults from a "def-values" text: ';' separates groups, ',' elements
  // and, with element size 2 or more, ' ' sub-values.
  [[nodiscard]] CError* parseDefValues(const CString& text, const CAudioParamInfo& desc);
  bool setDefaultElement(const CString& text, int32_t group, int32_t element, int32_t subValue,
                         const CAudioParamInfo& desc);

  // The value-set record; string and raw ids are written as 1..count.
  [[nodiscard]] static CError* saveValueSet(const CAudioParamValueSet& set, COutputStream& stream);
  // Fills set from a record; its values and items live in holder.
  [[nodiscard]] static CError* loadValueSet(CAudioParamValueHolder& holder, CInputStream& stream,
                                            CAudioParamValueSet& set, const void* changer);

private:
  // Resizes group g's block to n elements (null for none); the count stays.
  void resizeBlock(int32_t g, int32_t n);
  // Releases the items of elements [from, to) of group g (string and raw).
  void releaseItems(int32_t g, int32_t from, int32_t to);
  // Fills elements [from, to) of group g from the base values.
  void fillFromBase(int32_t g, int32_t from, int32_t to);
  [[nodiscard]] CError* readGroup(CInputStream& stream, int32_t g, const CAudioParamData* source);

  CAudioParamLayout mLayout;
  CAudioParamData mItems;
  CArray<double*> mBlocks;
  CArray<int32_t> mCounts;
  CArray<double> mBaseValues;
  bool mInitialised = false;
};

} // namespace zan
