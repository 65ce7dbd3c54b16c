#pragma once
// "audio:interface-client": the user-interface end of the interface of one
// open editor. On top of the parameter interface client it asks the base
// for the channel counts, the group count and the sample rate at init and
// keeps the answers (defaults until they arrive), raising an event of the
// message's name after each; it hands the visualisation messages to its viz
// processor (the exchange) and subscribes to viz sources for it; it follows
// the group-names parameter to name channel groups. Main thread only.

#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/OwnedPtr.h"

#include <cstdint>

namespace zan {

class CAudioParamInfo;

// Where the client hands the visualisation messages; the exchange.
class CAudioInterfaceVizProcessor : public CCheckedObject
{
public:
  virtual ~CAudioInterfaceVizProcessor() = default;
  virtual void startViz() = 0;
  virtual void stopViz() = 0;
  virtual void clearViz() = 0;
  [[nodiscard]] virtual CError* readVizData(CInputStream& message) = 0;
  [[nodiscard]] virtual CError* readExportSlotNames(CInputStream& message) = 0;
};

class CAudioInterfaceClient : public CParamInterfaceClient
{
public:
  CAudioInterfaceClient();
  ~CAudioInterfaceClient() override;

  static CObject* createObject();
  // The parameter interface client's entries, then the ten messages.
  static void initObjectClass(CObjectClass* record);

  // The parameter interface client's init, the default counts and rate, the
  // four information requests, and the group-names parameter when named.
  [[nodiscard]] CError* init() override;
  // Withdraws every viz subscription at the base (the records stay), then
  // the parameter interface client's detach.
  void detachListeners() override;

  // Viz subscriptions on behalf of the exchange; slot -1 for the own data.
  uint32_t listenViz(int32_t slot, const CString& vizName);
  void unlistenViz(uint32_t listenId);
  void requestVizData(double rate);
  void requestExportSlotNames();
  void requestInternalChannelCount();
  void requestGroupCount();
  void requestIoChannelCounts();
  void requestSampleRate();

  // The display name of channel group `group` (0-based): the group-names
  // parameter's value through its converter, else the group's number.
  CString getGroupName(int32_t group);

  uint32_t getInternalChannelCount() const { return internalChannelCount; }
  uint32_t getGroupCount() const { return groupCount; }
  uint32_t getInputChannelCount() const { return inputChannelCount; }
  uint32_t getOutputChannelCount() const { return outputChannelCount; }
  uint32_t getSidechainChannelCount() const { return sidechainChannelCount; }
  double getSampleRate() const { return sampleRate; }
  const CAudioParamInfo* getGroupNamesInfo() const { return groupNamesInfo.get(); }
  const CAudioParamStorage& getGroupNames() const { return groupNames; }

  // Message handlers.
  [[nodiscard]] virtual CError* onClearClient();
  [[nodiscard]] virtual CError* onStartViz();
  [[nodiscard]] virtual CError* onStopViz();
  [[nodiscard]] virtual CError* onUpdateInternalChannelCount();
  [[nodiscard]] virtual CError* onUpdateGroupCount();
  [[nodiscard]] virtual CError* onUpdateIoChannelCounts();
  [[nodiscard]] virtual CError* onUpdateSampleRate();
  [[nodiscard]] virtual CError* onVizData();
  [[nodiscard]] virtual CError* onExportSlotNames();
  // The client's own event, run by a user-interface element: asks the base
  // to import the channel labels.
  [[nodiscard]] virtual CError* onImportChannelLabels();

  // Set by the exchange in its init, cleared in its detach; not owned.
  CAudioInterfaceVizProcessor* vizProcessor = nullptr;

private:
  class CGroupNamesParamListener : public CParamInterfaceParamListener
  {
  public:
    [[nodiscard]] CError* onParamInfo(CInputStream& stream) override;
    void onParamChange(const CAudioParamValueSet& values) override;

    CAudioInterfaceClient* owner = nullptr;
  };

  struct CVizSubscription
  {
    int32_t slot = -1;
    CString name;
  };

  // A message of its name and the client id.
  void sendRequest(const char* name);
  // Stores a u32 field of msgReader, then raises the event `name`.
  [[nodiscard]] CError* takeCount(uint32_t& field, const char* name);

  uint32_t vizListenCount = 0;
  // Keyed by viz listen id as signed, as the base keys them.
  CMap<int32_t, CVizSubscription> vizSubscriptions;
  uint32_t internalChannelCount = 0;
  uint32_t groupCount = 0;
  uint32_t inputChannelCount = 0;
  uint32_t outputChannelCount = 0;
  uint32_t sidechainChannelCount = 0;
  double sampleRate = 0.0;
  COwnedPtr<CAudioParamInfo> groupNamesInfo;
  CAudioParamStorage groupNames;
  CGroupNamesParamListener groupNamesListener;
};

} // namespace zan
