#pragma once
// "ui:dynamic-palette", the editor's one owner of named colours (at
// "ui.palette"). Views ask it for a colour by name and gradient position;
// its children of type "ui:dynamic-color" compute the ramps it hands out.
//
// The palette keeps:
// - the colour registry (name to colour; a copy colour's name maps to the
//   colour it copies) and the hover registry (hover name to colour);
// - the colour data store: every colour's computed ramps, owned here and
//   keyed by name, so that the palette cache ("ui-palette-cache" in the
//   local application data) can supply them at the next start;
// - the palette blob: the editable settings of every colour, the raw value
//   of the palette's UI parameter (".ui-param-palette", declared at init).
//   Applying a blob sets the colours' attributes and computes each colour
//   once; a colour edit writes it back in one edit gesture, and a change of
//   the parameter from elsewhere (preset, undo, host) is applied.
//
// Threads: everything runs on the main thread, except getColor, which
// render workers call while a paint runs and the main thread changes no
// colour. getColor only reads: ramps have their shade memory from the
// moment they exist. The palette takes no lock of its own.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"

#include <cstdint>

namespace zan {

class CDynamicColor;
class CDynamicColorData;

class CDynamicPalette : public CObject, public CUIParamUpdateHandler
{
public:
  static constexpr uint32_t kBlobVersion = 1;
  static constexpr uint32_t kCacheVersion = 2;

  CDynamicPalette();
  ~CDynamicPalette() override;

  static CObject* createObject();

  // Reads the palette cache and fills the fallback colour; before the
  // children exist.
  [[nodiscard]] CError* init() override;
  // Applies the palette blob and builds the colour list; after every colour
  // has registered.
  [[nodiscard]] CError* initChilds() override;
  // Writes the cache when a colour was computed since it was read.
  void detach() override;
  // Once the tree is built: a change of the palette parameter is applied,
  // then "palette-updated-from-param" raised. Changes delivered while the
  // palette writes the parameter itself are its own and are ignored.
  [[nodiscard]] CError* onRegisteredUIParamChange(CUIParamChange& change) override;

  // Lookup ------------------------------------------------------------------

  // The colour for name at position (0: first ramp, 1: last); never null. A
  // name neither a colour's nor a hover name writes "Color not found:
  // '<name>'" and gives the fallback colour. Any thread; only reads.
  const CColor* getColor(const CString& name, double position);
  const CColor& fallbackColor() const { return mFallback; }

  // Registration ------------------------------------------------------------

  // The data stored under name: kept when its ramp count and hover presence
  // match, else reset to a new record of that shape (the same object, so
  // whoever holds it keeps a valid pointer). Owned by the palette.
  CDynamicColorData* findOrAddColorData(const CString& name, int32_t rampCount, bool hasHover);
  // Enters color under name, and under hoverName when that is not empty; a
  // later registration of a name replaces the earlier. Not owned.
  void registerColor(CDynamicColor* color, const CString& name, const CString& hoverName);
  // The same for a plain colour its registrant owns and fills (a view's
  // test world paints with these); blobs and lists pass them by.
  void registerColor(const CColor* color, const CString& name, const CString& hoverName);
  uint32_t lookupNameCount() const { return mLookup.count(); }

  // Blob and cache ------------------------------------------------------------

  // A colour recomputed its ramps. Outside an apply, once the tree is
  // built, the blob is written back and "dynamic-palette-updated" raised.
  [[nodiscard]] CError* onColorChanged();
  // Applies a palette blob. The whole blob is read first: a damaged one
  // applies nothing and comes back as the report. A blob of another version
  // applies no entry but still resets and computes every colour.
  [[nodiscard]] CError* applyBlob(const uint8_t* bytes, int32_t size);
  // The blob of the colours' current settings.
  void writeBlob(CByteBuffer& blob);
  // The cache record of the colour data store, and its reader, which
  // installs nothing unless the whole cache reads.
  void writeCacheData(CByteBuffer& cache);
  [[nodiscard]] CError* readCacheData(const uint8_t* bytes, int32_t size);

  // Raises "dynamic-palette-updated" to the listeners.
  [[nodiscard]] CError* notifyUpdated();

  // Colour edits between beginChanges and the matching endChanges (they
  // nest) write the blob and raise "dynamic-palette-updated" once, at the
  // outermost end, when a colour recomputed meanwhile: an edit of one
  // colour recomputes the colours that follow its settings too, and the
  // colour editor's tick edits several settings.
  void beginChanges() { ++mChangeDepth; }
  [[nodiscard]] CError* endChanges();

  // The state tests and tools look at.
  bool isCacheDirty() const { return mCacheDirty; }
  bool isApplying() const { return mApplying; }
  uint32_t colorNameCount() const { return mColors.count(); }
  uint32_t colorDataCount() const { return mColorData.count(); }
  // The colour registered under name (a copy's name gives the copied colour).
  CDynamicColor* findColor(const CString& name) const;

private:
  struct CEntry
  {
    CDynamicColor* color = nullptr;
    const CColor* plain = nullptr;
    // The name's blob entry as last encoded, and the colour's settings
    // serial it was encoded at (0: none): a drag changes one colour per
    // write, and the others' entries are copied as they are.
    CByteBuffer blobEntry;
    uint64_t blobSerial = 0;
  };
  // A name of either registry with what a lookup returns from: the data
  // the name resolves to (copies followed at registration) or a plain
  // colour. A colour name holds its place against a hover name, as the
  // colour registry is asked first.
  struct CLookup
  {
    const CDynamicColorData* data = nullptr;
    const CColor* plain = nullptr;
    bool hover = false;
  };
  struct CBlobEntry;

  void readCache();
  void writeCache();
  // The palette UI parameter's raw value applied, or the current blob
  // written into it; nothing while the parameter is absent or inactive.
  [[nodiscard]] CError* applyParamBlob();
  [[nodiscard]] CError* writeParamBlob();
  // The blob into the parameter, then "dynamic-palette-updated".
  [[nodiscard]] CError* writeAndNotify();
  CUIParam* paletteParam();
  [[nodiscard]] CError* applyEntries(CBlobEntry* const* entries, int32_t count);
  // The entry of the colour registered under name, from the cache while the
  // colour's settings are as they were encoded.
  [[nodiscard]] CError* encodeBlobEntry(const CString& name, CEntry& entry);
  [[nodiscard]] CError* resetColor(CDynamicColor* color);
  [[nodiscard]] CError* buildColorList();
  static const CColor* rampOf(const CLookup& lookup, double position);
  void enter(CDynamicColor* color, const CColor* plain, const CString& name, const CString& hoverName);

  // The colour registry, and every colour and hover name for the lookup:
  // one search per lookup, however the name was registered.
  CMap<CString, CEntry> mColors;
  CMap<CString, CLookup> mLookup;
  CMap<CString, CDynamicColorData*> mColorData;
  CColor mFallback;
  int32_t mParamHandlerId = -1;
  bool mCacheDirty = false;
  bool mApplying = false;
  bool mWritingParam = false;
  int32_t mChangeDepth = 0;
  bool mChangesPending = false;
};

} // namespace zan
