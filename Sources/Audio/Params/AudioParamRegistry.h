#pragma once
// "audio:param-registry": the unit of saving and recalling parameter state.
// It claims the collector's slots under its hierarchy prefix, captures their
// states into presets and applies presets back. The master registry also
// keeps the factory bank, the session bank whose presets are the host's
// programs, the current program with a parked undo history per program, and
// the shadow preset of the A/B comparison. An enumerated registry applies
// the stored preset its selector parameter chooses.
//
// AudioParamRegistry.cpp: configuration, binding, applying and capturing;
// AudioParamRegistryPrograms.cpp: programs, program names, the name
// listener; AudioParamRegistryPresets.cpp: presets, banks, default and
// shadow presets.
//
// Threads: the main thread (editor messages) and the host's threads (state
// and program calls); never the audio thread. Locks, outermost first:
// registry mutex (banks, programs, shadow, names), parameter-list mutex
// (the parameter map), pending mutex (claims), then parameter locks. The
// registry takes the undo mutex under its own. Undo and redo change
// parameters under their locks, and the preset-name parameter's listener
// then needs the registry mutex: it only tries it, and a name it cannot
// store at once waits in mPendingName until the mutex holder lets go (see
// CRegistryGuard), so the two paths never wait on each other.

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamUndo.h"
#include "Sources/Audio/Params/AudioPresetBank.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>
#include <pthread.h>

namespace zan {

class CAudioParamCollector;
class CAudioParamRegistry;
class CAudioRoutingInfoProvider;

// Follows the registry's preset-name parameter into the current program's
// name.
class CAudioParamRegistryNameListener : public COwnedUpdateListener<CAudioParamRegistry>
{
public:
  explicit CAudioParamRegistryNameListener(CAudioParamRegistry* owner)
      : COwnedUpdateListener<CAudioParamRegistry>(owner)
  {
  }
  ~CAudioParamRegistryNameListener() override { detach(); }
  void onUpdate(const CUpdate* update) override;
};

class CAudioParamRegistry : public CObject, public CUpdateNotifier
{
public:
  using CStateMap = CAudioPreset::CStateMap;

  CAudioParamRegistry();
  ~CAudioParamRegistry() override;

  static CObject* createObject();
  [[nodiscard]] CError* init() override;
  // Links the name listener, then joins the collector's registries.
  [[nodiscard]] CError* initChilds() override;
  void detachListeners() override;

  // Configuration, read once by init.
  const CString& getHierarchyPrefix() const { return mPrefix; }
  const CString& getId() const { return mId; }
  bool isMaster() const { return mMaster; }
  bool isEnumerated() const { return mEnumerated; }
  bool isGlobalParamStorable() const { return mGlobalStorable; }
  CAudioParam* getPresetNameParam() const { return mPresetNameParam; }
  // The wrapper, on the master registry.
  void setRoutingInfoProvider(CAudioRoutingInfoProvider* provider) { mRoutingProvider = provider; }

  // Binding -------------------------------------------------------------------

  // Claims the slot when its name lies strictly under the hierarchy prefix.
  bool bindParam(const CString& slotName, CAudioParam* param);
  // Moves the claims into the parameter map.
  void bindPendingParams();
  // Master start-up: program 0 live and as the stored parameters' defaults.
  void applyInitialProgram();

  // States ----------------------------------------------------------------------

  // A state map into the parameters (or their defaults); the parameters
  // missing from it go back to their defaults. A blob that does not load
  // ends it with a report; the changes made so far still reach the audio
  // side.
  [[nodiscard]] CError* applyState(const CStateMap& states, bool asDefaults, bool includePersistent,
                                   CAudioParamChangeContext* context, int32_t group, int32_t element,
                                   bool lastElement);
  // The live state of one group (-1: all) into preset, named as the
  // registry names its presets.
  void capturePreset(CAudioPreset& preset, int32_t group);
  // Every stored parameter but the persistent ones to its defaults.
  void resetParams(CAudioParamChangeContext* context, int32_t group, int32_t element, bool lastElement);
  // A selector parameter changed: apply the stored preset it chooses.
  void applySelection(const CAudioParamValueSet& set, CAudioParamChangeContext* context);
  // Whether the routing a state map needs is offered.
  static bool checkPresetRouting(const CStateMap& states, bool midSideAllowed, bool sidechainAllowed);
  // A routing blob in use: any element of group 0 other than 0, or with
  // identity other than its index; an unreadable one is not.
  static bool isRoutingStateUsed(const CByteBuffer& blob, bool identity);

  // Programs (master) -----------------------------------------------------

