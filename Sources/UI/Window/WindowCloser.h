#pragma once
// "ui:window-closer", the window shared data's child ".window-closer": a
// window closes only when every view with a say agrees. A close queue sends
// each view "pre-close-window" and collects "confirm-close-window" or
// "deny-close-window" (at once, later, or bridged from another thread);
// when all confirmed it runs "perform-close-window" on its performer. A view
// whose "pre-close-window" fails vetoes the close silently. Main thread only.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>

namespace zan {

class CWindowCloser : public CObject
{
public:
  CWindowCloser() = default;
  ~CWindowCloser() override = default;

  // A new queue whose close performer is the object of that full name; ids
  // start at 1 and are never reused.
  uint32_t beginQueue(const CString& performer);
  // A view (full name) that must agree.
  void addQueueWindow(uint32_t id, const CString& view);
  // Asks every view in order; finishes when all answered yes. A queue
  // without views is performed at once.
  [[nodiscard]] CError* runQueue(uint32_t id);

  // "queue-id", "window": the answer of the first view of that name.
  [[nodiscard]] virtual CError* onConfirmCloseWindow(CAttrList& parameters);
  // A deny before the first unanswered view drops the queue.
  [[nodiscard]] virtual CError* onDenyCloseWindow(CAttrList& parameters);

  bool hasQueue(uint32_t id) const { return mQueues.find(int32_t(id)) != nullptr; }

  static CObject* createObject();
  static void initObjectClass(CObjectClass* record);

private:
  struct CCloseQueue
  {
    CStringArray windows;
    CArray<uint8_t, 8> answered;
    CArray<uint8_t, 8> confirmed;
    CString performer;
  };
  using CQueueMap = CMap<int32_t, CCloseQueue>;

  // Records an answer; the queue, or null when the id is unknown.
  CQueueMap::Node* recordAnswer(CAttrList& parameters, bool confirm);
  [[nodiscard]] CError* tryFinish(int32_t id);

  uint32_t mNextQueueId = 1;
  CQueueMap mQueues;
};

} // namespace zan
