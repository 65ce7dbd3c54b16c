// The reverberation module at the edges: 22.05 and 384 kHz, blocks of 1 and
// 512, 3 and 60 operators, decay times of 200 ms and 10 s, the other
// parameters all at the bottom or all at the top of their ranges. An impulse
// and its tail (10 s, or 0.1 s in blocks of 1) must stay finite. Built twice:
// the 60-operator cases at 384 kHz form the slow executable.

#include "tests/audio/ReverbTestUtil.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace zantest {
namespace {

using ReverbEdgeTest = GraphWorld;

TEST_F(ReverbEdgeTest, AnImpulseAndItsTailStayFinite)
{
  // Tails decaying by thousands of dB would otherwise crawl through
  // denormals; the wrapper runs the graph with flush-to-zero too.
  const unsigned csr = _mm_getcsr();
  _mm_setcsr(csr | 0x8040);
  int made = 0;
  for (const double rate : {22050.0, 384000.0})
    for (const char* ops : {"3", "60"}) {
#ifdef ZAN_REVERB_SLOW_CASES
      if (!(rate == 384000.0 && std::string(ops) == "60"))
        continue;
#else
      if (rate == 384000.0 && std::string(ops) == "60")
        continue;
#endif
      for (const char* time : {"0.2", "10"})
        for (const bool top : {false, true})
          for (const uint32_t blockLength : {512u, 1u}) {
            const std::string label = std::to_string(int(rate)) + " Hz, " + ops + " operators, T " + time +
                                      (top ? ", others at the top" : ", others at the bottom") + ", blocks of " +
                                      std::to_string(blockLength);
            SCOPED_TRACE(label);
            std::map<std::string, std::string> values;
            for (const ReverbParam& p : kReverbParams)
              values[p.name] = top ? p.high : p.low;
            values["op-count"] = ops;
            values["time"] = time;
            const std::string name = "rev" + std::to_string(made++);
            zan::CObject* def = reverbDef(root, name.c_str(), values);
            ASSERT_EQ(initTree(def), "");
            ASSERT_EQ(build(def, ("plugin." + name).c_str(), {0, 1}, rate), "");
            const uint64_t total = uint64_t(rate * (blockLength == 1 ? 0.1 : 10.0));
            uint64_t at = 0;
            bool finite = true;
            double peak = 0;
            while (at < total && finite) {
              const auto lanes = block(blockLength, [&](uint32_t r, uint32_t i) {
                return at + i == 0 ? (r == 0 ? 1.0 : -0.5) : 0.0;
              });
              ASSERT_EQ(lanes.size(), 2u);
              for (const auto& lane : lanes)
                for (double v : lane) {
                  finite = finite && std::isfinite(v);
                  peak = std::max(peak, std::fabs(v));
                }
              at += blockLength;
            }
            EXPECT_TRUE(finite) << "at sample " << at;
            if (blockLength > 1) {
              EXPECT_GT(peak, 0.0) << "the impulse came out";
            }
            graph->disconnect();
            graph.reset();
            reader.reset();
          }
    }
  _mm_setcsr(csr);
}

} // namespace
} // namespace zantest
