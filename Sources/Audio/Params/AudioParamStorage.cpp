#include "Sources/Audio/Params/AudioParamStorage.h"

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cstring>

namespace zan {

namespace {

constexpr uint32_t kStorageRecordVersion = 1;
constexpr uint32_t kMaxCount = 0x7FFFFFFFu;

// Item ids travel as f64: rounded half away from zero, cut to 32 bits.
uint32_t idOf(double v)
{
  return uint32_t(roundHalfAwayToInt64(v));
}

// Copies an element's item into target, or an empty item of the storage's
// type when source lacks it, so that a written record always holds the ids
// it uses.
uint32_t copyOrEmpty(CAudioParamData& target, const CAudioParamData& source, uint32_t id, uint32_t dataType)
{
  const uint32_t copied = target.copyItem(source, id);
  if (copied)
    return copied;
  return dataType == kParamString ? target.addString(gEmptyString) : target.addEmptyRaw();
}

// Writes count x elementSize values (float) or count ids renumbered through
// a fresh collection, which is returned in renumbered.
CError* writeValues(COutputStream& stream, const double* values, int32_t count, const CAudioParamLayout& layout,
                    const CAudioParamData* source, CAudioParamData& renumbered)
{
  if (layout.dataType == kParamFloat) {
    const uint64_t n = uint64_t(count) * uint64_t(layout.elementSize);
    for (uint64_t i = 0; i < n; ++i)
      if (CError* e = stream.writeValue(values[i]))
        return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }
  static const CAudioParamData kNoItems;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t id = copyOrEmpty(renumbered, source ? *source : kNoItems, idOf(values[i]), layout.dataType);
    if (CError* e = stream.writeValue(id))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

} // namespace

CAudioParamStorage::~CAudioParamStorage()
{
  clear();
}

void CAudioParamStorage::setLayout(const CAudioParamLayout& layout)
{
  clear();
  mLayout = layout;
  mInitialised = true;
}

void CAudioParamStorage::clear()
{
  for (double* block : mBlocks)
    if (block)
      CMemPool::free(block);
  mBlocks.clear();
  mCounts.clear();
  mItems = CAudioParamData();
  mBaseValues.clear();
}

void CAudioParamStorage::resizeBlock(int32_t g, int32_t n)
{
  double*& block = mBlocks[g];
  if (n <= 0) {
    if (block)
      CMemPool::free(block);
    block = nullptr;
    return;
  }
  const uint64_t bytes = uint64_t(n) * uint64_t(mLayout.elementSize) * sizeof(double);
  block = static_cast<double*>(block ? CMemPool::reallocateOrAbort(block, bytes) : CMemPool::allocateOrAbort(bytes));
}

void CAudioParamStorage::copyFrom(const CAudioParamStorage& source)
{
  if (&source == this)
    return;
  clear();
  mInitialised = source.mInitialised;
  if (!mInitialised)
    return;
  mLayout = source.mLayout;
  setBaseValues(source.mBaseValues, &source.mItems);
  copyGroupsFrom(source);
}

void CAudioParamStorage::copyGroupsFrom(const CAudioParamStorage& source)
{
  for (int32_t i = source.getGroupCount() - 1; i >= 0; --i)
    applyValues(source.groupSet(i));
  setGroupCount(source.getGroupCount());
}

CAudioParamValueSet CAudioParamStorage::groupSet(int32_t group) const
{
  CAudioParamValueSet set;
  set.group = uint32_t(group);
  set.values = getGroupValues(group);
  set.count = set.values ? getElementCount(group) : 0;
  set.truncate = true;
  set.layout = mLayout;
  set.items = &mItems;
  return set;
}

int32_t CAudioParamStorage::setGroupCount(int32_t n)
{
  if (n < 0)
    n = 0;
  while (mCounts.count() < n) {
    mBlocks.add(nullptr);
    mCounts.add(0);
  }
  while (mCounts.count() > n) {
    const int32_t last = mCounts.count() - 1;
    releaseItems(last, 0, mCounts[last]);
    resizeBlock(last, 0);
    mBlocks.removeAt(last);
    mCounts.removeAt(last);
  }
  return n;
}

void CAudioParamStorage::releaseItems(int32_t g, int32_t from, int32_t to)
{
  if (isFloat())
    return;
  for (int32_t k = from; k < to; ++k)
    mItems.remove(idOf(mBlocks[g][k]));
}

void CAudioParamStorage::setBaseValues(const double* values, int32_t n, const CAudioParamData* source)
{
  if (!isFloat())
    for (double v : mBaseValues)
      mItems.remove(idOf(v));
  mBaseValues.clear();
  static const CAudioParamData kNoItems;
  for (int32_t i = 0; i < n; ++i)
    mBaseValues.add(isFloat() ? values[i] : double(mItems.copyItem(source ? *source : kNoItems, idOf(values[i]))));
}

void CAudioParamStorage::setBaseValues(const CArray<double>& values, const CAudioParamData* source)
{
  setBaseValues(values.data(), values.count(), source);
}

void CAudioParamStorage::setBaseFromFirstGroup()
{
  // The ids already belong to this storage: no copies, and the old base
  // ids are not released (group 0 may share them).
  mBaseValues.clear();
  if (mCounts.isEmpty())
    return;
  const int64_t n = int64_t(mCounts[0]) * mLayout.elementSize;
  for (int64_t i = 0; i < n; ++i)
    mBaseValues.add(mBlocks[0][i]);
}

void CAudioParamStorage::fillFromBase(int32_t g, int32_t from, int32_t to)
{
  const int32_t size = mLayout.elementSize;
  const int32_t baseElements = mBaseValues.count() / size;
  double* block = mBlocks[g];
  for (int32_t k = from; k < to; ++k) {
    double* element = block + int64_t(k) * size;
    if (baseElements == 0) {
      std::memset(element, 0, sizeof(double) * size_t(size));
      continue;
    }
    const double* base = mBaseValues.data() + int64_t(k < baseElements ? k : 0) * size;
    if (isFloat())
      std::memcpy(element, base, sizeof(double) * size_t(size));
    else
      element[0] = double(mItems.copyItem(mItems, idOf(base[0])));
  }
}

void CAudioParamStorage::applyValues(const CAudioParamValueSet& set)
{
  // Sets no record can carry (loadValueSet refuses them) change nothing.
  if (set.count < 0 || set.group > CAudioParamValueSet::kWholeStorage || set.layout.elementSize < 1 ||
      (set.layout.dataType != kParamFloat && set.layout.elementSize != 1) ||
      int64_t(set.first) + set.count > int64_t(kMaxCount))
    return;
  int32_t g = int32_t(set.group);
  if (set.group == CAudioParamValueSet::kWholeStorage) {
    setLayout(set.layout);
    setBaseValues(set.values, int32_t(int64_t(set.count) * set.layout.elementSize), set.items);
    g = 0;
  } else if (!mInitialised || set.layout != mLayout) {
    return;
  }
  if (g >= mCounts.count())
    setGroupCount(g + 1);

  const int32_t first = int32_t(set.first);
  if (first > mCounts[g]) {
    const int32_t old = mCounts[g];
    resizeBlock(g, first);
    fillFromBase(g, old, first);
    mCounts[g] = first;
  }
  // New items are copied before the old ones go: the set may name items
  // of the elements it overwrites (a storage's own values set again).
  CArray<double> copies;
  static const CAudioParamData kNoItems;
  if (!isFloat())
    for (int32_t i = 0; i < set.count; ++i)
      copies.add(double(mItems.copyItem(set.items ? *set.items : kNoItems, idOf(set.values[i]))));
  const int32_t end = first + set.count;
  const int32_t last = set.truncate ? mCounts[g] : (end < mCounts[g] ? end : mCounts[g]);
  releaseItems(g, first, last);
  if (end > mCounts[g]) {
    resizeBlock(g, end);
    mCounts[g] = end;
  } else if (set.truncate) {
    mCounts[g] = end;
  }
  if (set.count == 0)
    return;
  double* target = mBlocks[g] + int64_t(first) * mLayout.elementSize;
  if (isFloat()) {
    std::memcpy(target, set.values, sizeof(double) * size_t(int64_t(set.count) * mLayout.elementSize));
    return;
  }
  std::memcpy(target, copies.data(), sizeof(double) * size_t(set.count));
}

void CAudioParamStorage::copyDefaults(const CAudioParamInfo& desc, int32_t group, int32_t maxElement)
{
  const CAudioParamStorage& defaults = desc.getDefaults();
  setLayout(desc.getLayout());
  const int32_t groups = defaults.getGroupCount();
  if (groups > 0)
    setBaseValues(defaults.mBlocks[0], int32_t(int64_t(defaults.mCounts[0]) * mLayout.elementSize), &defaults.mItems);
  // The last group first: one step creates them all.
  for (int32_t g = groups - 1; g >= 0; --g) {
    if (group != -1 && g != group)
      continue;
    CAudioParamValueSet set;
    set.group = uint32_t(g);
    set.count = defaults.mCounts[g];
    if (maxElement != -1 && set.count > maxElement + 1)
      set.count = maxElement + 1;
    set.truncate = true;
    set.layout = desc.getLayout();
    set.values = defaults.mBlocks[g];
    set.items = &defaults.mItems;
    applyValues(set);
  }
}

void CAudioParamStorage::clampValues(const CAudioParamInfo& desc)
{
  const int32_t size = mLayout.elementSize;
  const int32_t ranges = desc.getRangeCount() < size ? desc.getRangeCount() : size;
  for (int32_t g = 0; g < mCounts.count(); ++g) {
    for (int32_t k = 0; k < mCounts[g]; ++k) {
      double* element = mBlocks[g] + int64_t(k) * size;
      for (int32_t j = 0; j < ranges; ++j) {
        double low = desc.getMinValue(j);
        double high = desc.getMaxValue(j);
        if (high < low) {
          const double t = low;
          low = high;
          high = t;
        }
        const double v = element[j];
        // Every comparison with NaN is false: it would pass a plain clamp.
        element[j] = !(v >= low) ? low : (v > high ? high : v);
      }
    }
  }
}

// Records ------------------------------------------------------------------------

CError* CAudioParamStorage::save(COutputStream& stream, int32_t group) const
{
  const int32_t from = group == -1 ? 0 : group;
  const int32_t to = group == -1 ? mCounts.count() : group + 1;
  CError* e = stream.writeValue(kStorageRecordVersion);
  if (!e)
    e = stream.writeValue(uint32_t(mLayout.elementSize));
  if (!e)
    e = stream.writeValue(mLayout.dataType);
  if (!e)
    e = stream.writeValue(uint32_t(to - from));
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);

