// Texts and values from outside through the value converters: a host or a
// user may hand any text to read and ask for the text of any value. Reading
// stays inside the range; writing never converts a number it cannot hold;
// a precise or full text of a value in the range reads back as recognised,
// also as a read-out shows it with its unit and hands it back typed.
//
// Input: converter (byte 0), display mode (byte 1, 0x80 reads the text as
// 32-bit units), the value (8 bytes), then the text.

#include "Sources/Audio/Converters/AudioParamConverterGain.h"
#include "Sources/Audio/Params/AudioParamData.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/UI/Text/ReadOut.h"
#include "product/TypeTables.h"
#include "tests/fuzz/FuzzObjectWorld.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using zanfuzz::check;

struct Setup
{
  const char* type;
  const char* attributes[4];
  double lo, hi;
  bool numeric; // full and precise texts are plain numbers
  const char* unit; // as a read-out shows it
};

const Setup kSetups[] = {
    {"audio:cvt-freq", {"scale-power", "2", "scale-threshold", "-1"}, 20, 21000, true, "Hz"},
    {"audio:cvt-gain", {"decimals", "1", nullptr, nullptr}, 0.031622776601683791, 3.9810717055349722, true, "dB"},
    {"audio:cvt-bw", {nullptr, nullptr, nullptr, nullptr}, 0.01, 7, true, "Oct"},
    {"audio:cvt-percent", {nullptr, nullptr, nullptr, nullptr}, 0, 1, true, "%"},
    {"audio:cvt-real", {"decimals", "2", nullptr, nullptr}, -100, 100, true, ""},
    {"audio:cvt-time", {"scale", "0.001", "is-precise", "true"}, 0.001, 10, true, "ms"},
    {"audio:cvt-enum", {"state-names", "Low Cut|LC;Band Pass", "is-boolean", "true"}, 2, 6, false, ""},
    {"audio:cvt-text", {nullptr, nullptr, nullptr, nullptr}, 0, 8388608, false, ""},
};
constexpr int kCount = int(sizeof(kSetups) / sizeof(kSetups[0]));

struct World
{
  zanfuzz::FuzzObjectWorld objects;
  zan::CAudioParamConverter* converters[kCount] = {};
  zan::CAudioParamInfo* descs[kCount] = {};
  zan::CAudioParamData data;

  World()
  {
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      check(!zan::CCreatorRegistry::registerCreators(table));
    for (int i = 0; i < kCount; ++i) {
      const Setup& s = kSetups[i];
      zan::CObject* child = nullptr;
      check(!objects.root->addChild(child, s.type, "cvt", false));
      for (int a = 0; a < 4 && s.attributes[a]; a += 2)
        check(!child->setAttribute(s.attributes[a], s.attributes[a + 1], false));
      check(!child->init() && !child->initAttrs() && !child->initChilds());
      converters[i] = dynamic_cast<zan::CAudioParamConverter*>(child);
      check(converters[i] != nullptr);
      descs[i] = new zan::CAudioParamInfo;
      descs[i]->addRange(s.lo, s.hi);
    }
    descs[0]->addSwitch(1000, "Mid");
    descs[6]->addStateName("Alpha", "Alp");
    data.addString("Hall");
    data.addEmptyRaw();
  }
};

zan::CString textOf(const uint8_t* bytes, size_t size, bool wide)
{
  zan::CString text;
  if (!wide) {
    text.appendBytes(reinterpret_cast<const char*>(bytes), int32_t(size));
    return text;
  }
  text.makeWide(0);
  const size_t n = size / 4;
  int32_t* units = static_cast<int32_t*>(text.setLength(uint32_t(n), false));
  std::memcpy(units, bytes, n * 4);
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static World* world = new World; // kept for the process: the converters are shared data
  if (size < 10 || size > 4096)
    return 0;
  const int which = data[0] % kCount;
  const uint32_t mode = data[1] & 3;
  double value = 0;
  std::memcpy(&value, data + 2, sizeof(value));
  const zan::CString text = textOf(data + 10, size - 10, (data[1] & 0x80) != 0);
  const zan::CAudioParamConverter* cvt = world->converters[which];
  const zan::CAudioParamInfo& desc = *world->descs[which];
  const Setup& setup = kSetups[which];

  bool ok = false;
  const double bounded = cvt->parseText(desc, 0, text, &ok);
  check(bounded >= setup.lo && bounded <= setup.hi);
  (void)cvt->parseTextUnbounded(desc, 0, text, &ok);
  const double typed = cvt->parseText(desc, 0, zan::CReadOut::withoutUnit(text, setup.unit), &ok);
  check(typed >= setup.lo && typed <= setup.hi);

  const zan::CString written = cvt->formatText(desc, 0, &world->data, mode, value);
  if (!std::isfinite(value))
    check(written.isEmpty() || written == "-inf");
  if (setup.numeric && std::isfinite(value) && value >= setup.lo && value <= setup.hi && mode != 1 &&
      !(which == 0 && written == "Mid")) {
    const double read = cvt->parseText(desc, 0, written, &ok);
    check(ok);
    const zan::CString shown = zan::CReadOut::withUnit(written, setup.unit);
    const double back = cvt->parseText(desc, 0, zan::CReadOut::withoutUnit(shown, setup.unit), &ok);
    check(ok && back == read);
  }
  (void)cvt->normalisedToValue(desc, 0, value);
  (void)cvt->valueToNormalised(desc, 0, value);
  (void)cvt->displayToNormalised(desc, 0, value);
  return 0;
}
