// The prepare pass: one job per layer and scale, records filled by the job
// that took their layer, later paints served from the prepared map, worker
// counts from the work estimate, and the record pool's recycling.

#include "tests/core/ObjectTestUtil.h"

#include "Sources/Other/Raster/Color.h"
#include "Sources/Other/Raster/ImageLayer.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

using zantest::firstLine;
using zan::CImageLayer;
using zan::CPrepareJob;
using zan::CWindowSharedData;

// A raw one-byte layer at scale 1 whose pixels are all 200.
void setRaw(CImageLayer& layer, int32_t width, int32_t height)
{
  layer.clear();
  layer.setScale(1.0);
  layer.width = width;
  layer.height = height;
  layer.bytesPerPixel = 1;
  layer.ownedPixels.setSize(uint32_t(width * height));
  std::memset(layer.ownedPixels.data(), 200, size_t(width * height));
}

class PreparePassTest : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    shared = static_cast<CWindowSharedData*>(CWindowSharedData::createObject());
    colour.setLinear(255, 0, 0);
    for (auto* layer : {&a, &b})
      setRaw(*layer, 128, 128);
  }
  void TearDown() override
  {
    zan::CObject::destroyObject(shared);
    ObjectWorld::TearDown();
  }

  CPrepareJob* request(CImageLayer& layer, double scale = 1.0)
  {
    CPrepareJob* job = shared->takePrepareJob();
    job->info = zan::CImageDrawInfo{};
    shared->addPrepareJob(job, &layer, &colour, false, 1.0, scale);
    return job;
  }

  CWindowSharedData* shared = nullptr;
  zan::CColor colour;
  CImageLayer a;
  CImageLayer b;
};

TEST_F(PreparePassTest, ProcessorShare)
{
  const std::pair<uint32_t, int32_t> cases[] = {{1, 0}, {2, 0}, {3, 1}, {8, 2}, {24, 8}, {64, 8}};
  for (const auto& c : cases)
    EXPECT_EQ(CWindowSharedData::prepareLimit(c.first), c.second) << c.first;
}

TEST_F(PreparePassTest, WorkEstimateDecidesTheWorkers)
{
  struct Case
  {
    int layers;
    int32_t limit;
    int32_t workers;
  };
  // Two 128 x 128 layers: workA 32768, t = 1.4336, one worker beside the
  // main thread when the limit allows; one layer never starts a worker.
  const Case cases[] = {{2, 1, 1}, {2, 8, 1}, {2, 0, 0}, {1, 8, 0}};
  for (const Case& c : cases) {
    CImageLayer x, y;
    setRaw(x, 128, 128);
    setRaw(y, 128, 128);
    std::vector<CPrepareJob*> jobs{request(x)};
    if (c.layers == 2)
      jobs.push_back(request(y));
    zan::CPrepareGroup* group = shared->prepareGroups()[0];
    EXPECT_EQ(group->workA, 16384 * c.layers);
    EXPECT_EQ(group->jobCount, c.layers);
    shared->runPreparePass(c.limit);
    SCOPED_TRACE(testing::Message() << c.layers << " layers, limit " << c.limit);
    EXPECT_EQ(group->lastWorkers, c.workers);
    EXPECT_EQ(group->workA, 0);
    EXPECT_EQ(group->jobCount, 0);
    for (CPrepareJob* job : jobs) {
      ASSERT_NE(job->info.layer, nullptr);
      EXPECT_EQ(job->info.width, 128);
      EXPECT_GT(job->info.opacity, 0);
    }
  }
}

TEST_F(PreparePassTest, OneJobPerLayerAndScaleAndPreparedMapsServeLaterPaints)
{
  CPrepareJob* first = request(a);
  CPrepareJob* second = request(a); // a second view drawing the same layer
  CPrepareJob* scaled = request(a, 2.0);
  ASSERT_EQ(shared->prepareGroups().count(), 2);
  EXPECT_EQ(shared->prepareGroups()[0]->jobCount, 1);
  EXPECT_EQ(shared->prepareGroups()[1]->jobCount, 1);
  EXPECT_GT(shared->prepareGroups()[1]->workB, 0); // another scale touches bytes
  shared->runPreparePass(0);
  EXPECT_EQ(first->info.layer, second->info.layer);
  EXPECT_EQ(first->info.layer, a.getRendition(1.0));
  EXPECT_EQ(scaled->info.layer, a.getRendition(2.0));
  EXPECT_EQ(scaled->info.width, 256);

  // The next paint: filled at once, no job.
  CPrepareJob* later = request(a);
  EXPECT_EQ(later, scaled) << "records come back to the free list, the last taken on top";
  EXPECT_EQ(shared->prepareGroups()[0]->jobCount, 0);
  EXPECT_EQ(later->info.layer, a.getRendition(1.0));

  // An encoded layer is its own rendition: no group, no job.
  CImageLayer fixed;
  setRaw(fixed, 4, 4);
  CImageLayer::encodePixels(fixed, fixed.ownedPixels.data(), 8);
  CPrepareJob* direct = request(fixed, 3.0);
  EXPECT_EQ(shared->prepareGroups().count(), 2);
  EXPECT_EQ(direct->info.layer, &fixed);
  shared->runPreparePass(0);
}

TEST_F(PreparePassTest, ALayerAtAFreedLayersAddressIsPreparedAgain)
{
  alignas(CImageLayer) unsigned char storage[sizeof(CImageLayer)];
  auto* old = new (storage) CImageLayer();
  setRaw(*old, 8, 8);
  request(*old);
  shared->runPreparePass(0);
  old->~CImageLayer();

  auto* fresh = new (storage) CImageLayer();
  setRaw(*fresh, 16, 16);
  CPrepareJob* job = request(*fresh);
  EXPECT_EQ(shared->prepareGroups()[0]->jobCount, 1) << "not mistaken for the freed layer";
  shared->runPreparePass(0);
  EXPECT_EQ(job->info.width, 16);
  fresh->~CImageLayer();
}

TEST_F(PreparePassTest, RecordPoolGrowsByBlocks)
{
  std::vector<CPrepareJob*> jobs;
  for (int i = 0; i < CWindowSharedData::kPrepareBlock + 1; ++i)
    jobs.push_back(shared->takePrepareJob());
  EXPECT_EQ(shared->prepareJobCapacity(), 2 * CWindowSharedData::kPrepareBlock);
  shared->runPreparePass(0); // nothing requested: the records still come back
  for (int i = 0; i < CWindowSharedData::kPrepareBlock + 1; ++i)
    shared->takePrepareJob();
  EXPECT_EQ(shared->prepareJobCapacity(), 2 * CWindowSharedData::kPrepareBlock);
}

} // namespace
