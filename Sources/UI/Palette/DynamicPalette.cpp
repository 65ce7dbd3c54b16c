/*
 * Keeps the colour registry, the lookup table and the owned colour data store. Registration goes
 * through enter, which resolves a copy to its target's data at that moment, so getColor needs one
 * map search per call. init reads the cache and registers the palette parameter before the
 * children exist. initChilds, after they have registered, applies the parameter's blob and fills
 * the optional colour list, and detach writes the cache back.
 */
#include "Sources/UI/Palette/DynamicPalette.h"

#include "Sources/Core/Runtime/Clock.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Lists/DynList.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicColorData.h"
#include "Sources/UI/Views/ViewConsoleLine.h"

namespace zan {

namespace {

// Grey of a name the palette does not hold.
constexpr int32_t kFallbackGrey = 69;

double secondsSince(uint64_t startNs, uint64_t nowNs)
{
  return double(nowNs - startNs) * 1e-9;
}

} // namespace

CDynamicPalette::CDynamicPalette() = default;

CDynamicPalette::~CDynamicPalette()
{
  // Deletes every record of the data store, so the colours and lookup entries pointing at them
  // must not be used after this.
  for (auto& node : mColorData)
    delete node.value;
}

CObject* CDynamicPalette::createObject()
{
  return createInPool<CDynamicPalette>();
}

CError* CDynamicPalette::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  const uint64_t start = monotonicRawNanoseconds();
  mCacheDirty = false;
  mApplying = false;
  readCache();
  // onRegisteredUIParamChange compares a change against this id to tell the palette parameter from
  // other registered ones.
  mParamHandlerId = registerUIParam(CString(".ui-param-palette"), true);
  const uint64_t now = monotonicRawNanoseconds();
  writeViewConsoleLine(getFullName(), "Dynamic palette init time 1: %.4f s @ %.4f s", secondsSince(start, now),
                       secondsSince(moduleStartNanoseconds(), now));
  mFallback.setCurved(kFallbackGrey, kFallbackGrey, kFallbackGrey, 0.5, 1.0, 0.0);
  return nullptr;
}

CError* CDynamicPalette::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  const uint64_t start = monotonicRawNanoseconds();
  // Runs after the base initChilds, so every colour child has registered before the blob's entries
  // are applied and the list is built.
  if (CError* e = applyParamBlob())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = buildColorList())
    return ZAN_ERROR_PASS(e, getFullName());
  const uint64_t now = monotonicRawNanoseconds();
  writeViewConsoleLine(getFullName(), "Dynamic palette init time 2: %.4f s @ %.4f s", secondsSince(start, now),
                       secondsSince(moduleStartNanoseconds(), now));
  return nullptr;
}

void CDynamicPalette::detach()
{
  writeCache();
  CObject::detach();
}

