#pragma once
// Process definitions: the definition-data objects a process of the audio
// graph is made from. CAudioProcessDefBaseInit collects the parameter-related
// children (allocations, remappings, shared storages, filters, parameters),
// CAudioProcessDefBase reads the process attributes and makes processes;
// module definitions derive from it. Read-only once initialised, so every
// process built from a definition reads it without locking.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>

namespace zan {

class CAudioBufferPool;
class CAudioParamAllocDef;
class CAudioParamCollector;
class CAudioParamDef;
class CAudioParamFilterDef;
class CAudioParamRemapDef;
class CAudioParamSharedStorage;
class CAudioProcessBase;
struct CAudioProcessContext;

class CAudioProcessDefBaseInit : public CObject
{
public:
  [[nodiscard]] CError* initChilds() override;

  // The full parameter name of a path written in definition data, for the
  // process of that full name: "/X.p" is absolute, each leading '^' drops
  // the name's last part, the rest is joined with a dot.
  static CString resolveParamName(const CString& path, const CString& fullName);

  // The global parameters of the definition under fullName (unless the
  // collector remaps a name elsewhere), bound to their descriptions, and the
  // shared storages registered.
  void createParams(const CString& fullName, CAudioParamCollector* collector);

  // Later entries of one index replace earlier ones.
  const CMap<int32_t, CAudioParamAllocDef*>& allocations() const { return mAllocs; }
  const CArray<CAudioParamRemapDef*>& remappings() const { return mRemaps; }
  int32_t sharedStorageCount() const { return mShared.count(); }
  CAudioParamSharedStorage* sharedStorage(int32_t i) const { return mShared[i]; }
  const CString& sharedStorageSuffix(int32_t i) const { return mSharedSuffixes[i]; }
  int32_t filterCount() const { return mFilters.count(); }
  CAudioParamFilterDef* filter(int32_t i) const { return mFilters[i]; }
  const CString& filterSuffix(int32_t i) const { return mFilterSuffixes[i]; }
  int32_t paramCount() const { return mParams.count(); }
  CAudioParamDef* param(int32_t i) const { return mParams[i]; }
  const CString& paramSuffix(int32_t i) const { return mParamSuffixes[i]; }
  // The parameter definition a child of that name is, or null.
  CAudioParamDef* findParamDef(const CString& name) const;

private:
  CMap<int32_t, CAudioParamAllocDef*> mAllocs;
  CArray<CAudioParamRemapDef*> mRemaps;
  CArray<CAudioParamSharedStorage*> mShared;
  CStringArray mSharedSuffixes;
  CArray<CAudioParamFilterDef*> mFilters;
  CStringArray mFilterSuffixes;
  CArray<CAudioParamDef*> mParams;
  CStringArray mParamSuffixes;
};

class CAudioProcessDefBase : public CAudioProcessDefBaseInit
{
public:
  enum : uint32_t
  {
    kComboSum = 0,
    kComboAvg = 1,
    kComboMax = 2,
  };

  [[nodiscard]] CError* init() override;

  // A new, unconfigured process of the definition's class; null when memory
  // runs out.
  virtual CAudioProcessBase* newProcess() = 0;

  // Makes and configures the process of def; *out is replaced (the process
  // it held deleted) once the new one is bound. Copies of a stacked or
  // multiband process register no remappings, parameters or filters.
  [[nodiscard]] static CError* createProcess(CAudioProcessDefBase* def, CAudioProcessBase*& out, const CString& name,
                                             CAudioProcessContext* context, int32_t group, int32_t element,
                                             CAudioBufferPool* pool, bool stackCopy, bool bandCopy);

  bool isSmoothUpdate() const { return mSmoothUpdate; }
  bool isMultiband() const { return mMultiband; }
  const CString& multibandPassPorts() const { return mMultibandPtPorts; }
  const CString& multibandFreqParam() const { return *mMultibandFreqParam; }
  const CString& multibandCountParam() const { return *mMultibandCountParam; }
  const CString& multibandPre() const { return mMultibandPre; }
  const CString& multibandLowPass() const { return mMultibandLp; }
  const CString& multibandHighPass() const { return mMultibandHp; }
  bool isStacked() const { return mStacked; }
  const CString& stackParam() const { return *mStackParam; }
  int32_t stackIndexShift() const { return mStackIndexShift; }
  bool isChannelStack() const { return mChannelStack; }
  bool isTerminalWhole() const { return mTerminalWhole; }
  bool isPrototype() const { return mPrototype; }
  bool isOutOfOrder() const { return mOutOfOrder; }
  int32_t bypassStateId() const { return mBypassStateId; }
  bool isCompInput() const { return mCompInput; }
  uint32_t inputComboMode() const { return mComboMode; }

private:
  bool mSmoothUpdate = false;
  bool mMultiband = false;
  CString mMultibandPtPorts;
  const CString* mMultibandFreqParam = &gEmptyString;
  const CString* mMultibandCountParam = &gEmptyString;
  CString mMultibandPre;
  CString mMultibandLp;
  CString mMultibandHp;
  bool mStacked = false;
  const CString* mStackParam = &gEmptyString;
  int32_t mStackIndexShift = 0;
  bool mChannelStack = false;
  bool mTerminalWhole = false;
  bool mPrototype = false;
  bool mOutOfOrder = false;
  int32_t mBypassStateId = 0;
  bool mCompInput = false;
  uint32_t mComboMode = kComboSum;
};

} // namespace zan
