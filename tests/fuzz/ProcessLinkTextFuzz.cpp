// The texts of link and bypass-state definitions: input split at NUL bytes
// into a "src", a "dst", a "state-id", a "bypass-state-id" and a range
// text, run through init as the loader does, and a parameter path resolved
// against a process name. A range that parses has a positive finite step and
// ordered closed bounds; a link that initialises has a name and ports of at
// least 0 at both ends.

#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Graph/AudioProcessLinkDef.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzProductWorld.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using zanfuzz::check;

using World = zanfuzz::FuzzProductWorld;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static World* world = new World; // kept for the process
  if (size > 4096)
    return 0;
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else
      pieces.back().push_back(char(data[i]));
  }
  pieces.resize(std::max<size_t>(pieces.size(), 5));

  zan::CAudioProcessRange range;
  if (zan::CAudioProcessBypassStateDef::parseRange(pieces[4].c_str(), range)) {
    check(range.defined && range.step > 0.0 && std::isfinite(range.step));
    check(range.lowOpen || range.highOpen || range.low <= range.high);
  }
  const zan::CString resolved = zan::CAudioProcessDefBaseInit::resolveParamName(pieces[0].c_str(), pieces[1].c_str());
  check(resolved.length() <= int32_t(pieces[0].size() + pieces[1].size() + 1));

  zan::CObject* link = nullptr;
  check(!world->objects.root->addChild(link, "audio:process-link", "link", false));
  const char* names[] = {"src", "dst", "state-id", "bypass-state-id"};
  for (int i = 0; i < 4; ++i)
    zan::CError::destroy(link->setAttribute(names[i], pieces[size_t(i)].c_str(), false));
  if (zan::CError* e = link->init()) {
    zan::CError::destroy(e);
  } else {
    auto* def = dynamic_cast<zan::CAudioProcessLinkDef*>(link);
    check(!def->sourceName().isEmpty() && !def->destinationName().isEmpty());
    check(def->sourcePort() >= 0 && def->destinationPort() >= 0 && def->stateId() >= -1);
    for (int32_t id : def->bypassStateIds())
      check(id >= 0);
  }
  zan::CObject::destroyObject(link);
  return 0;
}