  // A group beyond the storage is written empty.
  auto countOf = [this](int32_t g) { return g < mCounts.count() ? mCounts[g] : 0; };
  if (isFloat()) {
    CAudioParamData unused;
    for (int32_t g = from; g < to; ++g) {
      if (CError* e2 = stream.writeValue(uint32_t(countOf(g))))
        return ZAN_ERROR_PASS(e2, gEmptyString);
      if (countOf(g))
        if (CError* e2 = writeValues(stream, mBlocks[g], countOf(g), mLayout, nullptr, unused))
          return ZAN_ERROR_PASS(e2, gEmptyString);
    }
    return nullptr;
  }

  // The collection comes first, so the ids are composed in memory: 1, 2, 3
  // in group and element order.
  CAudioParamData renumbered;
  CArray<uint32_t> ids;
  for (int32_t g = from; g < to; ++g)
    for (int32_t k = 0; k < countOf(g); ++k)
      ids.add(copyOrEmpty(renumbered, mItems, idOf(mBlocks[g][k]), mLayout.dataType));
  if (CError* e2 = renumbered.save(stream))
    return ZAN_ERROR_PASS(e2, gEmptyString);
  int32_t next = 0;
  for (int32_t g = from; g < to; ++g) {
    if (CError* e2 = stream.writeValue(uint32_t(countOf(g))))
      return ZAN_ERROR_PASS(e2, gEmptyString);
    for (int32_t k = 0; k < countOf(g); ++k)
      if (CError* e2 = stream.writeValue(ids[next++]))
        return ZAN_ERROR_PASS(e2, gEmptyString);
  }
  return nullptr;
}

CError* CAudioParamStorage::readGroup(CInputStream& stream, int32_t g, const CAudioParamData* source)
{
  uint32_t n = 0;
  if (CError* e = stream.readValue(n))
    return ZAN_ERROR_PASS(e, gEmptyString);
  const uint64_t bytesEach = isFloat() ? uint64_t(mLayout.elementSize) * sizeof(double) : sizeof(uint32_t);
  if (n > kMaxCount)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamStorage_load_CountError Element count %1 too large.",
                         CString::fromInt64(n));
  if (CError* e = stream.checkCountLeft(n, bytesEach))
    return ZAN_ERROR_PASS(e, gEmptyString);

