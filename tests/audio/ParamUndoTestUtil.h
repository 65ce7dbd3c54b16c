#pragma once
// The undo history as the interface base makes it, until that base exists:
// type "test:param-undo", registered by the tests that use it.

#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamUndo.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "tests/core/ObjectTestUtil.h"

#include <string>
#include <vector>

namespace zantest {

// What the interface base does of the history: its init, then the required
// "param-collector"; counts the history-changed calls.
class TestUndo : public zan::CAudioParamUndo
{
public:
  static zan::CObject* createObject() { return createInPool<TestUndo>(); }
  zan::CError* init() override
  {
    if (zan::CError* e = zan::CAudioParamUndo::init())
      return ZAN_ERROR_PASS(e, getFullName());
    zan::CAudioParamCollector* c = nullptr;
    if (zan::CError* e = findObjectByAttr(c, "param-collector", true))
      return ZAN_ERROR_PASS(e, getFullName());
    setCollector(c);
    return nullptr;
  }
  void onUndoHistoryChanged() override { ++changes; }
  int changes = 0;
};

// The history's labels, "Undo history start" first, and its position.
inline std::vector<std::string> undoLabels(zan::CAudioParamUndo* undo, int32_t* position = nullptr)
{
  zan::CStringArray names;
  int32_t pos = -1;
  undo->getHistory(names, pos);
  if (position)
    *position = pos;
  std::vector<std::string> out;
  for (int32_t i = 0; i < names.count(); ++i)
    out.push_back(text(names[i]));
  return out;
}

inline const zan::CCreatorEntry kUndoTestTypes[] = {
    {"test:param-undo", &TestUndo::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr},
};

} // namespace zantest
