/*
 * Runs a group of child processes as one process and rebuilds their wiring whenever link or bypass
 * states change. Links are kept as counted items on the destination record, or on the output list
 * for a null destination. updateSequence recomputes the counts from the definition and keeps the
 * previous counts. applyLinks then starts and ends only the links that changed. A child's process
 * exists while some link holds a use on it. computeRunOrder orders the used children after their
 * sources. Links through node children are rewired to the nodes' own sources.
 */
#include "Sources/Audio/Graph/AudioProcess.h"

#include "Sources/Audio/Graph/AudioProcessDef.h"
#include "Sources/Audio/Graph/AudioProcessLinkDef.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>

namespace zan {

namespace {

// A link end named * stands for this process's own input when it is the source, or its output when
// it is the destination. Both map to a null record.
const CString kAnyEnd("*");

// Adds (source, sourcePort, destinationPort) to items: a second equal item
// only counts once more.
void addItem(CArray<CAudioProcess::CLinkItem>& items, CAudioProcess::CChildRecord* source, uint32_t sourcePort,
             uint32_t destinationPort)
{
  for (CAudioProcess::CLinkItem& item : items)
    if (item.source == source && item.sourcePort == sourcePort && item.destinationPort == destinationPort) {
      ++item.count;
      return;
    }
  // A new item starts with previousCount 0, so applyLinks starts its link. An item found again
  // keeps the previousCount that updateSequence gave it, and only its count is raised.
  items.add({source, sourcePort, destinationPort, 1, 0});
}

bool insideRange(const CAudioProcessRange& range, double v)
{
  // Bounds count steps: with step 0.5 and v = 1.26, n = round(2.52) = 3. An inclusive low of 2
  // passes, and an exclusive high of 3 fails.
  const double n = roundHalfAway(v / range.step);
  const bool aboveLow = range.lowOpen || (range.lowInclusive ? double(range.low) <= n : double(range.low) < n);
  const bool belowHigh = range.highOpen || (range.highInclusive ? n <= double(range.high) : n < double(range.high));
  return aboveLow && belowHigh;
}

} // namespace

CAudioProcess::CAudioProcess()
{
  mLeaf = false;
}

CAudioProcess::~CAudioProcess()
{
  for (int32_t i = 0; i < mChildren.count(); ++i) {
    delete mChildren[i].process;
    mChildren[i].process = nullptr;
  }
}

CError* CAudioProcess::init()
{
  auto* def = dynamic_cast<CAudioProcessDef*>(getDef());
  if (!def)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioProcess_init_ProcessDefClassInvalid Audio process def of invalid class supplied.");
  // Prototype child defs make no child. The first child that fails stops init with its error,
  // before any state is added.
  for (CAudioProcessDefBase* child : def->processDefs()) {
    if (child->isPrototype())
      continue;
    if (CError* e = addProcess(child, child->getName()))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  for (CAudioProcessLinkStateDef* state : def->linkStates())
    addLinkState(state);
  for (CAudioProcessBypassStateDef* state : def->bypassStates())
    addBypassState(state);
  return nullptr;
}

CError* CAudioProcess::addProcess(CAudioProcessDefBase* def, const CString& name)
{
  if (mNames.find(name))
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioProcess_addProcess_DupeName Duplicate audio process name '%1'.",
                         name);
  CChildRecord* record = mChildren.addNew();
  record->fullName = getFullName() + CString(".") + name;
  record->node = def->tag == "audio:modNode";
  record->def = def;
  mNames.findOrAdd(name)->value = record;
  mResequence = true;
  return nullptr;
}

void CAudioProcess::addLinkState(CAudioProcessLinkStateDef* def)
{
  CLinkStateRecord* record = mLinkStates.addNew();
  record->group = getGroup();
  record->def = def;
  // The link state's param name is bound as given. Bypass state names below are first resolved
  // against this process's full name.
  bindParamByName(def->paramName(), &record->value, &record->mask, false, false);
  mResequence = true;
}

void CAudioProcess::addBypassState(CAudioProcessBypassStateDef* def)
{
  CBypassStateRecord* record = mBypassStates.addNew();
  record->group = getGroup();
  record->def = def;
  bindParamByName(CAudioProcessDefBaseInit::resolveParamName(def->paramName(), getFullName()), &record->value,
                  &record->mask, false, false);
  if (!def->andParamName().isEmpty())
    bindParamByName(CAudioProcessDefBaseInit::resolveParamName(def->andParamName(), getFullName()),
                    &record->andValue, &record->andMask, false, false);
  mBypassMap.findOrAdd(def->id())->value = record;
  mResequence = true;
}

void CAudioProcess::disableProcess(const CString& name)
{
  if (auto* entry = mNames.find(name)) {
    // Counts a child only when it goes from enabled to disabled, so disabling it twice counts
    // once. Removal waits for updateSequence.
    if (entry->value->enabled)
      ++mDisabledCount;
    entry->value->enabled = false;
    mResequence = true;
  }
}

CAudioProcess::CChildRecord* CAudioProcess::findChild(const CString& name) const
{
  auto* entry = mNames.find(name);
  return entry ? entry->value : nullptr;
}

uint32_t CAudioProcess::useCount(const CChildRecord* record) const
{
  auto* entry = mUseCounts.find(const_cast<CChildRecord*>(record));
  return entry ? entry->value : 0;
}

bool CAudioProcess::evalBypassState(const CBypassStateRecord& record, int32_t element) const
{
  const CAudioProcessBypassStateDef& def = *record.def;
  const double v = paramValue(record.value, record.group, element);
  bool inside;
  if (!record.andValue) {
    // Without an and-param, the range is used when defined; otherwise the value must be within 0.1
    // of the def's value. For a def value of 1, 0.95 is inside and 0.8 is not.
    inside = def.range().defined ? insideRange(def.range(), v) : std::fabs(v - def.value()) <= 0.1;
  } else {
    const double w = paramValue(record.andValue, record.group, element);
    // With an and-param, both ranges are used only when both are defined; otherwise both values
    // are compared within 0.1.
    if (def.range().defined && def.andRange().defined)
      inside = insideRange(def.range(), v) && insideRange(def.andRange(), w);
    else
      inside = std::fabs(v - def.value()) <= 0.1 && std::fabs(w - def.andValue()) <= 0.1;
  }
  return def.isInverted() ? !inside : inside;
}

void CAudioProcess::prepare()
{
  for (int32_t i = 0; i < mLinkStates.count(); ++i) {
    CLinkStateRecord& r = mLinkStates[i];
    // A missing or uninitialised param counts as kNoState. A value of 2.5 rounds to state 3.
    const double v = r.value && r.value->isInitialised() ? paramValue(r.value, r.group, 0) : double(kNoState);
    const int32_t state = int32_t(roundHalfAwayToInt64(v));
    if (state != r.state) {
      r.state = state;
      mResequence = true;
    }
  }
  for (int32_t i = 0; i < mBypassStates.count(); ++i)
    if (mBypassStates[i].mask || mBypassStates[i].andMask)
      mResequence = true;
  if (!mResequence)
    return;
  mResequence = false;
  updateSequence();
}

void CAudioProcess::updateSequence()
{
  // Each item moves its count into previousCount and starts again from 0. The resolution below
  // then rebuilds the counts from scratch, and applyLinks can compare old and new.
  for (int32_t i = 0; i < mChildren.count(); ++i)
    for (CLinkItem& item : mChildren[i].items) {
      item.previousCount = item.count;
      item.count = 0;
    }
  for (CLinkItem& item : mOutputItems) {
    item.previousCount = item.count;
    item.count = 0;
  }
  resolveLinks();
  prune();
  for (auto* e = mNames.first(); e; e = decltype(mNames)::next(e)) {
    CChildRecord* record = e->value;
    if (!record->node) {
      applyLinks(record);
      continue;
    }
    // A node's items only feed the resolution: drop the ended ones, so none
    // names a record that goes.
    for (int32_t i = record->items.count() - 1; i >= 0; --i)
      if (record->items[i].count == 0)
        record->items.removeAt(i);
  }
  applyLinks(nullptr);
  if (mDisabledCount > 0)
    removeDisabled();
  computeRunOrder();
}

bool CAudioProcess::isStateActive(int32_t id) const
{
  auto* entry = mBypassMap.find(id);
  return entry && evalBypassState(*entry->value, getElement());
}

bool CAudioProcess::isBypassed(const CChildRecord* record) const
{
  return isStateActive(record->def->bypassStateId());
}

void CAudioProcess::resolveLinks()
{
  auto* def = static_cast<CAudioProcessDef*>(getDef());
  if (def->isAutoLinks())
    resolveAutoLinks();
  resolveExplicitLinks();
}

void CAudioProcess::resolveAutoLinks()
{
  CArray<CChildRecord*> chain;
  for (int32_t i = 0; i < mChildren.count(); ++i) {
    CChildRecord* r = &mChildren[i];
    // The automatic chain takes children in declaration order, skipping disabled, out-of-order and
    // bypassed ones. For A, N (a node) and B, it gives N fed by A, B fed by A through N, and the
    // output fed by B.
    if (r->enabled && !r->def->isOutOfOrder() && !isBypassed(r))
      chain.add(r);
  }
  if (chain.isEmpty())
    return;
  // Nodes first, so the others find their inputs counted.
  for (int32_t k = 0; k < chain.count(); ++k)
    if (chain[k]->node)
      addItem(chain[k]->items, k == 0 ? nullptr : chain[k - 1], 0, 0);
  for (int32_t k = 0; k < chain.count(); ++k) {
    CChildRecord* r = chain[k];
    if (r->node)
      continue;
    if (k == 0)
      addItem(r->items, nullptr, 0, 0);
    else if (!chain[k - 1]->node)
      addItem(r->items, chain[k - 1], 0, 0);
    else
      connectThroughNode(chain[k - 1], r, 0, 0);
  }
  CChildRecord* last = chain[chain.count() - 1];
  if (!last->node)
    addItem(mOutputItems, last, 0, 0);
  else
    connectThroughNode(last, nullptr, 0, 0);
}

void CAudioProcess::resolveExplicitLinks()
{
  using CLinkMap = CMap<int32_t, CArray<CAudioProcessLinkDef*>>;
  auto* def = static_cast<CAudioProcessDef*>(getDef());
  for (auto* group = def->linksByState().first(); group; group = CLinkMap::next(group)) {
    // Key -1 is always active. Any other group is active when some link state's current value
    // equals its key.
    bool active = group->key == -1;
    for (int32_t i = 0; i < mLinkStates.count() && !active; ++i)
      active = mLinkStates[i].state == group->key;
    if (!active)
      continue;
    // Pass 0 records only links into nodes, and pass 1 records the rest. Routing through a node in
    // pass 1 therefore sees all the node's inputs, whatever the order of links in the def.
    for (int pass = 0; pass < 2; ++pass) {
      for (CAudioProcessLinkDef* link : group->value) {
        bool skip = false;
        for (int32_t id : link->bypassStateIds())
          skip = skip || isStateActive(id);
        const bool fromInput = link->sourceName() == kAnyEnd;
        const bool toOutput = link->destinationName() == kAnyEnd;
        // A link is skipped when any of its bypass states is active, when both ends are *, or when
        // a named end is missing, disabled or bypassed.
        if (skip || (fromInput && toOutput))
          continue;
        CChildRecord* source = fromInput ? nullptr : findChild(link->sourceName());
        CChildRecord* dest = toOutput ? nullptr : findChild(link->destinationName());
        if ((!fromInput && (!source || !source->enabled || isBypassed(source))) ||
            (!toOutput && (!dest || !dest->enabled || isBypassed(dest))))
          continue;
        const uint32_t sourcePort = uint32_t(link->sourcePort());
        const uint32_t destPort = uint32_t(link->destinationPort());
        const bool intoNode = dest && dest->node;
        if (pass == 0) {
          if (intoNode)
            addItem(dest->items, source, sourcePort, destPort);
          continue;
        }
        if (intoNode)
          continue;
        // A node source is replaced by the node's own sources. The link's source port is not
        // carried over; the rewired items use source port 0.
        if (source && source->node)
          connectThroughNode(source, dest, destPort, 0);
        else
          addItem(itemsOf(dest), source, sourcePort, destPort);
      }
    }
  }
}

void CAudioProcess::connectThroughNode(CChildRecord* node, CChildRecord* dest, uint32_t destPort, int32_t depth)
{
  // Nodes feeding each other in a ring would recurse for ever.
  if (depth > mChildren.count())
    return;
  // For each live item of the node, another node is followed further, and a child source is added
  // to dest's list with source port 0 at destPort. The input is added only when dest is a child,
  // not the output.
  for (int32_t i = 0; i < node->items.count(); ++i) {
    const CLinkItem item = node->items[i];
    if (item.count < 1)
      continue;
    if (item.source && item.source->node)
      connectThroughNode(item.source, dest, destPort, depth + 1);
    else if (item.source)
      addItem(itemsOf(dest), item.source, 0, destPort);
    else if (dest)
      addItem(dest->items, nullptr, 0, destPort);
  }
}

void CAudioProcess::prune()
{
  const int32_t bound = mChildren.count();
  // Walks back from each enabled child along its first live item on destination port 0. A walk
  // that reaches the input means the child is fed. Any other child has all its items zeroed, which
  // ends its links; for example, a child fed only on port 1.
  for (int32_t i = 0; i < mChildren.count(); ++i) {
    CChildRecord* start = &mChildren[i];
    if (!start->enabled)
      continue;
    CChildRecord* at = start;
    bool fed = false;
    // Definitions closing a ring of port-0 chains would walk for ever: a
    // walk longer than the children are many has met a ring.
    for (int32_t steps = 0; steps <= bound; ++steps) {
      const CLinkItem* first = nullptr;
      for (const CLinkItem& item : at->items)
        if (item.destinationPort == 0 && item.count >= 1) {
          first = &item;
          break;
        }
      if (!first)
        break;
      if (!first->source) {
        fed = true;
        break;
      }
      at = first->source;
    }
    if (!fed)
      for (CLinkItem& item : start->items)
        item.count = 0;
  }
}

void CAudioProcess::applyLinks(CChildRecord* dest)
{
  CItems& items = itemsOf(dest);
  // i advances only past kept items, since removeAt shifts the next item into place. A removed
  // item ends its link only if it was live last time.
  for (int32_t i = 0; i < items.count();) {
    if (items[i].count > 0) {
      ++i;
      continue;
    }
    const CLinkItem item = items[i];
    items.removeAt(i);
    if (item.previousCount > 0)
      endLink(dest, item);
  }
  for (int32_t i = 0; i < items.count(); ++i)
    if (items[i].previousCount == 0)
      startLink(dest, items[i]);
}

// A child whose process could not be made has no links: the use counts go
// on as for any other, so its records are released in step.
void CAudioProcess::endLink(CChildRecord* dest, const CLinkItem& item)
{
  CAudioProcessBase* to = dest ? dest->process : nullptr;
  CAudioProcessBase* from = item.source ? item.source->process : nullptr;
  if (!item.source) {
    if (to)
      removeForward(int32_t(item.sourcePort), to, int32_t(item.destinationPort));
  } else if (from && dest) {
    if (to)
      from->unlinkOutput(to, int32_t(item.destinationPort), int32_t(item.sourcePort));
  } else if (from) {
    removeOutputChild(from);
  }
  // Each link holds one use on its destination (null for the output) and one on a child source.
  // Both are given back here.
  if (item.source)
    releaseProcess(item.source);
  releaseProcess(dest);
}

void CAudioProcess::startLink(CChildRecord* dest, const CLinkItem& item)
{
  // The destination is acquired before the source. Both are acquired even when their processes
  // could not be made, matching the two releases in endLink.
  acquireProcess(dest);
  CAudioProcessBase* to = dest ? dest->process : nullptr;
  if (!item.source) {
    if (to)
      addForward(int32_t(item.sourcePort), to, int32_t(item.destinationPort));
    return;
  }
  acquireProcess(item.source);
  CAudioProcessBase* from = item.source->process;
  if (!from)
    return;
  if (dest) {
    if (to)
      from->linkOutput(to, int32_t(item.destinationPort), int32_t(item.sourcePort));
  } else {
    addOutputChild(from);
  }
}

void CAudioProcess::acquireProcess(CChildRecord* record)
{
  auto* entry = mUseCounts.findOrAdd(record);
  // Post-increment: only the first use of a record creates its process. A failure is printed, and
  // the record keeps a null process but keeps its count.
  if (entry->value++ > 0 || !record)
    return;
  CError* e = CAudioProcessDefBase::createProcess(record->def, record->process, record->fullName, getContext(),
                                                  getGroup(), getElement(), getPool(), false, false);
  if (e) {
    CError::print(e);
    CError::destroy(e);
  }
}

void CAudioProcess::releaseProcess(CChildRecord* record)
{
  auto* entry = mUseCounts.find(record);
  // The last release removes the entry, so the record drops out of the next run order. It also
  // disconnects the process before deleting it.
  if (!entry || --entry->value > 0)
    return;
  mUseCounts.remove(entry);
  if (record && record->process) {
    record->process->disconnect();
    delete record->process;
    record->process = nullptr;
  }
}

void CAudioProcess::removeDisabled()
{
  // Goes backwards, so removeAt never shifts a child not yet visited. The name entry is found by
  // its record pointer.
  for (int32_t i = mChildren.count() - 1; i >= 0; --i) {
    if (mChildren[i].enabled)
      continue;
    for (auto* e = mNames.first(); e; e = decltype(mNames)::next(e))
      if (e->value == &mChildren[i]) {
        mNames.remove(e);
        break;
      }
    delete mChildren[i].process;
    mChildren[i].process = nullptr;
    mChildren.removeAt(i);
  }
  mDisabledCount = 0;
}

void CAudioProcess::computeRunOrder()
{
  CArray<CChildRecord*> order;
  for (int32_t i = 0; i < mChildren.count(); ++i)
    mChildren[i].orderIndex = -1;
  // Every used record, including the null one for the outside, gets its position. Unused children
  // keep -1 and are not waited for.
  for (auto* e = mUseCounts.first(); e; e = decltype(mUseCounts)::next(e)) {
    if (e->key)
      e->key->orderIndex = order.count();
    order.add(e->key);
  }
  CArray<bool> done;
  for (int32_t i = 0; i < order.count(); ++i)
    done.add(false);
  mRunOrder.clear();
  int32_t doneCount = 0;
  // Repeated passes add each record once all its used sources are done. With B fed by A and B
  // listed first, pass 1 takes A and pass 2 takes B. Records in a ring never become ready; they
  // are left out of mRunOrder, and the console line reports it.
  for (bool progress = true; progress;) {
    progress = false;
    for (int32_t i = 0; i < order.count(); ++i) {
      if (done[i])
        continue;
      bool ready = true;
      for (const CLinkItem& item : itemsOf(order[i]))
        if (item.source && item.source->orderIndex >= 0 && !done[item.source->orderIndex]) {
          ready = false;
          break;
        }
      if (!ready)
        continue;
      done[i] = true;
      ++doneCount;
      progress = true;
      if (order[i] && order[i]->process)
        mRunOrder.add(order[i]->process);
    }
  }
  if (doneCount < order.count()) {
    const CByteBuffer line = (CString("process seq err // ") + getFullName()).toUTF8();
    writeConsole(reinterpret_cast<const char*>(line.data()), true);
  }
}

void CAudioProcess::process()
{
  if (collectInputs())
    releaseInputs();
  for (CAudioProcessBase* child : mRunOrder)
    child->process();
}

void CAudioProcess::reset()
{
  CAudioProcessBase::reset();
  for (CAudioProcessBase* child : mRunOrder)
    child->reset();
}

void CAudioProcess::disconnect()
{
  for (auto* e = mUseCounts.first(); e; e = decltype(mUseCounts)::next(e))
    if (e->key && e->key->process)
      e->key->process->disconnect();
  CAudioProcessBase::disconnect();
}

} // namespace zan
