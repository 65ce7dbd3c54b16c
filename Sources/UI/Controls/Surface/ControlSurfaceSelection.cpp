/*
 * Keeps a selection as a vector of entries in the order each point was first selected, with each
 * ref held at most once. select finds an existing entry and only rewrites its explicit flag, so
 * reselecting never moves a point to the end. All lookups are linear scans over that vector.
 * assign rebuilds the entries through select, so duplicate refs in the input collapse into one
 * entry, and none is explicit.
 */
#include "Sources/UI/Controls/Surface/ControlSurfaceSelection.h"

#include <cstddef>

namespace zan {

bool CControlSurfaceSelection::contains(const CPointRef& ref) const
{
  for (const CEntry& e : mEntries)
    if (e.ref == ref)
      return true;
  return false;
}

bool CControlSurfaceSelection::isExplicit(const CPointRef& ref) const
{
  for (const CEntry& e : mEntries)
    if (e.ref == ref)
      return e.isExplicit != 0;
  return false;
}

void CControlSurfaceSelection::select(const CPointRef& ref, bool explicitPoint)
{
  for (CEntry& e : mEntries)
    if (e.ref == ref) {
      e.isExplicit = explicitPoint ? 1 : 0;
      return;
    }
  CEntry e;
  e.ref = ref;
  e.isExplicit = explicitPoint ? 1 : 0;
  mEntries.push_back(e);
}

void CControlSurfaceSelection::deselect(const CPointRef& ref)
{
  for (size_t i = 0; i < mEntries.size(); ++i)
    if (mEntries[i].ref == ref) {
      mEntries.erase(mEntries.begin() + std::ptrdiff_t(i));
      return;
    }
}

void CControlSurfaceSelection::assign(const std::vector<CPointRef>& refs)
{
  mEntries.clear();
  for (const CPointRef& r : refs)
    select(r, false);
}

std::vector<CControlSurfaceSelection::CPointRef> CControlSurfaceSelection::refs() const
{
  std::vector<CPointRef> out;
  for (const CEntry& e : mEntries)
    out.push_back(e.ref);
  return out;
}

void CControlSurfaceSelection::removeLayer(int32_t layer)
{
  std::vector<CEntry> kept;
  for (const CEntry& e : mEntries)
    if (e.ref.layer != layer)
      kept.push_back(e);
  // Swapping in the filtered copy keeps the remaining entries in their original selection order.
  mEntries.swap(kept);
}

} // namespace zan
