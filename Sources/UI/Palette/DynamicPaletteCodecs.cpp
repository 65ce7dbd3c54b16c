// The palette's two byte forms: the blob of editable settings (the palette
// UI parameter's raw value) and the cache of computed ramps (an item of the
// local application data).

#include "Sources/UI/Palette/DynamicPalette.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicColorData.h"

#include <cmath>
#include <utility>

namespace zan {

namespace {

// Name of the local application data item that holds the ramp cache; the four names after it are
// colour attributes that blob entries set.
const CString kCacheItem("ui-palette-cache");
const CString kBrightness("brightness");
const CString kContrast("contrast");
const CString kOpacity("opacity");
const CString kTone("tone");

// A value from outside bytes that is no number gives way to the default.
double codecFiniteOr(double value, double fallback)
{
  // isfinite is false for NaN and both infinities, so a damaged double such as NaN becomes the
  // colour's default instead of reaching the attribute.
  return std::isfinite(value) ? value : fallback;
}

} // namespace

// One decoded blob record: a colour's name, its three doubles and three tone integers, in the
// order encodeBlobEntry writes them.
struct CDynamicPalette::CBlobEntry
{
  CString name;
  double brightness = 0;
  double contrast = 0;
  double opacity = 0;
  int32_t tone = -1;
  int32_t tone2 = -1;
  int32_t tone3 = -1;
};

// Blob ------------------------------------------------------------------------

CError* CDynamicPalette::applyBlob(const uint8_t* bytes, int32_t size)
{
  // A null or empty buffer means nothing to apply and is no error.
  if (!bytes || size < 1)
    return nullptr;
  // Read whole before anything changes: a damaged blob applies nothing.
  CMemoryReader reader(bytes, size);
  uint32_t version = 0;
  if (CError* e = reader.readValue(version))
    return ZAN_ERROR_PASS(e, getFullName());
  COwnedArray<CBlobEntry> entries;
  // Any other version leaves entries empty, yet the apply below still runs, so every editable
  // colour goes back to its default.
  if (version == kBlobVersion) {
    // The record list ends at an empty name, the terminator writeBlob appends; a read failure
    // inside returns before mApplying is set, so no colour is touched.
    for (;;) {
      CString name;
      if (CError* e = reader.readString(name))
        return ZAN_ERROR_PASS(e, getFullName());
      if (name.isEmpty())
        break;
      CBlobEntry* entry = entries.addNew();
      entry->name = name;
      for (double* v : {&entry->brightness, &entry->contrast, &entry->opacity})
        if (CError* e = reader.readValue(*v))
          return ZAN_ERROR_PASS(e, getFullName());
      for (int32_t* v : {&entry->tone, &entry->tone2, &entry->tone3})
        if (CError* e = reader.readValue(*v))
          return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  // Raised so that onColorChanged only marks the cache dirty for the edits this apply makes,
  // instead of writing the blob and notifying for each one.
  mApplying = true;
  CError* failure = applyEntries(entries.data(), entries.count());
  // Cleared on every exit: while set, colour edits would never reach the blob.
  mApplying = false;
  if (failure)
    return ZAN_ERROR_PASS(failure, getFullName());
  // A single notification after every colour has been updated.
  if (CError* e = notifyUpdated())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Runs in order over mColors: clear every colour's blob and ready flags, set the colours named in
// the blob, reset the editable colours the blob did not name, then mark all ready and update them.
CError* CDynamicPalette::applyEntries(CBlobEntry* const* entries, int32_t count)
{
  for (auto& node : mColors)
    if (CDynamicColor* color = node.value.color) {
      color->setFromBlob(false);
      color->setReady(false);
    }

  for (int32_t i = 0; i < count; ++i) {
    const CBlobEntry& entry = *entries[i];
    // Names with no colour in the palette are skipped; a name given twice ends with the later
    // entry's values, because the same colour is set again.
    CDynamicColor* color = findColor(entry.name);
    if (!color)
      continue;
    color->setFromBlob(true);
    // Only the features the colour has are set, and a non-finite value falls back to that colour's
    // own default.
    if (color->hasFeature(CDynamicColor::kFeatureBrightness))
      if (CError* e = color->setAttrDouble(kBrightness, codecFiniteOr(entry.brightness, color->defaultBrightness()), true))
        return e;
    if (color->hasFeature(CDynamicColor::kFeatureContrast))
      if (CError* e = color->setAttrDouble(kContrast, codecFiniteOr(entry.contrast, color->defaultContrast()), true))
        return e;
    if (color->hasFeature(CDynamicColor::kFeatureOpacity))
      if (CError* e = color->setAttrDouble(kOpacity, codecFiniteOr(entry.opacity, color->defaultOpacity()), true))
        return e;
    if (color->hasFeature(CDynamicColor::kFeatureTone))
      if (CError* e = color->setAttribute(kTone, formatTone(entry.tone), true))
        return e;
  }

  // Must follow the blob pass, because it depends on the isFromBlob flags set there; a colour
  // named in the blob keeps the blob's values.
  for (auto& node : mColors) {
    CDynamicColor* color = node.value.color;
    if (color && !color->isFromBlob() && color->isEditable())
      if (CError* e = resetColor(color))
        return e;
  }

  // A colour entered under several names is updated once per name; the
  // repeats find nothing changed.
  for (auto& node : mColors)
    if (CDynamicColor* color = node.value.color) {
      // No colour is marked ready until every value of every colour is set; then each is marked
      // ready and updated in map order.
      color->setReady(true);
      if (CError* e = color->update())
        return e;
    }
  return nullptr;
}

// Takes the defaults from the colour named by copyDefaultFrom when that name is set and found,
// else from the colour's own default values.
CError* CDynamicPalette::resetColor(CDynamicColor* color)
{
  // An empty copyDefaultFrom skips the lookup, and a name that finds nothing also falls back to
  // the colour's own defaults.
  CDynamicColor* source = color->copyDefaultFrom().isEmpty() ? nullptr : findColor(color->copyDefaultFrom());
  struct CDoubleSetting
  {
    CDynamicColor::Feature feature;
    const char* name;
    double fallback;
  } settings[] = {{CDynamicColor::kFeatureBrightness, "brightness", color->defaultBrightness()},
                  {CDynamicColor::kFeatureContrast, "contrast", color->defaultContrast()},
                  {CDynamicColor::kFeatureOpacity, "opacity", color->defaultOpacity()}};
  for (const CDoubleSetting& s : settings)
    if (color->hasFeature(s.feature))
      if (CError* e = color->setAttrDouble(CString(s.name), source ? source->getAttrDouble(s.name) : s.fallback, true))
        return e;
  if (color->hasFeature(CDynamicColor::kFeatureTone)) {
    // With a source the tone string is copied as it stands; otherwise the default tone is
    // formatted.
    const CString tone = source ? source->getAttrString(kTone) : formatTone(color->defaultTone());
    if (CError* e = color->setAttribute(kTone, tone, true))
      return e;
  }
  return nullptr;
}

// Re-encodes a colour's record only when its settingsSerial differs from the one stored with the
// cached bytes, so writeBlob reuses entries that have not changed.
CError* CDynamicPalette::encodeBlobEntry(const CString& name, CEntry& entry)
{
  CDynamicColor* color = entry.color;
  // Equal serials mean entry.blobEntry already holds this colour's current bytes.
  if (entry.blobSerial == color->settingsSerial())
    return nullptr;
  CWriteSeqBuffer out;
  if (CError* e = out.writeString(name))
    return e;
  for (const char* setting : {"brightness", "contrast", "opacity"})
    if (CError* e = out.writeValue(color->getAttrDouble(setting)))
      return e;
  // Tones are stored as integers parsed from the hex attribute strings, and applyBlob reads them
  // back as int32 values.
  for (const char* setting : {"tone", "tone2", "tone3"})
    if (CError* e = out.writeValue(parseHexInt(color->getAttrString(setting))))
      return e;
  out.getData(entry.blobEntry);
  // The serial is stored only after a full encode, so an encode that failed is redone next time.
  entry.blobSerial = color->settingsSerial();
  return nullptr;
}

// Layout: the version, then one record per editable colour (name, brightness, contrast, opacity,
// tone, tone2, tone3), then an empty name as terminator.
void CDynamicPalette::writeBlob(CByteBuffer& blob)
{
  // A write into memory never fails; a report would only be printed.
  CWriteSeqBuffer out;
  CError* failure = out.writeValue(kBlobVersion);
  for (auto& node : mColors) {
    CEntry& entry = node.value;
    // After the first failure the remaining colours are skipped; colours that are not editable are
    // never written.
    if (failure || !entry.color || !entry.color->isEditable())
      continue;
    failure = encodeBlobEntry(node.key, entry);
    if (!failure)
      failure = out.write(entry.blobEntry.data(), int32_t(entry.blobEntry.size()));
  }
  if (!failure)
    failure = out.writeString(gEmptyString);
  if (failure)
    CError::printAndDestroy(ZAN_ERROR_PASS(failure, getFullName()));
  // On failure the buffer holds whatever was written before it.
  out.getData(blob);
}

// Every colour change marks the ramp cache dirty; the blob is written only outside an apply, after
// the node is read, and outside a change group.
CError* CDynamicPalette::onColorChanged()
{
  mCacheDirty = true;
  if (mApplying || initState < kNodeRead)
    return nullptr;
  // Inside a change group the write waits for endChanges.
  if (mChangeDepth > 0) {
    mChangesPending = true;
    return nullptr;
  }
  return writeAndNotify();
}

CError* CDynamicPalette::endChanges()
{
  // An end without an open group does nothing; with nested groups, only the end that brings the
  // depth to zero writes, and only if a change came in meanwhile.
  if (mChangeDepth < 1 || --mChangeDepth > 0 || !mChangesPending)
    return nullptr;
  mChangesPending = false;
  return writeAndNotify();
}

CError* CDynamicPalette::writeAndNotify()
{
  if (CError* e = writeParamBlob())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = notifyUpdated())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CUIParam* CDynamicPalette::paletteParam()
{
  // There is no parameter while inactive or while the handler id is negative.
  return active && mParamHandlerId >= 0 ? getRegisteredParam(mParamHandlerId) : nullptr;
}

CError* CDynamicPalette::applyParamBlob()
{
  CUIParam* param = paletteParam();
  const CByteBuffer* value = param ? param->getValueData(0, 0) : nullptr;
  // An absent or empty value leaves the colours as they are.
  if (!value || value->size() < 1)
    return nullptr;
  // The apply reads the whole value before it changes anything, and writes
  // no blob while it runs, so the parameter's buffer stays as it is.
  if (CError* e = applyBlob(value->data(), int32_t(value->size())))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CDynamicPalette::writeParamBlob()
{
  CUIParam* param = paletteParam();
  // Without the parameter nothing is written and no error is returned.
  if (!param)
    return nullptr;
  CByteBuffer blob;
  writeBlob(blob);
  // One gesture: the change reaches the plug-in parameter and its undo
  // history as one step.
  mWritingParam = true;
  param->beginEdit(false, -1, nullptr, false);
  param->setValueData(0, 0, blob);
  param->endEdit(false);
  mWritingParam = false;
  return nullptr;
}

// Cache -----------------------------------------------------------------------

CError* CDynamicPalette::readCacheData(const uint8_t* bytes, int32_t size)
{
  // Unlike applyBlob, this takes the bytes as given; readCache passes only non-empty data.
  CMemoryReader reader(bytes, size);
  uint32_t version = 0;
  if (CError* e = reader.readValue(version))
    return ZAN_ERROR_PASS(e, getFullName());
  // A cache of another version is dropped without error and the dirty flag is cleared, so
  // writeCache leaves the stored item alone until a colour change marks the cache dirty again.
  if (version != kCacheVersion) {
    mCacheDirty = false;
    return nullptr;
  }
  uint32_t count = 0;
  if (CError* e = reader.readValue(count))
    return ZAN_ERROR_PASS(e, getFullName());
  // The count is checked against the bytes left, at 4 + kMinRecordBytes per record, before any
  // record is allocated.
  if (CError* e = reader.checkCountLeft(count, 4 + CDynamicColorData::kMinRecordBytes))
    return ZAN_ERROR_PASS(e, getFullName());

  // Everything is read before anything is installed.
  CStringArray names;
  CArray<CDynamicColorData*, 8> records;
  CError* failure = nullptr;
  // names and records grow together; when a name fails to read, records holds one entry fewer than
  // names, and the install below is skipped anyway.
  for (uint32_t i = 0; i < count && !failure; ++i) {
    CString* name = names.addNew();
    failure = reader.readString(*name);
    if (failure)
      break;
    CDynamicColorData* record = new CDynamicColorData(1, false);
    records.add(record);
    failure = record->read(reader);
  }
  if (!failure) {
    for (int32_t i = 0; i < records.count(); ++i) {
      // An existing record keeps its object and swaps in the new contents, so its old contents end
      // in records[i]; a new key takes the pointer and leaves null there. Either way the delete
      // loop below frees exactly what was not installed.
      CDynamicColorData*& slot = mColorData.findOrAdd(names[i])->value;
      if (slot)
        slot->swap(*records[i]);
      else
        std::swap(slot, records[i]);
    }
    mCacheDirty = false;
  }
  // On failure this frees every record read so far, and mColorData stays unchanged.
  for (CDynamicColorData* record : records)
    delete record;
  if (failure)
    return ZAN_ERROR_PASS(failure, getFullName());
  return nullptr;
}

void CDynamicPalette::writeCacheData(CByteBuffer& cache)
{
  CWriteSeqBuffer out;
  // A failing field is printed and writing goes on with the next.
  if (CError* e = out.writeValue(kCacheVersion))
    CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
  if (CError* e = out.writeValue(uint32_t(mColorData.count())))
    CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
  // Each record is its name followed by the record's own write: the layout readCacheData reads
  // back.
  for (auto& node : mColorData) {
    if (CError* e = out.writeString(node.key))
      CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
    if (CError* e = node.value->write(out))
      CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
  }
  out.getData(cache);
}

void CDynamicPalette::readCache()
{
  // Without a local store the cache is neither read nor needed.
  if (!gAppDataLocal)
    return;
  CByteBuffer data;
  gAppDataLocal->readData(kCacheItem, data, kAppDataRawId, false);
  // A missing item reads as empty and is no error.
  if (data.size() == 0)
    return;
  if (CError* e = readCacheData(data.data(), int32_t(data.size()))) {
    // A damaged cache costs the computation, never the editor: what it
    // supplied is dropped and the store is written anew at detach.
    CError::printAndDestroy(ZAN_ERROR_PASS(e, getFullName()));
    mCacheDirty = true;
  }
}

void CDynamicPalette::writeCache()
{
  if (!mCacheDirty)
    return;
  // Cleared before the store check, so without a store the next writeCache also does nothing.
  mCacheDirty = false;
  if (!gAppDataLocal)
    return;
  CByteBuffer data;
  writeCacheData(data);
  gAppDataLocal->writeData(kCacheItem, data, this, kAppDataRawId);
}

} // namespace zan
