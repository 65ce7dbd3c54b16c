/*
 * Routes visualisation packets from the audio side to displays that register per source name,
 * subscribing for them through the interface client. Each timer tick counts down inactivity,
 * updates a measured tick rate from the clock and requests data at that rate. readVizData then
 * dispatches packets due by the message's time and queues later ones by time until a later message
 * passes it.
 */
#include "Sources/UI/Interface/VizExchange.h"

#include "Sources/Core/Runtime/Clock.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Other/Interface/AudioVizData.h"

#include <cmath>

namespace zan {

namespace {

const CString kFps("fps");
const CString kOnTimer("on-timer");
const CString kTimerName("timer");

// A damaged number ("1e400" reads as infinite) counts as absent.
double finiteOrZero(double value)
{
  return std::isfinite(value) ? value : 0.0;
}

} // namespace

CVizExchange::CVizExchange() : clock(&monotonicRawNanoseconds)
{
  // Seeds the tick reference with the default clock; attrFps reads it again when it makes the
  // timer, so a clock swapped in before that is used for the first measured interval.
  lastTickTime = clock();
}

CVizExchange::~CVizExchange()
{
  releasePending();
}

CObject* CVizExchange::createObject()
{
  return createInPool<CVizExchange>();
}

void CVizExchange::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind(kFps, &CVizExchange::bindFps);
  record->events.bindPlain(kOnTimer, &CVizExchange::bindOnTimer);
}

