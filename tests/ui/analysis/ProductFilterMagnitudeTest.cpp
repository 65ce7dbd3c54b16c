// The product's filter generators ("shared::audio.fltarray.std") through the
// display's evaluation: for the band values of the product's defaults, the
// magnitudes the response would draw equal what each section's blocks give
// sines, measured as the generators' own tests measure them.

#include "Sources/Audio/Filters/AudioFilterGenArray.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/UI/Analysis/FilterMagnitude.h"
#include "product/TypeTables.h"
#include "tests/audio/FilterMeasureTestUtil.h"
#include "tests/core/ObjectTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zan {
// This resource table is registered in SetUp before SharedData.xml is read.
extern const CResourceRow gProductFilterMagnitudeResources[];
}

namespace {

using zantest::firstLine;

class ProductFilterMagnitude : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    // Every creator table and the resource table are registered before the load, so SharedData.xml
    // is read with all product types and resources in place.
    for (const zan::CCreatorEntry* table : zan::gCreatorTables)
      ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    zan::registerResourceTable(zan::gProductFilterMagnitudeResources);
    ASSERT_EQ(firstLine(shared->loadXMLData("SharedData.xml", true)), "");
  }
};

TEST_F(ProductFilterMagnitude, EveryGeneratorMatchesItsBlocksOnSines)
{
  zan::CAudioFilterGenArray* array = nullptr;
  ASSERT_EQ(firstLine(root->findObjectChecked(array, "shared::audio.fltarray.std")), "");
  zan::CFilterNameMap names;
  // Parameters are found by name, and each maps to its index in values: freq 641, gain 2, bw 4.82.
  names.findOrAdd("freq")->value = 0;
  names.findOrAdd("gain")->value = 1;
  names.findOrAdd("bw")->value = 2;
  const double values[] = {641.0, 2.0, 4.82};
  constexpr int32_t kPoints = 40;
  // w0 is 20 Hz in radians per sample. The ratio spaces 40 points logarithmically from 20 Hz to
  // 0.45 × 48000 = 21600 Hz, since ratio^39 = 21600 / 20.
  const double rate = 48000.0, w0 = 2 * 3.14159265358979323846 * 20.0 / rate;
  const double ratio = std::exp(std::log(0.45 * rate / 20.0) / (kPoints - 1));
  zan::CAudioBufferPoolSet context;
  ASSERT_EQ(array->tableSize(), 6);
  for (int32_t type = 0; type < array->tableSize(); ++type) {
    zan::CFilterPoints points;
    array->getGen(type)->generateFilter(points, zan::CFilterParamSet{&names, 3, values}, &context, rate);
    // Generator 0 yields no section; each of the other five must yield exactly one.
    if (type == 0) {
      EXPECT_EQ(points.count(), 0); // the response draws 0 dB for it
      continue;
    }
    ASSERT_EQ(points.count(), 1) << type;
    std::vector<double> power(kPoints), levels(kPoints);
    zan::CFilterMagnitude eval;
    eval.evaluateSection(zan::CFilterSection::fromPoint(points[0]), power.data(), levels.data(), kPoints, true, w0,
                         ratio);
    double w = w0;
    for (int32_t k = 0; k < kPoints; ++k, w *= ratio) {
      // The measurement takes cycles per sample, so w is divided by 2π. Power is squared
      // magnitude, hence the square root, compared within 1e-7 relative to magnitudes above 1.
      const double measured = filtertest::measure(context, points[0], w / (2 * 3.14159265358979323846));
      ASSERT_NEAR(std::sqrt(power[size_t(k)]), measured, 1e-7 * std::max(1.0, measured)) << type << " at " << k;
      ASSERT_NEAR(levels[size_t(k)], 20 * std::log10(std::sqrt(power[size_t(k)])), 1e-9);
    }
    zan::destroyFilterPoints(points, 0);
  }
}

} // namespace
