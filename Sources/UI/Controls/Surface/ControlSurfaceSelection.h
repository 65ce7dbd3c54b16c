#pragma once
// The selection record of the control surface: the selected points of one
// audio group and bridge, in selection order. An explicit point was chosen
// by the user (a click or Ctrl-click); the others came along (a rubber band,
// the read-out band). Owned by the surface, one per selection key; main
// thread only.

#include "Sources/Core/Runtime/String.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceStructs.h"

#include <vector>

namespace zan {

class CControlSurfaceSelection
{
public:
  using CPointRef = CControlSurfaceStructs::CPointRef;

  struct CEntry
  {
    CPointRef ref;
    uint8_t isExplicit = 0;
  };

  explicit CControlSurfaceSelection(const CString& key) : mKey(key) {}

  const CString& key() const { return mKey; }
  const std::vector<CEntry>& entries() const { return mEntries; }
  bool isEmpty() const { return mEntries.empty(); }
  bool contains(const CPointRef& ref) const;
  bool isExplicit(const CPointRef& ref) const;
  // Adds the point; explicit marks it, otherwise the mark is dropped.
  void select(const CPointRef& ref, bool isExplicit);
  void deselect(const CPointRef& ref);
  // Replaces the entries by these refs, none explicit.
  void assign(const std::vector<CPointRef>& refs);
  std::vector<CPointRef> refs() const;
  void clear() { mEntries.clear(); }
  // Every entry of one layer.
  void removeLayer(int32_t layer);
  // Entries whose point fails exists.
  template <class F>
  void dropMissing(F exists)
  {
    std::vector<CEntry> kept;
    for (const CEntry& e : mEntries)
      if (exists(e.ref))
        kept.push_back(e);
    mEntries.swap(kept);
  }

  // The two ends of the segment the last click hit, and its index.
  std::vector<CPointRef> segmentPoints;
  int32_t segmentIndex = -1;
  // The points before a click, and at every press.
  std::vector<CPointRef> preClickPoints;
  std::vector<CPointRef> savedPoints;

private:
  CString mKey;
  std::vector<CEntry> mEntries;
};

} // namespace zan
