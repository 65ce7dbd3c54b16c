#pragma once
// The sweep: a Ctrl-press on empty space adds a temporary band in the
// current audio group and in every group listed for temporary points; the
// release removes them all and restores the unit labels, the layer and the
// graph. A plain record embedded in its surface; main thread only.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceStructs.h"

#include <map>
#include <vector>

namespace zan {

class CControlSurfaceEditing;
class CValueList;

class CControlSurfaceSweep
{
public:
  using CPointRef = CControlSurfaceStructs::CPointRef;

  // Reads "temp-point-filter-mode" (absent: -1), "temp-point-audio-groups"
  // and "temp-point-layer-name" of the surface.
  void initSweep(CControlSurfaceEditing* owner);
  // The groups (0-based) of the list items' numbers after their last ";",
  // then the current layer's group; each once.
  void readTempPointGroups();
  // Adds the temporary points at (x, y) view pixels, other groups first,
  // selects the current group's, and switches labels and graph to sweeping.
  [[nodiscard]] CError* startSweep(double x, double y);
  // Removes every temporary point and restores labels, layer and graph,
  // whatever fails on the way; the first failure is returned.
  [[nodiscard]] CError* endSweep();
  bool isSweeping() const { return !copyTable.empty(); }

  double rememberedBandwidth = 0.5;
  int32_t tempPointFilterMode = -1;
  int32_t tempPointLayer = 0;
  std::map<int32_t, CPointRef> copyTable;
  CPointRef sweptPoint;
  std::vector<int32_t> tempPointGroups;
  CTarget<CValueList*> groupsList;
  bool isGroupsListSet = false;
  int32_t savedLayer = -1;
  CString savedTitleX;
  CString savedTitleY;

private:
  [[nodiscard]] CError* setLabelTitles(const CString& x, const CString& y, bool save);
  [[nodiscard]] CError* setGraphFlags(int32_t on);

  CControlSurfaceEditing* mSurface = nullptr;
};

} // namespace zan
