#pragma once
// "audio:param-alloc": binds one parameter slot of a process to a parameter
// named relative to the process. Read-only after init.

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CAudioParamAllocDef : public CObject
{
public:
  static CObject* createObject();

  [[nodiscard]] CError* init() override;

  const CString& paramName() const { return mParamName; }
  int32_t index() const { return mIndex; }
  // The process watches every group (element) of the parameter, not only its
  // own.
  bool useAllGroups() const { return mUseAllGroups; }
  bool useAllElements() const { return mUseAllElements; }
  // A change reaches the module through a crossfade to a fresh one.
  bool isSmoothUpdate() const { return mSmoothUpdate; }

private:
  CString mParamName;
  int32_t mIndex = 0;
  bool mUseAllGroups = false;
  bool mUseAllElements = false;
  bool mSmoothUpdate = false;
};

} // namespace zan
