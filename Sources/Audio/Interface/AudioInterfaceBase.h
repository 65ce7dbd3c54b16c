#pragma once
// "audio:interface-base": the audio-side end of the interface of one plug-in
// instance. On top of the parameter interface base it reports channel and
// group counts and the sample rate from its data provider (fixed answers
// without one), keeps the editors' visualisation subscriptions at the
// collector, answers their data requests, broadcasts the export slot names
// when the collector sees them change, and passes the edit gestures and the
// channel-label import to the provider.
//
// Threads: the handlers run on the main thread inside a client message; the
// wrapper calls clearClient, startViz, stopViz, updateIoChannelCounts and
// updateSampleRate from host threads. The sample-rate serial has a mutex of
// its own, held while the message is queued, so the counts leave in
// increasing order without waiting for msgMutex, which the main thread
// holds while it calls into the host (edit gestures).

#include "Sources/Audio/Interface/AudioVizCollector.h"
#include "Sources/Audio/Interface/ParamInterfaceBase.h"

#include <cstdint>
#include <pthread.h>

namespace zan {

class CAudioInterfaceDataProvider;

class CAudioInterfaceBase : public CParamInterfaceBase
{
public:
  // Export slot index of a subscription to the instance's own data.
  static constexpr int32_t kOwnData = -1;

  CAudioInterfaceBase();
  ~CAudioInterfaceBase() override;

  static CObject* createObject();
  // The parameter interface base's entries, then the nine messages.
  static void initObjectClass(CObjectClass* record);

  // The parameter interface base's init, then the required "viz-collector",
  // whose key-0 notifications become "export-slot-names" broadcasts.
  [[nodiscard]] CError* init() override;
  // Withdraws every visualisation subscription from the collector and
  // forgets it, then the parameter interface base's detach.
  void detachListeners() override;

  // The wrapper, once the instance is built; not owned.
  void setDataProvider(CAudioInterfaceDataProvider* provider) { dataProvider = provider; }
  CAudioInterfaceDataProvider* getDataProvider() const { return dataProvider; }
  CAudioVizCollector* getVizCollector() const { return vizCollector; }

  // Senders; clientId kNone for every client.
  void clearClient();
  void startViz(uint32_t clientId);
  void stopViz(uint32_t clientId);
  void updateInternalChannelCount(uint32_t clientId);
  void updateGroupCount(uint32_t clientId);
  void updateIoChannelCounts(uint32_t clientId);
  void updateSampleRate(uint32_t clientId);
  void sendExportSlotNames(uint32_t clientId);

  // To the provider; nothing without one.
  void beginParamEdit(CAudioParam* param, uint32_t group, uint32_t element) override;
  void endParamEdit(CAudioParam* param, uint32_t group, uint32_t element) override;

  // Message handlers.
  [[nodiscard]] virtual CError* onListenViz();
  [[nodiscard]] virtual CError* onUnlistenViz();
  [[nodiscard]] virtual CError* onRequestVizData();
  [[nodiscard]] virtual CError* onRequestExportSlotNames();
  [[nodiscard]] virtual CError* onRequestInternalChannelCount();
  [[nodiscard]] virtual CError* onRequestGroupCount();
  [[nodiscard]] virtual CError* onRequestIoChannelCounts();
  [[nodiscard]] virtual CError* onRequestSampleRate();
  [[nodiscard]] virtual CError* onImportChannelLabels();

  // Subscriptions held; for tests.
  uint32_t countVizSubscriptions();

private:
  class CExportSlotNameListener : public CUpdateListener
  {
  public:
    explicit CExportSlotNameListener(CAudioInterfaceBase* owner) : owner(owner) {}
    ~CExportSlotNameListener() override { detach(); }
    void onUpdate(const CUpdate* update) override;

    CAudioInterfaceBase* owner;
  };

  struct CVizSubscription
  {
    int32_t slot = kOwnData;
    CString name;                                // export-slot subscriptions
    CAudioVizCollector::CSource* source = nullptr; // own-data subscriptions
  };

  // A message of a name alone.
  void sendName(uint32_t clientId, const char* name);
  // Caller holds the undo mutex.
  void withdraw(const CVizSubscription& subscription);
  // The requests whose only field is the client to answer.
  [[nodiscard]] CError* answerRequest(void (CAudioInterfaceBase::*sender)(uint32_t));

  CAudioInterfaceDataProvider* dataProvider = nullptr;
  CAudioVizCollector* vizCollector = nullptr;
  // Keyed by viz listen id as signed; guarded by the undo mutex.
  CMap<int32_t, CVizSubscription> vizSubscriptions;
  COwnedPtr<CExportSlotNameListener> slotNameListener;
  // Guards sampleRateSerial and the queueing of its message.
  pthread_mutex_t sampleRateMutex;
};

} // namespace zan