  // The block grows as the values arrive, so a count from a stream that
  // cannot tell its size never sizes more than came.
  releaseItems(g, 0, mCounts[g]);
  mCounts[g] = 0;
  const int32_t size = mLayout.elementSize;
  constexpr int32_t kChunkBytes = 4096;
  uint8_t chunk[kChunkBytes];
  const int32_t perChunk = int32_t(kChunkBytes / bytesEach) > 0 ? int32_t(kChunkBytes / bytesEach) : 1;
  int32_t capacity = 0;
  int32_t done = 0;
  while (uint32_t(done) < n) {
    const int32_t take = int32_t(n - uint32_t(done)) < perChunk ? int32_t(n - uint32_t(done)) : perChunk;
    if (done + take > capacity) {
      int64_t grown = int64_t(capacity) * 2;
      if (grown < done + take)
        grown = done + take;
      capacity = grown > int64_t(n) ? int32_t(n) : int32_t(grown);
      resizeBlock(g, capacity);
    }
    double* target = mBlocks[g] + int64_t(done) * size;
    if (bytesEach > uint64_t(kChunkBytes)) {
      // One element larger than the chunk: read it where it goes.
      if (CError* e = stream.read(target, int32_t(bytesEach)))
        return ZAN_ERROR_PASS(e, gEmptyString);
    } else {
      if (CError* e = stream.read(chunk, int32_t(uint64_t(take) * bytesEach)))
        return ZAN_ERROR_PASS(e, gEmptyString);
      if (isFloat()) {
        std::memcpy(target, chunk, size_t(uint64_t(take) * bytesEach));
      } else {
        for (int32_t i = 0; i < take; ++i) {
          uint32_t id = 0;
          std::memcpy(&id, chunk + 4 * i, 4);
          const uint32_t copied = mItems.copyItem(*source, id);
          if (!copied)
            return ZAN_ERROR_NEW(gEmptyString,
                                 "@zanstr_CAudioParamStorage_load_MissingId Item id %1 missing from the record's items.",
                                 CString::fromInt64(id));
          target[i] = double(copied);
          mCounts[g] = done + i + 1;
        }
      }
    }
    done += take;
    mCounts[g] = done;
  }
  resizeBlock(g, done);
  return nullptr;
}

