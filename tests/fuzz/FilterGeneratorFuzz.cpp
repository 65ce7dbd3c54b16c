// Filter generators and generator arrays from definition data, and the band
// values they design from. Input: byte 0 picks the generator class (cookbook,
// Magnus or bypass), byte 1 the cookbook's four flags, then freq, gain, bw
// and the rate as four doubles, then the "type" text and the item's "index"
// text, split at a NUL byte. An item that initialises sits in the array's
// table, which never outgrows the bound on indexes; a design that yields a
// point yields finite coefficients, and the cookbook's all-pass of type 9
// keeps its poles inside the unit circle.

#include "Sources/Audio/Filters/AudioFilterGenArray.h"
#include "Sources/Audio/Filters/AudioFilterRBJGen.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzProductWorld.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zanfuzz::check;

constexpr size_t kHead = 2 + 4 * sizeof(double);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static auto* world = new zanfuzz::FuzzProductWorld; // kept for the process
  if (size < kHead || size > 4096)
    return 0;
  const char* const classes[] = {"audio:fltgen-rbj", "audio:fltgen-magnus", "audio:fltgen-bypass"};
  const char* type = classes[data[0] % 3];
  double values[4];
  std::memcpy(values, data + 2, sizeof values);
  const std::string rest(reinterpret_cast<const char*>(data + kHead), size - kHead);
  const size_t split = rest.find('\0');
  const std::string typeText = rest.substr(0, split);
  const std::string indexText = split == std::string::npos ? std::string() : rest.substr(split + 1);

  zan::CObject* root = world->objects.root;
  std::vector<zanfuzz::Setting> settings = {{"type", typeText}};
  const char* const flags[] = {"is-q", "is-type2", "is-inverted", "is-gain-q"};
  for (int i = 0; i < 4; ++i)
    settings.emplace_back(flags[i], (data[1] >> i) & 1 ? "true" : "false");
  zan::CObject* made = zanfuzz::makeChild(root, type, "gen", settings);
  zan::CObject* arrayNode = zanfuzz::makeChild(root, "audio:fltgen-array", "array", {}, false);
  check(made != nullptr && arrayNode != nullptr);
  zanfuzz::makeChild(arrayNode, "audio:fltgen-array-item", "item", {{"fltgen", "^^gen"}, {"index", indexText}});
  auto* array = dynamic_cast<zan::CAudioFilterGenArray*>(arrayNode);
  check(array != nullptr);
  zan::CError::destroy(array->initChilds());
  check(array->tableSize() <= zan::CAudioFilterGenArrayItem::kMaxIndex + 1);

  auto* gen = dynamic_cast<zan::CAudioFilterGen*>(made);
  check(gen != nullptr);
  if (array->tableSize() > 0)
    check(array->getGen(array->tableSize() - 1) == gen);
  {
    zan::CFilterNameMap names;
    names.findOrAdd("freq")->value = 0;
    names.findOrAdd("gain")->value = 1;
    names.findOrAdd("bw")->value = 2;
    const zan::CFilterParamSet params{&names, 3, values};
    zan::CFilterPoints points;
    gen->generateFilter(points, params, nullptr, values[3]);
    check(points.count() <= 1);
    if (points.count() == 1) {
      double c[5];
      points[0].copyCoefficients(c);
      for (double v : c)
        check(std::isfinite(v));
      auto* rbj = dynamic_cast<zan::CAudioFilterRBJGen*>(gen);
      if (rbj && made->getAttrInt("type") == zan::CAudioFilterRBJGen::kAllPassRadius)
        check(c[4] < 1.0);
    }
  }
  zan::CObject::destroyObject(arrayNode);
  zan::CObject::destroyObject(made);
  return 0;
}