CError* CVizExchange::bindFps(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CVizExchange*>(object)->attrFps(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CVizExchange::bindOnTimer(CObject* object)
{
  if (CError* e = static_cast<CVizExchange*>(object)->onOnTimer())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CAudioInterfaceClient* CVizExchange::findClient()
{
  // Reported once, at init; the later steps go without quietly.
  interfaceClient.required = 0;
  return interfaceClient.find();
}

CError* CVizExchange::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // An absent, NaN or infinite "fps" gives 0 and so the floor of 1; the smoothing stages start at
  // the nominal interval, so the measured rate begins at the set rate.
  frameRate = std::fmax(1.0, finiteOrZero(getAttrDouble("fps")));
  smoothedInterval = twiceSmoothedInterval = 1.0 / frameRate;
  measuredRate = frameRate;
  interfaceClient.init(this, gEmptyString, gEmptyString, nullptr, CString("interface-client"));
  interfaceClient.required = 1;
  CAudioInterfaceClient* client = interfaceClient.find();
  active = true;
  if (client) {
    client->vizProcessor = this;
    client->requestExportSlotNames();
  }
  return nullptr;
}

void CVizExchange::detachListeners()
{
  if (CAudioInterfaceClient* client = findClient()) {
    // Cleared only while it still points here, so another processor set on the client meanwhile is
    // kept.
    if (client->vizProcessor == this)
      client->vizProcessor = nullptr;
    for (const auto& source : vizSources)
      for (const auto& node : source.value.listeners)
        client->unlistenViz(node.value.listenId);
  }
  CObject::detachListeners();
}

void CVizExchange::releasePending()
{
  for (const auto& node : pending)
    for (CAudioVizData* packet : node.value.packets)
      CAudioVizData::release(packet);
  pending.clear();
}

// Rate and timer ----------------------------------------------------------------------

CError* CVizExchange::attrFps(CAttrValue& value)
{
  frameRate = std::fmax(1.0, finiteOrZero(value.getDouble()));
  double timeout = finiteOrZero(getAttrDouble("inactive-timeout"));
  // Values under 0.01 s, an absent or damaged one included, fall back to 0.5 s; at 60 fps that
  // gives 30 ticks.
  if (timeout < 0.01)
    timeout = 0.5;
  // Capped where a huge rate or timeout would not fit the count.
  inactiveTickCount = uint32_t(std::fmin(std::ceil(timeout * frameRate), 4294967295.0));
  if (timer) {
    if (CError* e = timer->setAttrDouble(kFps, frameRate, true))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  CAttrList attributes;
  attributes.findOrInsert(kFps)->value.setDouble(frameRate);
  attributes.findOrInsert(CString("order-asc"))->value.setInt(-1000);
  CObject* made = nullptr;
  if (CError* e = createChild(made, getAttrString("timer-tag"), kTimerName, false, nullptr, &attributes)) {
    // Not kept: the next rate tries anew.
    destroyObject(made);
    return ZAN_ERROR_PASS(e, getFullName());
  }
  timer = made;
  // The tick reference restarts when the timer is made, so the first measured interval excludes
  // the time before it existed.
  lastTickTime = clock();
  listenObject(made->getFullName(), CString("tick"), kOnTimer);
  return nullptr;
}

CError* CVizExchange::onOnTimer()
{
  if (active)
    for (const auto& source : vizSources)
      for (auto& node : source.value.listeners) {
        CListenerEntry& entry = node.value;
        // A counter climbs to inactiveTickCount and stays; the next tick without data resets the
        // display once, and resetDone blocks repeats until a packet clears both. With a count of
        // 30 the reset comes on the 31st tick after the last packet.
        if (entry.ticksWithoutData != inactiveTickCount) {
          ++entry.ticksWithoutData;
        } else if (!entry.resetDone) {
          node.key->resetVizData();
          entry.resetDone = true;
        }
      }

  const uint64_t now = clock();
  const double dt = double(now - lastTickTime) * 1e-9;
  lastTickTime = now;

  // Two smoothing stages whose weight falls from 0.35 at low rates towards
  // 0.05 at high ones; the reported rate follows the smoothed one, slowly
  // for small differences, and stays within 1 to 144.
  const double R = measuredRate;
  const double th = std::tanh(R / 60.0);
  // At R 60, tanh(1) is about 0.762, squared 0.580, so k is about 0.176; near R 1, k is close to
  // 0.35.
  const double k = 0.35 - 0.3 * th * th;
  smoothedInterval += k * (dt - smoothedInterval);
  twiceSmoothedInterval += k * (smoothedInterval - twiceSmoothedInterval);
  // The 1e-15 keeps the division finite when the smoothed interval is 0.
  const double target = std::fmin(144.0, std::fmax(1.0, 1.0 / (twiceSmoothedInterval + 1e-15)));
  const double d = target - R;
  // The step factor grows with the gap: d 1 moves about 0.142 of k*d, d 40 nearly all of it, so at
  // k 0.176 a 40 fps gap closes by about 7 in one tick.
  measuredRate = R + (0.02 + 0.98 * std::tanh(std::fabs(d) * 0.125)) * k * d;

  // Nothing listens and nothing waits: no request, no reply to parse (an
  // editor without displays would otherwise make both at every frame).
  if (vizSources.isEmpty() && pending.isEmpty())
    return nullptr;
  double n = std::round(measuredRate);
  if (n < 2.0)
    n = 1.0;
  if (CAudioInterfaceClient* client = findClient())
    client->requestVizData(n);
  return nullptr;
}

// Viz processor -----------------------------------------------------------------------

void CVizExchange::startViz()
{
  active = true;
}

void CVizExchange::stopViz()
{
  active = false;
}

void CVizExchange::clearViz()
{
  // Counters stay as they are; setting resetDone keeps the countdown from resetting these displays
  // a second time.
  releasePending();
  for (const auto& source : vizSources)
    for (auto& node : source.value.listeners) {
      node.key->resetVizData();
      node.value.resetDone = true;
    }
}

void CVizExchange::deliverDue(double now)
{
  while (CMap<double, CPendingList>::Node* node = pending.first()) {
    // Walks from the map's first node and stops at the first time after now, leaving later times
    // for a later message.
    if (!(node->key <= now))
      break;
    const CPendingList& list = node->value;
    // names and packets are parallel, so entry i of one belongs to entry i of the other and a
    // time's packets go out in arrival order.
    for (int32_t i = 0; i < list.packets.count(); ++i)
      dispatchVizData(list.names[i], *list.packets[i]);
    for (CAudioVizData* packet : list.packets)
      CAudioVizData::release(packet);
    pending.remove(node);
  }
}

CError* CVizExchange::readVizData(CInputStream& message)
{
  double now = 0.0;
  if (CError* e = message.readValue(now))
    return ZAN_ERROR_PASS(e, getFullName());
  deliverDue(now);
  for (;;) {
    uint32_t count = 0;
    if (CError* e = message.readValue(count))
      return ZAN_ERROR_PASS(e, getFullName());
    // The message is a time, then blocks made of a count, a source name and that many packets; a
    // count of 0 ends it.
    if (count == 0)
      return nullptr;
    CString vizName;
    if (CError* e = message.readString(vizName))
      return ZAN_ERROR_PASS(e, getFullName());
    // Bounded by the message: each round reads a record or fails.
    for (uint32_t i = 0; i < count; ++i) {
      CAudioVizData* packet = nullptr;
      if (CError* e = CAudioVizData::readFromStream(message, packet))
        return ZAN_ERROR_PASS(e, getFullName());
      if (!packet)
        continue;
      // A packet at or before now is shown and freed at once; a later one joins its time's list,
      // which owns it until deliverDue or releasePending.
      if (packet->time <= now) {
        dispatchVizData(vizName, *packet);
        CAudioVizData::release(packet);
        continue;
      }
      CPendingList& list = pending.findOrAdd(packet->time)->value;
      list.names.add(vizName);
      list.packets.add(packet);
    }
  }
}

CError* CVizExchange::readExportSlotNames(CInputStream& message)
{
  uint32_t count = 0;
  if (CError* e = message.readValue(count))
    return ZAN_ERROR_PASS(e, getFullName());
  // Cleared before reading, so a failure midway leaves only the pairs read so far and runs no
  // event; a repeated index keeps the last name.
  exportSlotNames.clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = 0;
    CString name;
    if (CError* e = message.readValue(index))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = message.readString(name))
      return ZAN_ERROR_PASS(e, getFullName());
    exportSlotNames.findOrAdd(int32_t(index))->value = name;
  }
  if (CError* e = runEventBridged(CString("export-slot-names-changed"), false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Listeners ---------------------------------------------------------------------------

void CVizExchange::dispatchVizData(const CString& vizName, const CAudioVizData& packet)
{
  const auto* source = vizSources.find(vizName);
  if (!source)
    return;
  for (auto& node : source->value.listeners) {
    CListenerEntry& entry = node.value;
    if (entry.slot != packet.exportSlot)
      continue;
    // The group filters only the instance's own data, so for an export slot of 0 or above any
    // group passes; a listener on slot -1, group 2 skips a slot -1 packet of group 3.
    if (entry.group != kAny && entry.group != packet.group && packet.exportSlot < 0)
      continue;
    if (entry.channel != kAny && entry.channel != packet.channel && packet.channel != kAny)
      continue;
    entry.ticksWithoutData = 0;
    entry.resetDone = false;
    node.key->processVizData(vizName, packet);
  }
}

void CVizExchange::listenViz(CVizListener* listener, const CString& vizName, int32_t slot, uint32_t group,
                             uint32_t channel)
{
  CSource& source = vizSources.findOrAdd(vizName)->value;
  // The source is added before this check; a repeated pair returns here without a second
  // subscription.
  if (source.listeners.find(listener))
    return;
  CAudioInterfaceClient* client = findClient();
  const uint32_t id = client ? client->listenViz(slot, vizName) : 0;
  CListenerEntry& entry = source.listeners.findOrAdd(listener)->value;
  entry.listenId = id;
  entry.slot = slot;
  entry.group = group;
  entry.channel = channel;
  entry.ticksWithoutData = 0;
  // Starting set means a display that has not yet received data is never reset by the countdown.
  entry.resetDone = true;
}

void CVizExchange::unlistenViz(CVizListener* listener, const CString& vizName)
{
  auto* source = vizSources.find(vizName);
  if (!source)
    return;
  auto* node = source->value.listeners.find(listener);
  if (!node)
    return;
  if (CAudioInterfaceClient* client = findClient())
    client->unlistenViz(node->value.listenId);
  source->value.listeners.remove(node);
  // An emptied source is dropped so that onOnTimer can skip its request once nothing listens.
  if (source->value.listeners.isEmpty())
    vizSources.remove(source);
}

} // namespace zan
