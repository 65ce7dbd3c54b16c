/*
 * Keeps a view's reference-counted colour record. resolve rebuilds colors (states × suffixes) and
 * slotColors (states × slots) from the root record's palette when a setter has marked the record
 * or the palette has changed. The getters resolve first, then index the arrays at state × count +
 * index, falling back to the palette's default colour.
 */
#include "Sources/UI/Views/ViewColors.h"

#include "Sources/Core/Runtime/Clock.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewConsoleLine.h"

#include <cmath>
#include <new>

namespace zan {

CViewColors::CViewColors(const CString& owner) : disabledColorName("Disabled"), disabledTextColorName("DisabledText"), ownerName(owner)
{
  // Entry 0 of each list is empty; state 0 is the unnamed state, so pathOf adds no "_" suffix for
  // it.
  suffixes.add("");
  slotNames.add("");
  stateNames.add("");
}

CViewColors* CViewColors::create(const CString& ownerName)
{
  // Placement-new in pool memory; release undoes it with an explicit destructor call and
  // CMemPool::free.
  return new (CMemPool::allocateOrAbort(sizeof(CViewColors))) CViewColors(ownerName);
}

void CViewColors::release(CViewColors* record)
{
  // Null is ignored, and the record is freed only when its count reaches zero.
  if (!record || --record->mUsers > 0)
    return;
  // A root view's record is its own root and holds no extra use; any other record drops the use
  // taken in setRootColors.
  if (record->rootColors != record)
    release(record->rootColors);
  record->~CViewColors();
  CMemPool::free(record);
}

void CViewColors::setRootColors(CViewColors* root)
{
  if (root == rootColors)
    return;
  // A record that is its own root takes no use, matching the skip in release.
  if (root && root != this)
    root->retain();
  if (rootColors != this)
    release(rootColors);
  rootColors = root;
}

CString CViewColors::pathOf(const CString& name, int32_t state) const
{
  // With colorName "Btn", "Text" becomes "BtnText", or "BtnText_Hover" in state "Hover"; "/Accent"
  // becomes "Accent".
  CString path = name.startsWith("/") ? name.substr(1) : colorName + name;
  const CString& stateName = stateNames[state];
  if (!stateName.isEmpty())
    path = path + "_" + stateName;
  return path;
}

const CColor* CViewColors::lookUp(const CString& name, int32_t state, double phase) const
{
  return palette->getColor(pathOf(name, state), phase);
}

void CViewColors::resolve()
{
  if (!rootColors) {
    writeViewConsoleLine(ownerName, "RootColors IS NULL");
    return;
  }
  if (mNeedsResolution)
    resolveTime = double(monotonicRawNanoseconds() - moduleStartNanoseconds()) * 1e-9;
  // An unmarked record whose palette is unchanged needs no work.
  if (!mNeedsResolution && palette == rootColors->palette)
    return;
  mNeedsResolution = false;
  palette = rootColors->palette;
  // Returns before the arrays are cleared, so they keep their earlier contents.
  if (!palette) {
    writeViewConsoleLine(ownerName, "PALETTE IS NULL");
    return;
  }
  const int32_t states = stateNames.count();
  const int32_t nSuffixes = suffixes.count();
  colors.clear();
  // The layout is state-major: with 2 suffixes, state 1 index 0 is entry 2.
  for (int32_t s = 0; s < states; ++s)
    for (int32_t i = 0; i < nSuffixes; ++i)
      colors.add(suffixes[i] == "RAW" ? (i < rawColors.count() ? rawColors[i] : nullptr)
                                      : lookUp(suffixes[i], s, gradientPhase));
  const int32_t nSlots = slotNames.count();
  slotColors.clear();
  for (int32_t s = 0; s < states; ++s)
    for (int32_t j = 0; j < nSlots; ++j) {
      // Unlike suffixes, a raw slot with no entry, or a null one, falls back to the palette.
      const CColor* raw = slotNames[j] == "RAW" && j < rawSlotColors.count() ? rawSlotColors[j] : nullptr;
      slotColors.add(raw ? raw : lookUp(slotNames[j], s, gradientPhase));
    }
  disabledColor = palette->getColor(disabledColorName, 0.0);
  disabledTextColor = palette->getColor(disabledTextColorName, 0.0);
}

const CColor* CViewColors::defaultColor() const
{
  return palette ? &palette->fallbackColor() : nullptr;
}

const CColor* CViewColors::getColorBySlot(int32_t slot, int32_t state)
{
  resolve();
  if (state < 0)
    state = currentState;
  // Computed in 64 bits; a negative or too-large index returns the default colour.
  const int64_t index = int64_t(state) * slotNames.count() + slot;
  if (index >= 0 && index < slotColors.count())
    return slotColors[int32_t(index)];
  writeViewConsoleLine(gEmptyString, "WRONG SLOT INDEX %i (state %i) // %p", slot, state, static_cast<void*>(this));
  return defaultColor();
}

const CColor* CViewColors::getSlotColor(int32_t index, int32_t state)
{
  resolve();
  if (state < 0)
    state = currentState;
  const int64_t i = int64_t(state) * suffixes.count() + index;
  if (i >= 0 && i < colors.count())
    return colors[int32_t(i)];
  writeViewConsoleLine(gEmptyString, "WRONG COLOR INDEX %i", index);
  return defaultColor();
}

int32_t CViewColors::findOrAddState(const CString& name)
{
  for (int32_t i = 0; i < stateNames.count(); ++i)
    if (stateNames[i] == name)
      return i;
  stateNames.add(name);
  mNeedsResolution = true;
  return stateNames.count() - 1;
}

void CViewColors::setSlotName(int32_t index, const CString& name)
{
  if (index < 0)
    return;
  if (slotNames.count() <= index) {
    // Growing fills the new entries with empty names.
    slotNames.resize(index + 1);
    mNeedsResolution = true;
  }
  if (!(slotNames[index] == name)) {
    slotNames[index] = name;
    mNeedsResolution = true;
  }
}

void CViewColors::setRawSlotColor(int32_t index, const CColor* color)
{
  if (index < 0)
    return;
  setSlotName(index, "RAW");
  // Padded with nulls up to index.
  while (rawSlotColors.count() <= index)
    rawSlotColors.add(nullptr);
  rawSlotColors[index] = color;
  mNeedsResolution = true;
}

void CViewColors::setColorName(const CString& name)
{
  if (colorName == name)
    return;
  colorName = name;
  mNeedsResolution = true;
}

void CViewColors::setPhase(double phase)
{
  const double a = phase;
  const double b = gradientPhase;
  // A relative tolerance: tiny phase changes cause no new resolution.
  if (std::abs(a - b) <= 2.2204461e-16 * (std::abs(a) + std::abs(b)))
    return;
  gradientPhase = phase;
  mNeedsResolution = true;
}

} // namespace zan