  int32_t getProgramCount();
  int32_t getCurrentProgram();
  CString getProgramName(int32_t index);
  CString getCurrentProgramName();
  // Factory names and -1, or the session names and the current program.
  int32_t getPresetNames(bool factory, CStringArray& names);
  void setCurrentProgram(int32_t index, const void* sender);
  void renamePreset(int32_t index, const CString& visibleName, const void* sender);
  // Caller holds the registry mutex.
  void setPresetName(const CString& fullName, bool withUndo, bool storeInProgram, bool setParameter,
                     const void* sender, CAudioParamUndoData* undoData, int32_t group);

  // Presets and banks ----------------------------------------------------------

  void activateFactoryPreset(int32_t index);
  // Caller holds the registry mutex; a failure is printed.
  void activatePresetData(const CAudioPreset& preset, CAudioParamUndoData* undoData, bool includePersistent,
                          int32_t group);
  // A preset record: refused whole (nothing changes) when incompatible or
  // when one of the blobs it would apply does not load.
  [[nodiscard]] CError* activatePreset(CInputStream& stream, bool includePersistent, int32_t group);
  bool isPresetCompatible(const CAudioPreset& preset);
  // A bank record into the session bank, refused whole like a preset.
  [[nodiscard]] CError* activateBank(CInputStream& stream, bool includePersistent);
  [[nodiscard]] CError* acquirePreset(bool factory, int32_t index, int32_t group, COutputStream& stream);
  [[nodiscard]] CError* acquireBank(bool factory, COutputStream& stream);
  // The live state into the current program's preset; persistent
  // parameters into every program.
  void updateCurrentProgram(CAudioPreset& preset);
  // A compatible preset's values become the stored parameters' defaults.
  void setDefaultPreset(CInputStream& stream);
  // "Master reset".
  void activateDefaultPreset();
  void updateShadowPreset();
  void exchangeShadowPreset();

private:
  friend class CAudioParamRegistryNameListener;
  class CRegistryGuard;

  struct CPendingBinding
  {
    CPendingBinding(CAudioParam* p, const CString& name) : param(p), slotName(name) {}
    CAudioParam* param;
    CString slotName;
  };

  // Stored by this registry: storable, persistent (only when asked) or a
  // global parameter of a registry that stores them.
  bool isStored(const CAudioParam* param, bool includePersistent) const;
  // The mapped parameter of key, made through the collector when missing;
  // null when no slot is claimed for it.
  CAudioParam* findOrMakeParam(const CString& key);
  // Loads every blob of states that applyState would load into a
  // temporary storage; the first failure's report.
  [[nodiscard]] CError* checkState(const CStateMap& states, bool includePersistent);
  // The name the listener could not store at once, stored now; caller
  // holds the registry mutex.
  void storePendingName();
  bool hasPendingName();
  void notifyListeners(const void* sender);
  // "<naming> activate" or "<naming> activate (<group name>)".
  CString makeActivateLabel(int32_t group);
  CAudioParamUndoData* makeUndoData(const CString& label);
  void submitUndoData(CAudioParamUndoData* undoData);
  static void printError(CError* error);

  CString mPrefix;
  CStringArray mRemaps; // instance prefix, definition prefix, ...
  bool mEnumerated = false;
  bool mElementEnum = false;
  bool mMaster = false;
  bool mGlobalStorable = false;
  bool mDefaultPresetLoaded = false;
  CString mId;
  CAudioParamCollector* mCollector = nullptr;
  CString mPresetNaming;
  CAudioParamUndo* mUndo = nullptr;
  CAudioPresetBank mFactoryBank;
  pthread_mutex_t mMutex;
  CAudioPresetBank mSessionBank;
  COwnedPtr<CAudioPreset> mShadowPreset;
  CAudioParamUndo::CHistorySlot mShadowHistory;
  int32_t mCurrentProgram = 0;
  CAudioParam* mPresetNameParam = nullptr;
  CAudioParam* mGroupNamesParam = nullptr;
  CAudioParamRegistryNameListener mNameListener;
  pthread_mutex_t mListMutex;
  CMap<CString, CAudioParam*> mParams;
  COwnedArray<CAudioParamUndo::CHistorySlot> mProgramHistories;
  pthread_mutex_t mPendingMutex;
  COwnedArray<CPendingBinding> mPending;
  COwnedPtr<CAudioPresetBank> mStoredBank;
  CAudioRoutingInfoProvider* mRoutingProvider = nullptr;
  bool mInCollector = false;
  // Guarded by mNameMutex, a leaf lock.
  pthread_mutex_t mNameMutex;
  CString mPendingName;
  bool mNamePending = false;
};

} // namespace zan
