#pragma once
// "ui:viz-exchange": the hub of visualisation data of one editor. Displays
// listen to viz sources through it; it subscribes for them through the
// audio interface client, asks the base for data on every tick of its
// update timer with the rate at which that timer really ticks, holds back
// packets whose time lies ahead of the audio side's, hands each due packet
// to the listeners whose selectors match, resets displays whose data has
// stopped, and keeps the export slot names. Main thread only; no lock.

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>

namespace zan {

class CAudioVizData;

// What a display implements.
class CVizListener : public CCheckedObject
{
public:
  virtual ~CVizListener() = default;
  // Drop what is shown.
  virtual void resetVizData() = 0;
  // One packet of the source; it belongs to the exchange, valid during the call.
  virtual void processVizData(const CString& vizName, const CAudioVizData& packet) = 0;
};

class CVizExchange : public CObject, public CAudioInterfaceVizProcessor
{
public:
  // Selector of any group or channel.
  static constexpr uint32_t kAny = 0xFFFFFFFFu;

  CVizExchange();
  ~CVizExchange() override;

  static CObject* createObject();
  // The plain object's entries, the attribute "fps" and the event "on-timer".
  static void initObjectClass(CObjectClass* record);

  // Frame rate from "fps", the client reference, active, and the request
  // for the export slot names. Without a client every client step is left out.
  [[nodiscard]] CError* init() override;
  // Leaves the client (processor and subscriptions), then the object's detach.
  void detachListeners() override;

  // Rate (at least 1), the inactive tick count from "inactive-timeout", and
  // the timer: made at the first value, retuned at later ones.
  [[nodiscard]] virtual CError* attrFps(CAttrValue& value);
  // One tick: the inactivity countdown, the measured rate, the data request.
  [[nodiscard]] virtual CError* onOnTimer();

  // As the client's viz processor.
  void startViz() override;
  void stopViz() override;
  void clearViz() override;
  [[nodiscard]] CError* readVizData(CInputStream& message) override;
  [[nodiscard]] CError* readExportSlotNames(CInputStream& message) override;

  // For displays: slot -1 for the instance's own data; kAny for any group
  // or channel. A second listen of the same pair changes nothing.
  void listenViz(CVizListener* listener, const CString& vizName, int32_t slot, uint32_t group, uint32_t channel);
  void unlistenViz(CVizListener* listener, const CString& vizName);

  // Read after "export-slot-names-changed".
  const CMap<int32_t, CString>& getExportSlotNames() const { return exportSlotNames; }
  double getFrameRate() const { return frameRate; }
  double getMeasuredRate() const { return measuredRate; }
  uint32_t getInactiveTickCount() const { return inactiveTickCount; }
  bool isActive() const { return active; }
  CObject* getTimer() const { return timer; }
  uint32_t countPendingTimes() const { return pending.count(); }

  // The monotonic raw clock in nanoseconds; tests put a clock of their own
  // here before init.
  uint64_t (*clock)() = nullptr;

private:
  struct CListenerEntry
  {
    uint32_t listenId = 0;
    int32_t slot = -1;
    uint32_t group = kAny;
    uint32_t channel = kAny;
    uint32_t ticksWithoutData = 0;
    bool resetDone = true;
  };
  struct CSource
  {
    CMap<CVizListener*, CListenerEntry> listeners;
  };
  // The packets queued for one time, with their sources, in arrival order.
  struct CPendingList
  {
    CStringArray names;
    CArray<CAudioVizData*> packets;
  };

  [[nodiscard]] static CError* bindFps(CObject* object, CAttrValue& value);
  [[nodiscard]] static CError* bindOnTimer(CObject* object);

  // The client when the reference resolves; no console line.
  CAudioInterfaceClient* findClient();
  void dispatchVizData(const CString& vizName, const CAudioVizData& packet);
  // Dispatches and frees the pending lists of times up to now.
  void deliverDue(double now);
  void releasePending();

  bool active = false;
  CTarget<CAudioInterfaceClient*> interfaceClient;
  double frameRate = 1.0;
  double smoothedInterval = 1.0;
  double twiceSmoothedInterval = 1.0;
  double measuredRate = 1.0;
  uint64_t lastTickTime = 0;
  CObject* timer = nullptr;
  CMap<int32_t, CString> exportSlotNames;
  CMap<CString, CSource> vizSources;
  uint32_t inactiveTickCount = 0;
  CMap<double, CPendingList> pending;
};

} // namespace zan
