#pragma once
// The test host's component handler: records every edit, restart and unit
// notification in order, with the calling thread and whether it held a
// framework lock, so a test or a check can read what the plug-in told its
// host and from where. A faulty plug-in may call from any thread, so
// recording neither locks nor allocates: records go to slots made up front,
// taken by an atomic counter; beyond kCapacity they are only counted as
// dropped. The lock count is the framework's of this program: it says
// something only where the plug-in is linked in, not loaded as a module.

#include "vst3/EditController.h"
#include "vst3/UnitInfo.h"
#include "vst3/helpers/FObject.h"

#include <atomic>
#include <pthread.h>
#include <memory>
#include <vector>

namespace zan {

class CRecordingComponentHandler : public Steinberg::FObject,
                                   public Steinberg::Vst::IComponentHandler,
                                   public Steinberg::Vst::IUnitHandler
{
public:
  ZAN_VST3_OBJECT(CRecordingComponentHandler, FObject)
  ZAN_VST3_REFCOUNT

  static constexpr size_t kCapacity = 4096;

  struct CCall
  {
    enum EKind
    {
      kBeginEdit,
      kPerformEdit,
      kEndEdit,
      kRestartComponent,
      kUnitSelection,
      kProgramListChange,
    };
    EKind kind;
    int64_t id;      // parameter id, restart flags, unit id or program list id
    double value;    // performEdit's value
    int32_t program; // notifyProgramListChange's program index
    pthread_t thread{};      // the caller
    bool underLock = false;  // the caller held a framework lock

    bool operator==(const CCall& other) const
    {
      return kind == other.kind && id == other.id && value == other.value && program == other.program;
    }
  };

  CRecordingComponentHandler();

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                            Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  Steinberg::tresult PLUGIN_API notifyUnitSelection(Steinberg::Vst::UnitID unitId) override;
  Steinberg::tresult PLUGIN_API notifyProgramListChange(Steinberg::Vst::ProgramListID listId,
                                                        Steinberg::int32 programIndex) override;

  // Any thread: a copy of the records complete so far, in call order.
  std::vector<CCall> calls() const;
  size_t dropped() const;
  // Forgets the records; only while the plug-in makes no call.
  void clear();

private:
  struct CSlot
  {
    CCall call;
    std::atomic<bool> ready{false}; // the call is written
  };

  void record(const CCall& call);

  std::unique_ptr<CSlot[]> mSlots;
  std::atomic<size_t> mTaken{0};
};

} // namespace zan
