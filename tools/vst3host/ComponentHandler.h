#pragma once
// The test host's component handler: records every edit, restart and unit
// notification in order, with the calling thread and whether it held a
// framework lock, so a test or a check can read what the plug-in told its
// host and from where. A faulty plug-in may call from any thread, so
// recording neither locks nor allocates: records go to slots made up front,
// taken by an atomic counter; beyond kCapacity they are only counted as
// dropped. The lock count is the framework's of this program: it says
// something only where the plug-in is linked in, not loaded as a module.
//
// Echo mode behaves as a host that keeps parameter values in single
// precision (Ardour 7 does): each performEdit of a parameter it shows is
// answered by setParamNormalized of the value rounded to a float and by a
// change of that value at offset 0 of the next process (takeEchoChanges).
// Ardour makes the first answer inside performEdit, when its edit signal
// reads the value back (EEchoTiming::kInsideEdit), and otherwise on a later
// round of its GUI thread (kNextRound, echoToController). The host keeps one
// value per parameter, so the latest edit wins; the program-change parameter
// is not echoed. A host that keeps doubles (EEchoPrecision::kDouble) answers
// with the value as it came. At most kEchoesInsideEdit answers are made at once between
// two rounds, the rest on the next round: a plug-in that answers each echo
// with another edit is then seen round by round rather than holding the
// test for good.

#include "vst3/EditController.h"
#include "vst3/UnitInfo.h"
#include "vst3/helpers/FObject.h"

#include "tools/vst3host/ParameterChanges.h"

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
  static constexpr int32_t kEchoesInsideEdit = 256;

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

  // When the host answers a performEdit with setParamNormalized.
  enum class EEchoTiming
  {
    kInsideEdit, // at once on the thread that started the echo, later on others
    kNextRound,  // at the next echoToController
  };
  // What the host keeps of an edited value.
  enum class EEchoPrecision
  {
    kSingle, // rounded to a float, as Ardour 7 keeps it
    kDouble, // the value as the plug-in sent it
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

  // Main thread, while the plug-in makes no call: echoes the edits of every
  // parameter the controller lists from now on; this thread is the host's
  // main thread. Not owned: the caller keeps the controller alive until
  // stopEcho or the handler's release.
  void startEcho(Steinberg::Vst::IEditController* controller, EEchoTiming timing,
                 EEchoPrecision precision = EEchoPrecision::kSingle);
  void stopEcho();
  // Main thread: setParamNormalized for every parameter edited since the
  // last call; the number of calls made.
  int32_t echoToController();
  // Host side, before a block: a point at offset 0 for every parameter
  // edited since the last call; the number of points added.
  int32_t takeEchoChanges(CHostParameterChanges& changes);
  // The echoes that wait for the controller or a block.
  int32_t pendingEchoes() const;
  // The value the host keeps for id, as a float; false before id's first
  // performEdit or when id is not echoed.
  bool keptValue(Steinberg::Vst::ParamID id, float& value) const;

private:
  struct CSlot
  {
    CCall call;
    std::atomic<bool> ready{false}; // the call is written
  };

  // One parameter's value as the host keeps it.
  struct CEcho
  {
    Steinberg::Vst::ParamID id = 0;
    std::atomic<double> value{0.0};
    std::atomic<bool> kept{false};
    std::atomic<bool> toController{false};
    std::atomic<bool> toProcess{false};
  };

  void record(const CCall& call);
  // The echo slot of id, null when the host does not echo it.
  CEcho* echoOf(Steinberg::Vst::ParamID id) const;

  std::unique_ptr<CSlot[]> mSlots;
  std::atomic<size_t> mTaken{0};
  Steinberg::Vst::IEditController* mEchoController = nullptr;
  EEchoTiming mEchoTiming = EEchoTiming::kNextRound;
  EEchoPrecision mEchoPrecision = EEchoPrecision::kSingle;
  pthread_t mEchoThread{};
  // Answers made inside performEdit since the last round; echo thread only.
  int32_t mEchoedInsideEdit = 0;
  // Ordered by id; made up front, so performEdit only looks up and stores.
  std::unique_ptr<CEcho[]> mEchoes;
  size_t mEchoCount = 0;
};

} // namespace zan
