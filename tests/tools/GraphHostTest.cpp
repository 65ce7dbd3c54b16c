// The graph host on a small instance of its own: the instance is built as
// the wrapper builds it, blocks longer than a sub-block are split, queued
// changes reach the graph at the next sub-block, denormals are flushed and
// the caller's floating-point mode comes back; the build's failures.

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "tests/tools/ProductTestUtil.h"

#include <xmmintrin.h>

namespace zan {
extern const CResourceRow gGraphHostFixtureResources[];
}

namespace zantest {
namespace {

class GraphHost : public ProductWorld
{
protected:
  static void SetUpTestSuite()
  {
    ProductWorld::SetUpTestSuite();
    zan::registerResourceTable(zan::gGraphHostFixtureResources);
    ASSERT_EQ(firstLine(zan::CObject::getSharedObject()->loadXMLData("GraphHostFixture.xml", true)), "");
  }

  static std::string initFailure(const char* audioPath)
  {
    zan::CGraphHost host;
    zan::CGraphHost::COptions options;
    options.audioPath = audioPath;
    return firstLine(host.init(options));
  }

  static Stereo ramp(size_t frames)
  {
    Stereo s = silence(frames);
    for (size_t i = 0; i < frames; ++i) {
      s[0][i] = double(i + 1);
      s[1][i] = -double(i + 1) / 4.0;
    }
    return s;
  }
};

TEST_F(GraphHost, RunsTheInstanceInSubBlocksAndAppliesQueuedChanges)
{
  std::unique_ptr<zan::CGraphHost> host = makeHost(48000.0, -1, "shared::hostfixture");
  ASSERT_TRUE(host);
  EXPECT_NE(host->instance()->findChild("interface-base"), nullptr);
  ASSERT_EQ(host->extParams()->count(), 1);
  EXPECT_EQ(host->latency(), 0u);

  // 1300 frames in one call: 512 + 512 + 276, each through the gain.
  const Stereo input = ramp(1300);
  Stereo out = render(*host, input, 1300);
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < input[c].size(); ++i)
      ASSERT_EQ(out[c][i], 0.5 * input[c][i]) << c << " " << i;

  // Set on another object's behalf, reaching the graph through the queue.
  zan::CAudioParam* gain = host->collector()->findParam("plugin.modMain.gain.gain");
  gain->setValue(0, nullptr, nullptr, 2.0);
  out = render(*host, input, 700);
  for (size_t i = 0; i < input[0].size(); ++i)
    ASSERT_EQ(out[0][i], 2.0 * input[0][i]) << i;
  host->extParams()->at(0)->setNormalized(0.25);
  out = render(*host, input, 64);
  EXPECT_EQ(out[1][1299], 0.25 * 4.0 * input[1][1299]);
}

TEST_F(GraphHost, FlushesDenormalsAndRestoresTheCallersMode)
{
  std::unique_ptr<zan::CGraphHost> host = makeHost(44100.0, -1, "shared::hostfixture");
  ASSERT_TRUE(host);
  const unsigned before = _mm_getcsr();
  ASSERT_NE(before & 0x8040u, 0x8040u) << "the test starts without flush-to-zero";
  Stereo input = silence(16);
  input[0][3] = 1e-310;
  input[1][3] = 1.0;
  const Stereo out = render(*host, input, 16);
  EXPECT_EQ(out[0][3], 0.0) << "a denormal input reads as zero";
  EXPECT_EQ(out[1][3], 0.5);
  EXPECT_EQ(_mm_getcsr(), before);
}

TEST_F(GraphHost, ReportsWhatTheWrapperWouldReport)
{
  const struct
  {
    const char* audioPath;
    const char* report;
  } cases[] = {
      {"shared::nothing-here", "Unable to find object 'shared::nothing-here'"},
      {"shared::hostfixture-notemplate", "Run-time template 'no-such-template' does not exist."},
      {"shared::hostfixture-badout",
       "Output process object 'shared::hostfixture-badout.modOutput' is not of required 'CModOutput' type."},
  };
  for (const auto& c : cases)
    EXPECT_NE(initFailure(c.audioPath).find(c.report), std::string::npos) << c.audioPath << ": " << initFailure(c.audioPath);
}

} // namespace
} // namespace zantest