CError* CAudioParamStorage::load(CInputStream& stream)
{
  if (!isFloat()) {
    for (int32_t g = 0; g < mCounts.count(); ++g) {
      releaseItems(g, 0, mCounts[g]);
      mCounts[g] = 0;
    }
  }
  uint32_t version = 0;
  if (CError* e = stream.readValue(version))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (version != kStorageRecordVersion)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamStorage_load_VersionError Unsupported data set version %1.",
                         CString::fromInt64(version));
  uint32_t elementSize = 0;
  uint32_t dataType = 0;
  CError* e = stream.readValue(elementSize);
  if (!e)
    e = stream.readValue(dataType);
  if (e)
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (elementSize != uint32_t(mLayout.elementSize) || dataType != mLayout.dataType)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioParamStorage_load_FormatError Unsupported storage format (esize=%1, dtype=%2; "
                         "should be: esize=%3, dtype=%4).",
                         CString::fromInt64(elementSize), CString::fromInt64(dataType),
                         CString::fromInt64(mLayout.elementSize), CString::fromInt64(mLayout.dataType));
  uint32_t groups = 0;
  if (CError* e2 = stream.readValue(groups))
    return ZAN_ERROR_PASS(e2, gEmptyString);
  // Every group entry holds at least its count.
  if (groups > kMaxCount)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamStorage_load_CountError Group count %1 too large.",
                         CString::fromInt64(groups));
  if (CError* e2 = stream.checkCountLeft(groups, sizeof(uint32_t)))
    return ZAN_ERROR_PASS(e2, gEmptyString);

  CAudioParamData source;
  if (!isFloat())
    if (CError* e2 = source.load(stream))
      return ZAN_ERROR_PASS(e2, gEmptyString);
  // Groups past the record go now; new ones come as they are read, so a
  // stream that cannot tell its size sizes nothing ahead.
  if (int32_t(groups) < mCounts.count())
    setGroupCount(int32_t(groups));
  for (int32_t g = 0; g < int32_t(groups); ++g) {
    if (g >= mCounts.count())
      setGroupCount(g + 1);
    if (CError* e2 = readGroup(stream, g, &source))
      return ZAN_ERROR_PASS(e2, gEmptyString);
  }
  return nullptr;
}

