#pragma once
// Three filter bands in a UI parameter world, for the filter response and
// the response graph: generators "flt-off" (0), "flt-peak" (1, a peaking
// design) and "flt-shelf" (2, a low shelf) in the array "ui.gens"; band
// parameters freq 100/1000/5000 Hz, gain 1/2/0.5 (linear), bw 1/1/2, type
// 1/1/2 and a count of 3, bridged at "ui.band-<name>"; a sample-rate
// monitor at "ui.monitor". World is any UI parameter world.

#include "Sources/Audio/Filters/AudioFilterGenArray.h"
#include "Sources/UI/Analysis/FilterResponse.h"
#include "Sources/UI/Analysis/SampleRateMonitor.h"
#include "Sources/UI/Logic/UIParam.h"
#include "tests/ui/logic/UIParamTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace responsetest {

using zantest::firstLine;

constexpr double kPi = 3.14159265358979323846;

inline std::vector<double> valuesOf(const zan::CDoubleBuffer* b)
{
  return b ? std::vector<double>(b->begin(), b->end()) : std::vector<double>{};
}

// Frequency of point k of an n-point log grid from f0 to f1.
inline double gridFreq(int32_t n, double f0, double f1, int32_t k)
{
  return f0 * std::exp(std::log(f1 / f0) / (n - 1) * k);
}

template <class World>
class FilterBandsWorld : public World
{
protected:
  using Attrs = typename World::Attrs;

  struct Param
  {
    const char* name;
    const char* bridge;
    Attrs attrs;
  };

  void makeBands()
  {
    static const zan::CCreatorEntry table[] = {
        {"test:filter-response", &zan::CFilterResponse::createObject, &zan::CFilterResponse::initObjectClass},
        {"test:rate-monitor", &zan::CSampleRateMonitor::createObject, &zan::CSampleRateMonitor::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    zan::CObject* top = this->editor.top;
    this->makeIn(top, "flt-off", "audio:fltgen-bypass", {});
    this->makeIn(top, "flt-peak", "audio:fltgen-magnus", {{"type", "1"}});
    this->makeIn(top, "flt-shelf", "audio:fltgen-rbj", {{"type", "7"}});
    zan::CObject* array = nullptr;
    ASSERT_EQ(firstLine(top->addChild(array, "audio:fltgen-array", "gens", false)), "");
    ASSERT_EQ(firstLine(array->init()), "");
    const char* gens[] = {"flt-off", "flt-peak", "flt-shelf"};
    for (int i = 0; i < 3; ++i)
      this->makeIn(array, ("item" + std::to_string(i)).c_str(), "audio:fltgen-array-item",
                   {{"index", std::to_string(i)}, {"fltgen", "^^" + std::string(gens[i])}});
    ASSERT_EQ(firstLine(array->initChilds()), "");
    genArray = dynamic_cast<zan::CAudioFilterGenArray*>(array);

    this->describedParam("plugin.modMain.band-freq", "Freq", "10", "30000", "100,1000,5000", "shared::real", true);
    this->describedParam("plugin.modMain.band-gain", "Gain", "0.01", "100", "1,2,0.5", "shared::real", true);
    this->describedParam("plugin.modMain.band-bw", "BW", "0.01", "10", "1,1,2", "shared::real", true);
    this->describedParam("plugin.modMain.band-type", "Type", "0", "2", "1,1,2", "shared::real", true);
    this->describedParam("plugin.modMain.band-count", "Count", "0", "8", "3", "shared::real", true);
    for (const char* name : {"band-freq", "band-gain", "band-bw", "band-type", "band-count"})
      bridges.push_back(this->bridge(name, ("plugin.modMain." + std::string(name)).c_str()));
    monitor = dynamic_cast<zan::CSampleRateMonitor*>(
        this->makeIn(top, "monitor", "test:rate-monitor", {{"interface-client", "^interface-client"}}));
  }

  static std::vector<Param> bandParams()
  {
    return {{"freq", "ui.band-freq", {{"genname", "freq"}}},
            {"gain", "ui.band-gain", {{"genname", "gain"}}},
            {"bw", "ui.band-bw", {{"genname", "bw"}}},
            {"filter-type-param", "ui.band-type", {}}};
  }

  // Children a fixture adds between the parameters and initChilds.
  virtual void addResponseChildren(zan::CObject*) {}

  // A response made as the loader makes it: attributes, init, the UI
  // parameter children, initChilds.
  zan::CFilterResponse* response(const Attrs& attrs, const std::vector<Param>& params = bandParams(),
                                 const char* name = "response")
  {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(this->editor.top->addChild(made, "test:filter-response", name, false)), "");
    Attrs all = {{"sample-rate-monitor", "ui.monitor"}, {"gen-array", "ui.gens"}, {"combo-mode", "max"},
                 {"combo-mode-peak", "max"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    for (const auto& a : all)
      this->set(made, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(made->init()), "");
    EXPECT_EQ(firstLine(made->initAttrs()), "");
    for (const Param& p : params) {
      Attrs pa = {{"bridge", p.bridge}, {"element", "0"}};
      pa.insert(pa.end(), p.attrs.begin(), p.attrs.end());
      this->uiParam(made, p.name, pa);
    }
    addResponseChildren(made);
    EXPECT_EQ(firstLine(made->initChilds()), "");
    return dynamic_cast<zan::CFilterResponse*>(made);
  }

  // what: "freq", "gain", "bw" or "type".
  void setBand(const std::string& what, int32_t element, double v)
  {
    const int i = what == "freq" ? 0 : what == "gain" ? 1 : what == "bw" ? 2 : 3;
    bridges[size_t(i)]->setPlainValues(0, element, World::value(v));
  }

  // |H| of the generator's section for band values at f Hz.
  double reference(int32_t type, double freq, double gain, double bw, double f, double rate = 48000.0)
  {
    zan::CFilterNameMap names;
    names.findOrAdd("freq")->value = 0;
    names.findOrAdd("gain")->value = 1;
    names.findOrAdd("bw")->value = 2;
    const double v[] = {freq, gain, bw};
    zan::CFilterPoints points;
    genArray->getGen(type)->generateFilter(points, zan::CFilterParamSet{&names, 3, v}, nullptr, rate);
    if (points.isEmpty())
      return 1.0;
    const double* b = points[0].numerator;
    const double* a = points[0].denominator;
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / rate), z2 = z1 * z1;
    return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (1.0 + a[0] * z1 + a[1] * z2));
  }

  zan::CAudioFilterGenArray* genArray = nullptr;
  zan::CSampleRateMonitor* monitor = nullptr;
  std::vector<zan::CParamBridge*> bridges;
};

} // namespace responsetest
