// The built bundle as a host sees it: the factory and class records from
// "project", then the information and conventions of an instance, which
// need the product's instance template.

#include "Sources/Core/Runtime/System.h"
#include "tools/vst3host/Check.h"
#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/HostText.h"
#include "tools/vst3host/Info.h"
#include "tools/vst3host/Instance.h"
#include "tools/vst3host/Module.h"
#include "vst3/EditController.h"
#include "vst3/UnitInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Steinberg;

class ProductBundle : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host = owned(new zan::CHostApplication);
    zan::CError* e = module.load(ZAN_PRODUCT_BUNDLE, host->unknownCast());
    ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  }
  void TearDown() override { module.unload(); }

  IPtr<zan::CHostApplication> host;
  zan::CVst3Module module;
};

TEST_F(ProductBundle, FactoryAndClassDescribeTheProduct)
{
  PFactoryInfo info{};
  ASSERT_EQ(module.factory()->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Zandmer");
  EXPECT_STREQ(info.url, "https://zandmer.example");
  EXPECT_STREQ(info.email, "support@zandmer.example");
  EXPECT_EQ(info.flags, 16);
  ASSERT_EQ(module.factory()->countClasses(), 1);
  ASSERT_NE(module.factory2(), nullptr);
  PClassInfo2 c{};
  ASSERT_EQ(module.factory2()->getClassInfo2(0, &c), kResultOk);
  uint8_t cid[16];
  ASSERT_TRUE(zan::CSystem::parseUUID(zan::CString("ED2270CE-DA85-460E-BDD8-74EDC103D517"), cid));
  EXPECT_EQ(std::memcmp(c.cid, cid, 16), 0);
  EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(c.category, "Audio Module Class");
  EXPECT_STREQ(c.name, "Brindlehall Plus");
  EXPECT_STREQ(c.subCategories, "Fx|Reverb");
  EXPECT_STREQ(c.vendor, "");
  EXPECT_STREQ(c.version, "1.7.0");
  EXPECT_STREQ(c.sdkVersion, "VST 3.6.5");
  EXPECT_EQ(c.classFlags, 0u);
}

// An instance is built from the product's "plugin" template.
TEST_F(ProductBundle, InstanceInformationAndHostConventions)
{
  std::string text;
  zan::CError* e = zan::printInfo(module.factory(), host->unknownCast(), text);
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e) << text;
  for (const char* line : {"\"Audio In\"", "\"Audio Out\"", "\"MIDI In\""})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  std::string findings;
  EXPECT_EQ(zan::checkConventions(module.factory(), host->unknownCast(), findings), 0) << findings;
  for (const char* line : {"ok class 0 parameter Time text round trip\n", "ok class 0 parameter DryMute text round trip\n",
                           "ok class 0 program list 0 program names\n", "ok class 0 root unit\n",
                           "ok class 0 program switch by value (Program)\n"})
    EXPECT_NE(findings.find(line), std::string::npos) << line << findings;
}

// The host sees the thirteen host parameters in list order, then the
// program list of the factory bank.
TEST_F(ProductBundle, HostParametersAndPrograms)
{
  PClassInfo c{};
  ASSERT_EQ(module.factory()->getClassInfo(0, &c), kResultOk);
  zan::CVst3Instance instance;
  zan::CError* e = instance.create(module.factory(), c.cid, host->unknownCast());
  ASSERT_EQ(e, nullptr) << zan::takeFirstLine(e);
  Vst::IEditController* controller = instance.controller();
  const char* const names[] = {"Bypass", "PreDly", "Space", "Time",    "Width",   "DampLo",  "DampHi",
                               "EQLo",   "EQMid",  "EQHi",  "RevGain", "DryGain", "DryMute"};
  ASSERT_EQ(controller->getParameterCount(), 14);
  for (int32 i = 0; i < 13; ++i) {
    SCOPED_TRACE(names[i]);
    Vst::ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, Vst::ParamID(i));
    EXPECT_EQ(zan::fieldText(info.title), names[i]);
    EXPECT_EQ(info.flags, i == 0 ? 0x10001 : 1);
    EXPECT_EQ(info.stepCount, i == 0 ? 1 : 0);
    EXPECT_EQ(info.unitId, 0);
  }
  Vst::ParameterInfo program{};
  ASSERT_EQ(controller->getParameterInfo(13, program), kResultOk);
  EXPECT_EQ(program.id, 999u);
  EXPECT_EQ(zan::fieldText(program.title), "Program");
  EXPECT_EQ(program.flags, 0x8008);
  EXPECT_EQ(program.stepCount, 17);
  EXPECT_EQ(program.defaultNormalizedValue, 0.0);
  ASSERT_NE(instance.unitInfo(), nullptr);
  Vst::ProgramListInfo list{};
  ASSERT_EQ(instance.unitInfo()->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, 999);
  EXPECT_EQ(list.programCount, 18);
  instance.destroy();
}

} // namespace
