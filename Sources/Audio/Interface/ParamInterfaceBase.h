#pragma once
// The audio-side end of the parameter interface of one plug-in instance, and
// the instance's undo history: the registries name it as their undo object,
// so the undo items that editors keep open and the history meet here.
//
// Client messages reach it only through its base connector, which runs each
// one as an event of this object on the main thread while holding msgMutex,
// with msgReader aimed at the message's payload. Its own messages to the
// clients go out through the same connector, from any thread: parameter and
// registry listeners send on whatever thread made the change, except the
// audio thread, which only marks the changed groups of a subscription (a
// message would take the connector's lock and its queue's memory there);
// the connector's drain on the main thread then sends their values
// (sendAudioThreadChanges). The drain copies them under the parameter lock
// and queues after it; a newer change's message queued in between makes
// the connector refuse the copy's (CParamListener::sentGroups), so the
// messages of a parameter reach a client in the order of their values.
//
// Locks, outermost first: the connector's base mutex, msgMutex, the undo
// mutex (guards undoData, paramListeners, registryListeners and the
// history), the parameter lock, the notifier's lock, the connector's queue
// lock. A registry takes the undo mutex under its own, so nothing here
// calls into a registry while holding the undo mutex.
//
// The class has no object type of its own: the instance's tree makes one of
// its subclasses, whose class tables start with this one's.

#include "Sources/Audio/Params/AudioParamUndo.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Streams/MemoryReader.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace zan {

class CAudioParam;
class CAudioParamInfo;
class CAudioParamRegistry;
class CParamInterfaceBaseConnector;
class CWriteSeqBuffer;
struct CAudioParamValueSet;

class CParamInterfaceBase : public CAudioParamUndo
{
public:
  // In messages: every client, no undo item, all groups, the whole group.
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // One client's subscription to one parameter, filed with the collector
  // under the parameter.
  class CParamListener : public CUpdateListener
  {
  public:
    CParamListener(CParamInterfaceBase* owner, CAudioParam* param, uint32_t listenId)
        : owner(owner), param(param), listenId(listenId)
    {
    }
    ~CParamListener() override { detach(); }
    // On the changing thread, inside its parameter lock: only sends, or on
    // the audio thread only marks the group.
    void onUpdate(const CUpdate* update) override;

    // Bits of audioGroups and sentGroups past the groups' own.
    static constexpr int kLaterGroupsBit = 62; // every group from 62 on
    static constexpr int kEveryGroupBit = 63;  // a whole-storage change
    // The bit of a value set's group (kWholeStorage: kEveryGroupBit).
    static uint64_t groupBit(uint32_t group);

    CParamInterfaceBase* owner;
    CAudioParam* param; // never null
    uint32_t listenId;
    // Groups the audio thread changed since the last sendAudioThreadChanges.
    std::atomic<uint64_t> audioGroups{0};
    // Groups whose changes this listener queued since the drain's last
    // copy: set before the message is queued, cleared with the copy, and
    // read under the connector's queue lock before each of the drain's
    // messages, which is refused once a newer one went first.
    std::atomic<uint64_t> sentGroups{0};
  };

  // One client's subscription to one registry; registry is null when no
  // registry of the name was found.
  class CRegistryListener : public CUpdateListener
  {
  public:
    CRegistryListener(CParamInterfaceBase* owner, CAudioParamRegistry* registry, uint32_t listenId)
        : owner(owner), registry(registry), listenId(listenId)
    {
    }
    ~CRegistryListener() override { detach(); }
    void onUpdate(const CUpdate* update) override;

    CParamInterfaceBase* owner;
    CAudioParamRegistry* registry;
    uint32_t listenId;
  };

  CParamInterfaceBase();
  ~CParamInterfaceBase() override;

  // The history's init, then "base-connector" and "param-collector"
  // (required), then registers with the connector.
  [[nodiscard]] CError* init() override;
  // Unlinks every subscription and unhooks from the connector: a client
  // message after this is refused there and no listener sends any more.
  void detachListeners() override;

  // Any thread: the message written so far goes to that client (or to every
  // client with kNone); message is left empty. Nothing is sent before init
  // found the connector.
  void sendToClient(uint32_t clientId, CWriteSeqBuffer& message);

  // Senders of base-to-client messages; they never fail (a write failure is
  // printed and the message goes out as written).
  void sendUndoHistory(uint32_t clientId);
  // With drained, the drain's copy: queued only while that listener has sent
  // no change of the message's groups since the copy; false when refused.
  bool sendParamInfo(uint32_t listenId, const CAudioParamInfo* info, const CAudioParamValueSet* values,
                     CParamListener* drained = nullptr);
  bool sendParamValues(uint32_t listenId, const CAudioParamValueSet& values, CParamListener* drained = nullptr);
  void sendRegistryNames(uint32_t listenId, uint8_t mode);
  // Main thread: the current values of every group the audio thread
  // changed, one "update-param" per subscription and group; nothing when it
  // changed none. The connector's drain calls it first.
  void sendAudioThreadChanges();

  // The registry of a subscription: "No param registry object ..." for an
  // id not held, "Param registry object ... is NULL." for one whose
  // registry was not found.
  [[nodiscard]] CError* getRegistry(uint32_t listenId, CAudioParamRegistry*& registry);
  // A registry listen id from msgReader, then getRegistry.
  [[nodiscard]] CError* readRegistry(CAudioParamRegistry*& registry, uint32_t* listenId = nullptr);
  // endParamEdit for every gesture the item opened. Caller holds the undo
  // mutex.
  void endUndoEdits(CAudioParamUndoData* item);