// Defaults ---------------------------------------------------------------------------

bool CAudioParamStorage::setDefaultElement(const CString& text, int32_t group, int32_t element, int32_t subValue,
                                           const CAudioParamInfo& desc)
{
  if (subValue >= mLayout.elementSize || group > mCounts.count())
    return false;
  double value = 0.0;
  if (mLayout.dataType == kParamString) {
    value = double(mItems.addString(text));
  } else if (mLayout.dataType == kParamRaw) {
    value = double(mItems.addEmptyRaw());
  } else {
    if (subValue >= desc.getConverterCount() || subValue >= desc.getRangeCount())
      return false;
    bool ok = false;
    value = desc.getConverter(subValue)->parseText(desc, subValue, text, &ok);
    if (!ok)
      return false;
  }
  if (group == mCounts.count())
    setGroupCount(group + 1);
  if (element > mCounts[group])
    return false;
  if (element == mCounts[group]) {
    resizeBlock(group, element + 1);
    std::memset(mBlocks[group] + int64_t(element) * mLayout.elementSize, 0,
                sizeof(double) * size_t(mLayout.elementSize));
    mCounts[group] = element + 1;
  }
  mBlocks[group][int64_t(element) * mLayout.elementSize + subValue] = value;
  return true;
}

CError* CAudioParamStorage::parseDefValues(const CString& text, const CAudioParamInfo& desc)
{
  setLayout(desc.getLayout());
  const bool blankSplits = mLayout.elementSize >= 2;
  int32_t g = 0;
  int32_t e = 0;
  int32_t s = 0;
  int32_t start = 0;
  const int32_t length = text.length();
  for (int32_t pos = 0; pos <= length; ++pos) {
    // The end counts as a ';'.
    const int32_t c = pos == length ? ';' : text.unitAt(pos);
    if (c != ';' && c != ',' && !(c == ' ' && blankSplits))
      continue;
    if (!setDefaultElement(text.substr(start, uint32_t(pos - start)), g, e, s, desc))
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamStorage_parseDefValues_Error Default values parsing error.");
    if (c != ' ' && s != mLayout.elementSize - 1)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CAudioParamStorage_parseDefValues_NoElements Not enough default elements at pos %1.",
                           CString::fromInt(pos));
    if (c == ',') {
      ++e;
      s = 0;
    } else if (c == ' ') {
      ++s;
    } else if (pos < length) {
      ++g;
      e = 0;
      s = 0;
    }
    start = pos + 1;
  }
  setBaseFromFirstGroup();
  return nullptr;
}

// Value sets --------------------------------------------------------------------------

