#pragma once
// The user-interface end of the parameter interface: one per open editor,
// main thread only. Editor objects follow parameters and registries through
// it under identifiers it makes, (client id << 16) + a running count per
// kind, and change them with one call per message.
//
// Messages from the base arrive through the client connector's mailbox,
// each run as an event of this object while the connector holds its client
// mutex and this object's msgMutex, with msgReader aimed at the payload.
// Messages to the base run on the base at once, before the sending call
// returns; their replies arrive later, from the queue. The maps and counts
// have no lock of their own: everything runs on the main thread.
//
// The class has no object type of its own: the editor's tree makes one of
// its subclasses, whose class tables start with this one's.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Core/Streams/MemoryReader.h"

#include <cstdint>
#include <initializer_list>
#include <pthread.h>

namespace zan {

class CAudioPreset;
class CAudioPresetBank;
class CInputStream;
class CParamInterfaceClientConnector;
class CWriteSeqBuffer;
struct CAudioParamValueSet;

// An editor object that follows one parameter. Not owned by the client.
class CParamInterfaceParamListener : public CCheckedObject
{
public:
  virtual ~CParamInterfaceParamListener() = default;
  // Reads a flag (u32, nonzero: a description follows) and the description,
  // and takes it over, or forgets its description for 0.
  [[nodiscard]] virtual CError* onParamInfo(CInputStream& stream) = 0;
  // The values of one group, or of all (group 9999); valid during the call.
  virtual void onParamChange(const CAudioParamValueSet& values) = 0;
};

// An editor object that follows one parameter registry. Not owned.
class CParamInterfaceRegistryListener : public CCheckedObject
{
public:
  virtual ~CParamInterfaceRegistryListener() = default;
  // Right after the subscription was sent, before any reply.
  virtual void onRegistryReady() = 0;
  virtual void onRegistryNames(bool factory, const CString& registryId, const CStringArray& names,
                               uint32_t currentIndex);
  [[nodiscard]] virtual CError* onPresetData(uint32_t tag, CAudioPreset& preset);
  [[nodiscard]] virtual CError* onBankData(uint32_t tag, CAudioPresetBank& bank);
};

class CParamInterfaceClient : public CObject
{
public:
  // In messages: no undo item, all groups, the whole group, the current
  // preset.
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  CParamInterfaceClient();
  ~CParamInterfaceClient() override;

  // Finds the connector named by "client-connector", registers with it,
  // takes the client id it hands out and asks for the undo history.
  [[nodiscard]] CError* init() override;
  // Closes the undo items still open, ends every subscription at the base
  // (the entries stay until destruction), then leaves the connector.
  void detachListeners() override;

  // Runs the message written so far on the base; message is left empty.
  // False when the base reported a failure or no connector is known.
  bool sendToBase(CWriteSeqBuffer& message);

  // Client-to-base messages. Ids come from the running counts of their
  // kind, wrapped within 1..65535 and skipping ids still held.
  uint32_t listenParam(const CString& name, CParamInterfaceParamListener* listener);
  void unlistenParam(uint32_t listenId);
  void changeParam(uint32_t listenId, const CAudioParamValueSet& values, uint32_t undoId);
  void resetParam(uint32_t listenId, uint32_t group, uint32_t element, uint32_t undoId, uint8_t flag);
  uint32_t createUndoData(const CString& label, uint8_t merge, uint32_t mergeId);
  void removeUndoData(uint32_t undoId);
  // An empty label keeps the one given at creation.
  void submitUndoData(uint32_t undoId, const CString& label);
  void setUndoHistoryPos(uint32_t position);
  void listenRegistry(const CString& name, CParamInterfaceRegistryListener* listener, uint32_t& listenId);
  void unlistenRegistry(uint32_t listenId);
  void setCurrentProgram(uint32_t listenId, uint32_t index);
  void renamePreset(uint32_t listenId, uint32_t index, const CString& name);
  void activateFactoryPreset(uint32_t listenId, uint32_t index);
  // False when the base refused the preset.
  bool activatePreset(uint32_t listenId, const CAudioPreset& preset, uint32_t group);
  void requestPreset(uint32_t listenId, uint32_t tag, uint8_t factory, uint32_t index, uint32_t group);
  void requestBank(uint32_t listenId, uint32_t tag, uint8_t factory);
  void setDefaultPreset(uint32_t listenId, const CAudioPreset& preset);
  void activateDefaultPreset(uint32_t listenId);
  void exchangeShadowPreset(uint32_t listenId);
  void updateShadowPreset(uint32_t listenId);
  void requestUndoHistory();

  // Base-to-client handlers.
  [[nodiscard]] virtual CError* onUpdateUndoHistory();
  [[nodiscard]] virtual CError* onUpdateParamInfo();
  [[nodiscard]] virtual CError* onUpdateParam();
  [[nodiscard]] virtual CError* onUpdateRegistry();
  [[nodiscard]] virtual CError* onRegistryData();

  uint32_t getClientId() const { return clientId; }
  CParamInterfaceClientConnector* getClientConnector() const { return clientConnector; }
  // As last received; read after "undo-history-changed".
  const CStringArray& getUndoHistory() const { return undoHistory; }
  uint32_t getUndoHistoryPos() const { return undoHistoryPos; }

  // The plain object's entries, then the five base messages.
  static void initObjectClass(CObjectClass* record);

  pthread_mutex_t msgMutex;
  // The payload of the base message being handled.
  CMemoryReader msgReader;

protected:
  // For subclasses' senders: a message of its name and u32 fields, and the
  // printing of a write's report (senders never fail).
  static void startMessage(CWriteSeqBuffer& out, const char* name, std::initializer_list<uint32_t> fields = {});
  static void printed(CError* e);

  uint32_t clientId = 0;
  CParamInterfaceClientConnector* clientConnector = nullptr;
  CStringArray undoHistory;
  uint32_t undoHistoryPos = 0;
  // Used by the audio interface client.
  int32_t lastSampleRateSerial = 0;

private:
  struct CParamEntry
  {
    CString name;
    CParamInterfaceParamListener* listener = nullptr;
  };
  struct CRegistryEntry
  {
    CString name;
    CParamInterfaceRegistryListener* listener = nullptr;
  };

  // A value set from msgReader to the listener.
  [[nodiscard]] CError* readValues(CParamInterfaceParamListener* listener);
  // The next id of a kind: count is its last low half.
  template <class IsHeld>
  uint32_t nextId(uint32_t& count, IsHeld isHeld);

  uint32_t undoDataCount = 0;
  uint32_t paramListenCount = 0;
  uint32_t registryListenCount = 0;
  CMap<uint32_t, CParamEntry> paramListeners;
  CMap<uint32_t, CRegistryEntry> registryListeners;
  // Undo items created and not yet submitted or removed.
  CMap<uint32_t, uint8_t> openUndoData;
};

} // namespace zan
