#include "Sources/UI/Controls/Surface/ControlSurfaceSelection.h"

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
      if (explicitPoint)
        e.isExplicit = 1;
      return;
    }
  CEntry e;
  e.ref = ref;
  e.isExplicit = explicitPoint ? 1 : 0;
  mEntries.push_back(e);
}

void CControlSurfaceSelection::removeLayer(int32_t layer)
{
  std::vector<CEntry> kept;
  for (const CEntry& e : mEntries)
    if (e.ref.layer != layer)
      kept.push_back(e);
  mEntries.swap(kept);
}

} // namespace zan