CError* CDynamicPalette::onRegisteredUIParamChange(CUIParamChange& change)
{
  // Our own write, handed straight back by the bridge while it is set: the
  // colours already hold it, and applying it would re-enter the colour
  // update that wrote it.
  if (initState < kNodeRead || mWritingParam)
    return nullptr;
  // Only the palette's own parameter reapplies the blob. A change of any other registered
  // parameter still raises the event below.
  if (change.id == mParamHandlerId)
    if (CError* e = applyParamBlob())
      return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = runEventBridged("palette-updated-from-param", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Lookup ----------------------------------------------------------------------

const CColor* CDynamicPalette::rampOf(const CLookup& lookup, double position)
{
  // A plain registration comes first. For a hover name, a data entry gives the record's hover ramp
  // when there is one; otherwise it gives the ramp at position, so a colour without a hover ramp
  // shows its normal ramps.
  if (lookup.plain)
    return lookup.plain;
  if (!lookup.data)
    return nullptr;
  if (lookup.hover)
    if (const CColor* hover = lookup.data->hoverRamp())
      return hover;
  return lookup.data->rampAt(position);
}

const CColor* CDynamicPalette::getColor(const CString& name, double position)
{
  if (const auto* node = mLookup.find(name))
    if (const CColor* ramp = rampOf(node->value, position))
      return ramp;
  writeViewConsoleLine(getFullName(), "Color not found: '%s'", name.getNarrow().narrow());
  return &mFallback;
}

CDynamicColor* CDynamicPalette::findColor(const CString& name) const
{
  const auto* node = mColors.find(name);
  return node ? node->value.color : nullptr;
}

// Registration ----------------------------------------------------------------

CDynamicColorData* CDynamicPalette::findOrAddColorData(const CString& name, int32_t rampCount, bool hasHover)
{
  // A reference to the map's slot, so assigning new data stores it under name. A shape mismatch
  // resets the record in place, which keeps pointers held by colours and lookup entries valid.
  CDynamicColorData*& data = mColorData.findOrAdd(name)->value;
  if (!data)
    data = new CDynamicColorData(rampCount, hasHover);
  else if (data->rampCount() != rampCount || (data->hoverRamp() != nullptr) != hasHover)
    data->reset(rampCount, hasHover);
  return data;
}

void CDynamicPalette::enter(CDynamicColor* color, const CColor* plain, const CString& name, const CString& hoverName)
{
  // A new registration starts without an encoded blob entry.
  CEntry& entry = mColors.findOrAdd(name)->value;
  // A fresh entry has blobSerial 0, so the next blob write encodes this name anew.
  entry = CEntry();
  entry.color = color;
  entry.plain = plain;
  // Resolved once here: a copy's lookup points at its copied colour's data, and a later change of
  // the chain is not followed until the name registers again.
  const CDynamicColor* resolved = entry.color ? entry.color->resolve() : nullptr;
  const CLookup lookup{resolved ? resolved->data() : nullptr, entry.plain, false};
  mLookup.findOrAdd(name)->value = lookup;
  if (hoverName.isEmpty())
    return;
  CLookup& hover = mLookup.findOrAdd(hoverName)->value;
  // A colour name holds its place whatever the order. A colour registering later overwrites a
  // hover entry above, while a hover name never overwrites a colour entry. Example: once colour A
  // is registered, another colour with hover name A leaves A's entry alone.
  const bool takenByColour = !hover.hover && (hover.data || hover.plain);
  if (!takenByColour)
    hover = CLookup{lookup.data, lookup.plain, true};
}

void CDynamicPalette::registerColor(CDynamicColor* color, const CString& name, const CString& hoverName)
{
  enter(color, nullptr, name, hoverName);
}

void CDynamicPalette::registerColor(const CColor* color, const CString& name, const CString& hoverName)
{
  enter(nullptr, color, name, hoverName);
}

CError* CDynamicPalette::notifyUpdated()
{
  if (CError* e = runEventBridged("dynamic-palette-updated", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// The colour list -------------------------------------------------------------

CError* CDynamicPalette::buildColorList()
{
  // Optional where the definition names none (palettes built by tests).
  CValueList* list = nullptr;
  if (CError* e = findObjectByAttr(list, CString("color-list"), false))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!list)
    return nullptr;
  CStringArray items;
  for (CObject* child : children) {
    // Colour children are handled here and end at continue, and only editable ones are listed. Own
    // name Accent with title Main gives "[IMG=is.button#Color:Accent] Main;Accent".
    if (const auto* color = dynamic_cast<const CDynamicColor*>(child)) {
      if (color->isEditable())
        items.add(CString("[IMG=is.button#Color:") + color->ownName() + "] " + child->getAttrString("title") + ";" +
                  color->ownName());
      continue;
    }
    const CString& title = child->getAttrString("title");
    // A core:object child with a title becomes a disabled bold section row; every other child is
    // left out.
    if (child->tag == "core:object" && !title.isEmpty())
      items.add(setListItemEnabled(CString("[IMG=is.button#Color:Invisible] [B]") + title +
                                       "[/B][IMG=is.button#IconCMD:Invisible]",
                                   false));
  }
  if (CError* e = list->setValues(items))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
