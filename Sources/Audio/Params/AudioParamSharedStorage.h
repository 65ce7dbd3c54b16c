#pragma once
// "audio:param-shared-storage": mirrors a parameter (named relative to the
// process) into one application data store under a data name, so instances
// share it and it outlives the session. Read-only after init.

#include "Sources/Core/Objects/Object.h"

namespace zan {

class CAppData;

class CAudioParamSharedStorage : public CObject
{
public:
  static CObject* createObject();

  [[nodiscard]] CError* init() override;

  const CString& paramName() const { return mParamName; }
  const CString& dataName() const { return mDataName; }
  // gAppDataLocal, gAppDataGroup or gAppDataGlobal as they were at init.
  CAppData* store() const { return mStore; }

private:
  CString mParamName;
  CString mDataName;
  CAppData* mStore = nullptr;
};

} // namespace zan