  // Host edit gestures of one parameter, group and element; nothing here,
  // the audio interface base passes them to the host.
  virtual void beginParamEdit(CAudioParam* param, uint32_t group, uint32_t element);
  virtual void endParamEdit(CAudioParam* param, uint32_t group, uint32_t element);

  // Message handlers: each reads its payload from msgReader and returns the
  // first read failure with its location line.
  [[nodiscard]] virtual CError* onCreateUndoData();
  [[nodiscard]] virtual CError* onRemoveUndoData();
  [[nodiscard]] virtual CError* onSubmitUndoData();
  [[nodiscard]] virtual CError* onRequestUndoHistory();
  [[nodiscard]] virtual CError* onSetUndoHistoryPos();
  [[nodiscard]] virtual CError* onListenParam();
  [[nodiscard]] virtual CError* onUnlistenParam();
  [[nodiscard]] virtual CError* onChangeParam();
  [[nodiscard]] virtual CError* onResetParam();
  [[nodiscard]] virtual CError* onListenRegistry();
  [[nodiscard]] virtual CError* onUnlistenRegistry();
  [[nodiscard]] virtual CError* onSetCurrentProgram();
  [[nodiscard]] virtual CError* onRenamePreset();
  [[nodiscard]] virtual CError* onActivateFactoryPreset();
  [[nodiscard]] virtual CError* onActivatePreset();
  [[nodiscard]] virtual CError* onRequestPreset();
  [[nodiscard]] virtual CError* onRequestBank();
  [[nodiscard]] virtual CError* onSetDefaultPreset();
  [[nodiscard]] virtual CError* onActivateDefaultPreset();
  [[nodiscard]] virtual CError* onExchangeShadowPreset();
  [[nodiscard]] virtual CError* onUpdateShadowPreset();

  CParamInterfaceBaseConnector* getBaseConnector() const { return baseConnector; }
  CAudioParamCollector* getParamCollector() const { return paramCollector; }
  // Open undo items and subscriptions; for tests.
  uint32_t countOpenUndoData();
  uint32_t countParamListeners();
  uint32_t countRegistryListeners();

  // The plain object's entries, then the 21 client messages.
  static void initObjectClass(CObjectClass* record);

  // Held, together with the connector's base mutex, while a client message
  // runs; the audio interface base's own senders take it too.
  pthread_mutex_t msgMutex;
  // The payload of the client message being handled.
  CMemoryReader msgReader;

protected:
  // For senders, which never fail: a write's report is printed and freed.
  static void printed(CError* e);
  static void writeU32(CWriteSeqBuffer& out, uint32_t value);

  // sendHistory on every change of the history, to every client.
  void onUndoHistoryChanged() override;

  CParamInterfaceBaseConnector* baseConnector = nullptr;
  CAudioParamCollector* paramCollector = nullptr;
  // Used by the audio interface base.
  uint32_t sampleRateSerial = 0;

private:
  // Items that clients keep open; owned (pool blocks of the history).
  CMap<uint32_t, CAudioParamUndoData*> undoData;
  CMap<uint32_t, COwnedPtr<CParamListener>> paramListeners;
  CMap<uint32_t, COwnedPtr<CRegistryListener>> registryListeners;
  // Set after a listener marked a group on the audio thread.
  std::atomic<bool> audioChangesPending{false};

  // Caller holds the undo mutex.
  CAudioParamUndoData* findUndoData(uint32_t undoId);
  // "update-registry" of a known registry; takes no lock of this object.
  void writeRegistryNames(uint32_t listenId, uint8_t mode, CAudioParamRegistry* registry);
  // "update-param" of the whole current value of each marked group, copied
  // under the parameter's lock and sent after it; a group whose message is
  // refused (the listener sent a newer change meanwhile) is marked again
  // for the next drain.
  void sendCurrentGroups(CParamListener* listener, uint64_t groups);
  // A new subscription's answer: the description with the base values as
  // the whole storage, then every group. values: the parameter's own (its
  // lock held) or a copy; drained as for sendParamValues. The bits of the
  // groups refused (kEveryGroupBit when the description was).
  uint64_t sendWholeParam(uint32_t listenId, const CAudioParamInfo* info, const CAudioParamStorage& values,
                          CParamListener* drained = nullptr);
  // The message to the listener's client; with drained, only while none of
  // mask's groups is in its sentGroups; false when refused.
  bool sendParamMessage(uint32_t listenId, CWriteSeqBuffer& message, CParamListener* drained, uint64_t mask);
  void destroyUndoData();
  // "request-preset" and "request-bank": id, tag and factory flag.
  [[nodiscard]] CError* readRegistryRequest(CAudioParamRegistry*& registry, uint32_t& listenId, uint32_t& tag,
                                            bool& factory);
  // "registry-data" up to its record; the record is the registry's to write.
  static void startRegistryData(CWriteSeqBuffer& message, uint32_t listenId, uint32_t tag, uint32_t kind);
  // The handlers whose only field is the registry listen id.
  [[nodiscard]] CError* callRegistry(void (CAudioParamRegistry::*operation)());
  // Sends the message, or prints the registry's report and sends nothing.
  void finishRegistryData(CWriteSeqBuffer& message, uint32_t listenId, CError* acquired);
};

} // namespace zan