CError* CAudioParamStorage::saveValueSet(const CAudioParamValueSet& set, COutputStream& stream)
{
  const CAudioParamLayout& layout = set.layout;
  const uint32_t header[8] = {set.group,
                              set.first,
                              uint32_t(set.count),
                              set.truncate ? 1u : 0u,
                              uint32_t(layout.elementSize),
                              layout.dataType,
                              layout.singleGroup ? 1u : 0u,
                              layout.singleElement ? 1u : 0u};
  for (uint32_t field : header)
    if (CError* e = stream.writeValue(field))
      return ZAN_ERROR_PASS(e, gEmptyString);
  CAudioParamData renumbered;
  if (CError* e = writeValues(stream, set.values, set.count, layout, set.items, renumbered))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (layout.dataType != kParamFloat)
    if (CError* e = renumbered.save(stream))
      return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CAudioParamStorage::loadValueSet(CAudioParamValueHolder& holder, CInputStream& stream,
                                         CAudioParamValueSet& set, const void* changer)
{
  uint32_t header[8] = {};
  for (uint32_t& field : header)
    if (CError* e = stream.readValue(field))
      return ZAN_ERROR_PASS(e, gEmptyString);
  set = CAudioParamValueSet();
  set.changer = changer;
  set.group = header[0];
  set.first = header[1];
  set.truncate = header[3] != 0;
  set.layout.elementSize = int32_t(header[4]);
  set.layout.dataType = header[5];
  set.layout.singleGroup = header[6] != 0;
  set.layout.singleElement = header[7] != 0;
  const uint32_t count = header[2];
  const uint32_t elementSize = header[4];
  const bool isFloat = set.layout.dataType == kParamFloat;
  // Group, first element and element size decide what applying the set
  // allocates: refused beyond what a value set can mean.
  if (set.group > CAudioParamValueSet::kWholeStorage || uint64_t(set.first) * elementSize > CAudioParamValueSet::kMaxGapValues ||
      elementSize < 1 || elementSize > kMaxCount || (!isFloat && elementSize != 1) || count > kMaxCount)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CAudioParamStorage_loadValueSet_FormatError Unsupported value set (group %1, first %2, "
                         "count %3, esize %4, dtype %5).",
                         CString::fromInt64(set.group), CString::fromInt64(set.first), CString::fromInt64(count),
                         CString::fromInt64(elementSize), CString::fromInt64(set.layout.dataType));
  const uint64_t bytesEach = isFloat ? uint64_t(elementSize) * sizeof(double) : sizeof(uint32_t);
  if (CError* e = stream.checkCountLeft(count, bytesEach))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (uint64_t(count) * elementSize > kMaxCount)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAudioParamStorage_load_CountError Element count %1 too large.",
                         CString::fromInt64(count));

  // Values are added as they arrive: nothing is sized by the count.
  holder.values.clear();
  holder.items = CAudioParamData();
  const uint64_t n = isFloat ? uint64_t(count) * elementSize : count;
  for (uint64_t i = 0; i < n; ++i) {
    double v = 0.0;
    if (isFloat) {
      if (CError* e = stream.readValue(v))
        return ZAN_ERROR_PASS(e, gEmptyString);
    } else {
      uint32_t id = 0;
      if (CError* e = stream.readValue(id))
        return ZAN_ERROR_PASS(e, gEmptyString);
      v = double(id);
    }
    holder.values.add(v);
  }
  if (!isFloat) {
    if (CError* e = holder.items.load(stream))
      return ZAN_ERROR_PASS(e, gEmptyString);
    for (double v : holder.values)
      if (!holder.items.findItem(idOf(v)))
        return ZAN_ERROR_NEW(gEmptyString,
                             "@zanstr_CAudioParamStorage_loadValueSet_MissingId Item id %1 missing from the record's "
                             "items.",
                             CString::fromInt64(idOf(v)));
    set.items = &holder.items;
  }
  set.count = int32_t(count);
  set.values = holder.values.isEmpty() ? nullptr : holder.values.data();
  return nullptr;
}

} // namespace zan
